// A program killed at random moments while it backs up, restores, creates
// accounts, changes logins and writes an account and MSDB together: after
// every kill the server opens, every file is sound, committed work is there
// and the account and MSDB agree. Runs a few seconds; set
// KORVEX_KILL_TEST_SECONDS for a longer run.
#include "ChildProcess.h"
#include "DbFixture.h"

#include "platform/db/DatabaseFiles.h"
#include "platform/db/tsql/Translator.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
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
    for (int round = 0;; ++round) {
        switch (round % 6) {
        case 0:
            master->execute("BackUp DataBase Acc1 To Disk='" + backup + "' With Init");
            break;
        case 1:
            if (QFile::exists(backup))
                master->execute("Restore Database Restored From Disk='" + backup + "' with Replace");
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
            sqlite3_close(h);
            EXPECT_EQ(result, "ok");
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
    }
    const QString backup = dir.path() + "/Acc1.bak";
    QElapsedTimer clock;
    clock.start();
    std::int64_t committed = 0;
    int kills = 0;
    while (clock.elapsed() < seconds * 1000) {
        auto child = startChild("KillAtRandomChild.Works", dir.path());
        QThread::msleep(QRandomGenerator::global()->bounded(30, 400));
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
        EXPECT_EQ(scalar(*account, "select count(*) from W").toInt(), scalar(*master, "select count(*) from Log").toInt())
            << "the account and MSDB were committed as one";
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

} // namespace
} // namespace dbtest
