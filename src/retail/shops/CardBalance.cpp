/*
 * Turns a saved top-up into relative updates of QTCards. ApplyTopUpChange decides which cards move
 * and by how much, and AddToCardAmount does each update; StoredTopUp reads a top-up in the form
 * that ApplyTopUpChange takes as before.
 */
#include "retail/shops/CardBalance.h"

#include "common/RecordKeys.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

namespace shops {

void AddToCardAmount(db::Connection& connection, const QString& cardsCode, double amount)
{
    db::Parameters params;
    params.set(QStringLiteral("DownLogNo"), common::MaxOfField(connection, QStringLiteral("QTCards"), QStringLiteral("DownLogNo")) + 1);
    params.set(QStringLiteral("Amount"), amount);
    params.set(QStringLiteral("CardsCode"), cardsCode);
    // The database adds to its current value, so a change made since the form was loaded is kept;
    // a null balance counts as 0.
    connection.execute(QStringLiteral("Update QTCards Set DownLogNo=:DownLogNo, Amount=IsNull(Amount,0)+:Amount "
                                      "Where CardsCode=:CardsCode"),
                       &params);
}

AppliedTopUp StoredTopUp(db::Connection& connection, const QString& addCardNo)
{
    AppliedTopUp stored;
    db::Parameters params;
    params.set(QStringLiteral("AddCardNo"), addCardNo);
    db::forEachRow(connection, QStringLiteral("Select CardsCode,IsNull(Amount,0) From QTADDCardAmount Where AddCardNo=:AddCardNo"),
                   [&](const db::Row& row) { stored = {row.toString(0), row.toDouble(1)}; }, &params);
    return stored;
}

void ApplyTopUpChange(db::Connection& connection, const AppliedTopUp& before, const AppliedTopUp& now)
{
    // An empty card means nothing has been applied yet, so before.amount must then be 0 for the
    // whole amount to go on.
    if (before.cardsCode.isEmpty() || before.cardsCode == now.cardsCode) {
        AddToCardAmount(connection, now.cardsCode, now.amount - before.amount);
        return;
    }
    // A top-up of 80 on card A, saved as 120 on card B, gives A -80 and B +120.
    AddToCardAmount(connection, before.cardsCode, -before.amount);
    AddToCardAmount(connection, now.cardsCode, now.amount);
}

} // namespace shops
