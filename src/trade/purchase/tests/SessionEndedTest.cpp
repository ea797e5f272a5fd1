// A purchase order typed while the server ended the program's session (a
// restart, Kill from another program): the save that meets the ended session
// says so, reconnects and keeps the typed lines, so the next 保存 stores
// them; a press after the session ended runs its action on a session opened
// again before it, instead of being swallowed by the reconnect.
#include "PurchaseFixture.h"

#include "common/DataModule.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/Connection.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

// What marks an event as the window system's (the user's) rather than the
// program's own, as Qt's test library does it.
class QSpontaneKeyEvent {
public:
    static void setSpontaneous(QEvent* event) { event->setSpontaneous(); }
};

using namespace purchasetest;
using purchase::TfrmBuyOrder;

namespace {

struct SessionEnded : PurchaseFixture {
    QStringList failures;   // what reached the program's exception handler

    void SetUp() override
    {
        PurchaseFixture::SetUp();
        ui::Application::setExceptionHandler(
            [this](std::exception_ptr error) { failures << ui::Application::exceptionText(error); });
        common::ReconnectBeforePresses(true);   // as the main window has it
    }
    void TearDown() override
    {
        common::ReconnectBeforePresses(false);
        ui::Application::setExceptionHandler(nullptr);
        PurchaseFixture::TearDown();
    }

    // The server ends the program's session, as Kill from another program
    // does (pg_terminate_backend on a PostgreSQL server).
    void endSession()
    {
        db::Connection other;
        other.setConnectionString(c().connectionString());
        other.open();
        other.execute(QStringLiteral("Kill ") + QString::number(c().sessionId()));
    }

    // The operator's click on the window's button for the action.
    static void press(TfrmBuyOrder* form, QAction* action)
    {
        QPushButton* button = form->toolButton(action);
        ASSERT_NE(button, nullptr);
        const QPointF at = QRectF(button->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, button->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QSpontaneKeyEvent::setSpontaneous(&event);
            qApp->notify(button, &event);   // sendEvent would take the mark away
        }
        testing_support::settle();
    }

    // The next modal run is the order finder: true once it showed its documents.
    void expectFinder(bool& shown)
    {
        script.modal([&shown](QDialog& frame) {
            auto* finder = testing_support::shownForm<framework::TfrmRootSelectOrder>(frame);
            shown = finder && frame.isVisible() && finder->dtsMain->isOpen();
            return 0;
        });
    }

    static QStringList shownLines(TfrmBuyOrder* form)
    {
        QStringList lines;
        db::DataSet& detail = *form->dtsDetail;
        for (int row = 0; row < detail.rowCount(); ++row) {
            const QString code = detail.value(row, detail.fieldIndex(QStringLiteral("GoodsCode"))).toString();
            if (!code.isEmpty())
                lines << code + QLatin1Char(':')
                             + QString::number(detail.value(row, detail.fieldIndex(QStringLiteral("Quantity"))).toDouble());
        }
        return lines;
    }

    QStringList storedLines()
    {
        return account.column(QStringLiteral("Select GoodsNo+':'+Convert(varchar(20),Convert(int,Quantity)) "
                                             "From JHOrderDetail Order By SerialNo"));
    }
};

} // namespace

// The save itself finds the session ended (as after a network loss, which
// no press can see coming): its error is shown once, its log line is
// written, and the second 保存 stores every typed line.
TEST_F(SessionEnded, ASaveOnTheEndedSessionKeepsTheLinesAndTheNextSaveStoresThem)
{
    auto* order = added<TfrmBuyOrder>(1, {{"G1", 5, 12}, {"G2", 2, 4}});
    endSession();
    script.answer(ui::Answer::Ok, u("单据保存失败！失败原因：[DBNETLIB][ConnectionWrite (send()).]一般性网络错误。"));
    order->bSave->trigger();
    EXPECT_EQ(script.messageTexts().size(), 1) << script.messageTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(c().isOpen()) << "reconnected";
    EXPECT_TRUE(order->bSave->isEnabled());
    EXPECT_EQ(shownLines(order), (QStringList{"G1:5", "G2:2"}));
    EXPECT_EQ(number("Select Count(*) From XTUserLog Where ActionContent Like '%发生错误%'"), 1)
        << "the failure's log line reached the server";
    EXPECT_EQ(number("Select Count(*) From JHOrder"), 0);

    press(order, order->bSave);
    EXPECT_EQ(number("Select Count(*) From JHOrder"), 1);
    EXPECT_EQ(storedLines(), (QStringList{"G1:5", "G2:2"}));
    EXPECT_EQ(number("Select Amount From JHOrder"), 68);
    EXPECT_FALSE(order->bSave->isEnabled()) << "browse mode";

    bool finderShown = false;
    expectFinder(finderShown);
    press(order, order->bQuery);
    EXPECT_TRUE(finderShown) << "查询单 opens at the first press";
    EXPECT_EQ(failures, QStringList());
    EXPECT_TRUE(script.allUsed());
}

// The first press after the session ended runs its action: the session is
// opened again before the press is handled, not by the failure of its action.
TEST_F(SessionEnded, TheFirstPressAfterTheSessionEndedRunsItsAction)
{
    auto* order = added<TfrmBuyOrder>(1, {{"G1", 5, 12}, {"G2", 2, 4}});
    endSession();
    press(order, order->bSave);
    EXPECT_EQ(storedLines(), (QStringList{"G1:5", "G2:2"}));
    EXPECT_FALSE(order->bSave->isEnabled()) << "saved at the first press";

    endSession();
    bool finderShown = false;
    expectFinder(finderShown);
    press(order, order->bQuery);
    EXPECT_TRUE(finderShown) << "查询单 opens at the first press";
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(script.messageTexts(), QStringList());
    EXPECT_TRUE(script.allUsed());
}
