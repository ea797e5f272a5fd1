/*
 * Passes a dialog's modal run and its result through to the form host, which gets the window
 * itself with each call.
 */
#include "forms/RootDialog.h"

#include "platform/ui/FormHost.h"

namespace forms {

TfrmRootDialog::TfrmRootDialog(const QString& formName, QWidget* parent) : TfrmRootSui(formName, parent) {}

int TfrmRootDialog::ShowModal()
{
    return ui::runFormModal(this);
}

void TfrmRootDialog::setModalResult(int result)
{
    ui::setModalResult(this, result);
}

int TfrmRootDialog::modalResult() const
{
    return ui::modalResult(this);
}

} // namespace forms
