#pragma once
// Names (of parameters, columns) compared as the server compares them:
// without regard to letter case, without allocating. These run for every
// value bound and every argument read.

#include <QChar>
#include <QString>
#include <QStringView>

namespace db {

inline bool sameNameChar(char16_t x, char16_t y)
{
    if (x == y)
        return true;
    if (x < 0x80 && y < 0x80) {
        const char16_t lx = x | 0x20;
        return lx == (y | 0x20) && lx >= u'a' && lx <= u'z';
    }
    return QChar::toCaseFolded(x) == QChar::toCaseFolded(y);
}

// Whether two names are the same, letter case aside.
inline bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameNameChar(a[i].unicode(), b[i].unicode()))
            return false;
    return true;
}

// Text case folded as the server's collation folds it; text of plain ASCII
// (keys mostly are) is folded in place without the Unicode tables.
inline QString caseFolded(QString text)
{
    for (const QChar c : std::as_const(text))
        if (c.unicode() >= 0x80)
            return std::move(text).toCaseFolded();
    for (QChar& c : text)
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(char16_t(c.unicode() | 0x20));
    return text;
}

// The text without its trailing spaces, which the server's comparison ignores.
inline QStringView withoutTrailingBlanks(QStringView text)
{
    while (!text.isEmpty() && text.back() == QLatin1Char(' '))
        text.chop(1);
    return text;
}

// A key's text as the server's collation compares it: trailing spaces
// dropped, case folded.
inline QString collatedKey(const QString& text)
{
    const QStringView kept = withoutTrailingBlanks(text);
    return caseFolded(kept.size() == text.size() ? text : kept.toString());
}

// The same made in the place of a text no one else holds (a value just
// read), or from a view of one: one copy of its characters at most.
inline QString collatedKey(QString&& text)
{
    text.truncate(withoutTrailingBlanks(text).size());
    return caseFolded(std::move(text));
}
inline QString collatedKey(QStringView text)
{
    return caseFolded(withoutTrailingBlanks(text).toString());
}

} // namespace db
