// The upgrade on start against the built Upgrade.dat of a real account:
// versions applied in place in order (system tables replaced, the account's
// own print templates kept, procedure batches left out and logged), a
// refused script that leaves the account exactly as it was, the questions and
// the administrator rule, an account without a version row, and the major
// path into a new account with its clean-up on failure.

#include "admin/upgrade/UpgradeDatabase.h"
#include "common/ConfigFile.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "common/ServerAdmin.h"
#include "platform/db/Server.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;
using upgrade::UpgradeResult;

namespace {

// The package test answers the same box with a shorter piece of this text, so an expected message
// need not be the whole one.
const QString Question = QStringLiteral("系统检测到新版本，将升级到新版本。");

// Each test writes the versions it needs into the account's Upgrade.dat, which is a database of
// its own, and then calls run. The connection to that file is declared after the account, so it is
// destroyed first, before the account it belongs to.
struct UpgradeFixture : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;
    db::Connection file;

    void SetUp() override
    {
        file.setConnectionString(upgrade::UpgradeFileConnectionString(account.folder().file(QStringLiteral("Upgrade.dat"))));
        file.open();
        // The built file may bring version rows of its own; clearing them leaves just the versions
        // a test adds.
        file.execute(QStringLiteral("Delete From XTUpgrade"));
    }

    // The version is joined into the statement unquoted, so it must be numeric text such as 3.10.
    // This is an Update: on an account without version rows it changes nothing.
    void setAccountVersion(const QString& version)
    {
        account.exec(QStringLiteral("Update XTUpgrade Set CurrVersion=") + version);
    }
    // The version is stored as a number, so 3.20 becomes 3.2. The scripts go in as parameters, so
    // the quotes inside them need no escaping.
    void addVersion(int id, const QString& version, const QString& tableSql, const QString& procedureViewSql = {})
    {
        db::Parameters params;
        params.set(QStringLiteral("Id"), id);
        params.set(QStringLiteral("Version"), version.toDouble());
        params.set(QStringLiteral("TableSQL"), tableSql);
        params.set(QStringLiteral("ProceViewSQL"), procedureViewSql);
        file.execute(QStringLiteral("Insert Into XTUpgrade(UpgradeID,CurrVersion,UpgradeDate,Description,TableSQL,ProceViewSQL) "
                                    "Values(:Id,:Version,'2026-06-01','说明',:TableSQL,:ProceViewSQL)"),
                     &params);
    }
    // Takes the connection as an argument because the same kind of row is written both to the
    // upgrade file and to the account. The module number is the one templates() reads back.
    static void addTemplate(db::Connection& connection, const QString& name, const QByteArray& report)
    {
        db::Parameters params;
        params.set(QStringLiteral("Name"), name);
        params.set(QStringLiteral("Report"), report);
        connection.execute(QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,Report) Values('frmBuyOrder',:Name,:Report)"),
                           &params);
    }
    // The account's print template and a new module row in the file.
    void prepareSystemRows()
    {
        // The name 采购订单 exists on both sides with different layouts, file and mine, so the outcome
        // shows whose was kept. 新模板 is in the file alone and shows whether new templates arrive.
        addTemplate(file, QStringLiteral("采购订单"), "file");
        addTemplate(file, QStringLiteral("新模板"), "new");
        addTemplate(account.connection(), QStringLiteral("采购订单"), "mine");
        file.execute(QStringLiteral("Update XTModule Set ModuleName='升级后的名称' Where ModuleNo='frmSystemLog'"));
    }
    QString version() { return common::GetDatabaseVersion(account.connection()); }
    QString moduleName() { return account.scalar(QStringLiteral("Select ModuleName From XTModule Where ModuleNo='frmSystemLog'")).toString(); }
    // Gives one entry per template, name and layout joined by an equals sign. A template without a
    // layout ends at the sign, as in 采购订单= below.
    QStringList templates()
    {
        QStringList names;
        const auto rows = db::query(account.connection(), QStringLiteral("Select ReportName,Report From XTReport "
                                                                         "Where ModuleNo='frmBuyOrder' Order By ReportName"));
        for (std::size_t i = 0; i < rows->rows.size(); ++i)
            names << rows->value(i, QStringLiteral("ReportName")).toString() + QLatin1Char('=')
                         + QString::fromUtf8(rows->value(i, QStringLiteral("Report")).toBlob());
        return names;
    }
    // The account creator is left empty by default; the major path is the one that needs it.
    UpgradeResult run(const upgrade::CreateAccount& create = {}) { return upgrade::UpgradeDatabase(account.connection(), nullptr, create); }
};

// Three batches, parted once by GO and once by go, so both spellings must be taken as separators.
// They change an existing table, create a new one and put in the row that version 3.50 builds on.
const QString Script320 = QStringLiteral(
    "Alter Table JBClient Add Upg320 varchar(10) Null\nGO\n"
    "Create Table TUpg (Id int Not Null Primary Key, Note varchar(20) Null)\ngo\n"
    "Insert Into TUpg(Id,Note) Values(1,'3.20')\n");
// The comment ahead of Create Procedure checks that such a batch is still recognised as a
// procedure and left out, while the view after the GO is created.
const QString Views320 = QStringLiteral(
    "-- the program's procedure\nCreate Procedure P_Upg As Select 1\nGO\n"
    "Create View V_Upg As Select Id, Note From TUpg\n");
// Appends to the note that 3.20 wrote, so the final text gives away the order in which the
// versions ran.
const QString Script350 = QStringLiteral("Update TUpg Set Note=Note+'>3.50' Where Id=1\n");
// Here the procedure statement is a drop behind an if exists, which must be skipped as well.
const QString Views350 = QStringLiteral(
    "if exists(Select * From SysObjects Where Name='P_Upg') drop procedure P_Upg\nGO\n"
    "Create View V_Upg350 As Select Id, Note, 1 As Flag From TUpg\n");

} // namespace

TEST_F(UpgradeFixture, MinorUpgradeRunsEachVersionInOrderAndKeepsTheAccountsTemplates)
{
    setAccountVersion(QStringLiteral("3.10"));
    addVersion(1, QStringLiteral("3.10"), QStringLiteral("Frobnicate everything"));   // already applied: not run
    addVersion(2, QStringLiteral("3.20"), Script320, Views320);
    addVersion(3, QStringLiteral("3.50"), Script350, Views350);
    prepareSystemRows();

    // A single question covers both pending versions.
    script.answer(ui::Answer::Yes, Question);
    EXPECT_EQ(run(), UpgradeResult::Upgraded);
    EXPECT_TRUE(script.allUsed());

    EXPECT_EQ(version().toDouble(), 3.5);
    // Version 3.20 inserts the note 3.20 and version 3.50 appends >3.50. The Flag column belongs
    // to the view of 3.50, so this one query checks both table scripts, their order and the later
    // view.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Note From V_Upg350 Where Flag=1")).toString(), QStringLiteral("3.20>3.50"));
    // Succeeds only if the Alter Table batch of 3.20 added the column.
    EXPECT_NO_THROW(account.exec(QStringLiteral("Update JBClient Set Upg320='x'")));
    EXPECT_EQ(moduleName(), QStringLiteral("升级后的名称"));
    // The account's own template and its system template (no layout) stay.
    EXPECT_EQ(templates(), (QStringList{QStringLiteral("新模板=new"), QStringLiteral("采购订单="), QStringLiteral("采购订单=mine")}));
    // Neither the create in 3.20 nor the drop in 3.50 may leave a trace in the account; the log
    // checked below is where they show up.
    EXPECT_EQ(account.column(QStringLiteral("Select Name From SysObjects Where Name='P_Upg'")), QStringList());

    QFile log(account.folder().file(QStringLiteral("Temp/Upgrade.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("版本3.20：跳过存储过程 P_Upg"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("版本3.50：跳过存储过程 P_Upg"))) << lines.toStdString();
}

TEST_F(UpgradeFixture, ARefusedScriptStopsTheUpgradeAndLeavesTheAccountAsItWas)
{
    setAccountVersion(QStringLiteral("3.10"));
    addVersion(2, QStringLiteral("3.20"), Script320, Views320);
    // By the time the last batch is refused, all of 3.20 and the first batch of 3.50 have run, so
    // there is real work to undo.
    addVersion(3, QStringLiteral("3.50"), QStringLiteral("Update TUpg Set Note='x'\nGO\nFrobnicate the table TUpg\n"));
    prepareSystemRows();
    // Taken after prepareSystemRows, so it includes the account's own template.
    const QStringList before = templates();

    // Three boxes in this order: the question, the server's reason for refusing the script, and
    // the summary that names the failed stage.
    script.answer(ui::Answer::Yes, Question)
        .answer(ui::Answer::Ok, QStringLiteral("执行SQL脚本文件错误！原因："))
        .answer(ui::Answer::Ok, QStringLiteral("升级失败！失败原因：升级表结构时发生错误！"));
    EXPECT_EQ(run(), UpgradeResult::Failed);
    EXPECT_TRUE(script.allUsed());

    EXPECT_EQ(version().toDouble(), 3.1);
    EXPECT_EQ(moduleName(), QStringLiteral("系统日志"));
    EXPECT_EQ(templates(), before);
    // TUpg and V_Upg come from version 3.20, which had succeeded. Their absence shows that the
    // undo reaches back over the earlier versions and not just the one that failed.
    EXPECT_TRUE(account.column(QStringLiteral("Select Name From SysObjects Where Name In ('TUpg','V_Upg')")).isEmpty());
    // The added column must be gone as well. The harmless update on the next line proves that this
    // one fails for want of the column and not because the table is unusable.
    EXPECT_ANY_THROW(account.exec(QStringLiteral("Update JBClient Set Upg320='x'")));
    EXPECT_NO_THROW(account.exec(QStringLiteral("Update JBClient Set ClientName=ClientName")));
}

// A column the account has already: the clerk reads the server's words,
// naming the column and its table, and the log keeps the statement with them.
TEST_F(UpgradeFixture, AColumnTheAccountHasAlreadyIsNamedToTheClerkAndLoggedWithItsStatement)
{
    setAccountVersion(QStringLiteral("3.10"));
    // The first batch succeeds and the second is refused, which lets the log check tell the
    // failing statement from one that had passed.
    addVersion(2, QStringLiteral("3.20"), QStringLiteral("Update JBClient Set ClientName=ClientName\nGO\n"
                                                         "Alter Table JBClient Add ClientName varchar(10) Null\n"));
    const QString cause = QStringLiteral("各表中的列名必须唯一。在表 'JBClient' 中多次指定了列名 'ClientName'。");
    script.answer(ui::Answer::Yes, Question)
        .answer(ui::Answer::Ok, QStringLiteral("执行SQL脚本文件错误！原因：") + cause)
        .answer(ui::Answer::Ok, QStringLiteral("升级失败！失败原因：升级表结构时发生错误！"));
    EXPECT_EQ(run(), UpgradeResult::Failed);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(version().toDouble(), 3.1);

    QFile log(account.folder().file(QStringLiteral("Temp/Upgrade.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("版本3.20：执行失败的语句：\n"))) << lines.toStdString();
    // The statement is logged on a line of its own, indented by four spaces, under the heading
    // with the version.
    EXPECT_TRUE(lines.contains(QStringLiteral("    Alter Table JBClient Add ClientName varchar(10) Null\n"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Set ClientName=ClientName"))) << "only the failing statement";
    EXPECT_TRUE(lines.contains(QStringLiteral("版本3.20：失败原因：") + cause)) << lines.toStdString();
}

TEST_F(UpgradeFixture, NothingIsDoneWithoutANewerVersionAConsentOrAnAdministrator)
{
    setAccountVersion(QStringLiteral("3.50"));
    // Equal to the account's version and therefore not newer; no answer is queued, since no
    // question should come.
    addVersion(3, QStringLiteral("3.50"), Script350);
    EXPECT_EQ(run(), UpgradeResult::NothingDone);   // nothing asked

    // This script would create TUpg, so the missing table at the end shows that neither of the two
    // runs below executed it.
    addVersion(4, QStringLiteral("3.60"), QStringLiteral("Create Table TUpg (Id int Not Null Primary Key)"));
    script.answer(ui::Answer::No, Question);
    EXPECT_EQ(run(), UpgradeResult::NothingDone);

    // A user with SystemFlag 0 is not an administrator. The login stays in force for the run that
    // follows.
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,SystemFlag) Values('002','op2','张三',0)"));
    account.login(QStringLiteral("op2"));
    // The question comes before the refusal: the administrator rule is applied after consent has
    // been given.
    script.answer(ui::Answer::Yes, Question).answer(ui::Answer::Ok, QStringLiteral("对不起，只有系统管理员才可以升级！"));
    EXPECT_EQ(run(), UpgradeResult::NothingDone);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(version().toDouble(), 3.5);
    EXPECT_TRUE(account.column(QStringLiteral("Select Name From SysObjects Where Name='TUpg'")).isEmpty());
}

TEST_F(UpgradeFixture, AnAccountWithoutVersionRowsIsOfTheOldestVersion)
{
    account.exec(QStringLiteral("Delete From XTUpgrade"));
    // A version as low as 0.50 still counts as newer than an account that has no version row.
    addVersion(1, QStringLiteral("0.50"), QStringLiteral("Create Table TUpg (Id int Not Null Primary Key)"));
    script.answer(ui::Answer::Yes, Question);
    EXPECT_EQ(run(), UpgradeResult::Upgraded);
    // The account had no row left to update, so reading 0.5 shows that the upgrade inserted one.
    EXPECT_EQ(version().toDouble(), 0.5);
    EXPECT_EQ(account.column(QStringLiteral("Select Name From SysObjects Where Name='TUpg'")), QStringList{"TUpg"});
}

TEST_F(UpgradeFixture, AGreaterWholeVersionMovesTheDataIntoANewAccount)
{
    common::IniWriteString(common::ConfigFileName, QStringLiteral("服务器配置"), QStringLiteral("服务器名"), account.serverName());
    common::IniWriteString(common::ConfigFileName, QStringLiteral("服务器配置"), QStringLiteral("管理员名"), QStringLiteral("sa"));
    // From 3.90 to 4.00 the whole part rises from 3 to 4, which selects the move into a new
    // account. From 3.10 to 3.50 it stays 3 and the upgrade runs in place.
    setAccountVersion(QStringLiteral("3.90"));
    // This text is no valid SQL, so running it would make the upgrade fail.
    addVersion(5, QStringLiteral("4.00"), QStringLiteral("Frobnicate: the major path runs no scripts"));
    account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C900','C900','老帐套客户')"));

    // The account-creation dialog: a new account from the template, registered.
    const auto create = [&](const QString& dbName, int accountNo) {
        // The name and number are captured by value because the returned function outlives this
        // call; the fixture's account is captured by reference.
        return [&, dbName, accountNo](QWidget*) {
            account.createAccount(dbName);
            const QString name = QStringLiteral("升级帐套") + dbName;
            account.exec(QStringLiteral("Insert Into Msdb.dbo.AccountInfo(AccountNo,AccountName,DBName,SqlPath,VersionFlag,PosFlag) "
                                        "Values(%1,'%2','%3','',0,0)").arg(accountNo).arg(name, dbName));
            return upgrade::CreatedAccount{name, dbName};
        };
    };

    // Cancelled creation stops the program with the message.
    script.answer(ui::Answer::Yes, Question).answer(ui::Answer::Ok, QStringLiteral("要求重建一帐套"));
    // An empty CreatedAccount stands for a cancelled dialog. This case ends in an exception and
    // not in a Failed result, so a normal return is itself a test failure.
    try {
        run([](QWidget*) { return upgrade::CreatedAccount{}; });
        ADD_FAILURE() << "no error without a new account";
    } catch (const db::Error& error) {
        EXPECT_EQ(error.message(), QStringLiteral("未创建升级帐套！"));
    }

    script.answer(ui::Answer::Yes, Question).answer(ui::Answer::Ok, QStringLiteral("要求重建一帐套"));
    EXPECT_EQ(run(create(QStringLiteral("KvNew"), 90)), UpgradeResult::Upgraded);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(account.scalar(QStringLiteral("Select ClientName From KvNew.dbo.JBClient Where ClientNo='C900'")).toString(),
              QStringLiteral("老帐套客户"));
    // The old account is copied from and keeps version 3.9, which is why the same upgrade can be
    // offered again below.
    EXPECT_EQ(version().toDouble(), 3.9);

    // A failed copy removes the half-made account and its registry row.
    account.exec(QStringLiteral("Create Table TOnlyOld (Id int Not Null Primary Key)"));
    // Registered with level 0 and SysDefault 0, the table counts as user data to be copied. The
    // new account has no such table, so CopyTableRows throws in the middle of the copy.
    account.exec(QStringLiteral("Insert Into XTTables(TableNo,TableName,CTableName,TLevel,TType,SysDefault,Memo) "
                                "Values(9001,'TOnlyOld','旧表',0,0,0,'')"));
    script.answer(ui::Answer::Yes, Question).answer(ui::Answer::Ok, QStringLiteral("要求重建一帐套"));
    // Unlike the cancelled creation, a copy that breaks off is reported as Failed, after the
    // clean-up checked below.
    EXPECT_EQ(run(create(QStringLiteral("KvBroken"), 91)), UpgradeResult::Failed);
    EXPECT_TRUE(script.allUsed());
    EXPECT_THROW(account.scalar(QStringLiteral("Select Count(*) From KvBroken.dbo.JBClient")), db::Error)
        << "the half-made account is gone";
    EXPECT_TRUE(account.column(QStringLiteral("Select AccountName From Msdb.dbo.AccountInfo Where DBName='KvBroken'")).isEmpty());
    // The source account must keep its data when the copy fails.
    EXPECT_EQ(account.scalar(QStringLiteral("Select ClientName From JBClient Where ClientNo='C900'")).toString(),
              QStringLiteral("老帐套客户"));
}
