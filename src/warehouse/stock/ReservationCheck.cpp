/*
 * Compares the reserved quantities held in the stock book with those the stored documents account
 * for. Both sides are brought into maps under the same kind of key, one entry per column and store
 * row or lot row, and the union of their keys is walked so that a figure missing on either side is
 * noticed. The resulting list serves C++ callers directly, and a registered procedure returns it
 * as a count and a text.
 */
#include "warehouse/stock/ReservationCheck.h"

#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"

#include <cmath>
#include <set>

namespace stock {

namespace {

using posting::ReservationKey;
using posting::Reserved;

// Quantities are doubles, so sums may differ in the last digits. Half of the third decimal is the
// limit: 10.0004 equals 10, while 10.001 does not.
bool near(double a, double b)
{
    return std::fabs(a - b) < 0.0005;
}

} // namespace

std::vector<ReservationDifference> reservationDifferences(db::Connection& connection)
{
    const Reserved expected = posting::reservedByAll(connection);
    Reserved stored;
    // Each column is read twice, from the store rows and from the lot rows, which makes ten
    // queries in all.
    for (const QString& column :
         {posting::WillInQty, posting::WillOutQty, posting::WillTakeQty, posting::MoveInQty, posting::MoveOutQty}) {
        db::forEachRow(connection, QStringLiteral("Select StoreNo,GoodsNo,IsNull(%1,0) From CKCurrStore").arg(column),
                       [&](const db::Row& row) {
                           // Adding instead of assigning sums rows that share a key.
                           stored[posting::reservationKey(column, row.toString(0), row.toString(1))] += row.toDouble(2);
                       });
        db::forEachRow(connection,
                       QStringLiteral("Select StoreNo,GoodsNo,IsNull(%1,0),LotNo,InDate From CKCurrStoreDetail").arg(column),
                       [&](const db::Row& row) {
                           // The lot number and in-date make this a lot key, kept apart from the
                           // store key of the same goods.
                           stored[posting::reservationKey(column, row.toString(0), row.toString(1), row.toString(3),
                                                          row.toString(4))] += row.toDouble(2);
                       });
    }
    std::vector<ReservationDifference> differences;
    const auto compare = [&](const ReservationKey& key) {
        const auto s = stored.find(key);
        const auto e = expected.find(key);
        // A missing entry counts as 0. A stock row at 0 that no document reserves is therefore no
        // difference, while a document reserving 5 on a row that does not exist gives stored 0,
        // expected 5.
        const double storedQty = s == stored.end() ? 0 : s->second;
        const double expectedQty = e == expected.end() ? 0 : e->second;
        if (!near(storedQty, expectedQty))
            differences.push_back({.table = key.lot ? QStringLiteral("CKCurrStoreDetail") : QStringLiteral("CKCurrStore"),
                                   .key = key,
                                   .stored = storedQty,
                                   .expected = expectedQty});
    };
    // The set holds a key found on both sides once, so it is compared once, and it gives the
    // report a stable order.
    std::set<ReservationKey> keys;
    for (const auto& [key, qty] : stored)
        keys.insert(key);
    for (const auto& [key, qty] : expected)
        keys.insert(key);
    for (const ReservationKey& key : keys)
        compare(key);
    return differences;
}

// One line per difference, such as "CKCurrStore|G1,S1|WillInQty: 5.000, documents 3.000"; a lot
// row adds its lot number and in-date after the store.
QString describe(const std::vector<ReservationDifference>& differences)
{
    QStringList lines;
    for (const ReservationDifference& d : differences) {
        QString where = d.key.goodsNo + QLatin1Char(',') + d.key.storeNo;
        if (d.key.lot)
            where += QLatin1Char(',') + d.key.lotNo + QLatin1Char(',') + d.key.inDate;
        // The five texts go into a single arg call, so a percent sign within a goods or lot number
        // is not taken for a placeholder.
        lines << QStringLiteral("%1|%2|%3: %4, documents %5")
                     .arg(d.table, where, d.key.column, QString::number(d.stored, 'f', 3), QString::number(d.expected, 'f', 3));
    }
    return lines.join(QLatin1Char('\n'));
}

void registerReservationCheck()
{
    // P_CheckReservations @Differences output, @Report output: how many
    // reservation figures differ from what the stored documents reserve, and
    // which; it reports and repairs nothing.
    db::ProcedureRegistry::add(QStringLiteral("P_CheckReservations"),
                               {{QStringLiteral("Differences"), true}, {QStringLiteral("Report"), true}},
                               [](db::ProcedureCall& call) {
                                   // Computed once, so that the count and the text describe the
                                   // same findings.
                                   const std::vector<ReservationDifference> found = reservationDifferences(call.connection());
                                   call.setOut("Differences", db::Value(int(found.size())));
                                   call.setOut("Report", db::Value(describe(found)));
                               });
}

} // namespace stock
