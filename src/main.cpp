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
    if (home >= 0 && home + 1 < args.size())
        common::setProgramFolder(args.at(home + 1));
    // --server HOST[:PORT]: the server ConfigServer.ini names from now on
    // (a PostgreSQL server; "." the embedded one), as the wizard sets it.
    const int server = args.indexOf(QStringLiteral("--server"));
    if (server >= 0 && server + 1 < args.size()) {
        shell::ServerSettings settings = shell::ReadServerSettings();
        settings.serverName = args.at(server + 1);
        if (settings.userId.isEmpty())
            settings.userId = QStringLiteral("sa");
        shell::WriteServerSettings(settings);
    }
    ui::applySkin(app);
    return shell::ProgramMain(app);
}
