/*
 * Holds an INI file in memory as a list of lines and looks up sections and keys by scanning that
 * list on each call. The constructor decodes the bytes and splits them; reads and writes then go
 * from section line to section end to key line, so there is no separate index to keep in step when
 * a line is inserted. Changes stay in memory until save() joins the lines again with the line
 * break found at load.
 */
#include "platform/files/IniFile.h"

#include "platform/files/TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace files {

namespace {

bool isSectionLine(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

// Expects text that passed isSectionLine, since it drops the first and last character unseen: "[
// Main ]" gives "Main".
QString sectionName(const QString& trimmed)
{
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

bool isComment(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

} // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Set only here, so it tells whether the file could be opened at load; a later save() does not
    // change it.
    exists_ = true;
    QByteArray bytes = file.readAll();
    // A UTF-8 byte order mark is taken at its word; GBK files have none.
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = fromGbk(bytes);
    // Must look before the replacements below erase the difference. One "\r\n" anywhere keeps the
    // default, and a mixed file is then saved with "\r\n" throughout.
    if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n')))
        lineBreak_ = QStringLiteral("\n");
    // Pairs go first; otherwise the lone "\r" step would turn each "\r\n" into two breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines_ = text.split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty text; dropping that last one keeps save(), which
    // ends the text with a break, from adding a blank line each time.
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
}

int IniFile::sectionLine(const QString& section) const
{
    // Of sections with the same name, the first is used.
    for (int i = 0; i < lines_.size(); ++i) {
        const QString t = lines_[i].trimmed();
        if (isSectionLine(t) && sectionName(t).compare(section.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int sectionIndex) const
{
    int i = sectionIndex + 1;
    while (i < lines_.size() && !isSectionLine(lines_[i].trimmed()))
        ++i;
    return i;
}

int IniFile::keyLine(int sectionIndex, const QString& key) const
{
    const int end = sectionEnd(sectionIndex);
    for (int i = sectionIndex + 1; i < end; ++i) {
        const QString t = lines_[i].trimmed();
        if (t.isEmpty() || isComment(t))
            continue;
        const int eq = t.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines with nothing before it (0).
        if (eq <= 0)
            continue;
        if (t.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    const int s = sectionLine(section);
    return s >= 0 && keyLine(s, key) >= 0;
}

QString IniFile::readString(const QString& section, const QString& key) const
{
    const int s = sectionLine(section);
    if (s < 0)
        return {};
    const int k = keyLine(s, key);
    if (k < 0)
        return {};
    const QString& line = lines_[k];
    // Cuts at the first "=", as keyLine does, so "a=b=c" reads as "b=c".
    const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // A value in matching quotes reads without them, as Windows reads INI files.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString entry = key.trimmed() + QLatin1Char('=') + value;
    int s = sectionLine(section);
    if (s < 0) {
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty())
            lines_.append(QString());
        lines_.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        lines_.append(entry);
        return;
    }
    const int k = keyLine(s, key);
    if (k >= 0) {
        lines_[k] = entry;
        return;
    }
    // After the section's last non-blank line.
    int at = sectionEnd(s);
    // With "[A]", "x=1", "", "[B]" the end is 3 and steps back to 2, so the entry lands before the
    // blank line; in an empty section it stops right below the header.
    while (at > s + 1 && lines_[at - 1].trimmed().isEmpty())
        --at;
    lines_.insert(at, entry);
}

void IniFile::save() const
{
    // A settings file may hold a scrambled password: its owner writes it,
    // the owner's group reads it, nobody else does (an existing file is
    // narrowed first, so the replacement takes its rights).
    const QFileDevice::Permissions owned =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup;
    if (QFile::exists(fileName_))
        QFile::setPermissions(fileName_, owned);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
    // leaves the old file; commit() also reports an earlier failed write.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + fileName_.toStdString() + ": " + file.errorString().toStdString());
    QString text = lines_.join(lineBreak_);
    if (!lines_.isEmpty())
        text += lineBreak_;
    file.write(toGbk(text));
    if (!file.commit())
        throw std::runtime_error("cannot write " + fileName_.toStdString() + ": " + file.errorString().toStdString());
    // Needed for a file that did not exist before, which the narrowing above skipped.
    QFile::setPermissions(fileName_, owned);
}

} // namespace files
