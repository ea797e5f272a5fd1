#include "warehouse/stock/InOutCurrStock.h"

#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"

#include <QStringList>

namespace stock {

namespace {

using db::Error;
using db::ErrorCode;
using db::Parameters;
using db::Value;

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
    bool found = false;
    double before = 0;
    db::forEachRow(call.connection(),
                   QStringLiteral("Select IsNull(Quantity,0) From CKCurrStore Where GoodsNo=:GoodsNo And StoreNo=:StoreNo"),
                   [&](const db::Row& row) {
                       found = true;
                       before = row.toDouble(0);
                   },
                   &params);
    call.setOut("ReturnQty", Value(before));

    const bool bookQuantity = column == QLatin1String("Quantity");
    if (bookQuantity && call.in("NegInFlag").toInt() == 1 && before + delta < -1e-9) {
        call.setOut("ReturnMsg", Value(1));
        return;
    }
    params.set(QStringLiteral("Delta"), Value(delta));
    // The column is one of the names above, never the caller's text.
    if (found)
        call.connection().execute(
            QStringLiteral("Update CKCurrStore Set %1=IsNull(%1,0)+:Delta Where GoodsNo=:GoodsNo And StoreNo=:StoreNo").arg(column),
            &params);
    else
        call.connection().execute(
            QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,%1) Values(:StoreNo,:GoodsNo,:Delta)").arg(column), &params);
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
