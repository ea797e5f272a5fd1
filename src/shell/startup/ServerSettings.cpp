/*
 * Moves the server name, login and password between the ini file and a ServerSettings value,
 * unscrambling the password on reading and scrambling it on writing. Both directions choose the
 * file anew on each call, so they follow a change of common::ConfigFileName. A --server argument
 * is stored through the same pair of functions, so later reads see it.
 */
#include "shell/startup/ServerSettings.h"

#include "common/ConfigFile.h"
#include "common/Passwords.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"

namespace shell {

namespace {
const QString Section = QStringLiteral("服务器配置");
const QString ServerKey = QStringLiteral("服务器名");
const QString UserKey = QStringLiteral("管理员名");
const QString PasswordKey = QStringLiteral("管理员密码");

QString fileName()
{
    // Before ConfigFileName is set, the file in the program folder is used, so settings can be
    // read and written at that stage too.
    return common::ConfigFileName.isEmpty() ? ConfigServerFile() : common::ConfigFileName;
}
} // namespace

QString ConfigServerFile()
{
    return common::programFile(QStringLiteral("ConfigServer.ini"));
}

ServerSettings ReadServerSettings()
{
    const QString file = fileName();
    return {common::IniReadString(file, Section, ServerKey), common::IniReadString(file, Section, UserKey),
            common::UnscramblePassword(common::IniReadString(file, Section, PasswordKey))};
}

void WriteServerSettings(const ServerSettings& settings)
{
    const QString file = fileName();
    common::IniWriteString(file, Section, ServerKey, settings.serverName);
    common::IniWriteString(file, Section, UserKey, settings.userId);
    common::IniWriteString(file, Section, PasswordKey, common::ScramblePassword(settings.password));
}

void TakeServerArgument(const QStringList& arguments)
{
    const int server = arguments.indexOf(QStringLiteral("--server"));
    // A --server that comes last, with no value after it, is ignored and the file stays untouched.
    if (server < 0 || server + 1 >= arguments.size())
        return;
    // All three values are read first because the write below replaces all three; the stored
    // password and a login already set are carried over.
    ServerSettings settings = ReadServerSettings();
    settings.serverName = arguments.at(server + 1);
    if (settings.userId.isEmpty())
        settings.userId = QStringLiteral("sa");
    WriteServerSettings(settings);
}

} // namespace shell
