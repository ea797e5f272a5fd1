#pragma once
// What the maintenance windows ask of the running program: to end it (after a
// restore, so every window logs in afresh) and to pause and resume the main
// window's OA polling while the account is replaced. The main window sets
// these when it starts; unset, ending quits the event loop and the OA polling
// counts as not running.

#include <functional>

namespace maintenance {

struct ProgramControl {
    std::function<void()> endProgram;
    // Stops the polling; true when it was running.
    std::function<bool()> pauseOaPolling;
    std::function<void()> resumeOaPolling;
};

ProgramControl& programControl();

// Runs the program's end (endProgram, else QCoreApplication::exit(0)).
void EndProgram();

} // namespace maintenance
