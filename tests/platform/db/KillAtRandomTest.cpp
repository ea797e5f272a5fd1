// A program killed at random moments while it backs up, restores, attaches
// and creates accounts, changes logins and writes an account and MSDB
// together: after every kill the server opens, every database file is sound
// and not empty, and committed work is there. A transaction over the account
// and MSDB is atomic in each file, the account's committed first: a kill
// between the two leaves MSDB without the last transaction's row only,
// which the program's next start adds, as the program's own starts repair
// what such a stop leaves. Runs a few seconds; set KORVEX_KILL_TEST_SECONDS
// for a longer run.
#include "ChildProcess.h"
#include "DbFixture.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/db/tsql/Translator.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <sqlite3.h>
#include <unistd.h>

namespace dbtest {
namespace {

// The program that gets killed: round after round of the server's risky work.
TEST(KillAtRandomChild, Works)
{
    const QByteArray folder = qgetenv("KORVEX_DB_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of KillAtRandom";
    db::Server::setProgramFolder(QString::fromLocal8Bit(folder));
    auto open = [](const QString& catalog) {
        auto c = std::make_unique<db::Connection>();
        c->setConnectionString("Provider=SQLOLEDB.1;Password=;User ID=sa;Initial Catalog=" + catalog + ";Data Source=.");
        c->setCommandTimeout(30);
        c->open();
        return c;
    };
    auto account = open("Acc1");
    auto master = open("MSDB");
    const QString backup = QString::fromLocal8Bit(folder) + "/Acc1.bak";
    const QString tag = QString::number(getpid());
    std::int64_t next = 0;
    {
        Rows rows;
        account->execute("select IsNull(max(N), 0) from W", nullptr, &rows);
        next = rows.rows.at(0).at(0).toInt() + 1;
    }
    // What a kill between the two files left: MSDB follows the account.
    account->execute("insert into MSDB.dbo.Log(N) select N from W where N not in (select N from MSDB.dbo.Log)");
    report("WORKING");
    // Each program starts at another point of the cycle, so that a short
    // life still reaches every kind of work.
    for (int round = QRandomGenerator::global()->bounded(72);; ++round) {
        switch (round % 6) {
        case 0:
            master->execute("BackUp DataBase Acc1 To Disk='" + backup + "' With Init");
            break;
        case 1:
            // Over a database that is there, and as a new one, by restore
            // and by attach, each time the name is free.
            if (!QFile::exists(backup))
                break;
            if (round % 18 == 1) {
                master->execute("Restore Database Restored From Disk='" + backup + "' with Replace");
            } else if (round % 18 == 7) {
                if (db::Server::forName(".")->databaseExists("Fresh"))
                    master->execute("Drop Database Fresh");
                master->execute("Restore Database Fresh From Disk='" + backup + "' with Replace");
            } else {
                if (db::Server::forName(".")->databaseExists("Attached"))
                    master->execute("Drop Database Attached");
                master->execute("exec sp_attach_db 'Attached', '" + backup + "', ''");
            }
            break;
        case 2: {
            const QString name = QStringLiteral("K%1_%2").arg(tag).arg(round);
            master->execute("Create Database " + name);
            master->beginTrans();
            master->execute("insert into Registry(Account) values('" + name + "')");
            master->commitTrans();
            break;
        }
        case 3:
            if (round % 24 == 3)
                db::Server::forName(".")->setLogin("user" + tag, QString::number(round));
            break;
        default: {
            account->beginTrans();
            account->execute("insert into W(N, Filler) values(" + QString::number(next) + ", '" + QString(2000, 'x') + "')");
            account->execute("insert into MSDB.dbo.Log(N) values(" + QString::number(next) + ")");
            account->commitTrans();
            report(QStringLiteral("COMMITTED %1").arg(next));
            ++next;
            break;
        }
        }
    }
}

// The program that gets killed while it makes one database from a file.
TEST(KillAtRandomChild, MakesADatabase)
{
    const QByteArray folder = qgetenv("KORVEX_DB_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of KillAtRandom";
    db::Server::setProgramFolder(QString::fromLocal8Bit(folder));
    db::Connection master;
    master.setConnectionString("Provider=SQLOLEDB.1;Password=;User ID=sa;Data Source=.");
    master.open();
    report("WORKING");
    master.execute(QString::fromUtf8(qgetenv("KORVEX_KILL_TEST_STATEMENT")));
    report("DONE");
}

class KillAtRandom : public DbFixture {
protected:
    // Every database file of the server passes SQLite's integrity check
    // (opening it read-write rolls back what a kill left in its journal).
    void expectSoundFiles()
    {
        QStringList files{serverFolder() + "/msdb.db"};
        for (const QString& name : QDir(serverFolder() + "/Data").entryList({"*.db"}, QDir::Files))
            files << serverFolder() + "/Data/" + name;
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            EXPECT_GT(QFileInfo(file).size(), 0);
            sqlite3* h = nullptr;
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            db::tsql::registerFunctions(h, &db::Server::now);   // the schema names the server's collation
            sqlite3_stmt* st = nullptr;
            QString result;
            if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            else
                result = QString::fromUtf8(sqlite3_errmsg(h));
            sqlite3_finalize(st);
            QString mode;
            if (sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            sqlite3_close(h);
            EXPECT_EQ(result, "ok");
            EXPECT_EQ(mode, "wal") << "every database of the server keeps a write-ahead log";
        }
    }
};

TEST_F(KillAtRandom, CommittedWorkAndEveryFileSurviveKills)
{
    const int seconds = qEnvironmentVariableIsSet("KORVEX_KILL_TEST_SECONDS") ? qEnvironmentVariableIntValue("KORVEX_KILL_TEST_SECONDS") : 3;
    {
        auto master = connect(QString());
        master->execute("Create Table Registry(Account varchar(40) primary key)");
        master->execute("Create Table Log(N int primary key)");
        auto account = connect("Acc1");
        account->execute("Create Table W(N int primary key, Filler text)");
        const QString shape = outsideFile("Acc1-shape.bak");
        master->execute("BackUp DataBase Acc1 To Disk='" + shape + "'");
        takeAsAccountTemplate(shape);
    }
    const QString backup = dir.path() + "/Acc1.bak";
    QElapsedTimer clock;
    clock.start();
    std::int64_t committed = 0;
    int kills = 0;
    while (clock.elapsed() < seconds * 1000) {
        auto child = startChild("KillAtRandomChild.Works", dir.path());
        // The moment counts from when the work starts: on a busy machine
        // starting the program alone can take longer than the longest wait.
        ASSERT_TRUE(waitForLine(*child, "WORKING", 60000).has_value()) << child->readAllStandardError().toStdString();
        QThread::msleep(QRandomGenerator::global()->bounded(0, 400));
        child->kill();
        ASSERT_TRUE(child->waitForFinished(10000));
        ++kills;
        for (const QByteArray& line : child->readAllStandardOutput().split('\n'))
            if (line.startsWith("COMMITTED "))
                committed = std::max<std::int64_t>(committed, line.mid(10).trimmed().toLongLong());
        SCOPED_TRACE(QStringLiteral("after kill %1").arg(kills).toStdString());

        auto master = connect(QString());   // MSDB and the logins file are sound
        auto account = connect("Acc1");
        const std::int64_t written = scalar(*account, "select IsNull(max(N), 0) from W").toInt();
        EXPECT_GE(written, committed) << "a commit the program saw succeed was lost";
        EXPECT_EQ(scalar(*account, "select count(*) from MSDB.dbo.Log where N not in (select N from W)").toInt(), 0)
            << "MSDB committed before the account";
        EXPECT_EQ(scalar(*account, "select count(*) from W where N not in (select N from MSDB.dbo.Log) "
                                   "and N < (select max(N) from W)").toInt(), 0)
            << "MSDB lacks more than the last transaction of the account";
        Rows registry = query(*master, "select Account from Registry");
        for (const auto& row : registry.rows)
            EXPECT_TRUE(db::Server::forName(".")->databaseExists(row[0].toString())) << row[0].toString().toStdString();
        if (QFile::exists(backup))
            EXPECT_NO_THROW(db::DatabaseFiles::checkDatabaseFile(backup)) << "the last good backup stays whole";
        master.reset();
        account.reset();
        expectSoundFiles();
        if (HasFailure())
            break;
    }
    EXPECT_GT(kills, 0);
    printf("%d kills, %lld commits seen\n", kills, static_cast<long long>(committed));
}

// Killed while it restores or attaches a database under a new name, a
// program leaves the name free or the whole database under it, never an
// empty one.
TEST_F(KillAtRandom, ADatabaseMadeFromAFileAppearsWholeOrNotAtAll)
{
    // A backup big enough that copying it takes a while, made by the server
    // itself, so that a restore takes it.
    const QString source = outsideFile("Big.bak");
    constexpr int rowCount = 4000;
    {
        auto c = connect("Acc1");
        c->execute("Create Table Big(N int primary key, Filler varchar(4000))");
        db::Parameters params;
        c->beginTrans();
        for (int i = 1; i <= rowCount; ++i) {
            params.set("N", i);
            params.set("Filler", QString(4000, QChar(u'a' + i % 26)));
            c->execute("Insert Into Big(N,Filler) Values(:N,:Filler)", &params);
        }
        c->commitTrans();
        c->execute("BackUp DataBase Acc1 To Disk='" + source + "'");
    }
    takeAsAccountTemplate(source);
    const QStringList statements{"Restore Database Fresh From Disk='" + source + "' with Replace",
                                 "exec sp_attach_db 'Fresh', '" + source + "', ''"};
    for (const QString& statement : statements) {
        SCOPED_TRACE(statement.toStdString());
        auto child = startChild("KillAtRandomChild.MakesADatabase", dir.path(), {"KORVEX_KILL_TEST_STATEMENT=" + statement});
        ASSERT_TRUE(waitForLine(*child, "WORKING", 60000).has_value()) << child->readAllStandardError().toStdString();
        // Killed as soon as any file of the new database shows.
        QElapsedTimer clock;
        clock.start();
        auto started = [&] {
            const QStringList names = QDir(serverFolder() + "/Data").entryList(QDir::Files | QDir::Hidden);
            return std::any_of(names.begin(), names.end(), [](const QString& n) { return n.contains("Fresh", Qt::CaseInsensitive); });
        };
        // The child's end is seen only where its events are handled.
        while (!started() && clock.elapsed() < 60000 && !child->waitForFinished(0) && child->state() == QProcess::Running)
            QThread::usleep(200);
        const bool ended = child->state() != QProcess::Running;
        child->kill();
        ASSERT_TRUE(child->state() == QProcess::NotRunning || child->waitForFinished(10000));
        if (ended) {
            const QByteArray out = child->readAllStandardOutput();
            EXPECT_TRUE(out.contains("DONE")) << out.toStdString() << child->readAllStandardError().toStdString();
        }

        auto master = connect(QString());
        if (db::Server::forName(".")->databaseExists("Fresh")) {
            try {
                auto fresh = connect("Fresh");
                EXPECT_EQ(scalar(*fresh, "select count(*) from Big").toInt(), rowCount);
            } catch (const db::Error& e) {
                ADD_FAILURE() << "a database left under the name cannot be read: " << e.message().toStdString();
            }
            master->execute("Drop Database Fresh");
        }
        expectSoundFiles();
    }
}

} // namespace
} // namespace dbtest
