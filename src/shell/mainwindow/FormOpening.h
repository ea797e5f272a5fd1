#pragma once
// Opening a window by its class name, in one of the menu's opening modes.
// The form comes from the form registry (the built form or its "not built
// yet" stand-in).

#include "forms/FormRequest.h"
#include "shell/mainwindow/MainMenuTable.h"

#include <QString>

class QWidget;

namespace shell {

// Once: the open form of that name is shown again, set to normal state unless
// keepWindowState or the active window is maximised (it then shows maximised), or a new one is created owned by owner and shown (inside
// the main window's MDI area). NewEachClick: always a new one. Modal modes:
// created, run modally (owned by owner, or by the application), released.
// Returns the form shown; null after a modal run. A new form is created with
// the request (an open one shown again keeps its own).
QWidget* OpenForm(const QString& className, OpenMode mode, QWidget* owner, bool keepWindowState = false,
                  const forms::FormRequest& request = {});

// The class's own default: modal for dialogs and editors, once otherwise.
QWidget* OpenForm(const QString& className, QWidget* owner, const forms::FormRequest& request = {});

} // namespace shell
