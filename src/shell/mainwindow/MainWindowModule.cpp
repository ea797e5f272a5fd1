/*
 * Makes TfrmSetColumns known to the form registry through one typed registration call.
 */
#include "shell/mainwindow/MainWindowModule.h"

#include "forms/SetColumns.h"
#include "forms/registry/FormRegistry.h"

namespace shell {

void registerMainWindowModule()
{
    forms::registerForm<forms::TfrmSetColumns>();
}

} // namespace shell
