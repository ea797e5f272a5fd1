#pragma once
// A server folder in a temporary directory with one database, a connection to
// it, and a table filled in one transaction, shared by the benchmarks that
// read a large result.

#include "platform/db/Connection.h"
#include "platform/db/Server.h"
#include "PlainPostgres.h"
#include "PlainStatements.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <functional>
#include <fcntl.h>
#include <unistd.h>
#include <sqlite3.h>
#include <stdexcept>

namespace bench {

// Drops the file's pages from the operating system's cache (written out
// first), so that the next read of it comes from the disk.
inline void evictFromPageCache(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// A server folder that outlives the process, below the temporary folder (or
// KORVEX_BENCH_DATA): a benchmark reopens what an earlier process wrote.
inline QString keptFolder(const QString& name)
{
    const QString base = qEnvironmentVariableIsEmpty("KORVEX_BENCH_DATA") ? QDir::tempPath()
                                                                           : qEnvironmentVariable("KORVEX_BENCH_DATA");
    return base + QStringLiteral("/korvex-bench-") + name;
}

// Makes the database of an open connection one an earlier process wrote:
// the first process fills it (`fill`) and keeps a copy in the kept folder
// `name`; every process then opens that kept file itself (linked in place
// of the connection's database file) with it dropped from the operating
// system's cache, so a first run reads an account another process wrote
// from the disk. Returns whether an earlier process wrote it. A benchmark
// that writes to its account (`KeptAccount::Copied`) gets a copy of the kept
// file, so that every process starts from the same account.
//
// On PostgreSQL the kept account is a database of the server
// (korvex_bench_kept_<name>) that outlives the process: the first process
// fills the connection's database and copies it there, every process then
// opens a copy of it made anew (CREATE DATABASE … TEMPLATE) in place of its
// own. The server's own cache cannot be dropped without being its
// administrator on its machine: a first run there is a fresh process and a
// fresh server session on an account another process wrote.
inline bool keptPgDatabase(db::Connection& connection, const QString& name, const std::function<void()>& fill)
{
    const auto at = db::pg::networkedServer(db::ConnectionString::parse(connection.connectionString()).dataSource);
    if (!at)
        throw std::runtime_error("the connection is not on a PostgreSQL server");
    const std::string kept = "korvex_bench_kept_" + QString(name).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
    const std::string own = at->database.toStdString();
    db::pg::ServerName server = *at;
    server.database = QStringLiteral("postgres");
    const bool existed = !db::pg::Session(server, QStringLiteral("sa"), QString())
                              .execute("SELECT 1 FROM pg_database WHERE datname = $1", {QString::fromStdString(kept)})
                              .rows.empty();
    if (!existed)
        fill();
    connection.close();
    if (!existed) {
        const std::string part = kept + "_part";
        onMaintenanceDatabase("DROP DATABASE IF EXISTS " + part + " WITH (FORCE)");
        onMaintenanceDatabase("CREATE DATABASE " + part + " TEMPLATE " + own);
        onMaintenanceDatabase("ALTER DATABASE " + part + " RENAME TO " + kept);
    }
    onMaintenanceDatabase("DROP DATABASE " + own + " WITH (FORCE)");
    onMaintenanceDatabase("CREATE DATABASE " + own + " TEMPLATE " + kept);
    connection.open();
    return existed;
}

enum class KeptAccount { Linked, Copied };

inline bool keptDatabase(db::Connection& connection, const QString& name, const std::function<void()>& fill,
                         KeptAccount how = KeptAccount::Linked)
{
    if (connection.onPostgres())
        return keptPgDatabase(connection, name, fill);
    const QString file = QString::fromUtf8(sqlite3_db_filename(connection.handle(), "main"));
    const QString folder = keptFolder(name);
    const QString kept = folder + QStringLiteral("/database.db");
    const bool existed = QFile::exists(kept);
    if (!existed)
        fill();
    connection.close();
    if (!existed) {
        QDir().mkpath(folder);
        const QString part = kept + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(file, part) || !QFile::rename(part, kept))
            throw std::runtime_error("cannot keep the database in " + folder.toStdString());
    }
    QFile::remove(file);
    const bool linked = how == KeptAccount::Linked
                        && ::link(QFile::encodeName(kept).constData(), QFile::encodeName(file).constData()) == 0;
    if (!linked && !QFile::copy(kept, file))
        throw std::runtime_error("cannot open the kept database " + kept.toStdString());
    evictFromPageCache(file);
    connection.open();
    return existed;
}

struct BenchServer {
    QTemporaryDir dir;
    db::Connection connection;
    QString folder;
    // Whether the database was there before this process (a kept folder).
    bool existed = false;

    // A database in a temporary folder, or with `kept` in that folder, made
    // there unless an earlier process made it.
    // On PostgreSQL (BENCH_BACKEND) the database is a schema of this
    // process's database on the server, and `kept` is not used.
    explicit BenchServer(const QString& database, const QString& kept = QString())
        : folder(onPostgres() ? pgProcessDatabase().text() : kept.isEmpty() ? dir.path() : kept)
    {
        if (onPostgres()) {
            db::Connection msdb;
            msdb.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=;User ID=sa;Initial Catalog=MSDB;Data Source=")
                                     + folder);
            msdb.open();
            existed = msdb.databaseExists(database);
            if (!existed)
                msdb.execute(QStringLiteral("Create Database ") + database);
        } else {
            QDir().mkpath(folder);
            auto server = db::Server::forName(folder);
            existed = server->databaseExists(database);
            if (!existed)
                server->createDatabase(database);
        }
        connection.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=;User ID=sa;Initial Catalog=")
                                       + database + QStringLiteral(";Data Source=") + folder);
        connection.open();
    }

    // Closes the connection, drops the database file from the page cache and
    // opens again: what follows reads the file as a program opening an
    // existing account after a restart of the machine does.
    void reopenCold(const QString& database)
    {
        connection.close();
        if (!onPostgres())
            evictFromPageCache(db::Server::forName(folder)->databaseFile(database));
        connection.open();
    }

    // Creates the table and inserts rows 1..rows, bindRow binding each row's values.
    void fillTable(const char* createSql, const char* insertSql, int rows,
                   const std::function<void(sqlite3_stmt*, int)>& bindRow)
    {
        sqlite3* h = sqliteHandle();
        check(sqlite3_exec(h, createSql, nullptr, nullptr, nullptr), h);
        insertRows(insertSql, rows, bindRow);
    }

    // A table of the same columns as SQLite holds `table`, named `copy`,
    // without its triggers: the plain table a developer would write to.
    // With rows set, it starts with the table's rows.
    // On PostgreSQL the copy is made LIKE the table, its defaults, identity
    // and keys included.
    void plainCopy(const char* table, const char* copy, bool rows)
    {
        if (onPostgres()) {
            PlainPg plain(connection);
            plain.exec(std::string("CREATE TABLE ") + copy + " (LIKE " + table
                       + " INCLUDING DEFAULTS INCLUDING IDENTITY INCLUDING INDEXES)");
            if (rows)
                plain.exec(std::string("INSERT INTO ") + copy + " SELECT * FROM " + table);
            return;
        }
        sqlite3* h = connection.handle();
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(h, "SELECT sql FROM sqlite_schema WHERE type='table' AND name=?", -1, &st, nullptr), h);
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        std::string create = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
        sqlite3_finalize(st);
        const std::size_t name = create.find(table);
        if (name == std::string::npos)
            throw std::runtime_error(std::string("no table ") + table);
        create.replace(name, std::strlen(table), copy);
        check(sqlite3_exec(h, create.c_str(), nullptr, nullptr, nullptr), h);
        if (rows) {
            const std::string fill = std::string("INSERT INTO \"") + copy + "\" SELECT * FROM \"" + table + "\"";
            check(sqlite3_exec(h, fill.c_str(), nullptr, nullptr, nullptr), h);
        }
    }

    // Inserts rows 1..rows in one transaction, straight through SQLite.
    void insertRows(const char* insertSql, int rows, const std::function<void(sqlite3_stmt*, int)>& bindRow)
    {
        sqlite3* h = sqliteHandle();
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h, insertSql, -1, &s, nullptr), h);
        for (int r = 1; r <= rows; ++r) {
            bindRow(s, r);
            check(sqlite3_step(s), h);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }

    // The SQLite handle of the connection; throws on PostgreSQL, where the
    // program fills its tables otherwise.
    sqlite3* sqliteHandle() const
    {
        if (sqlite3* h = connection.handle())
            return h;
        throw std::runtime_error("this benchmark fills its table through SQLite and does not run on PostgreSQL");
    }
};

// The factor KORVEX_BENCH_SCALE sets for the sizes the benchmarks that name
// a size run at (1 when unset): 0.1 runs the million-line list and the
// recalculation over a million lines at 100,000. Each such benchmark carries
// the size it ran at in its name and keeps an account of that size.
inline double benchScale()
{
    static const double scale = [] {
        const char* text = std::getenv("KORVEX_BENCH_SCALE");
        if (!text || !*text)
            return 1.0;
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (*end || !(value > 0) || value > 100)
            throw std::runtime_error(std::string("KORVEX_BENCH_SCALE is a factor such as 0.1, not ") + text);
        return value;
    }();
    return scale;
}
inline int scaled(int size)
{
    return std::max(1, int(std::lround(size * benchScale())));
}
// A size as a benchmark's name holds it: 1M, 100k, 2500.
inline std::string sizeName(long size)
{
    if (size % 1000000 == 0)
        return std::to_string(size / 1000000) + "M";
    if (size % 1000 == 0)
        return std::to_string(size / 1000) + "k";
    return std::to_string(size);
}

// A connection of SQLite's own to the database file of a layer's connection:
// none of the layer's functions (SQLite's built-in LIKE and the rest), the
// side a plain program runs. The schema's collation TSQLCI, which SQLite
// asks for whenever it reads a column declared with it, compares as SQLite's
// NOCASE does, what such a program would declare. Its commits are made as
// durable as the layer's (the same synchronous setting) and involve the one
// database file, as a plain program's do.
class PlainSqlite {
public:
    explicit PlainSqlite(sqlite3* layerHandle)
    {
        if (!layerHandle)
            throw std::runtime_error("this plain side runs on SQLite's back end only");
        const char* file = sqlite3_db_filename(layerHandle, "main");
        if (sqlite3_open_v2(file, &h_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot open ") + file);
        sqlite3_create_collation_v2(h_, "TSQLCI", SQLITE_UTF8, nullptr, &nocase, nullptr);
        sqlite3_busy_timeout(h_, 10000);
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(layerHandle, "PRAGMA main.synchronous", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            const std::string same = "PRAGMA main.synchronous=" + std::to_string(sqlite3_column_int(s, 0));
            sqlite3_exec(h_, same.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_finalize(s);
    }
    ~PlainSqlite() { sqlite3_close_v2(h_); }
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;
    sqlite3* handle() const { return h_; }

private:
    static int nocase(void*, int n1, const void* p1, int n2, const void* p2)
    {
        const auto* a = static_cast<const unsigned char*>(p1);
        const auto* b = static_cast<const unsigned char*>(p2);
        for (int i = 0; i < n1 && i < n2; ++i) {
            const int ca = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
            const int cb = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
            if (ca != cb)
                return ca - cb;
        }
        return n1 - n2;
    }
    sqlite3* h_ = nullptr;
};

// The first iteration a benchmark runs in this process, reported as the
// counter first_run_us: with every cache of the program cold (translations,
// statements, the type catalogue, SQLite's pages, the datasets' memory) when
// the benchmark runs alone in a fresh process, as bench/run-fresh runs each.
// One per benchmark: a static in the benchmark's function.
class FirstRun {
public:
    void start()
    {
        if (!done_)
            started_ = std::chrono::steady_clock::now();
    }
    void stop()
    {
        if (done_)
            return;
        done_ = true;
        micros_ = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started_).count();
    }
    void report(benchmark::State& state) const { state.counters["first_run_us"] = micros_; }

private:
    bool done_ = false;
    double micros_ = 0;
    std::chrono::steady_clock::time_point started_;
};

// The process's resident memory in bytes.
inline double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The benchmark program's main, once its Qt application exists.
inline int runBenchmarks(int& argc, char** argv)
{
    chooseBackend();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
