/*
 * Builds on the root form and shows it as a sub-window through the UI host.
 */
#include "forms/RootMDI.h"

#include "platform/ui/FormHost.h"

namespace forms {

TfrmRootMDI::TfrmRootMDI(const QString& formName, QWidget* parent) : TfrmRoot(formName, parent) {}

void TfrmRootMDI::Open()
{
    ui::showMdi(this);
}

} // namespace forms
