#include "warehouse/stock/StockModule.h"

#include "warehouse/stock/InOutCurrStock.h"
#include "warehouse/stock/StockBook.h"
#include "warehouse/stock/StockFollowUps.h"
#include "warehouse/stock/UpdateCostPrice.h"

#include <mutex>

namespace stock {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerInOutCurrStock();
        registerUpdateCostPrice();
        registerFollowUps();
        registerStockBook();
    });
}

} // namespace stock
