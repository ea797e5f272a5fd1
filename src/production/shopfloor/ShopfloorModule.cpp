/*
 * Registers the shop-floor documents and then the process transfer once per program run, however
 * often registerModule is called.
 */
#include "production/shopfloor/ShopfloorModule.h"

#include "production/shopfloor/ProcessTransfer.h"
#include "production/shopfloor/ShopfloorDocuments.h"

#include <mutex>

namespace shopfloor {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerShopfloorDocuments();
        registerTransfer();
    });
}

} // namespace shopfloor
