/*
 * Passes construction on to TfrmRoot and supplies a key-press handler that does nothing.
 */
#include "forms/RootSui.h"

namespace forms {

TfrmRootSui::TfrmRootSui(const QString& formName, QWidget* parent) : TfrmRoot(formName, parent) {}

void TfrmRootSui::FormKeyPress(QKeyEvent*) {}

} // namespace forms
