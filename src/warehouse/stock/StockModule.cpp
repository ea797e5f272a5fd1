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

#include "common/UpgradeSteps.h"
#include "framework/posting/StockKinds.h"
#include "framework/posting/StockValue.h"
#include "masterdata/goods/GoodsInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <mutex>

QString stockStockTable();

namespace stock {

namespace {

// Version 1.03: the purchase stock-in lines the first release audited carry
// no value (CKPrice 0, CKAmount Null), so the stock reports counted them at
// nothing; they take what their rule gives them, their documents' totals
// following, as an audit now writes them. A line valued already is left
// alone: the step finds nothing to do when it runs again.
void valueTheReleasesPurchaseLines(db::Connection& account)
{
    std::vector<QString> numbers;
    db::forEachRow(account,
                   QStringLiteral("Select Distinct h.OrderNo From CKJHCheck h Join CKJHCheckDetail d On d.OrderNo=h.OrderNo"
                                  " Where IsNull(h.CheckFlag,0)=1 And d.CKAmount Is Null Order By h.OrderNo"),
                   [&](const db::Row& row) { numbers.push_back(row.toString(0)); });
    for (const QString& number : numbers)
        posting::valueStock(account, {.document = QStringLiteral("CKJHCheck"), .orderNo = number});
}

} // namespace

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
        common::RegisterUpgradeStep(QStringLiteral("1.03"), valueTheReleasesPurchaseLines);
        // A goods deleted takes its empty stock rows along; stock it holds refuses the delete.
        goods::registerGoodsDeleteStep([](db::Connection& connection, const QString& goodsNo) {
            db::Parameters params;
            params.set(QStringLiteral("GoodsNo"), goodsNo);
            connection.execute(QStringLiteral("Delete From CKCurrStore Where GoodsNo=:GoodsNo And IsNull(Quantity,0)=0"), &params);
        });
    });
}

} // namespace stock
