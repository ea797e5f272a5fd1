// Windows under a window manager's activation rules, at 1366×768, with real
// key events: a goods code no goods has, typed into a new stock-out's or
// stock-in's line and confirmed with Enter, opens the goods picker; left
// with 退出, the document stays in front of the navigation form opened
// before it, as the screen shows it, and the keys go back to the line cell
// that opened the picker. Run only by scripts/xcb-checks (Xvfb, openbox,
// xdotool); skipped elsewhere.
#include "forms/Select.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "shell/mainwindow/FormOpening.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ReportProbe.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"
#include "support/XcbDesk.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testing_support::wait;

struct InFrontXcb : testing_support::XcbDesk {
    InFrontXcb() : XcbDesk(Keys::Typed) {}
};

TEST_F(InFrontXcb, LeavingTheGoodsPickerKeepsTheDocumentInFrontAndItsCellTyping)
{
    for (const char* window : {"TfrmCKXSOrder", "TfrmCKJHOrder"}) {
        SCOPED_TRACE(window);
        QWidget* guide = shell::OpenForm(QStringLiteral("TfrmGuidForm"), shell::OpenMode::NewEachClick, nullptr);
        ASSERT_NE(guide, nullptr);
        wait(500);
        auto* document = dynamic_cast<framework::TfrmRootOrderBill*>(
            shell::OpenForm(QString::fromLatin1(window), shell::OpenMode::NewEachClick, nullptr));
        ASSERT_NE(document, nullptr);
        area.window()->activateWindow();
        wait(800);
        document->bAdd->trigger();
        wait(300);
        ui::DataGrid* grid = document->dbgDetail;
        const int column = grid->columnOfField(QStringLiteral("GoodsCode"));
        ASSERT_GE(column, 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, column));
        wait(200);
        bool pickerShown = false;
        script.modal([&](QDialog& frame) {
            auto* picker = frame.findChild<forms::TfrmSelect*>();
            pickerShown = picker != nullptr;
            QTimer::singleShot(1200, &frame, [picker] {
                if (picker)
                    picker->btnQuit->click();
            });
            return frame.exec();
        });
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("99999")});
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        wait(3000);
        EXPECT_TRUE(pickerShown) << "the goods picker opened";

        QMdiSubWindow* sub = ui::subWindowOf(document);
        const QList<QMdiSubWindow*> stacked = area.subWindowList(QMdiArea::StackingOrder);
        ASSERT_FALSE(stacked.isEmpty());
        EXPECT_EQ(stacked.last(), sub) << "in front: " << stacked.last()->windowTitle().toStdString();
        EXPECT_EQ(area.activeSubWindow(), sub);
        EXPECT_TRUE(testing_support::shownOnScreen(document, area.viewport())) << "the screen shows the document in front";
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus == grid || grid->isAncestorOf(focus)) << focus->metaObject()->className();
        EXPECT_EQ(grid->currentIndex().row(), 0) << "on the line that opened the picker";
        EXPECT_EQ(grid->currentIndex().column(), column) << "on the cell that opened the picker";
        testing_support::deleteWindows(area);
        wait(300);
    }
}

} // namespace
