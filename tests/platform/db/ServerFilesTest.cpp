// The server's files under faults: backups replaced whole, files private to
// owner and group, commits synced for a power cut, a damaged MSDB reported,
// database names compared as text, deep nesting and internal tables refused.
#include "DbFixture.h"

#include "platform/db/DatabaseFiles.h"

#include <QFile>
#include <QFileInfo>
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbtest {
namespace {

using db::ErrorCode;

// Puts the server's files under strain and checks the files themselves as well as the answers to
// queries. The tests go through the fixture's connections, then look at the disk directly with
// inotify, stat, byte comparisons and separate SQLite handles. Backups go to a folder outside the
// program's, because targets inside it are refused, and are usually restored under a second name
// so that the copy can be queried beside the original. Where a database file is copied or
// inspected, the moment at which its connections close matters, since SQLite keeps recent commits
// in a log beside the file until then.
class ServerFiles : public DbFixture {};

// The names a folder saw deleted while `body` ran (inotify).
template <typename F>
QStringList deletedWhile(const QString& folder, F&& body)
{
    // Non-blocking, so that the read loop ends when no events are left instead of waiting for
    // more.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(fd, 0);
    // The watch must be in place before `body` runs; the kernel then queues the events until they
    // are read. A file replaced by a rename raises no delete event for its name, which is the
    // difference the caller looks for.
    inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_DELETE);
    body();
    QStringList deleted;
    // The buffer is read through inotify_event pointers below and therefore needs that type's
    // alignment.
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        // One read can return several records of different length. Each is a 16-byte header plus
        // `len` bytes of name, so a record with len 16 moves `at` on by 32.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // `len` is 0 when an event carries no name. Otherwise the name is padded with null
            // bytes, and the conversion stops at the first of them.
            if (event->len)
                deleted << QString::fromLocal8Bit(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(fd);
    return deleted;
}

TEST_F(ServerFiles, ABackupReplacesThePreviousOneWholeAndNeverDeletesItFirst)
{
    auto c = connect("Acc1");
    c->execute("Create Table Goods(GoodsNo varchar(20) primary key)");
    c->execute("insert into Goods values('G1')");
    // The backup gets a folder of its own, so the watch and the listing see nothing but what the
    // backup does there.
    const QString folder = outsideFile("Backups");
    QDir().mkpath(folder);
    const QString backup = folder + "/Acc1.bak";
    c->execute("BackUp DataBase Acc1 To Disk='" + backup + "' With Init");
    // G2 is added between the two backups, so the 2 rows found in Copy can only come from the
    // second one.
    c->execute("insert into Goods values('G2')");
    const QStringList deleted = deletedWhile(folder, [&] { c->execute("BackUp DataBase Acc1 To Disk='" + backup + "' With Init"); });
    EXPECT_FALSE(deleted.contains("Acc1.bak")) << "a kill between deleting the old backup and renaming the new one loses both";
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Acc1.bak"}) << "no partial file stays";
takeAsAccountTemplate(backup);
    c->execute("Restore Database Copy From Disk='" + backup + "' with Replace");
    auto copy = connect("Copy");
    EXPECT_EQ(scalar(*copy, "select count(*) from Goods").toInt(), 2);
}

// The defaults the layer writes itself restore: a constant, and the
// server's clock and new ids, which a column keeps wrapped in its stored form.
TEST_F(ServerFiles, TheDefaultsTheServerWritesRestore)
{
    auto c = connect("Acc1");
    // Covers both kinds of default, constants and function calls, the latter on date and on text
    // columns.
    c->execute("Create Table Stamped(No varchar(20) primary key, Made datetime Null Default (GetDate()), "
               "Day smalldatetime Null Default (GetDate()), Qty numeric(18,2) Null Default (0), "
               "Tag varchar(40) Null Default (NewId()), Kind int Null Default (1))");
    const QString backup = outsideFile("Stamped.bak");
    c->execute("BackUp DataBase Acc1 To Disk='" + backup + "'");
takeAsAccountTemplate(backup);
    c->execute("Restore Database Copy From Disk='" + backup + "'");
    auto copy = connect("Copy");
    // Only No is given, so Made, Day, Qty, Tag and Kind have to be filled by the restored
    // defaults. The count is 1 only if all five were.
    copy->execute("insert into Stamped(No) values('S1')");
    EXPECT_EQ(scalar(*copy, "select count(*) from Stamped where Made Is Not Null And Day Is Not Null And Qty=0 "
                            "And Tag Is Not Null And Kind=1").toInt(), 1);
}

TEST_F(ServerFiles, BackupAndRestoreRefuseTheServersOwnFiles)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(N int)");
    // Gives Acc2 a table to lose: the query at the end would fail if a backup had been written
    // over its file.
    connect("Acc2")->execute("Create Table Kept(N int)");
    // Through the link, a path reaches the server's files although its text does not begin with
    // the server's folder.
    const QString link = dir.path() + "/ServerLink";
    ASSERT_TRUE(QFile::link(serverFolder(), link));
    const QString server = serverFolder();
    // The last path names a file that does not exist yet, so the folder alone must be enough for a
    // refusal, even where nothing would be overwritten.
    for (const QString& path : {server + "/Data/Acc2.db", server + "/Data/Acc1.db", server + "/msdb.db", server + "/logins",
                                server + "/locks/1", server + "/Data/../msdb.db", link + "/Data/Acc2.db", server + "/new.bak"}) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        // A file that cannot be opened counts as empty both before and after, so new.bak compares
        // equal as long as it was not filled.
        const QByteArray before = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        for (const QString& statement : {"BackUp DataBase Acc1 To Disk='" + path + "' With Init",
                                         "Restore Database Acc3 From Disk='" + path + "' with Replace"}) {
            try {
                c->execute(statement);
                ADD_FAILURE() << statement.toStdString() << " ran";
            } catch (const db::Error& e) {
                // Checks the text and not just that something failed: a file such as the logins
                // would be refused as a backup by its content as well, and this proves that its
                // place was the reason.
                EXPECT_TRUE(e.message().contains(QStringLiteral("备份文件不能是服务器文件夹中的文件"))) << e.message().toStdString();
            }
        }
        QFile after(path);
        EXPECT_EQ(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), before);
    }
    EXPECT_TRUE(db::Server::forName(".")->checkLogin("sa", "")) << "the logins are whole";
    EXPECT_EQ(scalar(*connect("Acc2"), "select count(*) from Kept").toInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(server + "/Data/Acc3.db"));
}

TEST_F(ServerFiles, NoBackupIsWrittenIntoTheProgramsFolder)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(N int)");
    // The subfolder exists, so a backup into it cannot fail merely for want of a folder.
    QDir(dir.path()).mkpath("Backups");
    // The third path climbs out of the other folder with ".." and comes back by the program
    // folder's own name, so comparing the beginnings of the paths as text would not recognise it.
    for (const QString& path : {dir.path() + "/anything.bak", dir.path() + "/Backups/Acc1.bak", outsideFile("../") + QFileInfo(dir.path()).fileName() + "/a.bak"}) {
        SCOPED_TRACE(path.toStdString());
        try {
            c->execute("BackUp DataBase Acc1 To Disk='" + path + "' With Init");
            ADD_FAILURE() << "backed up";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("备份文件不能放在程序所在的文件夹中，请换一个位置：") + path);
        }
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(ServerFiles, ServerFilesAreReadableByOwnerAndGroupOnly)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(N int)");
    const QString backup = outsideFile("Acc1.bak");
    c->execute("BackUp DataBase Acc1 To Disk='" + backup + "'");
takeAsAccountTemplate(backup);
    // Acc3.db is made by a restore and Acc1.db is not, so both ways of making a database file are
    // checked, along with the backup itself.
    c->execute("Restore Database Acc3 From Disk='" + backup + "'");
    db::Server::forName(".")->setLogin("clerk", "pw");
    for (const QString& path : {serverFolder(), serverFolder() + "/Data", serverFolder() + "/msdb.db", serverFolder() + "/logins",
                                serverFolder() + "/Data/Acc1.db", serverFolder() + "/Data/Acc3.db", backup}) {
        SCOPED_TRACE(path.toStdString());
        // The word struct is needed because stat is also the name of the function called below.
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask takes the last octal digit: mode 0640 gives 0 and passes, 0644 gives 4 and
        // fails.
        EXPECT_EQ(st.st_mode & S_IRWXO, 0u) << "others may not read it";
        EXPECT_NE(st.st_mode & S_IRUSR, 0u);
    }
}

TEST_F(ServerFiles, CommitsSyncTheFolderAfterTheJournalGoes)
{
    auto c = connect("Acc1");
    c->execute("select count(*) from Acc2.dbo.SysObjects");   // reaches Acc2
    // SQLite keeps this setting separately for each attached database, so a right value for main
    // says nothing about the others.
    for (const char* schema : {"main", "MSDB", "Acc2"}) {
        SCOPED_TRACE(schema);
        Rows rows;
        c->executeSqlite(QStringLiteral("PRAGMA %1.synchronous").arg(schema).toStdString(), nullptr, &rows);
        ASSERT_EQ(rows.rows.size(), 1u);
        EXPECT_EQ(rows.rows[0][0].toInt(), 3) << "EXTRA: FULL does not survive a power cut right after a commit";
    }
}

// The journal mode SQLite reads from a file's header.
QString journalModeOf(const QString& file)
{
    sqlite3* h = nullptr;
    QString mode;
    // Read-only, so that asking cannot change the file. If it cannot be opened the mode stays
    // empty, which matches neither of the modes expected by the callers.
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The column text belongs to the statement and has been copied into `mode` before this.
        // Finalizing a null statement, as after a failed prepare, does nothing.
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return mode;
}

// Every database of the server keeps a write-ahead log, those it makes from
// a file too; a backup is one file, with the commits still in the log, and
// no log of its own beside it.
TEST_F(ServerFiles, DatabasesKeepAWriteAheadLogAndABackupHoldsWhatIsStillInIt)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(N int)");
    c->execute("Insert Into T Values(1)");
    c->execute("Insert Into T Values(2)");
    // Holds only while `c` stays open; closing the last connection would fold the log into the
    // database and remove it.
    ASSERT_TRUE(QFileInfo(serverFolder() + "/Data/Acc1.db-wal").size() > 0) << "the commits are in the log";
    const QString backup = outsideFile("Acc1.bak");
    c->execute("BackUp DataBase Acc1 To Disk='" + backup + "'");
    EXPECT_FALSE(QFile::exists(backup + "-wal"));
    EXPECT_EQ(journalModeOf(backup), "delete") << "a backup needs no file beside it";
takeAsAccountTemplate(backup);
    // Restore, attach and create are three ways to make a database. The backup they start from is
    // in "delete" mode, so the first two must switch their new file to the log.
    c->execute("Restore Database Acc3 From Disk='" + backup + "'");
    c->execute("exec sp_attach_db 'Acc4', '" + backup + "', ''");
    c->execute("Create Database Acc5");
    {
        // Adds a third row and closes again, so the restore that follows has newer content to
        // replace. The count of 2 below shows that neither the old file nor its log brings that
        // row back.
        auto other = connect("Acc3");
        other->execute("Insert Into T Values(3)");
    }
    c->execute("Restore Database Acc3 From Disk='" + backup + "' with Replace");   // over the live file
    for (const char* name : {"Acc3", "Acc4"}) {
        SCOPED_TRACE(name);
        auto other = connect(name);
        EXPECT_EQ(scalar(*other, "select count(*) from T").toInt(), 2);
    }
    // Closes the connection before separate handles open the files. The log mode is stored in the
    // file itself and so outlasts the connections.
    c.reset();
    for (const QString& file : {serverFolder() + "/msdb.db", serverFolder() + "/Data/Acc1.db", serverFolder() + "/Data/Acc2.db",
                                serverFolder() + "/Data/Acc3.db", serverFolder() + "/Data/Acc4.db",
                                serverFolder() + "/Data/Acc5.db"}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(journalModeOf(file), "wal");
    }
}

// A program killed with a database open leaves its log beside the file; once
// the database is dropped, a database made under the name never reads it.
TEST_F(ServerFiles, ADroppedDatabasesLogIsNeverReadAsANewOnes)
{
    const QString file = serverFolder() + "/Data/Gone.db";
    auto c = connect(QString());
    c->execute("Create Database Gone");
    {
        auto gone = connect("Gone");
        gone->execute("Create Table Old(N int)");
        gone->execute("Insert Into Old Values(1)");
        // what a kill leaves: the log as it stands with the database open
        for (const char* suffix : {"-wal", "-shm"}) {
            // QFile::copy does not overwrite, so an earlier copy has to go first.
            QFile::remove(dir.path() + "/kept" + suffix);
            ASSERT_TRUE(QFile::copy(file + suffix, dir.path() + "/kept" + suffix));
        }
    }
    // Put back after the connection has closed, the two files stand as if the program had been
    // killed. The drop must take them along with the database.
    for (const char* suffix : {"-wal", "-shm"})
        ASSERT_TRUE(QFile::copy(dir.path() + "/kept" + suffix, file + suffix));
    c->execute("Drop Database Gone");
    EXPECT_FALSE(QFile::exists(file + "-wal"));
    EXPECT_FALSE(QFile::exists(file + "-shm"));
    // A log left by an older program that dropped it is not read either.
    for (const char* suffix : {"-wal", "-shm"})
        ASSERT_TRUE(QFile::copy(dir.path() + "/kept" + suffix, file + suffix));
    // The leftover log is in place when the new database is made. If it were replayed, the table
    // Old would turn up in SysObjects.
    c->execute("Create Database Gone");
    auto fresh = connect("Gone");
    EXPECT_EQ(scalar(*fresh, "select count(*) from SysObjects where name='Old'").toInt(), 0);
}

TEST_F(ServerFiles, AnEmptyOrDamagedMsdbIsReportedAndLeftAsItIs)
{
    struct Case { const char* what; QByteArray content; };
    // SQLite by itself accepts an empty file as a new database, so the first case needs a check of
    // its own. The third has the right opening text but only 16 + 30 = 46 bytes, less than
    // SQLite's 100-byte header.
    const std::vector<Case> cases = {
        {"empty file", QByteArray()},
        {"not a database", QByteArray(8192, 'x')},
        {"cut header", QByteArray("SQLite format 3\0", 16) + QByteArray(30, '\0')},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets a fresh server folder apart from the fixture's, reached by giving its
        // path as the data source.
        QTemporaryDir other;
        QDir(other.path()).mkpath("Server/Data");
        const QString msdb = other.path() + "/Server/msdb.db";
        QFile file(msdb);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(k.content);
        file.close();
        db::Connection c;
        c.setConnectionString("Provider=SQLOLEDB.1;Password=;User ID=sa;Data Source=" + other.path() + "/Server");
        try {
            c.open();
            ADD_FAILURE() << "opened a server whose MSDB is damaged";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains("MSDB")) << e.message().toStdString();
        }
        EXPECT_FALSE(c.isOpen());
        QFile after(msdb);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        // Compared byte for byte, since an attempt to repair or initialise the file would destroy
        // what might still be recovered from it.
        EXPECT_EQ(after.readAll(), k.content) << "the file is never replaced";
    }
}

TEST_F(ServerFiles, DatabaseNamesCompareRegardlessOfCase)
{
    auto master = connect(QString());
    EXPECT_EQ(errorOf([&] { master->execute("Create Database ACC1"); }), ErrorCode::General) << "Acc1 exists";
    // Still exactly two files: the refused create left no ACC1.db beside Acc1.db, which a file
    // system that distinguishes case would allow.
    EXPECT_EQ(QDir(serverFolder() + "/Data").entryList({"*.db"}, QDir::Files), (QStringList{"Acc1.db", "Acc2.db"}));
    auto acc1 = connect("Acc1");
    acc1->execute("Create Table T(N int)");
    acc1->execute("insert into T values(7)");
    auto lower = connect("acc1");
    // The value 7 is reached through a different spelling in each of three places: the
    // connection's database, a three-part name and Use.
    EXPECT_EQ(scalar(*lower, "select N from T").toInt(), 7);
    EXPECT_EQ(scalar(*master, "select N from ACC1.dbo.T").toInt(), 7);
    master->execute("Use aCC1");
    EXPECT_EQ(scalar(*master, "select N from T").toInt(), 7);
    // std::nullopt means that the drop succeeded. The file it has to remove carries the original
    // spelling, Acc2.db.
    EXPECT_EQ(errorOf([&] { lower->execute("Drop Database ACC2"); }), std::nullopt);
    EXPECT_FALSE(QFile::exists(serverFolder() + "/Data/Acc2.db"));
}

TEST_F(ServerFiles, DeeplyNestedBlocksAreRefusedWithAClearError)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(N int)");
    // Wraps one insert in `depth` openings and closings: depth 2 with "begin " and " end" gives
    // two begins, the insert and two ends. An IF has no closing word and passes an empty one.
    auto nested = [](int depth, const QString& open, const QString& close) {
        return open.repeated(depth) + "insert into T values(1) " + close.repeated(depth);
    };
    // Depth 50 must still run in both forms, and each adds one row, hence the count of 2.
    EXPECT_NO_THROW(c->execute(nested(50, "begin ", " end")));
    EXPECT_NO_THROW(c->execute(nested(50, "if exists(select 1) ", "")));
    EXPECT_EQ(scalar(*c, "select count(*) from T").toInt(), 2);
    // The conditions are all true, so the insert would run if the batch were executed. The
    // unchanged count at the end shows that the refusal comes before anything is written.
    for (const QString& text : {nested(7500, "begin ", " end"), nested(7500, "if exists(select 1) ", ""),
                                nested(7500, "if not exists(select 1 where 0=1) begin ", " end")}) {
        try {
            c->execute(text);
            ADD_FAILURE() << "ran a batch nested 7,500 deep";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Syntax);
            EXPECT_TRUE(e.message().contains("nested deeper than")) << e.message().toStdString();
        }
    }
    EXPECT_EQ(scalar(*c, "select count(*) from T").toInt(), 2);
}

TEST_F(ServerFiles, TheServersOwnTablesAreRefusedToTsql)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(N numeric(18,2))");
    // Varies the statement as well as the spelling of the name: bare, bracketed, in double quotes,
    // with the schema left out, and in another database.
    for (const char* text : {"select * from __columns", "select * from MSDB.dbo.__sessions", "select * from [__sessions]",
                             "delete from MSDB..__sessions", "update __columns set scale=0",
                             "insert into \"__columns\"(tbl) values('x')", "drop table __columns",
                             "select * from Acc2.dbo.__columns"}) {
        SCOPED_TRACE(text);
        try {
            c->execute(text);
            ADD_FAILURE() << "ran";
        } catch (const db::Error& e) {
            // The message starts with the object's own name, without database or brackets, so one
            // prefix fits all the spellings.
            EXPECT_TRUE(e.message().startsWith("对象名 '__")) << e.message().toStdString();
        }
    }
    // The refusals must not hinder the server itself: 1.234 is still rounded to the column's two
    // decimals, and SysColumns still lists the one column of T.
    c->execute("insert into T values(1.234)");
    EXPECT_DOUBLE_EQ(scalar(*c, "select N from T").toDouble(), 1.23) << "the catalogue still serves the server";
    EXPECT_EQ(scalar(*c, "select count(*) from SysColumns where id=object_id('T')").toInt(), 1);
}

} // namespace
} // namespace dbtest
