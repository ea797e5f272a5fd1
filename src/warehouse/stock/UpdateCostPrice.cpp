/*
 * Moves a goods' cost price with a stock movement and copies the outcome to its lot rows. The
 * procedure writes JBGoods first and refreshes CKCurrStoreDetail after, an order that matters
 * because the lot update reads its price from JBGoods. All the keepLotCostPrice forms end in the
 * batch one, which builds the statements.
 */
#include "warehouse/stock/UpdateCostPrice.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/InList.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"

#include <algorithm>

namespace stock {

namespace {

// Leaves both tables untouched when the goods is not in JBGoods or when movedCostPrice returns no
// new cost.
void updateCostPrice(db::ProcedureCall& call)
{
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), call.in("GoodsNo"));
    bool found = false;
    double stock = 0;
    double cost = 0;
    // Cost and stock come from one row. The stock is summed over all stores, so 6 in one and 4 in
    // another give 10; a goods without stock rows gives 0.
    db::forEachRow(call.connection(),
                   QStringLiteral("Select IsNull(CostPrice,0),(Select IsNull(Sum(Quantity),0) From CKCurrStore "
                                  "Where GoodsNo=:GoodsNo) From JBGoods Where GoodsNo=:GoodsNo"),
                   [&](const db::Row& row) {
                       found = true;
                       cost = row.toDouble(0);
                       stock = row.toDouble(1);
                   },
                   &params);
    if (!found)
        return;
    const double quantity = call.in("BuyQty").toDouble();
    // Only 0 means a receipt; any other flag counts as a withdrawal. A call without the flag gets
    // the registered default 0.
    const bool receipt = call.in("InOutFlag").toInt() == 0;
    const std::optional<double> newCost = posting::movedCostPrice(stock, cost, receipt, quantity, call.in("BuyPrice").toDouble());
    if (!newCost)
        return;
    // The GoodsNo set for the query is still in params and serves the update's condition.
    params.set(QStringLiteral("CostPrice"), *newCost);
    call.connection().execute(QStringLiteral("Update JBGoods Set CostPrice=:CostPrice Where GoodsNo=:GoodsNo"), &params);
    keepLotCostPrice(call.connection(), call.in("GoodsNo").toString());
}

} // namespace

void keepLotCostPrice(db::Connection& connection, const QString& goodsNo)
{
    keepLotCostPrices(connection, QStringList{goodsNo});
}

void keepLotCostPrices(db::Connection& connection, const QStringList& goodsNos)
{
    db::Connection::Batch batch(connection);
    keepLotCostPrices(batch, goodsNos);
    batch.run();
}

// Only adds statements; the caller has to run the batch. The separate Is Null test is needed
// because comparing Null with <> is never true in SQL, so unpriced lot rows would be skipped.
void keepLotCostPrices(db::Connection::Batch& batch, const QStringList& goodsNos)
{
    // Rows that hold the price already are left as they are.
    const QString update = QStringLiteral("Update CKCurrStoreDetail Set CostPrice=(Select IsNull(CostPrice,0) From JBGoods "
                                          "Where JBGoods.GoodsNo=CKCurrStoreDetail.GoodsNo) Where %1 And "
                                          "(CostPrice Is Null Or CostPrice<>(Select IsNull(CostPrice,0) From JBGoods "
                                          "Where JBGoods.GoodsNo=CKCurrStoreDetail.GoodsNo))");
    if (goodsNos.size() <= GoodsOneByOne) {
        db::Parameters params;
        qsizetype next = 0;
        // The callback refills the same params for each goods and ends the series by returning
        // false, at once for an empty list.
        batch.addEach(update.arg(QStringLiteral("GoodsNo=:GoodsNo")), params, [&] {
            if (next == goodsNos.size())
                return false;
            params.set(QStringLiteral("GoodsNo"), goodsNos[next++]);
            return true;
        });
        return;
    }
    constexpr qsizetype Batch = 200;
    // With 450 goods the rounds start at 0, 200 and 400, the last covering the remaining 50. Each
    // round has its own parameters.
    for (qsizetype first = 0; first < goodsNos.size(); first += Batch) {
        db::Parameters params;
        batch.add(update.arg(QStringLiteral("GoodsNo In (%1)").arg(db::inListParameters(params, goodsNos, first, Batch))), &params);
    }
}

void registerUpdateCostPrice()
{
    db::ProcedureRegistry::add(QStringLiteral("P_UpdateCostPrice"),
                               {{QStringLiteral("GoodsNo")},
                                {QStringLiteral("BuyQty")},
                                {QStringLiteral("BuyPrice")},
                                {QStringLiteral("InOutFlag"), false, db::Value(0)}},
                               updateCostPrice, db::ProcedureWrites::AtMostOne);
}

} // namespace stock
