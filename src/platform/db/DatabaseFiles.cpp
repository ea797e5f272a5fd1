#include "platform/db/DatabaseFiles.h"

#include "platform/db/Connection.h"
#include "platform/db/DurableFile.h"
#include "platform/db/Server.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"
#include "platform/db/tsql/Translator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <sqlite3.h>

namespace db {

namespace {

struct Handle {
    sqlite3* h = nullptr;
    ~Handle() { sqlite3_close_v2(h); }
};

void openFile(Handle& handle, const QString& file, int flags, const QString& what)
{
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &handle.h, flags, nullptr);
    if (rc != SQLITE_OK)
        throw serverError(ServerError::CannotOpenFile, {file});
    sqlite3_extended_result_codes(handle.h, 1);
    // The schema's collation and defaults must be known to check or copy it.
    tsql::registerFunctions(handle.h, &Server::now);
}

void copyDatabase(sqlite3* source, const char* sourceSchema, sqlite3* target, const QString& context)
{
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, sourceSchema);
    if (!backup)
        throwSqliteError(target, sqlite3_errcode(target), context);
    int rc;
    do {
        rc = sqlite3_backup_step(backup, -1);
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw Error(errorCodeFor(rc), QStringLiteral("%1: %2").arg(context, QString::fromUtf8(sqlite3_errstr(rc))));
}

// Copies the database `source` into a new file made under a partial name and
// gives it the name `target` only when whole, so neither a kill nor a failure
// leaves an empty or half-made database under the name. False when `target`
// was made meanwhile.
bool copyToNewFile(sqlite3* source, const QString& target, const QString& context)
{
    const QString partial = DurableFile::partialName(target);
    QFile::remove(partial);
    QFile::remove(partial + QStringLiteral("-journal"));   // of a killed program that had this id
    if (!DurableFile::createPrivate(partial))
        throw Error(ErrorCode::General, QStringLiteral("%1: cannot create %2").arg(context, target));
    try {
        Handle created;
        openFile(created, partial, SQLITE_OPEN_READWRITE, QStringLiteral("database"));
        copyDatabase(source, "main", created.h, context);
        sqlite3_exec(created.h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    DurableFile::sync(partial);
    return DurableFile::publish(partial, target);
}

QByteArray jetHash(const QString& password)
{
    return QCryptographicHash::hash((QStringLiteral("korvex-jet\n") + password).toUtf8(), QCryptographicHash::Sha256).toHex();
}

} // namespace

QString DatabaseFiles::localPath(const QString& name)
{
    QString path = name.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

void DatabaseFiles::checkDatabaseFile(const QString& file)
{
    if (!QFileInfo(file).isFile())
        throw serverError(ServerError::BackupDevice, {file});
    Handle handle;
    openFile(handle, file, SQLITE_OPEN_READONLY, QStringLiteral("file"));
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(handle.h, "PRAGMA quick_check", -1, &st, nullptr);
    QString result;
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (result != QLatin1String("ok"))
        throw Error(ErrorCode::General,
                    QStringLiteral("The media family on device '%1' is incorrectly formed. It is not a database of this server.").arg(file));
}

bool DatabaseFiles::pathInFolder(const QString& folder, const QString& path)
{
    const auto resolved = [](const QString& file) {
        const QFileInfo info(file);
        if (info.exists())
            return info.canonicalFilePath();
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        return parent.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : parent + QLatin1Char('/') + info.fileName();
    };
    const QString root = resolved(folder);
    const QString target = resolved(path);
    return target == root || target.startsWith(root + QLatin1Char('/'));
}

void DatabaseFiles::checkBackupTarget(const QString& file)
{
    // The program's folder holds its own files (the account template, the
    // upgrade file, the program): an operator's backup never lands there.
    if (pathInFolder(Server::programFolder(), file))
        throw Error(ErrorCode::General,
                    QStringLiteral("备份文件不能放在程序所在的文件夹中，请换一个位置：%1").arg(file));
    const QFileInfo info(file);
    if (!info.exists())
        return;
    bool backup = false;
    if (info.isFile()) {
        sqlite3* handle = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(info.absoluteFilePath()).constData(), &handle, SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(handle, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='__columns'", -1, &st,
                                   nullptr)
                == SQLITE_OK)
                backup = sqlite3_step(st) == SQLITE_ROW;
            sqlite3_finalize(st);
        }
        sqlite3_close_v2(handle);
    }
    if (!backup)
        throw Error(ErrorCode::General,
                    QStringLiteral("文件已存在，且不是本系统的备份文件，不能覆盖，请换一个文件名：%1").arg(file));
}

void DatabaseFiles::backup(sqlite3* source, const QString& schema, const QString& file)
{
    // The copy is made beside the file and renamed over it when whole: the
    // previous backup stays until the new one has taken its place.
    const QString partial = file + QStringLiteral(".partial");
    QFile::remove(partial);
    DurableFile::createPrivate(partial);
    try {
        Handle target;
        openFile(target, partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, QStringLiteral("backup device"));
        copyDatabase(source, schema.toUtf8().constData(), target.h, QStringLiteral("BACKUP DATABASE failed"));
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    DurableFile::sync(partial);
    if (!DurableFile::replace(partial, file)) {
        QFile::remove(partial);
        throw serverError(ServerError::BackupFailed, {file});
    }
}

void DatabaseFiles::restore(const Server& server, const QString& database, const QString& backupFile, int timeoutMs)
{
    const QString target = server.databaseFile(database);
    if (Server::isMsdb(database))
        throw serverError(ServerError::RestoreSystem);
    checkDatabaseFile(backupFile);
    Handle source;
    openFile(source, backupFile, SQLITE_OPEN_READONLY, QStringLiteral("backup device"));
    const QString context = QStringLiteral("RESTORE DATABASE is terminating abnormally");
    if (!QFileInfo::exists(target) && copyToNewFile(source.h, target, context))
        return;
    Handle live;
    openFile(live, target, SQLITE_OPEN_READWRITE, QStringLiteral("database"));
    sqlite3_exec(live.h, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    // The backup writes the pages of the live file under its write lock;
    // connections that have it open read the restored content afterwards.
    sqlite3_busy_timeout(live.h, timeoutMs > 0 ? timeoutMs : INT_MAX);
    sqlite3_exec(live.h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    copyDatabase(source.h, "main", live.h, context);
}

void DatabaseFiles::attach(const Server& server, const QString& database, const QString& dataFile)
{
    const QString target = server.databaseFile(database);
    if (QFileInfo::exists(target))
        throw serverError(ServerError::DatabaseExists, {database});
    checkDatabaseFile(dataFile);
    Handle source;
    openFile(source, dataFile, SQLITE_OPEN_READONLY, QStringLiteral("file"));
    if (!copyToNewFile(source.h, target, QStringLiteral("sp_attach_db failed")))
        throw serverError(ServerError::DatabaseExists, {database});
    // Statements that named the database before it was there were translated
    // without its column types.
    tsql::clearTranslationCache();
}

void DatabaseFiles::drop(const Server& server, const QString& database)
{
    if (Server::isMsdb(database))
        throw serverError(ServerError::DropSystem);
    const QString file = server.databaseFile(database);
    if (!QFileInfo::exists(file))
        throw serverError(ServerError::NoDrop, {database});
    if (!QFile::remove(file))
        throw serverError(ServerError::DropInUse, {database});
    QFile::remove(file + QStringLiteral("-journal"));
    // A database made again under the name may have other columns.
    tsql::clearTranslationCache();
}

void DatabaseFiles::createJetFile(const QString& file, const QString& password)
{
    Handle handle;
    openFile(handle, file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, QStringLiteral("file"));
    execSql(handle.h, QStringLiteral("CREATE TABLE IF NOT EXISTS __jet(hash TEXT NOT NULL)"));
    execSql(handle.h, QStringLiteral("DELETE FROM __jet"));
    execSql(handle.h, QStringLiteral("INSERT INTO __jet(hash) VALUES(%1)").arg(quoted(QString::fromLatin1(jetHash(password)))));
}

void DatabaseFiles::checkJetPassword(sqlite3* handle, const QString& file, const QString& password)
{
    sqlite3_stmt* st = nullptr;
    QByteArray stored;
    int rc = sqlite3_prepare_v2(handle, "SELECT hash FROM __jet", -1, &st, nullptr);
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        stored = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (stored.isEmpty())
        throw serverError(ServerError::NotADatabaseFile, {file});
    if (stored != jetHash(password))
        throw Error(ErrorCode::LoginFailed, serverMessage(ServerError::BadPassword), ServerError::BadPassword);
}

} // namespace db
