#include "platform/db/Connection.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/LockWaiter.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Server.h"
#include "platform/db/SessionRegistry.h"
#include "platform/db/SessionWatcher.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"
#include "platform/db/StatementLog.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/tsql/Translator.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <climits>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <utility>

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

namespace db {

using tsql::Step;

// ---- Parameters -------------------------------------------------------------

namespace {
QString parameterKey(const QString& name)
{
    QString key = name;
    key.remove(QLatin1Char(' '));
    if (key.startsWith(QLatin1Char(':')) || key.startsWith(QLatin1Char('@')))
        key = key.mid(1);
    return key;
}
} // namespace

Parameter& Parameters::operator[](const QString& name)
{
    if (Parameter* p = find(name))
        return *p;
    Parameter p;
    p.name = parameterKey(name);
    items_.push_back(p);
    return items_.back();
}

namespace {
// Compares two parameter names as parameterKey() would normalise them,
// without allocating (this runs for every bound value).
bool sameParameterName(QStringView a, QStringView b)
{
    auto skipPrefix = [](QStringView v) {
        qsizetype i = 0;
        while (i < v.size() && v[i] == QLatin1Char(' '))
            ++i;
        if (i < v.size() && (v[i] == QLatin1Char(':') || v[i] == QLatin1Char('@')))
            ++i;
        return i;
    };
    qsizetype i = skipPrefix(a), j = skipPrefix(b);
    for (;;) {
        while (i < a.size() && a[i] == QLatin1Char(' '))
            ++i;
        while (j < b.size() && b[j] == QLatin1Char(' '))
            ++j;
        if (i == a.size() || j == b.size())
            return i == a.size() && j == b.size();
        const QChar x = a[i++], y = b[j++];
        if (x != y && x.toCaseFolded() != y.toCaseFolded())
            return false;
    }
}
} // namespace

const Parameter* Parameters::find(const QString& name) const
{
    for (const Parameter& p : items_)
        if (sameParameterName(p.name, name))
            return &p;
    return nullptr;
}

Parameter* Parameters::find(const QString& name)
{
    return const_cast<Parameter*>(static_cast<const Parameters*>(this)->find(name));
}

// ---- Connection::Impl -------------------------------------------------------

namespace {
QString filePath(const QString& name)
{
    return DatabaseFiles::localPath(name);
}
} // namespace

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
    std::int64_t spid = 0;
    std::int64_t msdbVersion = -1;
    sqlite3_stmt* dataVersionStatement = nullptr;
    bool checkingCommit = false;
    // Databases dropped inside a transaction: their files go at commit, so a
    // rollback keeps them together with the registry rows the transaction kept.
    QStringList pendingDrops;
    TypeCatalogue catalogue;
    std::unordered_map<std::string, sqlite3_stmt*> statements;
    // Other databases of the server attached on demand (reach()), by name.
    QStringList reached;

    struct Run {
        Parameters* params = nullptr;
        RowSink* sink = nullptr;
        std::int64_t changes = 0;
        // The sink for a result that starts now; a sink that takes only the
        // first result is handed over once.
        RowSink* takeSink()
        {
            RowSink* taken = sink;
            if (taken && !taken->takesEveryResult())
                sink = nullptr;
            return taken;
        }
    };

    ~Impl() { closeHandle(); }

    QString msdbSchema() const
    {
        return Server::isMsdb(currentDatabase) ? QStringLiteral("main") : QStringLiteral("MSDB");
    }

    int busyTimeoutMs(int seconds) const { return seconds > 0 ? seconds * 1000 : INT_MAX; }

    // The one place where T-SQL text becomes a batch of steps.
    std::shared_ptr<const tsql::Batch> translate(const QString& text, bool parseParameters)
    {
        tsql::TranslateOptions options;
        options.parseParameters = parseParameters;
        options.currentDatabase = currentDatabase;
        return tsql::translate(text, &catalogue, options);
    }

    void requireOpen() const
    {
        if (!handle)
            throw Error(ErrorCode::ConnectionLost, QStringLiteral("Operation is not allowed when the object is closed."));
    }

    void finalizeStatements()
    {
        for (auto& [text, st] : statements)
            sqlite3_finalize(st);
        statements.clear();
        sqlite3_finalize(dataVersionStatement);
        dataVersionStatement = nullptr;
    }

    void closeHandle()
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
        catalogue.attach(nullptr, QString());
    }

    // Opens a configured handle on a database of the server.
    sqlite3* openDatabase(const QString& database, int timeoutMs)
    {
        const QString file = server->databaseFile(database);
        if (!QFileInfo::exists(file))
            throw Error(ErrorCode::General,
                        QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(database));
        sqlite3* h = openFile(file, timeoutMs);
        try {
            if (!Server::isMsdb(database)) {
                execSql(h, QStringLiteral("ATTACH DATABASE %1 AS MSDB").arg(quoted(server->msdbFile())));
                execSql(h, QStringLiteral("PRAGMA MSDB.journal_mode=DELETE"));
                execSql(h, QStringLiteral("PRAGMA MSDB.synchronous=EXTRA"));
            }
            // BeginTrans takes the write lock through this table.
            TypeCatalogue::ensureCatalogue(h, QStringLiteral("main"));
        } catch (...) {
            sqlite3_close_v2(h);
            throw;
        }
        return h;
    }

    sqlite3* openFile(const QString& file, int timeoutMs)
    {
        sqlite3* h = nullptr;
        const int rc = sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(h);
            throw Error(ErrorCode::General, QStringLiteral("Cannot open '%1': %2").arg(file, QString::fromUtf8(sqlite3_errstr(rc))));
        }
        try {
            sqlite3_extended_result_codes(h, 1);
            waiter.setTimeoutMs(timeoutMs);
            waiter.attach(h);
            sqlite3_stmt* st = nullptr;
            const int check = sqlite3_prepare_v2(h, "SELECT count(*) FROM sqlite_schema", -1, &st, nullptr);
            const int stepped = check == SQLITE_OK ? sqlite3_step(st) : check;
            sqlite3_finalize(st);
            if (stepped != SQLITE_ROW) {
                if ((stepped & 0xff) == SQLITE_BUSY)
                    throwSqliteError(h, stepped);
                throw Error(ErrorCode::General, QStringLiteral("The file '%1' is not a database of this server.").arg(file));
            }
            execSql(h, QStringLiteral("PRAGMA foreign_keys=ON"));
            execSql(h, QStringLiteral("PRAGMA main.journal_mode=DELETE"));
            // A commit survives a power cut only when the folder is synced
            // after the journal is deleted.
            execSql(h, QStringLiteral("PRAGMA main.synchronous=EXTRA"));
            tsql::registerFunctions(h, &Server::now, &catalogue);
        } catch (...) {
            sqlite3_close_v2(h);
            throw;
        }
        return h;
    }

    // Outside a transaction only: a read of MSDB inside one would hold MSDB's
    // shared lock to its end and keep every other program from logging in.
    // Inside one, the session watcher (SessionWatcher) tells of a kill.
    [[noreturn]] void failKilled()
    {
        closeHandle();
        throw Error(ErrorCode::ConnectionLost,
                    QStringLiteral("[DBNETLIB][ConnectionWrite (send()).]General network error. The session was ended by KILL."));
    }

    void checkKilled()
    {
        if (spid && killSwitch.killed.load())
            failKilled();   // the session watcher saw it first (and rolled back)
        if (!spid || (!sqlite3_get_autocommit(handle) && !checkingCommit))
            return;
        if (!dataVersionStatement) {
            const QByteArray sql = QStringLiteral("PRAGMA %1.data_version").arg(msdbSchema()).toUtf8();
            if (sqlite3_prepare_v2(handle, sql.constData(), -1, &dataVersionStatement, nullptr) != SQLITE_OK)
                return;
        }
        std::int64_t version = -1;
        if (sqlite3_step(dataVersionStatement) == SQLITE_ROW)
            version = sqlite3_column_int64(dataVersionStatement, 0);
        sqlite3_reset(dataVersionStatement);
        if (version == msdbVersion)
            return;
        bool killed = false;
        try {
            killed = SessionRegistry::isKilled(handle, msdbSchema(), spid);
        } catch (const Error&) {
            return;   // MSDB busy: the version stays unseen, so the next statement looks again
        }
        msdbVersion = version;
        if (killed)
            failKilled();
    }

    // A call that failed because the session was killed meanwhile (its
    // statement interrupted, its transaction rolled back) reports that.
    void rethrowIfKilled()
    {
        if (handle && spid && killSwitch.killed.load())
            failKilled();
    }

    void setBusyTimeout(int ms)
    {
        waiter.setTimeoutMs(ms);
    }

    // Server-level commands are the system administrator's.
    void requireSysadmin() const
    {
        if (!jet && !rights.sysadmin)
            throw Error(ErrorCode::General, QStringLiteral("User does not have permission to perform this action."));
    }

    void requireAccess(const QString& database) const
    {
        if (!jet && !rights.mayUse(database))
            throw Error(ErrorCode::General,
                        QStringLiteral("The server principal \"%1\" is not able to access the database \"%2\" under the current "
                                       "security context.").arg(login, database));
    }

    sqlite3_stmt* prepare(const std::string& sql, const char** tail, bool& cached)
    {
        auto it = statements.find(sql);
        // A cached statement still stepping (a nested call running the same
        // text from a sink or a procedure) is left alone: prepare another.
        const bool inUse = it != statements.end() && sqlite3_stmt_busy(it->second);
        if (it != statements.end() && !inUse) {
            cached = true;
            *tail = nullptr;
            return it->second;
        }
        sqlite3_stmt* st = nullptr;
        const char* rest = nullptr;
        const int rc = sqlite3_prepare_v3(handle, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, &rest);
        if (rc != SQLITE_OK) {
            const Error e = sqliteError(handle, rc);
            throw rc == SQLITE_ERROR ? Error(ErrorCode::Syntax, e.message()) : e;
        }
        bool onlyStatement = true;
        for (const char* p = rest; p && *p; ++p)
            if (!isspace(static_cast<unsigned char>(*p)) && *p != ';') { onlyStatement = false; break; }
        if (onlyStatement && st && !inUse) {
            if (statements.size() > 256) {
                for (auto i = statements.begin(); i != statements.end();) {
                    if (sqlite3_stmt_busy(i->second)) {
                        ++i;
                    } else {
                        sqlite3_finalize(i->second);
                        i = statements.erase(i);
                    }
                }
            }
            statements.emplace(sql, st);
            cached = true;
            *tail = nullptr;
        } else {
            cached = false;
            *tail = rest;
        }
        return st;
    }

    // Another database of the server named in a statement ("Acc2.dbo.Goods",
    // translated to Acc2.[Goods]) is attached under its name when a statement
    // first needs it: when the translator first asks the catalogue about its
    // tables, or when a statement naming it runs. It stays attached
    // until the connection closes or switches its database, or until its file
    // is gone (letGoOfMovedDatabases). Returns whether it attached one.
    bool reach(const QString& database)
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
        try {
            execSql(handle, QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(quoteIdentifier(database)));
            execSql(handle, QStringLiteral("PRAGMA %1.synchronous=EXTRA").arg(quoteIdentifier(database)));
            // Transactions take its write lock through this table.
            TypeCatalogue::ensureCatalogue(handle, database);
        } catch (const Error&) {
            // busy: the statement meets the lock itself and says so
        }
        lockReachedForTransaction(database);
        return true;
    }

    // The other databases a statement names are reached before it is prepared.
    void reachNamedDatabases(const tsql::StatementFacts& facts)
    {
        for (const tsql::TableName& table : facts.tables)
            if (table.schema != QLatin1String("main") && table.schema != QLatin1String("temp")
                && table.schema != QLatin1String("MSDB"))
                reach(table.schema);
    }

    bool isReached(const QString& database) const
    {
        for (const QString& name : reached)
            if (name.compare(database, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    void letGo(const QString& database)
    {
        finalizeStatements();
        execSql(handle, QStringLiteral("DETACH DATABASE %1").arg(quoteIdentifier(database)));
        reached.removeIf([&](const QString& name) { return name.compare(database, Qt::CaseInsensitive) == 0; });
    }

    // Detaches a database reach() attached; false when that cannot be done
    // now (inside a transaction).
    bool detachNamedDatabase(const QString& database)
    {
        if (!isReached(database))
            return true;
        if (!sqlite3_get_autocommit(handle))
            return false;
        letGo(database);
        return true;
    }

    bool anyStatementRunning() const
    {
        for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
            if (sqlite3_stmt_busy(st))
                return true;
        return false;
    }

    // A database reached earlier whose file another program has since dropped
    // (and perhaps made anew, restored from elsewhere or attached) is let go
    // before the next statement outside a transaction, so that statement
    // reaches the file that is there now, or finds none.
    void letGoOfMovedDatabases()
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

    void bindParameters(sqlite3_stmt* st, const Parameters* params)
    {
        const int count = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= count; ++i) {
            const char* rawName = sqlite3_bind_parameter_name(st, i);
            const QString name = rawName ? QString::fromUtf8(rawName + 1) : QString();
            const Parameter* p = params && !name.isEmpty() ? params->find(name) : nullptr;
            if (!p)
                throw Error(ErrorCode::BadArgument,
                            QStringLiteral("No value given for the parameter %1.").arg(rawName ? QString::fromUtf8(rawName) : QStringLiteral("?")));
            bindValue(st, i, p->value, p->type);
        }
    }

    static void bindValue(sqlite3_stmt* st, int i, const Value& value, FieldType type)
    {
        switch (value.type()) {
        case Value::Type::Null: sqlite3_bind_null(st, i); break;
        case Value::Type::Integer: sqlite3_bind_int64(st, i, value.toInt()); break;
        case Value::Type::Real: sqlite3_bind_double(st, i, value.toDouble()); break;
        case Value::Type::Text: {
            QString text = value.toString();
            if (type == FieldType::DateTime) {
                const QDateTime dt = parseDateTime(text);
                if (dt.isValid())
                    text = canonicalDateTime(dt);
            }
            const QByteArray utf8 = text.toUtf8();
            sqlite3_bind_text(st, i, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
            break;
        }
        case Value::Type::Blob: {
            const QByteArray blob = value.toBlob();
            sqlite3_bind_blob(st, i, blob.constData(), blob.size(), SQLITE_TRANSIENT);
            break;
        }
        }
    }

    static FieldType fieldTypeOfDeclared(const char* declared)
    {
        if (!declared)
            return FieldType::Unknown;
        const QString d = QString::fromUtf8(declared).toUpper();
        if (d.contains(QLatin1String("INT")))
            return FieldType::Integer;
        if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) || d.contains(QLatin1String("CLOB")))
            return FieldType::String;
        if (d.contains(QLatin1String("BLOB")))
            return FieldType::Blob;
        if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("NUM")))
            return FieldType::Float;
        if (d.contains(QLatin1String("DATE")))
            return FieldType::DateTime;
        return FieldType::Unknown;
    }

    static FieldType fieldTypeOfHint(tsql::ColumnHint hint)
    {
        switch (hint) {
        case tsql::ColumnHint::Boolean: return FieldType::Boolean;
        case tsql::ColumnHint::Integer: return FieldType::Integer;
        case tsql::ColumnHint::Numeric: return FieldType::Float;
        case tsql::ColumnHint::DateTime: return FieldType::DateTime;
        case tsql::ColumnHint::Text: return FieldType::String;
        default: return FieldType::Unknown;
        }
    }

    std::vector<ColumnInfo> describe(sqlite3_stmt* st, const std::vector<tsql::ColumnHint>* hints)
    {
        const int count = sqlite3_column_count(st);
        std::vector<ColumnInfo> columns(count);
        QHash<QString, std::vector<tsql::CatalogColumn>> tables;
        for (int i = 0; i < count; ++i) {
            ColumnInfo& c = columns[i];
            c.name = QString::fromUtf8(sqlite3_column_name(st, i));
            const char* database = sqlite3_column_database_name(st, i);
            const char* table = sqlite3_column_table_name(st, i);
            const char* origin = sqlite3_column_origin_name(st, i);
            bool known = false;
            if (database && table && origin) {
                c.database = QString::fromUtf8(database);
                c.table = QString::fromUtf8(table);
                c.origin = QString::fromUtf8(origin);
                const QString key = c.database + QLatin1Char('.') + c.table;
                if (!tables.contains(key))
                    tables.insert(key, catalogue.columnsIn(c.database, c.table));
                for (const auto& col : tables[key]) {
                    if (col.name.compare(c.origin, Qt::CaseInsensitive) != 0)
                        continue;
                    c.declaredType = col.type;
                    c.type = TypeCatalogue::fieldTypeOf(col.type);
                    c.size = col.type.contains(QLatin1String("char")) || col.type.contains(QLatin1String("text")) ? col.length : 0;
                    c.precision = col.precision;
                    c.scale = col.scale;
                    c.primaryKey = col.primaryKey;
                    c.autoIncrement = col.identity;
                    c.nullable = col.nullable;
                    known = true;
                    break;
                }
                if (!known) {
                    const char* declared = nullptr;
                    int notNull = 0, primaryKey = 0, autoIncrement = 0;
                    if (sqlite3_table_column_metadata(handle, database, table, origin, &declared, nullptr, &notNull,
                                                      &primaryKey, &autoIncrement) == SQLITE_OK) {
                        c.type = fieldTypeOfDeclared(declared);
                        c.primaryKey = primaryKey != 0;
                        c.autoIncrement = autoIncrement != 0;
                        c.nullable = notNull == 0;
                    }
                }
            } else {
                c.type = fieldTypeOfDeclared(sqlite3_column_decltype(st, i));
            }
            if (!known && hints && i < static_cast<int>(hints->size()) && (*hints)[i] != tsql::ColumnHint::None)
                c.type = fieldTypeOfHint((*hints)[i]);
        }
        return columns;
    }

    // Inside a transaction, MSDB's write lock is taken before a statement first
    // touches MSDB. A transaction that read MSDB could not later take the lock
    // to write it while another program holds it: SQLite refuses that upgrade
    // at once, without waiting, since neither side could go on. Taken first,
    // the lock is waited for like any other. Only the current database's lock
    // is taken at BeginTrans (see there), so transactions that never touch
    // MSDB keep other programs' logins free.
    // The same holds for the other databases a transaction reaches.
    void lockForTransaction(const tsql::StatementFacts& facts)
    {
        if (sqlite3_get_autocommit(handle))
            return;
        if (facts.touches(QStringLiteral("MSDB")))
            lockMsdbForTransaction();
        for (const QString& database : reached)
            if (facts.touches(database))
                lockReachedForTransaction(database);
    }

    void lockReachedForTransaction(const QString& database)
    {
        lockForTransaction(database, quoteIdentifier(database) + QStringLiteral(".__columns"));
    }

    void lockMsdbForTransaction()
    {
        if (spid && !Server::isMsdb(currentDatabase))
            lockForTransaction(QStringLiteral("MSDB"), QStringLiteral("MSDB.__sessions"));
    }

    // Waits for the lock as the time-out says; a deadlock victim loses its
    // transaction at once, so that the other side goes on.
    void lockForTransaction(const QString& schema, const QString& lockTable)
    {
        try {
            LockWaiter::WriteLockWait wait(waiter, handle, schema);
            takeWriteLock(handle, schema, lockTable);
        } catch (const Error&) {
            if (!waiter.chosenAsVictim())
                throw;
            if (!sqlite3_get_autocommit(handle))
                sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
            pendingDrops.clear();
            throw Error(ErrorCode::General, LockWaiter::deadlockMessage(spid), 1205);
        }
    }

    // Translating a statement reads the catalogue of each database it names:
    // inside a transaction that database's write lock comes first (see
    // lockForTransaction). The catalogue asks for it before each such read.
    void lockBeforeCatalogueRead(const QString& schema)
    {
        if (!handle || sqlite3_get_autocommit(handle))
            return;
        if (schema.compare(QLatin1String("MSDB"), Qt::CaseInsensitive) == 0)
            lockMsdbForTransaction();
        else if (isReached(schema))
            lockReachedForTransaction(schema);
    }

    // Runs one translated statement.
    void runSql(const tsql::SqlStep& step, Run& run)
    {
        const tsql::StatementFacts& facts = step.facts;
        if (facts.ddl == tsql::StatementFacts::Ddl::DropColumn) {
            catalogue.dropColumn(facts.object, facts.column);
            tsql::clearTranslationCache();
            return;
        }
        reachNamedDatabases(facts);
        lockForTransaction(facts);
        // A dropped table's columns go from the catalogue with it, and the
        // translations made with them go too: a table made again under the
        // name (SELECT INTO) may have other columns.
        if (facts.ddl == tsql::StatementFacts::Ddl::DropTable) {
            execSql(handle, QStringLiteral("SAVEPOINT korvex_drop"));
            bool forgot = false;
            try {
                runStatements(step.sql, &step.hints, run);
                forgot = catalogue.forgetTable(facts.object);
                execSql(handle, QStringLiteral("RELEASE korvex_drop"));
            } catch (...) {
                sqlite3_exec(handle, "ROLLBACK TO korvex_drop; RELEASE korvex_drop", nullptr, nullptr, nullptr);
                throw;
            }
            if (forgot)
                tsql::clearTranslationCache();
            return;
        }
        runStatements(step.sql, &step.hints, run);
    }

    // Runs SQLite text (one or more statements) as it stands.
    void runStatements(const std::string& sql, const std::vector<tsql::ColumnHint>* hints, Run& run)
    {
        // The usual text is one statement: no copies on that path.
        const std::string* text = &sql;
        std::string rest;
        for (;;) {
            const char* tail = nullptr;
            bool cached = false;
            sqlite3_stmt* st = prepare(*text, &tail, cached);
            std::string next;
            if (tail) {
                while (*tail && (isspace(static_cast<unsigned char>(*tail)) || *tail == ';'))
                    ++tail;
                next = tail;
            }
            if (st) {
                struct Finish {
                    sqlite3_stmt* st;
                    bool cached;
                    ~Finish()
                    {
                        if (cached) { sqlite3_reset(st); sqlite3_clear_bindings(st); }
                        else sqlite3_finalize(st);
                    }
                } finish{st, cached};
                bindParameters(st, run.params);
                RowSink* sink = nullptr;
                if (run.sink && sqlite3_column_count(st) > 0) {
                    sink = run.takeSink();
                    sink->begin(describe(st, hints));
                }
                int rc;
                while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                    if (sink)
                        sink->row(st);
                if (rc != SQLITE_DONE)
                    throw sqliteError(handle, rc, st);
                if (sink)
                    sink->end();
                if (!sqlite3_stmt_readonly(st))
                    run.changes = sqlite3_changes64(handle);
            }
            if (next.empty())
                break;
            rest = std::move(next);
            text = &rest;
        }
    }

    bool probe(const tsql::SqlStep& step, Run& run)
    {
        reachNamedDatabases(step.facts);
        lockForTransaction(step.facts);
        const char* tail = nullptr;
        bool cached = false;
        sqlite3_stmt* st = prepare(step.sql, &tail, cached);
        if (!st)
            return false;
        bindParameters(st, run.params);
        const int rc = sqlite3_step(st);
        const bool any = rc == SQLITE_ROW;
        std::optional<Error> failure;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            failure = sqliteError(handle, rc, st);
        if (cached) { sqlite3_reset(st); sqlite3_clear_bindings(st); }
        else sqlite3_finalize(st);
        if (failure)
            throw *failure;
        return any;
    }

    void runSteps(Connection& self, const tsql::Steps& steps, Run& run)
    {
        for (const Step& step : steps) {
            switch (step.kind) {
            case Step::Kind::Sql:
                runSql(step.sql, run);
                break;
            case Step::Kind::If: {
                const bool exists = probe(step.branch.probe, run) != step.branch.negate;
                const auto& branch = exists ? step.branch.thenSteps : step.branch.elseSteps;
                if (branch)
                    runSteps(self, *branch, run);
                break;
            }
            case Step::Kind::Exec:
                runExec(self, step.exec, run);
                break;
            case Step::Kind::Server:
                runServer(self, step.server, run);
                break;
            }
        }
    }

    void runExec(Connection& self, const tsql::ExecStep& exec, Run& run)
    {
        const QString name = exec.procedure.section(QLatin1Char('.'), -1);
        if (name.compare(QLatin1String("sp_who"), Qt::CaseInsensitive) == 0) {
            tsql::ServerStep who;
            who.kind = tsql::ServerStep::Kind::Who;
            runServer(self, who, run);
            return;
        }
        std::vector<ProcedureArgument> arguments;
        for (const auto& a : exec.arguments) {
            ProcedureArgument arg;
            arg.name = a.name;
            arg.output = a.output;
            if (a.literal) {
                arg.value = *a.literal;
            } else if (!a.parameter.isEmpty()) {
                const Parameter* p = run.params ? run.params->find(a.parameter) : nullptr;
                if (!p && !a.output)
                    throw Error(ErrorCode::BadArgument, QStringLiteral("No value given for the parameter :%1.").arg(a.parameter));
                if (p)
                    arg.value = p->value;
            }
            arguments.push_back(arg);
        }
        RowSink* sink = run.takeSink();
        ProcedureRegistry::call(self, exec.procedure, arguments, sink);
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const auto& a = exec.arguments[i];
            if (a.output && !a.parameter.isEmpty() && run.params) {
                Parameter& p = (*run.params)[a.parameter];
                p.value = arguments[i].value;
            }
        }
        run.changes = 0;
    }

    // Rows built in C++ become a result by a SELECT over bound values.
    void returnValues(const QStringList& names, const std::vector<std::vector<Value>>& rows, Run& run)
    {
        if (!run.sink)
            return;
        Parameters params;
        QStringList selects;
        int n = 0;
        for (const auto& row : rows) {
            QStringList items;
            for (int c = 0; c < names.size(); ++c) {
                const QString p = QStringLiteral("v%1").arg(n++);
                params.set(p, row[c]);
                items << QStringLiteral(":%1 AS %2").arg(p, quoteIdentifier(names[c]));
            }
            selects << QStringLiteral("SELECT ") + items.join(QLatin1Char(','));
        }
        if (rows.empty()) {
            QStringList items;
            for (const QString& name : names)
                items << QStringLiteral("NULL AS ") + quoteIdentifier(name);
            selects << QStringLiteral("SELECT ") + items.join(QLatin1Char(',')) + QStringLiteral(" WHERE 0");
        }
        Run inner;
        inner.params = &params;
        inner.sink = run.takeSink();
        runStatements(selects.join(QStringLiteral(" UNION ALL ")).toStdString(), nullptr, inner);
    }

    void requireServer() const
    {
        if (jet || !server)
            throw Error(ErrorCode::General, QStringLiteral("The operation is not supported on this connection."));
    }

    void runServer(Connection& self, const tsql::ServerStep& step, Run& run)
    {
        using Kind = tsql::ServerStep::Kind;
        switch (step.kind) {
        case Kind::NoOp:
            break;
        case Kind::Use:
            self.use(step.database);
            break;
        case Kind::CreateTable:
            catalogue.createTable(step.definition);
            tsql::clearTranslationCache();
            break;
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
        case Kind::DropDatabase: {
            requireServer();
            requireSysadmin();
            const QString& database = step.database;
            Server::checkDatabaseName(database);
            lockMsdbForTransaction();
            if (database.compare(currentDatabase, Qt::CaseInsensitive) == 0 || otherSessionsUsing(database)
                || !detachNamedDatabase(database) || lockedElsewhere(database))
                throw Error(ErrorCode::General,
                            QStringLiteral("Cannot drop database \"%1\" because it is currently in use.").arg(database));
            if (sqlite3_get_autocommit(handle)) {
                DatabaseFiles::drop(*server, database);
            } else {
                if (Server::isMsdb(database) || !server->databaseExists(database))
                    DatabaseFiles::drop(*server, database);   // throws the refusal
                pendingDrops << database;
            }
            break;
        }
        case Kind::BackupDatabase: {
            requireServer();
            requireSysadmin();
            const QString& database = step.database;
            const QString file = filePath(step.file);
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
            break;
        }
        case Kind::RestoreDatabase:
            requireServer();
            requireSysadmin();
            if (!sqlite3_get_autocommit(handle))
                throw Error(ErrorCode::General, QStringLiteral("RESTORE DATABASE cannot run inside a transaction."));
            finalizeStatements();
            DatabaseFiles::restore(*server, step.database, filePath(step.file), commandTimeout * 1000);
            tsql::clearTranslationCache();
            break;
        case Kind::RestoreFileListOnly: {
            requireSysadmin();
            const QString file = filePath(step.file);
            DatabaseFiles::checkDatabaseFile(file);
            const QString logical = QFileInfo(file).completeBaseName();
            const std::int64_t size = QFileInfo(file).size();
            returnValues({QStringLiteral("LogicalName"), QStringLiteral("PhysicalName"), QStringLiteral("Type"),
                          QStringLiteral("FileGroupName"), QStringLiteral("Size"), QStringLiteral("MaxSize")},
                         {{Value(logical + QStringLiteral("_Data")), Value(file), Value("D"), Value("PRIMARY"), Value(size), Value(std::int64_t(35184372080640))},
                          {Value(logical + QStringLiteral("_Log")), Value(file), Value("L"), Value(), Value(std::int64_t(0)), Value(std::int64_t(2199023255552))}},
                         run);
            break;
        }
        case Kind::AttachDatabase:
            requireServer();
            requireSysadmin();
            DatabaseFiles::attach(*server, step.database, filePath(step.file));
            break;
        case Kind::Who: {
            requireServer();
            lockMsdbForTransaction();
            SessionRegistry::removeDeadSessions(handle, msdbSchema());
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

    // A statement or transaction of another program that reached the
    // database by its three-part name holds its lock: the drop waits for it
    // as a writer would, and is refused when it does not end in time.
    bool lockedElsewhere(const QString& database)
    {
        if (Server::isMsdb(database) || !server->databaseExists(database))
            return false;   // DatabaseFiles::drop refuses these
        sqlite3* probe = nullptr;
        if (sqlite3_open_v2(server->databaseFile(database).toUtf8().constData(), &probe, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK) {
            sqlite3_close_v2(probe);
            return false;
        }
        sqlite3_busy_timeout(probe, busyTimeoutMs(commandTimeout));   // a probe of its own, never in a transaction
        const int rc = sqlite3_exec(probe, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(probe);
        return (rc & 0xff) == SQLITE_BUSY;
    }

    bool otherSessionsUsing(const QString& database)
    {
        SessionRegistry::removeDeadSessions(handle, msdbSchema());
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
};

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
        throw Error(ErrorCode::General, QStringLiteral("Operation is not allowed when the object is open."));
    d->connectionString = text;
}

QString Connection::connectionString() const { return d->connectionString; }
void Connection::setConnectionTimeout(int seconds) { d->connectionTimeout = std::max(0, seconds); }
int Connection::connectionTimeout() const { return d->connectionTimeout; }
int Connection::commandTimeout() const { return d->commandTimeout; }

void Connection::setCommandTimeout(int seconds)
{
    d->commandTimeout = std::max(0, seconds);
    if (d->handle)
        d->setBusyTimeout(d->busyTimeoutMs(d->commandTimeout));
}

void Connection::open()
{
    std::lock_guard inUse(d->killSwitch.inUse);
    if (d->handle)
        throw Error(ErrorCode::General, QStringLiteral("Operation is not allowed when the object is open."));
    d->errors.clear();
    try {
        d->settings = ConnectionString::parse(d->connectionString);
        const int openTimeout = d->busyTimeoutMs(d->connectionTimeout);
        if (d->settings.provider == ConnectionString::Provider::Jet) {
            QString file = filePath(d->settings.dataSource);
            if (QDir::isRelativePath(file))
                file = Server::programFolder() + QLatin1Char('/') + file;
            if (!QFileInfo(file).isFile())
                throw Error(ErrorCode::General, QStringLiteral("Could not find file '%1'.").arg(file));
            d->jet = true;
            d->server.reset();
            d->handle = d->openFile(file, openTimeout);
            try {
                DatabaseFiles::checkJetPassword(d->handle, file, d->settings.jetPassword);
                TypeCatalogue::ensureCatalogue(d->handle, QStringLiteral("main"));
            } catch (...) {
                d->closeHandle();
                throw;
            }
            d->currentDatabase = file;
            d->catalogue.attach(d->handle, file);
        } else {
            d->jet = false;
            d->server = Server::forName(d->settings.dataSource);
            const auto rights = d->server->authenticate(d->settings.userId, d->settings.password);
            if (!rights)
                throw Error(ErrorCode::LoginFailed, QStringLiteral("Login failed for user '%1'.").arg(d->settings.userId));
            const QString database = !d->settings.initialCatalog.isEmpty() ? d->settings.initialCatalog
                : !rights->defaultDatabase.isEmpty()                   ? rights->defaultDatabase
                                                                       : QStringLiteral("MSDB");
            if (!Server::isMsdb(database))
                Server::checkDatabaseName(database);
            if (!rights->mayUse(database))
                throw Error(ErrorCode::General,
                            QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(database));
            d->rights = *rights;
            d->killSwitch.killed = false;
            d->waiter.setKilledFlag(&d->killSwitch.killed);
            d->waiter.setServerFolder(d->server->folder());
            d->handle = d->openDatabase(database, openTimeout);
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
    d->closeHandle();
}

bool Connection::isOpen() const { return d->handle != nullptr; }
QString Connection::currentDatabase() const { return d->currentDatabase; }
std::shared_ptr<Server> Connection::server() const { return d->server; }
sqlite3* Connection::handle() const { return d->handle; }
std::int64_t Connection::sessionId() const { return d->spid; }
const TypeCatalogue& Connection::catalogue() const { return d->catalogue; }
const QStringList& Connection::errors() const { return d->errors; }
void Connection::clearErrors() { d->errors.clear(); }
QDateTime Connection::serverTime() const { return Server::now(); }

std::int64_t Connection::lastInsertRowId() const
{
    return d->handle ? sqlite3_last_insert_rowid(d->handle) : 0;
}

bool Connection::inTransaction() const
{
    return d->handle && !sqlite3_get_autocommit(d->handle);
}

void Connection::beginTrans()
{
    std::lock_guard inUse(d->killSwitch.inUse);
    d->errors.clear();
    try {
        d->requireOpen();
        d->checkKilled();
        if (inTransaction())
            throw Error(ErrorCode::General, QStringLiteral("A transaction is already open on this connection."));
        d->letGoOfMovedDatabases();
        // BEGIN IMMEDIATE would take the write lock of MSDB too and so stop
        // every login on the machine for as long as the transaction lasts: take
        // the current database's write lock only; MSDB's is taken when the
        // transaction first touches MSDB (lockMsdbForTransaction).
        try {
            beginWriting(d->handle, QStringLiteral("main.__columns"));
        } catch (const Error&) {
            d->rethrowIfKilled();
            throw;
        }
    } catch (const Error& e) {
        d->errors << e.message();
        throw;
    }
}

void Connection::commitTrans()
{
    std::lock_guard inUse(d->killSwitch.inUse);
    d->errors.clear();
    try {
        d->requireOpen();
        if (!inTransaction())
            throw Error(ErrorCode::General, QStringLiteral("No transaction is active."));
        d->checkingCommit = true;
        try {
            d->checkKilled();
        } catch (...) {
            d->checkingCommit = false;
            throw;
        }
        d->checkingCommit = false;
        try {
            execSql(d->handle, QStringLiteral("COMMIT"));
        } catch (const Error&) {
            d->rethrowIfKilled();
            throw;
        }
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
    std::lock_guard inUse(d->killSwitch.inUse);
    d->errors.clear();
    try {
        d->requireOpen();
        d->checkKilled();
        if (!inTransaction())
            throw Error(ErrorCode::General, QStringLiteral("No transaction is active."));
        d->pendingDrops.clear();
        execSql(d->handle, QStringLiteral("ROLLBACK"));
    } catch (const Error& e) {
        d->errors << e.message();
        throw;
    }
}

std::int64_t Connection::execute(const QString& tsql, Parameters* params, RowSink* sink, bool parseParameters)
{
    std::lock_guard inUse(d->killSwitch.inUse);
    d->errors.clear();
    try {
        d->requireOpen();
        d->checkKilled();
        d->letGoOfMovedDatabases();
        try {
            const auto batch = d->translate(tsql, parseParameters);
            Impl::Run run;
            run.params = params;
            run.sink = sink;
            d->runSteps(*this, batch->steps, run);
            StatementLog::record(tsql, parseParameters);
            return run.changes;
        } catch (const Error&) {
            d->rethrowIfKilled();
            throw;
        }
    } catch (const Error& e) {
        d->errors << e.message();
        throw;
    }
}

std::int64_t Connection::executeSqlite(const std::string& sqliteText, const Parameters* params, RowSink* sink)
{
    std::lock_guard inUse(d->killSwitch.inUse);
    d->requireOpen();
    d->checkKilled();
    d->letGoOfMovedDatabases();
    Impl::Run run;
    run.params = const_cast<Parameters*>(params);
    run.sink = sink;
    try {
        d->runStatements(sqliteText, nullptr, run);
    } catch (const Error&) {
        d->rethrowIfKilled();
        throw;
    }
    return run.changes;
}

void Connection::use(const QString& database)
{
    std::lock_guard inUse(d->killSwitch.inUse);
    d->requireOpen();
    if (d->jet)
        throw Error(ErrorCode::General, QStringLiteral("USE is not supported on this connection."));
    if (inTransaction())
        throw Error(ErrorCode::General, QStringLiteral("USE cannot switch the database inside a transaction."));
    const QString target = database.trimmed();
    if (!Server::isMsdb(target))
        Server::checkDatabaseName(target);
    d->requireAccess(target);
    if (d->server->databaseFile(target) == d->server->databaseFile(d->currentDatabase)) {
        d->currentDatabase = target;
        d->catalogue.attach(d->handle, target);
        return;
    }
    sqlite3* fresh = d->openDatabase(target, d->busyTimeoutMs(d->commandTimeout));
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
        int rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(fresh);
        if (copy)
            sqlite3_backup_finish(copy);
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(fresh));
            sqlite3_close_v2(fresh);
            throw Error(ErrorCode::General, QStringLiteral("USE failed to keep the temp tables: %1").arg(message));
        }
    }
    const std::int64_t spid = d->spid;
    if (spid)
        SessionWatcher::watch(&d->killSwitch, fresh, d->server->msdbFile(), spid);
    sqlite3_close_v2(d->handle);
    d->handle = fresh;
    d->reached.clear();
    d->currentDatabase = target;
    d->msdbVersion = -1;
    d->catalogue.attach(fresh, target);
    d->setBusyTimeout(d->busyTimeoutMs(d->commandTimeout));
    if (spid)
        SessionRegistry::setDatabase(fresh, d->msdbSchema(), spid, target);
}

} // namespace db
