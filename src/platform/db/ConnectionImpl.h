#pragma once
// The connection's state and the operations its files share. One file per
// concern:
//   Connection.cpp                the handle, opening and closing, the databases on it
//   ConnectionStatements.cpp      statements, their cache, parameters and result columns
//   ConnectionTransactions.cpp    transactions, locks and the killed-session check
//   ConnectionBatches.cpp         translated batches: steps, branches, procedure calls
//   ConnectionServerCommands.cpp  the server's own commands
//
// How a connection lays out its SQLite handle
// -------------------------------------------
// The handle's main database is the current database's file, so "main" in
// SQLite is always the current database and its tables need no qualifier.
// MSDB is attached as "MSDB" (when MSDB itself is current, it is main and
// "MSDB" names resolve to main). Another database of the server that a
// statement names ("Acc2.dbo.Goods") is attached under its name when first
// needed (see reach()), and let go when its file is dropped or replaced.
// Temp tables (#Name) live in the handle's temp schema as temp."#Name".
// `Use X` opens a new handle on X, copies the temp schema into it with
// SQLite's backup API (temp tables survive) and closes the old handle; it is
// refused inside a transaction. The translator is told the current database
// with an empty currentSchema, so it writes the current database's tables bare.

#include "platform/db/BatchRun.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/LockWaiter.h"
#include "platform/db/LoginStore.h"
#include "platform/db/SessionWatcher.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/pg/PgConnection.h"
#include "platform/db/tsql/Batch.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Server;

// Whether two texts are the same, character for character: a text held and
// passed again is the same string, else its characters are compared as memory.
inline bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size()
        && (a.constData() == b.constData() || std::memcmp(a.constData(), b.constData(), std::size_t(a.size()) * sizeof(QChar)) == 0);
}

// The type catalogue as Connection::catalogue() hands it out to code that
// reads it outside the connection's own calls: its lookups read the handle,
// so each holds the connection's lock.
class LockedCatalogue final : public tsql::Catalog {
public:
    LockedCatalogue(const TypeCatalogue& catalogue, std::recursive_mutex& inUse) : catalogue_(catalogue), inUse_(inUse) {}
    std::optional<tsql::CatalogColumn> column(const QString& table, const QString& column) const override
    {
        std::lock_guard lock(inUse_);
        return catalogue_.column(table, column);
    }
    std::vector<tsql::CatalogColumn> columns(const QString& table) const override
    {
        std::lock_guard lock(inUse_);
        return catalogue_.columns(table);
    }
    std::shared_ptr<const tsql::CatalogTable> table(const QString& table) const override
    {
        std::lock_guard lock(inUse_);
        return catalogue_.table(table);
    }
    bool searchIndexed(const QString& table, const QString& column) const override
    {
        std::lock_guard lock(inUse_);
        return catalogue_.searchIndexed(table, column);
    }
    void beginBatch() const override
    {
        std::lock_guard lock(inUse_);
        catalogue_.beginBatch();
    }
    void endBatch() const override
    {
        std::lock_guard lock(inUse_);
        catalogue_.endBatch();
    }

private:
    const TypeCatalogue& catalogue_;
    std::recursive_mutex& inUse_;
};

struct Connection::Impl {
    QString connectionString;
    int connectionTimeout = 15;
    int commandTimeout = 30;
    ConnectionString settings;
    std::shared_ptr<Server> server;
    sqlite3* handle = nullptr;
    QString currentDatabase;
    QString login;
    LoginRights rights;
    LockWaiter waiter;
    KillSwitch killSwitch;
    bool jet = false;
    QStringList errors;
    // The PostgreSQL server's link, when the Data Source names one: every
    // call goes to it, and the SQLite members stay unused.
    std::unique_ptr<pg::Link> pg;
    // Runs work on the PostgreSQL link, its failure kept in errors.
    template <class Work>
    decltype(auto) onPostgres(Work&& work)
    {
        errors.clear();
        const bool wasInTransaction = pg->inTransaction();
        try {
            return work(*pg);
        } catch (const Error& e) {
            errors << e.message();
            // A session the server ended (Kill, a lost network) leaves the
            // connection closed, as on the embedded server: opening it again
            // is the caller's reconnect.
            if (pg->lost()) {
                endedInTransaction = wasInTransaction;
                pg.reset();
                ended = true;
            }
            throw;
        }
    }
    // The server ended the session (Kill, a restart, a lost network) and the
    // layer closed the connection: until it is opened or closed again.
    bool ended = false;
    // It ended inside the caller's transaction, which the server rolled
    // back: to the caller the transaction stays open until it ends it
    // (RollbackTrans quietly, CommitTrans failing), so that nothing reopens
    // the connection under a frame that is still running.
    bool endedInTransaction = false;
    std::int64_t spid = 0;
    std::int64_t msdbVersion = -1;
    sqlite3_stmt* dataVersionStatement = nullptr;
    // PRAGMA main.data_version (othersCommitMark), and the serial of the
    // handle it reads, new for every handle opened.
    sqlite3_stmt* mainVersionStatement = nullptr;
    std::uint64_t handleSerial = 0;
    void handleOpened();
    // BEGIN and the current database's write lock (beginWriting), prepared
    // once for the handle: every action that writes begins a transaction.
    sqlite3_stmt* beginStatement = nullptr;
    sqlite3_stmt* writeLockStatement = nullptr;
    void beginWritingTransaction();
    bool checkingCommit = false;
    // Open Connection::OneLook scopes, and whether MSDB's version was read in
    // the one open since the last transaction began or ended.
    int oneLooks = 0;
    // The server's clock as first read in the open OneLook scopes (invalid:
    // not read yet).
    QDateTime lookInstant;
    // Open Connection::ReadingOnly scopes: a statement that writes is refused.
    int readingOnly = 0;
    [[noreturn]] static void refuseWriting(const QString& what);
    // In a ReadingOnly scope a step that is more than a statement's reading
    // (a procedure call, a server command, DDL) is refused before it runs;
    // both back ends ask this of every step.
    static void refuseInReading(const tsql::Step& step);
    bool msdbLooked = false;
    // A transaction begun or ended: the next statement looks again.
    void lookAgain()
    {
        msdbLooked = false;
        catalogue.lookAgain();
    }
    // The server ended the open transaction itself (deadlock victim): the
    // caller's RollbackTrans that follows is quiet.
    bool rolledBackByServer = false;
    // Databases dropped inside a transaction: their files go at commit, so a
    // rollback keeps them together with the registry rows the transaction kept.
    QStringList pendingDrops;
    TypeCatalogue catalogue;
    LockedCatalogue lockedCatalogue{catalogue, killSwitch.inUse};
    // Where the parameters of a statement or step are found in
    // Parameters::items(), kept with the parameters' names in order: the
    // same names in the same order (most often the same Parameters) find
    // them at the same places.
    struct ParameterPlaces {
        std::vector<QString> names;
        std::vector<int> places;
        bool known = false;
        // The names stamp of the parameters last found to have these names.
        mutable std::uint64_t stamp = 0;
        bool matches(const Parameters* params) const;
        void note(const Parameters* params);
    };
    static constexpr std::size_t kBoundText = 512;
    // The prepared statements by their text, each with when it was last
    // used: beyond kCachedStatements the one used longest ago goes.
    struct CachedStatement {
        sqlite3_stmt* st = nullptr;
        std::uint64_t used = 0;
        // Its result columns as last described, with what they were read
        // under: the translations' generation (the catalogue changed by this
        // process) and the main database's data version (by another).
        std::shared_ptr<const std::vector<ColumnInfo>> columns;
        std::vector<tsql::ColumnHint> columnHints;
        std::uint64_t columnsGeneration = 0;
        std::int64_t columnsVersion = -1;
        int columnsPrepared = -1;   // the times SQLite had prepared it again by then
        // The parameter (its place in Parameters::items(), -1: none) each
        // marker takes, found for parameters of these names in this order.
        ParameterPlaces markers;
        // Short text values are bound from here: it lives as long as the
        // statement, so they stay bound without SQLite's copy of its own
        // and need not be unbound after each run.
        std::array<char, kBoundText> boundText;
    };
    // Transactions ended on the handle: its commit and rollback hooks count
    // them (openFile sets them).
    std::uint64_t transactionsEnded = 0;
    // The main database's data version as last read for the cached result
    // columns. While this connection holds main's write transaction no other
    // connection can commit to it: read in one that has not ended since, the
    // version still stands.
    std::int64_t mainVersion = -1;
    std::uint64_t mainVersionEnded = 0;   // transactionsEnded when it was read
    bool mainVersionInWrite = false;
    std::int64_t mainDataVersion();
    static constexpr std::size_t kCachedStatements = 256;
    std::unordered_map<std::string, CachedStatement> statements;
    std::uint64_t statementUses = 0;
    // Counts the statements finalized out of the cache: a statement kept
    // from a lookup is still there while it stands.
    std::uint64_t statementsDropped = 0;
    // What a translated step keeps between runs, so that a text run again and
    // again finds its statement, its markers' parameters and its stored-form
    // check without looking them up by text or name. Each keeps its batch,
    // so no other step comes to live at its address.
    struct StatementRef {
        CachedStatement* entry = nullptr;
        std::uint64_t dropped = 0;   // statementsDropped when entry was found
    };
    struct StepPlan {
        std::shared_ptr<const tsql::Batch> batch;
        const tsql::SqlStep* step = nullptr;
        bool namesOtherDatabases = false;   // a table of a database that is not main, temp or MSDB
        bool touchesMsdb = false;
        bool searchForms = false;           // its text chooses among search forms for each run
        ParameterPlaces stored;             // the step's stored parameters
        StatementRef statements[2];         // of step.sql, step.sqlAsGiven
        std::uint64_t used = 0;             // stepPlanUses when last found
    };
    static constexpr std::size_t kStepPlans = 256;
    std::array<StepPlan, kStepPlans> stepPlans;
    std::uint64_t stepPlanUses = 0;
    StepPlan& stepPlan(const tsql::SqlStep& step, const std::shared_ptr<const tsql::Batch>& batch);
    bool storedAsGiven(StepPlan& plan, const tsql::SqlStep& step, const Parameters* params);
    // Other databases of the server attached on demand (reach()), by name.
    QStringList reached;

    // A batch's run: the batch itself too, where the connection translated it.
    struct Run : BatchRun {
        const std::shared_ptr<const tsql::Batch>* batch = nullptr;
    };

    ~Impl()
    {
        // The session watcher may be rolling back an idle transaction on the handle.
        std::lock_guard inUse(killSwitch.inUse);
        closeHandle();
    }

    int busyTimeoutMs(int seconds) const { return seconds > 0 ? seconds * 1000 : INT_MAX; }

    // ---- the handle and the databases on it (Connection.cpp)
    QString msdbSchema() const;
    std::shared_ptr<const tsql::Batch> translate(const QString& text, bool parseParameters);
    // The texts translated last and their batches: a program that runs the
    // same few texts again and again (a posting's statements, line by line)
    // has them without hashing the text for the process-wide cache.
    struct RecentTranslation {
        QString text;
        bool parseParameters = true;
        QString database;
        std::uint64_t generation = 0;
        std::shared_ptr<const tsql::Batch> batch;
    };
    static constexpr std::size_t kRecentTranslations = 32;
    std::array<RecentTranslation, kRecentTranslations> recentTranslations;
    std::size_t nextRecentTranslation = 0;
    std::size_t lastRecentTranslation = 0;   // the one found or made last
    void requireOpen() const;
    void setBusyTimeout(int ms);
    void requireAccess(const QString& database) const;
    // The database a three-part procedure name gives: it exists and the
    // login may use it (empty: the current one).
    void requireNamedDatabase(const QString& database) const;
    sqlite3* openDatabase(const QString& database, int timeoutMs);
    static const std::string& chooseSearchForms(const std::string& sql, const Parameters* params, std::string& chosen);
    static void useWriteAheadLog(sqlite3* h, const QString& schema);
    static void dropStorageTriggers(sqlite3* h, const QString& schema);
    static bool ensureSearchIndexes(sqlite3* h, const QString& schema);
    sqlite3* openFile(const QString& file, int timeoutMs);
    void closeHandle();
    bool reach(const QString& database);
    void reachNamedDatabases(const tsql::StatementFacts& facts);
    bool isReached(const QString& database) const;
    void letGo(const QString& database);
    bool detachNamedDatabase(const QString& database);
    void letGoOfMovedDatabases();

    // ---- statements, their cache, parameters and result columns (ConnectionStatements.cpp)
    sqlite3_stmt* prepare(const std::string& sql, const char** tail, bool& cached, CachedStatement** entry = nullptr);
    void finalizeStatements();
    bool anyStatementRunning() const;
    static const Parameter* boundParameter(const Parameters& params, const char* name, std::size_t place);
    static bool valuesStoredAsGiven(const tsql::SqlStep& step, const Parameters* params);
    // The values bound to a statement while it runs. Short text is written
    // as UTF-8 into `text` and bound from there, without SQLite taking a copy
    // of its own, until release() unbinds it after the statement's reset. A
    // cached statement's `text` is its own buffer (CachedStatement::boundText),
    // which outlives the run: release() leaves those values bound. A large
    // value (a blob, text of more than kSmallValue characters) makes
    // release() unbind every value; a cached statement otherwise keeps its
    // small values bound until it runs again, which binds every parameter anew.
    struct Bindings {
        static constexpr qsizetype kSmallValue = 1024;
        explicit Bindings(sqlite3_stmt* statement) : st(statement), text(ownText) {}
        explicit Bindings(CachedStatement& entry) : st(entry.st), text(entry.boundText.data()), kept(true) {}
        Bindings(const Bindings&) = delete;
        Bindings& operator=(const Bindings&) = delete;
        void release();
        sqlite3_stmt* st;
        char* text;
        int used = 0;
        bool kept = false;       // text outlives the statement's run
        bool borrowed = false;   // text is bound from `text`
        bool large = false;
        char ownText[kBoundText];
    };
    static void bindText(Bindings& bindings, int i, const QString& text);
    // Binds every parameter of the statement; a cached statement's markers
    // are matched to the parameters' names once for each order of names.
    void bindParameters(Bindings& bindings, const Parameters* params, CachedStatement* entry = nullptr);
    // The parameter each marker takes, as bindParameters finds it.
    static void matchMarkers(sqlite3_stmt* st, const Parameters* params, std::vector<int>& places);
    static void bindValue(Bindings& bindings, int i, const Value& value, FieldType type);
    static FieldType fieldTypeOfDeclared(const char* declared);
    static FieldType fieldTypeOfHint(tsql::ColumnHint hint);
    std::vector<ColumnInfo> describe(sqlite3_stmt* st, const std::vector<tsql::ColumnHint>* hints);
    // The same for a cached statement, described again only when what it was
    // described under changed; its columns from the main database alone.
    std::shared_ptr<const std::vector<ColumnInfo>> describeCached(CachedStatement& entry,
                                                                  const std::vector<tsql::ColumnHint>* hints);
    void runStatements(const std::string& sql, const std::vector<tsql::ColumnHint>* hints, Run& run,
                       StatementRef* ref = nullptr);

    // ---- transactions, locks and killed sessions (ConnectionTransactions.cpp)
    [[noreturn]] void failKilled();
    void checkKilled();
    void rethrowIfKilled();
    // Runs `work`; its failure while the session was being killed is
    // reported as the kill.
    template <class Work>
    decltype(auto) reportingKill(Work&& work)
    {
        CommandClock clock(*this);
        try {
            return work();
        } catch (const Error&) {
            rethrowIfKilled();
            clock.rethrowIfTimedOut();
            throw;
        }
    }
    // A call's command time-out: from the start of the outermost call, the
    // statements it runs are ended (SQLite's progress handler, onProgress)
    // once the time-out has passed, and the call fails with the query
    // time-out; a transaction the interruption rolled back is told apart.
    // A wait for another program's lock stays the lock waiter's business.
    std::chrono::steady_clock::time_point commandStarted;
    int commandDepth = 0;
    bool commandTimedOut = false;
    static int onProgress(void* impl);
    class CommandClock {
    public:
        explicit CommandClock(Impl& d);
        ~CommandClock()
        {
            if (--d_.commandDepth == 0)
                d_.waiter.waitEnded();   // a wait of the call's is over
        }
        CommandClock(const CommandClock&) = delete;
        CommandClock& operator=(const CommandClock&) = delete;
        void rethrowIfTimedOut();
    private:
        Impl& d_;
        bool inTransaction_ = false;
    };
    void lockForTransaction(const tsql::StatementFacts& facts);
    void lockForTransaction(const QString& schema, const QString& lockTable);
    void lockReachedForTransaction(const QString& database);
    void lockMsdbForTransaction();
    void lockBeforeCatalogueRead(const QString& schema);

    // ---- translated batches: their steps, branches and procedure calls (ConnectionBatches.cpp)
    void runSteps(Connection& self, const tsql::Steps& steps, Run& run);
    void runSql(const tsql::SqlStep& step, Run& run);
    void keepView(const tsql::StatementFacts& facts);
    bool probe(const tsql::SqlStep& step, Run& run);
    void runExec(Connection& self, const tsql::ExecStep& exec, Run& run);
    void returnValues(const QStringList& names, const std::vector<std::vector<Value>>& rows, Run& run);

    // ---- the server's own commands (Use, Backup, Restore, Drop Database, sp_who, Kill, DDL) (ConnectionServerCommands.cpp)
    void requireServer() const;
    void requireSysadmin() const;
    void runServer(Connection& self, const tsql::ServerStep& step, Run& run);
    void dropDatabase(const QString& database);
    void backupDatabase(const QString& database, const QString& file);
    void refuseServerFile(const QString& file) const;
    void fileList(const QString& file, Run& run);
    // RESTORE FILELISTONLY's columns and rows for a backup file (checked).
    struct FileList {
        QStringList names;
        std::vector<std::vector<Value>> rows;
    };
    static FileList fileListOf(const QString& file);
    bool lockedElsewhere(const QString& database);
    bool otherSessionsUsing(const QString& database);
};

} // namespace db
