#include "shell/startup/StartUp.h"

#include "admin/upgrade/UpgradeDatabase.h"
#include "common/DataModule.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/ServerAccess.h"
#include "common/ServerAdmin.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "shell/startup/AccountRegistry.h"
#include "shell/startup/CreateAccount.h"
#include "shell/startup/SearchAnimation.h"
#include "shell/startup/ServerSettings.h"
#include "shell/startup/ShowMessage.h"
#include "shell/startup/Splash.h"
#include "shell/startup/UseAccount.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace shell {

namespace {

constexpr int SplashMilliseconds = 2000;

// The account a major upgrade moves the data into, made on the creation page.
upgrade::CreatedAccount CreateUpgradeAccount(QWidget* owner)
{
    TfrmCreateAccount create(owner, TfrmCreateAccount::CreatePage);
    create.ShowModal();
    return {create.NewAccountName, create.NewDBName};
}

const char* const DownloadQuestion =
    "与服务器建立连接失败，是否需要下载Sql Server数据库...........\n\r       \n\r"
    " 1、请确认您或您的服务器端是否已经安装SQL SERVER 2000数据库服务器.\n\r"
    " 2、如果您没有安装SQL SERVER 2000数据库请下载本公司提供的SQL Server\n\r"
    "     2000桌面数据库MSDE(点击[是]按扭将自动下载Sql Server桌面数据库).\n\r"
    " 3、下载并安装完MSDE后请重启计算机再次登陆本系统。";

// Keeps the splash on screen (and its animation turning) for a while; the
// user's input waits.
void keepSplashShown()
{
    QEventLoop wait;
    QTimer::singleShot(SplashMilliseconds, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

// Runs the wizard on the page; true when an operator logged in.
bool runWizard(QWidget* mainWindow, TfrmUseAccount::Page page)
{
    TfrmUseAccount wizard(mainWindow, page);
    wizard.ShowModal();
    return wizard.LoggedIn;
}

} // namespace

QString ReadmeFile()
{
    return common::programFile(QStringLiteral("korvaread/korvareadme.html"));
}

// The database engine ships inside the program; the readme's section on it
// says where the server lives and how to reach it.
QString EngineDownloadAddress()
{
    return QUrl::fromLocalFile(ReadmeFile()).toString() + QStringLiteral("#engine");
}

QString OnlineSupportAddress()
{
    return QStringLiteral("https://www.korvex.com.cn/support/");
}

void OfferRemoteAssistance()
{
    static const char* const question =
    "远程协助是通过远程协助工具，由我公司的技术支持工程师在您的电脑上直接为您解决技术问题。\n\r"
    "远程协助工具只用于解决软件的技术问题，不会接触您的任何隐私资料。\n\r"
    "启动远程协助工具后，请将工具上显示的ID和密码告诉技术支持人员。\n\r"
    "点击[是]接受远程协助，点击[否]放弃远程协助。";
    if (ui::ask(QStringLiteral("提示"), QString::fromUtf8(question), ui::MessageIcon::Question,
                ui::MessageButtons::YesNo, ui::Answer::No)
        == ui::Answer::Yes)
        ui::openExternal(common::programFile(QStringLiteral("korvaread/TeamViewer/TeamViewer.exe")));
}

bool StartUp(QWidget* mainWindow)
{
    common::ConfigFileName = ConfigServerFile();
    const ServerSettings settings = ReadServerSettings();

    auto splash = std::make_unique<TfrmSplash>();
    splash->Animate1->setActive(true);
    splash->showCentred();
    auto closeSplash = [&] {
        if (!splash)
            return;
        splash->Animate1->setActive(false);
        splash->hide();
        splash.reset();
    };

    // Start-up makes the account's shared connection: the one every window
    // falls back on.
    db::Connection& shared = common::SharedConnection();
    QString refusal;
    if (common::ConnectDatabase(shared, settings.serverName, settings.userId,
                                QStringLiteral("MSDB"), settings.password, &refusal)) {
        keepSplashShown();
        closeSplash();
        EnsureDefaultAccount();
        if (!runWizard(mainWindow, TfrmUseAccount::AccountPage))
            return false;
    } else if (!refusal.isEmpty()) {
        // The server is there, but not with the certificate this machine
        // keeps for it: the administrator checks it on the server page.
        closeSplash();
        common::ShowError(refusal);
        if (!runWizard(mainWindow, TfrmUseAccount::ServerPage))
            return false;
    } else {
        ui::openExternal(ReadmeFile());
        if (ui::ask(QStringLiteral("提示"), QString::fromUtf8(DownloadQuestion), ui::MessageIcon::Question,
                    ui::MessageButtons::YesNo, ui::Answer::No)
            == ui::Answer::Yes) {
            ui::openExternal(EngineDownloadAddress());
            return false;
        }
        closeSplash();
        if (!runWizard(mainWindow, TfrmUseAccount::ServerPage))
            return false;
    }

    // A db::Error of the upgrade (no upgrade file, the new account not made)
    // reaches the program's start, which shows it and ends.
    switch (upgrade::UpgradeDatabase(shared, mainWindow, CreateUpgradeAccount)) {
    case upgrade::UpgradeResult::Failed:
        common::ShowInfo(QStringLiteral("系统升级失败，请重新登陆！"));
        return false;
    case upgrade::UpgradeResult::Upgraded:
        common::ShowInfo(QStringLiteral("系统升级完毕,系统将退出，请重新登陆！"));
        return false;
    case upgrade::UpgradeResult::NothingDone:
        break;
    }
    return true;
}

void EnsureDefaultAccount()
{
    EnsureAccountRegistry();
    if (AccountRegistryHasOwnAccount() || AccountRegistryHas(QStringLiteral("DBName"), DefaultDBName())
        || AccountRegistryHas(QStringLiteral("AccountName"), DefaultAccountName()))
        return;
    AccountSource source;
    source.backupFile = common::programFile(QStringLiteral("Data/Korv.dat"));
    if (!QFileInfo::exists(source.backupFile))
        return;
    const QString dataPath = common::GetSqlDataRoot();

    TfrmShowMessage popup;
    popup.showText(QStringLiteral("正在创建默认帐套，请销候......"));
    try {
        CreateRegisteredAccount(source, DefaultAccountName(), DefaultDBName(), dataPath);
    } catch (...) {
        ui::dialogs().message({QString(),
                               QStringLiteral("创建默认帐套！原因：")
                                   + ui::Application::exceptionText(std::current_exception()),
                               ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok});
    }
}

} // namespace shell
