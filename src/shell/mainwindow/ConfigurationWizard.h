#pragma once
// What the main window asks of the start-up dialogs when the operator or the
// account is switched, and for the account options: one place, so the main
// window does not depend on how those dialogs are built.

#include <functional>

namespace shell {

enum class WizardPage { Login, Account };

// What the wizard asks once a switch is confirmed (an account chosen, an
// operator's login accepted) and before it takes effect; false stops it.
using BeforeSwitch = std::function<bool()>;

// Runs the configuration wizard modally on the page and releases it. True
// when an operator logged in (Login page) or an account was chosen (Account
// page): the process-wide login values then hold the new ones.
bool RunConfigurationWizard(WizardPage page, const BeforeSwitch& beforeSwitch);

// The account options page of the account dialog, modally.
void RunAccountOptions();

// Replaces the wizard (tests, and the start-up module once it provides it).
void setConfigurationWizard(std::function<bool(WizardPage, const BeforeSwitch&)> wizard);

} // namespace shell
