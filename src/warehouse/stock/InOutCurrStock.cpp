#include "warehouse/stock/InOutCurrStock.h"

#include "framework/posting/OrderProgress.h"
#include "platform/db/ProcedureRegistry.h"
#include "warehouse/stock/UpdateCostPrice.h"
#include "platform/db/Rows.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace stock {

namespace {

using db::Parameters;
using db::Value;

const QString kDefaultLot = QStringLiteral("无");

const QStringList kColumns = {"Quantity", "WillInQty", "WillOutQty", "WillTakeQty", "MoveInQty", "MoveOutQty"};

// The stock row a movement goes to: the store row, or a lot row under it,
// with its statements for each column (made once: they run for every line
// of every posting).
struct StockRow {
    struct Statements {
        QString read, update, insert;
    };
    StockRow(const QString& table, const QString& key, const QString& columns, const QString& values)
    {
        for (const QString& column : kColumns)
            statements.push_back(
                {QStringLiteral("Select IsNull(%1,0) From %2 Where %3").arg(column, table, key),
                 QStringLiteral("Update %2 Set %1=IsNull(%1,0)+:Delta Where %3").arg(column, table, key),
                 QStringLiteral("Insert Into %2(%3,%1) Values(%4,:Delta)").arg(column, table, columns, values)});
    }
    std::vector<Statements> statements;   // by the column's place in kColumns
};

void bookMovement(db::ProcedureCall& call, const StockRow& row, Parameters& params)
{
    const QString asked = call.in("QTYFieldName").toString().trimmed();
    // The column is one of the names above, never the caller's text.
    const QString column = posting::checkedName(QStringLiteral("column name"), asked.isEmpty() ? kColumns.first() : asked,
                                                kColumns);
    const StockRow::Statements& statements = row.statements[static_cast<std::size_t>(kColumns.indexOf(column))];

    const double quantity = call.in("Quantity").toDouble();
    const double delta = call.in("InOutFlag").toInt() == 1 ? -quantity : quantity;

    bool found = false;
    double before = 0;
    db::forEachRow(call.connection(), statements.read,
                   [&](const db::Row& r) {
                       found = true;
                       before = r.toDouble(0);
                   },
                   &params);
    params.set(QStringLiteral("Delta"), Value(delta));
    call.connection().execute(found ? statements.update : statements.insert, &params);
    const bool negative = delta < 0 && before + delta < -1e-9;
    call.setOut("ReturnMsg", Value(call.in("NegInFlag").toInt() == 1 && negative ? 1 : 0));
    call.setOut("ReturnQty", Value(before));
}

Parameters storeKey(const db::ProcedureCall& call)
{
    Parameters params;
    params.set(QStringLiteral("GoodsNo"), call.in("GoodsNo"));
    params.set(QStringLiteral("StoreNo"), call.in("StoreNo"));
    return params;
}

const StockRow& storeRow()
{
    static const StockRow row(QStringLiteral("CKCurrStore"), QStringLiteral("GoodsNo=:GoodsNo And StoreNo=:StoreNo"),
                              QStringLiteral("GoodsNo,StoreNo"), QStringLiteral(":GoodsNo,:StoreNo"));
    return row;
}

const StockRow& lotRow()
{
    static const StockRow row(QStringLiteral("CKCurrStoreDetail"),
                              QStringLiteral("GoodsNo=:GoodsNo And StoreNo=:StoreNo And LotNo=:LotNo And InDate=:InDate"),
                              QStringLiteral("GoodsNo,StoreNo,LotNo,InDate,ValiDay"),
                              QStringLiteral(":GoodsNo,:StoreNo,:LotNo,:InDate,:ValiDay"));
    return row;
}

void inOutCurrStock(db::ProcedureCall& call)
{
    Parameters params = storeKey(call);
    bookMovement(call, storeRow(), params);
}

void inOutCurrStockDetail(db::ProcedureCall& call)
{
    Parameters params = storeKey(call);
    const QString lot = call.in("LotNo").toString().trimmed();
    params.set(QStringLiteral("LotNo"), lot.isEmpty() ? kDefaultLot : lot);
    const Value inDate = call.in("InDate");
    QDateTime date = inDate.isNull() ? QDateTime() : inDate.toDateTime();
    if (!date.isValid() || date.date() <= QDate(1899, 12, 30))
        params.set(QStringLiteral("InDate"), Value(lotInDate(QDate(1999, 1, 1))));
    else if (date.time() == QTime(0, 0))
        params.set(QStringLiteral("InDate"), Value(date));
    else
        params.set(QStringLiteral("InDate"), Value(lotInDate(date.date())));
    params.set(QStringLiteral("ValiDay"), Value(call.in("ValiDay").toInt()));
    bookMovement(call, lotRow(), params);
    keepLotCostPrice(call.connection(), call.in("GoodsNo").toString());
}

} // namespace

namespace {

// Text as the server's collation compares it: trailing spaces dropped, case folded.
QString collated(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n).toCaseFolded();
}

} // namespace

std::optional<std::pair<std::size_t, double>> moveStoreStock(db::Connection& connection, const posting::Lines& lines,
                                                             const QString& storeNo, int inOutFlag, bool refuseNegative)
{
    struct Stock {
        double quantity = 0;
        bool stored = false;
    };
    const QChar apart(0x1f);
    Parameters store;
    store.set(QStringLiteral("StoreNo"), storeNo);
    QHash<QString, Stock> stores;   // by goods
    db::forEachRow(connection, QStringLiteral("Select GoodsNo,IsNull(Quantity,0) From CKCurrStore Where StoreNo=:StoreNo"),
                   [&](const db::Row& row) { stores[collated(row.toString(0))] = {row.toDouble(1), true}; }, &store);
    QHash<QString, Stock> lots;     // by goods, lot and in-date
    db::forEachRow(connection,
                   QStringLiteral("Select GoodsNo,LotNo,InDate,IsNull(Quantity,0) From CKCurrStoreDetail Where StoreNo=:StoreNo"),
                   [&](const db::Row& row) {
                       lots[collated(row.toString(0)) + apart + collated(row.toString(1)) + apart
                            + collated(row.value(2).toString())] = {row.toDouble(3), true};
                   },
                   &store);

    // What each line finds and moves, in the lines' order; the first that
    // would go below zero stops everything before a row is written.
    struct Move {
        QString storeKey, lotKey, lot;
        Value inDate;
        double delta = 0;
    };
    std::vector<Move> moves;
    moves.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const posting::Line& line = lines[i];
        Move move;
        move.lot = line.lotNo.trimmed().isEmpty() ? kDefaultLot : line.lotNo.trimmed();
        const QDate date = line.inDate.isValid() && line.inDate > QDate(1899, 12, 30) ? line.inDate : QDate(1999, 1, 1);
        move.inDate = Value(lotInDate(date));
        move.storeKey = collated(line.goodsNo);
        move.lotKey = move.storeKey + apart + collated(move.lot) + apart + collated(move.inDate.toString());
        move.delta = inOutFlag == 1 ? -line.quantity : line.quantity;
        Stock& inStore = stores[move.storeKey];
        Stock& inLot = lots[move.lotKey];
        const auto goesNegative = [&](const Stock& s) { return move.delta < 0 && s.quantity + move.delta < -1e-9; };
        if (refuseNegative && (goesNegative(inStore) || goesNegative(inLot)))
            return std::pair{i, goesNegative(inStore) ? inStore.quantity : inLot.quantity};
        inStore.quantity += move.delta;
        inLot.quantity += move.delta;
        moves.push_back(std::move(move));
    }

    // Written line by line as the procedures write them (the same
    // statements, so that the stored figures add up alike); a row missing
    // is made by its first line. The stock is not read again.
    QSet<QString> moved;   // the goods moved, by key
    QStringList goods;     // and as their first line names them
    const StockRow::Statements& inStore = storeRow().statements.front();
    const StockRow::Statements& inLot = lotRow().statements.front();
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& move = moves[i];
        const posting::Line& line = lines[i];
        Parameters params;
        params.set(QStringLiteral("GoodsNo"), line.goodsNo);
        params.set(QStringLiteral("StoreNo"), storeNo);
        params.set(QStringLiteral("Delta"), Value(move.delta));
        Stock& storeStock = stores[move.storeKey];
        connection.execute(storeStock.stored ? inStore.update : inStore.insert, &params);
        storeStock.stored = true;
        if (!moved.contains(move.storeKey)) {
            moved.insert(move.storeKey);
            goods << line.goodsNo;
        }
        params.set(QStringLiteral("LotNo"), move.lot);
        params.set(QStringLiteral("InDate"), move.inDate);
        params.set(QStringLiteral("ValiDay"), Value(line.valiDay));
        Stock& lotStock = lots[move.lotKey];
        connection.execute(lotStock.stored ? inLot.update : inLot.insert, &params);
        lotStock.stored = true;
    }
    keepLotCostPrices(connection, goods);
    return std::nullopt;
}

QDateTime lotInDate(const QDate& date)
{
    thread_local std::pair<QDate, QDateTime> last;
    if (last.first != date || !last.second.isValid())
        last = {date, QDateTime(date, QTime(0, 0))};
    return last.second;
}

void registerInOutCurrStock()
{
    const db::ProcedureParameter out[] = {{QStringLiteral("ReturnMsg"), true, std::nullopt},
                                          {QStringLiteral("ReturnQty"), true, std::nullopt}};
    std::vector<db::ProcedureParameter> head = {{QStringLiteral("GoodsNo")},
                                                {QStringLiteral("StoreNo")},
                                                {QStringLiteral("Quantity")},
                                                {QStringLiteral("NegInFlag"), false, Value(0)},
                                                {QStringLiteral("InOutFlag"), false, Value(0)},
                                                {QStringLiteral("QTYFieldName"), false, Value(QStringLiteral("Quantity"))}};
    auto store = head;
    store.insert(store.end(), std::begin(out), std::end(out));
    db::ProcedureRegistry::add(QStringLiteral("P_InOutCurrStock"), store, inOutCurrStock, db::ProcedureWrites::AtMostOne);

    auto lot = head;
    lot.push_back({QStringLiteral("LotNo"), false, Value(QString())});
    lot.push_back({QStringLiteral("InDate"), false, Value()});
    lot.push_back({QStringLiteral("ValiDay"), false, Value(0)});
    lot.insert(lot.end(), std::begin(out), std::end(out));
    db::ProcedureRegistry::add(QStringLiteral("P_InOutCurrStockDetail"), lot, inOutCurrStockDetail,
                               db::ProcedureWrites::AtMostOne);
}

} // namespace stock
