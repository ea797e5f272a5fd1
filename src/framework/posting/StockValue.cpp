/*
 * Works out what stock lines, the headers that are lines and the document totals should be worth,
 * compares that with what is stored, collects each figure that differs and, when asked to write,
 * updates it. valueStock goes over the registered StockLines rows in passes: lines valued from
 * their own row, headers worth their lines, lines of a registered rule, then totals. Each pass
 * reads with the same document filter, and the line passes hand their figures to ValuedLines,
 * which compares first and writes after the reading. Later passes sum the CKAmount held in the
 * database, so corrections of an earlier pass reach them only when they were written.
 */
#include "framework/posting/StockValue.h"

#include "framework/posting/StockKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/Decimals.h"
#include "platform/db/Rows.h"
#include "platform/db/Value.h"

#include <QSet>
#include <QStringList>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace posting {

namespace {

using Value = StockLines::Value;

std::map<QString, ValueRule>& valueRules()
{
    // Built at the first call, so a registration finds the map ready however early it runs.
    static std::map<QString, ValueRule> registered;
    return registered;
}

// Whether the table has the column, read once per table: the same on every
// account.
bool valuedTableHas(db::Connection& connection, const QString& table, const QString& column)
{
    // The lock covers the map alone and is not held during the query. Two threads may therefore
    // both read the same table the first time; the second insert just replaces the entry.
    static std::mutex guard;
    static QHash<QString, QSet<QString>> known;
    const QString key = table.toLower();
    {
        const std::lock_guard lock(guard);
        if (const auto found = known.constFind(key); found != known.constEnd())
            return found->contains(column.toLower());
    }
    QSet<QString> columns;
    // Where 1=0 brings back no rows, only the column descriptions.
    if (const std::optional<db::Result> result = db::query(connection, QStringLiteral("Select * From %1 Where 1=0").arg(table)))
        for (const db::ColumnInfo& c : result->columns)
            columns.insert(c.name.trimmed().toLower());
    const std::lock_guard lock(guard);
    known.insert(key, columns);
    return columns.contains(column.toLower());
}

// A valuation that names no document takes in every registered row.
bool valuedKind(const StockLines& s, const Valuation& v)
{
    return v.document.isEmpty() || s.document.compare(v.document, Qt::CaseInsensitive) == 0;
}

// The documents valued, over the header h.
QString valuedDocuments(const StockLines& s, const Valuation& v)
{
    // A given number outranks the other filters: that document is valued whether audited or not,
    // red-flagged or not. Without a number it is either the open documents or the audited ones,
    // the latter without the red-flagged where the row has red copies.
    if (!v.orderNo.isEmpty())
        return QStringLiteral("h.OrderNo=:OrderNo");
    if (v.open)
        return QStringLiteral("IsNull(h.CheckFlag,0)=0");
    return s.redCopy ? QStringLiteral("IsNull(h.CheckFlag,0)=1 And IsNull(h.RedFlag,0)=0") : QStringLiteral("IsNull(h.CheckFlag,0)=1");
}

QString valuedTable(const StockLines& s)
{
    return s.headerIsLine() ? s.document : s.lines;
}

bool valueDiffers(const db::Value& stored, double expected, double within)
{
    return stored.isNull() || std::fabs(stored.toDouble() - expected) >= within;
}

// Compares a line's stored value with what its rule gives it: each figure
// that differs is reported, and the line is written when one does.
struct ValuedLines {
    db::Connection& connection;
    const StockLines& s;
    const Valuation& valuation;
    std::vector<ValueDifference>& differences;
    // Copied into each reported difference. The callers set it where a line coming in moves the
    // goods' cost by its CKAmount.
    bool movesCost = false;
    std::vector<LineValue> writes;

    // `price`: none where nothing fixes the price, only the amount.
    void compare(const QString& orderNo, int serial, const db::Value& storedPrice, const db::Value& storedAmount,
                 std::optional<double> price, double amount)
    {
        // The reported key is the number alone for a header, else number and serial number, such
        // as "A001,3".
        const QString key = s.headerIsLine() ? orderNo : orderNo + QLatin1Char(',') + QString::number(serial);
        bool changed = false;
        if (price && valueDiffers(storedPrice, *price, 0.00005)) {
            differences.push_back({valuedTable(s), key, QStringLiteral("CKPrice"), storedPrice.toDouble(), *price, movesCost});
            changed = true;
        }
        if (valueDiffers(storedAmount, amount, 0.005)) {
            differences.push_back({valuedTable(s), key, QStringLiteral("CKAmount"), storedAmount.toDouble(), amount, movesCost});
            changed = true;
        }
        // One statement writes both figures, so a line with either one wrong is queued with both.
        // Where no price was fixed, the stored one is written back beside the new amount.
        if (changed && valuation.write)
            writes.push_back({orderNo, serial, price.value_or(storedPrice.toDouble()), amount});
    }

    void write()
    {
        if (writes.empty())
            return;
        db::Parameters params;
        params.set(QStringLiteral("CKPrice"), 0.0);
        params.set(QStringLiteral("CKAmount"), 0.0);
        params.set(QStringLiteral("OrderNo"), QString());
        params.set(QStringLiteral("SerialNo"), 0);
        std::size_t next = 0;
        // One statement runs once per queued line: each call of the function puts the next line's
        // figures into params, and false ends the run. A header has no SerialNo column to match,
        // yet the statement must still use the parameter; its serial number is 0, so 0=:SerialNo
        // holds.
        connection.executeEach(QStringLiteral("Update %1 Set CKPrice=:CKPrice,CKAmount=:CKAmount Where OrderNo=:OrderNo%2")
                                   .arg(valuedTable(s), s.headerIsLine() ? QStringLiteral(" And 0=:SerialNo")
                                                                     : QStringLiteral(" And SerialNo=:SerialNo")),
                               params, [&] {
                                   if (next == writes.size())
                                       return false;
                                   params.set(QStringLiteral("CKPrice"), writes[next].price);
                                   params.set(QStringLiteral("CKAmount"), writes[next].amount);
                                   params.set(QStringLiteral("OrderNo"), writes[next].orderNo);
                                   params.set(QStringLiteral("SerialNo"), writes[next].serialNo);
                                   ++next;
                                   return true;
                               });
        writes.clear();
    }
};

// The rules that need nothing but the line itself and its goods' cost, so that one select can
// serve all three.
bool byOwnFigures(Value rule)
{
    return rule == Value::AtPrice || rule == Value::Own || rule == Value::AtMoment;
}

// The moving lines of one document whose row values every line at the cost
// of its moment, at the goods' cost now, written in one statement where
// they differ (what differed is not told): a whole-store stocktake's
// thousands of lines are not read to be written back one by one.
bool valueMomentLinesInPlace(db::Connection& connection, const StockLines& s, const Valuation& v, db::Parameters& params)
{
    // The shortcut fits only one numbered document that is written and not reported, with every
    // line at the goods' present cost. Costs given by line, a header as the line or a second rule
    // for the other direction need the lines read one by one.
    if (v.report || !v.write || v.momentCosts || v.open || v.orderNo.isEmpty() || s.headerIsLine()
        || s.valueIn != Value::AtMoment || s.valueOut != Value::AtMoment)
        return false;
    // Quantity × cost in doubles rounded to the cent, as a line read is
    // valued; a line whose goods has no row is worth nothing.
    const QString lines = s.lines;
    // The same lines the reading way would pick: those with goods and, by sign, with a quantity.
    // The table goes by its own name, as the update has no alias for it.
    const QString these = QStringLiteral("%1.OrderNo=:OrderNo And IsNull(%1.GoodsNo,'')<>''%2")
                              .arg(lines, s.direction == StockLines::Direction::BySign
                                              ? QStringLiteral(" And IsNull(%1.Quantity,0)<>0").arg(lines)
                                              : QString());
    // Gives two pieces split at the bar: the assignments, and the test that either figure is Null
    // or off by the tolerances compare uses. The cost passed in must hold no bar. A quantity of 3
    // at 1.2345 gives 3.7035, so CKAmount 3.70.
    const auto set = [&](const QString& cost) {
        const QString amount = QStringLiteral("Round(Convert(float,IsNull(%1.Quantity,0))*Convert(float,%2),2)").arg(lines, cost);
        return QStringLiteral("CKPrice=%1,CKAmount=%2").arg(cost, amount)
             + QStringLiteral("|(%1.CKPrice Is Null Or Abs(%1.CKPrice-%2)>=0.00005 Or %1.CKAmount Is Null Or Abs(%1.CKAmount-%3)>=0.005)")
                   .arg(lines, cost, amount);
    };
    const QStringList ofGoods = set(QStringLiteral("IsNull(g.CostPrice,0)")).split(QLatin1Char('|'));
    // The join reaches only lines whose goods has a row in JBGoods; the second update takes the
    // rest at cost 0. Together they match the left join and IsNull of the reading way.
    connection.execute(QStringLiteral("Update %1 Set %2 From JBGoods g Where g.GoodsNo=%1.GoodsNo And %3 And %4")
                           .arg(lines, ofGoods[0], these, ofGoods[1]),
                       &params);
    const QStringList without = set(QStringLiteral("0")).split(QLatin1Char('|'));
    connection.execute(QStringLiteral("Update %1 Set %2 Where %3 And Not Exists (Select 1 From JBGoods g Where g.GoodsNo=%1.GoodsNo) "
                                      "And %4")
                           .arg(lines, without[0], these, without[1]),
                       &params);
    return true;
}

// The lines of a row valued by price, own or moment.
void valuePlainLines(db::Connection& connection, const StockLines& s, const Valuation& v, db::Parameters& params,
                     std::vector<ValueDifference>& differences)
{
    // One direction under these rules is enough to read the row's lines; those of the other
    // direction drop out at the switch below.
    if (!byOwnFigures(s.valueIn) && !byOwnFigures(s.valueOut))
        return;
    if (valueMomentLinesInPlace(connection, s, v, params))
        return;
    const QString table = valuedTable(s);
    // Price and BuyAmount are named only for a row worth its price, since another line table need
    // not have them and the select would fail on a missing column.
    const bool atPrice = s.valueIn == Value::AtPrice || s.valueOut == Value::AtPrice;
    const QString goods = s.column(QStringLiteral("GoodsNo"));
    // By sign, the quantity itself tells the direction, so the column is a mere 0 to keep the
    // positions that the reader below counts on.
    const QString out = s.direction == StockLines::Direction::BySign ? QStringLiteral("0") : s.either(QStringLiteral("1"), QStringLiteral("0"));
    // The first arg call fills %1 to %9, the second the two left over, %10 and %11.
    const QString sql =
        QStringLiteral("Select h.OrderNo,%1,IsNull(%2,0),%3,%4,%5,%6,%7,IsNull(g.CostPrice,0) From %8 Left Join JBGoods g On "
                       "g.GoodsNo=%9 Where %10 And IsNull(%9,'')<>''%11")
            .arg(s.serial(), s.column(QStringLiteral("Quantity")),
                 atPrice ? QStringLiteral("IsNull(%1,0)").arg(s.column(QStringLiteral("Price"))) : QStringLiteral("0"),
                 s.column(QStringLiteral("CKPrice")), s.column(QStringLiteral("CKAmount")),
                 atPrice ? s.amountAtPrice(valuedTableHas(connection, table, QStringLiteral("BuyAmount"))) : QStringLiteral("0"), out,
                 s.from(), goods)
            .arg(valuedDocuments(s, v), s.moving());
    ValuedLines lines{connection, s, v, differences};
    db::forEachRow(connection, sql, [&](const db::Row& row) {
        const QString orderNo = row.toString(0).trimmed();
        const int serial = int(row.toInt(1));
        const double quantity = row.toDouble(2);
        const bool goesOut = s.direction == StockLines::Direction::BySign ? quantity < 0 : row.toDouble(7) != 0;
        const Value rule = s.value(!goesOut);
        std::optional<double> price;
        switch (rule) {
        case Value::AtPrice:
            lines.compare(orderNo, serial, row.value(4), row.value(5), row.toDouble(3), db::roundDecimal(row.toDouble(6), 2));
            return;
        case Value::Own:
            // The line's CKPrice is its own and is not checked; only the amount must follow from
            // it: 4 at 2.1255 is 8.502, so 8.50.
            lines.compare(orderNo, serial, row.value(4), row.value(5), std::nullopt,
                          db::roundDecimal(quantity * row.toDouble(4), 2));
            return;
        case Value::AtMoment:
            // Without given costs the goods' present CostPrice counts. With them, a line they do
            // not hold gets no price: its CKPrice stays and only its amount is checked against it.
            if (!v.momentCosts) {
                price = row.toDouble(8);
            } else if (const auto found = v.momentCosts->constFind(momentKey(table, orderNo, serial));
                       found != v.momentCosts->constEnd()) {
                price = *found;
            }
            lines.compare(orderNo, serial, row.value(4), row.value(5), price,
                          db::roundDecimal(quantity * price.value_or(row.toDouble(4)), 2));
            return;
        // Lines whose direction has another rule, or none, are not valued in this pass.
        default:
            return;
        }
    }, &params);
    // Written once the read is over, so no update runs in the middle of it.
    lines.write();
}

// The sums of the CKAmount of a document's lines, one for each of its line
// tables, over its header `h`.
QStringList lineSums(const QString& document)
{
    QStringList sums;
    for (const StockLines& other : stockLines())
        if (other.document.compare(document, Qt::CaseInsensitive) == 0 && !other.headerIsLine()) {
            const QString sum = QStringLiteral("(Select IsNull(Sum(IsNull(d.CKAmount,0)),0) From %1 d Where d.OrderNo=h.OrderNo)")
                                    .arg(other.lines);
            // Several rows may declare the same line table for a document, one for each kind of
            // line; adding its sum twice would double the document's worth.
            if (!sums.contains(sum))
                sums << sum;
        }
    return sums;
}

// A header that is a line, worth its document's lines.
void valueHeaderOfLines(db::Connection& connection, const StockLines& s, const Valuation& v, db::Parameters& params,
                        std::vector<ValueDifference>& differences)
{
    const QStringList sums = lineSums(s.document);
    // With no line table registered there is nothing to add up, and the header keeps its figures.
    if (sums.isEmpty())
        return;
    ValuedLines lines{connection, s, v, differences, s.comesIn() && s.movesCostByAmount()};
    db::forEachRow(connection,
                   QStringLiteral("Select h.OrderNo,IsNull(h.Quantity,0),h.CKPrice,h.CKAmount,%1 From %2 h Where %3 And "
                                  "IsNull(h.GoodsNo,'')<>''")
                       .arg(sums.join(QLatin1Char('+')), s.document, valuedDocuments(s, v)),
                   [&](const db::Row& row) {
                       const double quantity = row.toDouble(1);
                       const double amount = db::roundDecimal(row.toDouble(4), 2);
                       // The amount leads and the price is rounded from it: 100.00 over 3 pieces
                       // gives 33.3333, while CKAmount stays 100.00 and not 99.9999. A quantity of
                       // nothing fixes no price, so only the amount is compared.
                       const std::optional<double> price =
                           quantity != 0 ? std::optional<double>(db::roundDecimal(amount / quantity, 4)) : std::nullopt;
                       lines.compare(row.toString(0).trimmed(), 0, row.value(2), row.value(3), price, amount);
                   },
                   &params);
    lines.write();
}

// The lines of a row valued by a rule its module registered.
void valueByRule(db::Connection& connection, const StockLines& s, const Valuation& v, db::Parameters& params,
                 std::vector<ValueDifference>& differences)
{
    if (s.valueIn != Value::Rule && s.valueOut != Value::Rule)
        return;
    // The rule gets the row as a whole and is not told a direction, so a row with a different rule
    // for each way cannot be valued and stops here.
    if (s.valueIn != s.valueOut || s.valueRuleIn != s.valueRuleOut)
        throw std::logic_error("a rule of its own values every line of its row: " + s.document.toStdString());
    // An empty number is passed on as it is; the stored lines read next decide which of the rule's
    // lines count.
    const std::vector<LineValue> expected = valueRule(s.valueRuleIn).lines(connection, s, v.orderNo);
    QHash<QString, std::pair<db::Value, db::Value>> stored;
    db::forEachRow(connection,
                   QStringLiteral("Select h.OrderNo,%1,%2,%3 From %4 Where %5").arg(s.serial(), s.column(QStringLiteral("CKPrice")),
                                                                                    s.column(QStringLiteral("CKAmount")), s.from(),
                                                                                    valuedDocuments(s, v)),
                   [&](const db::Row& row) {
                       // The table part of the key is left empty, as both sides come from the same
                       // row; the key still evens out spaces and case in the number.
                       stored.insert(momentKey({}, row.toString(0), int(row.toInt(1))), {row.value(2), row.value(3)});
                   },
                   &params);
    ValuedLines lines{connection, s, v, differences, s.movesCostByAmount()};
    for (const LineValue& line : expected) {
        const auto found = stored.constFind(momentKey({}, line.orderNo, line.serialNo));
        // A line the rule values but the document filter left out is skipped, and a stored line
        // the rule says nothing of is left alone.
        if (found != stored.constEnd())
            lines.compare(line.orderNo.trimmed(), line.serialNo, found->first, found->second, line.price, line.amount);
    }
    lines.write();
}

// Each document's Total: the sum of its lines' CKAmount.
void valueTotals(db::Connection& connection, const Valuation& v, db::Parameters& params, std::vector<ValueDifference>& differences)
{
    QStringList done;
    for (const StockLines& s : stockLines()) {
        // Several rows can name the same document; the first that names a total column settles it,
        // and the rest are passed over.
        if (!valuedKind(s, v) || s.total.isEmpty() || done.contains(s.document, Qt::CaseInsensitive))
            continue;
        done << s.document;
        const QStringList sums = lineSums(s.document);
        if (sums.isEmpty())
            continue;
        std::vector<std::pair<QString, double>> writes;
        db::forEachRow(connection,
                       QStringLiteral("Select h.OrderNo,h.%1,%2 From %3 h Where %4")
                           .arg(s.total, sums.join(QLatin1Char('+')), s.document, valuedDocuments(s, v)),
                       [&](const db::Row& row) {
                           const double total = db::roundDecimal(row.toDouble(2), 2);
                           if (!valueDiffers(row.value(1), total, 0.005))
                               return;
                           differences.push_back({s.document, row.toString(0).trimmed(), s.total, row.toDouble(1), total});
                           // The number is kept just as read for the update's Where, while the
                           // reported one is trimmed.
                           writes.emplace_back(row.toString(0), total);
                       },
                       &params);
        if (!v.write || writes.empty())
            continue;
        // A set of its own, because OrderNo changes with every document written while params must
        // keep the number the valuation asked for.
        db::Parameters p;
        p.set(QStringLiteral("Total"), 0.0);
        p.set(QStringLiteral("OrderNo"), QString());
        std::size_t next = 0;
        connection.executeEach(QStringLiteral("Update %1 Set %2=:Total Where OrderNo=:OrderNo").arg(s.document, s.total), p, [&] {
            if (next == writes.size())
                return false;
            p.set(QStringLiteral("Total"), writes[next].second);
            p.set(QStringLiteral("OrderNo"), writes[next].first);
            ++next;
            return true;
        });
    }
}

} // namespace

void registerValueRule(const QString& name, ValueRule rule)
{
    // try_emplace leaves an existing entry alone, so the first registration under a name stands.
    valueRules().try_emplace(name, std::move(rule));
}

// The reference stays good while further rules are registered, since a std::map does not move its
// entries. An unknown name throws, so a misspelt rule in a stock table shows when its lines are
// valued.
const ValueRule& valueRule(const QString& name)
{
    const auto found = valueRules().find(name);
    if (found == valueRules().end())
        throw std::logic_error("no value rule is registered under " + name.toStdString());
    return found->second;
}

// Trimmed and case-folded, so keys built from differently padded or cased texts still meet:
// "CKJHCheckDetail", "A001 " and 3 give "ckjhcheckdetail|a001|3". Whoever fills momentCosts must
// build its keys the same way.
QString momentKey(const QString& table, const QString& orderNo, int serialNo)
{
    return table.trimmed().toCaseFolded() + QLatin1Char('|') + orderNo.trimmed().toCaseFolded() + QLatin1Char('|')
         + QString::number(serialNo);
}

std::vector<ValueDifference> valueStock(db::Connection& connection, const Valuation& valuation)
{
    std::vector<ValueDifference> differences;
    db::Parameters params;
    // Set only when given, matching valuedDocuments, which names :OrderNo in just that case.
    if (!valuation.orderNo.isEmpty())
        params.set(QStringLiteral("OrderNo"), valuation.orderNo);
    // The lines by their own figures first, then those worth other lines.
    for (const StockLines& s : stockLines())
        if (valuedKind(s, valuation))
            valuePlainLines(connection, s, valuation, params, differences);
    for (const StockLines& s : stockLines())
        if (valuedKind(s, valuation) && s.headerIsLine() && (s.valueIn == Value::OfLines || s.valueOut == Value::OfLines))
            valueHeaderOfLines(connection, s, valuation, params, differences);
    // Open documents are left out here: a rule is handed only the row and a number, not the wish
    // for unaudited documents.
    for (const StockLines& s : stockLines())
        if (valuedKind(s, valuation) && !valuation.open)
            valueByRule(connection, s, valuation, params, differences);
    // Totals come last, as they add up the CKAmount that the passes before may have just written.
    valueTotals(connection, valuation, params, differences);
    return differences;
}

} // namespace posting
