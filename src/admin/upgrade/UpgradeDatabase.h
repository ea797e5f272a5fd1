#pragma once
// The account's upgrade after the login at start-up. The account's version is
// the largest CurrVersion of its XTUpgrade (none: the oldest, 0); the upgrade
// file Upgrade.dat in the program folder carries the system tables and, per
// version, the scripts of tables and views. Versions above the account's are
// applied when an administrator agrees:
// - same whole-number version: in place, in one transaction on the shared
//   connection (system tables replaced, print templates merged, each
//   version's scripts in version order); any failure leaves the account as
//   it was;
// - a greater whole-number version: a new account is made through the
//   account-creation dialog and the user data are copied into it; a failure
//   removes the half-made account and leaves the old one untouched.
//
// Declined (否, or an operator who may not upgrade), it leaves the account
// as it is and marks it as awaiting its upgrade (common/AccountUpgrade.h):
// the program goes on, refusing what the older tables cannot hold.
//
// StartUp calls it after the login and ends the program on Failed and
// Upgraded ("系统升级失败，请重新登陆！" on Failed). An upgrade file that
// cannot be opened raises db::Error, as does a major upgrade whose account
// creation was cancelled ("未创建升级帐套！").

#include <QString>
#include <functional>

namespace db { class Connection; }

class QWidget;

namespace upgrade {

enum class UpgradeResult { Failed = 0, NothingDone = 1, Upgraded = 2 };

// The account the account-creation dialog made; both empty when none was.
struct CreatedAccount {
    QString accountName;   // NewAccountName
    QString dbName;        // NewDBName
};

// Runs the account-creation dialog on its creation page, modal, owned by
// owner, and gives what it created.
using CreateAccount = std::function<CreatedAccount(QWidget* owner)>;

// The program's own Jet-file password and connection string of Upgrade.dat.
QString UpgradeFileConnectionString(const QString& file);

UpgradeResult UpgradeDatabase(db::Connection& account, QWidget* owner, const CreateAccount& createAccount);

} // namespace upgrade
