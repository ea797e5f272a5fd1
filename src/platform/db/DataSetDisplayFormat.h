#pragma once
// Display formats of dataset fields: number patterns such as "0.###",
// "0.00" or "#,##0.00" (with any literal text around them), and masks
// without digit placeholders ("******"), which are shown instead of the value.

#include <QString>

namespace db {

QString formatWithDisplayFormat(double value, const QString& format);
bool isMaskFormat(const QString& format);

} // namespace db
