// Logins on a PostgreSQL server: roles that log in with their passwords, use
// the databases granted to them, and do server-level work only as system
// administrators. Needs KORVEX_TEST_PGSERVER.

#include "DbFixture.h"
#include "support/PgTestServer.h"

#include "platform/db/Rows.h"
#include "platform/db/ServerMessages.h"
#include "platform/db/pg/PgLogins.h"

#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using db::ErrorCode;
using dbtest::errorOf;

class PostgresLogins : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVEX_REQUIRE_PGSERVER();
        admin = testsupport::pgTestSession();
        admin->execute("DROP SCHEMA IF EXISTS acc1, acc2, acc7 CASCADE");
        auto sa = connectAs(QStringLiteral("sa"), QString(), QString());
        sa->execute(QStringLiteral("Create Database Acc1"));
        sa->execute(QStringLiteral("Create Database Acc2"));
        // Roles belong to the whole server: each test process has its own.
        const QString suffix = QString::number(::getpid());
        clerk = "clerk" + suffix;
        auditor = "auditor" + suffix;
        boss = "boss" + suffix;
    }
    void TearDown() override
    {
        if (!admin)
            return;
        for (const QString& login : {clerk, auditor, boss}) {
            // A closed connection's server process may still be ending.
            for (int i = 0; i < 100; ++i) {
                const db::pg::Result left = admin->execute(
                    "SELECT 1 FROM pg_stat_activity WHERE usename::text = $1::text", {login.toLower()});
                if (left.rows.empty())
                    break;
                QThread::msleep(50);
            }
            try {
                db::pg::dropLogin(*admin, login);
            } catch (const db::Error&) {
            }
        }
        // The process's other tests find the server as it was.
        admin->runScript("DROP SCHEMA IF EXISTS acc1, acc2, acc7 CASCADE; DROP TABLE IF EXISTS msdb.registry; "
                         "DELETE FROM msdb.__columns WHERE tbl = 'Registry'");
    }
    std::unique_ptr<db::Connection> connectAs(const QString& user, const QString& password, const QString& catalog)
    {
        auto c = std::make_unique<db::Connection>();
        c->setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;User ID=%1;Password=%2;%3Data Source=%4")
                                   .arg(user, password, catalog.isEmpty() ? QString() : "Initial Catalog=" + catalog + ";",
                                        testsupport::pgTestDatabase()->text()));
        c->setCommandTimeout(5);
        c->open();
        return c;
    }
    static db::Value scalar(db::Connection& c, const QString& sql) { return db::query(c, sql)->rows.front().front(); }

    std::unique_ptr<db::pg::Session> admin;
    QString clerk, auditor, boss;
};

TEST_F(PostgresLogins, APlainLoginReachesOnlyItsDatabasesAndNothingServerLevel)
{
    db::pg::setLogin(*admin, clerk, "pw1");
    db::pg::setDefaultDatabase(*admin, clerk, "Acc1");
    db::pg::setLogin(*admin, auditor, "pw2");
    db::pg::grantDatabase(*admin, auditor, "Acc2");
    db::pg::setLogin(*admin, boss, "pw3");
    db::pg::setSysadmin(*admin, boss, true);
    // Tables made after the grants are the grantees' too.
    auto sa = connectAs("sa", QString(), "Acc2");
    sa->execute("Create Table T(N int)");
    sa->execute("insert into T values(2)");
    sa->execute("Create Table MSDB.dbo.Registry(Name varchar(20))");

    struct Open { QString user; const char* password; QString catalog; std::optional<QString> database; };
    const std::vector<Open> opens = {
        {clerk, "pw1", QString(), QString("Acc1")},          // the default database
        {clerk, "pw1", "Acc1", QString("Acc1")},
        {clerk.toUpper(), "pw1", "ACC1", QString("ACC1")},   // login names compare case-insensitively
        {clerk, "pw1", "Acc2", std::nullopt},
        {clerk, "PW1", "Acc1", std::nullopt},                // passwords do not
        {clerk, "pw1", "MSDB", QString("MSDB")},             // the server's registry
        {auditor, "pw2", "Acc2", QString("Acc2")},
        {auditor, "pw2", "Acc1", std::nullopt},
        {auditor, "pw2", QString(), QString("MSDB")},
        {boss, "pw3", "Acc2", QString("Acc2")},
    };
    for (const auto& o : opens) {
        SCOPED_TRACE((o.user + " " + o.password + " " + o.catalog).toStdString());
        std::unique_ptr<db::Connection> c;
        const auto error = errorOf([&] { c = connectAs(o.user, o.password, o.catalog); });
        EXPECT_EQ(error.has_value(), !o.database.has_value());
        if (o.database)
            EXPECT_EQ(c->currentDatabase(), *o.database);
    }
    EXPECT_EQ(errorOf([&] { connectAs(clerk, "wrong", "Acc1"); }), ErrorCode::LoginFailed);

    auto clerkAt = connectAs(clerk, "pw1", "Acc1");
    EXPECT_NO_THROW(clerkAt->execute("Select * From MSDB.dbo.Registry"));
    QTemporaryDir dir;
    const QString backup = dir.path() + "/x.bak";
    const QString saSpid = QString::number(sa->sessionId());
    for (const QString& text : {QString("select N from Acc2.dbo.T"), QString("Use Acc2"), "Kill " + saSpid,
                                "BackUp DataBase Acc1 To Disk='" + backup + "'", QString("Drop Database Acc2"),
                                QString("Create Database Acc9"), "Restore Database Acc2 From Disk='" + backup + "'",
                                "Restore FileListOnly From Disk='" + backup + "'", QString("Exec Acc2.dbo.sp_who")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(errorOf([&] { clerkAt->execute(text); }), ErrorCode::General);
    }
    EXPECT_NO_THROW(sa->execute("select 1")) << "sa's session was not killed";
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_EQ(scalar(*sa, "select count(*) from T").toInt(), 1);

    const db::Result who = *db::query(*clerkAt, "exec sp_who");
    ASSERT_FALSE(who.rows.empty());
    for (const auto& row : who.rows)
        EXPECT_EQ(row[3].toString(), clerk.toLower()) << "other logins' sessions are not shown";

    // A system administrator who is no superuser: every database, backups, and Kill.
    auto bossAt = connectAs(boss, "pw3", "Acc1");
    EXPECT_EQ(scalar(*bossAt, "select N from Acc2.dbo.T").toInt(), 2);
    EXPECT_NO_THROW(bossAt->execute("BackUp DataBase Acc2 To Disk='" + backup + "'"));
    dbtest::takeAsAccountTemplate(backup);
    EXPECT_NO_THROW(bossAt->execute("Restore Database Acc7 From Disk='" + backup + "'"));
    EXPECT_EQ(scalar(*sa, "select N from Acc7.dbo.T").toInt(), 2);
    auto auditorAt = connectAs(auditor, "pw2", "Acc2");
    EXPECT_EQ(scalar(*auditorAt, "select N from T").toInt(), 2);
    EXPECT_GT(db::query(*bossAt, "exec sp_who")->rows.size(), 2u) << "an administrator sees every session";
    bossAt->execute("Kill " + QString::number(auditorAt->sessionId()));
    EXPECT_EQ(errorOf([&] { auditorAt->execute("select N from T"); }), ErrorCode::ConnectionLost);

    db::pg::setSysadmin(*admin, boss, false);
    // sa is always an administrator: the server is never left without one.
    const auto saAdministers = [&] {
        return admin->execute("SELECT pg_has_role('sa', 'korvex_sysadmin', 'MEMBER')").rows.front().front().toBool();
    };
    try {
        db::pg::setSysadmin(*admin, QStringLiteral("sa"), false);
        ADD_FAILURE() << "sa's role was taken";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("始终是系统管理员"))) << e.message().toStdString();
    }
    EXPECT_TRUE(saAdministers());
    auto demoted = connectAs(boss, "pw3", "MSDB");
    EXPECT_EQ(errorOf([&] { demoted->execute("Drop Database Acc7"); }), ErrorCode::General);
    EXPECT_EQ(errorOf([&] { demoted->execute("select N from Acc2.dbo.T"); }), ErrorCode::General);

    db::pg::grantDatabase(*admin, auditor, "Acc2", false);
    EXPECT_EQ(errorOf([&] { connectAs(auditor, "pw2", "Acc2"); }), ErrorCode::General) << "a revoked grant";
    db::pg::setLogin(*admin, auditor, "new2");
    EXPECT_EQ(errorOf([&] { connectAs(auditor, "pw2", QString()); }), ErrorCode::LoginFailed) << "the old password";
    EXPECT_NO_THROW(connectAs(auditor, "new2", QString()));

    // A login with a session is not dropped; an unknown one is named.
    EXPECT_EQ(errorOf([&] { db::pg::dropLogin(*admin, clerk); }), ErrorCode::General);
    EXPECT_EQ(errorOf([&] { db::pg::dropLogin(*admin, "nobody" + clerk); }), ErrorCode::General);
}

} // namespace

namespace {

// A login's name and password as the login functions take them: a name the
// server keeps for itself is refused, and no failure shows the password or
// the statement that would hold it.
TEST_F(PostgresLogins, TheLoginFunctionsRefuseReservedNamesAndNeverShowAPassword)
{
    const QString password = QStringLiteral("Secret-pw-1");
    for (const char* name : {"current_user", "session_user", "current_role", "public", "none", "pg_korvex", "korvex_extra",
                             "postgres"}) {
        SCOPED_TRACE(name);
        for (const bool hashed : {false, true}) {
            const QString value = hashed ? admin->passwordVerifier(QString::fromLatin1(name), password) : password;
            try {
                admin->runScript(QStringLiteral("SELECT korvex_admin.set_login('%1', '%2')").arg(QString::fromLatin1(name), value).toStdString());
                ADD_FAILURE() << "taken";
            } catch (const db::Error& e) {
                EXPECT_FALSE(e.message().contains(password)) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(QStringLiteral("SCRAM-SHA-256$"))) << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive)) << e.message().toStdString();
            }
        }
        EXPECT_TRUE(errorOf([&] { db::pg::setLogin(*admin, QString::fromLatin1(name), password); }).has_value());
    }
    // Through the layer, a name the server keeps or would cut short is
    // refused in the user's words, naming it.
    for (const QString& name : {QStringLiteral("public"), QStringLiteral("pg_korvex"), QString(64, QLatin1Char('k'))}) {
        SCOPED_TRACE(name.toStdString());
        try {
            db::pg::setLogin(*admin, name, password);
            ADD_FAILURE() << "taken";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), db::serverMessage(db::ServerError::ReservedLogin, {name})) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(admin->execute("SELECT 1 FROM pg_roles WHERE rolname IN ('pg_korvex', 'korvex_extra', 'none')").rows.empty());

    // A login made through the layer: the server keeps a verifier, and the
    // password logs in. It may hold no more connections than leave room for
    // sa and the other logins' desks (a quarter of the server's, ten at
    // least); sa keeps no such limit.
    db::pg::setLogin(*admin, clerk, password);
    EXPECT_NO_THROW(connectAs(clerk, password, QString()));
    const auto limits = admin->execute(
        "SELECT r.rolconnlimit, current_setting('max_connections')::int - current_setting('superuser_reserved_connections')::int, "
        "s.rolconnlimit FROM pg_roles r, pg_roles s WHERE r.rolname = $1::text AND s.rolname = 'sa'", {clerk.toLower()}).rows.front();
    const int limit = limits[0].toInt(), usable = limits[1].toInt();
    EXPECT_GE(limit, 1);
    EXPECT_LE(limit, usable - std::max(10, usable / 4));
    EXPECT_EQ(limits[2].toInt(), -1) << "sa's connections are limited";
    const QString verifier = admin->passwordVerifier(clerk.toLower(), password);
    EXPECT_TRUE(verifier.startsWith(QStringLiteral("SCRAM-SHA-256$"))) << verifier.toStdString();
    EXPECT_FALSE(verifier.contains(password));
}

} // namespace

namespace {

// What the server itself lets a login do when it reaches it with its own
// client, past the layer: the program's logins, sa included, are no
// superusers, read no password, run no program and read no file on the
// server, take no role of the server's own, and a login reads only the
// databases granted to it.
TEST_F(PostgresLogins, TheServerKeepsEveryLoginToWhatItIsGranted)
{
    db::pg::setLogin(*admin, clerk, "pw1");
    db::pg::grantDatabase(*admin, clerk, "Acc1");
    auto sa = connectAs("sa", QString(), "Acc2");
    sa->execute("Create Table T(N int)");
    sa->execute("insert into T values(2)");
    sa->execute("Create Table Acc1.dbo.T1(N int)");
    sa->execute("Create Table MSDB.dbo.Registry(Name varchar(20))");
    db::pg::Session clerkAt(*testsupport::pgTestDatabase(), clerk.toLower(), QStringLiteral("pw1"));

    const std::vector<std::pair<const char*, db::pg::Session*>> logins = {{"sa", admin.get()}, {"clerk", &clerkAt}};
    for (const auto& [name, session] : logins) {
        SCOPED_TRACE(name);
        const auto me = session->execute("SELECT session_user::text, r.rolsuper, r.rolcreaterole FROM pg_roles r "
                                          "WHERE r.rolname = session_user").rows.front();
        EXPECT_FALSE(me[1].toBool()) << "a superuser";
        EXPECT_FALSE(me[2].toBool()) << "may create roles";
        const std::string self = me[0].toString().toStdString();
        for (const std::string& text :
             {std::string("SELECT rolname, rolpassword FROM pg_authid"), std::string("SELECT * FROM pg_shadow"),
              std::string("COPY (SELECT 1) TO PROGRAM 'true'"), std::string("COPY msdb.registry FROM '/etc/passwd'"),
              std::string("SELECT pg_read_file('PG_VERSION')"), std::string("SELECT pg_ls_dir('.')"),
              "GRANT pg_execute_server_program TO " + self, "GRANT pg_read_server_files TO " + self,
              "ALTER ROLE " + self + " SUPERUSER", "ALTER ROLE " + self + " CREATEROLE", std::string("SET ROLE postgres"),
              std::string("CREATE ROLE intruder LOGIN PASSWORD 'x'"), std::string("ALTER ROLE postgres PASSWORD 'x'"),
              std::string("SELECT korvex_admin.set_login('postgres', 'x')"),
              std::string("SELECT korvex_admin.set_sysadmin('korvex_login', true)"),
              std::string("SELECT korvex_admin.keep_setting('postgres', 'databases', 'acc1')"),
              std::string("SELECT korvex_admin.drop_login('sa')")}) {
            SCOPED_TRACE(text);
            EXPECT_TRUE(errorOf([&] { session->execute(text); }).has_value());
        }
    }

    // The clerk: its granted database and MSDB, nothing else; not even the
    // functions that change logins.
    EXPECT_EQ(clerkAt.execute("SELECT count(*) FROM acc1.t1").rows.front().front().toInt(), 0);
    // The account registry: every login reads it, only an administrator writes it.
    EXPECT_NO_THROW(sa->execute("Insert Into MSDB.dbo.Registry(Name) Values('kept')"));
    EXPECT_EQ(clerkAt.execute("SELECT count(*) FROM msdb.registry").rows.front().front().toInt(), 1);
    for (const std::string& text : {std::string("INSERT INTO msdb.registry VALUES ('x')"),
                                    std::string("UPDATE msdb.registry SET name = 'x'"), std::string("DELETE FROM msdb.registry"),
                                    std::string("TRUNCATE msdb.registry"), std::string("DELETE FROM msdb.__columns")}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(errorOf([&] { clerkAt.execute(text); }).has_value());
    }
    EXPECT_EQ(scalar(*sa, "Select Name From MSDB.dbo.Registry").toString().trimmed(), QStringLiteral("kept"));
    for (const std::string& text : {std::string("SELECT * FROM acc2.t"), std::string("SELECT * FROM acc2.__columns"),
                                    "SELECT korvex_admin.set_sysadmin('" + clerk.toLower().toStdString() + "', true)",
                                    std::string("SELECT korvex_admin.set_login('sa', 'x')"), std::string("CREATE SCHEMA acc9")}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(errorOf([&] { clerkAt.execute(text); }).has_value());
    }
    // MSDB is the logins' and no one else's.
    const auto publicRights = admin->execute(
        "SELECT has_schema_privilege('public', 'msdb', 'USAGE'), has_table_privilege('public', 'msdb.__columns', "
        "'SELECT, INSERT, UPDATE, DELETE'), has_table_privilege('public', 'msdb.registry', 'SELECT, INSERT')").rows.front();
    for (const auto& right : publicRights)
        EXPECT_FALSE(right.toBool());
}

// A login of one account cannot hold back the saves of another: the write
// lock of an account is one only a login that may write it can take. The
// lock a login of another account takes by any means the server offers
// it leaves the account's saves alone, and the account's own desks still
// wait for each other.
TEST_F(PostgresLogins, OnlyALoginOfTheAccountCanHoldItsWriteLock)
{
    db::pg::setLogin(*admin, clerk, "pw1");
    db::pg::grantDatabase(*admin, clerk, "Acc1");
    db::pg::setLogin(*admin, auditor, "pw2");
    db::pg::grantDatabase(*admin, auditor, "Acc2");
    auto sa = connectAs("sa", QString(), "Acc1");
    sa->execute("Create Table T(N int)");
    sa->execute("insert into T values(1)");

    db::pg::Session intruder(*testsupport::pgTestDatabase(), auditor.toLower(), QStringLiteral("pw2"));
    intruder.execute("SELECT pg_advisory_lock(27510, hashtext('acc1'))");
    intruder.execute("SELECT pg_advisory_lock(hashtext('acc1'))");
    intruder.execute("BEGIN");
    EXPECT_TRUE(errorOf([&] { intruder.execute("LOCK TABLE acc1.__columns IN ACCESS SHARE MODE"); }).has_value());
    intruder.execute("ROLLBACK");

    auto desk = connectAs(clerk, "pw1", "Acc1");
    desk->setCommandTimeout(2);
    desk->beginTrans();
    EXPECT_NO_THROW(desk->execute("Update T Set N=N+1"));
    desk->commitTrans();
    EXPECT_EQ(scalar(*sa, "Select N From T").toInt(), 2);

    // Two desks of the account: the second waits for the first's write.
    auto other = connectAs(clerk, "pw1", "Acc1");
    other->setCommandTimeout(1);
    desk->beginTrans();
    desk->execute("Update T Set N=N+1");
    EXPECT_EQ(errorOf([&] {
                  other->beginTrans();
                  other->execute("Update T Set N=N+1");
              }),
              ErrorCode::Timeout);
    if (other->inTransaction())
        other->rollbackTrans();
    desk->commitTrans();
    other->beginTrans();
    other->execute("Update T Set N=N+1");
    other->commitTrans();
    EXPECT_EQ(scalar(*sa, "Select N From T").toInt(), 4);
}

} // namespace
