#pragma once
// The balance of a stored-value card as its top-ups move it. Every change
// also gives the card the next DownLogNo of QTCards, so the till reads it
// again. These join the caller's transaction.

#include <QString>

namespace db { class Connection; }

namespace shops {

// Adds amount (negative: takes it off) to the balance of the card cardsCode.
void AddToCardAmount(db::Connection& connection, const QString& cardsCode, double amount);

// What a saved top-up has applied to its card: its card and amount as stored.
struct AppliedTopUp {
    QString cardsCode;
    double amount = 0;
};
// The stored top-up addCardNo (an empty card when there is none).
AppliedTopUp StoredTopUp(db::Connection& connection, const QString& addCardNo);

// Brings the cards in line with a top-up saved as now after it had applied
// before: on the same card only the change of the amount; moved to another
// card, the old card gives back what it had and the new card gets the whole
// amount.
void ApplyTopUpChange(db::Connection& connection, const AppliedTopUp& before, const AppliedTopUp& now);

} // namespace shops
