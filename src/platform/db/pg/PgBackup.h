#pragma once
// Backup files on a PostgreSQL server. A backup file has the embedded
// server's format (an SQLite database file whose __columns table keeps the
// T-SQL types), so an account moves between the back ends by a backup on
// one and a restore on the other.

#include "platform/db/pg/PgSession.h"
#include "platform/db/tsql/Translator.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace db::pg {

// The columns of each table of a database on the server are kept, as the
// embedded server keeps them, in its table __columns (tbl, col, ordinal,
// type, length, prec, scale, identity, nullable, pk).

// Makes the column catalogue of a schema, filled with the tables' columns.
void keepColumns(Session& session, const QString& schema,
                 const std::vector<std::pair<QString, std::vector<tsql::CatalogColumn>>>& tables);

// Restores a backup file as a new database (schema) of the server: the file
// read once into a private copy, which is checked (DatabaseFiles) and read;
// its tables made from the file's column types, its rows copied in batches,
// the identities moved past the rows, its keys, indexes and defaults. All or
// nothing: a failure leaves no schema (inside the caller's transaction, the
// caller's rollback). Returns the T-SQL of the views the
// database keeps (__views), in the order they were made, for the caller to
// make in the new database. Throws db::Error (the database exists, the file
// is no backup).
QStringList restoreBackup(Session& session, const QString& file, const QString& database);

// The T-SQL of its views a database keeps (__views), in the order they were made.
QStringList keptViews(Session& session, const QString& database);

// Writes a database of the server into a backup file (overwritten as a
// whole once the new one is complete): each table made by the embedded
// server's DDL from the kept column types, with its rows.
void backupDatabase(Session& session, const QString& database, const QString& file);

} // namespace db::pg
