/*
 * Registers the sales module with the framework: its postings, the progress columns of both order
 * tables, its three windows and its finders. It must run once before these windows are used.
 */
#include "trade/sales/SalesModule.h"

#include "forms/registry/FormRegistry.h"
#include "framework/posting/OrderProgress.h"
#include "trade/sales/CKXSOrder.h"
#include "trade/sales/SaleOrder.h"
#include "trade/sales/SaleReturnOrder.h"
#include "trade/sales/SalesFinders.h"
#include "trade/sales/SalesPostings.h"

namespace sales {

void registerModule()
{
    registerPostings();
    // The trade orders' progress procedure keeps the shipped quantities of
    // the sales orders (JXFlag 2) and returns (JXFlag 3).
    const QString procedure = QStringLiteral("P_UpdateJXOrderFinishi");
    // The numbers 2 and 3 must agree with jxFlag in saleOrderDocument and saleReturnDocument and
    // with what the stock-out's steps pass to updateOrderFinish; otherwise progress lands on the
    // wrong table.
    posting::registerProgressTarget(procedure, 2, {QStringLiteral("XSOrderDetail"), QStringLiteral("OutStoreQty"),
                                                   QStringLiteral("XSOrder"), QStringLiteral("FinishFlag")});
    posting::registerProgressTarget(procedure, 3, {QStringLiteral("XSReOrderDetail"), QStringLiteral("OutStoreQty"),
                                                   QStringLiteral("XSReOrder"), QStringLiteral("FinishFlag")});
    forms::registerForm<TfrmSaleOrder>();
    forms::registerForm<TfrmCKXSOrder>();
    forms::registerForm<TfrmSaleReturnOrder>();
    registerSalesFinders();
}

} // namespace sales
