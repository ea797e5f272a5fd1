#include "trade/purchase/PurchaseModule.h"

#include "trade/purchase/OrderFinish.h"

#include <mutex>

namespace purchase {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] { registerOrderFinish(); });
}

} // namespace purchase
