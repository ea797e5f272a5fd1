#pragma once
// Turning SQLite result codes into the provider-style errors the client sees.

#include "platform/db/Connection.h"

struct sqlite3;

namespace db {

// The error code a failed SQLite call maps to (extended result codes:
// unique/primary key -> DuplicateKey, foreign key -> ForeignKey, busy -> Timeout).
ErrorCode errorCodeFor(int sqliteResult);

// Throws db::Error for a failed call on `handle`, with SQLite's message
// (prefixed by `context` when given).
[[noreturn]] void throwSqliteError(sqlite3* handle, int result, const QString& context = {});

// Runs statements that return no rows; throws db::Error on failure.
void execSql(sqlite3* handle, const QString& sql);

// Quotes an identifier for SQLite text: "name" with inner quotes doubled.
QString quoteIdentifier(const QString& name);

} // namespace db
