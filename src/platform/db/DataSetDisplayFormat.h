#pragma once
// Display formats of dataset fields: number patterns such as "0.###",
// "0.00" or "#,##0.00" (with any literal text around them), and masks
// without digit placeholders ("******"), which are shown instead of the value.

#include <QString>

namespace db {

// How the program writes a number wherever it shows one (cells, footers,
// printed reports): in the display format when there is one, otherwise in
// the general decimal form.
QString formatWithDisplayFormat(double value, const QString& format);
// The general decimal form: up to 15 significant digits, no thousands
// separators, no trailing zeros, never an exponent (12345678901234567 and
// 0.000001 are written out; 0.1+0.2 is 0.3).
QString generalNumberText(double value);
bool isMaskFormat(const QString& format);

} // namespace db
