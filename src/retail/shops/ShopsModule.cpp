/*
 * Makes the retail windows known to the form registry by their class, so that they can be created
 * without their callers including these headers.
 */
#include "retail/shops/ShopsModule.h"

#include "forms/registry/FormRegistry.h"
#include "retail/shops/AddCardAmountEdit.h"
#include "retail/shops/CardDiscountEdit.h"
#include "retail/shops/CardsInfoEdit.h"
#include "retail/shops/CashierEdit.h"
#include "retail/shops/RetailLists.h"
#include "retail/shops/ShopInfoEdit.h"
#include "retail/shops/ShopSysSet.h"
#include "retail/shops/ShopTemEdit.h"

namespace shops {

// The editorClass texts in RetailLists.cpp and in the LinkedRecord values name editors as strings,
// which the compiler does not check. A class that is renamed here must be renamed in those texts
// too, and a new list needs both its window and its editor registered.
void registerModule()
{
    forms::registerForm<TfrmShopInfo>();
    forms::registerForm<TfrmShopTemInfo>();
    forms::registerForm<TfrmCashierInfo>();
    forms::registerForm<TfrmCardsInfo>();
    forms::registerForm<TfrmCardDiscount>();
    forms::registerForm<TfrmAddCardAmount>();
    forms::registerForm<TfrmShopInfoEdit>();
    forms::registerForm<TfrmShopTemEdit>();
    forms::registerForm<TfrmCashierEdit>();
    forms::registerForm<TfrmCardsInfoEdit>();
    forms::registerForm<TfrmCardDiscountEdit>();
    forms::registerForm<TfrmAddCardAmountEdit>();
    forms::registerForm<TfrmSHOPSysSet>();
}

} // namespace shops
