#pragma once
// The finance reports, rows of reports.table registered without a class,
// and the running balances their three ledgers fill in over the rows loaded.

#include <QString>
#include <QStringList>

namespace db { class DataSet; }

namespace financereports {

// A running balance down the rows of a ledger: per group, the opening row
// (or the first row of a group) keeps the balance delivered, every other row
// adds its movement (the plus columns less the minus columns) to the
// balance of the row before it.
struct RunningBalance {
    QString group;         // the group column (SupplierNo)
    QString balance;       // the balance column (EnAmount)
    QString openingType;   // the Type of an opening row (期初应付)
    QStringList plus;      // the columns that raise the balance
    QStringList minus;     // the columns that lower it
};

// Fills in the balance column of the loaded rows; nothing is saved. The
// grid is not repainted while it runs.
void runBalance(db::DataSet& rows, const RunningBalance& balance);

void registerModule();

} // namespace financereports
