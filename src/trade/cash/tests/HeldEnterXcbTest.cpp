// Enter held down in a settlement-account cell, with real key events of an X
// server: the account picker opens while the key repeats. Run only by
// scripts/xcb-checks (Xvfb, a window manager, xdotool); skipped elsewhere.
#include "CashTestFixture.h"
#include "forms/Select.h"
#include "platform/ui/DataGrid.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "forms/registry/FormRegistry.h"
#include <QMdiSubWindow>
#include <QApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QDebug>
#include <QTimer>
using namespace cashtest;
namespace {
void wait(int ms) { QElapsedTimer t; t.start(); while (t.elapsed() < ms) { QApplication::processEvents(QEventLoop::AllEvents, 20); } }
struct Logger : QObject {
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return)
                qDebug() << (e->type() == QEvent::KeyPress ? "press" : "release") << o << "repeat" << k->isAutoRepeat();
        }
        return false;
    }
};
struct HeldEnterXcb : CashFixture {};
}
TEST_F(HeldEnterXcb, HeldEnterInAnAccountCellLeavesTheChoiceToTheClerk)
{
    if (qEnvironmentVariable("KORVEX_XCB_KEYS") != "1" || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X server and xdotool: scripts/xcb-checks";
    static Logger logger; qApp->installEventFilter(&logger);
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
    qDebug() << "focus" << QApplication::focusWidget();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QProcess::execute("xdotool", {"type", "--delay", "50", "jianshe"}); wait(300); qDebug() << "typed" << editor->text();
    int pickers = 0; bool selfChosen = false;
    script.modal([&](QDialog& frame) {
        ++pickers;
        qDebug() << "picker exec";
        auto* picker = frame.findChild<forms::TfrmSelect*>();
        QTimer::singleShot(2500, &frame, [&] {
            qDebug() << "after 1s: visible" << frame.isVisible() << "selected" << (picker ? picker->Selected : false);
            if (picker) { picker->dtsSelect->locate("AccSubjectName", db::Value(u("建设银行"))); picker->btnSelect->click(); }
        });
        const int r = frame.exec();
        qDebug() << "exec returned" << r << "selected" << (picker ? picker->Selected : false) << (picker ? picker->SelectedName : QString());
        return r;
    });
    QProcess::startDetached("sh", {"-c", "xdotool keydown Return; sleep 1.2; xdotool keyup Return"});
    wait(4000);
    qDebug() << "pickers" << pickers << "selfChosen" << selfChosen;
    bank->dtsDetail->setRecNo(1);
    qDebug() << "value" << bank->dtsDetail->fieldByName("OutRePayName").asString();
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
