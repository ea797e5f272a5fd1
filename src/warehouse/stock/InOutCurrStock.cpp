#include "warehouse/stock/InOutCurrStock.h"

#include "platform/db/ProcedureRegistry.h"
#include "platform/db/SqliteError.h"

#include <QStringList>

namespace stock {

namespace {

using db::Error;
using db::ErrorCode;
using db::Parameters;
using db::Value;

// Reads the book quantity and the moved column of the stock row, if any.
class StockRow : public db::RowSink {
public:
    bool found = false;
    double quantity = 0;
    void begin(const std::vector<db::ColumnInfo>&) override {}
    void row(sqlite3_stmt* statement) override;
};

} // namespace
} // namespace stock

#include <sqlite3.h>

namespace stock {
namespace {

void StockRow::row(sqlite3_stmt* statement)
{
    found = true;
    quantity = sqlite3_column_double(statement, 0);
}

void inOutCurrStock(db::ProcedureCall& call)
{
    static const QStringList columns = {"Quantity", "WillInQty", "WillOutQty", "WillTakeQty", "MoveInQty", "MoveOutQty"};
    QString column = call.in("QTYFieldName").toString().trimmed();
    if (column.isEmpty())
        column = QStringLiteral("Quantity");
    const auto known = std::find_if(columns.begin(), columns.end(),
                                    [&](const QString& c) { return c.compare(column, Qt::CaseInsensitive) == 0; });
    if (known == columns.end())
        throw Error(ErrorCode::BadArgument, QStringLiteral("Invalid column name '%1'.").arg(column));
    column = *known;

    const double quantity = call.in("Quantity").toDouble();
    const bool subtract = call.in("InOutFlag").toInt() == 1;
    const double delta = subtract ? -quantity : quantity;

    Parameters params;
    params.set(QStringLiteral("GoodsNo"), call.in("GoodsNo"));
    params.set(QStringLiteral("StoreNo"), call.in("StoreNo"));
    StockRow before;
    call.connection().executeSqlite(
        QStringLiteral("SELECT ifnull(Quantity,0) FROM CKCurrStore WHERE GoodsNo=:GoodsNo AND StoreNo=:StoreNo").toStdString(),
        &params, &before);
    call.setOut("ReturnQty", Value(before.quantity));

    const bool bookQuantity = column == QLatin1String("Quantity");
    if (bookQuantity && call.in("NegInFlag").toInt() == 1 && before.quantity + delta < -1e-9) {
        call.setOut("ReturnMsg", Value(1));
        return;
    }
    params.set(QStringLiteral("Delta"), Value(delta));
    const QString target = db::quoteIdentifier(column);
    if (before.found)
        call.connection().executeSqlite(
            QStringLiteral("UPDATE CKCurrStore SET %1=ifnull(%1,0)+:Delta WHERE GoodsNo=:GoodsNo AND StoreNo=:StoreNo")
                .arg(target).toStdString(),
            &params);
    else
        call.connection().executeSqlite(
            QStringLiteral("INSERT INTO CKCurrStore(StoreNo,GoodsNo,%1) VALUES(:StoreNo,:GoodsNo,:Delta)").arg(target).toStdString(),
            &params);
    call.setOut("ReturnMsg", Value(0));
}

} // namespace

void registerInOutCurrStock()
{
    db::ProcedureRegistry::add(QStringLiteral("P_InOutCurrStock"),
                               {{QStringLiteral("GoodsNo")},
                                {QStringLiteral("StoreNo")},
                                {QStringLiteral("Quantity")},
                                {QStringLiteral("NegInFlag"), false, Value(0)},
                                {QStringLiteral("InOutFlag"), false, Value(0)},
                                {QStringLiteral("QTYFieldName"), false, Value(QStringLiteral("Quantity"))},
                                {QStringLiteral("ReturnMsg"), true, std::nullopt},
                                {QStringLiteral("ReturnQty"), true, std::nullopt}},
                               inOutCurrStock);
}

} // namespace stock
