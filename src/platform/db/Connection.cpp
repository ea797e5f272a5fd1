// A client connection: its settings, opening and closing, and the databases
// its handle reaches. The other concerns have files of their own (ConnectionImpl.h).

#include "platform/db/ConnectionImpl.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/db/SearchIndex.h"
#include "platform/db/Server.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/SessionWatcher.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"
#include "platform/db/tsql/Translator.h"
#include "platform/db/tsql/TrigramSearch.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <sqlite3.h>

namespace db {

namespace {

// A statement that may stop half-way (a function of the server's raising an
// overflow) and a savepoint keep the pages they change in a journal of their
// own, to take them back. SQLite holds that journal in memory up to the
// spill size and then copies it to a temporary file in one write of all it
// held. Its unix file layer writes at most 128 KiB - 1 bytes in one system
// call and reports a longer write as "disk full" (the write of a 16 MiB
// spill failed so, half-way through the recalculation of a million stock
// lines). So the spill stays at 64 KiB, whatever default the SQLite linked
// was built with: never raise it to 128 KiB or more. SQLite takes the
// setting before it starts, which the first connection opened makes it do.
[[maybe_unused]] const bool statementJournalSpillFitsOneWrite = [] {
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 64 << 10);
    return true;
}();

} // namespace

QString Connection::Impl::msdbSchema() const
{
    return Server::isMsdb(currentDatabase) ? QStringLiteral("main") : QStringLiteral("MSDB");
}

// The one place where T-SQL text becomes a batch of steps.
std::shared_ptr<const tsql::Batch> Connection::Impl::translate(const QString& text, bool parseParameters)
{
    const std::uint64_t generation = tsql::translationCacheGeneration();
    const auto matches = [&](const RecentTranslation& recent) {
        return recent.batch && recent.text.size() == text.size() && parseParameters == recent.parseParameters
            && generation == recent.generation && sameText(recent.text, text) && sameText(currentDatabase, recent.database);
    };
    // A program runs its texts in the same order again and again (a posting's
    // statements, document after document): the one after the text found
    // last is looked at first.
    const std::size_t following = (lastRecentTranslation + 1) % kRecentTranslations;
    if (matches(recentTranslations[following])) {
        lastRecentTranslation = following;
        return recentTranslations[following].batch;
    }
    for (std::size_t k = 0; k < kRecentTranslations; ++k)
        if (matches(recentTranslations[k])) {
            lastRecentTranslation = k;
            return recentTranslations[k].batch;
        }
    tsql::TranslateOptions options;
    options.parseParameters = parseParameters;
    options.currentDatabase = currentDatabase;
    lastRecentTranslation = nextRecentTranslation;
    RecentTranslation& slot = recentTranslations[nextRecentTranslation];
    nextRecentTranslation = (nextRecentTranslation + 1) % kRecentTranslations;
    slot = {text, parseParameters, currentDatabase, generation, tsql::translate(text, &catalogue, options)};
    return slot.batch;
}

void Connection::Impl::requireOpen() const
{
    if (handle)
        return;
    // A session the server ended says so until the connection is opened again.
    if (ended)
        throw Error(ErrorCode::ConnectionLost, serverMessage(ServerError::SessionEnded), ServerError::SessionEnded);
    throw Error(ErrorCode::ConnectionLost, serverMessage(ServerError::ObjectClosed), ServerError::ObjectClosed);
}

void Connection::Impl::setBusyTimeout(int ms)
{
    waiter.setTimeoutMs(ms);
}

void Connection::Impl::requireAccess(const QString& database) const
{
    if (!jet && !rights.mayUse(database))
        throw Error(ErrorCode::General,
                    QStringLiteral("The server principal \"%1\" is not able to access the database \"%2\" under the current "
                                   "security context.").arg(login, database));
}

void Connection::Impl::requireNamedDatabase(const QString& database) const
{
    if (database.isEmpty() || jet || !server || database.compare(currentDatabase, Qt::CaseInsensitive) == 0)
        return;
    if (!Server::isMsdb(database) && (!Server::isValidDatabaseName(database) || !server->databaseExists(database)))
        throw Error(ErrorCode::General,
                    QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(database));
    requireAccess(database);
}

// Every database of the server keeps a write-ahead log: a reader works on
// the data as its statement began and never holds back another program's
// commit, nor a commit a reader. A commit is durable once its frames are
// synced to the log, and a new log's folder with it (synchronous EXTRA, as
// FULL on a log; a file still in rollback mode syncs its folder after its
// journal goes). A transaction over several files is
// atomic for each file only: SQLite commits them one after the other, the
// connection's main database first, then the attached ones in the order
// they were attached (MSDB first of them). Work that writes an account and
// MSDB together is ordered so that a stop between the two leaves what the
// next start repairs (see FollowAccountOrganisationMark). A file made by an
// older release is turned to the log, once, by the first opening that finds
// no other program in it; while one is, it keeps its rollback journal.
void Connection::Impl::useWriteAheadLog(sqlite3* h, const QString& schema)
{
    try {
        execSql(h, QStringLiteral("PRAGMA %1.journal_mode=WAL").arg(schema));
    } catch (const Error&) {
        // an older program has the file open: at a later opening
    }
    execSql(h, QStringLiteral("PRAGMA %1.synchronous=EXTRA").arg(schema));
}

// Opens a configured handle on a database of the server.
sqlite3* Connection::Impl::openDatabase(const QString& database, int timeoutMs)
{
    const QString file = server->databaseFile(database);
    if (!QFileInfo::exists(file))
        throw serverError(ServerError::CannotOpenDatabase, {database});
    sqlite3* h = openFile(file, timeoutMs);
    try {
        if (!Server::isMsdb(database)) {
            execSql(h, QStringLiteral("ATTACH DATABASE %1 AS MSDB").arg(quoted(server->msdbFile())));
            useWriteAheadLog(h, QStringLiteral("MSDB"));
        }
        // BeginTrans takes the write lock through this table.
        TypeCatalogue::ensureCatalogue(h, QStringLiteral("main"));
    } catch (...) {
        sqlite3_close_v2(h);
        throw;
    }
    dropStorageTriggers(h, QStringLiteral("main"));
    if (!Server::isMsdb(database)) {
        dropStorageTriggers(h, QStringLiteral("MSDB"));
        if (ensureSearchIndexes(h, QStringLiteral("main")))
            tsql::clearTranslationCache();
    }
    return h;
}

// The search indexes the modules declare that a database lacks (one made
// before they were) are built when it is first opened or reached. Where it
// is busy they wait for the next time: searches meanwhile read every row.
// True when one was built.
bool Connection::Impl::ensureSearchIndexes(sqlite3* h, const QString& schema)
{
    try {
        return SearchIndex::ensure(h, schema);
    } catch (const Error&) {
        return false;
    }
}

// The rounding triggers an older database carries go when it is first
// opened. Where it is busy they stay until the next time: they store what
// the layer stores already.
void Connection::Impl::dropStorageTriggers(sqlite3* h, const QString& schema)
{
    try {
        TypeCatalogue::dropStorageTriggers(h, schema);
    } catch (const Error&) {
    }
}

sqlite3* Connection::Impl::openFile(const QString& file, int timeoutMs)
{
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(h);
        throw serverError(ServerError::CannotOpenFile, {file});
    }
    try {
        sqlite3_extended_result_codes(h, 1);
        const auto ended = [](void* impl) {
            ++static_cast<Impl*>(impl)->transactionsEnded;
            return 0;
        };
        sqlite3_commit_hook(h, ended, this);
        sqlite3_rollback_hook(h, [](void* impl) { ++static_cast<Impl*>(impl)->transactionsEnded; }, this);
        sqlite3_progress_handler(h, 4096, &Impl::onProgress, this);
        waiter.setTimeoutMs(timeoutMs);
        waiter.attach(h);
        sqlite3_stmt* st = nullptr;
        const int check = sqlite3_prepare_v2(h, "SELECT count(*) FROM sqlite_schema", -1, &st, nullptr);
        const int stepped = check == SQLITE_OK ? sqlite3_step(st) : check;
        sqlite3_finalize(st);
        if (stepped != SQLITE_ROW) {
            if ((stepped & 0xff) == SQLITE_BUSY)
                throwSqliteError(h, stepped);
            throw serverError(ServerError::NotADatabaseFile, {file});
        }
        execSql(h, QStringLiteral("PRAGMA foreign_keys=ON"));
        // A Jet stand-in file beside the program keeps its rollback journal:
        // it is no database of the server, and its folder may not be ours.
        if (jet) {
            execSql(h, QStringLiteral("PRAGMA main.journal_mode=DELETE"));
            // A commit survives a power cut only when the folder is synced
            // after the journal is deleted.
            execSql(h, QStringLiteral("PRAGMA main.synchronous=EXTRA"));
        } else {
            useWriteAheadLog(h, QStringLiteral("main"));
        }
        tsql::registerFunctions(h, &Server::now, &catalogue);
        tsql::prepareTrigramFolding();
    } catch (...) {
        sqlite3_close_v2(h);
        throw;
    }
    return h;
}

void Connection::Impl::closeHandle()
{
    if (!handle)
        return;
    finalizeStatements();
    if (!sqlite3_get_autocommit(handle))
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    pendingDrops.clear();
    if (spid) {
        // Closing must not hang on a busy MSDB for the whole command time-out.
        waiter.setTimeoutMs(2000);
        try {
            SessionRegistry::remove(handle, msdbSchema(), spid);
        } catch (const Error&) {
            // the registry entry goes with the process check of the next sp_who
        }
    }
    SessionWatcher::unwatch(&killSwitch);
    sqlite3_close_v2(handle);
    handle = nullptr;
    reached.clear();
    spid = 0;
    msdbVersion = -1;
    mainVersionInWrite = false;
    recentTranslations = {};
    stepPlans = {};
    catalogue.attach(nullptr, QString());
}

// Another database of the server named in a statement ("Acc2.dbo.Goods",
// translated to Acc2.[Goods]) is attached under its name when a statement
// first needs it: when the translator first asks the catalogue about its
// tables, or when a statement naming it runs. It stays attached
// until the connection closes or switches its database, or until its file
// is gone (letGoOfMovedDatabases). Returns whether it attached one.
bool Connection::Impl::reach(const QString& database)
{
    if (!handle || jet || !server || !Server::isValidDatabaseName(database)
        || database.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0
        || database.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0 || Server::isMsdb(database)
        || database.compare(currentDatabase, Qt::CaseInsensitive) == 0)
        return false;
    const QByteArray name = database.toUtf8();
    for (int i = 0; const char* attached = sqlite3_db_name(handle, i); ++i)
        if (sqlite3_stricmp(attached, name.constData()) == 0)
            return false;   // attached already: the table is missing indeed
    if (!server->databaseExists(database))
        return false;
    requireAccess(database);
    execSql(handle, QStringLiteral("ATTACH DATABASE %1 AS %2").arg(quoted(server->databaseFile(database)), quoteIdentifier(database)));
    reached << database;
    // Inside a transaction its write lock comes before anything reads it
    // (see lockForTransaction): a read first would make the lock unwaitable.
    if (!sqlite3_get_autocommit(handle))
        lockReachedForTransaction(database);
    try {
        useWriteAheadLog(handle, quoteIdentifier(database));
        // Transactions take its write lock through this table.
        TypeCatalogue::ensureCatalogue(handle, database);
    } catch (const Error&) {
        // busy: the statement meets the lock itself and says so
    }
    dropStorageTriggers(handle, database);
    // (its tables' searches are not run through the indexes: nothing translated changes)
    if (sqlite3_get_autocommit(handle))
        ensureSearchIndexes(handle, database);
    lockReachedForTransaction(database);
    return true;
}

// The other databases a statement names are reached before it is prepared.
void Connection::Impl::reachNamedDatabases(const tsql::StatementFacts& facts)
{
    for (const tsql::TableName& table : facts.tables)
        if (table.schema != QLatin1String("main") && table.schema != QLatin1String("temp")
            && table.schema != QLatin1String("MSDB"))
            reach(table.schema);
}

bool Connection::Impl::isReached(const QString& database) const
{
    for (const QString& name : std::as_const(reached))
        if (name.compare(database, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Connection::Impl::letGo(const QString& database)
{
    finalizeStatements();
    execSql(handle, QStringLiteral("DETACH DATABASE %1").arg(quoteIdentifier(database)));
    reached.removeIf([&](const QString& name) { return name.compare(database, Qt::CaseInsensitive) == 0; });
}

// Detaches a database reach() attached; false when that cannot be done
// now (inside a transaction).
bool Connection::Impl::detachNamedDatabase(const QString& database)
{
    if (!isReached(database))
        return true;
    if (!sqlite3_get_autocommit(handle))
        return false;
    letGo(database);
    return true;
}

// A database reached earlier whose file another program has since dropped
// (and perhaps made anew, restored from elsewhere or attached) is let go
// before the next statement outside a transaction, so that statement
// reaches the file that is there now, or finds none.
void Connection::Impl::letGoOfMovedDatabases()
{
    if (reached.isEmpty() || !sqlite3_get_autocommit(handle))
        return;
    for (const QString& database : QStringList(reached)) {
        int moved = 0;
        const QByteArray name = database.toUtf8();
        if (sqlite3_file_control(handle, name.constData(), SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && !moved)
            continue;
        if (anyStatementRunning())
            return;   // a statement of an outer call still reads: at the next one
        letGo(database);
        // translations made with the old file's column types
        tsql::clearTranslationCache();
    }
}

// ---- Connection ---------------------------------------------------------------

Connection::Connection() : d(std::make_unique<Impl>())
{
    d->catalogue.setReach([impl = d.get()](const QString& database) { return impl->reach(database); });
    d->catalogue.setBeforeRead([impl = d.get()](const QString& schema) { impl->lockBeforeCatalogueRead(schema); });
}
Connection::~Connection() = default;

void Connection::setConnectionString(const QString& text)
{
    if (d->handle)
        throw serverError(ServerError::ObjectOpen);
    d->connectionString = text;
}

QString Connection::connectionString() const { return d->connectionString; }
void Connection::setConnectionTimeout(int seconds) { d->connectionTimeout = std::max(0, seconds); }
int Connection::connectionTimeout() const { return d->connectionTimeout; }
int Connection::commandTimeout() const { return d->commandTimeout; }

void Connection::setCommandTimeout(int seconds)
{
    d->commandTimeout = std::max(0, seconds);
    if (d->pg)
        d->onPostgres([&](pg::Link& link) { link.setCommandTimeout(d->commandTimeout); });
    std::lock_guard inUse(d->killSwitch.inUse);
    if (d->handle)
        d->setBusyTimeout(d->busyTimeoutMs(d->commandTimeout));
}

void Connection::open()
{
    std::lock_guard inUse(d->killSwitch.inUse);
    if (d->handle || d->pg)
        throw serverError(ServerError::ObjectOpen);
    d->errors.clear();
    // A session that ended stays so when it cannot be opened again.
    struct EndedUnlessOpened {
        Impl& d;
        const bool ended = d.ended, endedInTransaction = d.endedInTransaction;
        ~EndedUnlessOpened()
        {
            if (!d.handle && !d.pg) {
                d.ended = ended;
                d.endedInTransaction = endedInTransaction;
            }
        }
    } keepEnded{*d};
    d->ended = false;
    d->endedInTransaction = false;
    try {
        d->settings = ConnectionString::parse(d->connectionString);
        if (d->settings.provider != ConnectionString::Provider::Jet)
            if (const auto networked = pg::networkedServer(d->settings.dataSource)) {
                d->pg = std::make_unique<pg::Link>(*networked, d->settings.userId, d->settings.password,
                                                   d->settings.initialCatalog, d->connectionTimeout);
                d->jet = false;
                d->server.reset();
                d->login = d->settings.userId;
                d->pg->setCommandTimeout(d->commandTimeout);
                return;
            }
        const int openTimeout = d->busyTimeoutMs(d->connectionTimeout);
        if (d->settings.provider == ConnectionString::Provider::Jet) {
            QString file = DatabaseFiles::localPath(d->settings.dataSource);
            if (QDir::isRelativePath(file))
                file = Server::programFolder() + QLatin1Char('/') + file;
            if (!QFileInfo(file).isFile())
                throw serverError(ServerError::CannotOpenFile, {file});
            d->jet = true;
            d->server.reset();
            d->handle = d->openFile(file, openTimeout);
            d->handleOpened();
            try {
                DatabaseFiles::checkJetPassword(d->handle, file, d->settings.jetPassword);
                TypeCatalogue::ensureCatalogue(d->handle, QStringLiteral("main"));
            } catch (...) {
                d->closeHandle();
                throw;
            }
            d->dropStorageTriggers(d->handle, QStringLiteral("main"));
            d->currentDatabase = file;
            d->catalogue.attach(d->handle, file);
        } else {
            d->jet = false;
            d->server = Server::forName(d->settings.dataSource);
            const auto rights = d->server->authenticate(d->settings.userId, d->settings.password);
            if (!rights)
                throw serverError(ServerError::LoginFailed, {d->settings.userId});
            const QString database = !d->settings.initialCatalog.isEmpty() ? d->settings.initialCatalog
                : !rights->defaultDatabase.isEmpty()                   ? rights->defaultDatabase
                                                                       : QStringLiteral("MSDB");
            if (!Server::isMsdb(database))
                Server::checkDatabaseName(database);
            if (!rights->mayUse(database))
                throw serverError(ServerError::CannotOpenDatabase, {database});
            d->rights = *rights;
            d->killSwitch.killed = false;
            d->waiter.setKilledFlag(&d->killSwitch.killed);
            d->waiter.setServerFolder(d->server->folder());
            d->handle = d->openDatabase(database, openTimeout);
            d->handleOpened();
            d->currentDatabase = database;
            d->login = d->settings.userId;
            d->catalogue.attach(d->handle, database);
            try {
                d->spid = SessionRegistry::add(d->handle, d->msdbSchema(), d->login, database);
                SessionWatcher::watch(&d->killSwitch, d->handle, d->server->msdbFile(), d->spid);
            } catch (...) {
                d->closeHandle();
                throw;
            }
        }
        d->setBusyTimeout(d->busyTimeoutMs(d->commandTimeout));
    } catch (const Error& e) {
        d->errors << e.message();
        throw;
    }
}

void Connection::close()
{
    std::lock_guard inUse(d->killSwitch.inUse);
    if (!d->handle && !d->pg)
        return;   // a session that ended stays so
    d->pg.reset();
    d->closeHandle();
    d->ended = false;
    d->endedInTransaction = false;
}

bool Connection::sessionEnded()
{
    std::lock_guard inUse(d->killSwitch.inUse);
    if (d->pg) {
        if (!d->pg->inTransaction() && d->pg->closedByServer()) {
            d->pg.reset();
            d->ended = true;
        }
    } else if (d->handle && !d->jet && sqlite3_get_autocommit(d->handle)) {
        try {
            d->checkKilled();   // closes the connection when the registry says killed
        } catch (const Error&) {
        }
    }
    return d->ended && !d->endedInTransaction;
}

bool Connection::isOpen() const { return d->handle != nullptr || d->pg; }
bool Connection::onPostgres() const { return d->pg != nullptr; }
QString Connection::currentDatabase() const { return d->pg ? d->pg->currentDatabase() : d->currentDatabase; }
std::shared_ptr<Server> Connection::server() const { return d->server; }
sqlite3* Connection::handle() const { return d->handle; }

void Connection::Impl::handleOpened()
{
    static std::atomic<std::uint64_t> serials{0};
    handleSerial = ++serials;
}

std::optional<Connection::CommitMark> Connection::othersCommitMark()
{
    std::lock_guard inUse(d->killSwitch.inUse);
    if (d->pg || !d->handle)
        return std::nullopt;
    if (!d->mainVersionStatement
        && sqlite3_prepare_v2(d->handle, "PRAGMA main.data_version", -1, &d->mainVersionStatement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(d->mainVersionStatement);
        d->mainVersionStatement = nullptr;
        return std::nullopt;
    }
    std::optional<CommitMark> mark;
    if (sqlite3_step(d->mainVersionStatement) == SQLITE_ROW)
        mark = CommitMark{d->handleSerial, sqlite3_column_int64(d->mainVersionStatement, 0)};
    sqlite3_reset(d->mainVersionStatement);
    return mark;
}
std::unique_lock<std::recursive_mutex> Connection::useHandle() { return std::unique_lock(d->killSwitch.inUse); }
std::int64_t Connection::sessionId() const { return d->pg ? d->pg->sessionId() : d->spid; }
const tsql::Catalog& Connection::catalogue() const
{
    if (d->pg)
        return d->pg->catalogue();
    return d->lockedCatalogue;
}
const QStringList& Connection::errors() const { return d->errors; }
void Connection::clearErrors() { d->errors.clear(); }
QDateTime Connection::serverTime() const
{
    {
        std::lock_guard inUse(d->killSwitch.inUse);
        if (d->oneLooks > 0 && d->lookInstant.isValid())
            return d->lookInstant;
    }
    QDateTime now;
    if (d->pg) {
        now = d->onPostgres([](pg::Link& link) { return link.serverTime(); });
    } else {
        // The clock of a PostgreSQL server whose session ended is read once the
        // connection is opened again, never taken from this machine.
        if (!d->handle) {
            const ConnectionString settings = ConnectionString::parse(d->connectionString);
            if (settings.provider != ConnectionString::Provider::Jet && pg::networkedServer(settings.dataSource))
                throw Error(ErrorCode::ConnectionLost, serverMessage(ServerError::ObjectClosed), ServerError::ObjectClosed);
        }
        now = Server::now();
    }
    std::lock_guard inUse(d->killSwitch.inUse);
    if (d->oneLooks > 0)
        d->lookInstant = now;
    return now;
}

bool Connection::databaseExists(const QString& database) const
{
    if (!Server::isValidDatabaseName(database))
        return false;
    if (d->pg)
        return d->onPostgres([&](pg::Link& link) { return link.hasDatabase(database); });
    return d->server && d->server->databaseExists(database);
}

std::int64_t Connection::lastInsertRowId() const
{
    if (d->pg)
        return d->onPostgres([](pg::Link& link) { return link.lastIdentity(); });
    std::lock_guard inUse(d->killSwitch.inUse);
    return d->handle ? sqlite3_last_insert_rowid(d->handle) : 0;
}

} // namespace db
