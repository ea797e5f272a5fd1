#pragma once
// The check of the reservations (framework/posting/Reservations.h): every
// figure of WillInQty, WillOutQty, WillTakeQty, MoveInQty and MoveOutQty on
// the store rows (CKCurrStore) and the lot rows (CKCurrStoreDetail),
// recomputed from the stored documents by their kinds' rules
// and compared with the book. It reports, it repairs nothing; maintenance
// calls it as P_CheckReservations.

#include "framework/posting/Reservations.h"

#include <QString>
#include <vector>

namespace stock {

struct ReservationDifference {
    QString table;     // CKCurrStore or CKCurrStoreDetail
    posting::ReservationKey key;
    double stored = 0;
    double expected = 0;
};
// Every reservation figure of the account (all five columns, store and lot
// rows) whose stored value differs from what the rules give the stored
// documents.
std::vector<ReservationDifference> reservationDifferences(db::Connection& connection);
// The differences as lines of text ("" when none).
QString describe(const std::vector<ReservationDifference>& differences);

void registerReservationCheck();

} // namespace stock
