#pragma once
// Reading and writing keys of the program's configuration files (GBK INI
// files such as ConfigServer.ini with its section "服务器配置").

#include <QString>

namespace common {

// The key's value; empty when the file, the section or the key is absent.
QString IniReadString(const QString& fileName, const QString& section, const QString& key);

// Sets the key, keeping every other line of the file; creates the file when
// missing. Throws std::runtime_error when the file cannot be written.
void IniWriteString(const QString& fileName, const QString& section, const QString& key, const QString& value);

} // namespace common
