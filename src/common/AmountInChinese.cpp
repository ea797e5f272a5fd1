// The converter is print::ChineseNumerals; this file pair only names it for
// the rest of the program.
#include "common/AmountInChinese.h"
