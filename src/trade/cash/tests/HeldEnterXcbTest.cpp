// Enter held down in a settlement-account cell, with real key events of an X
// server: the account picker opens while the key repeats. Run only by
// scripts/xcb-checks (Xvfb, a window manager, xdotool); skipped elsewhere.
#include "CashTestFixture.h"
#include "forms/Select.h"
#include "forms/registry/FormRegistry.h"
#include "platform/ui/DataGrid.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace cashtest;
using testing_support::wait;

namespace {
struct HeldEnterXcb : CashFixture {};
}

TEST_F(HeldEnterXcb, HeldEnterInAnAccountCellLeavesTheChoiceToTheClerk)
{
    if (qEnvironmentVariable("KORVEX_XCB_KEYS") != "1" || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server and xdotool: scripts/xcb-checks";
    auto* bank = openByName<cash::TfrmAccountBill>("TfrmCWBank");
    ASSERT_NE(bank, nullptr);
    area.window()->activateWindow();
    wait(500);
    bank->bAdd->trigger();
    wait(200);
    ui::DataGrid* grid = bank->dbgDetail;
    const int column = grid->columnOfField("OutRePayName");
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, column));
    QProcess::execute("xdotool", {"key", "F2"});
    wait(300);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QProcess::execute("xdotool", {"type", "--delay", "50", "jianshe"});
    wait(300);
    // The picker opens while Enter still repeats; it waits, and the clerk
    // chooses after the key is let go.
    script.modal([&](QDialog& frame) {
        auto* picker = frame.findChild<forms::TfrmSelect*>();
        QTimer::singleShot(2500, &frame, [picker] {
            if (picker) {
                picker->dtsSelect->locate("AccSubjectName", db::Value(u("建设银行")));
                picker->btnSelect->click();
            }
        });
        return frame.exec();
    });
    QProcess::startDetached("sh", {"-c", "xdotool keydown Return; sleep 1.2; xdotool keyup Return"});
    wait(4000);
    bank->dtsDetail->setRecNo(1);
    EXPECT_EQ(bank->dtsDetail->fieldByName("OutRePayName").asString(), u("建设银行"));
}

// Pictures of the windows this work touched, at 1366x768 under the window
// manager with the program's skin (written under <build>/screenshots).
TEST_F(HeldEnterXcb, PicturesAtTheScreenSize)
{
    if (qEnvironmentVariable("KORVEX_XCB_KEYS") != "1" || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server: scripts/xcb-checks";
    testing_support::ProgramSkin skin;
    area.resize(1366, 768);
    area.showMaximized();
    wait(500);
    for (const char* name : {"TfrmCWBank", "TfrmCKCombine", "TfrmCKXSOrder"}) {
        QWidget* widget = forms::createForm(QString::fromLatin1(name), {});
        auto* bill = dynamic_cast<framework::TfrmRootOrderBill*>(widget);
        if (!bill) {
            delete widget;
            continue;
        }
        auto* root = show(bill);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(root->parentWidget()))
            sub->showMaximized();
        bill->bAdd->trigger();
        wait(400);
        testing_support::saveScreenshot(root, QStringLiteral("xcb-") + QString::fromLatin1(name));
    }
}
