#include "platform/db/SqliteError.h"
#include "platform/db/pg/PgServerCommands.h"

#include "platform/db/Server.h"
#include "platform/db/pg/PgTables.h"

#include <chrono>
#include <thread>

// Functions.sql, compiled in by the build.
QString postgresServerFunctions();

namespace db::pg {

namespace {

// Sessions of this server database other than the caller's that have the
// database as their application name (Use sets it). A session a program has
// just closed leaves the server's list a moment later (its server process
// ends on its own time): those still there are looked for again for a short
// while, the list read afresh each time (a transaction otherwise keeps the
// one it read first).
std::int64_t otherSessionsIn(Session& session, const QString& schema)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        const std::int64_t sessions =
            session
                .execute("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                         "AND pid <> pg_backend_pid() AND lower(application_name) = $1",
                         {schema})
                .rows.front().front().toInt();
        if (sessions == 0 || std::chrono::steady_clock::now() >= giveUp)
            return sessions;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        session.execute("SELECT pg_stat_clear_snapshot()");
    }
}

} // namespace

void prepareServerDatabase(Session& session)
{
    session.runScript(postgresServerFunctions().toStdString());
}

QString schemaOf(const QString& database)
{
    if (Server::isMsdb(database))   // master is MSDB, as on the embedded server
        return QStringLiteral("msdb");
    Server::checkDatabaseName(database);
    return database.toLower();
}

bool databaseExists(Session& session, const QString& database)
{
    return !session.execute("SELECT 1 FROM pg_namespace WHERE nspname = $1", {schemaOf(database)}).rows.empty();
}

void requireDatabase(Session& session, const QString& database)
{
    if (!databaseExists(session, database))
        throw serverError(ServerError::DatabaseMissing, {database});
}

void createDatabase(Session& session, const QString& database)
{
    if (databaseExists(session, database))
        throw serverError(ServerError::DatabaseExists, {database});
    session.execute(("CREATE SCHEMA " + quoted(schemaOf(database))).toStdString());
}

void dropDatabase(Session& session, const QString& database)
{
    const QString schema = schemaOf(database);
    if (!databaseExists(session, database))
        throw serverError(ServerError::NoDrop, {database});
    if (otherSessionsIn(session, schema) > 0)
        throw serverError(ServerError::DropInUse, {database});
    session.execute(("DROP SCHEMA " + quoted(schema) + " CASCADE").toStdString());
}

void use(Session& session, const QString& database)
{
    requireDatabase(session, database);
    const QString schema = schemaOf(database);
    session.execute("SELECT set_config('search_path', $1, false), set_config('application_name', $2, false)",
                    {quoted(schema) + QStringLiteral(", public"), schema});
}

Result who(Session& session, const QString& onlyLogin)
{
    std::string sql =
        "SELECT pid AS spid, 0 AS ecid, CASE state WHEN 'active' THEN 'runnable' ELSE 'sleeping' END AS status, "
        "usename AS loginame, coalesce(client_hostname, host(client_addr), '') AS hostname, "
        "coalesce((pg_blocking_pids(pid))[1], 0) AS blk, application_name AS dbname, "
        "CASE state WHEN 'active' THEN 'SELECT' ELSE 'AWAITING COMMAND' END AS cmd "
        "FROM pg_stat_activity WHERE datname = current_database() AND backend_type = 'client backend'";
    std::vector<Value> parameters;
    if (!onlyLogin.isEmpty()) {
        sql += " AND lower(usename) = lower($1::text)";
        parameters.push_back(onlyLogin);
    }
    return session.execute(sql + " ORDER BY pid", parameters);
}

void kill(Session& session, std::int64_t spid)
{
    if (spid == session.processId())
        throw serverError(ServerError::KillSelf);
    const Result ended = session.execute(
        "SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE pid = $1::integer AND datname = current_database()",
        {spid});
    if (ended.rows.empty() || !ended.rows.front().front().toBool())
        throw serverError(ServerError::NoProcess, {QString::number(spid)});
}

} // namespace db::pg
