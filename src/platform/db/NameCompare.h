#pragma once
// Names (of parameters, columns) compared as the server compares them:
// without regard to letter case, without allocating. These run for every
// value bound and every argument read.

#include <QChar>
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

} // namespace db
