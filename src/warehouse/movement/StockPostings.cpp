/*
 * Carries out the stock and reservation side of a document's save, delete, audit, un-audit and red
 * reversal. Every step passes through run, which either posts only the reservation, for a save or
 * a delete, or moves the declared stock and adjusts the reservations around it.
 */
#include "warehouse/movement/StockPostings.h"

#include "framework/posting/DeclaredStock.h"
#include "framework/posting/Reservations.h"

namespace movement {

void StockPostings::run(db::Connection& connection, const QString& orderNo, Which which)
{
    if (which == Which::Save || which == Which::Delete) {
        // A save posts the reservation with factor 1 and a delete with -1, so deleting gives back
        // what the save reserved. Neither moves stock.
        posting::postReservationOf(connection, schedule_.moduleNo, schedule_.mainTable, orderNo,
                                   which == Which::Save ? 1 : -1);
        return;
    }
    posting::Posted d;
    d.orderNo = orderNo;
    d.action = which == Which::Audit ? posting::Action::Audit
             : which == Which::Unaudit ? posting::Action::Unaudit
                                       : posting::Action::Reverse;
    // The change is worked out before the stock moves but applied only after it, so a refusal
    // thrown by the posting leaves before apply is reached.
    posting::ReservationChange reservations =
        posting::ReservationChange::ofUnaudited(connection, schedule_.moduleNo, schedule_.mainTable, orderNo, d.action);
    // Rows without a goods code, such as blank lines, are left out of the posting.
    const posting::Lines lines =
        posting::readLines(connection, schedule_.detailTable, orderNo, QStringLiteral("GoodsCode Is Not Null"));
    posting::postDeclaredStock(connection, d,
                               {.document = schedule_.mainTable, .moduleNo = schedule_.moduleNo,
                                .linesWording = schedule_.linesWording},
                               &lines);
    reservations.apply();
}

void StockPostings::saved(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, Which::Save);
}

void StockPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, Which::Delete);
}

void StockPostings::audit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, Which::Audit);
}

void StockPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, Which::Unaudit);
}

void StockPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    // The red copy's own number is passed, so its negated lines are the ones read and posted.
    run(connection, red.redNo, Which::Reverse);
}

} // namespace movement
