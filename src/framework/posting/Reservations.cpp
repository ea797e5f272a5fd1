/*
 * Works out what documents reserve in stock and posts the difference an action makes. Registered
 * rules become queries whose rows are summed by key; a ReservationChange takes that sum for its
 * documents when built, takes it again in apply(), and posts new minus old as stock movements. It
 * therefore has to be constructed before the document rows change and applied after. The rule list
 * is shared by the whole process and guarded by one mutex.
 */
#include "framework/posting/Reservations.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/Registrations.h"
#include "platform/db/Rows.h"

#include <QDate>
#include <cmath>
#include <mutex>
#include <set>

namespace posting {

namespace {

std::mutex& rulesLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ReservationRule>& rules()
{
    static std::vector<ReservationRule> all;
    return all;
}

// The rows of a rule, summed by key into `into`; narrowed to one document
// when orderNo is given.
void collect(db::Connection& connection, const ReservationRule& rule, const QString* orderNo, bool asOpen,
             Reserved& into)
{
    QStringList conditions;
    if (!rule.where.isEmpty())
        conditions << rule.where;
    // asOpen drops the rule's open condition but keeps its where, so a document can be read as if
    // open whatever its state is by now.
    if (!asOpen)
        conditions << rule.open;
    db::Parameters params;
    if (orderNo) {
        conditions << rule.number + QStringLiteral("=:OrderNo");
        params.set(QStringLiteral("OrderNo"), *orderNo);
    }
    const QString sql = conditions.isEmpty() ? rule.select
                                             : rule.select + QStringLiteral(" Where ") + conditions.join(QStringLiteral(" And "));
    db::forEachRow(
        connection, sql,
        [&](const db::Row& row) {
            // Columns are read by position: store, goods, quantity, and for a lot rule also lot
            // number and in-date.
            const double qty = row.toDouble(2);
            if (qty == 0 || row.toString(0).trimmed().isEmpty())
                return;
            into[reservationKey(rule.column, row.toString(0), row.toString(1))] += qty;
            // A lot rule's quantity goes under both the store key and the lot key; postReserved
            // takes the lot part off the store key again.
            if (rule.lots)
                into[reservationKey(rule.column, row.toString(0), row.toString(1), row.toString(3), row.toString(4))] += qty;
        },
        &params);
}

bool near(double a, double b)
{
    // Absorbs the rounding left by summing doubles: 0.0004 counts as zero, 0.001 does not.
    return std::fabs(a - b) < 0.0005;
}

} // namespace

ReservationKey reservationKey(const QString& column, const QString& storeNo, const QString& goodsNo)
{
    // Trimmed and upper-cased so that differently typed codes add up under one key.
    return {.column = column, .storeNo = storeNo.trimmed().toUpper(), .goodsNo = goodsNo.trimmed().toUpper()};
}

ReservationKey reservationKey(const QString& column, const QString& storeNo, const QString& goodsNo, const QString& lotNo,
                              const QString& inDate)
{
    ReservationKey key = reservationKey(column, storeNo, goodsNo);
    key.lot = true;
    const QString lot = lotNo.trimmed();
    // Blank lots and dates get fixed placeholders, so such rows share one key. Cutting to ten
    // characters drops a time part: "2024-03-05 00:00:00" gives "2024-03-05".
    key.lotNo = lot.isEmpty() ? QStringLiteral("无") : lot.toUpper();
    const QString date = inDate.trimmed().left(10);
    key.inDate = date.isEmpty() ? QStringLiteral("1999-01-01") : date;
    return key;
}

void registerReservationRule(ReservationRule rule)
{
    std::lock_guard guard(rulesLock());
    // One rule per kind and column; a second one is reported and not added, while the same kind
    // may reserve in several columns.
    for (const ReservationRule& known : rules())
        if (known.kind.compare(rule.kind, Qt::CaseInsensitive) == 0 && known.column == rule.column)
            return registry::duplicateRegistration("reservation rule", rule.kind + QLatin1Char('.') + rule.column);
    rules().push_back(std::move(rule));
}

std::vector<ReservationRule> reservationRules()
{
    // Returns a copy, so callers run their queries without holding the lock.
    std::lock_guard guard(rulesLock());
    return rules();
}

Reserved reservedBy(db::Connection& connection, const QString& kind, const QString& orderNo, bool asOpen)
{
    Reserved reserved;
    if (orderNo.trimmed().isEmpty())
        return reserved;
    for (const ReservationRule& rule : reservationRules())
        if (rule.kind.compare(kind, Qt::CaseInsensitive) == 0)
            collect(connection, rule, &orderNo, asOpen, reserved);
    return reserved;
}

void addTo(Reserved& into, const Reserved& more, double sign)
{
    // Keys that cancel out stay in the map with zero; postReserved leaves them out.
    for (const auto& [key, qty] : more)
        into[key] += sign * qty;
}

void postReservationOf(db::Connection& connection, const QString& moduleNo, const QString& kind, const QString& orderNo,
                       double sign, bool asOpen)
{
    postReserved(connection, moduleNo, reservedBy(connection, kind, orderNo, asOpen), sign);
}

void postReserved(db::Connection& connection, const QString& moduleNo, const Reserved& reserved, double sign)
{
    // Store rows of the lot-less rules alone; a lot rule's store row moves
    // with its lot row.
    std::map<std::pair<QString, QString>, Lines> lotLines, storeLines;   // (column, store)
    Reserved onStore;
    for (const auto& [key, qty] : reserved)
        if (!key.lot)
            onStore[key] += qty;
    for (const auto& [key, qty] : reserved) {
        if (!key.lot)
            continue;
        ReservationKey store = key;
        store.lot = false;
        store.lotNo.clear();
        store.inDate.clear();
        // Lots of 10 and 5 plus a lot-less 4 give a store key of 19; taking off both lots leaves 4
        // to post on the store alone. Subtracting before the zero test keeps a skipped lot from
        // turning up as a store line.
        onStore[store] -= qty;
        if (near(qty * sign, 0))
            continue;
        lotLines[{key.column, key.storeNo}].push_back(
            {.goodsNo = key.goodsNo,
             .quantity = qty * sign,
             .lotNo = key.lotNo == QStringLiteral("无") ? QString() : key.lotNo,
             .inDate = QDate::fromString(key.inDate, QStringLiteral("yyyy-MM-dd"))});
    }
    for (const auto& [key, qty] : onStore)
        if (!near(qty * sign, 0))
            storeLines[{key.column, key.storeNo}].push_back({.goodsNo = key.goodsNo, .quantity = qty * sign});
    // Lines are grouped because each call takes one column and the options of one store. A release
    // goes out as a Receipt with negative quantity.
    for (const auto& [where, lines] : lotLines)
        postStockMovement(connection, lines, withAccountOptions(moduleNo, where.second), Receipt,
                                   false, where.first);
    for (const auto& [where, lines] : storeLines)
        postStockMovementSkipLinked(connection, lines, withAccountOptions(moduleNo, where.second),
                                             Receipt, false, where.first);
}

ReservationChange::ReservationChange(db::Connection& connection, QString moduleNo,
                                     std::vector<std::pair<QString, QString>> documents)
    : connection_(connection), moduleNo_(std::move(moduleNo)), documents_(std::move(documents))
{
    std::sort(documents_.begin(), documents_.end());
    // A document named by several lines must count once, or its reservation would be doubled in
    // both sums.
    documents_.erase(std::unique(documents_.begin(), documents_.end()), documents_.end());
    before_ = now();
}

std::vector<std::pair<QString, QString>> sourceDocuments(const Lines& lines, const QString& sourceTable)
{
    std::vector<std::pair<QString, QString>> sources;
    // May name the same order repeatedly; the ReservationChange constructor removes the
    // duplicates.
    for (const Line& line : lines)
        if (!line.relatedOrderNo.isEmpty())
            sources.emplace_back(sourceTable, line.relatedOrderNo);
    return sources;
}

ReservationChange ReservationChange::ofUnaudited(db::Connection& connection, QString moduleNo, const QString& kind,
                                                 const QString& orderNo, Action action,
                                                 std::vector<std::pair<QString, QString>> sources)
{
    ReservationChange change(connection, std::move(moduleNo), std::move(sources));
    // For a document that reserves while unaudited: the audit puts its own quantity into before_,
    // so 10 reserved is posted as -10, and the un-audit puts it into opened_, giving +10. A
    // reversal leaves it alone.
    if (action != Action::Reverse)
        change.opening(kind, orderNo, action == Action::Audit ? -1 : 1);
    return change;
}

Reserved ReservationChange::now() const
{
    Reserved reserved;
    for (const auto& [kind, orderNo] : documents_)
        addTo(reserved, reservedBy(connection_, kind, orderNo));
    return reserved;
}

void ReservationChange::opening(const QString& kind, const QString& orderNo, int sign)
{
    const Reserved own = reservedBy(connection_, kind, orderNo, true);
    if (sign > 0)
        addTo(opened_, own);
    else
        addTo(before_, own);
}

void ReservationChange::apply()
{
    // New plus opened minus old: a source order that reserved 10 and now reserves 4 posts -6.
    Reserved change = now();
    addTo(change, opened_);
    addTo(change, before_, -1);
    postReserved(connection_, moduleNo_, change, 1);
    // Starts again from the present state, so another apply() posts just what changed since this
    // one.
    before_ = now();
    opened_.clear();
}

Reserved reservedByAll(db::Connection& connection)
{
    Reserved expected;
    // With no order number each rule sums over all its open documents, giving the total the rules
    // expect to be reserved.
    for (const ReservationRule& rule : reservationRules())
        collect(connection, rule, nullptr, false, expected);
    return expected;
}

} // namespace posting
