#include "PgTestServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QStringList>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace testsupport {

namespace {

// The tests log in as sa with no password of their own: libpq takes it from
// PGPASSFILE (DIR/pgpass of scripts/pg-server --throwaway DIR).
std::optional<db::pg::ServerName> server()
{
    const QString name = qEnvironmentVariable("KORVEX_TEST_PGSERVER");
    if (name.isEmpty())
        return std::nullopt;
    auto parsed = db::pg::networkedServer(name);
    if (!parsed)
        throw std::runtime_error("KORVEX_TEST_PGSERVER names no networked server: " + name.toStdString());
    return parsed;
}

QString databaseOfThisProcess() { return QStringLiteral("korvex_test_%1").arg(::getpid()); }

// The process's one session on the server's maintenance database, which
// makes and drops its databases: opened at the first need, and again when
// the server ended it.
db::pg::Session& maintenanceSession(db::pg::ServerName at)
{
    static std::unique_ptr<db::pg::Session> session;
    if (!session || session->lost()) {
        at.database = QStringLiteral("postgres");
        session.reset();
        session = std::make_unique<db::pg::Session>(at, QStringLiteral("sa"), QString());
    }
    return *session;
}

db::pg::Result runOnMaintenanceDatabase(const db::pg::ServerName& at, const std::string& sql,
                                        const std::vector<db::Value>& parameters = {})
{
    return maintenanceSession(at).execute(sql, parameters);
}

void dropMadeDatabases();

// The databases this process made: its own, clones and their originals;
// dropped at exit, by a handler set at the first one made (after the
// maintenance session, which so closes after it).
QStringList& madeDatabases()
{
    static auto* made = [] {
        std::atexit(dropMadeDatabases);
        return new QStringList;   // still there when the exit handler reads it
    }();
    return *made;
}

void dropMadeDatabases()
{
    try {
        if (const auto at = server())
            for (const QString& made : madeDatabases())
                runOnMaintenanceDatabase(*at, "DROP DATABASE IF EXISTS " + made.toStdString() + " WITH (FORCE)");
    } catch (...) {
        // a server already gone leaves nothing to drop
    }
}

// Makes a database of this process's as a copy of `original`, after
// dropping one of the name that an earlier process of the same id, or an
// earlier test of this one, left.
void makeDatabase(const db::pg::ServerName& at, const QString& name, const QString& original, const std::string& how = {})
{
    runOnMaintenanceDatabase(at, "DROP DATABASE IF EXISTS " + name.toStdString() + " WITH (FORCE)");
    runOnMaintenanceDatabase(at, "CREATE DATABASE " + name.toStdString() + " TEMPLATE " + original.toStdString() + how);
    if (!madeDatabases().contains(name))
        madeDatabases() << name;
}

} // namespace

bool pgTestServerGiven()
{
    static const bool given = server().has_value();
    return given;
}

std::optional<db::pg::ServerName> pgTestDatabase()
{
    static std::once_flag made;
    static std::optional<db::pg::ServerName> database;
    std::call_once(made, [] {
        auto at = server();
        if (!at)
            return;
        makeDatabase(*at, databaseOfThisProcess(), QStringLiteral("korvex_template"));
        at->database = databaseOfThisProcess();
        database = at;
    });
    return database;
}

namespace {

// The run whose test processes share the originals of their clones
// (KORVEX_TEST_PGSHARED, set by a run on a server thrown away after it).
QString sharedRun() { return qEnvironmentVariable("KORVEX_TEST_PGSHARED"); }

// The original of a kind that every process of the shared run clones: made
// once, by the first process that asks, under a name of its own renamed when
// ready, while the others wait on an advisory lock of that name; left to
// the server, which the run throws away.
QString sharedOriginal(const db::pg::ServerName& at, const QString& kind,
                       const std::function<void(const db::pg::ServerName&)>& prepare)
{
    const QByteArray digest = QCryptographicHash::hash((sharedRun() + QLatin1Char('|') + kind).toUtf8(),
                                                       QCryptographicHash::Sha1);
    const QString name = QStringLiteral("korvex_shared_") + QString::fromLatin1(digest.toHex().left(16));
    std::int64_t key = 0;
    std::memcpy(&key, digest.constData(), sizeof key);
    db::pg::Session& session = maintenanceSession(at);
    session.execute("SELECT pg_advisory_lock($1)", {db::Value(key)});
    try {
        if (session.execute("SELECT 1 FROM pg_database WHERE datname = $1", {name}).rows.empty()) {
            const std::string part = name.toStdString() + "_part";
            session.execute("DROP DATABASE IF EXISTS " + part + " WITH (FORCE)");
            session.execute("CREATE DATABASE " + part + " TEMPLATE korvex_template");
            db::pg::ServerName made = at;
            made.database = QString::fromStdString(part);
            prepare(made);
            session.execute("ALTER DATABASE " + part + " RENAME TO " + name.toStdString());
        }
    } catch (...) {
        session.execute("SELECT pg_advisory_unlock($1)", {db::Value(key)});
        throw;
    }
    session.execute("SELECT pg_advisory_unlock($1)", {db::Value(key)});
    return name;
}

// How a clone is copied: with the server not waiting for the disk (a test
// run's throwaway server), file by file, whose checkpoints then cost
// little; otherwise through the write-ahead log, the server's default.
std::string cloneStrategy(const db::pg::ServerName& at)
{
    static const std::string strategy = [&] {
        const auto fsync = runOnMaintenanceDatabase(at, "SHOW fsync");
        return !fsync.rows.empty() && fsync.rows.front().front().toString() == QLatin1String("off")
                   ? std::string(" STRATEGY FILE_COPY")
                   : std::string();
    }();
    return strategy;
}

} // namespace

db::pg::ServerName pgClonedDatabase(const QString& kind, const std::function<void(const db::pg::ServerName&)>& prepare)
{
    static QHash<QString, QString> originals;   // by kind
    auto at = server();
    if (!at)
        throw std::runtime_error("no PostgreSQL server for the tests (KORVEX_TEST_PGSERVER)");
    QString original = originals.value(kind);
    if (original.isEmpty() && !sharedRun().isEmpty()) {
        original = sharedOriginal(*at, kind, prepare);
        originals.insert(kind, original);
    } else if (original.isEmpty()) {
        original = databaseOfThisProcess() + QStringLiteral("_o%1").arg(originals.size() + 1);
        makeDatabase(*at, original, QStringLiteral("korvex_template"));
        db::pg::ServerName made = *at;
        made.database = original;
        prepare(made);
        originals.insert(kind, original);
    }
    const QString clone = databaseOfThisProcess() + QStringLiteral("_c");
    makeDatabase(*at, clone, original, cloneStrategy(*at));
    at->database = clone;
    return *at;
}

std::unique_ptr<db::pg::Session> pgTestSession()
{
    const auto at = pgTestDatabase();
    if (!at)
        throw std::runtime_error("no PostgreSQL server for the tests (KORVEX_TEST_PGSERVER)");
    return std::make_unique<db::pg::Session>(*at, QStringLiteral("sa"), QString());
}

} // namespace testsupport
