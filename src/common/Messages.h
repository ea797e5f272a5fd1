#pragma once
// The three message boxes of the program: modal, information icon, OK.

#include <QString>

namespace common {

void ShowError(const QString& text);    // caption "错误！"
void ShowInfo(const QString& text);     // caption "提示！"
void ShowWarning(const QString& text);  // caption "警告！"

} // namespace common
