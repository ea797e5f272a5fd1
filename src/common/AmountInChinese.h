#pragma once
// Amounts in Chinese capital numerals for printed documents and reports.
// The converter itself lives with the report engine, whose templates call it
// as ChangeToCh.

#include "platform/print/ChineseNumerals.h"

namespace common {

using print::AmountInChinese;   // money mode: "壹仟贰佰叁拾肆元伍角陆分"
using print::ChineseNumerals;   // (mode, value): money or plain number
using print::NumeralMode;

} // namespace common
