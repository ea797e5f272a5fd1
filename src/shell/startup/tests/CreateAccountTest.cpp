// Account creation and account options on a real server: the checks of a new
// account's names, the real, demonstration and attach roads, every failure
// leaving neither a database without its registry row nor a row without its
// database, the options page bound to the registry row, and the progress
// window.

#include "FreshServer.h"

#include "common/ProcessValues.h"
#include "forms/ProgressForm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormMessages.h"
#include "shell/startup/CreateAccount.h"
#include "support/AccountFixture.h"
#include "support/PgTestServer.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace startup_tests;
using shell::TfrmCreateAccount;
using testing_support::ScriptedDialogs;

namespace {


// Gives every test its own account fixture with a second registry row, and a message script that
// must hold each answer before the code that asks for it runs. runDialog opens the dialog modally,
// lets the test's body drive it, and copies the two result names out for checks made after it
// closes.
class CreateAccount : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A registry row under version flag 18, while accounts created here are stored under 19.
        // The name checks must refuse its names all the same. The statement adds a row only, no
        // database.
        account.exec(u("Insert Into MSDB.dbo.AccountInfo(AccountNo,AccountName,DBName,VersionFlag,PosFlag) "
                       "Values(40,'别的产品帐套','OtherProduct',18,0)"));
    }

    // The server's data folder, where the tests find the template files and put the files to be
    // attached.
    QString dataFile(const QString& name) { return account.folder().file(QStringLiteral("Data/") + name); }

    QStringList registered()
    {
        // Ordered by number so that lists compare directly: KvTest comes before the row numbered
        // 40.
        return account.column(QStringLiteral("Select DBName From MSDB.dbo.AccountInfo Order By AccountNo"));
    }

    void breakFile(const QString& file)
    {
        // The file stays present, so a check for existence passes and the failure comes from
        // reading it. The destructor closes it, which writes the bytes out before the caller goes
        // on. A failed ASSERT leaves this helper only, not the calling test.
        QFile broken(file);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a database");
    }

    // Runs the dialog on the page; body drives it while it is shown.
    void runDialog(TfrmCreateAccount::Page page, const std::function<void(TfrmCreateAccount&)>& body,
                   TfrmCreateAccount* keep = nullptr)
    {
        // Registered before ShowModal, because the body has to run while that call is still
        // waiting.
        script.modal([&](QDialog& frame) {
            // formIn shows the frame, without which no isVisible check in a body could hold. A
            // missing form is recorded as a failure there and the body is skipped.
            if (auto* dialog = formIn<TfrmCreateAccount>(frame))
                body(*dialog);
            return frame.result();
        });
        TfrmCreateAccount local(nullptr, page);
        TfrmCreateAccount& dialog = keep ? *keep : local;
        // Sets the page again because a dialog passed in keep may have been built for, or left on,
        // another one.
        dialog.setActivePage(page);
        dialog.ShowModal();
        // Copied now because the local dialog is gone when this returns. A second run overwrites
        // both names.
        newAccountName = dialog.NewAccountName;
        newDBName = dialog.NewDBName;
    }

    // Typing into a bound edit, as a user does.
    static void typeInto(QLineEdit* box, const QString& text)
    {
        // Qt emits textEdited only for a user's typing, not for setText, so the signal is sent by
        // hand to reach the bound field.
        box->setText(text);
        emit box->textEdited(text);
    }

    // Types the names and presses "下一步" on the creation page.
    static void create(TfrmCreateAccount& dialog, const QString& name, const QString& dbName)
    {
        // The click runs the whole creation before it returns, so answers to its messages must be
        // scripted before this helper is called.
        dialog.edtAccountName->setText(name);
        dialog.edtDBName->setText(dbName);
        dialog.btnCreate->click();
    }

    testing_support::AccountFixture account;
    ScriptedDialogs script;
    QString newAccountName;
    QString newDBName;
};

} // namespace

// Calls the name check directly, without showing the dialog, and expects one exact message for a
// refused pair and none for an accepted one.
TEST_F(CreateAccount, NamesAreCheckedInOrderAndNeverReachTheServerRaw)
{
    // The pairs mark the edges of each rule. DemoA is refused but demoA passes, so the prefix
    // check minds case; Dem is shorter than the prefix. MSDB is all letters yet gets the character
    // message. In the duplicate checks kvtest meets KvTest, so case does not matter there, and the
    // quote in that account name must not upset the query.
    const struct {
        const char* name;
        const char* dbName;
        const char* message;   // empty: accepted
    } cases[] = {
        {" ", "KvA", "帐套名能为空"},
        {"甲", " ", "数据名能为空"},
        {"甲", "DemoA", "数据库名前四位不能为Demo"},
        {"甲", "demoA", ""},
        {"甲", "Dem", ""},
        {"甲", "1abc", "数据库名的第一个字符不能为数字!  "},
        {"甲", "_abc", ""},
        {"甲", "a'b", "数据库名只能由英文字母、数字和下划线组成！"},
        {"甲", "x');Drop Database KvTest--", "数据库名只能由英文字母、数字和下划线组成！"},
        {"甲", "../KvTest", "数据库名只能由英文字母、数字和下划线组成！"},
        {"甲", "a/b", "数据库名只能由英文字母、数字和下划线组成！"},
        {"甲", "a\\b", "数据库名只能由英文字母、数字和下划线组成！"},
        {"甲", "MSDB", "数据库名只能由英文字母、数字和下划线组成！"},
        {"测试帐套", "KvA", "已存在相同的帐套名"},
        {"别的产品帐套", "KvA", "已存在相同的帐套名"},
        {"甲'", "kvtest", "已存在相同的数据名"},
        {"甲", "OtherProduct", "已存在相同的数据名"},
    };
    TfrmCreateAccount dialog;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.dbName);
        // A new script for each pair, so shown() holds the messages of this pair alone.
        ScriptedDialogs messages;
        if (*c.message)
            messages.answer(ui::Answer::Ok, u(c.message));
        // An empty message text means acceptance: for demoA the first character is the terminator,
        // so true is expected.
        EXPECT_EQ(dialog.ValidateNewAccount(u(c.name), u(c.dbName)), !*c.message);
        if (*c.message) {
            // ASSERT rather than EXPECT, since the next line reads entry 0 and must not run on an
            // empty list.
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_EQ(messages.shown()[0].text, u(c.message));
        }
    }
    // One of the names above carried a Drop Database for this very database; it must still be
    // there.
    EXPECT_TRUE(account.connection().databaseExists(QStringLiteral("KvTest")));
}

// Creates an account, answers Yes, and edits its options in the same dialog. The values must land
// in the new row, while the process values and the connection stay with the account in use.
TEST_F(CreateAccount, YesAfterCreatingOpensTheNewAccountsOptionsWhichLeaveTheAccountInUseAlone)
{
    // Read before the dialog runs, so that the comparison afterwards would show a switch of
    // account.
    const int accountNo = common::CurrentAccountNo;
    runDialog(TfrmCreateAccount::CreatePage, [&](TfrmCreateAccount& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u("帐套选项"));
        testing_support::saveScreenshot(dialog.window(), QStringLiteral("frmCreateAccount-create"));
        // Yes turns the dialog to the options page; the attach test answers No and gets no further
        // page.
        script.answer(ui::Answer::Yes, u("创建帐套成功！\n\r是否设置该帐套参数选项目？"));
        create(dialog, u("新帐套"), QStringLiteral("KvNew"));
        EXPECT_EQ(dialog.activePage(), TfrmCreateAccount::OptionsPage);
        // The bound dataset must stand on the new row, not on that of the account in use.
        EXPECT_EQ(dialog.dtsAccount->fieldByName(QStringLiteral("DBName")).asString(), QStringLiteral("KvNew"));
        // The length box follows the numbering choice at once: hidden at index 0, shown at index
        // 1, before anything is saved.
        EXPECT_FALSE(dialog.edtOrderNoLength->isVisible());
        dialog.cmbGetBillType->setCurrentIndex(1);
        EXPECT_TRUE(dialog.edtOrderNoLength->isVisible());
        typeInto(dialog.edtOrderNoLength, QStringLiteral("6"));
        dialog.chkMinusStorage->click();
        dialog.chkUseOA->click();
        // The button's id is the stored value, so id 3 is read back below as SGetPriceType 3.
        dialog.rgSalePrice->button(3)->setChecked(true);
        typeInto(dialog.edtCPriceY, QStringLiteral("1.25"));
        typeInto(dialog.edtCPriceX, QString());   // an emptied number saves as 0
        testing_support::saveScreenshot(dialog.window(), QStringLiteral("frmCreateAccount-options"));
        dialog.btnSave->click();
    });
    // Every scripted answer was asked for, which shows that the question really appeared.
    EXPECT_TRUE(script.allUsed());
    // Entry 0 is the dialog's own modal run, so the success question is entry 1.
    EXPECT_EQ(script.shown()[1].icon, ui::MessageIcon::Information);
    EXPECT_EQ(newAccountName, u("新帐套"));
    EXPECT_EQ(newDBName, QStringLiteral("KvNew"));
    // Eight columns joined into one string, so a single comparison covers them in order. The typed
    // 1.25 comes back as 1.2500 because the column keeps four decimals. A null in one of them
    // would make the whole string null and fail the test.
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(GetBillType As varchar(5))+'|'+Cast(OrderNoLength As varchar(5))"
                                            "+'|'+Cast(MinusStorage As varchar(5))+'|'+Cast(USeOA As varchar(5))"
                                            "+'|'+Cast(SGetPriceType As varchar(5))+'|'+Cast(VersionFlag As varchar(5))"
                                            "+'|'+Cast(CPriceY As varchar(10))+'|'+Cast(CPriceX As varchar(10))"
                                            " From MSDB.dbo.AccountInfo Where DBName='KvNew'")),
              QStringList{QStringLiteral("1|6|1|1|3|19|1.2500|0.0000")});
    // The program still works in its own account with its own options.
    EXPECT_EQ(common::CurrentAccountNo, accountNo);
    EXPECT_EQ(common::CurrentDBName, QStringLiteral("KvTest"));
    EXPECT_EQ(common::CurrentAccountName, u("测试帐套"));
    EXPECT_EQ(common::NumberingMode, 0);
    EXPECT_FALSE(common::AllowNegativeStock);
    // Creating and registering KvNew must not leave the shared connection on another database.
    EXPECT_EQ(account.connection().currentDatabase(), QStringLiteral("KvTest"));
}

// The counterpart of the test before: here the edited row belongs to the account in use, so saving
// must also refresh the process values.
TEST_F(CreateAccount, SavedOptionsOfTheAccountInUseReachTheProcessValuesExceptOA)
{
    // Written straight to the row before the dialog opens. The test never edits these three
    // fields, so finding them in the process values later shows that a save carries over unedited
    // options too.
    account.exec(QStringLiteral("Update MSDB.dbo.AccountInfo Set StorageCountType=2,BirthAlarm=1,AlarmBeforeDay=3 "
                                "Where DBName='KvTest'"));
    runDialog(TfrmCreateAccount::OptionsPage, [&](TfrmCreateAccount& dialog) {
        // The box is hidden but still loaded from the row, and the check after the save finds the
        // 2 unchanged.
        EXPECT_EQ(dialog.cmbStorageCountType->currentIndex(), 2);
        EXPECT_FALSE(dialog.cmbStorageCountType->isVisible());
        EXPECT_FALSE(dialog.chkPos->isVisible());
        dialog.cmbGetBillType->setCurrentIndex(1);
        typeInto(dialog.edtOrderNoLength, QStringLiteral("5"));
        dialog.chkUnderCostSale->click();
        dialog.chkPrintPreview->click();
        dialog.chkUseOA->click();
        dialog.rgBuyPrice->button(1)->setChecked(true);
        dialog.btnSave->click();
    });
    EXPECT_EQ(common::NumberingMode, 1);
    EXPECT_EQ(common::SerialNoLength, 5);
    EXPECT_TRUE(common::AllowSaleBelowCost);
    EXPECT_TRUE(common::PreviewBeforePrint);
    EXPECT_EQ(common::PurchasePriceSource, 1);
    EXPECT_EQ(common::CostingMethod, 2);
    EXPECT_TRUE(common::BirthdayAlarm);
    EXPECT_EQ(common::AlarmDaysBefore, 3);
    EXPECT_FALSE(common::OAEnabled);   // until the next account choice
    // The row already holds the new OA flag although the process value above is still false.
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(USeOA As varchar(5))+'|'+Cast(StorageCountType As varchar(5))"
                                            " From MSDB.dbo.AccountInfo Where DBName='KvTest'")),
              QStringList{QStringLiteral("1|2")});

    // Cancel keeps the row as it was.
    runDialog(TfrmCreateAccount::OptionsPage, [&](TfrmCreateAccount& dialog) {
        // The new dialog loads the saved 1, so this click unticks the box. Without the reload it
        // would tick it and the next check would fail.
        dialog.chkUseOA->click();
        EXPECT_FALSE(dialog.chkUseOA->isChecked());
        dialog.btnOptionsCancel->click();
    });
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(USeOA As varchar(5)) From MSDB.dbo.AccountInfo Where DBName='KvTest'")),
              QStringList{QStringLiteral("1")});
}

TEST_F(CreateAccount, IsRefusedToAnOperatorWhoIsNotAnAdministrator)
{
    // An operator with SystemFlag 0, logged in below in place of the fixture's operator.
    account.exec(u("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                   "Values('002','002','张三','',0,0)"));
    account.login(QStringLiteral("002"));
    // Scripted directly instead of through runDialog, because the test needs the frame itself to
    // see it close.
    script.modal([&](QDialog& frame) {
        script.answer(ui::Answer::Ok, u("对不起，只有系统管理员才有该权限！"));
        formIn<TfrmCreateAccount>(frame);
        QApplication::processEvents();   // the refusal closes the dialog after its show
        EXPECT_FALSE(frame.isVisible());
        return frame.result();
    });
    TfrmCreateAccount dialog;
    dialog.ShowModal();
    EXPECT_TRUE(script.allUsed());
    // The refused operator left the registry untouched.
    EXPECT_EQ(registered(), (QStringList{QStringLiteral("KvTest"), QStringLiteral("OtherProduct")}));
}

TEST_F(CreateAccount, AttachRoadTakesTheFirstDataAndLogFilesAndLeavesNoCopiesBehind)
{
    // The steps below copy, rename and look for files in the server's data folder, so they need a
    // server whose files are within reach.
    KORVEX_EMBEDDED_ONLY("the attach road takes the embedded server's data files");
    // Without the files, with the template's own name, without the template backup.
    runDialog(TfrmCreateAccount::CreatePage, [&](TfrmCreateAccount& dialog) {
        // Stays ticked for all four attempts; the first one finds no MDF or LDF file in the
        // folder.
        dialog.chkVista->click();
        script.answer(ui::Answer::Ok, u("数据库MDF或LDF文件不存在"));
        create(dialog, u("附加帐套"), QStringLiteral("KvAttach"));
        // The real template serves as both files, so the last attempt has data that can be
        // attached.
        QFile::copy(dataFile(QStringLiteral("Korv.dat")), dataFile(QStringLiteral("Tpl.MDF")));
        QFile::copy(dataFile(QStringLiteral("Korv.dat")), dataFile(QStringLiteral("Tpl.LDF")));
        // Naming the account Tpl would make its own data file the very file it is taken from, and
        // the message gives that path.
        script.answer(ui::Answer::Ok, u("数据库名不能为") + QDir::toNativeSeparators(dataFile(QStringLiteral("Tpl.MDF"))));
        create(dialog, u("附加帐套"), QStringLiteral("Tpl"));
        // The template is moved away for one attempt only and must be back before the successful
        // one.
        QFile::rename(dataFile(QStringLiteral("Korv.dat")), dataFile(QStringLiteral("Korv.keep")));
        script.answer(ui::Answer::Ok, u("KORV.dat文件不存在"));
        create(dialog, u("附加帐套"), QStringLiteral("KvAttach"));
        QFile::rename(dataFile(QStringLiteral("Korv.keep")), dataFile(QStringLiteral("Korv.dat")));
        EXPECT_EQ(registered(), (QStringList{QStringLiteral("KvTest"), QStringLiteral("OtherProduct")}));

        // The scripted text is just the beginning of the question.
        script.answer(ui::Answer::No, u("创建帐套成功！"));
        create(dialog, u("附加帐套"), QStringLiteral("KvAttach"));
    });
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(newDBName, QStringLiteral("KvAttach"));
    EXPECT_TRUE(account.connection().databaseExists(QStringLiteral("KvAttach")));
    EXPECT_EQ(account.column(QStringLiteral("Select AccountName From MSDB.dbo.AccountInfo Where DBName='KvAttach'")),
              QStringList{u("附加帐套")});
    // Reading a user from the new database shows that it was attached with the template's content,
    // not merely registered.
    EXPECT_EQ(account.column(QStringLiteral("Select UserName From KvAttach.dbo.JBUser")), QStringList{u("系统管理员")});
    // The files made under the new name must be gone, while the source file checked below stays.
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("KvAttach.mdf"))));
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("KvAttach.ldf"))));
    EXPECT_TRUE(QFile::exists(dataFile(QStringLiteral("Tpl.MDF"))));
}

// Each failure leaves the registry and the server's databases as they were.
TEST_F(CreateAccount, AFailedRestoreAttachOrRegistrationLeavesNoDatabaseAndNoRow)
{
    // All failures run in one dialog, which stays open after each, so the order counts: the last
    // step rebuilds the registry table and drops the other product's row.
    runDialog(TfrmCreateAccount::CreatePage, [&](TfrmCreateAccount& dialog) {
        // The demonstration template is broken: the restore reports it.
        breakFile(dataFile(QStringLiteral("yszt.dat")));
        dialog.rbDemoData->setChecked(true);
        script.answer(ui::Answer::Ok, u("还原数据库失败！原因："));
        create(dialog, u("坏帐套"), QStringLiteral("KvBroken"));

        // The attach road with a broken data file.
        dialog.rbRealData->setChecked(true);
        dialog.chkVista->click();
        // Both files exist, so the attempt gets past the check for missing files and fails in the
        // attach itself.
        breakFile(dataFile(QStringLiteral("Bad.MDF")));
        breakFile(dataFile(QStringLiteral("Bad.LDF")));
        script.answer(ui::Answer::Ok, u("附加数据库失败！原因："));
        create(dialog, u("坏帐套"), QStringLiteral("KvBroken"));
        // Back to the restore road for the last case, which needs a database that is created
        // successfully first.
        dialog.chkVista->setChecked(false);

        // The restore succeeds but the registry refuses the row: another
        // program registered an account of this system under the same
        // number in the meantime.
        account.exec(QStringLiteral("Drop Table MSDB.dbo.AccountInfo"));
        // UQ_Guard allows one row per version flag. KvTest already holds 19 and a new account is
        // also stored with 19, so the insert fails after the restore has made KvRefused, and that
        // database has to be dropped again.
        account.exec(QStringLiteral(
            "Create Table MSDB.dbo.AccountInfo (AccountNo int Not Null Primary Key, AccountName varchar(50) Not Null,"
            " DBName varchar(50) Not Null, SqlPath varchar(255) Null, VersionFlag int Null, PosFlag bit Not Null Default 0,"
            " HideFlag bit Null Default 0, Constraint UQ_Guard Unique (VersionFlag))"));
        account.exec(u("Insert Into MSDB.dbo.AccountInfo(AccountNo,AccountName,DBName,VersionFlag) "
                       "Values(1,'测试帐套','KvTest',19)"));
        script.answer(ui::Answer::Ok, u("创建帐套失败！原因："));
        create(dialog, u("又一帐套"), QStringLiteral("KvRefused"));
        dialog.btnCreateCancel->click();
    });
    EXPECT_TRUE(script.allUsed());
    const auto& shown = script.shown();
    EXPECT_EQ(shown.back().caption, QString());
    EXPECT_EQ(shown.back().icon, ui::MessageIcon::Error);
    EXPECT_TRUE(newDBName.isEmpty());
    // Only KvTest is left because the rebuilt table was filled with that row alone.
    EXPECT_EQ(registered(), QStringList{QStringLiteral("KvTest")});
    for (const char* dbName : {"KvBroken", "KvRefused"})
        EXPECT_FALSE(account.connection().databaseExists(QString::fromLatin1(dbName))) << dbName;
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("KvBroken.mdf"))));
    EXPECT_FALSE(QFile::exists(dataFile(QStringLiteral("KvBroken.ldf"))));
    EXPECT_EQ(account.connection().currentDatabase(), QStringLiteral("KvTest"));
}

// Checks both ways the bar moves, the timer and the step message, then the cap at 100, where the
// timer must stop.
TEST(ProgressForm, MovesOnByItsTimerAndByStepMessagesUpToAHundred)
{
    forms::TfrmProgressForm progress;
    EXPECT_EQ(progress.size(), QSize(404, 50));
    progress.ShowCentred();
    EXPECT_TRUE(progress.Timer1->isActive());
    EXPECT_TRUE(ui::sendFormMessage(&progress, ui::ProgressStep, 20));
    // At least 20 rather than exactly 20, since a timer tick may add to the step.
    EXPECT_GE(progress.position(), 20);
    testing_support::saveScreenshot(&progress, QStringLiteral("frmProgressForm"));
    QElapsedTimer waited;
    waited.start();
    const int before = progress.position();
    // Events must be processed here or the timer could not fire. The limit of three seconds turns
    // a dead timer into a failed check instead of an endless loop.
    while (progress.position() < before + 2 && waited.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GE(progress.position(), before + 2);
    // Far beyond the end: the position must stop at 100 and not run over.
    ui::sendFormMessage(&progress, ui::ProgressStep, 500);
    EXPECT_EQ(progress.position(), 100);
    EXPECT_EQ(progress.ProgressBar1->text(), QStringLiteral("100%"));
    EXPECT_FALSE(progress.Timer1->isActive());
    progress.close();
    EXPECT_FALSE(progress.Timer1->isActive());
}
