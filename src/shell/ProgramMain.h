#pragma once
// The program's entry: creates the main window, the data module and the OA
// window in that order, runs the start-up check and, when it succeeds, the
// event loop until the main window closes.

#include <QString>
#include <functional>

class QApplication;

namespace shell {

class TfrmMain;

struct ProgramSteps {
    // The start-up check; the main window's StartUp unless replaced.
    std::function<bool(TfrmMain&)> startUp;
    // The event loop; QApplication::exec unless replaced.
    std::function<int()> runLoop;
    // Told the name of each step as it happens ("TfrmMain", "TDMFM",
    // "TfrmOARec", "StartUp", "loop").
    std::function<void(const QString&)> trace;
};

// Returns the process exit code. An exception escaping the start-up check
// stops the program with its message (exit code 1).
int ProgramMain(QApplication& app, const ProgramSteps& steps = {});

} // namespace shell
