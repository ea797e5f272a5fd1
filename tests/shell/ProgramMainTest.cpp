/*
 * Runs shell::ProgramMain with its start-up check and event loop replaced by lambdas, and checks
 * what exists at each step. runProgram is the shared harness: it hands the scripted steps over,
 * lets the test's own function decide the start-up, and gathers what it saw in a ProgramRun. The
 * tests compare that record for a start-up that succeeds, returns false or throws. The last test
 * builds the main window directly, without ProgramMain.
 */
#include "common/DataModule.h"
#include "forms/RootMDI.h"
#include "forms/registry/FormRegistry.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/OAReceiveWindow.h"
#include "shell/ProgramMain.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <stdexcept>

using testing_support::ScriptedDialogs;

namespace {

struct ProgramRun {
    QStringList steps;       // each step with what existed then: "TDMFM main+dm"
    // The three loop fields are filled in by runLoop alone, so they keep these defaults when the
    // loop is never entered.
    bool windowVisibleInLoop = false;
    bool windowMaximizedInLoop = false;
    QString titleInLoop;
    // None of the codes the tests expect (7, 0 and 1).
    int code = -1;
};

// The process-wide instances that exist at this moment.
QString existing()
{
    QStringList names;
    if (shell::frmMain)
        names << QStringLiteral("main");
    if (common::DMFM)
        names << QStringLiteral("dm");
    if (shell::frmOARec)
        names << QStringLiteral("oa");
    // The order is fixed here, not by creation: main and dm alone give "main+dm", and nothing
    // alive gives an empty string.
    return names.join(QLatin1Char('+'));
}

ProgramRun runProgram(std::function<bool(shell::TfrmMain&)> startUp)
{
    // The main window opens the navigation form when it is shown; here, with
    // no account open, a stand-in that is as quiet as the real one (no user
    // log, no rights check) and reads nothing.
    forms::registerFormFactory(QStringLiteral("TfrmGuidForm"), [] {
        auto* form = new forms::TfrmRootMDI(QStringLiteral("frmGuidForm"));
        form->WritesEntryAndLeave = false;
        form->ChecksRights = false;
        return form;
    });
    ProgramRun run;
    shell::ProgramSteps steps;
    steps.trace = [&](const QString& step) { run.steps << step + QLatin1Char(' ') + existing(); };
    steps.startUp = [&](shell::TfrmMain& w) {
        // The data module and the OA window exist before the start-up check runs.
        EXPECT_NE(common::DMFM, nullptr);
        EXPECT_NE(shell::frmOARec, nullptr);
        EXPECT_FALSE(shell::frmOARec->isVisible());
        EXPECT_FALSE(common::DMFM->PADOConnetion1.isOpen());
        return startUp(w);
    };
    steps.runLoop = [&] {
        // Read inside the loop, because frmMain is null again once ProgramMain has returned.
        run.windowVisibleInLoop = shell::frmMain && shell::frmMain->isVisible();
        run.windowMaximizedInLoop = shell::frmMain && shell::frmMain->isMaximized();
        run.titleInLoop = shell::frmMain ? shell::frmMain->windowTitle() : QString();
        // Differs from the 0 and 1 of the runs that stop early, so a 7 from ProgramMain can only
        // be the loop's own result.
        return 7;
    };
    run.code = shell::ProgramMain(*qApp, steps);
    forms::registerFormFactory(QStringLiteral("TfrmGuidForm"), {});
    return run;
}

} // namespace

TEST(ProgramMain, CreatesWindowsInOrderAndRunsTheLoopAfterASuccessfulStartUp)
{
    const ProgramRun run = runProgram([](shell::TfrmMain&) { return true; });
    EXPECT_EQ(run.steps, (QStringList{"TfrmMain main", "TDMFM main+dm", "TfrmOARec main+dm+oa",
                                      "StartUp main+dm+oa", "loop main+dm+oa"}));
    EXPECT_TRUE(run.windowVisibleInLoop);
    EXPECT_TRUE(run.windowMaximizedInLoop);
    EXPECT_EQ(run.titleInLoop, QStringLiteral("柯沃工厂管理软件"));
    EXPECT_EQ(run.code, 7);
    EXPECT_EQ(shell::frmMain, nullptr);
    EXPECT_EQ(common::DMFM, nullptr);
}

TEST(ProgramMain, AFailedStartUpNeverEntersTheLoop)
{
    // Starts true so that the check below also fails if the start-up function is never called.
    bool shownDuringStartUp = true;
    const ProgramRun run = runProgram([&](shell::TfrmMain& w) {
        shownDuringStartUp = w.isVisible();
        return false;
    });
    EXPECT_FALSE(shownDuringStartUp);
    EXPECT_EQ(run.steps, (QStringList{"TfrmMain main", "TDMFM main+dm", "TfrmOARec main+dm+oa", "StartUp main+dm+oa"}));
    EXPECT_EQ(run.code, 0);
}

TEST(ProgramMain, AnExceptionFromStartUpStopsTheProgramWithItsMessage)
{
    ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("Upgrade.dat 不存在"));
    // The return type is spelled out because a lambda that only throws would deduce void, which
    // std::function<bool(...)> does not accept.
    const ProgramRun run = runProgram([](shell::TfrmMain&) -> bool { throw std::runtime_error("Upgrade.dat 不存在"); });
    EXPECT_FALSE(run.steps.join(QLatin1Char(',')).contains(QStringLiteral("loop")));
    EXPECT_EQ(run.code, 1);
    // ASSERT, not EXPECT: the next line indexes the first dialog.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("错误！"));
}

TEST(MainWindow, IsAMaximisedMdiFrameWithTheProgramTitle)
{
    shell::TfrmMain w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("柯沃工厂管理软件"));
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_NE(w.mdiArea(), nullptr);
}
