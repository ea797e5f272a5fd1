#pragma once
// A C string of the program's sources (UTF-8: table, column and object
// names, captions, messages) as a QString, written qs("GoodsNo").

#include <QString>

namespace common {

inline QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace common
