#pragma once
// An account taken back to the tables an earlier version's build made, as
// that version's outline (db/schema) describes them: what an account of the
// previous release is, made from a new one through the layer on either back
// end, for the upgrade and the restore of a backup taken before an upgrade.

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace testing_support {

// The account's versions (XTUpgrade), oldest first, as "1.01".
QStringList accountVersions(db::Connection& connection);

// Takes the account back to `version`: columns added since dropped, changed
// ones given their old type, tables made since dropped, the views made again
// and the versions since forgotten. Throws std::runtime_error when the
// account then differs from the version's outline.
void takeAccountBackTo(db::Connection& connection, const QString& version);

} // namespace testing_support
