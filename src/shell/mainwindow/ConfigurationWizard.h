#pragma once
// What the main window asks of the start-up dialogs when the operator or the
// account is switched, and for the account options: one place, so the main
// window does not depend on how those dialogs are built.

#include <functional>

namespace shell {

enum class WizardPage { Login, Account };

// Runs the configuration wizard modally on the page and releases it. True
// when an operator logged in (Login page) or an account was chosen (Account
// page): the process-wide login values then hold the new ones.
bool RunConfigurationWizard(WizardPage page);

// The account options page of the account dialog, modally.
void RunAccountOptions();

// Replaces the wizard (tests, and the start-up module once it provides it).
void setConfigurationWizard(std::function<bool(WizardPage)> wizard);

} // namespace shell
