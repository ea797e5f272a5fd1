// The connection's transactions, locks and killed sessions.

#include "platform/db/ConnectionImpl.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/db/Server.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"

#include <sqlite3.h>
#include <utility>

namespace db {

// Outside a transaction only: a read of MSDB inside one would hold MSDB's
// shared lock to its end and keep every other program from logging in.
// Inside one, the session watcher (SessionWatcher) tells of a kill.
[[noreturn]] void Connection::Impl::failKilled()
{
    endedInTransaction = handle && !sqlite3_get_autocommit(handle);
    closeHandle();
    ended = true;
    throw Error(ErrorCode::ConnectionLost, serverMessage(ServerError::SessionEnded), ServerError::SessionEnded);
}

void Connection::Impl::beginWritingTransaction()
{
    // What beginWriting(handle, "main.__columns") runs.
    const auto run = [this](sqlite3_stmt*& statement, const char* sql) {
        if (!statement)
            if (const int rc = sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr); rc != SQLITE_OK)
                throwSqliteError(handle, rc);
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) {
            sqlite3_reset(statement);
            return;
        }
        const Error e = sqliteError(handle, rc, statement);
        sqlite3_reset(statement);
        throw e;
    };
    run(beginStatement, "BEGIN");
    try {
        run(writeLockStatement, "DELETE FROM main.__columns WHERE 0");
    } catch (...) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Connection::Impl::checkKilled()
{
    if (spid && killSwitch.killed.load())
        failKilled();   // the session watcher saw it first (and rolled back)
    if (!spid || (!sqlite3_get_autocommit(handle) && !checkingCommit))
        return;
    if (oneLooks > 0 && msdbLooked && !checkingCommit)
        return;   // read once in this action
    if (!dataVersionStatement) {
        const QByteArray sql = QStringLiteral("PRAGMA %1.data_version").arg(msdbSchema()).toUtf8();
        if (sqlite3_prepare_v2(handle, sql.constData(), -1, &dataVersionStatement, nullptr) != SQLITE_OK)
            return;
    }
    std::int64_t version = -1;
    if (sqlite3_step(dataVersionStatement) == SQLITE_ROW)
        version = sqlite3_column_int64(dataVersionStatement, 0);
    sqlite3_reset(dataVersionStatement);
    if (version == msdbVersion) {
        msdbLooked = oneLooks > 0;
        return;
    }
    bool killed = false;
    try {
        killed = SessionRegistry::isKilled(handle, msdbSchema(), spid);
    } catch (const Error&) {
        // The watcher may have seen the kill meanwhile and interrupted this
        // very read; otherwise MSDB was busy: the version stays unseen, so
        // the next statement looks again.
        if (killSwitch.killed.load())
            failKilled();
        return;
    }
    msdbVersion = version;
    if (killed)
        failKilled();
    msdbLooked = oneLooks > 0;
}

Connection::OneLook::OneLook(Connection& connection) : connection_(connection)
{
    std::lock_guard inUse(connection_.d->killSwitch.inUse);
    ++connection_.d->oneLooks;
    connection_.d->catalogue.beginBatch();
}

Connection::OneLook::~OneLook()
{
    std::lock_guard inUse(connection_.d->killSwitch.inUse);
    connection_.d->catalogue.endBatch();
    if (--connection_.d->oneLooks == 0) {
        connection_.d->msdbLooked = false;
        connection_.d->lookInstant = QDateTime();
    }
}

Connection::ReadingOnly::ReadingOnly(Connection& connection) : connection_(connection)
{
    Impl& d = *connection_.d;
    std::lock_guard inUse(d.killSwitch.inUse);
    if (d.pg && d.readingOnly == 0) {
        // Every statement until the scope ends runs in a read-only
        // transaction of its own; inside an open transaction (a save reading
        // its document again), in a read-only part of it.
        d.onPostgres([this](pg::Link& link) {
            if (link.inTransaction()) {
                link.beginReadingInTransaction();
                inTransaction_ = true;
            } else {
                link.executeText("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY", nullptr, nullptr, nullptr);
                link.setReadingOnly(true);
            }
        });
        setOnServer_ = true;
    }
    ++d.readingOnly;
}

Connection::ReadingOnly::~ReadingOnly()
{
    Impl& d = *connection_.d;
    std::lock_guard inUse(d.killSwitch.inUse);
    --d.readingOnly;
    if (setOnServer_ && d.pg) {
        try {
            d.onPostgres([this](pg::Link& link) {
                if (inTransaction_) {
                    // Ended meanwhile (the session lost, a deadlock), the
                    // transaction took the scope's savepoint with it.
                    link.setReadingOnly(false);
                    if (link.inTransaction())
                        link.endReadingInTransaction();
                    return;
                }
                link.setReadingOnly(false);
                link.executeText("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE", nullptr, nullptr, nullptr);
            });
        } catch (const Error&) {
            // A session lost meanwhile is opened again with its defaults.
        }
    }
}

Connection::Impl::CommandClock::CommandClock(Impl& d) : d_(d)
{
    if (d_.commandDepth++ == 0) {
        d_.commandStarted = std::chrono::steady_clock::now();
        d_.commandTimedOut = false;
        inTransaction_ = d_.handle && !sqlite3_get_autocommit(d_.handle);
    }
}

void Connection::Impl::CommandClock::rethrowIfTimedOut()
{
    if (!d_.commandTimedOut)
        return;
    // An interrupted write inside a transaction rolls the transaction back.
    if (inTransaction_ && d_.handle && sqlite3_get_autocommit(d_.handle)) {
        d_.rolledBackByServer = true;
        d_.pendingDrops.clear();
        d_.catalogue.dropCache();
    }
    throw serverError(ServerError::QueryTimeout);
}

int Connection::Impl::onProgress(void* impl)
{
    Impl& d = *static_cast<Impl*>(impl);
    if (d.commandDepth == 0 || d.commandTimeout <= 0 || d.commandTimedOut)
        return d.commandTimedOut ? 1 : 0;
    if (std::chrono::steady_clock::now() - d.commandStarted < std::chrono::seconds(d.commandTimeout))
        return 0;
    d.commandTimedOut = true;
    return 1;
}

void Connection::Impl::refuseWriting(const QString& what)
{
    throw serverError(ServerError::ReadingOnly, {what});
}

// A call that failed because the session was killed meanwhile (its
// statement interrupted, its transaction rolled back) reports that.
void Connection::Impl::rethrowIfKilled()
{
    if (handle && spid && killSwitch.killed.load())
        failKilled();
}

// Inside a transaction, MSDB's write lock is taken before a statement first
// touches MSDB. A transaction that read MSDB could not later take the lock
// to write it while another program holds it: SQLite refuses that upgrade
// at once, without waiting, since neither side could go on. Taken first,
// the lock is waited for like any other. Only the current database's lock
// is taken at BeginTrans (see there), so transactions that never touch
// MSDB keep other programs' logins free.
// The same holds for the other databases a transaction reaches.
void Connection::Impl::lockForTransaction(const tsql::StatementFacts& facts)
{
    if (sqlite3_get_autocommit(handle))
        return;
    if (facts.touches(QStringLiteral("MSDB")))
        lockMsdbForTransaction();
    for (const QString& database : std::as_const(reached))
        if (facts.touches(database))
            lockReachedForTransaction(database);
}

// Waits for the lock as the time-out says; a deadlock victim loses its
// transaction at once, so that the other side goes on.
void Connection::Impl::lockForTransaction(const QString& schema, const QString& lockTable)
{
    try {
        LockWaiter::WriteLockWait wait(waiter, handle, schema);
        takeWriteLock(handle, schema, lockTable);
    } catch (const Error&) {
        if (!waiter.chosenAsVictim())
            throw;
        if (!sqlite3_get_autocommit(handle)) {
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            rolledBackByServer = true;
        }
        pendingDrops.clear();
        catalogue.dropCache();
        throw Error(ErrorCode::General, LockWaiter::deadlockMessage(spid), 1205);
    }
}

void Connection::Impl::lockReachedForTransaction(const QString& database)
{
    lockForTransaction(database, quoteIdentifier(database) + QStringLiteral(".__columns"));
}

void Connection::Impl::lockMsdbForTransaction()
{
    if (spid && !Server::isMsdb(currentDatabase))
        lockForTransaction(QStringLiteral("MSDB"), QStringLiteral("MSDB.__sessions"));
}

// Translating a statement reads the catalogue of each database it names:
// inside a transaction that database's write lock comes first (see
// lockForTransaction). The catalogue asks for it before each such read.
void Connection::Impl::lockBeforeCatalogueRead(const QString& schema)
{
    if (!handle || sqlite3_get_autocommit(handle))
        return;
    if (schema.compare(QLatin1String("MSDB"), Qt::CaseInsensitive) == 0)
        lockMsdbForTransaction();
    else if (isReached(schema))
        lockReachedForTransaction(schema);
}

// ---- Connection -------------------------------------------------------------

bool Connection::inTransaction() const
{
    if (d->pg)
        return d->pg->inTransaction();
    std::lock_guard inUse(d->killSwitch.inUse);
    if (!d->handle)
        return d->endedInTransaction;
    return !sqlite3_get_autocommit(d->handle);
}

void Connection::savepoint(SavepointAction action, const char* name)
{
    if (d->pg) {
        d->onPostgres([&](pg::Link& link) { link.savepoint(action, name); });
        return;
    }
    const std::string n = name;
    switch (action) {
    case SavepointAction::Set: executeSqlite("SAVEPOINT " + n); break;   // prepared once, from the connection's statements
    case SavepointAction::Release: executeSqlite("RELEASE " + n); break;
    case SavepointAction::RollBack: {
        std::lock_guard inUse(d->killSwitch.inUse);
        if (d->handle)
            sqlite3_exec(d->handle, ("ROLLBACK TO " + n + "; RELEASE " + n).c_str(), nullptr, nullptr, nullptr);
        break;
    }
    }
}

void Connection::beginTrans()
{
    if (d->pg) {
        d->onPostgres([&](pg::Link& link) {
            if (link.inTransaction())
                throw serverError(ServerError::TransactionOpen);
            // An action that has not read the server's clock yet has it read
            // with the BEGIN: its one instant, at no round trip of its own
            // (the embedded server's below likewise).
            const auto clockUnread = [&] {
                std::lock_guard inUse(d->killSwitch.inUse);
                return d->oneLooks > 0 && !d->lookInstant.isValid();
            };
            QDateTime clock;
            const bool readsClock = clockUnread();
            link.beginTrans(readsClock ? &clock : nullptr);
            if (readsClock && clock.isValid() && clockUnread()) {
                std::lock_guard inUse(d->killSwitch.inUse);
                d->lookInstant = clock;
            }
        });
        return;
    }
    std::lock_guard inUse(d->killSwitch.inUse);
    d->errors.clear();
    try {
        d->requireOpen();
        d->checkKilled();
        if (inTransaction())
            throw serverError(ServerError::TransactionOpen);
        d->rolledBackByServer = false;
        d->letGoOfMovedDatabases();
        // BEGIN IMMEDIATE would take the write lock of MSDB too and so stop
        // every login on the machine for as long as the transaction lasts: take
        // the current database's write lock only; MSDB's is taken when the
        // transaction first touches MSDB (lockMsdbForTransaction).
        d->reportingKill([&] { d->beginWritingTransaction(); });
        d->lookAgain();
        // The action's instant, as a PostgreSQL server's BEGIN gives it.
        if (d->oneLooks > 0 && !d->lookInstant.isValid())
            d->lookInstant = Server::now();
    } catch (const Error& e) {
        d->errors << e.message();
        throw;
    }
}

void Connection::commitTrans()
{
    if (!d->pg && !d->handle && std::exchange(d->endedInTransaction, false))
        throw Error(ErrorCode::ConnectionLost, serverMessage(ServerError::SessionEnded), ServerError::SessionEnded);
    if (d->pg) {
        d->onPostgres([&](pg::Link& link) {
            if (!link.inTransaction())
                throw serverError(ServerError::NoCommit);
            link.commitTrans();
        });
        return;
    }
    std::lock_guard inUse(d->killSwitch.inUse);
    d->errors.clear();
    try {
        d->requireOpen();
        if (!inTransaction())
            throw serverError(ServerError::NoCommit);
        d->checkingCommit = true;
        try {
            d->checkKilled();
        } catch (...) {
            d->checkingCommit = false;
            throw;
        }
        d->checkingCommit = false;
        d->reportingKill([&] { execSql(d->handle, QStringLiteral("COMMIT")); });
        d->lookAgain();
        const QStringList drops = std::exchange(d->pendingDrops, {});
        for (const QString& database : drops)
            DatabaseFiles::drop(*d->server, database);
    } catch (const Error& e) {
        d->errors << e.message();
        throw;
    }
}

void Connection::rollbackTrans()
{
    if (!d->pg && !d->handle && std::exchange(d->endedInTransaction, false))
        return;   // the server rolled it back as it ended the session
    if (d->pg) {
        try {
            d->onPostgres([&](pg::Link& link) {
                if (!link.inTransaction())
                    throw serverError(ServerError::NoRollback);
                link.rollbackTrans();
            });
        } catch (const Error&) {
            // Ended meanwhile: the server rolled the transaction back.
            if (!d->pg && std::exchange(d->endedInTransaction, false))
                return;
            throw;
        }
        return;
    }
    std::lock_guard inUse(d->killSwitch.inUse);
    d->errors.clear();
    try {
        d->requireOpen();
        d->checkKilled();
        if (!inTransaction() && std::exchange(d->rolledBackByServer, false))
            return;
        if (!inTransaction())
            throw serverError(ServerError::NoRollback);
        d->pendingDrops.clear();
        execSql(d->handle, QStringLiteral("ROLLBACK"));
        d->catalogue.dropCache();   // columns read inside the transaction may be undone
        d->lookAgain();
    } catch (const Error& e) {
        d->errors << e.message();
        throw;
    }
}

} // namespace db
