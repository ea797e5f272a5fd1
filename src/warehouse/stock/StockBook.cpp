#include "warehouse/stock/StockBook.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/StoredProc.h"
#include "warehouse/stock/InOutCurrStock.h"
#include "warehouse/stock/LotLookup.h"

#include <QDateTime>
#include <QMap>
#include <algorithm>
#include <tuple>

namespace stock {

namespace {

using db::FieldType;

int runStockProcedure(db::StoredProc& proc, double& returnQty)
{
    proc.addParameter(QStringLiteral("@ReturnMsg"), FieldType::Integer, true, db::Value(0));
    proc.addParameter(QStringLiteral("@ReturnQty"), FieldType::Float, true, db::Value(0.0));
    proc.execute();
    const db::Value qty = proc.value(QStringLiteral("@ReturnQty"));
    returnQty = qty.isNull() ? 0 : qty.toDouble();
    return static_cast<int>(proc.value(QStringLiteral("@ReturnMsg")).toInt());
}

void addStockHead(db::StoredProc& proc, const QString& goodsNo, const QString& storeNo, double quantity, int negInFlag,
                  int inOutFlag, const QString& qtyFieldName)
{
    proc.addParameter(QStringLiteral("@GoodsNo"), FieldType::String, false, goodsNo);
    proc.addParameter(QStringLiteral("@StoreNo"), FieldType::String, false, storeNo);
    proc.addParameter(QStringLiteral("@Quantity"), FieldType::Float, false, quantity);
    proc.addParameter(QStringLiteral("@NegInFlag"), FieldType::Integer, false, negInFlag);
    proc.addParameter(QStringLiteral("@InOutFlag"), FieldType::Integer, false, inOutFlag);
    proc.addParameter(QStringLiteral("@QTYFieldName"), FieldType::String, false, qtyFieldName);
}

void callCostPriceProcedure(db::Connection& connection, const QString& goodsNo, int inOutFlag, double qty, double price)
{
    db::Parameters params;
    params.set(QStringLiteral("GoodsNo"), goodsNo);
    params.set(QStringLiteral("BuyQty"), qty);
    params.set(QStringLiteral("BuyPrice"), price);
    params.set(QStringLiteral("InOutFlag"), inOutFlag);
    connection.execute(QStringLiteral("Exec P_UpdateCostPrice :GoodsNo,:BuyQty,:BuyPrice,:InOutFlag"), &params);
}

int callStockProcedure(db::Connection& connection, const QString& goodsNo, const QString& storeNo, double quantity,
                       int negInFlag, int inOutFlag, const QString& qtyFieldName, double& returnQty)
{
    db::StoredProc proc(&connection);
    proc.setProcedureName(QStringLiteral("P_InOutCurrStock"));
    addStockHead(proc, goodsNo, storeNo, quantity, negInFlag, inOutFlag, qtyFieldName);
    return runStockProcedure(proc, returnQty);
}

int callLotStockProcedure(db::Connection& connection, const QString& goodsNo, const QString& storeNo,
                          const QString& lotNo, const QDate& inDate, int valiDay, double quantity, int negInFlag,
                          int inOutFlag, const QString& qtyFieldName, double& returnQty)
{
    db::StoredProc proc(&connection);
    proc.setProcedureName(QStringLiteral("P_InOutCurrStockDetail"));
    addStockHead(proc, goodsNo, storeNo, quantity, negInFlag, inOutFlag, qtyFieldName);
    proc.addParameter(QStringLiteral("@LotNo"), FieldType::String, false, lotNo.isEmpty() ? QStringLiteral("无") : lotNo);
    const QDate date = inDate.isValid() && inDate > QDate(1899, 12, 30) ? inDate : QDate(1999, 1, 1);
    proc.addParameter(QStringLiteral("@InDate"), FieldType::DateTime, false, db::Value(lotInDate(date)));
    proc.addParameter(QStringLiteral("@ValiDay "), FieldType::Integer, false, valiDay);
    return runStockProcedure(proc, returnQty);
}

// The audited opening stock posted to the book again: cost prices and book
// stock per goods, store and price; lot stock per lot, a line without a lot
// booked on the default lot, as every stock movement books it.
void repostOpeningStock(db::Connection& connection)
{
    db::forEachRow(connection,
                   QStringLiteral("Select GoodsNo,Sum(ISNull(Quantity,0))AS Quantity,StoreNo,CKPrice  From CKInitStoreDetail a"
                                  "    Left Join CKInitStore b On a.OrderNo=b.OrderNo  Where IsNull(CheckFlag,0)=1"
                                  "   Group By GoodsNo,StoreNo,CKPrice"),
                   [&](const db::Row& row) {
                       const QString goods = row.toString(0);
                       const double quantity = row.toDouble(1);
                       callCostPriceProcedure(connection, goods, 0, quantity, row.toDouble(3));
                       double stock = 0;
                       callStockProcedure(connection, goods, row.toString(2), quantity, 0, 0, QStringLiteral("Quantity"), stock);
                   });

    struct LotKey {
        QString goods, store, lot;
        QDateTime inDate;
        bool operator<(const LotKey& o) const
        {
            return std::tie(goods, store, lot, inDate) < std::tie(o.goods, o.store, o.lot, o.inDate);
        }
    };
    struct LotStock {
        int valiDay = 0;
        double quantity = 0;
    };
    QMap<LotKey, LotStock> lots;
    db::forEachRow(connection,
                   QStringLiteral("Select a.GoodsNo,b.StoreNo,a.LotNo,a.InDate,a.ValiDay,a.Quantity From CKInitStoreDetail a"
                                  " Left Join CKInitStore b On a.OrderNo=b.OrderNo Where IsNull(b.CheckFlag,0)=1"),
                   [&](const db::Row& row) {
                       const QString lot = row.toString(2).trimmed();
                       const QDateTime inDate = row.isNull(3) ? QDateTime(QDate(1999, 1, 1), QTime(0, 0))
                                                              : row.value(3).toDateTime();
                       LotStock& stock = lots[{row.toString(0), row.toString(1),
                                              lot.isEmpty() ? QStringLiteral("无") : lot, inDate}];
                       stock.valiDay = std::max(stock.valiDay, int(row.toInt(4)));
                       stock.quantity += row.toDouble(5);
                   });
    for (auto lot = lots.cbegin(); lot != lots.cend(); ++lot) {
        db::Parameters params;
        params.set(QStringLiteral("GoodsNo"), lot.key().goods);
        params.set(QStringLiteral("StoreNo"), lot.key().store);
        params.set(QStringLiteral("LotNo"), lot.key().lot);
        params.set(QStringLiteral("InDate"), lot.key().inDate);
        params.set(QStringLiteral("ValiDay"), lot.value().valiDay);
        params.set(QStringLiteral("Quantity"), lot.value().quantity);
        connection.execute(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity) "
                                          "Values(:GoodsNo,:StoreNo,:LotNo,:InDate,:ValiDay,:Quantity)"),
                           &params);
    }
}

void resetOpeningStock(db::Connection& connection, bool keep)
{
    if (keep) {
        repostOpeningStock(connection);
        return;
    }
    connection.execute(QStringLiteral("Delete From CKInitStoreDetail"));
    connection.execute(QStringLiteral("Delete From CKInitStore"));
}

// The price of the goods on the partner's document of the latest date that
// holds them, the highest number among those of that date: the supplier's
// purchase receipt, or with sale the client's sales delivery.
double lastPrice(db::Connection& connection, bool sale, const QString& partnerNo, const QString& goodsNo)
{
    const QString table = sale ? QStringLiteral("CKXSCheck") : QStringLiteral("CKJHCheck");
    const QString partnerColumn = sale ? QStringLiteral("ClientNo") : QStringLiteral("SupplierNo");
    const QString sql =
        QStringLiteral("Select Top 1 Price From %1Detail a  Left Join %1 b On a.OrderNo=b.OrderNo"
                       " Where %2=:PartnerNo And GoodsNo=:GoodsNo"
                       " And OrderDate=(Select Max(OrderDate) From %1 a "
                       " Left Join %1Detail b On a.OrderNo=b.OrderNo Where %2=:PartnerNo And GoodsNo=:GoodsNo )"
                       " Order By a.OrderNo Desc")
            .arg(table, partnerColumn);
    db::Parameters params;
    params.set(QStringLiteral("PartnerNo"), partnerNo);
    params.set(QStringLiteral("GoodsNo"), goodsNo);
    const std::optional<db::Result> result = db::query(connection, sql, &params);
    return result && !result->rows.empty() ? result->rows.front().front().toDouble() : 0;
}

} // namespace

void registerStockBook()
{
    posting::registerStockBook(
        {.updateCostPrice = callCostPriceProcedure,
         .inOutCurrStock = callStockProcedure,
         .inOutCurrStockDetail = callLotStockProcedure,
         .resetOpeningStock = resetOpeningStock,
         .lookupLot = lookupLot,
         .lastPrice = lastPrice,
         .moveStock = moveStock});
}

} // namespace stock
