#pragma once
// A server folder in a temporary directory with one database, a connection to
// it, and a table filled in one transaction, shared by the benchmarks that
// read a large result.

#include "platform/db/Connection.h"
#include "platform/db/Server.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>

namespace bench {

inline void check(int rc, sqlite3* handle)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(handle));
}

struct BenchServer {
    QTemporaryDir dir;
    db::Connection connection;

    explicit BenchServer(const QString& database)
    {
        db::Server::forName(dir.path())->createDatabase(database);
        connection.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=;User ID=sa;Initial Catalog=")
                                       + database + QStringLiteral(";Data Source=") + dir.path());
        connection.open();
    }

    // Creates the table and inserts rows 1..rows, bindRow binding each row's values.
    void fillTable(const char* createSql, const char* insertSql, int rows,
                   const std::function<void(sqlite3_stmt*, int)>& bindRow)
    {
        sqlite3* h = connection.handle();
        check(sqlite3_exec(h, createSql, nullptr, nullptr, nullptr), h);
        insertRows(insertSql, rows, bindRow);
    }

    // Inserts rows 1..rows in one transaction, straight through SQLite.
    void insertRows(const char* insertSql, int rows, const std::function<void(sqlite3_stmt*, int)>& bindRow)
    {
        sqlite3* h = connection.handle();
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
};

// The benchmark program's main, once its Qt application exists.
inline int runBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
