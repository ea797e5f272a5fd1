#pragma once
// P_UpdateCostPrice: keeps a goods' cost price (JBGoods.CostPrice) a moving
// average over its book stock in all stores, called before the movement is
// booked.
//   @GoodsNo
//   @BuyQty       the quantity moved (negative for a red line)
//   @BuyPrice     its price
//   @InOutFlag    0 a receipt, 1 a withdrawal (taking a receipt back)
// With S the stock of all stores and C the cost price before the call:
// S' = S ± q and V' = S·C ± q·p; when S' > 0 and V' >= 0 the cost price
// becomes V'/S'; otherwise a receipt of a positive quantity sets it to the
// receipt's price, and anything else keeps it.

#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Connection; }

namespace stock {

void registerUpdateCostPrice();

// The cost price after quantity at price comes in (receipt) or goes out, from
// the cost price and the stock of all stores before; none where it stays.
std::optional<double> movedCostPrice(double cost, double stock, double quantity, double price, bool receipt);

// Every lot row of the goods (CKCurrStoreDetail.CostPrice) takes the goods'
// cost price, as each posting to a lot, P_UpdateCostPrice and the cost
// price adjustment leave it.
void keepLotCostPrice(db::Connection& connection, const QString& goodsNo);
// The same for many goods, a few statements for all of them.
void keepLotCostPrices(db::Connection& connection, const QStringList& goodsNos);

} // namespace stock
