#pragma once
// The INSERT statements with which documents save their master and line
// rows. Values travel as bound parameters, never as SQL text: a value with
// quotes, colons or parameter-like text is stored exactly as it stands.

#include "platform/db/Connection.h"

#include <QString>

namespace db { class DataSet; }

namespace common {

// "insert into T(A,C) values(:A,:C)": the table's columns (in the table's
// order) that the data set also has; empty when they share none.
QString BuildInsertSql(db::Connection& connection, const QString& tableName, db::DataSet& dataSet);

// Whether each column of the table is a field of the data set read from that
// column of the table (not an expression or a joined table's column of the
// same name): the data set's own write-back of a changed row (updateBatch,
// writeChanges) then stores the same row an insert of BuildInsertSql would.
bool HoldsWholeRows(db::Connection& connection, const QString& tableName, db::DataSet& dataSet);

// The parameters of the template (":Name", names compared without regard to
// case), each set to the current row's value of the field Name. A null stays
// null, a Boolean becomes 0/1, a date-time its canonical text.
db::Parameters BindRowParams(const QString& sqlTemplate, db::DataSet& dataSet);

// Runs the template once per row of the data set, first to last, framed by
// " set nocount on " and " set nocount off ", on the connection;
// nothing for an empty data set. The data set is left after its last row.
// Errors reach the caller (documents run it inside their save transaction).
void ExecInsertRows(db::Connection& connection, const QString& sqlTemplate, db::DataSet& dataSet);
// The same, handed to a batch of writes (a save's master and lines go out
// together): the rows are written when the batch runs.
void ExecInsertRows(db::Connection::Batch& batch, const QString& sqlTemplate, db::DataSet& dataSet);
// The same for the rows the data set records as inserted (not yet written
// back) alone.
void ExecInsertedRows(db::Connection::Batch& batch, const QString& sqlTemplate, db::DataSet& dataSet);

} // namespace common
