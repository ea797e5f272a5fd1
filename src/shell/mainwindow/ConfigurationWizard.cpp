#include "shell/mainwindow/ConfigurationWizard.h"

#include "shell/mainwindow/MainWindow.h"
#include "shell/startup/CreateAccount.h"
#include "shell/startup/UseAccount.h"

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
    TfrmUseAccount dialog(frmMain, page == WizardPage::Login ? TfrmUseAccount::LoginPage : TfrmUseAccount::AccountPage);
    dialog.ShowModal();
    return page == WizardPage::Login ? dialog.LoggedIn : dialog.AccountChosen;
}

void RunAccountOptions()
{
    TfrmCreateAccount dialog(frmMain, TfrmCreateAccount::OptionsPage);
    dialog.ShowModal();
}

void setConfigurationWizard(std::function<bool(WizardPage)> w)
{
    wizard() = std::move(w);
}

} // namespace shell
