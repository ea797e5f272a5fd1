#include "platform/db/SqliteError.h"

#include <sqlite3.h>

namespace db {

ErrorCode errorCodeFor(int result)
{
    switch (result) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID:
        return ErrorCode::DuplicateKey;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return ErrorCode::ForeignKey;
    default:
        break;
    }
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorCode::Timeout;
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
        return ErrorCode::BadArgument;
    default:
        return ErrorCode::General;
    }
}

void throwSqliteError(sqlite3* handle, int result, const QString& context)
{
    int extended = handle ? sqlite3_extended_errcode(handle) : result;
    if ((extended & 0xff) != (result & 0xff))
        extended = result;
    QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(result));
    const ErrorCode code = errorCodeFor(extended);
    if (code == ErrorCode::Timeout)
        message = QStringLiteral("Timeout expired: the database stayed locked (%1)").arg(message);
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    throw Error(code, message);
}

void execSql(sqlite3* handle, const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwSqliteError(handle, rc);
}

QString quoteIdentifier(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace db
