// Administration on the fixture server: backup and restore, ending other
// sessions, copying rows between accounts, print-template merging, scripts.

#include "common/AccountCopy.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "common/ServerAdmin.h"
#include "support/AccountFixture.h"
#include "support/PgTestServer.h"
#include "support/ScriptedDialogs.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testing_support::columnOf;

// Runs the administration functions against the fixture server: backing up, restoring and
// attaching databases, ending other sessions, copying rows and print templates between accounts,
// and running script files. The fixture's own account is KvTest; tests that need a second one
// create it on the same server. Failures come in three forms that the tests keep apart: false
// without a message, false after a message whose answer ScriptedDialogs must hold beforehand, and
// a thrown db::Error. Results are mostly proved by reading rows back. writeFile stores its bytes
// unchanged, which matters for the line ends of the scripts.
void writeFile(const QString& name, const QByteArray& content)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class ServerAdmin : public ::testing::Test {
protected:
    testing_support::AccountFixture account;
    QTemporaryDir elsewhere;   // backups go outside the program's folder
};

TEST_F(ServerAdmin, BackupChangeRestoreBringsTheOldRowsBack)
{
    db::Connection& shared = account.connection();
    // a table of the system's own: a restore takes no table it does not make
    shared.execute(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('TS','TS','before')"));
    // The blank and the quotes are part of the file name, so they have to be escaped when the name
    // goes into a statement as a literal.
    const QString backup = elsewhere.filePath(QStringLiteral("KvTest 'copy'.dat"));
    ASSERT_TRUE(common::BackupDatabase(shared, QStringLiteral("KvTest"), backup));
    ASSERT_TRUE(QFile::exists(backup));

    // The row changes after the backup, so the text before can come back only through the restore.
    shared.execute(QStringLiteral("Update JBStore Set StoreName='after' Where StoreNo='TS'"));

    // SQL Server does not restore over a database that is in use, so sessions on KvTest are ended
    // first.
    ASSERT_TRUE(common::KillConnections(shared, QStringLiteral("KvTest")));   // nobody else: no question
    ASSERT_TRUE(common::RestoreDatabase(account.connection(), backup, QStringLiteral("KvTest"), common::GetSqlDataRoot()));
    // The query below names JBStore without a database and therefore depends on the current one,
    // so KvTest is selected again first.
    ASSERT_TRUE(common::UseDatabase(shared, QStringLiteral("KvTest")));
    EXPECT_EQ(columnOf(shared, QStringLiteral("Select StoreName From JBStore Where StoreNo='TS'")),
              QStringList{QStringLiteral("before")});

    // A failed backup is expected to be silent, so it runs before any dialog is scripted; a failed
    // restore shows a message that needs an answer.
    EXPECT_FALSE(common::BackupDatabase(shared, QStringLiteral("NoSuchDb"), elsewhere.filePath(QStringLiteral("x.dat"))));
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("还原数据库失败！原因："));
    EXPECT_FALSE(common::RestoreDatabase(account.connection(), account.folder().file(QStringLiteral("none.dat")), QStringLiteral("KvTest"),
                                         common::GetSqlDataRoot()));
}

TEST_F(ServerAdmin, ADatabaseNameCarriesNoStatement)
{
    db::Connection& shared = account.connection();
    shared.execute(QStringLiteral("Create Table TKept (Name varchar(20))"));
    shared.execute(QStringLiteral("Insert Into TKept Values('kept')"));
    const QString backup = elsewhere.filePath(QStringLiteral("kept.dat"));
    ASSERT_TRUE(common::BackupDatabase(shared, QStringLiteral("KvTest"), backup));
    // The text carries a complete To Disk clause, a Delete and a trailing double dash that would
    // comment out whatever follows it. Taken as a name it matches no database, so the backup
    // returns false and the row in TKept stays.
    const QString statement = QStringLiteral("KvTest To Disk='%1' Delete From TKept --").arg(backup);

    EXPECT_FALSE(common::BackupDatabase(shared, statement, backup));
    EXPECT_EQ(columnOf(shared, QStringLiteral("Select Name From TKept")), QStringList{QStringLiteral("kept")});

    // Puts the table back to exactly one row, so the restore half does not depend on how the
    // backup half went.
    shared.execute(QStringLiteral("Delete From TKept"));
    shared.execute(QStringLiteral("Insert Into TKept Values('kept')"));
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("还原数据库失败！原因："));
    EXPECT_FALSE(common::RestoreDatabase(account.connection(), backup, QStringLiteral("KvTest Delete From TKept --"), common::GetSqlDataRoot()));
    EXPECT_EQ(columnOf(shared, QStringLiteral("Select Name From TKept")), QStringList{QStringLiteral("kept")});
}

TEST_F(ServerAdmin, OtherSessionsEndOnlyAfterTheUserAgrees)
{
    // The returned connection stays open on KvOther and is the session that KillConnections finds
    // there.
    auto other = account.createAccount(QStringLiteral("KvOther"));
    {
        // The scripted dialogs last to the end of the braces, so the No of this block and the Yes
        // of the next cannot mix.
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::No, QStringLiteral("有其他用户正在使用该帐套"));
        EXPECT_FALSE(common::KillConnections(account.connection(), QStringLiteral("KvOther")));
    }
    // Refusing must leave the other session working; the same probe fails after the Yes below.
    EXPECT_TRUE(common::ConnectionAlive(*other));
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::Yes, QStringLiteral("有其他用户正在使用该帐套"));
        EXPECT_TRUE(common::KillConnections(account.connection(), QStringLiteral("KvOther")));
    }
    EXPECT_FALSE(common::ConnectionAlive(*other));
}

TEST_F(ServerAdmin, AttachedFilesBecomeADatabase)
{
    KORVEX_EMBEDDED_ONLY("sp_attach_db takes the embedded server's files");
    // A copy of the account's own file stands in for the data file to attach.
    const QString dataFile = elsewhere.filePath(QStringLiteral("Korv_Data.MDF"));
    const QString logFile = elsewhere.filePath(QStringLiteral("Korv_Log.LDF"));
    ASSERT_TRUE(common::BackupDatabase(account.connection(), QStringLiteral("KvTest"), dataFile));
    writeFile(logFile, "log");
    // The files are copied into the server's Data folder under the name of the new database:
    // Korv_Data.MDF becomes KvAttached.mdf and Korv_Log.LDF becomes KvAttached.ldf.
    ASSERT_TRUE(common::AttachDatabase(account.connection(), dataFile, logFile, QStringLiteral("KvAttached")));
    EXPECT_TRUE(QFile::exists(account.folder().file(QStringLiteral("Data/KvAttached.mdf"))));
    EXPECT_TRUE(QFile::exists(account.folder().file(QStringLiteral("Data/KvAttached.ldf"))));
    // Connecting by name shows that the server knows the database, which the presence of the files
    // alone would not.
    EXPECT_TRUE(common::TestConnection(QStringLiteral("."), QStringLiteral("sa"), QString(), QStringLiteral("KvAttached")));
    common::DropDatabase(account.connection(), QStringLiteral("KvAttached"));
    EXPECT_FALSE(common::TestConnection(QStringLiteral("."), QStringLiteral("sa"), QString(), QStringLiteral("KvAttached")));
    // A name holding a path would point outside the Data folder. DropDatabase has no result to
    // return, so it reports the refusal by throwing.
    EXPECT_THROW(common::DropDatabase(account.connection(), QStringLiteral("../KvTest")), db::Error);

    // A file that cannot be copied gives false without a message; a bad attach says why.
    EXPECT_FALSE(common::AttachDatabase(account.connection(), account.folder().file(QStringLiteral("none.MDF")), logFile, QStringLiteral("KvNone")));
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("附加数据库失败！原因："));
    // The log file, which holds just the text log, is passed as data file too. It exists and can
    // be copied, so the failure comes at the attach and is reported with its reason.
    EXPECT_FALSE(common::AttachDatabase(account.connection(), logFile, logFile, QStringLiteral("KvBroken")));
}

TEST_F(ServerAdmin, ObjectsAndTables)
{
    db::Connection& shared = account.connection();
    // ACCountInfo finds the table that other statements call AccountInfo, so case does not count,
    // as with jbbill below. An empty database name means the current database.
    EXPECT_TRUE(common::ObjectExists(shared, QStringLiteral("MSDB"), QStringLiteral("ACCountInfo")));
    EXPECT_FALSE(common::ObjectExists(shared, QStringLiteral("MSDB"), QStringLiteral("NoSuchTable")));
    EXPECT_TRUE(common::ObjectExists(shared, QString(), QStringLiteral("JBBill")));
    EXPECT_TRUE(common::TableExists(shared, QStringLiteral("jbbill")));
    EXPECT_FALSE(common::TableExists(shared, QStringLiteral("NoSuchTable")));
}

TEST_F(ServerAdmin, CopyTableRowsKeepsIdentitiesAndBlobsAndRefusesAMissingTable)
{
    db::Connection& source = account.connection();
    auto target = account.createAccount(QStringLiteral("KvTarget"));
    // Both sides get the same definition with an identity column, so the copy has to write
    // explicit Id values into a column that the server normally fills.
    const QString ddl = QStringLiteral("Create Table TIdent (Id int identity(1,1) Primary Key, Name varchar(20), Pic image)");
    source.execute(ddl);
    target->execute(ddl);
    for (const char* name : {"a", "b", "c", "d"})
        source.execute(QStringLiteral("Insert Into TIdent(Name) Values('%1')").arg(QString::fromLatin1(name)));
    // The gaps left by a and c make the check meaningful: b and d keep the ids 2 and 4, while a
    // target that numbered the rows itself would give 1 and 2.
    source.execute(QStringLiteral("Delete From TIdent Where Name In ('a','c')"));
    db::Parameters pic;
    // The length is passed because the first byte is zero, at which a measured string would end as
    // empty. The 8 includes the closing zero of the literal.
    pic.set(QStringLiteral("Pic"), QByteArray("\x00\x01\xff png", 8));
    source.execute(QStringLiteral("Update TIdent Set Pic=:Pic Where Name='d'"), &pic);

    common::CopyTableRows(source, *target, QStringLiteral("TIdent"), QStringLiteral("TIdent"), QString());
    EXPECT_EQ(columnOf(*target, QStringLiteral("Select Cast(Id As varchar(10))+Name From TIdent Order By Id")),
              (QStringList{QStringLiteral("2b"), QStringLiteral("4d")}));
    db::DataSet copied(target.get());
    copied.setCommandText(QStringLiteral("Select Pic From TIdent Where Id=4"));
    copied.open();
    EXPECT_EQ(copied.fieldByName(QStringLiteral("Pic")).asBlob(), QByteArray("\x00\x01\xff png", 8));
    // A new row continues after the copied identities.
    target->execute(QStringLiteral("Insert Into TIdent(Name) Values('e')"));
    // The highest copied id is 4, so the target's identity counter must have moved on to give 5.
    EXPECT_EQ(columnOf(*target, QStringLiteral("Select Id From TIdent Where Name='e'")), QStringList{QStringLiteral("5")});

    // This table exists in the source alone. The copy must raise an error, as returning quietly
    // would lose the row unnoticed.
    source.execute(QStringLiteral("Create Table TOnlySource (Name varchar(20))"));
    source.execute(QStringLiteral("Insert Into TOnlySource Values('kept')"));
    EXPECT_THROW(common::CopyTableRows(source, *target, QStringLiteral("TOnlySource"), QStringLiteral("TOnlySource"), QString()),
                 db::Error);
}

TEST_F(ServerAdmin, UserDataMovesIntoANewAccountWithItsKeys)
{
    db::Connection& oldAccount = account.connection();
    oldAccount.execute(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName) Values('009','op9','Operator Nine')"));
    oldAccount.execute(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('1111000001','00001','螺丝')"));
    for (const char* line : {"one", "two", "three"})
        oldAccount.execute(QStringLiteral("Insert Into XTUserLog(UserNo,ActionContent) Values('Operator Nine','%1')")
                               .arg(QString::fromLatin1(line)));
    // LogID is not given in the inserts, so the server numbers the rows. Removing the first leaves
    // a gap, and the comparison of LogID with ActionContent at the end fails if the copy
    // renumbers.
    oldAccount.execute(QStringLiteral("Delete From XTUserLog Where ActionContent='one'"));

    // Numbering: the user's prefix and counters of both modes, a type only the
    // old version had, and one only the new version brings.
    oldAccount.execute(QStringLiteral("Update JBBill Set PreNo='JX',OrderNo=41,BillLine=7,BillDate='2024-03-04',BillCount=3 "
                                      "Where BillName='JHOrder'"));
    oldAccount.execute(QStringLiteral("Update JBBill Set OrderNo=12 Where BillName='XSOrder'"));
    oldAccount.execute(QStringLiteral("Insert Into JBBill(BillName,Memo,PreNo,OrderNo) Values('ZZOldOnly','旧单据','OO',5)"));

    auto newAccount = account.createAccount(QStringLiteral("KvUpgraded"));
    // This row must be gone afterwards: the old account's log replaces the new one's rows and is
    // not added to them.
    newAccount->execute(QStringLiteral("Insert Into XTUserLog(UserNo,ActionContent) Values('x','new account only')"));
    newAccount->execute(QStringLiteral("Insert Into JBBill(BillName,Memo,PreNo,OrderNo) Values('ZZNewOnly','新单据','NN',0)"));
    common::CopyUserData(oldAccount, *newAccount);

    // Flattens a row to name, prefix, order number, line, date and count between bars. A missing
    // number reads as -1 and a missing date as a dash, so an unset counter can be told from zero.
    const QString numbering = QStringLiteral(
        "Select BillName+'|'+IsNull(PreNo,'')+'|'+Cast(IsNull(OrderNo,-1) As varchar(10))+'|'+Cast(IsNull(BillLine,-1) As varchar(10))"
        "+'|'+IsNull(Convert(varchar(10),BillDate,120),'-')+'|'+Cast(IsNull(BillCount,-1) As varchar(10)) From JBBill "
        "Where BillName In ('JHOrder','XSOrder','JHPay','ZZOldOnly','ZZNewOnly') Order By BillName");
    // JHOrder and XSOrder take over the old account's values, and JHPay shows a row that nobody
    // changed. ZZNewOnly keeps its own values. ZZOldOnly is absent, because the copy adds no types
    // that the new account lacks.
    EXPECT_EQ(columnOf(*newAccount, numbering),
              (QStringList{QStringLiteral("JHOrder|JX|41|7|2024-03-04|3"), QStringLiteral("JHPay|FK|0|0|-|-1"),
                           QStringLiteral("XSOrder|XS|12|0|-|-1"), QStringLiteral("ZZNewOnly|NN|0|0|-|-1")}));

    // The whole columns of both accounts are compared, so users that the fixture created count as
    // well as op9.
    EXPECT_EQ(columnOf(*newAccount, QStringLiteral("Select UserCode From JBUser Order By UserNo")),
              columnOf(oldAccount, QStringLiteral("Select UserCode From JBUser Order By UserNo")));
    EXPECT_EQ(columnOf(*newAccount, QStringLiteral("Select GoodsName From JBGoods Where GoodsNo='1111000001'")),
              QStringList{QStringLiteral("螺丝")});
    EXPECT_EQ(columnOf(*newAccount, QStringLiteral("Select Cast(LogID As varchar(10))+ActionContent From XTUserLog Order By LogID")),
              columnOf(oldAccount, QStringLiteral("Select Cast(LogID As varchar(10))+ActionContent From XTUserLog Order By LogID")));
}

TEST_F(ServerAdmin, MergedReportsKeepTheNewAccountsTemplates)
{
    db::Connection& oldAccount = account.connection();
    auto newAccount = account.createAccount(QStringLiteral("KvNew"));
    // The layout travels as a parameter so that it reaches the Report column as bytes. The shared
    // module number frmMergeProbe lets the queries below pick out just these templates.
    auto addReport = [](db::Connection& c, const QString& name, const QByteArray& layout) {
        db::Parameters p;
        p.set(QStringLiteral("Name"), name);
        p.set(QStringLiteral("Layout"), layout);
        c.execute(QStringLiteral("Insert Into XTReport(ModuleNo,ReportName,Report) Values('frmMergeProbe',:Name,:Layout)"), &p);
    };
    addReport(oldAccount, QStringLiteral("进货单"), "old");
    addReport(oldAccount, QStringLiteral("旧样式"), "old style");
    addReport(*newAccount, QStringLiteral("进货单"), "new");
    // One template name exists in both accounts, the other in the old one alone. The merge adds
    // the second and leaves the first as it is, so the layout read back below must be new and not
    // old.
    common::MergeReports(oldAccount, *newAccount);
    const QString probe = QStringLiteral("Select ReportName From XTReport Where ModuleNo='frmMergeProbe' Order By ReportName");
    EXPECT_EQ(columnOf(*newAccount, probe), (QStringList{QStringLiteral("旧样式"), QStringLiteral("进货单")}));
    db::DataSet kept(newAccount.get());
    kept.setCommandText(QStringLiteral("Select Report From XTReport Where ReportName='进货单' And ModuleNo='frmMergeProbe'"));
    kept.open();
    EXPECT_EQ(kept.fieldByName(QStringLiteral("Report")).asBlob(), QByteArray("new"));
    // After the merge the new account may hold no template whose name starts with a hash sign.
    EXPECT_TRUE(columnOf(*newAccount, QStringLiteral("Select ReportName From XTReport Where ReportName Like '#%'")).isEmpty());
}

TEST_F(ServerAdmin, ScriptsRunInGoBatches)
{
    db::Connection& shared = account.connection();
    testing_support::ScriptedDialogs dialogs;
    const QString missing = account.folder().file(QStringLiteral("none.sql"));
    dialogs.answer(ui::Answer::Ok, QStringLiteral("文件%1不存在!").arg(missing));
    EXPECT_FALSE(common::RunSqlScript(shared, missing));
    // This has to stop the test on failure, because the next line reads the first entry.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("提示"));

    const QString script = account.folder().file(QStringLiteral("script.sql"));
    // The script mixes GO with go and both kinds of line end, and its last batch has no GO after
    // it, yet all three inserts must arrive. The value x:y shows that a colon in a script is not
    // read as the start of a parameter such as :Name.
    writeFile(script, "Create Table TScript (A varchar(20))\r\nGO\r\nInsert Into TScript Values('x:y')\r\n"
                      "Insert Into TScript Values('two')\ngo\nInsert Into TScript Values('last')\n");
    EXPECT_TRUE(common::RunSqlScript(shared, script));
    EXPECT_EQ(columnOf(shared, QStringLiteral("Select A From TScript Order By A")),
              (QStringList{QStringLiteral("last"), QStringLiteral("two"), QStringLiteral("x:y")}));

    // Batches take effect one by one and are not rolled back together: done first stays although
    // the second batch fails, and the third is not run.
    writeFile(script, "Insert Into TScript Values('done first')\nGO\nInsert Into NoSuchTable Values(1)\nGO\n"
                      "Insert Into TScript Values('never')\n");
    dialogs.answer(ui::Answer::Ok, QStringLiteral("执行SQL脚本文件错误！原因："));
    EXPECT_FALSE(common::RunSqlScript(shared, script));
    EXPECT_EQ(columnOf(shared, QStringLiteral("Select A From TScript Where A In ('done first','never')")),
              QStringList{QStringLiteral("done first")});

    // A blank before GO makes it part of the batch, whose statement then fails.
    writeFile(script, "Insert Into TScript Values('indented')\n GO\nInsert Into TScript Values('after')\n");
    dialogs.answer(ui::Answer::Ok, QStringLiteral("执行SQL脚本文件错误！原因："));
    EXPECT_FALSE(common::RunSqlScript(shared, script));
    // Both inserts belong to the one failed batch, and nothing of it is kept, not even the insert
    // that stands before the indented GO.
    EXPECT_TRUE(columnOf(shared, QStringLiteral("Select A From TScript Where A In ('indented','after')")).isEmpty());
}

} // namespace
