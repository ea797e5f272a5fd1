// The main window's background duties: the one-second OA poll (what it shows
// and how is the office module's business), and the application-wide
// exception handler that shows a failure while the server answers, reconnects
// when the session is gone, and ends the program when it cannot.

#include "MainWindowFixture.h"

#include "platform/db/Command.h"
#include "platform/db/Connection.h"
#include "platform/db/Server.h"
#include "shell/OAReceiveWindow.h"
#include "shell/mainwindow/ExceptionHandler.h"
#include "support/PgTestServer.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QLabel>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace mainwindow_tests;
using testing_support::ScriptedDialogs;

namespace {

// Searches the application's top-level widgets, because the test holds no pointer to windows the
// poll opens. Windows with an empty title are left out.
QList<shell::TfrmOARec*> receiveWindows()
{
    QList<shell::TfrmOARec*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<shell::TfrmOARec*>(w); window && !window->windowTitle().isEmpty())
            windows << window;
    return windows;
}

// Compares the whole title, so for the sender 张三 only "与张三对话" matches. Null means no such window
// yet, which lets a wait loop use the call as its condition.
shell::TfrmOARec* conversationWith(const QString& sender)
{
    for (shell::TfrmOARec* window : receiveWindows())
        if (window->windowTitle() == QStringLiteral("与") + sender + QStringLiteral("对话"))
            return window;
    return nullptr;
}

// Stores an unread message: Flag is 0 and no receive time is given. The fixed send time lets a
// test compare the displayed text exactly.
void sendOA(db::Connection& connection, const QString& from, const QString& to, const QString& subject, const QString& text)
{
    db::Command insert(&connection);
    insert.setCommandText("Insert Into FZOAInfo(SendOperaterID,ReceiveOperaterID,SendTime,SendSubject,SendMsg,Flag) "
                          "Values(:From,:To,'2024-03-05 09:30:00',:Subject,:Text,0)");
    insert.parameters().set("From", from);
    insert.parameters().set("To", to);
    insert.parameters().set("Subject", subject);
    insert.parameters().set("Text", text);
    insert.execute();
}

// Runs the code as an event handler, so that what it throws reaches the
// application's notify and from there the application-wide handler.
void runAsEvent(std::function<void()> code)
{
    // Queuing postpones the call until the event loop delivers it, and processEvents delivers it
    // before this function returns. The code may therefore capture the caller's locals by
    // reference, and the caller can check the outcome on the next line.
    QMetaObject::invokeMethod(qApp, std::move(code), Qt::QueuedConnection);
    QCoreApplication::processEvents();
}

// A second connection on the same server, as another program would have.
std::unique_ptr<db::Connection> otherProgram(testing_support::AccountFixture& account)
{
    // This is a session of its own, so it keeps working after the shared connection's session has
    // been killed, and can be the one that kills it.
    auto other = std::make_unique<db::Connection>();
    other->setConnectionString(account.connection().connectionString());
    other->open();
    other->execute("Use " + account.options().dbName);
    return other;
}

// Each test starts with two further operators in the account, so that a message can come from
// someone other than the one logged in. The main window is opened by the tests themselves, after
// they have set the OA option.
class BackgroundDuties : public ::testing::Test {
protected:
    void SetUp() override
    {
        addOperator(fx.account, "002", "zhang", "张三", {});
        addOperator(fx.account, "003", "li", "李四", {});
    }
    void TearDown() override
    {
        // Message windows are top-level and would otherwise remain for the next test's search. The
        // list is complete before the first deletion, so deleting does not disturb the search.
        for (shell::TfrmOARec* window : receiveWindows())
            delete window;
        // A test may have installed a hook that refers to its own local counter; it must not
        // outlive that test.
        shell::setProgramEnd({});
    }
    MainWindowFixture fx;
};

} // namespace

TEST_F(BackgroundDuties, AMessageFromAnotherProgramIsShownWithinASecondAndMarkedRead)
{
    // The option has to be set before the window opens, because opening decides whether the timer
    // starts.
    common::OAEnabled = true;
    fx.open();
    ASSERT_TRUE(fx.window->Timer1->isActive());
    auto other = otherProgram(fx.account);
    sendOA(*other, "002", common::CurrentUserNo, QStringLiteral("月底盘点"), QStringLiteral("请于周五前完成盘点"));

    QElapsedTimer clock;
    clock.start();
    // The timer fires only while events are processed, so the loop keeps pumping them. The three
    // seconds merely bound a failing run; the real demand is the 1600 ms checked below, one
    // interval of 1000 ms plus 600 ms of slack.
    while (!conversationWith(QStringLiteral("张三")) && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    shell::TfrmOARec* window = conversationWith(QStringLiteral("张三"));
    ASSERT_NE(window, nullptr);
    EXPECT_LT(clock.elapsed(), 1600);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->SendOperator->text(), QStringLiteral("张三"));
    EXPECT_EQ(window->lblSendTime->text(), "2024-03-05 09:30:00");
    EXPECT_EQ(window->lblSubject->text(), QStringLiteral("月底盘点"));
    EXPECT_EQ(window->ReceiveMsg->toPlainText(), QStringLiteral("张三 2024-03-05 09:30:00\n请于周五前完成盘点"));
    EXPECT_EQ(window->ReplyCondition, " or UserNo='002' ");
    // Showing the message must also mark it: exactly one row has Flag 1 together with a receive
    // time.
    EXPECT_EQ(fx.account.column("Select Count(*) From FZOAInfo Where Flag=1 And ReceiveTime Is Not Null").value(0), "1");
}

TEST_F(BackgroundDuties, WithOAOffTheTimerNeverStarts)
{
    common::OAEnabled = false;
    fx.open();
    EXPECT_FALSE(fx.window->Timer1->isActive());
    EXPECT_FALSE(fx.item("NFZOA")->isVisible());
}

TEST_F(BackgroundDuties, AFailureWhileTheServerAnswersIsShownWithItsText)
{
    fx.open();
    ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok);
    // The answer is prepared beforehand because the dialog appears while runAsEvent is still
    // processing the event.
    runAsEvent([&] { fx.account.exec("Update NoSuchTable Set X=1"); });
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("错误！"));
    EXPECT_TRUE(dialogs.shown()[0].text.contains("NoSuchTable")) << dialogs.shown()[0].text.toStdString();

    dialogs.answer(ui::Answer::Ok, QStringLiteral("发送失败"));
    // An exception that has nothing to do with the database takes the same route, and the
    // connection must still be open afterwards.
    runAsEvent([] { throw std::runtime_error("发送失败"); });
    EXPECT_EQ(dialogs.shown().size(), 2u);
    EXPECT_TRUE(fx.account.connection().isOpen());
}

TEST_F(BackgroundDuties, AKilledSessionIsReopenedOnTheAccountAtTheNextFailure)
{
    common::OAEnabled = true;
    fx.open();
    db::Connection& shared = fx.account.connection();
    auto other = otherProgram(fx.account);
    // Ending the session from the server side leaves the shared connection object unaware until it
    // next talks to the server.
    other->execute("Kill " + QString::number(shared.sessionId()));

    // The OA poll meets the lost session first: it stops, and shows nothing.
    fx.window->PollOA();
    EXPECT_FALSE(fx.window->Timer1->isActive());
    EXPECT_FALSE(shared.isOpen());

    ScriptedDialogs dialogs;   // nothing may be shown
    // This statement fails on the closed connection, and that failure makes the handler reconnect.
    // The checks below concern the restored connection and not whether the memo was written.
    runAsEvent([&] { fx.account.exec("Update JBUser Set Memo='x' Where UserNo='002'"); });
    EXPECT_TRUE(dialogs.shown().empty());
    ASSERT_TRUE(shared.isOpen());
    // A new session does not inherit the database chosen by the old one, so the account's database
    // has to be selected again for later statements to find their tables.
    EXPECT_EQ(shared.currentDatabase(), fx.account.options().dbName);
    EXPECT_EQ(shared.connectionTimeout(), 15);
    EXPECT_EQ(fx.account.column("Select Count(*) From JBUser Where UserNo='003'").value(0), "1");
}

TEST_F(BackgroundDuties, WhenTheServerCannotBeReachedTheProgramSaysSoAndEnds)
{
    fx.open();
    db::Connection& shared = fx.account.connection();
    int ended = 0;
    // The hook counts instead of ending anything, so the test process survives and can verify that
    // the end was requested exactly once.
    shell::setProgramEnd([&] { ++ended; });
    auto other = otherProgram(fx.account);
    // The running session must be killed as well, since refusing new logins does not disturb one
    // that is already established. The second connection was opened earlier for the same reason.
    other->execute("Kill " + QString::number(shared.sessionId()));
    // The server now refuses the program: its login's password changed on
    // the embedded server, its database closed to new sessions on PostgreSQL.
    const bool onPostgres = testsupport::pgTestServerGiven();
    // Takes the part after the last slash: "host/db1" gives "db1", and a name without a slash is
    // used whole.
    const QString pgDatabase = common::ServerName.section(QLatin1Char('/'), -1);
    const auto refuse = [&](bool refused) {
        if (!onPostgres)
            shared.server()->setLogin("sa", refused ? "changed" : "");
        else
            testsupport::pgTestSession()->execute(QStringLiteral("Alter Database \"%1\" With Allow_Connections %2")
                                                     .arg(pgDatabase, refused ? "false" : "true")
                                                     .toStdString());
    };
    refuse(true);

    ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("无法连接到服务器！ 系统将退出。"));
    runAsEvent([&] { fx.account.exec("Select * From JBUser"); });
    // Access is restored before the first ASSERT below, which could leave the test early and keep
    // the server closed to the tests that follow.
    refuse(false);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(dialogs.shown()[0].icon, ui::MessageIcon::Error);

    // The handler is in force again for the next exception.
    ASSERT_NO_THROW(shared.open());
    shared.execute("Use " + fx.account.options().dbName);
    dialogs.answer(ui::Answer::Ok, "again");
    runAsEvent([] { throw std::runtime_error("again"); });
    EXPECT_EQ(dialogs.shown().size(), 2u);
}
