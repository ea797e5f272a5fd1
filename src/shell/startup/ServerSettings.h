#pragma once
// The server settings of ConfigServer.ini (section "服务器配置"): server name,
// login and the login's password, stored scrambled. The file lives in the
// program folder; ConfigFileName names it once the start-up check has run.

#include <QString>
#include <QStringList>

namespace shell {

struct ServerSettings {
    QString serverName;   // "服务器名": empty or "." is the local server
    QString userId;       // "管理员名"
    QString password;     // "管理员密码", in clear here
};

// The full path of ConfigServer.ini in the program folder.
QString ConfigServerFile();

// Reads the three keys (the password unscrambled); a missing file or key
// reads as empty.
ServerSettings ReadServerSettings();

// Writes the three keys, the password scrambled; throws when the file cannot
// be written.
void WriteServerSettings(const ServerSettings& settings);

// The program's --server HOST[:PORT] argument, when given: the server the
// settings name from now on (a PostgreSQL server; "." the embedded one), as
// the wizard sets it, with the login "sa" where none is set.
void TakeServerArgument(const QStringList& arguments);

} // namespace shell
