#pragma once

#include <QString>

namespace forms {

// A caption or message written in the source as UTF-8.
inline QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace forms
