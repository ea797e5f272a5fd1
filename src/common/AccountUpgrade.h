#pragma once
// An account older than the program: its administrator answered 否 to the
// upgrade at login, or an operator who may not upgrade logged in. The program
// goes on, but refuses what the account's tables cannot hold before anything
// is written: the audit, un-audit and red reversal of a document, and a
// write that names a column or table the account lacks, with
// AccountNotUpgradedText() in place of the server's column error.

#include <QString>

#include <exception>

namespace common {

// Whether the logged-in account awaits its upgrade: set by the upgrade after
// each login, cleared with the process's values (ResetProcessValues).
bool AccountAwaitsUpgrade();
void SetAccountAwaitsUpgrade(bool awaits);

// "本帐套尚未升级，请由系统管理员登录升级后再操作。"
QString AccountNotUpgradedText();

// Whether `error` is the server's refusal of a column or table the account
// lacks while it awaits its upgrade.
bool IsMissingUntilUpgraded(const std::exception& error);

// Shows AccountNotUpgradedText() and says true while the account awaits its
// upgrade; false otherwise.
bool RefusedUntilUpgraded();

} // namespace common
