#pragma once
// The desk of the window-manager checks: the sample account, a maximised
// 1366×768 workspace on a real X server under a window manager, and the
// dialog seam. Run only by scripts/xcb-checks (Xvfb, openbox and, for the
// checks that type, xdotool); a test on any other platform is skipped.
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <gtest/gtest.h>

namespace testing_support {

struct XcbDesk : ::testing::Test {
    enum class Keys { NotTyped, Typed };

    explicit XcbDesk(Keys keys = Keys::NotTyped) : keys_(keys) {}

    AccountFixture account{{.backup = QStringLiteral("Data/yszt.dat")}};
    QMdiArea area;
    ScriptedDialogs script;

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server and a window manager: scripts/xcb-checks";
        if (keys_ == Keys::Typed && qEnvironmentVariable("KORVEX_XCB_KEYS") != QLatin1String("1"))
            GTEST_SKIP() << "needs xdotool to type: scripts/xcb-checks";
        area.setWindowTitle(QStringLiteral("korvex"));
        area.resize(1366, 768);
        area.showMaximized();
        ui::setMdiArea(&area);
        wait(500);
    }

    void TearDown() override
    {
        area.closeAllSubWindows();
        settle();
        ui::setMdiArea(nullptr);
    }

private:
    Keys keys_;
};

} // namespace testing_support
