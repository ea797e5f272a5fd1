#pragma once
// Read-only questions about goods, stock and production structures, each one
// SELECT on the connection given. A goods key that does not exist gives 0 or
// false; database errors reach the caller.

#include <QString>

namespace db {
class Connection;
class DataSet;
}

namespace common {

// The price kinds the program asks for.
enum GoodsPriceKind { CostPriceKind = 1, LastPurchasePriceKind = 2, HighestPurchasePriceKind = 8 };

// 1: the cost price; 2: the price of the latest purchase stock-in of the goods
// (from the supplier partnerNo when given); 8: the highest purchase price.
double GetGoodsPrice(db::Connection& connection, const QString& partnerNo, const QString& goodsNo, int kind);

// Stock quantity of the goods, the store, or the goods in the store; both
// empty sums the whole stock table.
double GetStockQty(db::Connection& connection, const QString& storeNo, const QString& goodsNo);

// The goods' flag of the kind equals 1: 1 StopFlag, 2 DiscountFlag, 3 StoreFlag,
// 4 CombineFlag, 5 NewFlag.
bool GetGoodsFlag(db::Connection& connection, const QString& goodsNo, int kind);

// Opens into the caller's data set the material (GetBomGoods) or process
// (GetBomProcess) lines of the audited bills of materials of the product, of
// the version when one is given.
void GetBomGoods(db::Connection& connection, db::DataSet& dataSet, const QString& goodsNo, const QString& versionNo);
void GetBomProcess(db::Connection& connection, db::DataSet& dataSet, const QString& goodsNo, const QString& versionNo);

// No step of the same production order line (GSerialNo) comes before
// (IsFirstProcess) or after (IsLastProcess) the step autoOrderNo: each line
// of an order follows its own routing.
bool IsFirstProcess(db::Connection& connection, const QString& autoOrderNo, const QString& orderNo);
bool IsLastProcess(db::Connection& connection, const QString& autoOrderNo, const QString& orderNo);

} // namespace common
