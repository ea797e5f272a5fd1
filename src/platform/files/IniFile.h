#pragma once
// A configuration file in the Windows INI layout, encoded in GBK, as the
// server configuration "ConfigServer.ini" is written by the program and by
// other tools: "[section]" lines and "key=value" lines. Section and key names
// compare without regard to letter case; a missing file, section or key reads
// as empty. Writing keeps every other line of the file as it was.

#include <QString>
#include <QStringList>

namespace files {

class IniFile {
public:
    // Reads the file when it exists; a missing or unreadable file is empty.
    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return fileName_; }
    bool exists() const { return exists_; }

    // The value of the key, blanks and matching quotes around it removed;
    // empty when absent.
    QString readString(const QString& section, const QString& key) const;
    bool hasKey(const QString& section, const QString& key) const;

    // Sets the key in memory, adding the section and the key when missing.
    void writeString(const QString& section, const QString& key, const QString& value);

    // Writes the file in GBK; throws std::runtime_error when it cannot be written.
    void save() const;

private:
    // Index of the "[section]" line, -1 when absent.
    int sectionLine(const QString& section) const;
    // Index of the key's line inside the section starting at sectionIndex, -1 when absent.
    int keyLine(int sectionIndex, const QString& key) const;
    // Index past the section's last line.
    int sectionEnd(int sectionIndex) const;

    QString fileName_;
    bool exists_ = false;
    QStringList lines_;
    QString lineBreak_ = QStringLiteral("\r\n");
};

// The section and keys of the server configuration file.
namespace server_config {
inline const QString Section = QStringLiteral("服务器配置");
inline const QString ServerName = QStringLiteral("服务器名");
inline const QString AdminName = QStringLiteral("管理员名");
inline const QString AdminPassword = QStringLiteral("管理员密码");
} // namespace server_config

} // namespace files
