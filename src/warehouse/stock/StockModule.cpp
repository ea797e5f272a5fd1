#include "warehouse/stock/StockModule.h"

#include "warehouse/stock/InOutCurrStock.h"
#include "warehouse/stock/LastPrices.h"
#include "warehouse/stock/LotLookup.h"
#include "warehouse/stock/OpeningStockReset.h"
#include "warehouse/stock/ReservationCheck.h"
#include "warehouse/stock/StockCheck.h"
#include "warehouse/stock/StockBook.h"
#include "warehouse/stock/StockFollowUps.h"
#include "warehouse/stock/UpdateCostPrice.h"

#include "framework/posting/StockKinds.h"
#include "masterdata/goods/GoodsInfo.h"
#include "platform/db/Connection.h"

#include <mutex>

QString stockStockTable();

namespace stock {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerInOutCurrStock();
        registerUpdateCostPrice();
        registerFollowUps();
        registerStockBook();
        registerOpeningStockReset();
        registerLotLookup();
        registerLastPrices();
        registerReservationCheck();
        registerStockCheck();
        posting::registerStockTable(stockStockTable());
        // A goods deleted takes its empty stock rows along; stock it holds refuses the delete.
        goods::registerGoodsDeleteStep([](db::Connection& connection, const QString& goodsNo) {
            db::Parameters params;
            params.set(QStringLiteral("GoodsNo"), goodsNo);
            connection.execute(QStringLiteral("Delete From CKCurrStore Where GoodsNo=:GoodsNo And IsNull(Quantity,0)=0"), &params);
        });
    });
}

} // namespace stock
