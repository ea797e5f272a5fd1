#include "warehouse/stock/StockCheck.h"

#include "framework/posting/StockKinds.h"
#include "framework/posting/StockValue.h"
#include "platform/db/Connection.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"
#include "platform/db/Value.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace stock {

namespace {

using posting::StockLines;

const QString DefaultLot = QStringLiteral("无");

// The lower-cased column names of a declared table, read once: which of
// the lot, in-date and value columns it has is the same on every account.
QSet<QString> columnsOf(db::Connection& connection, const QString& table)
{
    static std::mutex guard;
    static QHash<QString, QSet<QString>> known;
    const QString key = table.toLower();
    {
        const std::lock_guard lock(guard);
        if (const auto found = known.constFind(key); found != known.constEnd())
            return *found;
    }
    QSet<QString> columns;
    if (const std::optional<db::Result> result = db::query(connection, QStringLiteral("Select * From %1 Where 1=0").arg(table)))
        for (const db::ColumnInfo& column : result->columns)
            columns.insert(column.name.trimmed().toLower());
    const std::lock_guard lock(guard);
    known.insert(key, columns);
    return columns;
}

// Keys compare as the server's collation does: case and trailing blanks aside.
QString folded(const QString& text)
{
    return text.trimmed().toCaseFolded();
}

// A lot row's in-date as the book keeps it: a line without one (or of the
// empty date) on 1999-01-01.
QString lotDay(const db::Value& value)
{
    const QDate date = value.isNull() ? QDate() : value.toDateTime().date();
    return (date.isValid() && date > QDate(1899, 12, 30) ? date : QDate(1999, 1, 1)).toString(Qt::ISODate);
}

QString lotOf(const QString& lot)
{
    return lot.trimmed().isEmpty() ? DefaultLot : lot.trimmed();
}

// Stored and expected figures by key; the key as shown kept beside.
struct Figures {
    std::map<QString, std::pair<double, double>> values;
    QHash<QString, QString> shown;
    void add(const QString& key, const QString& show, double stored, double expected)
    {
        auto& v = values[key];
        v.first += stored;
        v.second += expected;
        shown.insert(key, show);
    }
};

// The book quantities the audited lines give each store row and lot row.
void recomputeQuantities(db::Connection& connection, Figures& stores, Figures& lots)
{
    for (const StockLines& s : posting::stockLines()) {
        const QSet<QString> columns = columnsOf(connection, s.headerIsLine() ? s.document : s.lines);
        // The lot and in-date the postings read: the header's lot column
        // where the header is the line, else the lines' own columns.
        const bool lot = s.headerIsLine() ? !s.lot.isEmpty() : columns.contains(QStringLiteral("lotno"));
        const bool inDate = columns.contains(QStringLiteral("indate"));
        const QString q = QStringLiteral("IsNull(%1,0)").arg(s.column(QStringLiteral("Quantity")));
        const QString goods = s.column(QStringLiteral("GoodsNo"));
        const QString sql =
            QStringLiteral("Select h.%1,%2,%3,%4,%5 From %6 Where IsNull(h.CheckFlag,0)=1 And IsNull(%2,'')<>''%7")
                .arg(s.store, goods,
                     s.direction == StockLines::Direction::BySign ? q : s.either(QLatin1Char('-') + q, q),
                     lot ? s.column(s.headerIsLine() ? s.lot : QStringLiteral("LotNo")) : QStringLiteral("''"),
                     inDate ? s.column(QStringLiteral("InDate")) : QStringLiteral("Null"), s.from(), s.moving());
        db::forEachRow(connection, sql, [&](const db::Row& row) {
            const QString store = row.toString(0).trimmed();
            const QString goodsNo = row.toString(1).trimmed();
            const double quantity = row.toDouble(2);
            const QString lotNo = lotOf(row.toString(3));
            const QString day = lotDay(row.value(4));
            stores.add(folded(goodsNo) + QLatin1Char(',') + folded(store), goodsNo + QLatin1Char(',') + store, 0, quantity);
            lots.add(folded(goodsNo) + QLatin1Char(',') + folded(store) + QLatin1Char(',') + folded(lotNo) + QLatin1Char(',') + day,
                     goodsNo + QLatin1Char(',') + store + QLatin1Char(',') + lotNo + QLatin1Char(',') + day, 0, quantity);
        });
    }
    db::forEachRow(connection, QStringLiteral("Select GoodsNo,StoreNo,IsNull(Quantity,0) From CKCurrStore"),
                   [&](const db::Row& row) {
                       const QString goodsNo = row.toString(0).trimmed(), store = row.toString(1).trimmed();
                       stores.add(folded(goodsNo) + QLatin1Char(',') + folded(store), goodsNo + QLatin1Char(',') + store,
                                  row.toDouble(2), 0);
                   });
    db::forEachRow(connection, QStringLiteral("Select GoodsNo,StoreNo,LotNo,InDate,IsNull(Quantity,0) From CKCurrStoreDetail"),
                   [&](const db::Row& row) {
                       const QString goodsNo = row.toString(0).trimmed(), store = row.toString(1).trimmed();
                       const QString lotNo = lotOf(row.toString(2)), day = lotDay(row.value(3));
                       lots.add(folded(goodsNo) + QLatin1Char(',') + folded(store) + QLatin1Char(',') + folded(lotNo)
                                    + QLatin1Char(',') + day,
                                goodsNo + QLatin1Char(',') + store + QLatin1Char(',') + lotNo + QLatin1Char(',') + day,
                                row.toDouble(4), 0);
                   });
}

// Every audited line's value and every document's total as its kind's rule
// gives them (posting::valueStock, comparing), the lines at the cost of
// their moment at the replay's; each goods' cost price as the replay leaves
// it, where the documents give all of its stock (the book holds none they
// do not explain); and each lot row's cost price (where it keeps one) its
// goods'.
void checkValues(db::Connection& connection, const Figures& stores, std::vector<StockDifference>& differences)
{
    const std::optional<posting::ReplayedCosts> replayed = posting::replayedCosts(connection);
    const QHash<QString, double> unknown;   // without a replay a line at cost is checked by its amount alone
    for (const posting::ValueDifference& d :
         posting::valueStock(connection, {.momentCosts = replayed ? &replayed->lines : &unknown, .write = false}))
        differences.push_back({d.table, d.key, d.column, d.stored, d.expected});
    db::forEachRow(connection,
                   QStringLiteral("Select d.GoodsNo,d.StoreNo,d.LotNo,d.InDate,d.CostPrice,IsNull(g.CostPrice,0) From "
                                  "CKCurrStoreDetail d Join JBGoods g On g.GoodsNo=d.GoodsNo Where d.CostPrice<>IsNull(g.CostPrice,0)"),
                   [&](const db::Row& row) {
                       if (std::fabs(row.toDouble(4) - row.toDouble(5)) < 0.00005)
                           return;
                       differences.push_back({QStringLiteral("CKCurrStoreDetail"),
                                              row.toString(0).trimmed() + QLatin1Char(',') + row.toString(1).trimmed()
                                                  + QLatin1Char(',') + lotOf(row.toString(2)) + QLatin1Char(',') + lotDay(row.value(3)),
                                              QStringLiteral("CostPrice"), row.toDouble(4), row.toDouble(5)});
                   });
    if (!replayed)
        return;
    // Goods whose book stock differs from the documents', and the stock the
    // documents give each: a goods of no stock has no cost to check (taking
    // back its only receipt leaves that receipt's price, which no document
    // tells).
    QSet<QString> unexplained;
    QHash<QString, double> held;
    for (const auto& [key, value] : stores.values) {
        const QString goods = key.section(QLatin1Char(','), 0, 0);
        if (std::fabs(value.first - value.second) >= 0.00005)
            unexplained.insert(goods);
        held[goods] += value.second;
    }
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (std::fabs(it.value()) < 0.00005)
            unexplained.insert(it.key());
    QHash<QString, double> costs;
    db::forEachRow(connection, QStringLiteral("Select GoodsNo,IsNull(CostPrice,0) From JBGoods"),
                   [&](const db::Row& row) { costs.insert(folded(row.toString(0)), row.toDouble(1)); });
    for (const auto& [goodsNo, cost] : replayed->goods) {
        const QString key = folded(goodsNo);
        if (unexplained.contains(key) || !held.contains(key) || !costs.contains(key))
            continue;
        if (std::fabs(costs.value(key) - cost) >= 0.00005)
            differences.push_back({QStringLiteral("JBGoods"), goodsNo.trimmed(), QStringLiteral("CostPrice"), costs.value(key), cost});
    }
}

} // namespace

std::vector<StockDifference> stockDifferences(db::Connection& connection, StockChecked checked)
{
    Figures stores, lots;
    recomputeQuantities(connection, stores, lots);
    std::vector<StockDifference> differences;
    for (const auto& [table, figures] : {std::pair{QStringLiteral("CKCurrStore"), &stores},
                                         std::pair{QStringLiteral("CKCurrStoreDetail"), &lots}})
        for (const auto& [key, value] : figures->values)
            if (std::fabs(value.first - value.second) >= 0.00005)
                differences.push_back({table, figures->shown.value(key), QStringLiteral("Quantity"), value.first, value.second});
    if (checked == StockChecked::BookAndValues)
        checkValues(connection, stores, differences);
    return differences;
}

QString describe(const std::vector<StockDifference>& differences)
{
    QStringList lines;
    for (const StockDifference& d : differences)
        lines << QStringLiteral("%1|%2|%3: %4, documents %5")
                     .arg(d.table, d.key, d.column, QString::number(d.stored, 'f', 4), QString::number(d.expected, 'f', 4));
    return lines.join(QLatin1Char('\n'));
}

void registerStockCheck()
{
    // P_CheckStock @Differences output, @Report output: how many stock rows
    // and line values differ from what the stored documents give them, and
    // which; it reports and repairs nothing.
    db::ProcedureRegistry::add(QStringLiteral("P_CheckStock"),
                               {{QStringLiteral("Differences"), true}, {QStringLiteral("Report"), true}},
                               [](db::ProcedureCall& call) {
                                   const std::vector<StockDifference> found = stockDifferences(call.connection());
                                   call.setOut("Differences", db::Value(int(found.size())));
                                   call.setOut("Report", db::Value(describe(found)));
                               });
}

} // namespace stock
