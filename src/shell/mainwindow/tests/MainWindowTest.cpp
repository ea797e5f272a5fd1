// The main window after the login: status bar, user-defined reports,
// production options, switching operator or account (which closes the open
// windows and reads the account's state again), the exit question, and a
// picture of the window.

#include "MainWindowFixture.h"
#include "admin/maintenance/ProgramControl.h"

#include "common/ConfigFile.h"
#include "common/OpenForms.h"
#include "forms/registry/NotBuiltForm.h"
#include "platform/db/Connection.h"
#include "platform/db/LockWaitNotice.h"
#include "platform/db/Rows.h"
#include "platform/ui/Application.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/Skin.h"
#include "shell/mainwindow/ConfigurationWizard.h"
#include "shell/mainwindow/ExceptionHandler.h"
#include "shell/startup/UseAccount.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QKeyEvent>
#include <QStatusBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

using namespace mainwindow_tests;
using testing_support::ScriptedDialogs;

namespace {

// The two-digit id ties the rows together: "05" gives module 9905, menu item NUserReport05, module
// number frmUserReport05 and data number SQLUserReport05. The rows only reach the menu when the
// window reads the account, so a test adds them before open() or while a switch is still under
// way.
void addCustomReport(testing_support::AccountFixture& account, const QString& id, const QString& name, bool withDate)
{
    account.exec(QStringLiteral("Insert Into XTModule(ModuleId,ModuleNo,ModuleName,MenuName) Values('99%1','frmUserReport%1','%2','NUserReport%1')")
                     .arg(id, name));
    account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql,ModuleId) Values('SQLUserReport%1','%2','自定义报表','Select * From JBUser','99%1')")
                     .arg(id, name));
    account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,CClientName) Values('SQLUserReport%1',1,'UserName','操作员','操作员')")
                     .arg(id));
    // This row is what makes a report one with dates. It starts with StopFlag 0, in force; for id
    // "05" its key is Q05, which a test can use to stop it afterwards.
    if (withDate)
        account.exec(QStringLiteral("Insert Into XTJDQry(QryId,ModuleId,DateFlag,dtMemo,StopFlag) Values('Q%1','99%1',1,'BillDate',0)").arg(id));
}

// Gives the forms inside the MDI frames in the order the frames were created, which is the default
// order of subWindowList(). Tests that index the result rely on that order. A frame without a
// widget is left out, so no entry is null.
QList<QWidget*> innerForms(shell::TfrmMain& window)
{
    QList<QWidget*> forms;
    for (QMdiSubWindow* sub : window.mdiArea()->subWindowList())
        if (sub->widget())
            forms << sub->widget();
    return forms;
}

} // namespace

// Checks each status panel against its source: the ini file, the account name, the operator's name
// and the highest version in XTUpgrade.
TEST(MainWindow, TheStatusBarNamesServerAccountOperatorAndVersion)
{
    MainWindowFixture fx;
    // Written before open(), because the login work in the show reads it; a later write would not
    // reach the panel or common::ServerName.
    common::IniWriteString(common::ConfigFileName, QStringLiteral("服务器配置"), QStringLiteral("服务器名"), QStringLiteral("KORV-SRV"));
    fx.open();
    const QString version = fx.account.column("Select Max(CurrVersion) From XTUpgrade").value(0);
    // Without this guard an empty version would still match, as the panel would then hold just the
    // prefix on both sides.
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(fx.window->statusPanel(0)->text(), QStringLiteral("服务器名：KORV-SRV"));
    EXPECT_EQ(fx.window->statusPanel(1)->text(), QStringLiteral("帐套名：测试帐套"));
    EXPECT_EQ(fx.window->statusPanel(2)->text(), QStringLiteral("当前用户：") + common::CurrentUserName);
    EXPECT_EQ(fx.window->statusPanel(3)->text(), QStringLiteral("版本： V") + version);
    EXPECT_EQ(common::ServerName, QStringLiteral("KORV-SRV"));
    EXPECT_EQ(fx.window->statusPanel(0)->width(), 180);
    EXPECT_EQ(fx.window->statusPanel(1)->width(), 200);
    EXPECT_EQ(fx.window->statusPanel(2)->width(), 150);
    // The first three panels have fixed widths; for the last one only a minimum is required.
    EXPECT_GE(fx.window->statusPanel(3)->width(), 50);
}

// A write that finds the account's write lock held by another desk shows a
// busy cursor and a status line at once, and ends with the lock time-out
// after the command time-out, the cursor and the line gone again.
TEST(MainWindow, AWriteWaitingForAnotherDeskShowsThatItWaitsUntilTheTimeOut)
{
    MainWindowFixture fx;
    fx.open();
    db::Connection other;
    other.setConnectionString(fx.account.connection().connectionString());
    other.open();
    other.beginTrans();
    // The condition matches no row, so the data stays as it is, yet as an update it still takes
    // the write lock and holds it until the rollback further down.
    other.execute(QStringLiteral("Update JBUser Set UserName=UserName Where 1=0"));

    struct Seen {
        bool waiting;
        bool busyCursor;
        QString status;
    };
    std::vector<Seen> seen;
    auto* bar = fx.window->findChild<QStatusBar*>(QStringLiteral("suiStatusBar1"));
    ASSERT_NE(bar, nullptr);
    // Takes the place of the observer in use, so it has to call ShowLockWait itself. It does so
    // first and reads the cursor and the status line afterwards; the other way round it would
    // record the state before each change.
    db::setLockWaitObserver([&](bool waiting) {
        fx.window->ShowLockWait(waiting);
        const QCursor* cursor = QApplication::overrideCursor();
        seen.push_back({waiting, cursor && cursor->shape() == Qt::WaitCursor, bar->currentMessage()});
    });
    db::Connection& mine = fx.account.connection();
    const int timeout = mine.commandTimeout();
    // One second keeps the wait short. The old value is saved first and put back after the write,
    // since the fixture goes on using this connection.
    mine.setCommandTimeout(1);
    QElapsedTimer clock;
    clock.start();
    try {
        mine.beginTrans();
        mine.execute(QStringLiteral("Update JBUser Set UserName=UserName Where 1=0"));
        mine.commitTrans();
        // Reached only if all three calls succeed, which would mean that the other desk's lock did
        // not hold this one back.
        ADD_FAILURE() << "the write went past the other desk's lock";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), db::ErrorCode::Timeout);
        EXPECT_EQ(e.message(), QStringLiteral("已超过了锁请求超时时段。"));
        // The time-out can come from beginTrans or from execute, so whether a transaction is open
        // here depends on where it struck. Rolling back only an open one covers both cases.
        if (mine.inTransaction())
            mine.rollbackTrans();
    }
    // Wide bounds around the one-second time-out: at least 800 ms shows that the write really
    // waited, and under 6 s shows that the short time-out was the one applied.
    EXPECT_GE(clock.elapsed(), 800);
    EXPECT_LT(clock.elapsed(), 6000);
    mine.setCommandTimeout(timeout);
    other.rollbackTrans();
    // The recording observer writes into seen, which is destroyed before fx because it was
    // declared later. One that does not touch seen takes over before that happens.
    db::setLockWaitObserver([&](bool waiting) { fx.window->ShowLockWait(waiting); });

    // One call when the wait begins and one when it ends, with no repeats between. This is an
    // ASSERT because the lines below index both entries.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].waiting);
    EXPECT_TRUE(seen[0].busyCursor);
    EXPECT_EQ(seen[0].status, QStringLiteral("正在等待其他用户完成对数据的修改……"));
    EXPECT_FALSE(seen[1].waiting);
    EXPECT_FALSE(seen[1].busyCursor);
    EXPECT_TRUE(seen[1].status.isEmpty());
    // Override cursors form a stack in Qt, so a null result shows that each one set during the
    // wait was also restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Another desk that only reads, however long, holds back no write: the
// write commits at once and no "waiting" line shows.
TEST(MainWindow, AWriteWhileAnotherDeskReadsNeitherWaitsNorSaysItWaits)
{
    MainWindowFixture fx;
    fx.open();
    db::Connection other;
    other.setConnectionString(fx.account.connection().connectionString());
    other.open();
    std::vector<bool> seen;
    db::setLockWaitObserver([&](bool waiting) {
        fx.window->ShowLockWait(waiting);
        seen.push_back(waiting);
    });
    db::Connection& mine = fx.account.connection();
    const int timeout = mine.commandTimeout();
    // The write runs inside the reader's row callback, so the reader cannot go on until the write
    // returns. Were the write to wait for the reader, nothing but this time-out would end it, and
    // the test would fail after a second instead of hanging.
    mine.setCommandTimeout(1);
    int rows = 0;
    QString failure;
    // The other desk's statement is still reading while this desk writes.
    db::RowReader reading([&](const db::Row&) {
        // Only the first row triggers the write; later rows are just counted. That places the
        // write in the middle of the read, with rows still to come.
        if (rows++ != 0)
            return;
        // Errors are caught here and kept as text, so that they do not travel up through the other
        // connection's execute, which is calling this function.
        try {
            mine.beginTrans();
            mine.execute(QStringLiteral("Update JBUser Set UserName=UserName Where UserNo='001'"));
            mine.commitTrans();
        } catch (const db::Error& e) {
            failure = e.message();
            if (mine.inTransaction())
                mine.rollbackTrans();
        }
    });
    // With no join condition the result has one row for each pair of user and module, enough for
    // rows to be left after the first.
    other.execute(QStringLiteral("Select a.UserNo From JBUser a, XTModule b"), nullptr, &reading);
    mine.setCommandTimeout(timeout);
    db::setLockWaitObserver([&](bool waiting) { fx.window->ShowLockWait(waiting); });
    // More than one row proves that the select was unfinished when the first row started the
    // write; with a single row the test would show nothing.
    EXPECT_GT(rows, 1);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(seen.empty()) << "a reader is no other user's change of the data";
}

// While a desk waits for another's write lock it draws its windows again
// (a window closed over it leaves no hole) and does nothing else: no timer
// fires, no queued call and no key press is handled until the wait ends;
// then all of them are.
TEST(MainWindow, AWaitingDeskRedrawsItsWindowsAndRunsNothingElseUntilTheLockIsFree)
{
    MainWindowFixture fx;
    fx.open();
    // The window is the parent and deletes the field, so the test must not delete it.
    auto* typed = new QLineEdit(fx.window.get());
    typed->show();
    int redraws = 0;
    // Counts the calls and still does the real redraw, so the test covers the drawing itself and
    // not just the hook being called.
    db::setLockWaitRepaint([&] {
        ++redraws;
        ui::Application::redrawWindows();
    });
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    // Due every 5 ms, so a wait of 1500 ms that handled timers would fire it many times; a count
    // of 0 is therefore clear evidence.
    timer.start(5);
    bool queuedRan = false;
    QMetaObject::invokeMethod(qApp, [&] { queuedRan = true; }, Qt::QueuedConnection);
    // Posted and not sent, so the key press stays in the queue until events are handled. Qt's
    // queue owns the event from here on and deletes it.
    QCoreApplication::postEvent(typed, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));

    // The other desk finishes its work a while later.
    const qint64 waited = mainwindow_tests::writeWhileAnotherDeskHoldsTheLock(fx.account, 1500);
    const int redrawn = redraws;
    // The counting hook refers to the local redraws, so the plain function is put back before that
    // variable goes out of scope.
    db::setLockWaitRepaint(&ui::Application::redrawWindows);

    // The lock is held for 1500 ms but the clock starts only after the other thread has been
    // started, so the bound leaves room for that delay.
    EXPECT_GE(waited, 1000) << "the write waited for the other desk";
    EXPECT_GE(redrawn, 5) << "the windows were drawn again while it waited";
    EXPECT_EQ(fired, 0) << "no timer fired";
    EXPECT_FALSE(queuedRan) << "no queued call ran";
    EXPECT_TRUE(typed->text().isEmpty()) << "no key press was handled";
    QElapsedTimer after;
    after.start();
    // Runs the event loop in slices of up to 20 ms until the timer, the queued call and the key
    // press have all been handled. The 5 s limit turns a lost event into a failed check instead of
    // an endless loop.
    while ((fired == 0 || !queuedRan || typed->text().isEmpty()) && after.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GT(fired, 0);
    EXPECT_TRUE(queuedRan);
    EXPECT_EQ(typed->text(), QStringLiteral("a")) << "the key press is handled once the wait is over";
}

// Runs once with each value of NoSCMove, each time on a fresh account and window. With the option
// set, N57 and N227 are hidden, while N56 stays visible in both runs.
TEST(MainWindow, HandoverItemsFollowTheProductionOptions)
{
    for (const bool skip : {false, true}) {
        MainWindowFixture fx;
        fx.account.exec(QStringLiteral("Update SCMrpSys Set NoSCMove=%1").arg(skip ? 1 : 0));
        // The update above changes nothing in an empty table, so the row is inserted in that case.
        // Either way the option has the wanted value before open() reads it.
        if (fx.account.column("Select Count(*) From SCMrpSys").value(0) == "0")
            fx.account.exec(QStringLiteral("Insert Into SCMrpSys(NoSCMove) Values(%1)").arg(skip ? 1 : 0));
        fx.open();
        EXPECT_EQ(common::SkipProcessHandover, skip);
        EXPECT_EQ(fx.item("N57")->isVisible(), !skip);
        EXPECT_EQ(fx.item("N227")->isVisible(), !skip);
        EXPECT_TRUE(fx.item("N56")->isVisible());
    }
}

// A stopped date row counts as no date row: the report opens in frmText1, the runner without
// dates, and not in frmText.
TEST(MainWindow, AUserDefinedReportWhoseDateRowIsStoppedRunsWithoutDates)
{
    MainWindowFixture fx;
    addCustomReport(fx.account, "05", QStringLiteral("停用日期的报表"), true);
    // addCustomReport writes the date row with StopFlag 0, so it is stopped afterwards, but still
    // before open().
    fx.account.exec("Update XTJDQry Set StopFlag=1 Where QryId='Q05'");
    fx.open();
    fx.click("NUserReport05");
    QStringList runners;
    // The prefix matches both runners, so opening the wrong one, or both, would show up in the
    // list.
    for (QWidget* form : innerForms(*fx.window))
        if (form->objectName().startsWith("frmText"))
            runners << form->objectName();
    EXPECT_EQ(runners, QStringList{"frmText1"});
}

// Covers where the reports stand in the menu, that a second click reuses the open form, and which
// runner each one gets: frmText1 without a date row, frmText with one.
TEST(MainWindow, UserDefinedReportsFollowOtherReportsAndOpenOnceWithTheirRunner)
{
    MainWindowFixture fx;
    addCustomReport(fx.account, "01", QStringLiteral("月度产量统计"), false);
    addCustomReport(fx.account, "02", QStringLiteral("按日期出库统计"), true);
    fx.account.exec("Insert Into XTModule(ModuleId,ModuleNo,ModuleName,MenuName) Values('9903','frmUserReport03','停用','NUserReport03')");
    // A third report whose data row has StopFlag 1. It must get no menu item, which the counts of
    // 6 actions and 2 custom items below confirm.
    fx.account.exec("Insert Into XTSqlData(DataNo,Name,DataType,ModuleId,StopFlag) Values('SQLUserReport03','停用的报表','自定义报表','9903',1)");
    fx.open();

    const QList<QAction*> items = fx.window->submenu("N324")->actions();
    // Six entries: three other reports at 0 to 2, the separator at 3, then the reports 01 and 02
    // at 4 and 5.
    ASSERT_EQ(items.size(), 6);
    EXPECT_EQ(items[2]->objectName(), "NReportNewSale");
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->objectName(), "NUserReport01");
    EXPECT_EQ(items[4]->text(), QStringLiteral("月度产量统计"));
    EXPECT_EQ(items[5]->text(), QStringLiteral("按日期出库统计"));
    EXPECT_EQ(items[5]->statusTip(), "frmUserReport02");
    EXPECT_EQ(fx.window->CustomReportItems.size(), 2);

    for (int click = 0; click < 2; ++click)
        fx.click("NUserReport01");
    fx.click("NUserReport02");
    QList<QWidget*> runners;
    for (QWidget* form : innerForms(*fx.window))
        if (form->objectName().startsWith("frmText"))
            runners << form;
    ASSERT_EQ(runners.size(), 2) << "the open report is brought back, not opened twice";
    EXPECT_EQ(runners[0]->objectName(), "frmText1") << "without a date condition";
    EXPECT_EQ(runners[0]->windowTitle(), QStringLiteral("月度产量统计"));
    EXPECT_EQ(runners[0]->toolTip(), "frmUserReport01");
    EXPECT_EQ(runners[1]->objectName(), "frmText") << "with a date condition";
    auto* dated = qobject_cast<forms::TfrmRoot*>(runners[1]);
    ASSERT_NE(dated, nullptr);
    // The form receives the report's data number and module number through its request; both must
    // belong to report 02, the one clicked.
    EXPECT_EQ(dated->request().customReportDataNo, "SQLUserReport02");
    EXPECT_EQ(dated->request().customReportModuleNo, "frmUserReport02");
    EXPECT_EQ(fx.window->mdiArea()->activeSubWindow(), ui::subWindowOf(runners[1]));
    // Report 02 was opened last and is active, so this click has to bring the form of report 01 to
    // the front.
    fx.click("NUserReport01");
    EXPECT_EQ(fx.window->mdiArea()->activeSubWindow(), ui::subWindowOf(runners[0]));
}

// Switching closes the open windows once the switch is confirmed, then reads
// again what the menus and windows take from the account and the operator.
TEST(MainWindow, SwitchingOperatorClosesWindowsAndReloadsTheAccountState)
{
    MainWindowFixture fx;
    // Operator 002 may open NJHORder and OA3 but not NXSOrder, so the menu must visibly differ
    // from the administrator's after the switch.
    addOperator(fx.account, "002", "zhang", "张三", {"NJHORder", "OA3"});
    fx.open();
    fx.click("NXSOrder");
    fx.click("NJBGoods");
    ASSERT_TRUE(common::FormExists("frmSaleOrder"));
    EXPECT_TRUE(fx.item("NXSOrder")->isVisible());
    EXPECT_FALSE(fx.window->Timer1->isActive());

    bool windowsOpenDuringWizard = false;
    shell::setConfigurationWizard([&](shell::WizardPage page, const shell::BeforeSwitch& beforeSwitch) {
        EXPECT_EQ(page, shell::WizardPage::Login);
        windowsOpenDuringWizard = !fx.window->mdiArea()->subWindowList().isEmpty();
        // The wizard has to call beforeSwitch before it changes the login: this call closes the
        // windows while the old operator is still the current one.
        EXPECT_TRUE(beforeSwitch());
        EXPECT_TRUE(fx.window->mdiArea()->subWindowList().isEmpty());
        // The login, the OA flag, the production option and the new report all change after the
        // windows have closed and before true is returned. The checks below therefore pass only if
        // the main window reads all of them again after the wizard.
        fx.account.login("zhang");
        common::OAEnabled = true;
        fx.account.exec("Update SCMrpSys Set NoSCMove=1");
        addCustomReport(fx.account, "07", QStringLiteral("新报表"), false);
        return true;
    });
    fx.click("NXTChangeUeser");
    // The function refers to local variables of this test, so it is removed as soon as the click
    // has returned.
    shell::setConfigurationWizard({});
    // Objects given to deleteLater() normally wait for an event loop, which does not run here.
    // Sending these events finishes the deletions before the test asks which forms exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(windowsOpenDuringWizard);
    EXPECT_FALSE(common::FormExists("frmSaleOrder"));
    EXPECT_FALSE(common::FormExists("frmGoodsInfo"));
    EXPECT_TRUE(common::FormExists("frmGuidForm")) << "the navigation form is shown again";
    EXPECT_EQ(fx.window->statusPanel(2)->text(), QStringLiteral("当前用户：张三"));
    EXPECT_FALSE(fx.item("NXSOrder")->isVisible());
    EXPECT_TRUE(fx.item("NJHORder")->isVisible());
    EXPECT_TRUE(fx.item("NFZOA")->isVisible());
    // The timer was idle before the switch and now runs, because the wizard turned OAEnabled on;
    // the switch back turns it off and must stop it again.
    EXPECT_TRUE(fx.window->Timer1->isActive());
    EXPECT_TRUE(common::SkipProcessHandover);
    EXPECT_FALSE(fx.item("N57")->isVisible());
    ASSERT_NE(fx.window->menuItem("NUserReport07"), nullptr);
    EXPECT_EQ(fx.window->CustomReportItems.size(), 1);

    // Back to the administrator: the menu as defined again, separators included.
    shell::setConfigurationWizard([&](shell::WizardPage page, const shell::BeforeSwitch& beforeSwitch) {
        EXPECT_EQ(page, shell::WizardPage::Account);
        EXPECT_TRUE(beforeSwitch());
        // Without an argument this logs the fixture's own user in again.
        fx.account.login();
        common::CurrentAccountName = QStringLiteral("第二帐套");
        common::OAEnabled = false;
        return true;
    });
    fx.click("NXTChangeAccount");
    shell::setConfigurationWizard({});
    EXPECT_TRUE(fx.item("NXSOrder")->isVisible());
    EXPECT_TRUE(fx.window->submenu("NJB")->actions().at(1)->isVisible()) << "separator";
    // Hidden even for the administrator, so restoring the menu must not simply show every item.
    EXPECT_FALSE(fx.item("NJBCompany")->isVisible());
    EXPECT_FALSE(fx.item("NFZOA")->isVisible());
    EXPECT_FALSE(fx.window->Timer1->isActive());
    EXPECT_EQ(fx.window->statusPanel(1)->text(), QStringLiteral("帐套名：第二帐套"));
}

// The wizard returns false without having called beforeSwitch, so the operator panel and the menu
// must stay as they were.
TEST(MainWindow, ACancelledSwitchKeepsTheOperatorAndMenus)
{
    MainWindowFixture fx;
    fx.open();
    const QString panel = fx.window->statusPanel(2)->text();
    shell::setConfigurationWizard([](shell::WizardPage, const shell::BeforeSwitch&) { return false; });
    fx.click("NXTChangeUeser");
    shell::setConfigurationWizard({});
    EXPECT_EQ(fx.window->statusPanel(2)->text(), panel);
    EXPECT_TRUE(fx.item("NXSOrder")->isVisible());
}

// The real wizard: cancelled on either page it closes nothing; a login
// accepted closes the windows before the new operator takes over, so their
// leave lines are the old operator's.
TEST(MainWindow, ASwitchClosesTheOpenWindowsOnlyOnceItIsConfirmed)
{
    MainWindowFixture fx;
    addOperator(fx.account, "002", "zhang", "张三", {"NXSOrder"});
    fx.open();
    // Kept before any switch, to compare with the current operator after the cancels and with the
    // log at the end.
    const QString administrator = common::CurrentUserName;
    fx.click("NJBGoods");
    ASSERT_TRUE(common::FormExists("frmGoodsInfo"));
    ScriptedDialogs dialogs;
    // Pairs each menu item with the cancel button of the page it opens, so that both pages go
    // through the same steps.
    const struct {
        const char* item;
        const char* cancel;
    } cancelled[] = {{"NXTChangeUeser", "btnLoginCancel"}, {"NXTChangeAccount", "btnAccountCancel"}};
    for (const auto& c : cancelled) {
        SCOPED_TRACE(c.item);
        dialogs.modal([&](QDialog& frame) {
            frame.show();
            auto* wizard = frame.findChild<shell::TfrmUseAccount*>();
            if (!wizard) {
                ADD_FAILURE() << "no wizard";
                return 0;
            }
            wizard->findChild<QPushButton*>(QString::fromLatin1(c.cancel))->click();
            return 0;
        });
        fx.click(c.item);
        EXPECT_TRUE(common::FormExists("frmGoodsInfo"));
        EXPECT_EQ(common::CurrentUserName, administrator);
    }

    bool openAtConfirmation = false;
    dialogs.modal([&](QDialog& frame) {
        frame.show();
        auto* wizard = frame.findChild<shell::TfrmUseAccount*>();
        if (!wizard) {
            ADD_FAILURE() << "no wizard";
            return 0;
        }
        // Read just before the OK button is clicked. It shows that the window was still open up to
        // the confirmation, so opening the wizard had not closed it.
        openAtConfirmation = common::FormExists("frmGoodsInfo");
        wizard->cmbUserName->setCurrentText(QStringLiteral("张三"));
        wizard->edtPassword->clear();
        wizard->btnLoginOk->click();
        return 1;
    });
    fx.click("NXTChangeUeser");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(openAtConfirmation);
    EXPECT_FALSE(common::FormExists("frmGoodsInfo"));
    EXPECT_EQ(common::CurrentUserName, QStringLiteral("张三"));
    // Distinct leaves one value if all leave lines have the same user. A line written after the
    // login had changed would add a second one and fail the comparison.
    EXPECT_EQ(fx.account.column("Select Distinct UserNo From XTUserLog Where ActionContent Like '%退出%模块%'"),
              QStringList{administrator});
    // Three handlers were queued, two for the cancels and one for the login; one left over would
    // mean that a wizard never appeared.
    EXPECT_TRUE(dialogs.allUsed());
}

// The question comes both from the menu item N45 and from close(). No leaves the window open but
// Timer1 stopped, and writes no log row; Yes closes it and writes exactly one.
TEST(MainWindow, TheExitQuestionClosesOnYesAndOnNoKeepsTheWindowWithoutOAPolling)
{
    MainWindowFixture fx;
    // Set before open(), which starts Timer1 only when the flag is on; otherwise the check that No
    // stops it would prove nothing.
    common::OAEnabled = true;
    fx.open();
    ASSERT_TRUE(fx.window->Timer1->isActive());
    {
        ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::No, QStringLiteral("确实要退出系统吗？"));
        fx.click("N45");
        ASSERT_EQ(dialogs.shown().size(), 1u);
        EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(dialogs.shown()[0].icon, ui::MessageIcon::Information);
        EXPECT_EQ(dialogs.shown()[0].buttons, ui::MessageButtons::YesNo);
    }
    EXPECT_TRUE(fx.window->isVisible());
    EXPECT_FALSE(fx.window->Timer1->isActive());
    const QString logRows = QStringLiteral("Select Count(*) From XTUserLog Where ActionContent='退出系统'");
    EXPECT_EQ(fx.account.column(logRows).value(0), "0");
    {
        ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::Yes, QStringLiteral("确实要退出系统吗？"));
        // close() returns true only if the window accepted the close event, so the Yes has to get
        // through to that event.
        EXPECT_TRUE(fx.window->close());
    }
    EXPECT_FALSE(fx.window->isVisible());
    EXPECT_EQ(fx.account.column(logRows + " And UserNo='" + common::CurrentUserName + "'").value(0), "1");
}

// The restore and the rebuild end the program and pause the OA poll through
// the hooks the main window sets; they go with the window.
TEST(MainWindow, TheMaintenanceWindowsEndTheProgramAndPauseTheOAPollThroughTheMainWindow)
{
    MainWindowFixture fx;
    common::OAEnabled = true;
    fx.open();
    maintenance::ProgramControl& program = maintenance::programControl();
    // Each hook is tested for being set before any is called, as calling an empty std::function
    // throws.
    ASSERT_TRUE(program.endProgram && program.pauseOaPolling && program.resumeOaPolling);
    ASSERT_TRUE(fx.window->Timer1->isActive());

    // The result tells whether this call stopped a running timer. The second call finds it stopped
    // and returns false, so a caller can tell whether it was the one that paused the poll.
    EXPECT_TRUE(program.pauseOaPolling());
    EXPECT_FALSE(fx.window->Timer1->isActive());
    EXPECT_FALSE(program.pauseOaPolling()) << "already paused";
    program.resumeOaPolling();
    EXPECT_TRUE(fx.window->Timer1->isActive());

    int ended = 0;
    // Replaces the actual end of the program with a counter, so that the test process lives on. It
    // is cleared after the call because it refers to the local ended.
    shell::setProgramEnd([&] { ++ended; });
    {
        ScriptedDialogs dialogs;   // no exit question
        program.endProgram();
        EXPECT_TRUE(dialogs.shown().empty());
    }
    shell::setProgramEnd({});
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(fx.window->Timer1->isActive());
    EXPECT_EQ(fx.account
                  .column(QStringLiteral("Select Count(*) From XTUserLog Where ActionContent='退出系统' And UserNo='%1'")
                              .arg(common::CurrentUserName))
                  .value(0),
              "1");

    // Closed here and not left to the fixture's destructor, so that the hooks can be examined
    // after the window is gone.
    fx.closeWindow();
    EXPECT_FALSE(maintenance::programControl().endProgram);
    EXPECT_FALSE(maintenance::programControl().pauseOaPolling);
}

// Checks which target each support item hands to the system, and that the item N380 asks first and
// opens nothing when the answer is No.
TEST(MainWindow, SupportItemsGoThroughTheShell)
{
    MainWindowFixture fx;
    fx.open();
    ScriptedDialogs dialogs;
    // The script must match the order of the clicks: the help file and QQ1 each open a target, the
    // first N380 is answered No, the second Yes and then opens its target, and N55 opens the last.
    // That makes four targets and two questions.
    dialogs.external().external().answer(ui::Answer::No).answer(ui::Answer::Yes).external().external();
    fx.click("NHelpDocunment");
    fx.click("QQ1");
    fx.click("N380");   // declined
    fx.click("N380");
    fx.click("N55");
    QStringList targets;
    for (const auto& shown : dialogs.shown())
        if (shown.kind == "external")
            targets << shown.text;
    ASSERT_EQ(targets.size(), 4);
    EXPECT_TRUE(targets[0].endsWith(QStringLiteral("/Korva说明书.chm")));
    EXPECT_TRUE(targets[1].startsWith("http"));
    EXPECT_TRUE(targets[2].endsWith("/korvaread/TeamViewer/TeamViewer.exe"));
    EXPECT_EQ(dialogs.messageTexts().size(), 2);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains(QStringLiteral("远程协助")));
}

// Saves pictures of the window after login and with three lists cascaded. The checks only require
// that files are written; what the pictures show is not compared.
TEST(MainWindow, PictureAfterLogin)
{
    MainWindowFixture fx;
    // The server name appears in the status bar, so it is fixed here to keep it the same in each
    // picture.
    common::IniWriteString(common::ConfigFileName, QStringLiteral("服务器配置"), QStringLiteral("服务器名"), QStringLiteral("(local)"));
    const testing_support::ProgramSkin skin;
    fx.open();
    fx.window->showNormal();
    fx.window->resize(1280, 760);
    // Lets pending layout and paint events run first, so the picture shows the window at its new
    // size.
    QCoreApplication::processEvents();
    const QString folder = QStringLiteral(KORVEX_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/main-window.png");
    QPixmap picture = fx.window->grab();
    ASSERT_TRUE(picture.save(file));
    // A low limit on the file size, to catch a picture with next to nothing in it.
    EXPECT_GT(QFileInfo(file).size(), 10000);

    // Three lists opened in a row, then cascaded from the Window menu.
    for (const char* name : {"NJHORder", "NXSOrder", "NCKMove"})
        fx.click(name);
    fx.click("C1");
    QCoreApplication::processEvents();
    EXPECT_FALSE(testing_support::saveScreenshot(fx.window.get(), QStringLiteral("main-window-cascaded")).isEmpty());
}

// The window menu lists every open window, the active one ticked, and brings
// the one chosen to the front; a window opened while the active one is
// maximised opens maximised.
TEST(MainWindow, TheWindowMenuListsTheOpenWindowsAndChoosesOne)
{
    MainWindowFixture fx;
    const testing_support::ProgramSkin skin;
    fx.open();
    fx.window->showNormal();
    fx.window->resize(1366, 768);
    for (const char* name : {"NJHORder", "NXSOrder"})
        fx.click(name);
    fx.window->mdiArea()->activeSubWindow()->showMaximized();
    fx.click("NCKMove");
    QCoreApplication::processEvents();
    // Creation order is asked for because the menu numbers follow it and because back() must be
    // the window opened last, over the maximised one.
    const QList<QMdiSubWindow*> windows = fx.window->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_GE(windows.size(), 3);
    EXPECT_TRUE(windows.back()->isMaximized()) << "opened over a maximised window";

    auto listed = [&] {
        QStringList texts;
        for (QAction* item : fx.window->windowListItems())
            texts << item->text() + (item->isChecked() ? QStringLiteral(" ✓") : QString());
        return texts;
    };
    QStringList expected;
    // Builds the expected texts from the windows themselves: with three of them the last entry is
    // "&3", its title and the tick, since the window opened last is the active one.
    for (int i = 0; i < windows.size(); ++i)
        expected << QStringLiteral("&%1 %2").arg(i + 1).arg(windows[i]->widget()->windowTitle())
                        + (i == windows.size() - 1 ? QStringLiteral(" ✓") : QString());
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(listed(), expected) << "made again, not added twice";

    QMenu* menu = fx.window->submenu(QStringLiteral("NWindow"));
    // popup() returns at once, whereas exec() would block here until the menu was closed; the
    // events are then handled so that it is drawn before the picture.
    menu->popup(fx.window->mapToGlobal(QPoint(300, 20)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(testing_support::saveScreenshot(menu, QStringLiteral("main-window-menu")).isEmpty());
    menu->hide();

    // Picks the window opened just before the active one: with three windows that is index 1, the
    // entry "&2". The ASSERT on at least three windows keeps the index in range.
    fx.window->windowListItems().value(windows.size() - 2)->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(fx.window->mdiArea()->activeSubWindow(), windows[windows.size() - 2]);
    // The list is fetched again, so this checks that the tick has moved to the chosen window along
    // with the activation.
    EXPECT_TRUE(fx.window->windowListItems().value(windows.size() - 2)->isChecked());
}
