// A desk waiting for another desk's write lock, on a real X server under a
// window manager: a window closed over the main window while it waits leaves
// no picture of itself behind; the screen shows the main window as it paints
// itself. Run only by scripts/xcb-checks (Xvfb and openbox); skipped elsewhere.
#include "MainWindowFixture.h"
#include "platform/db/Connection.h"
#include "platform/db/LockWaitNotice.h"
#include "platform/ui/Application.h"
#include "support/FormFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using mainwindow_tests::MainWindowFixture;

// The share of the area's pixels the screen shows in the cover's colour.
double coveredShare(const QImage& shown, QColor cover)
{
    qint64 same = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            same += shown.pixelColor(x, y) == cover ? 1 : 0;
    return double(same) / double(qMax(1, shown.width() * shown.height()));
}

} // namespace

TEST(WaitingDeskXcb, AWindowClosedOverAWaitingDeskLeavesNoPictureBehind)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server and a window manager: scripts/xcb-checks";
    MainWindowFixture fx;
    fx.open();
    fx.window->resize(1000, 650);
    fx.window->move(20, 20);
    testing_support::wait(500);

    // A window of its own colour over the middle of the main window.
    const QColor magenta(255, 0, 255);
    QWidget cover;
    cover.setWindowFlag(Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, magenta);
    cover.setPalette(palette);
    const QRect over(fx.window->geometry().center() - QPoint(150, 100), QSize(300, 200));
    cover.setGeometry(over);
    cover.show();
    cover.raise();
    testing_support::wait(800);
    QScreen* screen = fx.window->screen();
    ASSERT_GT(coveredShare(screen->grabWindow(0, over.x(), over.y(), over.width(), over.height()).toImage(), magenta), 0.9)
        << "the cover is on the screen";

    // The cover is closed once the wait has begun; the picture is taken a
    // while later, still inside the wait.
    int calls = 0;
    QImage shownWhileWaiting;
    db::setLockWaitRepaint([&] {
        ++calls;
        if (calls == 1)
            cover.hide();
        ui::Application::redrawWindows();
        if (calls == 10)
            shownWhileWaiting = screen->grabWindow(0, over.x(), over.y(), over.width(), over.height()).toImage();
    });
    mainwindow_tests::writeWhileAnotherDeskHoldsTheLock(fx.account, 2500);
    db::setLockWaitRepaint(&ui::Application::redrawWindows);

    ASSERT_GE(calls, 10) << "the desk waited for the other's lock";
    ASSERT_FALSE(shownWhileWaiting.isNull());
    EXPECT_LT(coveredShare(shownWhileWaiting, magenta), 0.01) << "the closed window's picture stayed on the waiting desk";
    const QImage painted = fx.window->grab(QRect(fx.window->mapFromGlobal(over.topLeft()), over.size())).toImage();
    EXPECT_EQ(shownWhileWaiting.convertToFormat(QImage::Format_RGB32), painted.convertToFormat(QImage::Format_RGB32))
        << "the screen shows the main window as it paints itself";
}
