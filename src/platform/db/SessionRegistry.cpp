/*
 * Keeps one row per session in the __sessions table of the schema the caller names, and builds the
 * query that lists them. Adding a session yields its spid, which then keys the change of its
 * database name, the test for a kill mark and the removal. Killing only writes a mark, so it takes
 * effect when somebody reads it. The table is created on demand when a session is added or killed
 * or the dead ones are removed; the other calls rely on it being there.
 */
#include "platform/db/SessionRegistry.h"

#include "platform/db/Connection.h"
#include "platform/db/Server.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <cerrno>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

namespace db {

namespace {

void ensureTable(sqlite3* handle, const QString& schema)
{
    // AUTOINCREMENT keeps the spid of a deleted session from being given out again, so an old spid
    // cannot point at a newer session.
    execSql(handle, QStringLiteral("CREATE TABLE IF NOT EXISTS %1.__sessions(spid INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "pid INTEGER NOT NULL, hostname TEXT, loginame TEXT, dbname TEXT, program TEXT, "
                                   "login_time TEXT, killed INTEGER NOT NULL DEFAULT 0)")
                        .arg(quoteIdentifier(schema)));
}

struct SessionStatement {
    SessionStatement(sqlite3* handle, const QString& sql) : handle_(handle)
    {
        const int rc = sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &st, nullptr);
        if (rc != SQLITE_OK)
            throwSqliteError(handle, rc);
    }
    ~SessionStatement() { sqlite3_finalize(st); }
    void bind(int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // The UTF-8 buffer dies when this method returns, so SQLITE_TRANSIENT makes SQLite take
        // its own copy for the later step.
        sqlite3_bind_text(st, i, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
    }
    void bind(int i, std::int64_t v) { sqlite3_bind_int64(st, i, v); }
    int step()
    {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throwSqliteError(handle_, rc);
        return rc;
    }
    sqlite3* handle_;
    sqlite3_stmt* st = nullptr;
};

} // namespace

std::int64_t SessionRegistry::add(sqlite3* handle, const QString& schema, const QString& login, const QString& database)
{
    ensureTable(handle, schema);
    SessionStatement st(handle, QStringLiteral("INSERT INTO %1.__sessions(pid,hostname,loginame,dbname,program,login_time) "
                                        "VALUES(?,?,?,?,?,?)").arg(quoteIdentifier(schema)));
    st.bind(1, static_cast<std::int64_t>(::getpid()));
    st.bind(2, QSysInfo::machineHostName());
    st.bind(3, login);
    st.bind(4, database);
    st.bind(5, QCoreApplication::instance() ? QCoreApplication::applicationName() : QStringLiteral("korvex"));
    st.bind(6, Server::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    st.step();
    // spid is an INTEGER PRIMARY KEY and therefore the rowid, so the last insert on this handle
    // gives the new spid.
    return sqlite3_last_insert_rowid(handle);
}

void SessionRegistry::setDatabase(sqlite3* handle, const QString& schema, std::int64_t spid, const QString& database)
{
    SessionStatement st(handle, QStringLiteral("UPDATE %1.__sessions SET dbname=? WHERE spid=?").arg(quoteIdentifier(schema)));
    st.bind(1, database);
    st.bind(2, spid);
    st.step();
}

void SessionRegistry::remove(sqlite3* handle, const QString& schema, std::int64_t spid)
{
    SessionStatement st(handle, QStringLiteral("DELETE FROM %1.__sessions WHERE spid=?").arg(quoteIdentifier(schema)));
    st.bind(1, spid);
    st.step();
}

bool SessionRegistry::isKilled(sqlite3* handle, const QString& schema, std::int64_t spid)
{
    SessionStatement st(handle, QStringLiteral("SELECT killed FROM %1.__sessions WHERE spid=?").arg(quoteIdentifier(schema)));
    st.bind(1, spid);
    if (st.step() != SQLITE_ROW)
        return true;   // our row is gone: somebody ended the session
    return sqlite3_column_int(st.st, 0) != 0;
}

void SessionRegistry::kill(sqlite3* handle, const QString& schema, std::int64_t spid, std::int64_t self)
{
    if (spid == self)
        throw serverError(ServerError::KillSelf);
    // Rows of ended processes go first, so killing one of them on this host reports NoProcess
    // instead of marking a dead row.
    removeDeadSessions(handle, schema);
    SessionStatement st(handle, QStringLiteral("UPDATE %1.__sessions SET killed=1 WHERE spid=?").arg(quoteIdentifier(schema)));
    st.bind(1, spid);
    st.step();
    // SQLite counts matched rows even when the value stays the same: marking a session twice still
    // gives 1, and 0 means there is no such spid.
    if (sqlite3_changes(handle) == 0)
        throw serverError(ServerError::NoProcess, {QString::number(spid)});
}

void SessionRegistry::removeDeadSessions(sqlite3* handle, const QString& schema)
{
    ensureTable(handle, schema);
    std::vector<std::int64_t> dead;
    {
        // A pid means something only on its own machine, so rows of other hosts are left alone.
        SessionStatement st(handle, QStringLiteral("SELECT spid, pid FROM %1.__sessions WHERE hostname=?").arg(quoteIdentifier(schema)));
        st.bind(1, QSysInfo::machineHostName());
        while (st.step() == SQLITE_ROW) {
            const auto pid = static_cast<pid_t>(sqlite3_column_int64(st.st, 1));
            // Signal 0 sends nothing and only probes the pid. EPERM also fails but shows that the
            // process exists, so just ESRCH counts as dead.
            if (::kill(pid, 0) != 0 && errno == ESRCH)
                dead.push_back(sqlite3_column_int64(st.st, 0));
        }
    }
    // The inner block has finalized the SELECT by now, so no row is deleted under a running scan.
    for (std::int64_t spid : dead)
        remove(handle, schema, spid);
}

QString SessionRegistry::whoQuery(const QString& schema, const QString& onlyLogin)
{
    const QString where = onlyLogin.isEmpty() ? QString() : QStringLiteral("WHERE loginame=%1 COLLATE NOCASE ").arg(quoted(onlyLogin));
    // One arg call fills both places, so a %1 inside a login name is not taken for a placeholder.
    return QStringLiteral("SELECT spid, 0 AS ecid, CASE killed WHEN 0 THEN 'sleeping' ELSE 'killed' END AS status, "
                          "loginame, hostname, 0 AS blk, dbname, 'AWAITING COMMAND' AS cmd "
                          "FROM %1.__sessions %2ORDER BY spid").arg(quoteIdentifier(schema), where);
}

} // namespace db
