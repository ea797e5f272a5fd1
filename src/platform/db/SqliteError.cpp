#include "platform/db/SqliteError.h"

#include <QFileInfo>
#include <cmath>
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

namespace {

// The database a handle works in, as the client names it: its file's base name.
QString databaseName(sqlite3* handle)
{
    const char* file = handle ? sqlite3_db_filename(handle, "main") : nullptr;
    return file && *file ? QFileInfo(QString::fromUtf8(file)).completeBaseName() : QStringLiteral("tempdb");
}

// The object a SQLite message names after its colon: "main.T" -> "T".
QString namedObject(const QString& message, const QString& prefix)
{
    QString name = message.mid(prefix.size()).trimmed();
    for (const char* schema : {"main.", "temp."})
        if (name.startsWith(QLatin1String(schema), Qt::CaseInsensitive))
            name = name.mid(5);
    return name;
}

QString statementVerb(sqlite3_stmt* statement)
{
    const char* sql = statement ? sqlite3_sql(statement) : nullptr;
    if (!sql)
        return {};
    const QString text = QString::fromUtf8(sql).trimmed();
    return text.section(QLatin1Char(' '), 0, 0).toUpper();
}

} // namespace

Error sqliteError(sqlite3* handle, int result, sqlite3_stmt* statement)
{
    int extended = handle ? sqlite3_extended_errcode(handle) : result;
    if ((extended & 0xff) != (result & 0xff))
        extended = result;
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(result));
    const ErrorCode code = errorCodeFor(extended);
    switch (code) {
    case ErrorCode::Timeout:
        return Error(code, QStringLiteral("Timeout expired: the database stayed locked (%1)").arg(message));
    case ErrorCode::DuplicateKey: {
        // "UNIQUE constraint failed: T.A, T.B"
        const QString table = message.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char('.'), 0, 0);
        const bool primary = extended != SQLITE_CONSTRAINT_UNIQUE;
        return Error(code, QStringLiteral("Violation of %1 constraint '%2_%3'. Cannot insert duplicate key in object 'dbo.%3'.")
                               .arg(primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"),
                                    primary ? QStringLiteral("PK") : QStringLiteral("UQ"), table));
    }
    case ErrorCode::ForeignKey: {
        // SQLite does not say which key or table: name what is known.
        const QString verb = statementVerb(statement);
        QString what;
        if (verb == QLatin1String("DELETE"))
            what = QStringLiteral("The DELETE statement conflicted with the REFERENCE constraint.");
        else if (verb == QLatin1String("INSERT"))
            what = QStringLiteral("The INSERT statement conflicted with the FOREIGN KEY constraint.");
        else if (verb == QLatin1String("UPDATE"))
            what = QStringLiteral("The UPDATE statement conflicted with a FOREIGN KEY or REFERENCE constraint.");
        else
            what = QStringLiteral("The statement conflicted with a FOREIGN KEY or REFERENCE constraint.");
        return Error(code, what + QStringLiteral(" The conflict occurred in database \"%1\".").arg(databaseName(handle)));
    }
    default:
        break;
    }
    const QString noTable = QStringLiteral("no such table:"), noColumn = QStringLiteral("no such column:");
    if (message.startsWith(noTable))
        return Error(code, QStringLiteral("Invalid object name '%1'.").arg(namedObject(message, noTable)));
    if (message.startsWith(noColumn))
        return Error(code, QStringLiteral("Invalid column name '%1'.")
                               .arg(namedObject(message, noColumn).section(QLatin1Char('.'), -1)));
    return Error(code, message, nativeErrorFor(message));
}

int nativeErrorFor(const QString& message)
{
    if (message.startsWith(QLatin1String("Arithmetic overflow error")))
        return 8115;
    if (message.startsWith(QLatin1String("Conversion failed when converting the varchar value")))
        return 245;
    if (message.startsWith(QLatin1String("String or binary data would be truncated.")))
        return 8152;
    return 0;
}

void checkBoundReal(double value)
{
    if (std::isnan(value)) {
        const QString message = QStringLiteral("Arithmetic overflow error converting float to data type numeric.");
        throw Error(ErrorCode::General, message, nativeErrorFor(message));
    }
}

void checkBoundText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0xD800 && c < 0xE000) {
            if (c < 0xDC00 && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                ++i;
                continue;
            }
        } else if (c != 0) {
            continue;
        }
        throw Error(ErrorCode::BadArgument,
                    QStringLiteral("The text cannot be stored: it holds %1 at character %2.")
                        .arg(c == 0 ? QStringLiteral("a NUL character") : QStringLiteral("a lone UTF-16 surrogate"))
                        .arg(i + 1));
    }
}

void throwSqliteError(sqlite3* handle, int result, const QString& context, sqlite3_stmt* statement)
{
    const Error e = sqliteError(handle, result, statement);
    if (context.isEmpty())
        throw e;
    throw Error(e.code(), context + QStringLiteral(": ") + e.message());
}

void execSql(sqlite3* handle, const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwSqliteError(handle, rc);
}

void beginWriting(sqlite3* handle, const QString& lockTable)
{
    execSql(handle, QStringLiteral("BEGIN"));
    try {
        execSql(handle, QStringLiteral("DELETE FROM %1 WHERE 0").arg(lockTable));
    } catch (...) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void takeWriteLock(sqlite3* handle, const QString& schema, const QString& lockTable)
{
    if (sqlite3_get_autocommit(handle) || sqlite3_txn_state(handle, schema.toUtf8().constData()) == SQLITE_TXN_WRITE)
        return;
    execSql(handle, QStringLiteral("DELETE FROM %1 WHERE 0").arg(lockTable));
}

QString quoteIdentifier(const QString& name)
{
    QString out = name;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace db
