#pragma once
// The module's table, column and object names are Latin text, written s("GoodsNo").

#include <QString>

namespace stocktake {

inline QString s(const char* latin)
{
    return QString::fromLatin1(latin);
}

} // namespace stocktake
