// The application object: an exception that escapes an event handler or a
// slot is caught once, in notify, and handed to the application-wide handler.

#include "platform/db/Connection.h"
#include "platform/ui/Application.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class FailingWidget : public QWidget {
protected:
    void showEvent(QShowEvent*) override { throw db::Error(db::ErrorCode::General, QStringLiteral("显示失败")); }
};

struct ApplicationFixture : ::testing::Test {
    QStringList caught;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the handler.
        ASSERT_NE(qobject_cast<ui::Application*>(qApp), nullptr) << "tests run with the program's application object";
        ui::Application::setExceptionHandler(
            [this](std::exception_ptr error) { caught << ui::Application::exceptionText(error); });
    }
    // The handler is application-wide and captures this fixture, so it must be removed before the
    // fixture is destroyed.
    void TearDown() override { ui::Application::setExceptionHandler({}); }
};

} // namespace

TEST_F(ApplicationFixture, ErrorsOfEventHandlersAndSlotsReachTheHandlerOnce)
{
    FailingWidget widget;
    widget.show();
    // Comparing the whole list checks the count as well as the text: a second report would make it
    // longer.
    EXPECT_EQ(caught, QStringList{"显示失败"});
    EXPECT_TRUE(widget.isVisible()) << "the show itself went on";

    caught.clear();
    QObject receiver;
    QMetaObject::invokeMethod(
        &receiver, [] { throw std::runtime_error("queued call failed"); }, Qt::QueuedConnection);
    // The queued call waits as an event posted to receiver; this delivers it at once, without an
    // event loop.
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(caught, QStringList{"queued call failed"});
}

TEST(Application, WithoutAHandlerTheErrorIsShown)
{
    testing_support::ScriptedDialogs dialogs;
    // The answer is scripted before show, because the error dialog appears while show is still
    // running.
    dialogs.answer(ui::Answer::Ok, QStringLiteral("显示失败"));
    FailingWidget widget;
    widget.show();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("错误！"));
}
