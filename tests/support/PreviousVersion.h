#pragma once
// An account taken back to the tables and views an earlier build made, as
// an outline (db/schema, platform/db/SchemaOutline.h) describes them: what
// an account of an earlier version is, made from a new one through the layer
// on either back end, for the upgrade and the restore of a backup taken
// before an upgrade.

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace testing_support {

// The account's versions (XTUpgrade), oldest first, as "1.01".
QStringList accountVersions(db::Connection& connection);

// Takes the account back to `version` as its outline kept in db/schema
// describes it.
void takeAccountBackTo(db::Connection& connection, const QString& version);
// Takes the account back to `version` as `outline` describes it (that of an
// earlier build of the version): columns added since dropped and missing
// ones added, changed ones given their old type, tables made since dropped,
// every view made from the outline's text, and the versions since
// forgotten. Throws std::runtime_error when the account then differs from
// the outline.
void takeAccountBackTo(db::Connection& connection, const QString& version, const QStringList& outline);

} // namespace testing_support
