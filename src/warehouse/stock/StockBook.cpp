/*
 * Wraps the stock and cost procedures in plain functions and hands them to the posting framework
 * as one table. The two quantity calls share their first six parameters and the way results are
 * read back, so the lot call adds just its lot, in-date and validity days. Nothing is remembered
 * between calls: each works on the connection passed in and reports through its return value and
 * returnQty.
 */
#include "warehouse/stock/StockBook.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/StoredProc.h"
#include "warehouse/stock/AcrossStores.h"
#include "warehouse/stock/InOutCurrStock.h"
#include "warehouse/stock/UpdateCostPrice.h"

#include <QDateTime>

namespace stock {

namespace {

using db::FieldType;

// Expects the input parameters to be in place already: it adds the two outputs, executes, and
// reads them back. The result is @ReturnMsg; a Null @ReturnQty reaches the caller as 0.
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

// Has to run before the quantity call of the same movement, because the procedure averages over
// the stock it finds in CKCurrStore; booking first would count the moved quantity as old stock
// too. No result comes back, so an unknown goods passes silently.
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
    // A missing date, or one up to 1899-12-30, becomes 1999-01-01, while 1899-12-31 is kept. The
    // stock check's lotDay maps dates the same way, so both must change together or lot rows stop
    // matching their documents.
    const QDate date = inDate.isValid() && inDate > QDate(1899, 12, 30) ? inDate : QDate(1999, 1, 1);
    proc.addParameter(QStringLiteral("@InDate"), FieldType::DateTime, false, db::Value(lotInDate(date)));
    proc.addParameter(QStringLiteral("@ValiDay "), FieldType::Integer, false, valiDay);
    return runStockProcedure(proc, returnQty);
}

} // namespace

void registerStockBook()
{
    // keepLotCostPrices is overloaded for a connection and for a batch; the lambda picks the
    // connection form.
    posting::registerStockBook(
        {.updateCostPrice = callCostPriceProcedure,
         .inOutCurrStock = callStockProcedure,
         .inOutCurrStockDetail = callLotStockProcedure,
         .moveStock = moveStock,
         .moveStoredStock = moveStoredStock,
         .moveAcrossStores = moveAcrossStores,
         .keepLotCostPrices = [](db::Connection& c, const QStringList& goodsNos) { keepLotCostPrices(c, goodsNos); }});
}

} // namespace stock
