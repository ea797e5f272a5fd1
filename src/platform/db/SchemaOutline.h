#pragma once
// The tables of a database as text, one line per column, as T-SQL declares
// it ("CKCheckDetail Quantity numeric(18,4) null"), in the order of table
// and column names, case ignored: two databases of the same tables give the
// same lines whichever back end holds them and in whatever order their
// columns were added. The account build keeps each version's outline, and
// an account brought up to date by its upgrade must show the outline of a
// new one.

#include <QStringList>

namespace db {

class Connection;

QStringList schemaOutline(Connection& connection);

} // namespace db
