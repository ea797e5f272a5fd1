/*
 * Each call opens its own IniFile, so nothing is cached between calls, and a written value reaches
 * the disk only through save.
 */
#include "common/ConfigFile.h"

#include "platform/files/IniFile.h"

namespace common {

QString IniReadString(const QString& fileName, const QString& section, const QString& key)
{
    return files::IniFile(fileName).readString(section, key);
}

void IniWriteString(const QString& fileName, const QString& section, const QString& key, const QString& value)
{
    files::IniFile file(fileName);
    file.writeString(section, key, value);
    file.save();
}

} // namespace common
