#pragma once
// Turning SQLite result codes into the provider-style errors the client sees.

#include "platform/db/Connection.h"
#include "platform/db/ServerMessages.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// The error code a failed SQLite call maps to (extended result codes:
// unique/primary key -> DuplicateKey, foreign key -> ForeignKey, busy -> Timeout).
ErrorCode errorCodeFor(int sqliteResult);

// The provider's error for a failed call on `handle`: the code above, the
// server's number and its wording (a duplicate key 2627, a refused foreign
// key 547 with the column and value it refused, a missing required value 515,
// an unknown table or column 208/207...). No text of SQLite's reaches the
// caller. `statement`, when given, is the one that failed.
Error sqliteError(sqlite3* handle, int result, sqlite3_stmt* statement = nullptr);

// Throws sqliteError(), its message prefixed by `context` when given.
[[noreturn]] void throwSqliteError(sqlite3* handle, int result, const QString& context = {},
                                   sqlite3_stmt* statement = nullptr);

// The server's error of that number (ServerMessages.h) in its words, with the
// client's code for it: 2627 DuplicateKey, 547 ForeignKey, 1222 Timeout, 18456
// LoginFailed, 102/207/208 Syntax, others General.
Error serverError(int number, const QStringList& arguments = {});

// Values the server stores as given or refuses: a NaN (SQLite would store
// NULL) fails as an arithmetic overflow; text holding a NUL or a lone UTF-16
// surrogate (SQLite would cut it or store '?') fails with a message saying
// so. Checked as values are bound.
void checkBoundReal(double value);
void checkBoundText(QStringView text);

// Runs statements that return no rows; throws db::Error on failure.
void execSql(sqlite3* handle, const QString& sql);

// Opens a transaction that holds the write lock of one database only, the one
// `lockTable` (schema-qualified SQLite text) lies in: BEGIN IMMEDIATE would
// lock MSDB and every other attached database as well.
void beginWriting(sqlite3* handle, const QString& lockTable);

// Inside a transaction, takes the write lock of `schema` (through `lockTable`,
// a table of it) unless the transaction holds it already; throws when the
// database stays busy past the time-out.
void takeWriteLock(sqlite3* handle, const QString& schema, const QString& lockTable);

// Quotes an identifier for SQLite text: "name" with inner quotes doubled.
QString quoteIdentifier(const QString& name);

} // namespace db
