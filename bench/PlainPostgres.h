#pragma once
// The benchmarks on a PostgreSQL server. BENCH_BACKEND=postgres, with the
// server in BENCH_PGSERVER (127.0.0.1:PORT, as scripts/pg-server prints it),
// runs the same programs there: bench::BenchServer makes its databases in a
// database of the server's own to this process (made from korvex_template,
// dropped at exit), and the programs on a real account make it there through
// the tests' account fixture (KORVEX_TEST_PGSERVER, the same rule: a
// database of its own per process, dropped at exit).
//
// The plain side on PostgreSQL is libpq's own connection to the same schema
// (bench::PlainPg): statements prepared once, their parameters as text, the
// writes that wait for nothing sent together in one message (libpq's
// pipeline mode) and read back at its sync.

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgSession.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

enum class Backend { Sqlite, Postgres };

// The back end the programs run on: BENCH_BACKEND=postgres, SQLite otherwise.
inline Backend backend()
{
    static const Backend chosen = qgetenv("BENCH_BACKEND").toLower() == "postgres" ? Backend::Postgres : Backend::Sqlite;
    return chosen;
}
inline bool onPostgres() { return backend() == Backend::Postgres; }

// The server BENCH_PGSERVER names; throws when it names none.
inline db::pg::ServerName pgServer()
{
    const QString name = qEnvironmentVariable("BENCH_PGSERVER");
    auto server = db::pg::networkedServer(name);
    if (!server)
        throw std::runtime_error("BENCH_BACKEND=postgres needs BENCH_PGSERVER=127.0.0.1:PORT (scripts/pg-server DIR "
                                 "starts one); it names: " + name.toStdString());
    return *server;
}

inline void onMaintenanceDatabase(const std::string& sql)
{
    db::pg::ServerName at = pgServer();
    at.database = QStringLiteral("postgres");
    db::pg::Session(at, QStringLiteral("sa"), QString()).execute(sql);
}

inline QString processDatabaseName() { return QStringLiteral("korvex_bench_%1").arg(::getpid()); }

// This process's database on the server, made from korvex_template at the
// first call and dropped at exit.
inline db::pg::ServerName pgProcessDatabase()
{
    static const db::pg::ServerName made = [] {
        const std::string name = processDatabaseName().toStdString();
        onMaintenanceDatabase("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        onMaintenanceDatabase("CREATE DATABASE " + name + " TEMPLATE korvex_template");
        std::atexit([] {
            try {
                onMaintenanceDatabase("DROP DATABASE IF EXISTS " + processDatabaseName().toStdString() + " WITH (FORCE)");
            } catch (...) {
                // a server already gone leaves nothing to drop
            }
        });
        db::pg::ServerName at = pgServer();
        at.database = processDatabaseName();
        return at;
    }();
    return made;
}

// Called by the benchmark mains before any benchmark: on PostgreSQL the
// accounts of the tests' fixture are made on the same server.
inline void chooseBackend()
{
    if (onPostgres()) {
        pgServer();   // says what is missing before anything runs
        qputenv("KORVEX_TEST_PGSERVER", qgetenv("BENCH_PGSERVER"));
    }
}

// Registers a benchmark that runs on one back end only (a plain side written
// for it, or a case the other cannot run); `settings` sets its unit and the rest.
inline bool registerOn(Backend on, const char* name, void (*run)(benchmark::State&),
                       const std::function<void(benchmark::internal::Benchmark*)>& settings = {})
{
    if (backend() != on)
        return false;
    auto* registered = benchmark::RegisterBenchmark(name, run);
    if (settings)
        settings(registered);
    return true;
}

// A connection of libpq's own to the database a layer's connection is on,
// as a plain program on PostgreSQL would hold one.
class PlainPg {
public:
    explicit PlainPg(const db::Connection& layer)
    {
        const auto server = db::pg::networkedServer(db::ConnectionString::parse(layer.connectionString()).dataSource);
        if (!server)
            throw std::runtime_error("the connection is not on a PostgreSQL server");
        const std::string info = "host=" + server->host.toStdString() + " port=" + std::to_string(server->port)
                                 + " dbname=" + server->database.toStdString() + " user=sa";
        conn_ = PQconnectdb(info.c_str());
        if (PQstatus(conn_) != CONNECTION_OK)
            throw std::runtime_error(std::string("cannot connect: ") + PQerrorMessage(conn_));
        // sa's sessions act as korvex_sysadmin, the role that owns the
        // accounts and everything made in them (scripts/pg-server): a table
        // this connection made as sa itself would be sa's, and the layer's
        // session could not read it ("permission denied").
        exec("SELECT set_config('role', 'korvex_sysadmin', false) WHERE pg_has_role(to_regrole('korvex_sysadmin'), 'MEMBER')");
        exec("SET search_path TO " + db::pg::schemaOf(layer.currentDatabase()).toStdString() + ", public");
    }
    ~PlainPg() { PQfinish(conn_); }
    PlainPg(const PlainPg&) = delete;
    PlainPg& operator=(const PlainPg&) = delete;
    PGconn* handle() const { return conn_; }

    // A statement without parameters, its rows dropped.
    void exec(const std::string& sql)
    {
        PGresult* r = PQexec(conn_, sql.c_str());
        const ExecStatusType status = PQresultStatus(r);
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw std::runtime_error(error + " in: " + sql);
    }

    // Prepares a statement under a name once: a later call with the name
    // (a benchmark's next repetition) finds it prepared.
    void prepare(const char* name, const char* sql)
    {
        if (!prepared_.insert(name).second)
            return;
        PGresult* r = PQprepare(conn_, name, sql, 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        if (!ok)
            throw std::runtime_error(error + " in: " + sql);
    }

    // A prepared statement's run, its parameters as text (null for SQL's NULL),
    // added to the message being built; its result is read at sync().
    void send(const char* name, std::initializer_list<const char*> parameters)
    {
        if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF && !PQenterPipelineMode(conn_))
            throw std::runtime_error(PQerrorMessage(conn_));
        const std::vector<const char*> values(parameters);
        if (!PQsendQueryPrepared(conn_, name, int(values.size()), values.data(), nullptr, nullptr, 0))
            throw std::runtime_error(PQerrorMessage(conn_));
        ++sent_;
    }
    // A statement without parameters (BEGIN, COMMIT) added to the message.
    void sendText(const char* sql)
    {
        if (PQpipelineStatus(conn_) == PQ_PIPELINE_OFF && !PQenterPipelineMode(conn_))
            throw std::runtime_error(PQerrorMessage(conn_));
        if (!PQsendQueryParams(conn_, sql, 0, nullptr, nullptr, nullptr, nullptr, 0))
            throw std::runtime_error(PQerrorMessage(conn_));
        ++sent_;
    }

    // Sends what send() added and reads every result back: the first column
    // of each statement's first row as a number (0 when it has none), in the
    // order they were sent. Throws the first error.
    std::vector<double> sync()
    {
        std::vector<double> firsts;
        firsts.reserve(sent_);
        if (!PQpipelineSync(conn_))
            throw std::runtime_error(PQerrorMessage(conn_));
        std::string error;
        for (int left = sent_; left > 0; --left) {
            while (PGresult* r = PQgetResult(conn_)) {
                const ExecStatusType status = PQresultStatus(r);
                if (status == PGRES_TUPLES_OK)
                    firsts.push_back(PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? std::atof(PQgetvalue(r, 0, 0)) : 0);
                else if (status == PGRES_COMMAND_OK)
                    firsts.push_back(0);
                else if (error.empty())
                    error = PQresultErrorMessage(r);
                PQclear(r);
            }
        }
        PGresult* end = PQgetResult(conn_);   // the sync's own
        PQclear(end);
        sent_ = 0;
        PQexitPipelineMode(conn_);
        if (!error.empty())
            throw std::runtime_error(error);
        return firsts;
    }

    // One prepared statement's run alone: its first row as text (empty
    // when it has none).
    std::vector<std::string> firstRow(const char* name, std::initializer_list<const char*> parameters)
    {
        const std::vector<const char*> values(parameters);
        PGresult* r = PQexecPrepared(conn_, name, int(values.size()), values.data(), nullptr, nullptr, 0);
        std::vector<std::string> row;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
            for (int c = 0; c < PQnfields(r); ++c)
                row.emplace_back(PQgetvalue(r, 0, c));
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw std::runtime_error(error);
        return row;
    }

    // One prepared statement's run alone: every row, each column as text.
    std::vector<std::vector<std::string>> rows(const char* name, std::initializer_list<const char*> parameters)
    {
        const std::vector<const char*> values(parameters);
        PGresult* r = PQexecPrepared(conn_, name, int(values.size()), values.data(), nullptr, nullptr, 0);
        std::vector<std::vector<std::string>> out;
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_TUPLES_OK) {
            out.resize(std::size_t(PQntuples(r)));
            for (int row = 0; row < PQntuples(r); ++row)
                for (int c = 0; c < PQnfields(r); ++c)
                    out[std::size_t(row)].emplace_back(PQgetvalue(r, row, c));
        }
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw std::runtime_error(error);
        return out;
    }

    // One prepared statement's run alone: the first column of its first row.
    double value(const char* name, std::initializer_list<const char*> parameters)
    {
        send(name, parameters);
        return sync().front();
    }

private:
    PGconn* conn_ = nullptr;
    int sent_ = 0;
    std::set<std::string> prepared_;
};

} // namespace bench
