/*
 * Answers UpgradeNotDone on every call, without looking at an account.
 */
#include "shell/startup/UpgradeDatabase.h"

namespace shell {

int UpgradeDatabase()
{
    return UpgradeNotDone;
}

} // namespace shell
