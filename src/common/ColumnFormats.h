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

// The formats of a template's worked-out results, by lower-case result name:
// a result converted to a decimal type shows the places it was converted to,
// a sum of a column ("Sum(a.Amount) As Total") the column's, and any other
// ("a.Quantity-a.InQty As Left", "IsNull(w.Done,0) As Done" over a derived
// table) the most places among the columns and results it reads. The
// formats of the columns of the tables the template reads (after From and
// Join) are put into tableFormats when it is given.
QHash<QString, QString> TemplateResultFormats(db::Connection& connection, const QString& sqlTemplate,
                                              QHash<QString, QString>* tableFormats = nullptr);

// Gives each number field of a template's rows that has no display format
// the format of its result (above) or of the column it is named after.
void GiveTemplateColumnFormats(db::Connection& connection, db::DataSet& rows, const QString& sqlTemplate);

} // namespace common
