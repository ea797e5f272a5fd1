// Logins: salted slow password hashes, a logins file that survives a full
// disk, and what a login may do (system administrators and the rest).
#include "DbFixture.h"

#include "platform/db/StoredProc.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <sodium.h>
#include <sys/resource.h>

namespace dbtest {
namespace {

using db::ErrorCode;

// Exercises logins from two sides: the tests set them up through the server object for ".", then
// look at the raw bytes of the logins file or at what a real connection under that login may do.
// Each row of that file holds a name, a tab and a hash, which is how the tests pick out or add
// one. Refusals show as a db::Error, mostly compared by code through errorOf. The full-disk case
// runs this same program again as a child, so that its file size limit never touches the other
// tests.
class Logins : public DbFixture {
protected:
    // Read from disk on each call, so two calls compare the file before and after a change. A file
    // that cannot be opened gives an empty array, which then fails the callers' checks on its
    // content.
    QByteArray loginsFile() const
    {
        QFile file(serverFolder() + "/logins");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The connection comes back already open. A refused login throws out of open(), so a caller
    // expecting refusal wraps this call in errorOf.
    std::unique_ptr<db::Connection> connectAs(const QString& user, const QString& password, const QString& catalog)
    {
        auto c = std::make_unique<db::Connection>();
        c->setConnectionString(connectionString(catalog, user, password));
        c->setCommandTimeout(5);
        c->open();
        return c;
    }
};

TEST_F(Logins, PasswordsAreKeptAsSaltedSlowHashesAndOldHashesStillWork)
{
    auto server = db::Server::forName(".");
    server->setLogin("clerk", "Secret9");
    server->setLogin("typist", "Secret9");
    const QByteArray content = loginsFile();
    // The old form is an unsalted SHA-256 over name, newline and password, in hex. Finding it in
    // the file would mean setLogin still writes that form.
    const QByteArray oldKind = QCryptographicHash::hash("clerk\nSecret9", QCryptographicHash::Sha256).toHex();
    EXPECT_FALSE(content.contains(oldKind));
    QByteArray clerkHash, typistHash;
    for (const QByteArray& line : content.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // The size is checked first because splitting text that ends in a newline gives an empty
        // last piece, which has no second part to index.
        if (parts.size() >= 2 && parts[0] == "clerk") clerkHash = parts[1];
        if (parts.size() >= 2 && parts[0] == "typist") typistHash = parts[1];
    }
    EXPECT_TRUE(clerkHash.startsWith("$argon2id$")) << clerkHash.constData();
    EXPECT_NE(clerkHash, typistHash) << "one password, two salts";
    // Names match in any case, passwords only exactly: CLERK gets in, secret9 does not.
    EXPECT_TRUE(server->checkLogin("CLERK", "Secret9"));
    EXPECT_FALSE(server->checkLogin("clerk", "secret9"));

    // A login written by an earlier version keeps working until it is changed.
    QFile file(serverFolder() + "/logins");
    // Appending keeps the rows already there, and the server object made earlier must notice the
    // new one. The hash covers the lower-case name, so the check as "Veteran" passes only if the
    // name's case is evened out before hashing.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("veteran\t" + QCryptographicHash::hash("veteran\nOld1", QCryptographicHash::Sha256).toHex() + "\n");
    file.close();
    EXPECT_TRUE(server->checkLogin("Veteran", "Old1"));
    EXPECT_FALSE(server->checkLogin("veteran", "old1"));
    // Setting a password must replace the old row's effect altogether: were the SHA-256 hash still
    // honoured, Old1 would go on working beside New2.
    server->setLogin("veteran", "New2");
    EXPECT_TRUE(server->checkLogin("veteran", "New2"));
    EXPECT_FALSE(server->checkLogin("veteran", "Old1"));
    EXPECT_TRUE(server->checkLogin("clerk", "Secret9")) << "other logins stay";
}

// A new server's sa has the empty password as a real slow hash, which
// admits the empty password alone; setting one replaces it.
TEST_F(Logins, ANewServersSaHasTheEmptyPasswordsSlowHash)
{
    auto server = db::Server::forName(".");
    QByteArray saHash;
    for (const QByteArray& line : loginsFile().split('\n'))
        if (line.startsWith("sa\t"))
            saHash = line.split('\t').value(1);
    ASSERT_TRUE(saHash.startsWith("$argon2id$")) << saHash.constData();
    // Asks libsodium directly, where 0 means a match, so that a special case for empty passwords
    // inside checkLogin could not make this pass. The salt and cost are read from the hash string
    // itself.
    EXPECT_EQ(crypto_pwhash_str_verify(saHash.constData(), "", 0), 0) << "the hash is the empty password's";
    EXPECT_TRUE(server->checkLogin("sa", ""));
    EXPECT_FALSE(server->checkLogin("sa", " "));
    EXPECT_FALSE(server->checkLogin("sa", "sa"));
    server->setLogin("sa", "Secret9");
    EXPECT_FALSE(server->checkLogin("sa", ""));
    EXPECT_TRUE(server->checkLogin("sa", "Secret9"));
}

// The child of the full-disk test: files may not grow past a few bytes, so
// writing the logins file fails part way.
TEST(LoginsChild, ChangesAPasswordOnAFullDisk)
{
    // Without the folder, as in an ordinary run of all tests, this must skip: the limit and the
    // _exit below would otherwise hit the whole test run.
    const QByteArray folder = qgetenv("KORVEX_DB_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of ChangingALoginOnAFullDiskFailsAndKeepsTheOldFile";
    db::Server::setProgramFolder(QString::fromLocal8Bit(folder));
    auto server = db::Server::forName(".");
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that setLogin can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 bytes cannot hold even one new row: the 16-byte salt and 32-byte hash alone take 22 + 43
    // = 65 characters in the argon2id string.
    const rlimit small{64, 64};
    setrlimit(RLIMIT_FSIZE, &small);
    try {
        server->setLogin("sa", "NewPassword1");
    } catch (const db::Error&) {
        // The exit code is the only answer to the parent: 0 when setLogin threw, 1 when it claimed
        // success. _exit skips the test framework's own ending, which would set a code of its own.
        _exit(0);
    }
    _exit(1);
}

TEST_F(Logins, ChangingALoginOnAFullDiskFailsAndKeepsTheOldFile)
{
    db::Server::forName(".")->setLogin("clerk", "Secret9");
    const QByteArray before = loginsFile();
    QProcess child;
    // setProcessEnvironment replaces the child's whole environment, so it starts from a copy of
    // this one.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KORVEX_DB_CHILD_FOLDER", dir.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LoginsChild.ChangesAPasswordOnAFullDisk"});
    ASSERT_TRUE(child.waitForFinished(30000));
    // Checked before the exit code, which means nothing if a signal ended the child.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the change must fail, not report success";
    EXPECT_EQ(loginsFile(), before);
    EXPECT_TRUE(db::Server::forName(".")->checkLogin("sa", ""));
    EXPECT_TRUE(db::Server::forName(".")->checkLogin("clerk", "Secret9"));
}

TEST_F(Logins, APlainLoginReachesOnlyItsDatabasesAndNothingServerLevel)
{
    auto server = db::Server::forName(".");
    server->setLogin("clerk", "pw1");
    server->setDefaultDatabase("clerk", "Acc1");
    server->setLogin("auditor", "pw2");
    server->grantDatabase("auditor", "Acc2");
    server->setLogin("boss", "pw3");
    server->setSysadmin("boss", true);
    auto sa = connect("Acc2");
    sa->execute("Create Table T(N int)");
    sa->execute("insert into T values(2)");

    // An empty database means the open must be refused. Otherwise it is the name the connection
    // must report, in the caller's spelling: ACC1 stays ACC1.
    struct Open { const char* user; const char* password; QString catalog; std::optional<QString> database; };
    const std::vector<Open> opens = {
        {"clerk", "pw1", QString(), QString("Acc1")},          // the default database
        {"clerk", "pw1", "Acc1", QString("Acc1")},
        {"clerk", "pw1", "ACC1", QString("ACC1")},
        {"clerk", "pw1", "Acc2", std::nullopt},
        {"clerk", "pw1", "MSDB", QString("MSDB")},             // the server's registry
        {"auditor", "pw2", "Acc2", QString("Acc2")},
        {"auditor", "pw2", "Acc1", std::nullopt},
        {"auditor", "pw2", QString(), QString("MSDB")},
        {"boss", "pw3", "Acc2", QString("Acc2")},
    };
    for (const auto& o : opens) {
        SCOPED_TRACE(std::string(o.user) + " " + o.catalog.toStdString());
        db::Connection c;
        c.setConnectionString(connectionString(o.catalog, o.user, o.password));
        EXPECT_EQ(errorOf([&] { c.open(); }).has_value(), !o.database.has_value());
        if (o.database)
            EXPECT_EQ(c.currentDatabase(), *o.database);
    }

    auto clerk = connectAs("clerk", "pw1", "Acc1");
    const QString backup = outsideFile("x.bak");
    const QString saSpid = QString::number(sa->sessionId());
    // Clerk may use Acc1, yet even its backup is refused: these statements are either server-level
    // or reach into Acc2.
    for (const QString& text : {QString("select N from Acc2.dbo.T"), QString("Use Acc2"), "Kill " + saSpid,
                                "BackUp DataBase Acc1 To Disk='" + backup + "'", QString("Drop Database Acc2"),
                                QString("Create Database Acc9"), "Restore Database Acc2 From Disk='" + backup + "'",
                                "exec sp_attach_db 'Acc8', '" + serverFolder() + "/Data/Acc2.db'"}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(errorOf([&] { clerk->execute(text); }), ErrorCode::General);
    }
    db::StoredProc attach(clerk.get());   // sp_attach_db called by name, as the account creation calls it
    attach.setProcedureName("sp_attach_db");
    attach.addParameter("@dbname", db::FieldType::String, false, "Acc8");
    attach.addParameter("@filename1", db::FieldType::String, false, serverFolder() + "/Data/Acc2.db");
    EXPECT_EQ(errorOf([&] { attach.execute(); }), ErrorCode::General);
    EXPECT_TRUE(sa->isOpen());
    EXPECT_NO_THROW(sa->execute("select 1")) << "sa's session was not killed";
    // An error alone does not prove that nothing happened, so the disk is checked too: no backup
    // written, Acc2 still there, no Acc8 or Acc9 made.
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_TRUE(QFile::exists(serverFolder() + "/Data/Acc2.db"));
    EXPECT_FALSE(QFile::exists(serverFolder() + "/Data/Acc9.db"));
    EXPECT_FALSE(QFile::exists(serverFolder() + "/Data/Acc8.db"));

    Rows who = query(*clerk, "exec sp_who");
    ASSERT_FALSE(who.rows.empty());
    for (const auto& row : who.rows)
        EXPECT_EQ(row[who.column("loginame")].toString(), "clerk") << "other logins' sessions are not shown";

    auto boss = connectAs("boss", "pw3", "Acc1");
    EXPECT_EQ(scalar(*boss, "select N from Acc2.dbo.T").toInt(), 2);
    EXPECT_NO_THROW(boss->execute("BackUp DataBase Acc2 To Disk='" + backup + "'"));
// Has to stand between the backup and the restore: it copies the finished file, and the restore is
// measured against that copy.
takeAsAccountTemplate(backup);
    EXPECT_NO_THROW(boss->execute("Restore Database Acc7 From Disk='" + backup + "'"));
    server->setSysadmin("boss", false);
    // Connects anew after the right is withdrawn, so this covers sessions opened since, not the
    // one boss already holds.
    auto demoted = connectAs("boss", "pw3", "MSDB");
    EXPECT_EQ(errorOf([&] { demoted->execute("Drop Database Acc7"); }), ErrorCode::General);
    auto auditor = connectAs("auditor", "pw2", "Acc2");
    EXPECT_EQ(scalar(*auditor, "select N from T").toInt(), 2);
    // The false withdraws the grant. The read just above shows that it worked until then, so the
    // refusal below comes from this call.
    server->grantDatabase("auditor", "Acc2", false);
    EXPECT_EQ(errorOf([&] { connectAs("auditor", "pw2", "Acc2"); }), ErrorCode::General) << "a revoked grant";
}

TEST_F(Logins, NoLoginReadsTheServersInsidesAndProceduresRunOnlyOnDatabasesItMayUse)
{
    auto server = db::Server::forName(".");
    server->setLogin("clerk", "pw1");
    server->setDefaultDatabase("clerk", "Acc1");
    connect("Acc2")->execute("Create Table T(N int)");
    auto clerk = connectAs("clerk", "pw1", "Acc1");
    auto sa = connect("Acc1");
    // The same few internals in several spellings (upper case, qualified, bracketed, inside a
    // subquery), since a check on one plain name would let the others through.
    for (const QString& text : {"select * from sqlite_schema", "select * from sqlite_master", "select name from SQLITE_MASTER",
                                "select * from Acc1.dbo.sqlite_master", "select * from MSDB.dbo.sqlite_schema",
                                "select * from [sqlite_master]", "select * from pragma_database_list",
                                "select (select file from pragma_database_list where name='MSDB')",
                                "select * from pragma_table_info('T')", "select sqlite_version()",
                                "select * from pg_catalog..pg_authid", "select * from information_schema.tables"}) {
        SCOPED_TRACE(text.toStdString());
        for (db::Connection* c : {clerk.get(), sa.get()}) {
            try {
                c->execute(text);
                ADD_FAILURE() << "ran";
            } catch (const db::Error& e) {
                EXPECT_FALSE(e.message().contains(serverFolder())) << e.message().toStdString();
            }
        }
    }
    // A database clerk may not use and one that does not exist give the same code.
    for (const char* text : {"Exec Acc2.dbo.sp_who", "Exec NoSuch.dbo.sp_who", "Exec Acc2..sp_who2"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(errorOf([&] { clerk->execute(text); }), ErrorCode::General);
    }
    // The counterpart: the same procedure runs on clerk's default database and on MSDB, so the
    // refusals above depend on the database named, not on sp_who.
    EXPECT_FALSE(query(*clerk, "Exec Acc1.dbo.sp_who").rows.empty());
    EXPECT_FALSE(query(*clerk, "Exec MSDB.dbo.sp_who").rows.empty());
    EXPECT_FALSE(query(*sa, "Exec Acc2.dbo.sp_who").rows.empty()) << "the administrator may use every database";
}

} // namespace
} // namespace dbtest
