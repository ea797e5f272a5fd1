#pragma once
// The tests' texts: a UTF-8 literal (the program's Chinese texts) as a QString.

#include <QString>

namespace testing_support {

inline QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace testing_support
