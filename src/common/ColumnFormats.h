#pragma once
// The display formats of table columns (a decimal column shows its declared
// places), for results whose columns their statement works out (a sum, a
// Case) and which so carry no format of their own.

#include <QHash>
#include <QString>

namespace db {
class Connection;
class DataSet;
} // namespace db

namespace common {

// The formats of a table's (or view's) columns that have one, by lower-case
// column name; none for a name that cannot be read as a table.
QHash<QString, QString> TableColumnFormats(db::Connection& connection, const QString& table);

// Gives each number field of a template's rows that has no display format
// the format of the column it sums ("Sum(a.Amount) As Total") or is named
// after, among the tables the template reads (after From and Join).
void GiveTemplateColumnFormats(db::Connection& connection, db::DataSet& rows, const QString& sqlTemplate);

} // namespace common
