/*
 * Reads chosen columns of the account's tables into a map of named texts and compares two such
 * maps, so that a test can prove a posting is fully taken back. The round-trip check drives a
 * document through save, audit, un-audit, second audit and reversal, taking a snapshot after each
 * step and comparing it with an earlier one. Beside the snapshots it runs the reservation and
 * stock checks of the warehouse module, whose differences are turned into text that must be empty.
 * Stock differences present before the first step are recorded first and serve as the baseline for
 * the later stock checks.
 */
#include "support/LedgerCheck.h"

#include "framework/documents/DocumentPostings.h"
#include "platform/db/Connection.h"
#include "support/AccountFixture.h"
#include "platform/db/Rows.h"
#include "warehouse/stock/ReservationCheck.h"
#include "warehouse/stock/StockCheck.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

namespace testing_support {

namespace {

// The key columns of an entry must single out one row: figures are stored under table, key and
// column, so two rows with the same key would overwrite each other. A column a posting moves is
// watched only when it is listed here or in a test's extra tables.
const std::vector<LedgerTable>& standardTables()
{
    // The condition of JBGoods names the outer table in its subquery, which works because
    // readTable selects from the table without an alias.
    static const std::vector<LedgerTable> tables = {
        {"CKCurrStore", {"GoodsNo", "StoreNo"},
         {"Quantity", "WillInQty", "WillOutQty", "WillTakeQty", "MoveInQty", "MoveOutQty", "LoseQty"}},
        {"CKCurrStoreDetail", {"GoodsNo", "StoreNo", "LotNo", "InDate"},
         {"Quantity", "WillInQty", "WillOutQty", "WillTakeQty", "MoveInQty", "MoveOutQty"}},
        {"JBGoods", {"GoodsNo"}, {"CostPrice"},
         "Exists(Select * From CKCurrStore s Where s.GoodsNo=JBGoods.GoodsNo And IsNull(s.Quantity,0)<>0)"},
        {"JBSupplier", {"SupplierNo"}, {"NeedPay", "AdvanceAmount"}},
        {"JBClient", {"ClientNo"}, {"NeedRecive", "AdvanceAmount"}},
        {"JBAccountDetail", {"AccSubjectNo"}, {"Amount"}},
        {"JHOrder", {"OrderNo"}, {"FinishFlag", "ChFinishFlag", "CKJHCheckOrderNO", "JHPayOrderNO"}},
        {"JHOrderDetail", {"OrderNo", "SerialNo"}, {"InStoreQty", "ReturnQty", "HasChQty", "HGQty"}},
        {"JHReOrder", {"OrderNo"}, {"FinishFlag", "CKJHCheckOrderNO", "JHPayOrderNO"}},
        {"JHReOrderDetail", {"OrderNo", "SerialNo"}, {"InStoreQty"}},
        {"XSOrder", {"OrderNo"}, {"FinishFlag", "ChFinishFlag", "CKXSCheckOrderNO", "XSReceiveOrderNO"}},
        {"XSOrderDetail", {"OrderNo", "SerialNo"}, {"OutStoreQty", "ReturnQty", "HasPlanQty"}},
        {"XSReOrder", {"OrderNo"}, {"FinishFlag", "CKXSCheckOrderNO", "XSReceiveOrderNO"}},
        {"XSReOrderDetail", {"OrderNo", "SerialNo"}, {"OutStoreQty"}},
        {"CKJHCheck", {"OrderNo"}, {"PayAmount", "AdjustAmount", "JHPayOrderNO"}},
        {"CKXSCheck", {"OrderNo"}, {"PayAmount", "AdjustAmount", "XSReceiveOrderNO"}},
        {"JHExpense", {"OrderNo"}, {"PayAmount", "AdjustAmount"}},
        {"XSExpense", {"OrderNo"}, {"PayAmount", "AdjustAmount"}},
        {"WWInStoreOrder", {"OrderNo"}, {"PayAmount", "AdjustAmount", "JHPayOrderNO"}},
        {"SCMPlan", {"OrderNo"}, {"FinishFlag"}},
        {"SCMPlanDetail", {"OrderNo", "SerialNo"}, {"ManuQuantity"}},
        {"SCOrder", {"OrderNo"}, {"IsFinish", "ChFinishFlag"}},
        {"SCOrderDetail", {"OrderNo", "SerialNo"},
         {"InStoreQty", "HasTake", "PGQty", "LYQty", "BGQty", "HasChQty", "HGQty", "ZJHGQty", "HasMoveFinish", "HasCanMove",
          "HasMoveTake", "FinishFlag"}},
        {"SCOrderMaterial", {"AutoOrderNo"}, {"TakeQty"}},
        {"SCOrderProcess", {"AutoOrderNo"}, {"HasWorkQty", "ReciveQty", "HasMoveQty"}},
        {"WWOrder", {"OrderNo"}, {"IsFinish", "ChFinishFlag", "JHPayOrderNO"}},
        {"WWOrderDetail", {"OrderNo", "SerialNo"}, {"InStoreQty", "HasChQty", "HGQty", "FinishFlag"}},
        {"SCManuOrder", {"OrderNo"}, {"FinishFlag"}},
        {"SCManuOrderDetail", {"OrderNo", "SerialNo"}, {"TakeQuantity"}},
        {"SCMrp", {"OrderNo"}, {"SCFinishFlag", "CGFinishFlag", "WWFinishFlag"}},
        {"SCMrpBuy", {"OrderNo", "SerialNo"}, {"OrderQty", "FinishFlag"}},
        {"SCMrpWW", {"OrderNo", "SerialNo"}, {"OrderQty", "FinishFlag"}},
        {"SCMrpManufacture", {"OrderNo", "SerialNo"}, {"OrderQty", "FinishFlag"}},
        {"ZJJHCheck", {"OrderNo"}, {"LoseFlag"}},
        {"ZJJHCheckDetail", {"OrderNo", "SerialNo"}, {"LoseQty"}},
        {"ZJXSCheck", {"OrderNo"}, {"LoseFlag"}},
        {"ZJXSCheckDetail", {"OrderNo", "SerialNo"}, {"LoseQty"}},
        {"ZJSCCheck", {"OrderNo"}, {"LoseFlag"}},
        {"ZJSCCheckDetail", {"OrderNo", "SerialNo"}, {"LoseQty"}},
        {"ZJCKCheck", {"OrderNo"}, {"LoseFlag"}},
        {"ZJCKCheckDetail", {"OrderNo", "SerialNo"}, {"LoseQty"}},
        {"ZJWWCheck", {"OrderNo"}, {"LoseFlag"}},
        {"ZJWWCheckDetail", {"OrderNo", "SerialNo"}, {"LoseQty"}},
    };
    return tables;
}

// Numbers are compared at three places, one fewer than the stock columns
// and cost prices hold, so that a cost price averaged there and back (each
// step rounded to four places) compares equal.
QString figureText(const db::Value& value)
{
    // An empty text means the figure is absent: readTable stores none for it, so null, a numeric
    // zero and a missing row all compare equal.
    if (value.isNull())
        return {};
    // Only numeric values are rounded and dropped at zero; a text column holding "0" stays a
    // figure.
    if (value.type() == db::Value::Type::Integer || value.type() == db::Value::Type::Real) {
        // For example 3.3333 and 3.3334 both become "3.333", while 0.0004 rounds to zero and so
        // counts as absent.
        const double rounded = std::round(value.toDouble() * 1000.0) / 1000.0;
        return rounded == 0 ? QString() : QString::number(rounded, 'f', 3);
    }
    return value.toString().trimmed();
}

// Adds the table's figures to the map without clearing it, so several tables can be gathered into
// one ledger.
void readTable(db::Connection& connection, const LedgerTable& t, std::map<QString, QString>& figures)
{
    // Keys are selected before the posted columns; the row callback relies on that order when it
    // reads column c at index keyCount + c.
    QString sql = QStringLiteral("Select %1,%2 From %3").arg(t.keys.join(','), t.columns.join(','), t.table);
    if (!t.where.isEmpty())
        sql += QStringLiteral(" Where ") + t.where;
    const auto keyCount = static_cast<int>(t.keys.size());
    db::forEachRow(connection, sql, [&](const db::Row& row) {
        QStringList key;
        for (int k = 0; k < keyCount; ++k)
            key << row.toString(k);
        for (int c = 0; c < t.columns.size(); ++c) {
            const QString text = figureText(row.value(keyCount + c));
            // The name built here, such as "JHOrderDetail|O1,1|InStoreQty", is what differencesTo
            // matches its ignored prefixes against, so changing its form would break the redKeeps
            // of the tests.
            if (!text.isEmpty())
                figures[t.table + '|' + key.join(',') + '|' + t.columns[c]] = text;
        }
    });
}

} // namespace

Ledger Ledger::snapshot(db::Connection& connection, const std::vector<LedgerTable>& extra)
{
    Ledger ledger;
    for (const LedgerTable& t : standardTables())
        readTable(connection, t, ledger.figures_);
    for (const LedgerTable& t : extra)
        readTable(connection, t, ledger.figures_);
    return ledger;
}

QString Ledger::figure(const QString& name) const
{
    const auto it = figures_.find(name);
    return it == figures_.end() ? QString() : it->second;
}

// Walks both sorted maps side by side, always taking the smaller name, so each name is visited
// once. With A=5, C=1 here and B=2, C=1 in the other, it yields "A: 5 -> -" and "B: - -> 2", and
// nothing for C.
QStringList Ledger::differencesTo(const Ledger& other, const QStringList& ignored) const
{
    // A prefix covers whatever starts with it: "XSOrder|" ignores that table alone, whereas
    // "XSOrder" would also ignore XSOrderDetail. An empty entry would ignore every figure.
    auto isIgnored = [&](const QString& name) {
        return std::any_of(ignored.begin(), ignored.end(), [&](const QString& p) { return name.startsWith(p); });
    };
    QStringList lines;
    auto a = figures_.begin();
    auto b = other.figures_.begin();
    while (a != figures_.end() || b != other.figures_.end()) {
        QString name, from, to;
        if (b == other.figures_.end() || (a != figures_.end() && a->first < b->first)) {
            name = a->first, from = a->second;
            ++a;
        } else if (a == figures_.end() || b->first < a->first) {
            name = b->first, to = b->second;
            ++b;
        } else {
            // Both iterators stand on the same name here, so both move on; the line is reported
            // only if the values differ.
            name = a->first, from = a->second, to = b->second;
            ++a, ++b;
        }
        if (from != to && !isIgnored(name))
            lines << QStringLiteral("%1: %2 -> %3").arg(name, from.isEmpty() ? "-" : from, to.isEmpty() ? "-" : to);
    }
    return lines;
}

void expectLedgerRoundTrips(db::Connection& connection, const LedgerSteps& steps, const std::vector<LedgerTable>& extra,
                            const QStringList& redKeeps)
{
    // After every step the reservations are what the documents' rules give,
    // and the store and lot rows what the documents move.
    const StockCheckStart start = stockCheckStart(connection);
    // Checks the state a step left before reading its figures; `after` names the step in the
    // failure message.
    auto snap = [&](const char* after) {
        if (steps.ruled)
            expectReservationsAsRuled(connection, after);
        if (steps.marked)
            expectStockAsBefore(connection, start, after);
        return Ledger::snapshot(connection, extra);
    };
    if (steps.save)
        steps.save();
    const Ledger saved = snap("the save");
    steps.audit();
    const Ledger audited = snap("the audit");
    // Without this an audit that posts nothing would pass the round trip, since un-auditing it
    // would also leave the figures as saved.
    EXPECT_FALSE(saved.differencesTo(audited).isEmpty()) << "the audit moved nothing";
    steps.unaudit();
    EXPECT_EQ(saved.differencesTo(snap("the un-audit")).join('\n').toStdString(), "") << "save -> audit -> un-audit";
    // A document without a reversal ends here, left un-audited.
    if (!steps.reverse)
        return;
    // The un-audit has taken the postings back, so the document is audited again to give the
    // reversal something to reverse.
    steps.audit();
    EXPECT_EQ(audited.differencesTo(snap("the second audit"), redKeeps).join('\n').toStdString(), "") << "a second audit";
    steps.reverse();
    EXPECT_EQ(saved.differencesTo(snap("the red reversal"), redKeeps).join('\n').toStdString(), "") << "audit -> red reversal";
}

void expectReservationsAsRuled(db::Connection& connection, const char* after)
{
    // The test passes when the description of the differences is empty; a null `after` just leaves
    // the step out of the message.
    EXPECT_EQ(stock::describe(stock::reservationDifferences(connection)).toStdString(), "")
        << "reservations differing from what the documents' rules give them" << (after ? " after " : "") << (after ? after : "");
}

// Takes no baseline, unlike expectStockAsBefore, so stock a fixture wrote by hand is reported here
// as a difference.
void expectStockAsDocuments(db::Connection& connection, const char* after)
{
    EXPECT_EQ(stock::describe(stock::stockDifferences(connection)).toStdString(), "")
        << "stock rows or line values differing from what the documents give them" << (after ? " after " : "")
        << (after ? after : "");
}

namespace {

// Identifies a difference by table, key and column, so that the same one can be found again in a
// later check.
QString gapKey(const stock::StockDifference& d)
{
    return d.table + QLatin1Char('|') + d.key + QLatin1Char('|') + d.column;
}

} // namespace

StockCheckStart stockCheckStart(db::Connection& connection)
{
    StockCheckStart start;
    // The gap is signed: positive when the stored figure is above what the documents give.
    for (const stock::StockDifference& d : stock::stockDifferences(connection))
        start.gaps[gapKey(d)] = d.stored - d.expected;
    return start;
}

// Compares gaps, not quantities. If a fixture put in 5 pieces without a document, the gap is 5 -
// 0; after a receipt of 3 it is 8 - 3, still 5, and nothing is reported. A gap that is new, has
// another size or has vanished fails the check.
void expectStockAsBefore(db::Connection& connection, const StockCheckStart& start, const char* after)
{
    std::vector<stock::StockDifference> changed;
    // A working copy: gaps found again are struck off, and what remains at the end has closed
    // since the start.
    std::map<QString, double> left = start.gaps;
    for (const stock::StockDifference& d : stock::stockDifferences(connection)) {
        const auto was = left.find(gapKey(d));
        // The tolerance is half a unit of the fourth decimal place, which absorbs floating-point
        // noise in the subtraction.
        if (was == left.end() || std::fabs(was->second - (d.stored - d.expected)) >= 0.00005)
            changed.push_back(d);
        // Struck off even when its size changed, so that a difference already in `changed` is not
        // also listed as closed.
        if (was != left.end())
            left.erase(was);
    }
    QStringList closed;
    for (const auto& [key, gap] : left) {   // a difference a step closed is a step moving what the documents do not say
        // but a lot row a fixture put in without its cost, which the book
        // gives its goods' cost as soon as a posting moves it
        if (key.startsWith(QLatin1String("CKCurrStoreDetail|")) && key.endsWith(QLatin1String("|CostPrice")))
            continue;
        closed << QStringLiteral("%1: differed by %2, now not").arg(key, QString::number(gap, 'f', 4));
    }
    // Changed and closed differences go into one report, so a single failure shows both.
    QString report = stock::describe(changed);
    if (!closed.isEmpty())
        report += (report.isEmpty() ? QString() : QStringLiteral("\n")) + closed.join(QLatin1Char('\n'));
    EXPECT_EQ(report.toStdString(), "") << "stock rows moved otherwise than the documents say"
                                        << (after ? " after " : "") << (after ? after : "");
}

// The postings run first, while the document still carries its previous mark; CheckFlag is then
// set to 1 for an audit or 0 for an un-audit.
void auditThroughPostings(db::Connection& connection, framework::DocumentPostings& postings, const QString& table,
                          const QString& orderNo, bool audited)
{
    inTransaction(connection, [&] {
        if (audited)
            postings.audit(connection, orderNo);
        else
            postings.unaudit(connection, orderNo);
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), orderNo);
        params.set(QStringLiteral("CheckFlag"), audited ? 1 : 0);
        // The table name is put into the statement text because a bound parameter cannot stand for
        // one; the order number and the mark are bound.
        connection.execute(QStringLiteral("Update %1 Set CheckFlag=:CheckFlag Where OrderNo=:OrderNo").arg(table), &params);
    });
}

} // namespace testing_support
