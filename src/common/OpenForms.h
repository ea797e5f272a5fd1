#pragma once
// Questions about the program's open forms: the top-level windows and the
// forms inside the main window's MDI sub-windows.

#include <QString>

class QWidget;

namespace common {

// True when an open form has exactly this object name (case counts).
bool FormExists(const QString& formName);
// The first open form with exactly this object name; null when none.
QWidget* FormByName(const QString& formName);

// The first open form whose hint (tool tip) equals the text; null when none.
QWidget* FormHandleByHint(const QString& hint);

} // namespace common
