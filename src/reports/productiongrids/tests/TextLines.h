#pragma once
// Expected lines written as UTF-8 literals.

#include "support/Text.h"

#include <QStringList>
#include <initializer_list>

namespace productiongridstest {

inline QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << testing_support::u(t);
    return out;
}

} // namespace productiongridstest
