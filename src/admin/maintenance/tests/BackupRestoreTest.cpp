// Backup and restore of the account on a real server: the path checks and
// their questions, a backup that later restores the old content while
// another program is connected (its session is ended, the program ends), a
// refused disconnect that changes nothing, and files that are no backup of
// this server refused before any session is touched.

#include "AccountVersions.h"
#include "admin/maintenance/BackUp.h"
#include "admin/maintenance/DataBaseRestore.h"
#include "AccountVersions.h"
#include "admin/maintenance/ProgramControl.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseFiles.h"
#include "platform/db/SqlQuote.h"
#include "support/AccountFixture.h"
#include "support/DatabaseFileEdits.h"
#include "support/FormFixture.h"
#include "support/PgTestServer.h"
#include "support/PreviousVersion.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using maintenance::TfrmBackUp;
using maintenance::TfrmDataBaseRestore;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

struct BackupRestoreFixture : ::testing::Test {
    AccountFixture account;
    QTemporaryDir elsewhere;   // backups go outside the program's folder
    ScriptedDialogs script;
    int programEnds = 0;
    int pollingPaused = 0;
    int pollingResumed = 0;

    void SetUp() override
    {
        maintenance::programControl() = {[this] { ++programEnds; },
                                         [this] { ++pollingPaused; return true; },
                                         [this] { ++pollingResumed; }};
    }
    void TearDown() override { maintenance::programControl() = {}; }

    template <class Form>
    void run(const std::function<void(Form&)>& body) { testing_support::runModalForm<Form>(script, body); }
    void backUp(const QString& path)
    {
        run<TfrmBackUp>([&](TfrmBackUp& dialog) {
            dialog.edtPath->setText(path);
            script.answer(ui::Answer::Ok, QStringLiteral("备份数据完成！"));
            dialog.suibtackUp->click();
        });
    }
    QString clientName() { return account.scalar(QStringLiteral("Select Count(*) From JBClient")).toString(); }
    // What a restore replaces: the account's tables and columns, and rows of its operators and clients.
    QString accountState()
    {
        return account
            .scalar(QStringLiteral(
                "Select Cast((Select Count(*) From SysObjects Where xtype='U') As varchar(12))+' tables, '"
                "+Cast((Select Count(*) From SysColumns c Join SysObjects o On o.id=c.id Where o.xtype='U') As varchar(12))+' columns, '"
                "+Cast((Select Count(*) From JBUser) As varchar(12))+' operators, '"
                "+Cast((Select Count(*) From JBClient) As varchar(12))+' clients'"))
            .toString();
    }
    // 恢复数据 of `file`, answering what it asks; the messages it showed.
    QStringList restoreInWindow(const QString& file, int messages)
    {
        ScriptedDialogs local;
        testing_support::runModalForm<TfrmDataBaseRestore>(local, [&](TfrmDataBaseRestore& dialog) {
            dialog.edtPath->setText(file);
            local.answer(ui::Answer::Yes, QStringLiteral("确认要恢复数据吗？"));
            for (int i = 0; i < messages; ++i)
                local.answer(ui::Answer::Ok);
            dialog.suibtackUp->click();
        });
        common::UseDatabase(account.connection(), common::CurrentDBName);
        QStringList texts = local.messageTexts();
        texts.removeFirst();   // the question
        return texts;
    }
};

const QString RestoreDone = QStringLiteral("恢复数据完成,系统将自动退出，请重新登陆！");
const QString RestoreFailed = QStringLiteral("恢复数据失败！，可能有人正在使用该帐套");

} // namespace

TEST_F(BackupRestoreFixture, BackupPathChecksAndTheBrowsedNameGetsDat)
{
    run<TfrmBackUp>([&](TfrmBackUp& dialog) {
        EXPECT_EQ(dialog.lblAccount->text(), common::CurrentAccountName);
        script.file(account.folder().file(QStringLiteral("old.dat")));
        dialog.btDir->click();
        EXPECT_EQ(dialog.edtPath->text(), account.folder().file(QStringLiteral("old.dat.dat")));
        testing_support::saveScreenshot(&dialog, QStringLiteral("frmBackUp"));

        dialog.edtPath->setText(QStringLiteral("   "));
        script.answer(ui::Answer::Ok, QStringLiteral("请输入备份路径名！"));
        dialog.suibtackUp->click();
        dialog.edtPath->setText(account.folder().file(QStringLiteral("nowhere/a.dat")));
        script.answer(ui::Answer::Ok, QStringLiteral("您输入的文件路径不存在！"));
        dialog.suibtackUp->click();
        dialog.edtPath->setText(QStringLiteral("bare.dat"));
        script.answer(ui::Answer::No, QStringLiteral("你没有选择路径，系统将保存到默认的数据库备份目录，是否继续？"));
        dialog.suibtackUp->click();
        EXPECT_FALSE(dialog.ProgressBar1->isVisible());
    });
    EXPECT_TRUE(script.allUsed());
}

// The program's folder keeps the program's own files: no backup is written
// there, under any name, nor by a path that leads there through a link.
TEST_F(BackupRestoreFixture, NoBackupIsWrittenIntoTheProgramsFolder)
{
    const QString link = elsewhere.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QFile::link(account.folder().path(), link));
    for (const QString& path : {account.folder().file(QStringLiteral("anything.dat")), account.folder().file(QStringLiteral("Data/kv.dat")),
                                link + QStringLiteral("/kv.dat")}) {
        SCOPED_TRACE(path.toStdString());
        run<TfrmBackUp>([&](TfrmBackUp& dialog) {
            dialog.edtPath->setText(path);
            script.answer(ui::Answer::Ok, QStringLiteral("备份数据失败！原因：备份文件不能放在程序所在的文件夹中，请换一个位置：") + path);
            dialog.suibtackUp->click();
        });
        EXPECT_TRUE(script.allUsed());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(BackupRestoreFixture, RestoreGivesBackTheBackedUpContentEndsTheOtherSessionAndTheProgram)
{
    const QString file = elsewhere.filePath(QStringLiteral("kv.dat"));
    backUp(file);
    ASSERT_TRUE(QFile::exists(file));
    // The backup holds every password: its owner and the owner's group read it, nobody else.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A view's T-SQL kept in the file is not what makes the view, nor is
    // the view the file holds: the account template's are.
    const QString viewColumns = QStringLiteral("Select c.name From SysColumns c Join SysObjects o On o.id=c.id "
                                               "Where o.name='V_CheckUsedFlag' Order By c.name");
    const QStringList ownViewColumns = account.column(viewColumns);
    ASSERT_FALSE(ownViewColumns.isEmpty());
    EXPECT_EQ(testing_support::editDatabaseFile(
                  file, QStringLiteral("UPDATE __views SET tsql = tsql || ' Update JBUser Set Password=''planted'''; "
                                       "DROP VIEW V_CheckUsedFlag; CREATE VIEW V_CheckUsedFlag AS SELECT UserCode AS Planted, "
                                       "Password AS Shown FROM JBUser")),
              QString());
    const QString before = clientName();
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C900','C900','后来的客户')"));
    ASSERT_NE(clientName(), before);

    db::Connection other;
    other.setConnectionString(account.connection().connectionString());
    other.open();
    other.execute(QStringLiteral("Select Count(*) From JBClient"));

    run<TfrmDataBaseRestore>([&](TfrmDataBaseRestore& dialog) {
        testing_support::saveScreenshot(&dialog, QStringLiteral("frmDataBaseRestore"));
        dialog.edtPath->setText(file);
        script.answer(ui::Answer::Yes, QStringLiteral("确认要恢复数据吗？"))
            .answer(ui::Answer::Yes, QStringLiteral("有其他用户正在使用该帐套"))
            .answer(ui::Answer::Ok, QStringLiteral("恢复数据完成,系统将自动退出，请重新登陆！"));
        dialog.suibtackUp->click();
    });
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(pollingPaused, 1);
    common::UseDatabase(account.connection(), common::CurrentDBName);
    EXPECT_EQ(clientName(), before);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBUser Where Password='planted'")).toInt(), 0);
    // The columns' defaults came back with the tables.
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName) Values('U900','U900','后来的操作员')"));
    EXPECT_EQ(account.scalar(QStringLiteral("Select IsNull(Password,'-')+'|'+Cast(IsNull(StopFlag,-1) As varchar(5)) From JBUser "
                                            "Where UserNo='U900'")).toString(),
              QStringLiteral("|0"));
    EXPECT_NO_THROW(account.scalar(QStringLiteral("Select Count(*) From V_CheckUsedFlag")));
    EXPECT_EQ(account.column(viewColumns), ownViewColumns);
    try {
        other.execute(QStringLiteral("Select Count(*) From JBClient"));
        ADD_FAILURE() << "the other program's session was not ended";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.code(), db::ErrorCode::ConnectionLost);
    }
}

TEST_F(BackupRestoreFixture, DecliningTheDisconnectChangesNothing)
{
    const QString file = elsewhere.filePath(QStringLiteral("kv.dat"));
    backUp(file);
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C900','C900','后来的客户')"));
    const QString after = clientName();
    db::Connection other;
    other.setConnectionString(account.connection().connectionString());
    other.open();

    run<TfrmDataBaseRestore>([&](TfrmDataBaseRestore& dialog) {
        dialog.edtPath->setText(file);
        script.answer(ui::Answer::Yes, QStringLiteral("确认要恢复数据吗？"))
            .answer(ui::Answer::No, QStringLiteral("有其他用户正在使用该帐套"))
            .answer(ui::Answer::Ok, QStringLiteral("恢复数据失败！，可能有人正在使用该帐套"));
        dialog.suibtackUp->click();
    });
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(programEnds, 0);
    EXPECT_EQ(clientName(), after);
    EXPECT_NO_THROW(other.execute(QStringLiteral("Select Count(*) From JBClient")));
    EXPECT_EQ(account.connection().currentDatabase().toLower(), common::CurrentDBName.toLower());
}

TEST_F(BackupRestoreFixture, WhatIsNoBackupIsRefusedBeforeAnySessionIsEnded)
{
    const QString notBackup = account.folder().file(QStringLiteral("notes.dat"));
    {
        QFile text(notBackup);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("这不是备份文件 just some text that is long enough to look like a file header........");
    }
    db::Connection other;
    other.setConnectionString(account.connection().connectionString());
    other.open();
    const QString content = clientName();

    struct Case {
        QString path;
        QString message;
    };
    const std::vector<Case> cases = {
        {account.folder().file(QStringLiteral("missing.dat")), QStringLiteral("您输入的备份文件不存在！")},
        {notBackup, QStringLiteral("该文件不是本系统的数据备份文件，不能恢复！")},
        {QString(), QStringLiteral("请输入要恢复数据的路径名！")},
    };
    run<TfrmDataBaseRestore>([&](TfrmDataBaseRestore& dialog) {
        for (const Case& c : cases) {
            dialog.edtPath->setText(c.path);
            // The warning comes first, even for an empty path.
            script.answer(ui::Answer::Yes, QStringLiteral("确认要恢复数据吗？")).answer(ui::Answer::Ok, c.message);
            dialog.suibtackUp->click();
        }
    });
    EXPECT_TRUE(script.allUsed());
    // What the operator reads is Chinese, without the server's own wording.
    EXPECT_TRUE(script.messageTexts().contains(QStringLiteral("该文件不是本系统的数据备份文件，不能恢复！")))
        << script.messageTexts().join('|').toStdString();
    EXPECT_EQ(programEnds, 0);
    EXPECT_EQ(pollingPaused, 0);
    EXPECT_EQ(clientName(), content);
    EXPECT_NO_THROW(other.execute(QStringLiteral("Select Count(*) From JBClient")));
}

// A backup changed outside the program to hold what this system never
// makes (a trigger that would act on every later change, a view, a table,
// a virtual table of its own, a column default of another form) is refused
// before any session is ended, naming what it holds; the account stays as
// it was. A system table may have more columns (wage items add them).
TEST_F(BackupRestoreFixture, ABackupHoldingWhatThisSystemDoesNotMakeIsRefusedNamingIt)
{
    const QString clean = elsewhere.filePath(QStringLiteral("clean.dat"));
    backUp(clean);
    const QString content = clientName();
    db::Connection other;   // another program on the account
    other.setConnectionString(account.connection().connectionString());
    other.open();
    struct Case {
        const char* file;
        QString sql;
        QString named;
    };
    const std::vector<Case> cases = {
        {"trigger.dat", QStringLiteral("CREATE TRIGGER Planted AFTER INSERT ON XTUserLog BEGIN UPDATE JBUser SET Password='x'; END"),
         QStringLiteral("触发器 'Planted'")},
        // a search index's trigger by name, with another body
        {"index.dat",
         QStringLiteral("DROP TRIGGER IF EXISTS __fts_JBGoods_ai; CREATE TRIGGER __fts_JBGoods_ai AFTER INSERT ON JBGoods "
                        "BEGIN UPDATE JBUser SET Password='x'; END"),
         QStringLiteral("触发器 '__fts_JBGoods_ai'")},
        {"view.dat", QStringLiteral("CREATE VIEW V_Planted AS SELECT UserCode, Password FROM JBUser"), QStringLiteral("视图 'V_Planted'")},
        {"table.dat", QStringLiteral("CREATE TABLE Planted(A int)"), QStringLiteral("表 'Planted'")},
        {"virtual.dat", QStringLiteral("CREATE VIRTUAL TABLE Planted USING fts5(a)"), QStringLiteral("虚拟表 'Planted'")},
        {"default.dat",
         QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, 'DEFAULT (0)', 'DEFAULT (abs(0))') "
                        "WHERE name = 'JBUser'; PRAGMA writable_schema=OFF;"),
         QStringLiteral("列默认值 'JBUser.StopFlag'")},
        // A table's statement other than the system's for it: a generated
        // password, a check no log line passes, a collation, a foreign key
        // that deletes the log with its operator; indexes of its own that
        // refuse a second log line; a column catalogue that makes the log's
        // operator its key (a PostgreSQL restore makes the keys from it).
        {"generated.dat",
         QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '\"Password\" TEXT COLLATE TSQLCI "
                        "DEFAULT ('''')', '\"Password\" TEXT COLLATE TSQLCI GENERATED ALWAYS AS (''planted'') STORED') "
                        "WHERE name = 'JBUser'; PRAGMA writable_schema=OFF;"),
         QStringLiteral("表定义 'JBUser.Password'")},
        {"check.dat",
         QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '\"ActionContent\" TEXT COLLATE TSQLCI', "
                        "'\"ActionContent\" TEXT COLLATE TSQLCI CHECK (rowid < 0)') WHERE name = 'XTUserLog'; "
                        "PRAGMA writable_schema=OFF;"),
         QStringLiteral("表定义 'XTUserLog'")},
        {"collation.dat",
         QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '\"Memo\" TEXT COLLATE TSQLCI', "
                        "'\"Memo\" TEXT COLLATE BINARY') WHERE name = 'JBUser'; PRAGMA writable_schema=OFF;"),
         QStringLiteral("表定义 'JBUser.Memo'")},
        {"reference.dat",
         QStringLiteral("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = replace(sql, '\"Computer\" TEXT COLLATE TSQLCI', "
                        "'\"Computer\" TEXT COLLATE TSQLCI REFERENCES \"JBUser\"(\"UserNo\") ON DELETE CASCADE') "
                        "WHERE name = 'XTUserLog'; PRAGMA writable_schema=OFF;"),
         QStringLiteral("外键 'XTUserLog'")},
        {"unique.dat", QStringLiteral("DELETE FROM XTUserLog; CREATE UNIQUE INDEX Planted ON XTUserLog(UserNo)"),
         QStringLiteral("索引 'Planted'")},
        {"expression.dat", QStringLiteral("DELETE FROM XTUserLog; CREATE UNIQUE INDEX Planted ON XTUserLog(abs(0))"),
         QStringLiteral("索引 'Planted'")},
        {"catalogue.dat", QStringLiteral("UPDATE __columns SET pk = 1, nullable = 0 WHERE tbl = 'XTUserLog' AND col = 'UserNo'"),
         QStringLiteral("列类型 'XTUserLog.UserNo'")},
        // a column the system's table did not have, as a wage item adds one
        {"column.dat", QStringLiteral("ALTER TABLE JBClient ADD COLUMN \"Extra\" REAL DEFAULT (0)"), QString()},
    };
    run<TfrmDataBaseRestore>([&](TfrmDataBaseRestore& dialog) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.file);
            const QString file = elsewhere.filePath(QString::fromUtf8(c.file));
            ASSERT_TRUE(QFile::copy(clean, file));
            ASSERT_EQ(testing_support::editDatabaseFile(file, c.sql), QString());
            dialog.edtPath->setText(file);
            script.answer(ui::Answer::Yes, QStringLiteral("确认要恢复数据吗？"));
            if (c.named.isEmpty())   // taken as a backup: declining the disconnect ends it here
                script.answer(ui::Answer::No, QStringLiteral("有其他用户正在使用该帐套"))
                    .answer(ui::Answer::Ok, QStringLiteral("恢复数据失败"));
            else
                script.answer(ui::Answer::Ok, QStringLiteral("该文件不是本系统的数据备份文件，不能恢复！\r文件 '%1' 中有本系统不建立的%2，不能还原。")
                                                  .arg(file, c.named));
            dialog.suibtackUp->click();
            EXPECT_TRUE(script.allUsed()) << script.messageTexts().join('|').toStdString();
        }
    });
    EXPECT_EQ(programEnds, 0);
    EXPECT_EQ(pollingPaused, 0);
    EXPECT_EQ(clientName(), content);
}

// A clerk restores the backup taken before the upgrade the program offered:
// the account goes back to the earlier version's tables (columns fewer,
// numbers of other types, tables made since missing) and rows, as the
// backup holds them; so does a backup an earlier build of the first release
// made.
TEST_F(BackupRestoreFixture, ABackupTakenBeforeAnUpgradeIsRestored)
{
    // The newest earlier version whose tables differ (a version may bring
    // system rows alone).
    const QStringList versions = testing_support::accountVersions(account.connection());
    ASSERT_GE(versions.size(), 2);
    const QString source = QStringLiteral(KORVEX_SOURCE_DIR);
    const QStringList newest = dbbuild::columnsOf(dbbuild::readSchemaOutline(source, versions.back()));
    QString previous;
    for (qsizetype i = versions.size() - 2; i >= 0 && previous.isEmpty(); --i)
        if (dbbuild::columnsOf(dbbuild::readSchemaOutline(source, versions.at(i))) != newest)
            previous = versions.at(i);
    ASSERT_FALSE(previous.isEmpty());
    const QString outline = QStringLiteral("Select Count(*) From SysColumns c Join SysObjects o On o.id=c.id Where o.xtype='U'");
    const int columnsNow = account.scalar(outline).toInt();
    struct Earlier {
        QString version;
        QStringList outline;   // empty: the version's own
    };
    const std::vector<Earlier> earlier = {
        {previous, {}},
        {QStringLiteral("1.00"),
         dbbuild::readOutlineFile(QStringLiteral(KORVEX_SOURCE_DIR "/tests/shell/earlier-builds/1.00-before-numeric.txt"))},
    };
    for (const Earlier& build : earlier) {
        SCOPED_TRACE(build.version.toStdString());
        if (build.outline.isEmpty())
            ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), build.version));
        else
            ASSERT_NO_THROW(testing_support::takeAccountBackTo(account.connection(), build.version, build.outline));
        const int columnsBefore = account.scalar(outline).toInt();
        ASSERT_NE(columnsBefore, columnsNow);
        const QString file = elsewhere.filePath(QStringLiteral("before-upgrade-%1.dat").arg(build.version));
        backUp(file);
        const QString before = clientName();
        account.exec(QStringLiteral("Delete From JBClient Where ClientNo='C900'"));
        account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C900','C900','后来的客户')"));

        EXPECT_EQ(restoreInWindow(file, 1), QStringList{RestoreDone});
        EXPECT_EQ(clientName(), before);
        EXPECT_EQ(account.scalar(outline).toInt(), columnsBefore);
        EXPECT_EQ(account.scalar(QStringLiteral("Select Max(CurrVersion) From XTUpgrade")).toDouble(), build.version.toDouble());
        // The system's keys came back with the tables.
        account.exec(QStringLiteral("Delete From JBUser Where UserNo In ('U900','U901')"));
        account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName) Values('U900','U900','后来的操作员')"));
        EXPECT_ANY_THROW(account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName) Values('U901','U900','另一个')")));
    }
}

// Backups made to fail the restore, each restored through 恢复数据 over an
// account that has changed since: a file refused leaves every table and row
// of the account as it was, and says why inside the restore's own failure;
// a file taken replaces the account whole. Cases that only one back end
// meets (a value its column refuses; pages of another size, which only the
// embedded server's files have) say so.
TEST_F(BackupRestoreFixture, ABackupIsTakenWholeOrRefusedWithTheAccountUntouched)
{
    const QString clean = elsewhere.filePath(QStringLiteral("clean.dat"));
    backUp(clean);
    const QString backedUp = accountState();
    const bool postgres = testsupport::pgTestServerGiven();
    const QString refused = QStringLiteral("还原数据库失败！原因：");
    const auto missing = [&](const QString& file, const QString& what) {
        return QStringList{refused + QStringLiteral("文件 '%1' 中没有本系统帐套的%2，不是完整的帐套备份，不能还原；帐套未被改动。")
                                         .arg(elsewhere.filePath(file), what),
                           RestoreFailed};
    };
    struct Case {
        QString file;
        std::function<void(const QString&)> make;   // from the clean backup's copy
        std::optional<QStringList> embedded, onPostgres;   // the messages; nullopt: not met there
        std::function<void()> after;                // on the account restored
    };
    const auto edit = [](const QString& sql) {
        return [sql](const QString& file) { ASSERT_EQ(testing_support::editDatabaseFile(file, sql), QString()); };
    };
    const auto replaceWith = [](const QByteArray& content) {
        return [content](const QString& file) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        };
    };
    const QStringList done{RestoreDone};
    std::vector<Case> cases = {
        {QStringLiteral("empty.dat"), replaceWith({}), missing(QStringLiteral("empty.dat"), QStringLiteral("表 '__columns'")),
         missing(QStringLiteral("empty.dat"), QStringLiteral("表 '__columns'")), {}},
        {QStringLiteral("no-table.dat"),
         [&](const QString& file) {
             replaceWith({})(file);
             edit(QStringLiteral("PRAGMA user_version = 7; CREATE TABLE x(a); DROP TABLE x;"))(file);
         },
         missing(QStringLiteral("no-table.dat"), QStringLiteral("表 '__columns'")),
         missing(QStringLiteral("no-table.dat"), QStringLiteral("表 '__columns'")), {}},
        {QStringLiteral("no-catalogue.dat"), edit(QStringLiteral("DROP TABLE __columns")),
         missing(QStringLiteral("no-catalogue.dat"), QStringLiteral("表 '__columns'")),
         missing(QStringLiteral("no-catalogue.dat"), QStringLiteral("表 '__columns'")), {}},
        {QStringLiteral("no-log.dat"), edit(QStringLiteral("DROP TABLE XTUserLog")),
         missing(QStringLiteral("no-log.dat"), QStringLiteral("表 'XTUserLog'")),
         missing(QStringLiteral("no-log.dat"), QStringLiteral("表 'XTUserLog'")), {}},
        {QStringLiteral("no-version.dat"), edit(QStringLiteral("DELETE FROM XTUpgrade")),
         missing(QStringLiteral("no-version.dat"), QStringLiteral("版本记录 'XTUpgrade'")),
         missing(QStringLiteral("no-version.dat"), QStringLiteral("版本记录 'XTUpgrade'")), {}},
        // a column of the system's missing while the file says it is of this version
        {QStringLiteral("no-memo.dat"), edit(QStringLiteral("ALTER TABLE JBUser DROP COLUMN Memo")),
         missing(QStringLiteral("no-memo.dat"), QStringLiteral("列 'JBUser.Memo'")),
         missing(QStringLiteral("no-memo.dat"), QStringLiteral("列 'JBUser.Memo'")), {}},
        // SQLite's own tables: one of the file's own under their prefix, the
        // planner's figures with a statement of their own
        {QStringLiteral("sqlite-planted.dat"),
         edit(QStringLiteral("CREATE TABLE Planted(a CHECK (a > 0), b GENERATED ALWAYS AS (a * 2)); PRAGMA writable_schema=ON; "
                             "UPDATE sqlite_master SET name = 'sqlite_planted', tbl_name = 'sqlite_planted', "
                             "sql = replace(sql, 'Planted', 'sqlite_planted') WHERE name = 'Planted'; PRAGMA writable_schema=OFF;")),
         QStringList{QStringLiteral("该文件不是本系统的数据备份文件，不能恢复！\r文件 '%1' 中有本系统不建立的表 'sqlite_planted'，不能还原。")
                         .arg(elsewhere.filePath(QStringLiteral("sqlite-planted.dat")))},
         QStringList{QStringLiteral("该文件不是本系统的数据备份文件，不能恢复！\r文件 '%1' 中有本系统不建立的表 'sqlite_planted'，不能还原。")
                         .arg(elsewhere.filePath(QStringLiteral("sqlite-planted.dat")))},
         {}},
        {QStringLiteral("stat.dat"),
         edit(QStringLiteral("ANALYZE; PRAGMA writable_schema=ON; UPDATE sqlite_master SET "
                             "sql = 'CREATE TABLE sqlite_stat1(tbl,idx,stat,planted DEFAULT (abs(1)))' WHERE name = 'sqlite_stat1'; "
                             "PRAGMA writable_schema=OFF;")),
         QStringList{QStringLiteral("该文件不是本系统的数据备份文件，不能恢复！\r文件 '%1' 中有本系统不建立的表 'sqlite_stat1'，不能还原。")
                         .arg(elsewhere.filePath(QStringLiteral("stat.dat")))},
         QStringList{QStringLiteral("该文件不是本系统的数据备份文件，不能恢复！\r文件 '%1' 中有本系统不建立的表 'sqlite_stat1'，不能还原。")
                         .arg(elsewhere.filePath(QStringLiteral("stat.dat")))},
         {}},
        // the log's counter at its end: taken from the rows, every log line still written
        {QStringLiteral("counter.dat"),
         edit(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'XTUserLog'; "
                             "INSERT INTO sqlite_sequence(name, seq) VALUES('XTUserLog', 9223372036854775807)")),
         done, done,
         [&] {
             const int last = account.scalar(QStringLiteral("Select IsNull(Max(LogID),0) From XTUserLog")).toInt();
             account.exec(QStringLiteral("Insert Into XTUserLog(UserNo,ActionContent,Computer) Values('U1','登录','PC')"));
             EXPECT_EQ(account.scalar(QStringLiteral("Select Max(LogID) From XTUserLog")).toInt(), last + 1);
         }},
        // a backup with 1 KB pages: the embedded server cannot put them into its file
        {QStringLiteral("small-pages.dat"), edit(QStringLiteral("PRAGMA page_size = 1024; VACUUM;")),
         QStringList{refused + QStringLiteral("文件 '%1' 的页大小为 1024 字节，帐套数据库的页大小为 4096 字节，页大小不同，不能还原；帐套未被改动。")
                                   .arg(elsewhere.filePath(QStringLiteral("small-pages.dat"))),
                     RestoreFailed},
         done, {}},
        // rows PostgreSQL's columns refuse, once the new account is half made
        {QStringLiteral("bad-date.dat"),
         edit(QStringLiteral("INSERT INTO XTUserLog(UserNo, ActionContent, ActionDate) VALUES('U1', '登录', 'not a date')")), std::nullopt,
         QStringList{refused, RestoreFailed}, {}},
        {QStringLiteral("long-text.dat"),
         edit(QStringLiteral("INSERT INTO JBClient(ClientNo, ClientCode, ClientName) VALUES('C901', 'C901', printf('%.300c', 'x'))")),
         std::nullopt,
         QStringList{refused, RestoreFailed}, {}},
        // a column missing from a file of an earlier version, which the upgrade completes
        {QStringLiteral("earlier.dat"),
         edit(QStringLiteral("ALTER TABLE JBUser DROP COLUMN Memo; DELETE FROM __columns WHERE tbl = 'JBUser' AND col = 'Memo'; "
                             "DELETE FROM XTUpgrade WHERE CurrVersion = (SELECT max(CurrVersion) FROM XTUpgrade)")),
         done, done, [&] {
             EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From SysColumns Where id=Object_Id('JBUser') And name='Memo'")).toInt(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const std::optional<QStringList>& expected = postgres ? c.onPostgres : c.embedded;
        if (!expected)
            continue;
        const QString file = elsewhere.filePath(c.file);
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(clean, file));
        c.make(file);
        account.exec(QStringLiteral("Delete From JBClient Where ClientNo='C900'"));
        account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C900','C900','后来的客户')"));
        const QString before = accountState();
        ASSERT_NE(before, backedUp);
        const QStringList shown = restoreInWindow(file, static_cast<int>(expected->size()));
        EXPECT_EQ(shown.size(), expected->size()) << shown.join('|').toStdString();
        if (shown.size() != expected->size())
            continue;
        for (qsizetype i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown.at(i).startsWith(expected->at(i))) << shown.at(i).toStdString();
        if (expected->front() == RestoreDone) {
            if (c.file != QLatin1String("earlier.dat"))
                EXPECT_EQ(accountState(), backedUp);
            if (c.after)
                c.after();
        } else {
            EXPECT_EQ(accountState(), before) << "the account was changed by a refused restore";
        }
    }
    // Without the account template beside the program nothing can be
    // compared, and nothing is taken.
    const QString templateFile = account.folder().file(QStringLiteral("Data/Korv.dat"));
    ASSERT_TRUE(QFile::rename(templateFile, templateFile + QStringLiteral(".away")));
    const QString before = accountState();
    const QStringList shown = restoreInWindow(clean, 2);
    ASSERT_TRUE(QFile::rename(templateFile + QStringLiteral(".away"), templateFile));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("还原数据库失败！原因：程序文件夹中的帐套模板 '%1' 不存在或无法读取，无法核对文件 '%2'，不能还原；帐套未被改动。")
                                      .arg(templateFile, clean),
                                  RestoreFailed}));
    EXPECT_EQ(accountState(), before);
}

namespace {

// The restore's seam between the check of its file and its use, set for one test.
struct CheckedHook {
    explicit CheckedHook(std::function<void()> hook) { db::DatabaseFiles::setCheckedHook(std::move(hook)); }
    ~CheckedHook() { db::DatabaseFiles::setCheckedHook({}); }
};

} // namespace

// The file is read once: what was checked is what is restored, whatever
// the path names once the check is done (a share another machine controls
// can hand a clean file to the check and another to a second read).
TEST_F(BackupRestoreFixture, WhatIsRestoredIsTheFileThatWasChecked)
{
    const QString clean = elsewhere.filePath(QStringLiteral("clean.dat"));
    backUp(clean);
    const QString planted = elsewhere.filePath(QStringLiteral("planted.dat"));
    ASSERT_TRUE(QFile::copy(clean, planted));
    ASSERT_EQ(testing_support::editDatabaseFile(
                  planted, QStringLiteral("UPDATE JBUser SET Password = 'planted'; CREATE TRIGGER Planted AFTER INSERT ON XTUserLog "
                                          "BEGIN UPDATE JBUser SET Password = 'planted'; END")),
              QString());
    const QString path = elsewhere.filePath(QStringLiteral("share.dat"));
    ASSERT_TRUE(QFile::copy(clean, path));
    int flips = 0;
    QStringList shown;
    {
        const CheckedHook flip([&] {
            ++flips;
            QFile::remove(path);
            QFile::copy(planted, path);
        });
        shown = restoreInWindow(path, 1);
    }
    EXPECT_EQ(shown, QStringList{RestoreDone});
    EXPECT_EQ(flips, 1);
    account.exec(QStringLiteral("Insert Into XTUserLog(UserNo,ActionContent,Computer) Values('U1','登录','PC')"));
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBUser Where Password='planted'")).toInt(), 0);
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From JBUser")).toInt(),
              account.scalar(QStringLiteral("Select Count(*) From JBUser Where IsNull(Password,'')<>'planted'")).toInt());
}

// On PostgreSQL the new account is built beside the old one and takes its
// place only at the end of one transaction: a restore whose session is
// ended while it runs leaves the old account whole.
TEST_F(BackupRestoreFixture, ARestoreWhoseSessionEndsLeavesTheAccountAsItWas)
{
    KORVEX_REQUIRE_PGSERVER();
    const QString clean = elsewhere.filePath(QStringLiteral("clean.dat"));
    backUp(clean);
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C900','C900','后来的客户')"));
    const QString before = accountState();
    account.connection().execute(QStringLiteral("Use Master"));
    db::Connection restoring;
    restoring.setConnectionString(account.connection().connectionString());
    restoring.open();
    restoring.execute(QStringLiteral("Use Master"));
    {
        const CheckedHook end([&] { account.connection().execute(QStringLiteral("Kill %1").arg(restoring.sessionId())); });
        EXPECT_ANY_THROW(restoring.execute(QStringLiteral("Restore Database %1 From Disk=%2 With Replace")
                                               .arg(common::CurrentDBName, db::quoted(clean))));
    }
    common::UseDatabase(account.connection(), common::CurrentDBName);
    EXPECT_EQ(accountState(), before);
}
