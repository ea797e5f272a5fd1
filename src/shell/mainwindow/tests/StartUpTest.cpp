// The start-up check from an empty server folder to the main window, the
// refused connection with its readme and download offer, a cancelled wizard,
// and the default account with the registry states that allow or suppress it.

#include "shell/startup/tests/FreshServer.h"

#include "common/Passwords.h"
#include "common/ProgramPaths.h"
#include "common/ProcessValues.h"
#include "platform/files/TextCodec.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Skin.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/ModuleRegistry.h"
#include "shell/ProgramMain.h"
#include "shell/startup/AccountRegistry.h"
#include "shell/startup/CreateAccount.h"
#include "shell/startup/OpertorLogin.h"
#include "shell/startup/SearchAnimation.h"
#include "shell/startup/ShowMessage.h"
#include "shell/startup/StartUp.h"
#include "shell/startup/UseAccount.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace startup_tests;
using shell::TfrmUseAccount;
using testing_support::ScriptedDialogs;

namespace {


// The starting values describe a run that got nowhere. The code -1 differs from the 0 and 1 that
// the tests expect, so a value never set can't pass for a result.
struct ProgramRun {
    int code = -1;
    bool loopEntered = false;
    bool mainWindowShown = false;
};

// Runs the program's entry with its real start-up check; the event loop is
// replaced by the check given.
ProgramRun runProgram(const std::function<void(shell::TfrmMain&)>& inLoop = {})
{
    ProgramRun run;
    shell::ProgramSteps steps;
    // Returns at once instead of waiting for events, so ProgramMain goes on to its end and the
    // test gets control back.
    steps.runLoop = [&] {
        run.loopEntered = true;
        // Read inside the loop step, while the main window is up; after ProgramMain has returned
        // it can't be relied on to exist.
        run.mainWindowShown = shell::frmMain && shell::frmMain->isVisible();
        if (inLoop && shell::frmMain)
            inLoop(*shell::frmMain);
        return 0;
    };
    run.code = shell::ProgramMain(*qApp, steps);
    return run;
}

// Writes the settings as the program stores them: GBK text, CRLF line ends and a scrambled
// password. A failed ASSERT here leaves only this helper, so the calling test would still go on.
void writeServerSettings(const QString& file, const QString& server, const QString& login, const QString& password)
{
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(files::toGbk(u("[服务器配置]\r\n服务器名=") + server + u("\r\n管理员名=") + login + u("\r\n管理员密码=")
                           + common::ScramblePassword(password) + u("\r\n")));
}

} // namespace

// Goes through the whole first start in one run. The timer and the dialog handler are set up
// beforehand, because runProgram returns only when everything is over; what they see is copied
// into locals and checked afterwards.
TEST(FirstStart, AnEmptyServerFolderGetsTheDefaultAccountAndTheAdministratorReachesTheMainWindow)
{
    FreshProgramFolder program;
    testing_support::ProgramSkin skin;
    shell::registerModules();   // as the program does before it starts
    ScriptedDialogs script;
    QString splashText;
    // The splash is on screen while the start-up check waits after connecting.
    QTimer::singleShot(300, [&] {
        // The test holds no pointer to the splash, so it is found by name among the application's
        // top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSplash") && w->isVisible()) {
                // Copied now, since the splash is no longer there when the text is compared.
                splashText = w->findChild<QLabel*>(QStringLiteral("lblMessage"))->text();
                testing_support::saveScreenshot(w, QStringLiteral("frmSplash"));
            }
    });
    script.modal([&](QDialog& frame) {
        auto* wizard = formIn<TfrmUseAccount>(frame);
        // Any other dialog is let go with 0, and the checks below run only on the wizard.
        if (!wizard)
            return 0;
        EXPECT_EQ(frame.windowTitle(), u("系统配置"));
        EXPECT_EQ(wizard->activePage(), TfrmUseAccount::AccountPage);
        // The wizard opens on a list that already holds the default account: the start-up check
        // made it on the empty server before showing the wizard.
        EXPECT_EQ(rowsOf(wizard->dtsAccounts, "AccountName"), QStringList{shell::DefaultAccountName()});
        EXPECT_EQ(rowsOf(wizard->dtsAccounts, "DBName"), QStringList{QStringLiteral("KvDe19")});
        testing_support::saveScreenshot(&frame, QStringLiteral("frmUseAccount-accounts"));

        wizard->btnAccountNext->click();
        EXPECT_EQ(wizard->activePage(), TfrmUseAccount::LoginPage);
        EXPECT_EQ(wizard->cmbUserName->currentText(), u("系统管理员"));
        testing_support::saveScreenshot(&frame, QStringLiteral("frmUseAccount-login"));
        // Nothing is typed on the page: the administrator is already chosen, and the new account
        // lets him in without a password being entered.
        wizard->btnLoginOk->click();
        EXPECT_TRUE(wizard->LoggedIn);
        // Passes on the result the wizard itself set, because the program goes by it to tell a
        // login from a cancelled wizard.
        return frame.result();
    });

    QString accountInLoop;
    QString operatorInLoop;
    QString accountPanel;
    QString operatorPanel;
    const ProgramRun run = runProgram([&](shell::TfrmMain& main) {
        accountInLoop = common::CurrentAccountName;
        operatorInLoop = common::CurrentUserName;
        // The panels are read as text here and compared after the run, when the window they belong
        // to may be gone.
        accountPanel = main.statusPanel(1)->text();
        operatorPanel = main.statusPanel(2)->text();
        // The offscreen screen is 800 px square: the maximised window is
        // taken back to a desktop's size for its picture.
        main.showNormal();
        main.resize(1280, 760);
        testing_support::saveScreenshot(&main, QStringLiteral("frmMain-after-first-login"));
    });

    EXPECT_EQ(splashText, u("正在与服务器建立连接，请稍候..................."));
    EXPECT_TRUE(run.loopEntered);
    EXPECT_TRUE(run.mainWindowShown);
    EXPECT_EQ(accountInLoop, shell::DefaultAccountName());
    EXPECT_EQ(operatorInLoop, u("系统管理员"));
    EXPECT_EQ(accountPanel, u("帐套名：") + shell::DefaultAccountName());
    EXPECT_EQ(operatorPanel, u("当前用户：系统管理员"));
    EXPECT_TRUE(program.databaseFileExists(QStringLiteral("KvDe19")));
    // Creating the account must raise no message. If one did appear, its text is printed with the
    // failure.
    EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
}

// After the login the account is compared with the upgrade file; a file that
// cannot be opened stops the program with the error's message.
TEST(FirstStart, AMissingUpgradeFileEndsTheProgramAfterTheLoginWithItsMessage)
{
    FreshProgramFolder program;
    shell::registerModules();
    // Removed before the run, yet the wizard still opens and the login still succeeds: the file is
    // needed only after that.
    ASSERT_TRUE(QFile::remove(program.file(QStringLiteral("Upgrade.dat"))));
    ScriptedDialogs script;
    script.modal([&](QDialog& frame) {
        auto* wizard = formIn<TfrmUseAccount>(frame);
        if (!wizard)
            return 0;
        wizard->btnAccountNext->click();
        wizard->btnLoginOk->click();
        EXPECT_TRUE(wizard->LoggedIn);
        return frame.result();
    });
    // Queued after the wizard's step because the message comes after the login.
    script.answer(ui::Answer::Ok);   // the error's message

    const ProgramRun run = runProgram();

    // An error ends with 1; a wizard cancelled by the user ends with 0, as the next test shows.
    EXPECT_EQ(run.code, 1);
    EXPECT_FALSE(run.loopEntered);
    // The count must hold before the first text is read below.
    ASSERT_EQ(script.messageTexts().size(), 1);
    EXPECT_TRUE(script.messageTexts()[0].contains(QStringLiteral("Upgrade.dat"))) << script.messageTexts()[0].toStdString();
}

// Cancelling is a normal way out: the code is 0, and the event loop is never entered, so no main
// window is shown.
TEST(FirstStart, ACancelledWizardEndsTheProgramWithoutTheMainWindow)
{
    FreshProgramFolder program;
    ScriptedDialogs script;
    script.modal([](QDialog& frame) {
        if (auto* wizard = formIn<TfrmUseAccount>(frame))
            wizard->btnAccountCancel->click();
        return frame.result();
    });
    const ProgramRun run = runProgram();
    EXPECT_EQ(run.code, 0);
    EXPECT_FALSE(run.loopEntered);
    EXPECT_TRUE(script.allUsed());
}

// A server that refuses the stored login: the readme opens, the download is
// offered; Yes opens the download address and ends the program.
TEST(RefusedConnection, YesToTheDownloadOpensTheAddressAndEndsTheProgram)
{
    FreshProgramFolder program;
    // The stored password does not fit the server, which makes the first connection fail and leads
    // to the readme and the question.
    writeServerSettings(program.file(QStringLiteral("ConfigServer.ini")), QStringLiteral("."), QStringLiteral("sa"),
                        QStringLiteral("wrong"));
    ScriptedDialogs script;
    // The steps are taken in this order: the readme is opened, the question is answered, the
    // download address is opened. The three entries checked below follow the same order.
    script.external().answer(ui::Answer::Yes, u("与服务器建立连接失败，是否需要下载Sql Server数据库")).external();
    const ProgramRun run = runProgram();
    EXPECT_FALSE(run.loopEntered);
    ASSERT_EQ(script.shown().size(), 3u);
    EXPECT_EQ(script.shown()[0].text, shell::ReadmeFile());
    EXPECT_TRUE(QFile::exists(shell::ReadmeFile()));
    EXPECT_EQ(script.shown()[1].caption, u("提示"));
    EXPECT_EQ(script.shown()[1].icon, ui::MessageIcon::Question);
    EXPECT_EQ(script.shown()[1].buttons, ui::MessageButtons::YesNo);
    // Compares only the end of the long text, which shows that the message was not cut short.
    EXPECT_TRUE(script.shown()[1].text.endsWith(u("\n\r 3、下载并安装完MSDE后请重启计算机再次登陆本系统。")));
    EXPECT_EQ(script.shown()[2].text, shell::EngineDownloadAddress());
}

// No opens the server page; settings that connect are stored in GBK with the
// password scrambled, and the wizard goes on to the new default account.
TEST(RefusedConnection, NoOpensTheServerPageWhoseSettingsAreStoredScrambledInGbk)
{
    FreshProgramFolder program;
    const QString ini = program.file(QStringLiteral("ConfigServer.ini"));
    const QString password = QStringLiteral("Kv#2024");
    // The server is given a password while the settings file below stores an empty one, so the
    // stored login is refused.
    db::Server::forName(QStringLiteral("."))->setLogin(QStringLiteral("sa"), password);
    writeServerSettings(ini, QStringLiteral("."), QStringLiteral("sa"), QString());

    ScriptedDialogs script;
    // Just one external opening this time: after No the download address must not be opened.
    script.external().answer(ui::Answer::No);
    script.modal([&](QDialog& frame) {
        auto* wizard = formIn<TfrmUseAccount>(frame);
        if (!wizard)
            return 0;
        EXPECT_EQ(wizard->activePage(), TfrmUseAccount::ServerPage);
        EXPECT_EQ(wizard->edtServer->text(), QStringLiteral("."));
        EXPECT_EQ(wizard->edtAdmin->text(), QStringLiteral("sa"));
        testing_support::saveScreenshot(&frame, QStringLiteral("frmUseAccount-server"));
        // A wrong password is refused by the test of both buttons.
        script.answer(ui::Answer::Ok, u("连接失败！请确认输入是否正确"));
        // Next tests the connection itself. With the password still wrong it shows the failure and
        // stays on the page.
        wizard->btnServerNext->click();
        EXPECT_EQ(wizard->activePage(), TfrmUseAccount::ServerPage);

        wizard->edtAdminPassword->setText(password);
        script.answer(ui::Answer::Ok, u("连接成功，你可以进行下一步操作"));
        // One success message is queued for two clicks: the test button shows it and stays, and
        // Next then moves on without a message of its own.
        wizard->btnTestConnect->click();
        wizard->btnServerNext->click();
        EXPECT_EQ(wizard->activePage(), TfrmUseAccount::AccountPage);
        EXPECT_EQ(rowsOf(wizard->dtsAccounts, "DBName"), QStringList{QStringLiteral("KvDe19")});
        wizard->btnAccountCancel->click();
        return frame.result();
    });
    const ProgramRun run = runProgram();
    EXPECT_FALSE(run.loopEntered);
    EXPECT_TRUE(script.allUsed());

    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read as raw bytes, because the encoding itself is being checked; the decoded text serves
    // only for the values.
    const QByteArray bytes = file.readAll();
    const QString text = files::fromGbk(bytes);
    EXPECT_TRUE(bytes.contains(files::toGbk(u("[服务器配置]"))));
    // Finding the GBK bytes is only half of the proof; the same heading in UTF-8 must be absent.
    EXPECT_FALSE(bytes.contains(u("服务器配置").toUtf8()));
    EXPECT_TRUE(text.contains(u("[服务器配置]")));
    EXPECT_TRUE(text.contains(u("服务器名=.")));
    EXPECT_TRUE(text.contains(u("管理员名=sa")));
    // Takes what follows the key, cuts it at the first line feed and drops the carriage return: a
    // line ending in "=abc\r\n" gives "abc".
    const QString stored = text.section(u("管理员密码="), 1).section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    EXPECT_NE(stored, password);
    // The stored value must differ from the password and still turn back into it, so scrambling
    // loses nothing.
    EXPECT_EQ(common::UnscramblePassword(stored), password);
}

// ---- The default account --------------------------------------------------------------

TEST(DefaultAccount, IsMadeWhenTheRegistryHoldsOnlyAccountsOfOtherProducts)
{
    FreshServer server;
    shell::EnsureDefaultAccount();   // makes the registry and the account
    // Leaves the registry table in place but empty. The database is dropped next, so that neither
    // a row nor a leftover database stands in the way of the new account.
    server.connection().execute(QStringLiteral("Delete MSDB.dbo.AccountInfo"));
    server.connection().execute(QStringLiteral("Drop Database KvDe19"));
    // VersionFlag 18 marks the row as another product's, since the queries below look for this
    // product's accounts under 19.
    server.connection().execute(u("Insert Into MSDB.dbo.AccountInfo(AccountNo,AccountName,DBName,VersionFlag,PosFlag) "
                                  "Values(7,'别的产品','OtherProduct',18,0)"));
    ScriptedDialogs script;
    shell::EnsureDefaultAccount();
    EXPECT_EQ(server.column(QStringLiteral("Select DBName From MSDB.dbo.AccountInfo Where VersionFlag=19")),
              QStringList{QStringLiteral("KvDe19")});
    // Numbers are shared by all products: the other product holds 7, so the new account gets 8.
    EXPECT_EQ(server.column(QStringLiteral("Select AccountNo From MSDB.dbo.AccountInfo Where VersionFlag=19")),
              QStringList{QStringLiteral("8")});
    EXPECT_TRUE(server.databaseFileExists(QStringLiteral("KvDe19")));
    EXPECT_TRUE(script.messageTexts().isEmpty());
}

// Each case puts one obstacle in the way, and each must end the same way: no account of this
// product, no database file and no message to the user.
TEST(DefaultAccount, IsNotMadeWhenItsNameOrDatabaseIsTakenByAnyProductOrItsTemplateIsMissing)
{
    struct Case {
        const char* what;
        // The complete insert statement, so a case can set both the account name and the database
        // name. Each of the two rows takes only one of the default values.
        const char* registryRow;   // empty: none
        bool removeTemplate;
    };
    const Case cases[] = {
        {"default database name of another product",
         "Insert Into MSDB.dbo.AccountInfo(AccountNo,AccountName,DBName,VersionFlag,PosFlag) Values(1,'别的','KvDe19',18,0)",
         false},
        {"default account name of another product",
         "Insert Into MSDB.dbo.AccountInfo(AccountNo,AccountName,DBName,VersionFlag,PosFlag) "
         "Values(1,'柯沃工厂(默认帐套)','Other1',18,0)",
         false},
        {"template missing", "", true},
    };
    // Every case gets a new server, so a row or a missing template from one can't affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshServer server;
        ScriptedDialogs script;
        // Tests the first character, so an empty text skips the block. The first
        // EnsureDefaultAccount call is there to create the registry table that the insert needs.
        if (*c.registryRow) {
            shell::EnsureDefaultAccount();
            server.connection().execute(QStringLiteral("Delete MSDB.dbo.AccountInfo"));
            server.connection().execute(QStringLiteral("Drop Database KvDe19"));
            server.connection().execute(u(c.registryRow));
        }
        if (c.removeTemplate)
            QFile::remove(server.file(QStringLiteral("Data/Korv.dat")));
        shell::EnsureDefaultAccount();
        // Asks for this product's rows only, since the other product's row from the case is still
        // there.
        EXPECT_TRUE(server.column(QStringLiteral("Select DBName From MSDB.dbo.AccountInfo Where VersionFlag=19")).isEmpty());
        EXPECT_EQ(server.databaseFileExists(QStringLiteral("KvDe19")), false);
        EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    }
}

// The template exists but can't be restored. The failure is told to the user, and afterwards the
// registry must hold no row and the disk no database, so no half-made account is left behind.
TEST(DefaultAccount, AFailedRestoreLeavesNeitherARegistryRowNorADatabase)
{
    FreshServer server;
    QFile broken(server.file(QStringLiteral("Data/Korv.dat")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a backup");
    // Closed before the restore, so that the text has reached the disk when the template is read.
    broken.close();
    ScriptedDialogs script;
    script.answer(ui::Answer::Ok, u("还原数据库失败！原因："));
    shell::EnsureDefaultAccount();
    EXPECT_TRUE(script.allUsed());
    // Asks without a VersionFlag, so a row left behind under any product would be found.
    EXPECT_TRUE(server.column(QStringLiteral("Select DBName From MSDB.dbo.AccountInfo")).isEmpty());
    EXPECT_FALSE(server.databaseFileExists(QStringLiteral("KvDe19")));
}

TEST(DefaultAccount, TheStatusPopupStaysOnTopWithABoldTextAndARunningAnimation)
{
    shell::TfrmShowMessage popup;
    popup.showText(u("正在创建默认帐套，请销候......"));
    EXPECT_TRUE(popup.isVisible());
    // windowFlags() returns all flags combined, so each one is tested by its own bit.
    EXPECT_TRUE(popup.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(popup.lblMessage->font().bold());
    EXPECT_TRUE(popup.Animate1->isActive());
    testing_support::saveScreenshot(&popup, QStringLiteral("frmShowMessage"));
}

// Before any account is chosen the connection stands in MSDB: creating and
// deleting accounts writes no user-log line there, and the connection stays.
TEST(DefaultAccount, AccountsAreCreatedAndDeletedFromTheListBeforeAnyAccountIsChosen)
{
    FreshServer server;
    shell::EnsureDefaultAccount();
    ScriptedDialogs script;
    // Handlers are nested here: each step is queued from inside the dialog that is open, just
    // before the click that needs it.
    script.modal([&](QDialog& frame) {
        auto* wizard = formIn<TfrmUseAccount>(frame);
        if (!wizard)
            return 0;
        script.modal([&](QDialog& createFrame) {
            auto* create = formIn<shell::TfrmCreateAccount>(createFrame);
            create->edtAccountName->setText(u("第二帐套"));
            create->edtDBName->setText(QStringLiteral("KvSecond"));
            // The success message asks a question too; No keeps the user at the account list,
            // where the test goes on.
            script.answer(ui::Answer::No, u("创建帐套成功！"));
            create->btnCreate->click();
            return createFrame.result();
        });
        wizard->btnCreateAccount->click();
        // The list must show the new account without the wizard being opened again.
        EXPECT_EQ(rowsOf(wizard->dtsAccounts, "DBName"), (QStringList{QStringLiteral("KvDe19"), QStringLiteral("KvSecond")}));
        // Deleting works on the current row, so the cursor is put on KvDe19 first.
        wizard->dtsAccounts->first();
        // Deleting takes two consents: a Yes to the question and then a login in a dialog of its
        // own.
        script.answer(ui::Answer::Yes, u("确实要删除该帐套吗？")).modal([](QDialog& confirmFrame) {
            formIn<shell::TfrmOpertorLogin>(confirmFrame)->btnOk->click();
            return confirmFrame.result();
        });
        wizard->btnDeleteAccount->click();
        EXPECT_EQ(rowsOf(wizard->dtsAccounts, "DBName"), QStringList{QStringLiteral("KvSecond")});
        wizard->btnAccountCancel->click();
        return frame.result();
    });
    TfrmUseAccount wizard(nullptr, TfrmUseAccount::AccountPage);
    wizard.ShowModal();
    EXPECT_TRUE(script.allUsed());
    // Two messages: the one after creating and the question before deleting. The login is a dialog
    // and is not counted.
    EXPECT_EQ(script.messageTexts().size(), 2);
    EXPECT_FALSE(server.databaseFileExists(QStringLiteral("KvDe19")));
    EXPECT_TRUE(server.databaseFileExists(QStringLiteral("KvSecond")));
    EXPECT_EQ(server.column(QStringLiteral("Select DBName From MSDB.dbo.AccountInfo")), QStringList{QStringLiteral("KvSecond")});
    // Neither creating nor deleting may leave the connection standing in an account's database.
    EXPECT_EQ(server.connection().currentDatabase(), QStringLiteral("MSDB"));
}

// scripts/run --home DIR fills a new or empty DIR from the program folder
// first, so that the program started on it connects, makes its default
// account and opens the wizard on it, as on the first folder; a folder that
// holds anything is left alone.
TEST(FirstStart, ANewHomeFolderFilledByTheRunScriptStartsAsTheProgramFolderDoes)
{
    QTemporaryDir scratch;
    // This folder does not exist yet, so the script has to create it as well as fill it.
    const QString home = scratch.filePath(QStringLiteral("second"));
    const QString fill = QStringLiteral(KORVEX_SOURCE_DIR "/scripts/fill-home");
    // A code other than 0 stops the test, since the rest needs the filled folder.
    ASSERT_EQ(QProcess::execute(QStringLiteral("bash"), {fill, testing_support::ProgramFolder::builtProgramFolder(), home}), 0);
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/Data/Korv.dat")));
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/ConfigServer.ini")));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("/korvex"))) << "the program stays where it is";

    // The opposite case: one file of the user's own is enough for the script to leave the folder
    // alone.
    const QString used = scratch.filePath(QStringLiteral("used"));
    QDir().mkpath(used);
    QFile mine(used + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();
    // Leaving a folder alone is no error either, so the code is 0 here too.
    ASSERT_EQ(QProcess::execute(QStringLiteral("bash"), {fill, testing_support::ProgramFolder::builtProgramFolder(), used}), 0);
    EXPECT_EQ(QDir(used).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("notes.txt")});

    // Clears what earlier tests left in the process-wide values before the new folder is set as
    // the program folder.
    common::ResetProcessValues();
    common::setProgramFolder(home);
    shell::registerModules();
    ScriptedDialogs script;
    // Starts on the page that a failed connection would lead to, so a wizard that never opens
    // fails the check as well.
    TfrmUseAccount::Page opened = TfrmUseAccount::ServerPage;
    script.modal([&](QDialog& frame) {
        if (auto* wizard = formIn<TfrmUseAccount>(frame))
            opened = wizard->activePage();
        return 0;
    });
    // The result is not used: the handler gives up the wizard with 0, and only the page it opened
    // on matters.
    runProgram();
    EXPECT_EQ(opened, TfrmUseAccount::AccountPage) << "connected to the server beside the program";
    EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    // The database must be in the new folder, which shows that the program worked on that one and
    // not on the folder it was built in.
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/Server/Data/KvDe19.db")));
    // The program folder still points into the temporary directory, which is deleted when the test
    // ends, so later tests must not inherit it.
    common::ResetProcessValues();
}
