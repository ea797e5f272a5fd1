#include "PgTestServer.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace testsupport {

namespace {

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

void runOnMaintenanceDatabase(db::pg::ServerName at, const std::string& sql)
{
    at.database = QStringLiteral("postgres");
    db::pg::Session(at, QStringLiteral("sa"), QString()).execute(sql);
}

// The databases this process made beside its own: clones and their originals.
QStringList& madeDatabases()
{
    static auto* made = new QStringList;   // still there when the exit handler reads it
    return *made;
}

void dropDatabaseOfThisProcess()
{
    try {
        if (const auto at = server()) {
            for (const QString& made : madeDatabases())
                runOnMaintenanceDatabase(*at, "DROP DATABASE IF EXISTS " + made.toStdString() + " WITH (FORCE)");
            runOnMaintenanceDatabase(*at, "DROP DATABASE IF EXISTS " + databaseOfThisProcess().toStdString()
                                              + " WITH (FORCE)");
        }
    } catch (...) {
        // a server already gone leaves nothing to drop
    }
}

} // namespace

std::optional<db::pg::ServerName> pgTestDatabase()
{
    static std::once_flag made;
    static std::optional<db::pg::ServerName> database;
    std::call_once(made, [] {
        auto at = server();
        if (!at)
            return;
        const std::string name = databaseOfThisProcess().toStdString();
        // A database an earlier process of the same id left goes first.
        runOnMaintenanceDatabase(*at, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        runOnMaintenanceDatabase(*at, "CREATE DATABASE " + name + " TEMPLATE korvex_template");
        std::atexit(dropDatabaseOfThisProcess);
        at->database = QString::fromStdString(name);
        database = at;
    });
    return database;
}

db::pg::ServerName pgClonedDatabase(const QString& kind, const std::function<void(const db::pg::ServerName&)>& prepare)
{
    static QHash<QString, QString> originals;   // by kind
    auto at = pgTestDatabase();
    if (!at)
        throw std::runtime_error("no PostgreSQL server for the tests (KORVEX_TEST_PGSERVER)");
    QString original = originals.value(kind);
    if (original.isEmpty()) {
        original = databaseOfThisProcess() + QStringLiteral("_o%1").arg(originals.size() + 1);
        runOnMaintenanceDatabase(*at, "DROP DATABASE IF EXISTS " + original.toStdString() + " WITH (FORCE)");
        runOnMaintenanceDatabase(*at, "CREATE DATABASE " + original.toStdString() + " TEMPLATE korvex_template");
        madeDatabases() << original;
        db::pg::ServerName made = *at;
        made.database = original;
        prepare(made);
        originals.insert(kind, original);
    }
    const QString clone = databaseOfThisProcess() + QStringLiteral("_c");
    runOnMaintenanceDatabase(*at, "DROP DATABASE IF EXISTS " + clone.toStdString() + " WITH (FORCE)");
    runOnMaintenanceDatabase(*at, "CREATE DATABASE " + clone.toStdString() + " TEMPLATE " + original.toStdString());
    if (!madeDatabases().contains(clone))
        madeDatabases() << clone;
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
