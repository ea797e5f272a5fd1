// Server commands: backup/restore, file lists, attach, drop, sp_who and Kill
// across processes, GO scripts.
#include "DbFixture.h"

#include "platform/db/ScriptRunner.h"
#include "platform/db/StoredProc.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <sqlite3.h>

namespace dbtest {
namespace {

using db::ErrorCode;

// Drives whole-server statements through real connections and checks what they return as well as
// what they leave in the server's folder. The fixture supplies the connections, the query helpers
// and two folders, one for the program and one outside it, and each fixture test builds its own
// tables and backup files there. Most tests use one connection without a database for the server
// statements and others opened on an account database to watch the effect. SessionChild stands
// apart: the sp_who/Kill test starts this same executable again with a filter, and the two
// processes talk through an environment variable, standard output and the exit code.
class ServerCommands : public DbFixture {};

// The backup is taken with one row, G1. G2 and the table Later come after it, so a count that goes
// from 2 back to 1 and a missing Later prove that the content came from the file. Both account
// connections stay open across the restore.
TEST_F(ServerCommands, RestoreGivesBackTheOldContentWhileAnotherConnectionIsOpen)
{
    auto c = connect(QString());
    auto account = connect("Acc1");
    account->execute("Create Table Goods(GoodsNo varchar(20) primary key, Qty numeric(18,2))");
    account->execute("insert into Goods values('G1', 1)");
    const QString backup = outsideFile("Acc1.bak");
    c->execute("BackUp DataBase Acc1 To Disk='" + backup + "' With Init,Name='DBBak',Skip,NoFormat");

takeAsAccountTemplate(backup);
    account->execute("insert into Goods values('G2', 2)");
    account->execute("Create Table Later(X int)");
    auto second = connect("Acc1");
    EXPECT_EQ(scalar(*second, "select count(*) from Goods").toInt(), 2);

    // The file list has a data row "D" before a log row "L". The restore below needs the logical
    // name from the data row for its move clause.
    Rows files = query(*c, "restore filelistonly from disk='" + backup + "' with file=1");
    ASSERT_EQ(files.rows.size(), 2u);
    EXPECT_EQ(files.rows[0][files.column("Type")].toString(), "D");
    EXPECT_EQ(files.rows[1][files.column("Type")].toString(), "L");
    const QString logical = files.rows[0][files.column("LogicalName")].toString();
    // The move target is a path that nothing here creates. The restored content still has to
    // appear under the name Acc1, through which the open connections go on reading.
    c->execute("Restore Database Acc1 From Disk='" + backup + "' with File=1,Recovery,Replace ,move '" + logical + "' to '/x/Acc11.mdf'");

    EXPECT_EQ(scalar(*second, "select count(*) from Goods").toInt(), 1) << "the open connection reads the restored file";
    EXPECT_EQ(scalar(*account, "select GoodsNo from Goods").toString(), "G1");
    EXPECT_EQ(errorOf([&] { account->execute("select * from Later"); }), ErrorCode::Syntax);
    // Qty has two decimals, so 3.456 must come back as 3.46. It is written through one old
    // connection and read through the other, which shows that both work on the same restored file.
    account->execute("insert into Goods values('G3', 3.456)");
    EXPECT_DOUBLE_EQ(scalar(*second, "select Qty from Goods where GoodsNo='G3'").toDouble(), 3.46) << "catalogue and triggers come back too";

    // Restoring under a name not used before has to create that database, not only replace an
    // existing one.
    c->execute("Restore Database Fresh From Disk='" + backup + "' with File=1,Recovery,Replace");
    auto fresh = connect("Fresh");
    EXPECT_EQ(scalar(*fresh, "select count(*) from Goods").toInt(), 1);
}

TEST_F(ServerCommands, ADropInsideATransactionHappensOnlyAtCommit)
{
    auto c = connect(QString());
    c->execute("Create Table AccountInfo(AccountNo int primary key, DBName varchar(20))");
    c->execute("insert into AccountInfo values(1, 'Acc2')");
    // Rollback has to come first: it leaves Acc2 and its row in place, so the commit round still
    // has something to drop.
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        c->beginTrans();
        c->execute("Drop Database  Acc2");
        // The drop and the delete share one transaction, so the file and the row must stay or go
        // together. The table was created unqualified on a connection without a database and is
        // reached here as Msdb.dbo.
        c->execute("Delete Msdb.dbo.AccountInfo Where AccountNo=1 ");
        if (commit) c->commitTrans(); else c->rollbackTrans();
        // After the rollback the file exists and the count is 1; after the commit the file is gone
        // and the count is 0.
        EXPECT_EQ(QFile::exists(serverFolder() + "/Data/Acc2.db"), !commit);
        EXPECT_EQ(scalar(*c, "select count(*) from AccountInfo").toInt(), commit ? 0 : 1);
    }
    // With the database gone, the statement itself must fail inside the transaction instead of
    // leaving the error to the commit.
    c->beginTrans();
    EXPECT_EQ(errorOf([&] { c->execute("Drop Database Acc2"); }), ErrorCode::General) << "gone already";
    c->rollbackTrans();
}

TEST_F(ServerCommands, BadBackupFilesAreRefusedAndChangeNothing)
{
    auto c = connect(QString());
    auto account = connect("Acc1");
    account->execute("Create Table Goods(GoodsNo varchar(20))");
    QFile junk(dir.path() + "/junk.bak");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // This file can be opened but does not start with SQLite's header text, so it fails by its
    // content, while missing.bak fails because it does not exist.
    junk.write(QByteArray(8192, '\x42'));
    junk.close();
    for (const QString file : {dir.path() + "/missing.bak", junk.fileName()}) {
        SCOPED_TRACE(file.toStdString());
        // Only the presence of an error is required here, not a particular code, since the two
        // files fail for different reasons.
        EXPECT_TRUE(errorOf([&] { c->execute("restore filelistonly from disk='" + file + "' with file=1"); }).has_value());
        EXPECT_TRUE(errorOf([&] { c->execute("Restore Database Acc1 From Disk='" + file + "' with File=1,Recovery,Replace"); }).has_value());
        EXPECT_TRUE(errorOf([&] { c->execute("exec sp_attach_db 'Acc9', '" + file + "', ''"); }).has_value());
    }
    // Acc1 was the target of the failed restores with Replace, so its table must still be
    // readable. A failed attach must not leave a database file behind either.
    EXPECT_NO_THROW(account->execute("select * from Goods"));
    EXPECT_FALSE(QFile::exists(serverFolder() + "/Data/Acc9.db"));
}

TEST_F(ServerCommands, ABackupReplacesOnlyABackupOfThisSystem)
{
    auto c = connect(QString());
    auto account = connect("Acc1");
    account->execute("Create Table Goods(GoodsNo varchar(20))");
    // Returns the error of the backup, or nothing when it succeeded, so has_value() below means
    // that the target was refused.
    const auto backUp = [&](const QString& file) {
        return errorOf([&] { c->execute("BackUp DataBase Acc1 To Disk='" + file + "' With Init,Name='DBBak',Skip,NoFormat"); });
    };

    // A text file, an SQLite file of some other program: kept as they are.
    const QString text = outsideFile("notes.txt");
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("the operator's notes\n");
    notes.close();
    const QString foreign = outsideFile("other.db");
    {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(foreign).constData(), &handle), SQLITE_OK);
        sqlite3_exec(handle, "CREATE TABLE T(X int); INSERT INTO T VALUES(1)", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    }
    // Read only after the SQLite handle is closed, so these are the bytes of the finished file
    // that the later comparison relies on.
    const QByteArray foreignBytes = [&] { QFile f(foreign); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // outside.path() itself is tried as a target too, but only the two files have content to
    // compare afterwards.
    for (const QString& file : {text, foreign, outside.path()}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(backUp(file).has_value());
    }
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("the operator's notes\n"));
    QFile other(foreign);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), foreignBytes);

    // A new file, then the same backup again over it.
    const QString backup = outsideFile("Acc1.bak");
    EXPECT_FALSE(backUp(backup).has_value());
    // Later exists only from the second backup on. Finding it in Copy therefore shows that the
    // second run really wrote over the first file.
    account->execute("Create Table Later(X int)");
    EXPECT_FALSE(backUp(backup).has_value());
takeAsAccountTemplate(backup);
    c->execute("Restore Database Copy From Disk='" + backup + "' with File=1,Recovery,Replace");
    EXPECT_NO_THROW(connect("Copy")->execute("select * from Later")) << "the second backup replaced the first";
}

TEST_F(ServerCommands, DatabaseNamesWithAPathAreRefused)
{
    auto c = connect(QString());
    auto account = connect("Acc1");
    account->execute("Create Table Goods(GoodsNo varchar(20))");
    const QString backup = outsideFile("Acc1.bak");
    c->execute("BackUp DataBase Acc1 To Disk='" + backup + "' With Init");
    const QString source = dir.path() + "/Acc1.mdf";
    // The source is a copy of a good backup, so in the attach and restore attempts the database
    // name is the only thing that can be refused.
    ASSERT_TRUE(QFile::copy(backup, source));
    // Four names times three statements give twelve attempts, each of which must end in
    // BadArgument. "Acc9.db" contains no separator and is refused all the same.
    for (const QString name : {"../Escaped", "sub/Acc9", "/tmp/Acc9", "Acc9.db"}) {
        SCOPED_TRACE(name.toStdString());
        for (const QString sql : {"Restore Database [" + name + "] From Disk='" + backup + "' with File=1,Recovery,Replace",
                                  "exec sp_attach_db '" + name + "', '" + source + "', ''",
                                  "Create Database [" + name + "]"}) {
            SCOPED_TRACE(sql.toStdString());
            EXPECT_EQ(errorOf([&] { c->execute(sql); }), ErrorCode::BadArgument);
        }
    }
    // Looks where the names could have landed: "../Escaped" counted from Data is the server's
    // folder, and counted from the server's folder it is one level higher.
    EXPECT_EQ(QDir(dir.path()).entryList({"Escaped*"}), QStringList());
    EXPECT_EQ(QDir(serverFolder()).entryList({"Escaped*"}), QStringList());
    EXPECT_EQ(QDir(serverFolder() + "/Data").entryList({"Acc9*", "sub"}), QStringList());
    EXPECT_FALSE(QFile::exists("/tmp/Acc9.db"));
}

TEST_F(ServerCommands, AttachAndDropDatabases)
{
    auto c = connect(QString());
    auto account = connect("Acc2");
    account->execute("Create Table Goods(GoodsNo varchar(20))");
    account->execute("insert into Goods values('G1')");
    // Closed before the file is copied: the databases keep a write-ahead log, and SQLite folds it
    // into the main file when the last connection to it closes. A copy of the main file alone
    // could otherwise lack the row.
    account->close();
    const QString copy = dir.path() + "/Acc3.mdf";
    ASSERT_TRUE(QFile::copy(serverFolder() + "/Data/Acc2.db", copy));

takeAsAccountTemplate(copy);
    // No log file exists at the .ldf path, so the attach has to manage with the data file alone.
    c->execute("exec sp_attach_db 'Acc3', '" + copy + "', '" + dir.path() + "/Acc3.ldf'");
    auto attached = connect("Acc3");
    EXPECT_EQ(scalar(*attached, "select count(*) from Goods").toInt(), 1);
    EXPECT_TRUE(errorOf([&] { c->execute("exec sp_attach_db 'Acc3', '" + copy + "', ''"); }).has_value()) << "exists already";

    // The same attach through named parameters. It takes the same source file a second time, so
    // the first attach must have left that file in place.
    db::StoredProc attach(c.get());   // as the account creation calls it
    attach.setProcedureName("sp_attach_db");
    attach.addParameter("@dbname", db::FieldType::String, false, "Acc4");
    attach.addParameter("@filename1", db::FieldType::String, false, copy);
    attach.addParameter("@filename2", db::FieldType::String, false, dir.path() + "/Acc4.ldf");
    attach.execute();
    EXPECT_EQ(scalar(*connect("Acc4"), "select count(*) from Goods").toInt(), 1);

    // The order matters: the drop is refused while `attached` is open on Acc3, succeeds once it is
    // closed, and fails again when the database no longer exists.
    EXPECT_EQ(errorOf([&] { c->execute("Drop Database Acc3"); }), ErrorCode::General) << "in use by another session";
    attached->close();
    EXPECT_NO_THROW(c->execute("Drop Database  Acc3"));
    EXPECT_FALSE(QFile::exists(serverFolder() + "/Data/Acc3.db"));
    EXPECT_EQ(errorOf([&] { c->execute("Drop Database Acc3"); }), ErrorCode::General);
    EXPECT_TRUE(errorOf([&] { c->execute("Drop Database MSDB"); }).has_value());
    EXPECT_EQ(errorOf([&] { c->execute("Create Database Acc1"); }), ErrorCode::General);
}

// The other process of the sp_who/Kill test: opens a connection, reports its
// session id and runs statements until it is killed (exit code 0) or 20 s pass.
TEST(SessionChild, RunsUntilKilled)
{
    // The variable carries the parent's program folder. An ordinary run of the whole test program
    // does not have it and skips this test.
    const QByteArray folder = qgetenv("KORVEX_DB_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of SessionsAcrossProcesses";
    // Has to happen before the connection opens, so that both processes work on the same server
    // folder.
    db::Server::setProgramFolder(QString::fromLocal8Bit(folder));
    db::Connection c;
    c.setConnectionString("Provider=SQLOLEDB.1;Password=;User ID=sa;Initial Catalog=Acc2;Data Source=.");
    c.open();
    printf("SPID %lld\n", static_cast<long long>(c.sessionId()));
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait for a line still held in this process.
    fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 20000) {
        try {
            c.execute("select 1");
        } catch (const db::Error& e) {
            // Code 0 needs both the lost-connection error and a connection that reports itself
            // closed; 2 stands for other database errors and 3 below for the timeout. _exit ends
            // the process at once, so the test framework cannot replace the code with its own.
            _exit(e.code() == ErrorCode::ConnectionLost && !c.isOpen() ? 0 : 2);
        }
        QThread::msleep(20);
    }
    _exit(3);
}

TEST_F(ServerCommands, SessionsAcrossProcessesSeeEachOtherAndKillEndsOne)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVEX_DB_CHILD_FOLDER", dir.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SessionChild.RunsUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    while (!output.contains("SPID ") || !output.contains('\n')) {
        ASSERT_TRUE(child.waitForReadyRead(15000)) << output.constData();
        output += child.readAllStandardOutput();
    }
    // Skips the five characters of "SPID ", so "SPID 12" yields 12. Text that is not a number
    // converts to 0, which the check for a positive id catches.
    const int at = output.indexOf("SPID ") + 5;
    const std::int64_t childSpid = output.mid(at, output.indexOf('\n', at) - at).trimmed().toLongLong();
    ASSERT_GT(childSpid, 0);

    auto c = connect("Acc1");
    // One batch holds two statements. Use Master moves this session away from Acc1, so its own row
    // in the list must show Master, while the child's still shows Acc2.
    Rows who = query(*c, " Use Master  exec sp_who");
    EXPECT_EQ(c->currentDatabase(), "Master");
    const int spid = who.column("spid"), dbname = who.column("dbName"), host = who.column("hostname");
    ASSERT_GE(spid, 0);
    ASSERT_GE(dbname, 0);
    ASSERT_GE(host, 0);
    bool seenChild = false, seenSelf = false;
    for (const auto& row : who.rows) {
        if (row[spid].toInt() == childSpid) { seenChild = true; EXPECT_EQ(row[dbname].toString(), "Acc2"); }
        if (row[spid].toInt() == c->sessionId()) { seenSelf = true; EXPECT_EQ(row[dbname].toString(), "Master"); }
        // Both processes run on this machine, so each listed session must carry its host name.
        EXPECT_EQ(row[host].toString(), QSysInfo::machineHostName());
    }
    EXPECT_TRUE(seenChild);
    EXPECT_TRUE(seenSelf);

    // A session may not kill itself.
    EXPECT_EQ(errorOf([&] { c->execute("Kill " + QString::number(c->sessionId())); }), ErrorCode::General);
    c->execute("Kill " + QString::number(childSpid));
    // The child ends by itself: its loop runs a statement about every 20 ms, and the first one
    // after the kill throws and leads to exit code 0.
    ASSERT_TRUE(child.waitForFinished(15000));
    EXPECT_EQ(child.exitCode(), 0) << "the killed process's next statement fails with a lost connection";
    EXPECT_EQ(errorOf([&] { c->execute("Kill " + QString::number(childSpid)); }), ErrorCode::General) << "gone";
}

// A session killed inside a transaction learns of it at the latest at
// CommitTrans, which then fails and keeps nothing of the transaction.
TEST_F(ServerCommands, KilledInsideATransactionCommitFailsAndNothingIsWritten)
{
    auto killer = connect("Acc2");
    auto victim = connect("Acc1");
    victim->execute("Create Table T(N int)");
    victim->beginTrans();
    victim->execute("insert into T values(1)");
    // The kill comes from a session on another database, and the victim runs nothing in between,
    // so commitTrans is its first chance to notice.
    killer->execute("Kill " + QString::number(victim->sessionId()));
    EXPECT_EQ(errorOf([&] { victim->commitTrans(); }), ErrorCode::ConnectionLost);
    EXPECT_FALSE(victim->isOpen());
    auto reader = connect("Acc1");
    EXPECT_EQ(scalar(*reader, "select count(*) from T").toInt(), 0);
    // The same Connection object is opened again. The final count of 1 is the row 3 alone; the
    // killed transaction's row 1 must not reappear.
    victim->open();
    EXPECT_NO_THROW(victim->execute("insert into T values(3)")) << "a new session of the same connection works";
    EXPECT_EQ(scalar(*reader, "select count(*) from T").toInt(), 1);
}

TEST_F(ServerCommands, AnEndedSessionIsKnownWithoutAStatementOnceItsTransactionIsOver)
{
    auto killer = connect("Acc2");
    auto victim = connect("Acc1");
    expectEndedSessionsKnown(*victim, *killer);
}

TEST_F(ServerCommands, ScriptsSplitAtGoLinesAndKeepColons)
{
    // Gives three batches: the create, the insert of '10:30' and the insert of 'a go b'. The empty
    // stretch between "go" and "Go" does not count, GO may end in \r\n or at the end of the text,
    // and a "go" within a line does not split.
    const QString script = "create table A(X varchar(20))\ngo\nGo\ninsert into A values('10:30')\r\nGO\r\n"
                           "insert into A values('a go b')\ngO";
    EXPECT_EQ(db::ScriptRunner::splitBatches(script).size(), 3);
    auto c = connect("Acc1");
    db::ScriptRunner::run(*c, script);
    EXPECT_EQ(scalar(*c, "select count(*) from A").toInt(), 2);
    // SQLite uses a colon to introduce a parameter name, so the time text must arrive as plain
    // data.
    EXPECT_EQ(scalar(*c, "select X from A where X like '10%'").toString(), "10:30");
    // The first batch adds x, the second fails and the third, with y, is not reached: 2 rows
    // become 3.
    EXPECT_TRUE(errorOf([&] { db::ScriptRunner::run(*c, "insert into A values('x')\nGO\nbad statement\nGO\ninsert into A values('y')"); })
                    .has_value());
    EXPECT_EQ(scalar(*c, "select count(*) from A").toInt(), 3) << "batches before the failing one stay run, later ones do not run";
}

} // namespace
} // namespace dbtest
