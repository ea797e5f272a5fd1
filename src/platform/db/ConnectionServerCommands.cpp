// The connection's the server's own commands (Use, Backup, Restore, Drop Database, sp_who, Kill, DDL).

#include "platform/db/ConnectionImpl.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/db/SearchIndex.h"
#include "platform/db/Server.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/SessionWatcher.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"
#include "platform/db/tsql/Translator.h"

#include <QFileInfo>
#include <sqlite3.h>

namespace db {

// Carries out the commands that act on the server rather than on rows, and moves an open
// connection from one database to another. runServer() takes one translated step, checks that
// there is a server and that the login may use the command, then hands the work to the server, the
// database files, the catalogue or the session registry. A refusal is thrown as an error. Dropping
// a database and listing sessions both clear dead sessions from msdb first, after taking its lock
// for an open transaction. use() opens the new file before giving up the old handle, so a failed
// switch leaves the connection where it was.
void Connection::Impl::requireServer() const
{
    if (jet || !server)
        throw serverError(ServerError::NotSupported, {QStringLiteral("该操作")});
}

// Server-level commands are the system administrator's.
void Connection::Impl::requireSysadmin() const
{
    // A jet connection passes this check, so a command that must not run there calls
    // requireServer() first.
    if (!jet && !rights.sysadmin)
        throw serverError(ServerError::Denied);
}

// A backup is never written over, nor read from, the server's own files.
void Connection::Impl::refuseServerFile(const QString& file) const
{
    // Uses server without testing it, so requireServer() must have run before.
    if (server->holdsPath(file))
        throw Error(ErrorCode::General,
                    QStringLiteral("备份文件不能是服务器文件夹中的文件（数据库、MSDB、登录和锁的文件都在那里），请换一个位置：%1")
                        .arg(file));
}

// Steps that give rows send them through the sink of run; the other steps leave run alone.
void Connection::Impl::runServer(Connection& self, const tsql::ServerStep& step, Run& run)
{
    using Kind = tsql::ServerStep::Kind;
    switch (step.kind) {
    case Kind::NoOp:
        break;
    case Kind::Use:
        self.use(step.database);
        break;
    case Kind::CreateTable: {
        catalogue.createTable(step.definition);
        // a table with a declared search index gets it as it is made
        const TypeCatalogue::TableName table = catalogue.resolve(step.table);
        // The table must exist before resolve() can give its schema and name, so this follows
        // createTable(). Temp tables get no search index.
        if (table.schema != QLatin1String("temp"))
            SearchIndex::ensureTable(handle, table.schema, table.name);
        // Text translated before this step was translated against the old catalogue, so it must
        // not be reused.
        tsql::clearTranslationCache();
        break;
    }
    case Kind::AlterTableAdd:
        catalogue.alterTableAdd(step.table, step.definition);
        tsql::clearTranslationCache();
        break;
    case Kind::AlterColumn:
        catalogue.alterColumn(step.table, step.column, step.definition);
        tsql::clearTranslationCache();
        break;
    case Kind::CreateDatabase:
        requireServer();
        requireSysadmin();
        server->createDatabase(step.database);
        break;
    case Kind::DropDatabase:
        dropDatabase(step.database);
        break;
    case Kind::BackupDatabase:
        backupDatabase(step.database, DatabaseFiles::localPath(step.file));
        break;
    case Kind::RestoreDatabase:
        requireServer();
        requireSysadmin();
        // Autocommit is off exactly while a transaction is open on this handle, and a restore is
        // refused then.
        if (!sqlite3_get_autocommit(handle))
            throw serverError(ServerError::NoBackupInTransaction);
        refuseServerFile(DatabaseFiles::localPath(step.file));
        // Prepared statements could still hold the handle's view of a file that is about to be
        // replaced, so none is kept across the restore.
        finalizeStatements();
        DatabaseFiles::restore(*server, step.database, DatabaseFiles::localPath(step.file), commandTimeout * 1000);
        tsql::clearTranslationCache();
        break;
    case Kind::RestoreFileListOnly:
        fileList(DatabaseFiles::localPath(step.file), run);
        break;
    case Kind::AttachDatabase:
        requireServer();
        requireSysadmin();
        DatabaseFiles::attach(*server, step.database, DatabaseFiles::localPath(step.file));
        break;
    case Kind::Who: {
        requireServer();
        requireNamedDatabase(step.database);
        lockMsdbForTransaction();
        SessionRegistry::removeDeadSessions(handle, msdbSchema());
        // The query gets a run of its own: its rows reach the caller's sink, but the caller's
        // parameters and change count stay out of it.
        Run inner;
        inner.sink = run.takeSink();
        // Other logins see only their own sessions.
        runStatements(SessionRegistry::whoQuery(msdbSchema(), rights.sysadmin ? QString() : login).toStdString(), nullptr, inner);
        break;
    }
    case Kind::Kill: {
        requireServer();
        requireSysadmin();
        lockMsdbForTransaction();
        SessionRegistry::kill(handle, msdbSchema(), step.session, spid);
        break;
    }
    }
}

// DROP DATABASE: refused while any session uses it; inside a transaction its
// file goes at commit.
void Connection::Impl::dropDatabase(const QString& database)
{
    requireServer();
    requireSysadmin();
    Server::checkDatabaseName(database);
    lockMsdbForTransaction();
    // The order matters, as the first true test ends the chain. This connection lets go of its own
    // attachment before lockedElsewhere() probes the file, so that the probe meets the locks of
    // others and not its own.
    if (database.compare(currentDatabase, Qt::CaseInsensitive) == 0 || otherSessionsUsing(database)
        || !detachNamedDatabase(database) || lockedElsewhere(database))
        throw serverError(ServerError::DropInUse, {database});
    if (sqlite3_get_autocommit(handle)) {
        DatabaseFiles::drop(*server, database);
    } else {
        // A name that cannot be dropped is refused by this statement, not later at commit. Only a
        // name that gets past this is queued.
        if (Server::isMsdb(database) || !server->databaseExists(database))
            DatabaseFiles::drop(*server, database);   // throws the refusal
        pendingDrops << database;
    }
}

void Connection::Impl::backupDatabase(const QString& database, const QString& file)
{
    requireServer();
    requireSysadmin();
    refuseServerFile(file);
    DatabaseFiles::checkBackupTarget(file);
    // The current database and msdb are already open on this handle and are copied through it. Any
    // other database gets a handle for the length of the backup, closed on success and on error
    // alike.
    if (database.compare(currentDatabase, Qt::CaseInsensitive) == 0) {
        DatabaseFiles::backup(handle, QStringLiteral("main"), file);
    } else if (Server::isMsdb(database)) {
        DatabaseFiles::backup(handle, msdbSchema(), file);
    } else {
        sqlite3* other = openFile(server->databaseFile(database), busyTimeoutMs(commandTimeout));
        try {
            DatabaseFiles::backup(other, QStringLiteral("main"), file);
        } catch (...) {
            sqlite3_close_v2(other);
            throw;
        }
        sqlite3_close_v2(other);
    }
}

// RESTORE FILELISTONLY: the data and log entries of a backup file.
void Connection::Impl::fileList(const QString& file, Run& run)
{
    requireSysadmin();
    const FileList list = fileListOf(file);
    returnValues(list.names, list.rows, run);
}

Connection::Impl::FileList Connection::Impl::fileListOf(const QString& file)
{
    DatabaseFiles::checkDatabaseFile(file);
    // Only the last suffix is cut: shop.old.bak gives the logical names shop.old_Data and
    // shop.old_Log. Both entries name the same physical file.
    const QString logical = QFileInfo(file).completeBaseName();
    const std::int64_t size = QFileInfo(file).size();
    return {{QStringLiteral("LogicalName"), QStringLiteral("PhysicalName"), QStringLiteral("Type"),
             QStringLiteral("FileGroupName"), QStringLiteral("Size"), QStringLiteral("MaxSize")},
            {{Value(logical + QStringLiteral("_Data")), Value(file), Value("D"), Value("PRIMARY"), Value(size), Value(std::int64_t(35184372080640))},
             {Value(logical + QStringLiteral("_Log")), Value(file), Value("L"), Value(), Value(std::int64_t(0)), Value(std::int64_t(2199023255552))}}};
}

// A statement or transaction of another program that reached the
// database by its three-part name holds its lock: the drop waits for it
// as a writer would, and is refused when it does not end in time.
bool Connection::Impl::lockedElsewhere(const QString& database)
{
    if (Server::isMsdb(database) || !server->databaseExists(database))
        return false;   // DatabaseFiles::drop refuses these
    sqlite3* probe = nullptr;
    // Without the create flag, a file that has vanished is not made anew by the probe.
    if (sqlite3_open_v2(server->databaseFile(database).toUtf8().constData(), &probe, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must be closed too;
        // closing null does nothing.
        sqlite3_close_v2(probe);
        return false;
    }
    sqlite3_busy_timeout(probe, busyTimeoutMs(commandTimeout));   // a probe of its own, never in a transaction
    // A plain BEGIN would take no lock until the first read or write; EXCLUSIVE asks at once and
    // so shows whether someone else holds one.
    const int rc = sqlite3_exec(probe, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(probe);
    // The low byte is the primary code, so extended forms count as well: 517 & 0xff is 5,
    // SQLITE_BUSY.
    return (rc & 0xff) == SQLITE_BUSY;
}

bool Connection::Impl::otherSessionsUsing(const QString& database)
{
    // A session whose program has died would otherwise still count as a user of the database.
    SessionRegistry::removeDeadSessions(handle, msdbSchema());
    // The schema name is put into the text because SQLite binds only values. With this session as
    // spid 3 on Sales and spid 5 on SALES, the count is 1: case is ignored, and the own session
    // and killed ones are left out.
    const QByteArray sql = QStringLiteral("SELECT count(*) FROM %1.__sessions WHERE dbname=? COLLATE NOCASE AND spid<>? AND killed=0")
                               .arg(msdbSchema()).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        throwSqliteError(handle, sqlite3_errcode(handle));
    const QByteArray name = database.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, spid);
    const bool used = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) > 0;
    sqlite3_finalize(st);
    return used;
}

// ---- Connection -------------------------------------------------------------

void Connection::use(const QString& database)
{
    if (d->pg) {
        d->onPostgres([&](pg::Link& link) { link.use(database.trimmed()); });
        return;
    }
    // Held until the switch is complete, since the handle is replaced and closed below;
    // executeEach() holds the same lock for each run.
    std::lock_guard inUse(d->killSwitch.inUse);
    d->requireOpen();
    if (d->jet)
        throw serverError(ServerError::NotSupported, {QStringLiteral("USE")});
    // Closing the old handle would roll back an open transaction.
    if (inTransaction())
        throw serverError(ServerError::NotInTransaction, {QStringLiteral("USE")});
    const QString target = database.trimmed();
    if (!Server::isMsdb(target))
        Server::checkDatabaseName(target);
    d->requireAccess(target);
    // The same file needs no new handle, so temp tables and cached statements stay; only the name
    // and the catalogue's attachment are renewed.
    if (d->server->databaseFile(target) == d->server->databaseFile(d->currentDatabase)) {
        d->currentDatabase = target;
        d->catalogue.attach(d->handle, target);
        return;
    }
    sqlite3* fresh = d->openDatabase(target, d->busyTimeoutMs(d->commandTimeout));
    // Statements belong to the old handle, and sqlite3_close_v2() would keep it alive until the
    // last of them is finalized.
    d->finalizeStatements();
    // Temp tables belong to the connection, not to the database: copy them.
    bool hasTemp = false;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(d->handle, "SELECT count(*) FROM temp.sqlite_schema", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            hasTemp = sqlite3_column_int(st, 0) > 0;
        sqlite3_finalize(st);
    }
    if (hasTemp) {
        sqlite3_backup* copy = sqlite3_backup_init(fresh, "temp", d->handle, "temp");
        // One step of -1 copies all pages, and success is SQLITE_DONE, not SQLITE_OK. A failed
        // init leaves its error on the destination handle.
        int rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(fresh);
        if (copy)
            sqlite3_backup_finish(copy);
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(fresh));
            // The old handle has not been touched yet, so the connection stays on its former
            // database with its temp tables.
            sqlite3_close_v2(fresh);
            throw serverError(ServerError::Internal, {QStringLiteral("USE")});
        }
    }
    const std::int64_t spid = d->spid;
    // The watcher is given the new handle before the old one is closed. A spid of 0 means there is
    // no session to watch or to update.
    if (spid)
        SessionWatcher::watch(&d->killSwitch, fresh, d->server->msdbFile(), spid);
    sqlite3_close_v2(d->handle);
    d->handle = fresh;
    d->handleOpened();
    d->reached.clear();
    d->currentDatabase = target;
    // SQLite's data versions can be compared only within one connection, so a number read through
    // the old handle is worthless here.
    d->msdbVersion = -1;
    d->catalogue.attach(fresh, target);
    d->setBusyTimeout(d->busyTimeoutMs(d->commandTimeout));
    // Written last, through the new handle: otherSessionsUsing() in other connections reads this
    // name to decide whether a database may be dropped.
    if (spid)
        SessionRegistry::setDatabase(fresh, d->msdbSchema(), spid, target);
}

} // namespace db
