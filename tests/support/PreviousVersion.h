#pragma once
// An account taken back to the tables and views an earlier build made, as
// an outline (db/schema, platform/db/SchemaOutline.h) describes them: what
// an account of an earlier version is, made from a new one through the layer
// on either back end, for the upgrade and the restore of a backup taken
// before an upgrade.

#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

namespace db {
class Connection;
}

namespace testing_support {

// The account's versions (XTUpgrade), oldest first, as "1.01".
QStringList accountVersions(db::Connection& connection);

// An account as one build left it: the version it declared and the outline
// of its tables and views.
struct AccountShape {
    QString name;      // "1.01", "1.00-before-numeric"
    QString version;   // "1.01"
    QString outlineFile;
};
void PrintTo(const AccountShape& shape, std::ostream* out);
// Every earlier shape the project keeps, oldest version first: each
// version's outline in db/schema but the newest's, and each earlier build's
// in tests/shell/earlier-builds, named "<version>-<what it lacks>.txt".
std::vector<AccountShape> earlierShapes();

// What a step run a second time leaves as the first left it: the account's
// outline (its tables, views and system rows, dbbuild::accountOutline) and a
// digest of every table's rows.
QStringList accountState(db::Connection& connection);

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
void takeAccountBackTo(db::Connection& connection, const AccountShape& shape);

} // namespace testing_support
