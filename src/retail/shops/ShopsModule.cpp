#include "retail/shops/ShopsModule.h"

#include "forms/registry/FormRegistry.h"
#include "retail/shops/CardsInfoEdit.h"
#include "retail/shops/CashierEdit.h"
#include "retail/shops/ShopInfoEdit.h"

namespace shops {

void registerModule()
{
    forms::registerForm<TfrmShopInfoEdit>();
    forms::registerForm<TfrmCashierEdit>();
    forms::registerForm<TfrmCardsInfoEdit>();
}

} // namespace shops
