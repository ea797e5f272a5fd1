/*
 * Starts the program and returns what ProgramMain returns as the exit code.
 */
#include "common/ProgramPaths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Skin.h"
#include "shell/ModuleRegistry.h"
#include "shell/ProgramMain.h"
#include "shell/startup/ServerSettings.h"

#include <QStringList>

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    shell::registerModules();
    const QStringList args = QCoreApplication::arguments();
    const int home = args.indexOf(QStringLiteral("--home"));
    // A trailing --home is ignored: with two arguments home is 1, and 1 + 1 < 2 fails.
    if (home >= 0 && home + 1 < args.size())
        common::setProgramFolder(args.at(home + 1));
    shell::TakeServerArgument(args);
    ui::applySkin(app);
    return shell::ProgramMain(app);
}
