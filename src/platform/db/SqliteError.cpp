/*
 * Turns a failed SQLite call into an Error with a client code, a server number and the server's
 * wording, and holds helpers that run SQL and throw such errors. sqliteError decides by the
 * extended result code, then by the primary code, then by SQLite's message text, and falls back to
 * an internal error. throwSqliteError builds on it and execSql on that, so a lock that cannot be
 * taken surfaces the same way. The handle must still hold the state of the failed call when the
 * error is built, since later calls on it may overwrite code and message.
 */
#include "platform/db/SqliteError.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <functional>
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
    // The low byte is the primary code, so extended variants fall in with their family:
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY.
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
    // A database in memory or a temporary one has an empty file name and is called tempdb. Only
    // the last suffix is cut: Shop.v2.db gives Shop.v2.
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
    // The first word in capitals, so "insert into T" gives INSERT. Without a statement the verb is
    // empty and verbOr supplies a substitute.
    return text.section(QLatin1Char(' '), 0, 0).toUpper();
}

// The foreign key an INSERT or UPDATE broke, found by running the statement
// again with the check put off to the end of a savepoint that is then rolled
// back: the child table and column, the value no parent row has, and the
// parent table. Empty when it cannot be told.
struct BrokenKey {
    QString table, column, value, parent;
};

BrokenKey brokenForeignKey(sqlite3* handle, sqlite3_stmt* statement)
{
    BrokenKey key;
    // A read-only statement cannot have broken a key, and running it again would tell nothing.
    if (!handle || !statement || sqlite3_stmt_readonly(statement))
        return key;
    if (sqlite3_exec(handle, "SAVEPOINT korvex_key_probe", nullptr, nullptr, nullptr) != SQLITE_OK)
        return key;
    // With the check deferred, the statement can finish and leave the offending row in place for
    // the queries below to find.
    sqlite3_exec(handle, "PRAGMA defer_foreign_keys=ON", nullptr, nullptr, nullptr);
    // A reset keeps the bound values, so the second run writes the same row as the first.
    sqlite3_reset(statement);
    int rc = SQLITE_ROW;
    // Rows the statement may return are stepped over, as the write has to run to its end.
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    const auto rows = [handle](const QString& sql, const std::function<void(sqlite3_stmt*)>& each) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &query, nullptr) == SQLITE_OK)
            while (sqlite3_step(query) == SQLITE_ROW)
                each(query);
        sqlite3_finalize(query);
    };
    const auto text = [](sqlite3_stmt* query, int column) {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
        return chars ? QString::fromUtf8(chars) : QString();
    };
    if (rc == SQLITE_DONE) {
        qint64 rowid = 0;
        int keyId = -1;
        rows(QStringLiteral("PRAGMA main.foreign_key_check"), [&](sqlite3_stmt* q) {
            // Only the first violation is kept; keyId stays -1 until one is found.
            if (keyId >= 0)
                return;
            key.table = text(q, 0);
            rowid = sqlite3_column_int64(q, 1);
            key.parent = text(q, 2);
            keyId = sqlite3_column_int(q, 3);
        });
        if (keyId >= 0) {
            rows(QStringLiteral("PRAGMA main.foreign_key_list(%1)").arg(quoteIdentifier(key.table)), [&](sqlite3_stmt* q) {
                // A key over several columns has one row for each under the same id; the first one
                // listed stands for the key.
                if (sqlite3_column_int(q, 0) == keyId && key.column.isEmpty())
                    key.column = text(q, 3);
            });
            if (!key.column.isEmpty())
                rows(QStringLiteral("SELECT %1 FROM main.%2 WHERE rowid=%3")
                         .arg(quoteIdentifier(key.column), quoteIdentifier(key.table))
                         .arg(rowid),
                     [&](sqlite3_stmt* q) { key.value = text(q, 0); });
        }
    }
    // This comes after the queries because it removes the row they look at. ROLLBACK TO undoes the
    // probe but leaves the savepoint open, so RELEASE has to follow.
    sqlite3_exec(handle, "ROLLBACK TO korvex_key_probe; RELEASE korvex_key_probe; PRAGMA defer_foreign_keys=OFF", nullptr, nullptr,
                 nullptr);
    return key;
}

// The table and column a constraint message names after its colon: "T.C".
std::pair<QString, QString> namedColumn(const QString& message)
{
    // From "UNIQUE constraint failed: T.A, T.B" the part after the colon is "T.A, T.B" and the
    // first item "T.A", which gives T and A. Further columns are dropped.
    const QString named = message.section(QLatin1Char(':'), 1).trimmed().section(QLatin1Char(','), 0, 0).trimmed();
    return {named.section(QLatin1Char('.'), 0, 0), named.section(QLatin1Char('.'), 1)};
}

QString verbOr(const QString& verb, const char* otherwise)
{
    return verb.isEmpty() ? QString::fromUtf8(otherwise) : verb;
}

} // namespace

// Several numbers can share a client code, as both time-outs do, so the number is passed along to
// tell them apart.
Error serverError(int number, const QStringList& arguments)
{
    ErrorCode code = ErrorCode::General;
    switch (number) {
    case ServerError::DuplicateKey: code = ErrorCode::DuplicateKey; break;
    case ServerError::Constraint: code = ErrorCode::ForeignKey; break;
    case ServerError::LockTimeout:
    case ServerError::QueryTimeout: code = ErrorCode::Timeout; break;
    case ServerError::LoginFailed: code = ErrorCode::LoginFailed; break;
    case ServerError::Syntax:
    case ServerError::InvalidObject:
    case ServerError::InvalidColumn: code = ErrorCode::Syntax; break;
    default: break;
    }
    return Error(code, serverMessage(number, arguments), number);
}

Error sqliteError(sqlite3* handle, int result, sqlite3_stmt* statement)
{
    int extended = handle ? sqlite3_extended_errcode(handle) : result;
    // The handle's extended code is used only if it belongs to the same family as the result. For
    // result 5 and a leftover 2067, 2067 & 0xff is 19, so 5 is used.
    if ((extended & 0xff) != (result & 0xff))
        extended = result;
    // The storage engine's own text is read here and never passed on: each
    // failure is worded as the server words it.
    const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString::fromUtf8(sqlite3_errstr(result));
    const QString verb = statementVerb(statement);
    const QString database = databaseName(handle);
    switch (extended) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_ROWID: {
        // "UNIQUE constraint failed: T.A, T.B"
        const QString table = namedColumn(message).first;
        // A rowid conflict counts as a primary key. The message gives no constraint name, so one
        // is made from the table: T becomes PK_T or UQ_T.
        const bool primary = extended != SQLITE_CONSTRAINT_UNIQUE;
        return serverError(ServerError::DuplicateKey,
                           {primary ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY"),
                            (primary ? QStringLiteral("PK_") : QStringLiteral("UQ_")) + table, QStringLiteral("dbo.") + table});
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY: {
        const bool deleting = verb == QLatin1String("DELETE");
        // For a DELETE the broken references lie in other tables, so nothing is probed and the
        // message names no table or column.
        const BrokenKey key = deleting ? BrokenKey() : brokenForeignKey(handle, statement);
        const QString where = key.parent.isEmpty() ? QString()
                                                   : QStringLiteral("，表 \"dbo.%1\", column '%2'").arg(key.parent, key.column);
        Error error = serverError(ServerError::Constraint,
                                  {verbOr(verb, "该"), deleting ? QStringLiteral("REFERENCE") : QStringLiteral("FOREIGN KEY"),
                                   database, where});
        if (!key.column.isEmpty())
            error.about(key.column, key.value);
        return error;
    }
    case SQLITE_CONSTRAINT_CHECK:
        // Built directly because serverError would give this number the ForeignKey code, while a
        // failed CHECK is General.
        return Error(ErrorCode::General,
                     serverMessage(ServerError::Constraint,
                                   {verbOr(verb, "该"), QStringLiteral("CHECK \"%1\"").arg(message.section(QLatin1Char(':'), 1).trimmed()),
                                    database, QString()}),
                     ServerError::Constraint);
    case SQLITE_CONSTRAINT_TRIGGER:
        // A trigger's RAISE: its own words, as the server passes on RAISERROR's.
        return Error(ErrorCode::General, message, ServerError::Raised);
    case SQLITE_CONSTRAINT_NOTNULL: {
        // "NOT NULL constraint failed: T.C"
        const auto [table, column] = namedColumn(message);
        return serverError(ServerError::NotNull, {column, database + QStringLiteral(".dbo.") + table, verbOr(verb, "INSERT")})
            .about(column, QString());
    }
    default: break;
    }
    // The primary code is enough here, so every extended variant of busy, full or read-only gets
    // the same answer.
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return serverError(ServerError::LockTimeout);
    case SQLITE_FULL: return serverError(ServerError::DiskFull, {database});
    case SQLITE_READONLY: return serverError(ServerError::ReadOnlyDatabase, {database});
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return serverError(ServerError::Corrupt, {database});
    case SQLITE_CANTOPEN: return serverError(ServerError::CannotOpenFile, {database});
    default: break;
    }
    // What is left is mostly the plain SQLITE_ERROR, where only the start of the message tells the
    // cases apart.
    const QString noTable = QStringLiteral("no such table:"), noColumn = QStringLiteral("no such column:"),
                  ambiguous = QStringLiteral("ambiguous column name:"), noFunction = QStringLiteral("no such function:");
    if (message.startsWith(noTable))
        return serverError(ServerError::InvalidObject, {namedObject(message, noTable)});
    // Only the last part of a qualified name is reported: "no such column: c.Name" gives Name.
    if (message.startsWith(noColumn))
        return serverError(ServerError::InvalidColumn, {namedObject(message, noColumn).section(QLatin1Char('.'), -1)});
    if (message.startsWith(ambiguous))
        return serverError(ServerError::AmbiguousColumn, {namedObject(message, ambiguous).section(QLatin1Char('.'), -1)});
    if (message.startsWith(noFunction))
        return serverError(ServerError::UnknownFunction, {namedObject(message, noFunction)});
    // The greedy group between fixed ends takes in a token that itself contains quotes. From near
    // "FROM": syntax error it captures FROM.
    static const QRegularExpression near(QStringLiteral("^near \"(.*)\": syntax error$"));
    if (const QRegularExpressionMatch m = near.match(message); m.hasMatch())
        return serverError(ServerError::Syntax, {m.captured(1)});
    static const QRegularExpression exists(QStringLiteral("^(table|index|view|trigger) (\\S+) already exists$"));
    // The empty prefix makes namedObject cut nothing but the schema, so main.T is reported as T.
    if (const QRegularExpressionMatch m = exists.match(message); m.hasMatch())
        return serverError(ServerError::ObjectExists, {namedObject(m.captured(2), QString())});
    // A failure our own SQL functions raised is in the server's words already.
    if (const int number = serverMessageNumber(message))
        return Error(number == ServerError::Internal ? errorCodeFor(extended) : serverError(number).code(), message, number);
    // Nothing matched: the extended code is the only detail passed on, for example 266 for
    // SQLITE_IOERR_READ.
    return Error(errorCodeFor(extended), serverMessage(ServerError::Internal, {QString::number(extended)}), ServerError::Internal);
}

// Only NaN is refused; infinities pass this check.
void checkBoundReal(double value)
{
    if (std::isnan(value)) {
        throw serverError(ServerError::Overflow, {QStringLiteral("float"), QStringLiteral("numeric")});
    }
}

// Walks the UTF-16 units and throws at the first bad one, with its position counted from 1. For an
// A followed by a NUL, i is 1 and the message says 2. A valid pair counts as two.
void checkBoundText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0xD800 && c < 0xE000) {
            // A high surrogate followed by a low one is skipped as a pair. A low one met first, or
            // a high one at the end of the text, falls through to the throw.
            if (c < 0xDC00 && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                ++i;
                continue;
            }
        } else if (c != 0) {
            continue;
        }
        throw Error(ErrorCode::BadArgument,
                    QStringLiteral("文本不能保存：第 %2 个字符是%1。")
                        .arg(c == 0 ? QStringLiteral("空字符") : QStringLiteral("不成对的 UTF-16 代理项"))
                        .arg(i + 1));
    }
}

void throwSqliteError(sqlite3* handle, int result, const QString& context, sqlite3_stmt* statement)
{
    const Error e = sqliteError(handle, result, statement);
    if (context.isEmpty())
        throw e;
    // The longer message needs a new Error, so code, number, column and value are carried over by
    // hand; otherwise the caller would lose them.
    throw Error(e.code(), context + QStringLiteral("：") + e.message(), e.nativeError()).about(e.column(), e.value());
}

void execSql(sqlite3* handle, const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    // The message copy belongs to the caller and is freed at once; the error is built from the
    // handle, which keeps its own text. Freeing null does nothing.
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwSqliteError(handle, rc);
}

void beginWriting(sqlite3* handle, const QString& lockTable)
{
    // Outside the try on purpose: if a transaction is already open, BEGIN fails and that
    // transaction must not be rolled back.
    execSql(handle, QStringLiteral("BEGIN"));
    try {
        // A plain BEGIN takes no lock yet. This DELETE matches no row but starts a write on the
        // table's database alone.
        execSql(handle, QStringLiteral("DELETE FROM %1 WHERE 0").arg(lockTable));
    } catch (...) {
        // Its result is ignored so that the caller gets the original failure, and no transaction
        // stays open behind it.
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void takeWriteLock(sqlite3* handle, const QString& schema, const QString& lockTable)
{
    // In autocommit mode there is no transaction to hold the lock, so the DELETE would take it and
    // drop it at once.
    if (sqlite3_get_autocommit(handle) || sqlite3_txn_state(handle, schema.toUtf8().constData()) == SQLITE_TXN_WRITE)
        return;
    execSql(handle, QStringLiteral("DELETE FROM %1 WHERE 0").arg(lockTable));
}

QString quoteIdentifier(const QString& name)
{
    // A quote inside the name is doubled so that it cannot end the identifier: a"b becomes "a""b".
    QString out = name;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace db
