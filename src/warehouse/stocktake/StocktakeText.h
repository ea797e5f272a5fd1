#pragma once
// The module writes its table, column and object names qs("GoodsNo").

#include <QString>
#include "common/Text.h"

namespace stocktake {

using common::qs;

} // namespace stocktake
