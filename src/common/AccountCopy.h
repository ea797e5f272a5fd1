#pragma once
// Copying rows between two account databases: one table, all user data of an
// account (the major upgrade), and the print templates.

#include <QString>

namespace db { class Connection; }

namespace common {

enum class IdentityValues { Keep, Renumber };

// Copies the rows of sourceTable selected by where ("1=1" when empty) into
// targetTable, one insert per row, every field the target also has; blobs
// whole. Identity values are kept unless told otherwise, so rows that refer to
// them keep their references. A target without the table raises db::Error
// before anything is written; any other failure raises the provider's error.
void CopyTableRows(db::Connection& source, db::Connection& target, const QString& sourceTable,
                   const QString& targetTable, const QString& where = {},
                   IdentityValues identity = IdentityValues::Keep);

// Empties the new account's user tables, copies every non-system table listed
// in the old account's XTTables (levels -3 to 8, XTUpgrade excepted), carries
// the prefixes and counters of JBBill over to the document types the new
// account has (by BillName), then MergeReports.
void CopyUserData(db::Connection& oldAccount, db::Connection& newAccount);

// The new account keeps its own print templates and gains the old account's
// templates whose name its module does not have yet. The copied templates get
// new ReportNo values (template numbers are referred to by nothing stored).
void MergeReports(db::Connection& oldAccount, db::Connection& newAccount);

} // namespace common
