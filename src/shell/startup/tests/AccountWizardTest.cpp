// The configuration wizard on a real account: the operator login and the
// administrator confirmation with their messages, the account choice (a
// failed one leaves the session where it was), deleting, hiding and showing
// accounts, and creating one from the account page.

#include "FreshServer.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"
#include "platform/db/pg/PgCertificates.h"
#include "platform/db/pg/PgSession.h"
#include "platform/ui/DataGrid.h"
#include "shell/startup/CreateAccount.h"
#include "shell/startup/OperatorChecks.h"
#include "shell/startup/OpertorLogin.h"
#include "shell/startup/ServerSettings.h"
#include "shell/startup/StartUp.h"
#include "shell/startup/UseAccount.h"
#include "support/AccountFixture.h"
#include "support/PgTestServer.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRadioButton>

using namespace startup_tests;
using shell::TfrmUseAccount;
using testing_support::ScriptedDialogs;

namespace {


// The fixture pairs one real account, KvTest, with a queue of scripted dialog answers. A test
// queues the answers, lets runWizard show the window, then compares three things: what the wizard
// reported, the process-wide values in common and the rows on the server.
class AccountWizard : public ::testing::Test {
protected:
    // Adds three operators beside the built-in 系统管理员, who is active and has an empty password. 张三
    // is an active ordinary user, 李四 a stopped ordinary user and 王管 a stopped administrator, so
    // each pairing of StopFlag and SystemFlag occurs once among the four.
    void SetUp() override
    {
        account.exec(u("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                       "Values('002','002','张三','abc',0,0)"));
        account.exec(u("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                       "Values('003','003','李四','def',1,0)"));
        account.exec(u("Insert Into JBUser(UserNo,UserCode,UserName,Password,StopFlag,SystemFlag) "
                       "Values('004','004','王管','ghi',1,1)"));
    }

    // Another account of this system on the same server, registered.
    void addAccount(const QString& dbName, const QString& accountName)
    {
        // Creates the database and closes what createAccount returned; the tests reach the account
        // through its registry row afterwards.
        account.createAccount(dbName)->close();
        // Max(AccountNo)+1 puts the new row last in registered() and relies on at least one row
        // being there, since Max over none is null. Both names go into the SQL text as they are,
        // so they must hold no apostrophe.
        account.exec(u("Insert Into MSDB.dbo.AccountInfo(AccountNo,AccountName,DBName,VersionFlag,PosFlag) "
                       "Select Max(AccountNo)+1,'%1','%2',19,0 From MSDB.dbo.AccountInfo")
                         .arg(accountName, dbName));
    }

    // Ordered by AccountNo, so a test can compare the result with a fixed list.
    QStringList registered()
    {
        return account.column(QStringLiteral("Select DBName From MSDB.dbo.AccountInfo Order By AccountNo"));
    }

    // Runs the wizard on the page; body drives it while it is shown.
    void runWizard(TfrmUseAccount::Page page, const std::function<void(TfrmUseAccount&)>& body)
    {
        // Queued before ShowModal, which returns only once the window is closed. The body
        // therefore has to end with something that closes the wizard, a cancel button or an
        // accepted login, and frame.result() hands on the result this left.
        script.modal([&](QDialog& frame) {
            if (auto* wizard = formIn<TfrmUseAccount>(frame))
                body(*wizard);
            return frame.result();
        });
        TfrmUseAccount wizard(nullptr, page);
        wizard.ShowModal();
        // The wizard is local to this method, so its two result fields are copied out for the
        // checks that follow runWizard.
        lastLoggedIn = wizard.LoggedIn;
        lastAccountChosen = wizard.AccountChosen;
    }

    // Moves the list's current row to the account; the buttons and chords then act on that row. A
    // failed ASSERT_TRUE leaves only this method, so the calling body still runs on, with the test
    // marked as failed.
    static void select(TfrmUseAccount& wizard, const QString& dbName)
    {
        ASSERT_TRUE(wizard.dtsAccounts->locate(QStringLiteral("DBName"), db::Value(dbName)));
    }

    // Sends the key press with all three modifiers. sendEvent delivers it before returning, so an
    // answer to the question a chord asks has to be queued before the call.
    static void chord(QWidget& target, Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QApplication::sendEvent(&target, &press);
    }

    testing_support::AccountFixture account;
    ScriptedDialogs script;
    bool lastLoggedIn = false;
    bool lastAccountChosen = false;
};

} // namespace

// The rows fix the order of the checks: name, then password, then the stop flag. 李四 is stopped,
// yet a wrong password reports the password; only with the right one, def, does the login report
// the stop. The row with quotes in the password must fail like any other wrong password, so the
// text may not change the query.
TEST_F(AccountWizard, LoginRefusesUnknownNamesWrongPasswordsAndStoppedOperatorsInThatOrder)
{
    struct Case {
        const char* name;
        const char* password;
        const char* message;   // empty: logged in
    };
    const Case cases[] = {
        {"赵六", "", "用户名错误！"},
        {"张三", "abd", "密码错误！"},
        {"张三", "x' or '1'='1", "密码错误！"},
        {"李四", "def", "该用户帐号已停止！请与系统管理员联系"},
        {"李四", "wrong", "密码错误！"},
        {"系统管理员", "", ""},
        {"张三", "abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" / ") + c.password);
        // A new script for each case, so shown() holds this case's messages only and index 0 is
        // the one just caused.
        ScriptedDialogs messages;
        if (*c.message)
            messages.answer(ui::Answer::Ok, u(c.message));
        const auto identity = shell::LoginOperator(account.connection(), u(c.name), u(c.password));
        // An empty message text starts with the terminating zero, so !*c.message is true exactly
        // for the cases that should log in. For 张三 with abc an identity is expected, for 张三 with
        // abd none.
        EXPECT_EQ(identity.has_value(), !*c.message);
        if (identity)
            EXPECT_EQ(identity->userName, u(c.name));
        if (*c.message) {
            // ASSERT rather than EXPECT: the lines below index the first message and must not run
            // on an empty list.
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_EQ(messages.shown()[0].text, u(c.message));
            EXPECT_EQ(messages.shown()[0].caption, u("错误！"));
        }
    }
}

// Follows the same pattern for the administrator's confirmation, with the role as a further
// condition. 张三 gives the right password and is active, so only the missing SystemFlag can refuse
// him. 王管 shows that the password is checked before the stop flag: wrong reports the password, ghi
// the stopped account.
TEST_F(AccountWizard, AdministratorConfirmationAcceptsOnlyAnActiveAdministratorWithItsPassword)
{
    const struct {
        const char* name;
        const char* password;
        const char* message;
    } cases[] = {
        {"张三", "abc", "只有系统管理员才可以进行该操作！"},
        {"系统管理员", "x' or '1'='1", "密码错误！"},
        {"王管", "wrong", "密码错误！"},
        {"王管", "ghi", "该用户帐号已停止！请与系统管理员联系"},
        {"系统管理员", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs messages;
        if (*c.message)
            messages.answer(ui::Answer::Ok, u(c.message));
        EXPECT_EQ(shell::CheckAdministrator(account.connection(), u(c.name), u(c.password)), !*c.message);
    }
}

TEST_F(AccountWizard, OpenedOnTheLoginPageItListsTheUsersOfTheAccountInUseAndLogsIn)
{
    // Cleared so that the check for 张三 at the end cannot pass on a value left from before.
    common::CurrentUserName.clear();
    runWizard(TfrmUseAccount::LoginPage, [&](TfrmUseAccount& wizard) {
        QStringList names;
        for (int i = 0; i < wizard.cmbUserName->count(); ++i)
            names << wizard.cmbUserName->itemText(i);
        // The stopped operators 李四 and 王管 are listed too; they are refused when they log in, not
        // left out of the choice.
        EXPECT_EQ(names, (QStringList{u("系统管理员"), u("张三"), u("李四"), u("王管")}));
        // Index 1 is 张三 in the list just checked.
        wizard.cmbUserName->setCurrentIndex(1);
        wizard.edtPassword->setText(QStringLiteral("abd"));
        // Queued before the click, as the click returns only after the message has been answered.
        script.answer(ui::Answer::Ok, u("密码错误！"));
        wizard.btnLoginOk->click();
        EXPECT_FALSE(wizard.LoggedIn);
        EXPECT_EQ(wizard.activePage(), TfrmUseAccount::LoginPage);
        // The stored password is abc; the blanks around it must not make the login fail.
        wizard.edtPassword->setText(QStringLiteral(" abc "));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Enter in the password box has to do the same as 确定. The accepted login also closes the
        // wizard, which is why this body ends without a cancel.
        QApplication::sendEvent(wizard.edtPassword, &enter);
    });
    EXPECT_TRUE(lastLoggedIn);
    // Opening directly on the login page uses the account already in force, so no account counts
    // as chosen.
    EXPECT_FALSE(lastAccountChosen);
    EXPECT_EQ(common::CurrentUserNo, QStringLiteral("002"));
    EXPECT_EQ(common::CurrentUserCode, QStringLiteral("002"));
    EXPECT_EQ(common::CurrentUserName, u("张三"));
    EXPECT_FALSE(common::UserClientFilter.isEmpty());
    // The log's UserNo column receives the operator's name, 张三, and not the number 002.
    EXPECT_EQ(account.column(u("Select UserNo From XTUserLog Where ActionContent='登陆系统'")), QStringList{u("张三")});
}

// A registry row whose database cannot be reached: the choice fails without a
// message and the session keeps its connection and its account.
TEST_F(AccountWizard, AFailedAccountChoiceLeavesTheConnectionAndTheAccountValuesAsTheyWere)
{
    // No database KvGhost is created, only its row. The row's number, name and USeOA=1 all differ
    // from the values in force, so any of them taken over before the connection succeeds would
    // show in the checks below.
    account.exec(u("Insert Into MSDB.dbo.AccountInfo(AccountNo,AccountName,DBName,VersionFlag,PosFlag,USeOA) "
                   "Values(50,'幽灵帐套','KvGhost',19,0,1)"));
    // Read beforehand, because the fixture sets this number and the test only needs it to stay the
    // same.
    const int accountNo = common::CurrentAccountNo;
    runWizard(TfrmUseAccount::AccountPage, [&](TfrmUseAccount& wizard) {
        select(wizard, QStringLiteral("KvGhost"));
        wizard.btnAccountNext->click();
        EXPECT_EQ(wizard.activePage(), TfrmUseAccount::AccountPage);
        wizard.btnAccountCancel->click();
    });
    EXPECT_FALSE(lastAccountChosen);
    EXPECT_TRUE(script.messageTexts().isEmpty());
    ASSERT_TRUE(account.connection().isOpen());
    EXPECT_EQ(account.connection().currentDatabase(), QStringLiteral("KvTest"));
    EXPECT_EQ(common::CurrentDBName, QStringLiteral("KvTest"));
    EXPECT_EQ(common::CurrentAccountNo, accountNo);
    EXPECT_EQ(common::CurrentAccountName, u("测试帐套"));
    EXPECT_FALSE(common::OAEnabled);
    // Four users are the built-in administrator and the three of SetUp, so an unqualified table
    // name still resolves to KvTest after the failure.
    EXPECT_EQ(account.column(QStringLiteral("Select Count(*) From JBUser")), QStringList{QStringLiteral("4")});
}

TEST_F(AccountWizard, AChosenAccountStaysInForceWhenTheLoginIsCancelled)
{
    addAccount(QStringLiteral("KvOther"), u("其他帐套"));
    // Gives the row settings of its own, so the checks below can tell that they were read from it:
    // USeOA=1 becomes OAEnabled, GetBillType=1 becomes NumberingMode 1 and OrderNoLength=5 becomes
    // SerialNoLength 5.
    account.exec(QStringLiteral("Update MSDB.dbo.AccountInfo Set USeOA=1,GetBillType=1,OrderNoLength=5 "
                                "Where DBName='KvOther'"));
    runWizard(TfrmUseAccount::AccountPage, [&](TfrmUseAccount& wizard) {
        select(wizard, QStringLiteral("KvOther"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Enter on the list has to choose the account just as 下一步 does.
        QApplication::sendEvent(wizard.grdAccounts, &enter);
        EXPECT_EQ(wizard.activePage(), TfrmUseAccount::LoginPage);
        EXPECT_EQ(wizard.cmbUserName->currentText(), u("系统管理员"));
        // Cancels the login only. The account was moved to when the page changed, so it must
        // remain, which the two result fields then show as AccountChosen without LoggedIn.
        wizard.btnLoginCancel->click();
    });
    EXPECT_TRUE(lastAccountChosen);
    EXPECT_FALSE(lastLoggedIn);
    EXPECT_EQ(account.connection().currentDatabase(), QStringLiteral("KvOther"));
    EXPECT_EQ(common::CurrentDBName, QStringLiteral("KvOther"));
    EXPECT_EQ(common::CurrentAccountName, u("其他帐套"));
    EXPECT_TRUE(common::OAEnabled);
    EXPECT_EQ(common::NumberingMode, 1);
    EXPECT_EQ(common::SerialNoLength, 5);
    // The new account got its organisation mark.
    EXPECT_FALSE(common::OrganisationMark.isEmpty());
    // The registry's copy has to equal the mark held in common, so the two cannot drift apart on a
    // first choice.
    EXPECT_EQ(account.column(QStringLiteral("Select OrgDptNo From MSDB.dbo.AccountInfo Where DBName='KvOther'")),
              QStringList{common::OrganisationMark});
}

// The own-company dialog and the system rebuild write the account's mark and
// the registry's copy in one transaction, committed file by file on the
// embedded server, the account first: a stop between leaves the registry
// behind, and choosing the account brings it in line with the account.
TEST_F(AccountWizard, ChoosingAnAccountBringsTheRegistrysMarkInLineWithTheAccounts)
{
    // The two marks are made to differ, 1234 in the account and 1111 in the registry, so the
    // result shows which side wins: both must end at 1234.
    account.exec(QStringLiteral("Update JBOrgan Set OrganCode='1234'"));
    account.exec(QStringLiteral("Update MSDB.dbo.AccountInfo Set OrgDptNo='1111' Where DBName='KvTest'"));
    runWizard(TfrmUseAccount::AccountPage, [&](TfrmUseAccount& wizard) {
        // KvTest is already the account in use; choosing it again still has to go through the
        // whole choice, including the comparison of the marks.
        select(wizard, QStringLiteral("KvTest"));
        wizard.btnAccountNext->click();
        EXPECT_EQ(wizard.activePage(), TfrmUseAccount::LoginPage);
        wizard.btnLoginCancel->click();
    });
    EXPECT_TRUE(lastAccountChosen);
    EXPECT_EQ(common::OrganisationMark, QStringLiteral("1234")) << "the account's mark numbers its records";
    EXPECT_EQ(account.column(QStringLiteral("Select OrgDptNo From MSDB.dbo.AccountInfo Where DBName='KvTest'")),
              QStringList{QStringLiteral("1234")});
}

// The administrators of the account to delete confirm without the session's
// connection leaving the account in use.
TEST_F(AccountWizard, DeletingAnAccountNeedsItsAdministratorAndNeverMovesTheSession)
{
    // Four attempts follow in one showing of the wizard: declined at the warning, cancelled at the
    // confirmation, confirmed after one refusal, and aimed at the account in use. For each, the
    // dialogs are queued in the order they appear, then the delete button is clicked.
    addAccount(QStringLiteral("KvOther"), u("其他帐套"));
    runWizard(TfrmUseAccount::AccountPage, [&](TfrmUseAccount& wizard) {
        // No at the warning: nothing happens.
        select(wizard, QStringLiteral("KvOther"));
        script.answer(ui::Answer::No, u("警告：删除后该帐套的数据将全部丢失\n\r      确实要删除该帐套吗？"));
        wizard.btnDeleteAccount->click();

        // The confirmation is cancelled.
        script.answer(ui::Answer::Yes).modal([&](QDialog& frame) {
            auto* confirm = formIn<shell::TfrmOpertorLogin>(frame);
            EXPECT_EQ(frame.windowTitle(), u("用户登陆"));
            // The administrators of KvOther, not the two of the account in use.
            EXPECT_EQ(confirm->cmbUserName->count(), 1);
            // Checked while the confirmation is open, the moment at which KvOther's administrators
            // have been read but the session must still be in KvTest.
            EXPECT_EQ(account.connection().currentDatabase(), QStringLiteral("KvTest"));
            testing_support::saveScreenshot(&frame, QStringLiteral("frmOpertorLogin"));
            confirm->btnCancel->click();
            return frame.result();
        });
        // Selected again before each attempt, so the test does not depend on where the previous
        // one left the current row.
        select(wizard, QStringLiteral("KvOther"));
        wizard.btnDeleteAccount->click();
        EXPECT_EQ(account.connection().currentDatabase(), QStringLiteral("KvTest"));
        EXPECT_TRUE(account.connection().databaseExists(QStringLiteral("KvOther")));

        // A refused administrator: the dialog stays; then the right one.
        script.answer(ui::Answer::Yes).modal([&](QDialog& frame) {
            auto* confirm = formIn<shell::TfrmOpertorLogin>(frame);
            confirm->edtPassword->setText(QStringLiteral("nope"));
            // Queued from inside the running handler, because this message appears on top of the
            // confirmation dialog and belongs to the next click.
            script.answer(ui::Answer::Ok, u("密码错误！"));
            confirm->btnOk->click();
            EXPECT_FALSE(confirm->AdminConfirmed);
            // The administrator of the new account has an empty password, so clearing the box is
            // what makes the second try succeed in the same dialog.
            confirm->edtPassword->clear();
            confirm->btnOk->click();
            EXPECT_TRUE(confirm->AdminConfirmed);
            return frame.result();
        });
        select(wizard, QStringLiteral("KvOther"));
        wizard.btnDeleteAccount->click();
        // The list must already be without the deleted account when the click returns.
        EXPECT_EQ(rowsOf(wizard.dtsAccounts, "DBName"), QStringList{QStringLiteral("KvTest")});

        // The account this session works in cannot be deleted.
        script.answer(ui::Answer::Yes).modal([&](QDialog& frame) {
            // OK without typing anything confirms, as the dialog opens with an administrator
            // selected and an empty password box. The refusal of KvTest therefore comes from the
            // deletion itself, not from the confirmation.
            formIn<shell::TfrmOpertorLogin>(frame)->btnOk->click();
            return frame.result();
        });
        script.answer(ui::Answer::Ok, u("删除帐套失败！可能有人正在使用该帐套"));
        select(wizard, QStringLiteral("KvTest"));
        wizard.btnDeleteAccount->click();
        wizard.btnAccountCancel->click();
    });
    // Fails if a queued answer was left over, so it proves that each expected dialog really
    // appeared.
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(registered(), QStringList{QStringLiteral("KvTest")});
    EXPECT_FALSE(account.connection().databaseExists(QStringLiteral("KvOther")));
    EXPECT_TRUE(account.connection().databaseExists(QStringLiteral("KvTest")));
    EXPECT_EQ(account.connection().currentDatabase(), QStringLiteral("KvTest"));
    EXPECT_EQ(common::CurrentDBName, QStringLiteral("KvTest"));
}

TEST_F(AccountWizard, KeyChordsHideOneAccountAndShowAllOnceTheListWasOpened)
{
    addAccount(QStringLiteral("KvOther"), u("其他帐套"));
    // A third row that is hidden from the start and has VersionFlag 18 instead of 19. It must not
    // turn up in the list, but the last check of this test expects its HideFlag to be reset as
    // well.
    account.exec(u("Insert Into MSDB.dbo.AccountInfo(AccountNo,AccountName,DBName,VersionFlag,PosFlag,HideFlag) "
                   "Values(60,'别的产品','OtherProduct',18,0,1)"));
    // Before the list has been opened the chords do nothing.
    runWizard(TfrmUseAccount::ServerPage, [&](TfrmUseAccount& wizard) {
        // Nothing is queued here: a chord that asked its question on the server page would leave a
        // message behind, which the check after this showing rules out.
        chord(wizard, Qt::Key_Y);
        chord(wizard, Qt::Key_X);
        wizard.btnServerCancel->click();
    });
    EXPECT_TRUE(script.messageTexts().isEmpty());

    runWizard(TfrmUseAccount::AccountPage, [&](TfrmUseAccount& wizard) {
        select(wizard, QStringLiteral("KvOther"));
        script.answer(ui::Answer::Yes, u("您真的要设置〖其他帐套〗为隐藏状态吗？"));
        // Sent to the grid here and to the wizard itself further down; the chord must work from
        // either, whichever has the focus.
        chord(*wizard.grdAccounts, Qt::Key_Y);
        EXPECT_EQ(rowsOf(wizard.dtsAccounts, "DBName"), QStringList{QStringLiteral("KvTest")});
        script.answer(ui::Answer::Yes, u("您真的要设置〖测试帐套〗为隐藏状态吗？"));
        // The current row is now KvTest, the only one left, so the question has to name 测试帐套. The
        // account in use may be hidden like any other.
        chord(wizard, Qt::Key_Y);
        EXPECT_TRUE(rowsOf(wizard.dtsAccounts, "DBName").isEmpty());
        // "下一步" on an empty list does nothing.
        wizard.btnAccountNext->click();
        EXPECT_EQ(wizard.activePage(), TfrmUseAccount::AccountPage);
        // Still works on another page of the same showing.
        wizard.btnAccountBack->click();
        script.answer(ui::Answer::Yes, u("您真的要设置所有帐套为可见状态吗？"));
        // Sent from the server page. The list was opened earlier in this showing, and that, not
        // the visible page, decides whether the chords work.
        chord(wizard, Qt::Key_X);
        wizard.btnServerCancel->click();
    });
    EXPECT_TRUE(script.allUsed());
    for (const auto& shown : script.shown())
        if (shown.kind == QLatin1String("message"))
            EXPECT_EQ(shown.icon, ui::MessageIcon::None);
    // Counts over the whole registry without a version condition, so showing all accounts has to
    // clear the flag on the VersionFlag 18 row too.
    EXPECT_EQ(account.column(QStringLiteral("Select Count(*) From MSDB.dbo.AccountInfo Where IsNull(HideFlag,0)<>0")),
              QStringList{QStringLiteral("0")});
}

TEST_F(AccountWizard, CreatesARealAndADemoAccountThatTheListThenShows)
{
    runWizard(TfrmUseAccount::AccountPage, [&](TfrmUseAccount& wizard) {
        for (const auto& [name, dbName, demo] : {std::tuple{u("正式帐套"), QStringLiteral("KvReal"), false},
                                                 std::tuple{u("演示帐套"), QStringLiteral("KvShow"), true}}) {
            // The copies name = name and so on are needed because a C++17 lambda may not capture
            // structured bindings directly. The handler runs when the create button below is
            // clicked.
            script.modal([&, name = name, dbName = dbName, demo = demo](QDialog& frame) {
                auto* create = formIn<shell::TfrmCreateAccount>(frame);
                create->edtAccountName->setText(name);
                create->edtDBName->setText(dbName);
                (demo ? create->rbDemoData : create->rbRealData)->setChecked(true);
                // Queued before btnCreate is clicked, since that click returns only once the
                // success message is answered.
                script.answer(ui::Answer::No, u("创建帐套成功！"));
                create->btnCreate->click();
                return frame.result();
            });
            wizard.btnCreateAccount->click();
        }
        // Both new accounts follow KvTest in the order they were created, without the wizard being
        // reopened.
        EXPECT_EQ(rowsOf(wizard.dtsAccounts, "DBName"),
                  (QStringList{QStringLiteral("KvTest"), QStringLiteral("KvReal"), QStringLiteral("KvShow")}));
        wizard.btnAccountCancel->click();
    });
    EXPECT_TRUE(script.allUsed());
    // The demonstration account holds the demonstration company, the real one none.
    auto organ = [&](const QString& dbName) {
        // The database name in front of the table reads another account's data without moving the
        // session's connection.
        return account.column(QStringLiteral("Select OrganName From %1.dbo.JBOrgan").arg(dbName));
    };
    EXPECT_TRUE(organ(QStringLiteral("KvReal")).isEmpty());
    EXPECT_EQ(organ(QStringLiteral("KvShow")), QStringList{u("柯沃演示工厂")});
}

TEST_F(AccountWizard, InHostedModeTheListHoldsOnlyTheHostedDatabaseWithoutCreateAndDelete)
{
    addAccount(QStringLiteral("KvOther"), u("其他帐套"));
    // Set before the wizard is built. It names KvOther while the session is in KvTest, so the list
    // must follow the hosted name and not the database in use.
    common::HostedDBName = QStringLiteral("KvOther");
    runWizard(TfrmUseAccount::AccountPage, [&](TfrmUseAccount& wizard) {
        EXPECT_EQ(rowsOf(wizard.dtsAccounts, "DBName"), QStringList{QStringLiteral("KvOther")});
        EXPECT_FALSE(wizard.btnCreateAccount->isVisible());
        EXPECT_FALSE(wizard.btnDeleteAccount->isVisible());
        // Any widget of a window that is not shown reports itself as not visible; this button
        // being visible proves that the two checks above speak of hidden buttons on a shown page.
        EXPECT_TRUE(wizard.btnAccountNext->isVisible());
        wizard.btnAccountCancel->click();
    });
}

TEST_F(AccountWizard, RemoteAssistanceAndOnlineSupportGoThroughTheShell)
{
    runWizard(TfrmUseAccount::ServerPage, [&](TfrmUseAccount& wizard) {
        script.answer(ui::Answer::No, u("远程协助"));
        wizard.RemoteHelpClick();
        // The call after a No must start nothing, the one after a Yes exactly one external
        // program.
        script.answer(ui::Answer::Yes, u("远程协助")).external();
        wizard.RemoteHelpClick();
        script.external();
        wizard.btnOnlineHelp->click();
        wizard.btnServerCancel->click();
    });
    EXPECT_TRUE(script.allUsed());
    QStringList opened;
    for (const auto& shown : script.shown())
        if (shown.kind == QLatin1String("external"))
            opened << shown.text;
    // Two entries in this order, the remote assistance program and then the support address; a
    // start after the No would add a third.
    EXPECT_EQ(opened, (QStringList{account.folder().file(QStringLiteral("korvaread/TeamViewer/TeamViewer.exe")),
                                   shell::OnlineSupportAddress()}));
}

// At the first contact with a server off this machine the desk shows the
// server's certificate's fingerprint and asks, before any password is sent:
// a certificate not accepted is not kept and the desk does not connect; one
// accepted is kept, and the desk connects. The loopback stands for another
// machine's address.
TEST_F(AccountWizard, TheFirstContactWithAServerAsksAboutItsCertificateFirst)
{
    KORVEX_REQUIRE_PGSERVER();
    // Has to stay behind the requirement above, as it dereferences the test server's address
    // without checking that there is one.
    const db::pg::ServerName at = *testsupport::pgTestDatabase();
    // A new, empty folder, so no certificate is known for the server when the test begins.
    QTemporaryDir pins;
    db::pg::setCertificateFolder(pins.path());
    db::pg::setLoopbackTreatedAsRemote(true);
    // Undoes both process-wide settings on any way out, a failed ASSERT included. Being declared
    // after pins, it is destroyed first, so the folder setting is reset before the folder is
    // removed.
    struct Restore {
        ~Restore()
        {
            db::pg::setLoopbackTreatedAsRemote(false);
            db::pg::setCertificateFolder(QString());
        }
    } restore;
    // Fetched independently of the wizard, so that the question shown to the user can be compared
    // with what the server really presents.
    const QString fingerprint = db::pg::fetchServerCertificate(at.host, at.port, 5).fingerprint;
    ASSERT_FALSE(fingerprint.isEmpty());
    const QString pinned = db::pg::pinnedCertificateFile(at.host, at.port);

    runWizard(TfrmUseAccount::ServerPage, [&](TfrmUseAccount& wizard) {
        wizard.edtServer->setText(QStringLiteral("%1:%2").arg(at.host).arg(at.port));
        wizard.edtAdmin->setText(QStringLiteral("sa"));
        wizard.edtAdminPassword->clear();   // the test server's from PGPASSFILE
        // The first attempt takes two answers: No to the fingerprint question, then Ok to the
        // message that the server was not accepted.
        script.answer(ui::Answer::No, fingerprint);
        script.answer(ui::Answer::Ok, u("没有接受服务器"));
        wizard.btnTestConnect->click();
        EXPECT_FALSE(QFile::exists(pinned)) << "a certificate not accepted was kept";
        script.answer(ui::Answer::Yes, fingerprint);
        script.answer(ui::Answer::Ok, u("连接成功"));
        wizard.btnTestConnect->click();
        EXPECT_TRUE(QFile::exists(pinned));
        // Only the success message is queued for the third attempt, so another fingerprint
        // question would find no answer meant for it.
        script.answer(ui::Answer::Ok, u("连接成功"));
        wizard.btnTestConnect->click();   // known now: not asked again
        wizard.btnServerCancel->click();
    });
    EXPECT_TRUE(script.allUsed());
}

// A desk that kept another certificate for the server (the server's was
// replaced, or one in the middle showed its own) is refused and told how
// to go on; the administrator checks the fingerprint the server page shows
// and accepts the new certificate there. The loopback stands for another
// machine's address.
// The program started with --server HOST:PORT (as scripts/run passes it)
// names that server from then on, and the wizard's server page shows it.
TEST_F(AccountWizard, TheServerPageShowsTheServerTheProgramWasStartedWith)
{
    // Kept so that the last line can put the settings back. The checks in between are EXPECTs,
    // which do not leave the test, so that line is reached even when one fails.
    const shell::ServerSettings before = shell::ReadServerSettings();
    shell::TakeServerArgument({QStringLiteral("korvex"), QStringLiteral("--server"), QStringLiteral("127.0.0.1:5544")});
    EXPECT_EQ(shell::ReadServerSettings().serverName, QStringLiteral("127.0.0.1:5544"));
    {
        // The wizard is only constructed, never shown: its boxes must be filled by the
        // constructor. The block ends its life before the settings are changed below.
        TfrmUseAccount wizard(nullptr, TfrmUseAccount::ServerPage);
        EXPECT_EQ(wizard.edtServer->text(), QStringLiteral("127.0.0.1:5544"));
        // With no user stored, the administrator box falls back to sa.
        EXPECT_EQ(wizard.edtAdmin->text(), before.userId.isEmpty() ? QStringLiteral("sa") : before.userId);
    }
    shell::WriteServerSettings({});
    {
        TfrmUseAccount wizard(nullptr, TfrmUseAccount::ServerPage);
        EXPECT_EQ(wizard.edtServer->text(), QStringLiteral(".")) << "none named: the embedded server";
        EXPECT_EQ(wizard.edtAdmin->text(), QStringLiteral("sa"));
    }
    shell::WriteServerSettings(before);
}

TEST_F(AccountWizard, TheServerPageAcceptsAServersNewCertificateOnceItsFingerprintIsChecked)
{
    KORVEX_REQUIRE_PGSERVER();
    const db::pg::ServerName at = *testsupport::pgTestDatabase();
    QTemporaryDir pins;
    db::pg::setCertificateFolder(pins.path());
    db::pg::setLoopbackTreatedAsRemote(true);
    struct Restore {
        ~Restore()
        {
            db::pg::setLoopbackTreatedAsRemote(false);
            db::pg::setCertificateFolder(QString());
        }
    } restore;
    QProcess openssl;
    // Makes a self-signed certificate that has nothing to do with the server, to act as the one
    // the desk kept earlier. The openssl program must be found on the path.
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=old",
                              "-keyout", pins.filePath("old.key"), "-out", pins.filePath("old.crt")});
    // Also false when the program could not be started; the minute leaves room for generating the
    // RSA key.
    ASSERT_TRUE(openssl.waitForFinished(60000));
    QFile old(pins.filePath("old.crt"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // Stored under the test server's own host and port, so the certificate the server presents no
    // longer matches the kept one.
    db::pg::pinCertificate(at.host, at.port, old.readAll());
    const QString fingerprint = db::pg::fetchServerCertificate(at.host, at.port, 5).fingerprint;
    ASSERT_FALSE(fingerprint.isEmpty());

    runWizard(TfrmUseAccount::ServerPage, [&](TfrmUseAccount& wizard) {
        wizard.edtServer->setText(QStringLiteral("%1:%2").arg(at.host).arg(at.port));
        wizard.edtAdmin->setText(QStringLiteral("sa"));
        wizard.edtAdminPassword->clear();   // the test server's from PGPASSFILE
        // Unlike a first contact, a mismatch brings no question on connecting, only the refusal;
        // accepting goes through its own button.
        script.answer(ui::Answer::Ok, u("证书与本机记下的不同"));
        wizard.btnTestConnect->click();
        script.answer(ui::Answer::No, fingerprint);
        wizard.btnAcceptCertificate->click();
        // After the No the old certificate must still be the kept one, so connecting is refused
        // exactly as before.
        script.answer(ui::Answer::Ok, u("证书与本机记下的不同"));
        wizard.btnTestConnect->click();
        script.answer(ui::Answer::Yes, fingerprint);
        script.answer(ui::Answer::Ok, u("已接受服务器"));
        wizard.btnAcceptCertificate->click();
        // Accepting has replaced the kept certificate, so this attempt connects and asks nothing
        // more.
        script.answer(ui::Answer::Ok, u("连接成功"));
        wizard.btnTestConnect->click();
        wizard.btnServerCancel->click();
    });
    EXPECT_TRUE(script.allUsed());
}
