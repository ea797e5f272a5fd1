#pragma once
// The upgrade check run after the login at start-up.

namespace shell {

enum UpgradeResult : int {
    UpgradeFailed = 0,     // "系统升级失败，请重新登陆！"
    UpgradeNotDone = 1,    // nothing to do, declined or not allowed: the program goes on
    UpgradeFinished = 2,   // "系统升级完毕,系统将退出，请重新登陆！"
};

// Compares the account's version with the upgrade file and upgrades it when
// needed. Until the upgrade file is read, every account counts as up to date.
int UpgradeDatabase();

} // namespace shell
