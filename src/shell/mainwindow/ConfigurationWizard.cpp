/*
 * Runs the start-up dialogs again from the main window, modally over frmMain. A function set
 * through setConfigurationWizard replaces the dialog of RunConfigurationWizard, while
 * RunAccountOptions opens its own dialog either way.
 */
#include "shell/mainwindow/ConfigurationWizard.h"

#include "shell/mainwindow/MainWindow.h"
#include "shell/startup/CreateAccount.h"
#include "shell/startup/UseAccount.h"

namespace shell {

namespace {

std::function<bool(WizardPage, const BeforeSwitch&)>& wizard()
{
    static std::function<bool(WizardPage, const BeforeSwitch&)> w;
    return w;
}

} // namespace

bool RunConfigurationWizard(WizardPage page, const BeforeSwitch& beforeSwitch)
{
    if (wizard())
        return wizard()(page, beforeSwitch);
    TfrmUseAccount dialog(frmMain, page == WizardPage::Login ? TfrmUseAccount::LoginPage : TfrmUseAccount::AccountPage);
    // Set before ShowModal, because the switch is confirmed while the dialog runs.
    dialog.BeforeSwitch = beforeSwitch;
    dialog.ShowModal();
    return page == WizardPage::Login ? dialog.LoggedIn : dialog.AccountChosen;
}

void RunAccountOptions()
{
    TfrmCreateAccount dialog(frmMain, TfrmCreateAccount::OptionsPage);
    dialog.ShowModal();
}

void setConfigurationWizard(std::function<bool(WizardPage, const BeforeSwitch&)> w)
{
    // An empty function brings the built-in dialog back, as wizard() then tests false.
    wizard() = std::move(w);
}

} // namespace shell
