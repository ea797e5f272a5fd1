#pragma once
// The account's versions: the XTUpgrade rows of the meta rows (the newest
// is what a new account carries and what the upgrade brings an older one to)
// and, for each version, the outline of its tables kept as text in
// db/schema/<version>.txt (db::schemaOutline: a line per column, default,
// key and index, and each view's T-SQL).
//
// A change of the tables needs a new version: an XTUpgrade row whose
// TableSQL brings an account of the previous version to the new tables (and
// converts its rows), and the new version's outline, which
// korvex_dbbuild --write-schema writes, but never over an outline that
// differs: that version has been handed out as it was. A test compares a
// new account's tables and views with the newest outline (tests/db), so a
// changed view (a stock table's change reaches V_CKInOutLine) needs a new
// version as a changed column does: its upgrade makes every view again.

// The views need no step of their own: every version's TableSQL but the
// oldest's first drops every view of the build (a column a view reads cannot
// change its type on PostgreSQL), and the newest version's ProceViewSQL makes
// each again (withViewsRefreshed), so an upgraded account has the views of a
// new one.

// Each outline from 1.03 on also keeps a digest of the rows the upgrade
// replaces (admin/upgrade/SystemTables.h: templates, their columns, the
// advanced-query fields, modules, rights, the table list, the versions), an
// entry per table ("XTSqlData rows 412 sha1 …"): a changed template, module
// or right needs a new version as a changed column does, since only an
// upgrade brings the rows to accounts already made.

#include "AccountSource.h"

#include <QStringList>

class QFile;

namespace db {
class Connection;
}

namespace dbbuild {

// The newest XTUpgrade row of the meta rows; throws when there is none.
Row& newestVersion(AccountSource& source);
// A version as its outline file names it ("1.01").
QString versionText(const Row& version);

// The outline kept for a version ("1.01") under root/db/schema; throws when
// there is none.
QStringList readSchemaOutline(const QString& root, const QString& version);
// An outline file anywhere (a test's outline of an earlier build); throws
// when there is none.
QStringList readOutlineFile(const QString& path);

// What `made` has that `kept` has not, and the other way ("new: …; gone: …");
// empty when they are the same.
QString outlineDifference(const QStringList& made, const QStringList& kept);

// Writes db/schema/<newest>.txt, the outline of the account the build made;
// throws when the file is there with another outline. An outline of the
// columns alone (as outlines were first written) whose columns are those
// made is completed with the defaults, keys, indexes and views.
void writeSchemaOutline(AccountSource& source, const QString& root, const QStringList& outline);
void writeOutlineFile(QFile& file, const QString& path, const QStringList& outline);
// An outline as its file holds it, with the header that says what it is.
QString outlineText(const QStringList& outline);

// The column entries of an outline (db::isColumnEntry).
QStringList columnsOf(const QStringList& outline);
// Whether an outline holds more than columns: the newest version's must
// (defaults, keys, indexes and views), so that a changed view needs a version.
bool isOutlineComplete(const QStringList& outline);

// A digest of the rows of each table, an entry per table ("T rows <count>
// sha1 <hex>"): the same rows give the same entry on either back end,
// whatever the order of the table's columns or rows.
QStringList rowDigests(db::Connection& connection, const QStringList& tables);
// The digest entries of the system tables the upgrade replaces.
QStringList systemRowsOutline(db::Connection& connection);
// What a version's outline holds of an account: its tables and views
// (db::schemaOutline) and the digest of its system rows, in order.
QStringList accountOutline(db::Connection& connection);
// Whether an entry is a digest of rows, and an outline without them (its
// tables and views alone).
bool isRowsEntry(const QString& entry);
QStringList tablesAndViewsOf(const QStringList& outline);

// Puts before every version's TableSQL but the oldest's the dropping of
// every view of the build (the last made first), and after the newest
// version's ProceViewSQL the making of each again.
void withViewsRefreshed(AccountSource& source);

} // namespace dbbuild
