#include "trade/sales/SalesModule.h"

#include "forms/registry/FormRegistry.h"
#include "trade/sales/CKXSOrder.h"
#include "trade/sales/SaleOrder.h"
#include "trade/sales/SaleReturnOrder.h"
#include "trade/sales/SalesFinders.h"
#include "trade/sales/SalesPostings.h"

namespace sales {

void registerModule()
{
    registerPostings();
    forms::registerForm<TfrmSaleOrder>();
    forms::registerForm<TfrmCKXSOrder>();
    forms::registerForm<TfrmSaleReturnOrder>();
    registerSalesFinders();
}

} // namespace sales
