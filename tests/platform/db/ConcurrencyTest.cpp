// Several programs on one server: locks waited for as the time-out says,
// deadlocks broken at once, logins changed together, and Kill reaching a
// session that idles in a transaction or runs a long statement.
#include "ChildProcess.h"
#include "DbFixture.h"

#include "platform/db/SessionWatcher.h"
#include "platform/db/tsql/Translator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <future>
#include <thread>
#include <unistd.h>

namespace dbtest {
namespace {

using db::ErrorCode;

class Concurrency : public DbFixture {};

QString childSetting(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

std::unique_ptr<db::Connection> childConnection(const QString& catalog, int timeoutSeconds)
{
    auto c = std::make_unique<db::Connection>();
    c->setConnectionString("Provider=SQLOLEDB.1;Password=;User ID=sa;Initial Catalog=" + catalog + ";Data Source=.");
    c->setCommandTimeout(timeoutSeconds);
    c->open();
    return c;
}

// The children of the tests below; each skips unless started by one.
class ConcurrencyChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QByteArray folder = qgetenv("KORVEX_DB_CHILD_FOLDER");
        if (folder.isEmpty())
            GTEST_SKIP() << "runs only as a child of the Concurrency tests";
        db::Server::setProgramFolder(QString::fromLocal8Bit(folder));
    }
};

// Adds a login and grants it databases one change at a time.
TEST_F(ConcurrencyChild, GrantsDatabases)
{
    const QString login = childSetting("KORVEX_LOGIN");
    const int count = childSetting("KORVEX_COUNT").toInt();
    auto server = db::Server::forName(".");
    server->setLogin(login, "pw-" + login);
    for (int i = 0; i < count; ++i)
        server->grantDatabase(login, QStringLiteral("Db%1").arg(i));
    report("DONE");
}

// Inside its transaction, says it holds its lock, waits until told, then
// runs `second` and commits; a failure is followed by the rollback a
// document frame runs in its handler.
void holdThenFinish(db::Connection& c, const QString& second)
{
    report("HOLDING");
    while (!QFile::exists(childSetting("KORVEX_GO")))
        QThread::msleep(5);
    QElapsedTimer timer;
    timer.start();
    try {
        c.execute(second);
        c.commitTrans();
        report(QStringLiteral("COMMITTED %1").arg(timer.elapsed()));
    } catch (const db::Error& e) {
        report(QStringLiteral("FAILED %1 %2 %3").arg(e.nativeError()).arg(timer.elapsed()).arg(e.message()));
        try {
            c.rollbackTrans();
        } catch (const db::Error& e) {
            report("ROLLBACK " + e.message());
        }
    }
}

// Holds its account's write lock, then wants the other account's.
TEST_F(ConcurrencyChild, WantsTheOtherAccount)
{
    auto c = childConnection(childSetting("KORVEX_MINE"), 20);
    const QString other = childSetting("KORVEX_OTHER");
    c->execute("select count(*) from " + other + ".dbo.T");
    c->beginTrans();
    c->execute("insert into T values(1)");
    holdThenFinish(*c, "insert into " + other + ".dbo.T values(2)");
}

// Runs KORVEX_FIRST in a transaction, then, once told, KORVEX_SECOND.
TEST_F(ConcurrencyChild, TakesTwoLocksInTurn)
{
    auto c = childConnection(childSetting("KORVEX_MINE"), 20);
    c->beginTrans();
    c->execute(childSetting("KORVEX_FIRST"));
    holdThenFinish(*c, childSetting("KORVEX_SECOND"));
}

// Writes its account and MSDB in one transaction, again and again.
TEST_F(ConcurrencyChild, WritesAccountAndMsdb)
{
    const QString account = childSetting("KORVEX_MINE");
    auto c = childConnection(account, 30);
    int failures = 0;
    for (int i = 0; i < childSetting("KORVEX_COUNT").toInt(); ++i) {
        try {
            c->beginTrans();
            c->execute("insert into T values(" + QString::number(i) + ")");
            c->execute("insert into MSDB.dbo.Registry(Account, Name) values('" + account + "', 'n' + '" + QString::number(i) + "')");
            c->commitTrans();
        } catch (const db::Error& e) {
            ++failures;
            report("ERROR " + e.message());
            if (c->inTransaction())
                c->rollbackTrans();
        }
        if (i % 5 == 0)
            db::tsql::clearTranslationCache();   // as a temp table's DDL does
    }
    report(QStringLiteral("DONE %1").arg(failures));
}

TEST_F(Concurrency, LoginsChangedByManyProgramsAtOnceAreAllKept)
{
    constexpr int programs = 4, grants = 40;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int p = 0; p < programs; ++p)
        children.push_back(startChild("ConcurrencyChild.GrantsDatabases", dir.path(),
                                      {QStringLiteral("KORVEX_LOGIN=user%1").arg(p), QStringLiteral("KORVEX_COUNT=%1").arg(grants)}));
    for (auto& child : children)
        EXPECT_EQ(waitForLine(*child, "DONE", 120000), QString());
    auto server = db::Server::forName(".");
    EXPECT_TRUE(server->checkLogin("sa", ""));
    for (int p = 0; p < programs; ++p) {
        const QString login = QStringLiteral("user%1").arg(p);
        const auto rights = server->authenticate(login, "pw-" + login);
        ASSERT_TRUE(rights.has_value()) << login.toStdString() << " was lost";
        EXPECT_EQ(rights->databases.size(), grants) << login.toStdString();
    }
}

TEST_F(Concurrency, TransactionsOfAccountAndMsdbFromSeveralProgramsAllCommit)
{
    auto master = connect(QString());
    master->execute("Create Table Registry(Id int identity primary key, Account varchar(20), Name varchar(40))");
    constexpr int programs = 4, rounds = 25;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int p = 0; p < programs; ++p) {
        const QString account = QStringLiteral("Acc%1").arg(p + 1);
        if (p >= 2)
            master->execute("Create Database " + account);
        auto c = connect(account);
        c->execute("Create Table T(N int)");
        children.push_back(startChild("ConcurrencyChild.WritesAccountAndMsdb", dir.path(),
                                      {"KORVEX_MINE=" + account, QStringLiteral("KORVEX_COUNT=%1").arg(rounds)}));
    }
    for (auto& child : children) {
        EXPECT_EQ(waitForLine(*child, "DONE", 120000), QString("0"));
        child->waitForFinished(10000);
    }
    EXPECT_EQ(scalar(*master, "select count(*) from Registry").toInt(), programs * rounds);
    for (int p = 0; p < programs; ++p) {
        auto c = connect(QStringLiteral("Acc%1").arg(p + 1));
        EXPECT_EQ(scalar(*c, "select count(*) from T").toInt(), rounds);
    }
}

// Starts two children in turn, each once the one before holds its lock (a
// transaction that holds MSDB's lock keeps a program from logging in), lets
// them go on, and checks that one of them is the deadlock victim at once
// (error 1205, its rollback quiet) and the other commits.
void expectOneDeadlockVictim(const QString& test, const QString& folder, const QStringList& first,
                             const QStringList& second, const QString& go)
{
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QStringList& settings : {first, second}) {
        children.push_back(startChild(test, folder, settings + QStringList{"KORVEX_GO=" + go}));
        ASSERT_TRUE(waitForLine(*children.back(), "HOLDING").has_value());
    }
    QFile(go).open(QIODevice::WriteOnly);
    int committed = 0, victims = 0;
    for (auto& child : children) {
        QByteArray output;
        ASSERT_TRUE(child->waitForFinished(90000));
        output = child->readAllStandardOutput();
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("COMMITTED "))
                ++committed;
            if (line.startsWith("FAILED ")) {
                const QList<QByteArray> parts = line.split(' ');
                EXPECT_EQ(parts.value(1), "1205") << line.constData();
                EXPECT_LT(parts.value(2).toInt(), 5000) << "the victim is chosen at once, not after its time-out";
                EXPECT_TRUE(line.contains("chosen as the deadlock victim")) << line.constData();
                ++victims;
            }
            EXPECT_FALSE(line.startsWith("ROLLBACK ")) << "a rollback after the server's own is quiet: " << line.constData();
        }
    }
    EXPECT_EQ(victims, 1);
    EXPECT_EQ(committed, 1);
}

TEST_F(Concurrency, ADeadlockFailsOneSideAtOnceAndTheOtherCommits)
{
    for (const char* account : {"Acc1", "Acc2"})
        connect(account)->execute("Create Table T(N int)");
    const QString go = dir.path() + "/go";
    expectOneDeadlockVictim("ConcurrencyChild.WantsTheOtherAccount", dir.path(), {"KORVEX_MINE=Acc1", "KORVEX_OTHER=Acc2"},
                            {"KORVEX_MINE=Acc2", "KORVEX_OTHER=Acc1"}, go);
    auto c = connect("Acc1");
    const int rows = scalar(*c, "select count(*) from T").toInt() + scalar(*c, "select count(*) from Acc2.dbo.T").toInt();
    EXPECT_EQ(rows, 2) << "the winner's two rows, none of the victim's";
}

// The other database is first named inside the transaction: reaching it
// waits for its lock like any other, so the deadlock is seen as one.
TEST_F(Concurrency, ADeadlockOverADatabaseFirstNamedInsideTheTransactionIsOne)
{
    auto master = connect(QString());
    master->execute("Create Table Registry(Id int identity primary key, Account varchar(20), Name varchar(40))");
    connect("Acc1")->execute("Create Table Counter(N int)");
    connect("Acc2")->execute("Create Table T(N int)");
    const QString go = dir.path() + "/go";
    expectOneDeadlockVictim("ConcurrencyChild.TakesTwoLocksInTurn", dir.path(),
                            {"KORVEX_MINE=Acc1", "KORVEX_FIRST=insert into Counter values(1)",
                             "KORVEX_SECOND=insert into MSDB.dbo.Registry(Account, Name) values('Acc1', 'a')"},
                            {"KORVEX_MINE=Acc2", "KORVEX_FIRST=insert into MSDB.dbo.Registry(Account, Name) values('Acc2', 'b')",
                             "KORVEX_SECOND=insert into Acc1.dbo.Counter values(2)"},
                            go);
}

// The catalogue of MSDB is read while a statement is translated; inside a
// transaction that read must not stop the transaction from waiting for
// MSDB's write lock.
TEST_F(Concurrency, AStatementNamingMsdbWaitsForItsLockInsideATransaction)
{
    auto master = connect(QString());
    master->execute("Create Table Registry(Id int identity primary key, Account varchar(20), Name varchar(40))");
    master->execute("insert into Registry(Account, Name) values('Acc1', 'first')");
    auto account = connect("Acc1");
    account->setCommandTimeout(10);
    std::promise<void> holding;
    std::thread holder([&] {
        auto other = connect("Acc2");
        other->beginTrans();
        other->execute("insert into MSDB.dbo.Registry(Account, Name) values('Acc2', 'x')");
        holding.set_value();
        QThread::msleep(1000);
        other->commitTrans();
    });
    holding.get_future().wait();
    db::tsql::clearTranslationCache();
    QElapsedTimer timer;
    timer.start();
    account->beginTrans();
    EXPECT_NO_THROW(account->execute("update MSDB.dbo.Registry set Name = Name + '-renamed' where Account='Acc1'"));
    EXPECT_GE(timer.elapsed(), 500) << "it waited for the other transaction";
    account->commitTrans();
    holder.join();
    EXPECT_EQ(scalar(*master, "select Name from Registry where Account='Acc1'").toString(), "first-renamed");
}

// Restoring an account kills its sessions first; the restore must not wait
// for a killed session that idles in a transaction.
TEST_F(Concurrency, KillEndsASessionIdlingInATransactionAndFreesItsLocks)
{
    auto victim = connect("Acc1");
    victim->execute("Create Table T(N int)");
    victim->execute("insert into T values(1)");
    auto admin = connect(QString());
    const QString backup = outsideFile("Acc1.bak");
    admin->execute("BackUp DataBase Acc1 To Disk='" + backup + "'");
takeAsAccountTemplate(backup);
    victim->beginTrans();
    victim->execute("insert into T values(2)");
    admin->execute("Kill " + QString::number(victim->sessionId()));
    admin->setCommandTimeout(20);
    QElapsedTimer timer;
    timer.start();
    EXPECT_NO_THROW(admin->execute("Restore Database Acc1 From Disk='" + backup + "' with Replace"));
    EXPECT_LT(timer.elapsed(), 3000) << "the killed session's locks go within about a second";
    EXPECT_EQ(errorOf([&] { victim->execute("insert into T values(3)"); }), ErrorCode::ConnectionLost);
    EXPECT_FALSE(victim->isOpen());
    auto reader = connect("Acc1");
    EXPECT_EQ(scalar(*reader, "select count(*) from T").toInt(), 1);
    EXPECT_EQ(scalar(*reader, "select N from T").toInt(), 1);
}

// A session that opens while the watcher reads MSDB is missing from what
// the watcher read: it is not taken for killed.
TEST_F(Concurrency, ASessionOpenedWhileKillsAreLookedForIsNotTakenForKilled)
{
    auto watched = connect(QString());
    struct Opening {
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        std::unique_ptr<db::Connection> connection;
    };
    auto opening = std::make_shared<Opening>();   // the hook may outlive the test by one call
    db::SessionWatcher::setAfterReadingForTests([this, opening] {
        if (opening->started.exchange(true))
            return;
        opening->connection = connect(QString());
        opening->done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!opening->done && timer.elapsed() < 20000)
        QThread::msleep(10);
    db::SessionWatcher::setAfterReadingForTests({});
    ASSERT_TRUE(opening->done.load());
    QThread::msleep(400);   // the watcher looks again
    EXPECT_NO_THROW(opening->connection->execute("select 1"));
    EXPECT_NO_THROW(watched->execute("select 1"));
    opening->connection.reset();
}

TEST_F(Concurrency, KillInterruptsALongStatement)
{
    auto setup = connect("Acc1");
    setup->execute("Create Table N(I int)");
    setup->beginTrans();
    for (int i = 0; i < 1000; ++i)
        setup->execute("insert into N values(" + QString::number(i) + ")");
    setup->commitTrans();
    std::promise<std::int64_t> spid;
    std::optional<ErrorCode> outcome;
    qint64 stoppedAfter = -1;
    QElapsedTimer timer;
    std::thread runner([&] {
        auto victim = connect("Acc1");
        victim->setCommandTimeout(0);
        spid.set_value(victim->sessionId());
        outcome = errorOf([&] { victim->execute("select count(*) from N a, N b, N c"); });
        stoppedAfter = timer.elapsed();
    });
    const std::int64_t victimSpid = spid.get_future().get();
    QThread::msleep(300);
    auto killer = connect("Acc2");
    timer.start();
    killer->execute("Kill " + QString::number(victimSpid));
    runner.join();
    EXPECT_EQ(outcome, ErrorCode::ConnectionLost);
    EXPECT_LT(stoppedAfter, 2000);
}

} // namespace
} // namespace dbtest
