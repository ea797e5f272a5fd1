#include "shell/mainwindow/ConfigurationWizard.h"

#include "shell/mainwindow/FormOpening.h"
#include "shell/mainwindow/MainWindow.h"

namespace shell {

namespace {

std::function<bool(WizardPage)>& wizard()
{
    static std::function<bool(WizardPage)> w;
    return w;
}

} // namespace

bool RunConfigurationWizard(WizardPage page)
{
    if (wizard())
        return wizard()(page);
    OpenForm(QStringLiteral("TfrmUseAccount"), OpenMode::Modal, frmMain);
    return false;
}

void RunAccountOptions()
{
    OpenForm(QStringLiteral("TfrmCreateAccount"), OpenMode::Modal, frmMain);
}

void setConfigurationWizard(std::function<bool(WizardPage)> w)
{
    wizard() = std::move(w);
}

} // namespace shell
