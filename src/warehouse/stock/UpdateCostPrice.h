#pragma once
// P_UpdateCostPrice: keeps a goods' cost price (JBGoods.CostPrice) a moving
// average over its book stock in all stores, called before the movement is
// booked.
//   @GoodsNo
//   @BuyQty       the quantity moved (negative for a red line)
//   @BuyPrice     its price
//   @InOutFlag    0 a receipt, 1 a withdrawal (taking a receipt back)
// The cost price moves as posting::movedCostPrice says, with the stock of
// all stores before the call.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace stock {

void registerUpdateCostPrice();

// Up to this many goods a statement about them runs once for each goods
// through the key's index; more go in batches of an IN list, whose values
// cost SQLite a temporary table each time.
constexpr qsizetype GoodsOneByOne = 40;

// Every lot row of the goods (CKCurrStoreDetail.CostPrice) takes the goods'
// cost price, as each posting to a lot, P_UpdateCostPrice and the cost
// price adjustment leave it.
void keepLotCostPrice(db::Connection& connection, const QString& goodsNo);
// The same for many goods, a few statements for all of them; rows that hold
// the price already are left as they are.
void keepLotCostPrices(db::Connection& connection, const QStringList& goodsNos);
// The same handed to a batch of writes.
void keepLotCostPrices(db::Connection::Batch& batch, const QStringList& goodsNos);

} // namespace stock
