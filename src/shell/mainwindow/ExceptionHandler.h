#pragma once
// The application-wide exception handler of the main window: every exception
// no window handled comes here (through the application's notify). While the
// shared connection answers, the error's text is shown. When the connection
// has been lost it is reopened (15 s connect time-out) and switched back to
// the account; when that fails the program says so and ends.

#include <exception>
#include <functional>

namespace shell {

void HandleApplicationException(std::exception_ptr error);

// Makes HandleApplicationException the application's handler, and has the
// shared connection reopened before a press when its session ended.
void InstallApplicationExceptionHandler();

// Ends the program: QCoreApplication::exit(exitCode) unless replaced through
// setProgramEnd. The fatal message ends it with 1, the main window's
// EndProgram with 0.
void EndProgramWith(int exitCode);

// How the program ends (a test replaces it to watch).
void setProgramEnd(std::function<void()> end);

} // namespace shell
