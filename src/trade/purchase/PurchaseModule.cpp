/*
 * Entry point of the purchase module, which registers procedures, postings, windows and finders.
 */
#include "trade/purchase/PurchaseModule.h"

#include "forms/registry/FormRegistry.h"
#include "trade/purchase/BuyOrder.h"
#include "trade/purchase/CKJHOrder.h"
#include "trade/purchase/OrderFinish.h"
#include "trade/purchase/PurchaseFinders.h"
#include "trade/purchase/SettledOrderPostings.h"

#include <mutex>

namespace purchase {

void registerModule()
{
    // Only the procedures and postings are held to a single run per process; windows and finders
    // are registered again on each call.
    static std::once_flag once;
    std::call_once(once, [] {
        registerOrderFinish();
        registerPostings();
    });
    forms::registerForm<TfrmBuyOrder>();
    forms::registerForm<TfrmBuyReturnOrder>();
    forms::registerForm<TfrmCKJHOrder>();
    registerPurchaseFinders();
}

} // namespace purchase
