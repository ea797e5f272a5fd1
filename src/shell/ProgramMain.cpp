/*
 * Runs the program from its first window to the exit code. The main window, data module and OA
 * window exist before the start-up check runs, and the event loop is entered only if that check
 * returns true. The returns after a failed check, a refused one and the end of the loop all go
 * through cleanUp and give 1, 0 and the loop's code.
 */
#include "shell/ProgramMain.h"

#include "common/DataModule.h"
#include "common/Messages.h"
#include "platform/ui/Application.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/OAReceiveWindow.h"

#include <QApplication>
#include <memory>

namespace shell {

int ProgramMain(QApplication& app, const ProgramSteps& steps)
{
    auto trace = [&](const char* step) {
        if (steps.trace)
            steps.trace(QString::fromLatin1(step));
    };

    // The name only: a display name would be appended to every window's title.
    // The main window carries the title itself.
    QApplication::setApplicationName(QStringLiteral("柯沃工厂管理软件"));

    auto mainWindow = std::make_unique<TfrmMain>();
    frmMain = mainWindow.get();
    trace("TfrmMain");
    auto dataModule = std::make_unique<common::TDMFM>(&app);
    trace("TDMFM");
    auto oaWindow = std::make_unique<TfrmOARec>();
    frmOARec = oaWindow.get();
    trace("TfrmOARec");

    // Resetting by hand fixes the order: left to scope exit, the data module would go before the
    // main window. Each global pointer is cleared before its window is destroyed, so code running
    // meanwhile finds null.
    auto cleanUp = [&] {
        frmOARec = nullptr;
        oaWindow.reset();
        frmMain = nullptr;
        mainWindow.reset();
        dataModule.reset();
    };

    bool started = false;
    try {
        trace("StartUp");
        started = steps.startUp ? steps.startUp(*mainWindow) : mainWindow->StartUp();
    } catch (...) {
        common::ShowError(ui::Application::exceptionText(std::current_exception()));
        cleanUp();
        return 1;
    }
    if (!started) {
        cleanUp();
        return 0;
    }

    trace("loop");
    mainWindow->showMaximized();
    const int code = steps.runLoop ? steps.runLoop() : app.exec();
    cleanUp();
    return code;
}

} // namespace shell
