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

// Makes HandleApplicationException the application's handler.
void InstallApplicationExceptionHandler();

// How the program ends after the fatal message (QCoreApplication::exit(1)
// unless replaced; a test replaces it to watch).
void setProgramEnd(std::function<void()> end);

} // namespace shell
