#include "common/AccountUpgrade.h"

#include "common/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/ServerMessages.h"

namespace common {

namespace {

// Set by the upgrade at each login, and back to false with the process's
// other values (ResetProcessValues).
bool awaitsUpgrade = false;

} // namespace

bool AccountAwaitsUpgrade()
{
    return awaitsUpgrade;
}

void SetAccountAwaitsUpgrade(bool awaits)
{
    awaitsUpgrade = awaits;
}

QString AccountNotUpgradedText()
{
    return QStringLiteral("本帐套尚未升级，请由系统管理员登录升级后再操作。");
}

bool IsMissingUntilUpgraded(const std::exception& error)
{
    const auto* provider = dynamic_cast<const db::Error*>(&error);
    return AccountAwaitsUpgrade() && provider
        && (provider->nativeError() == db::ServerError::InvalidColumn || provider->nativeError() == db::ServerError::InvalidObject);
}

bool RefusedUntilUpgraded()
{
    if (!AccountAwaitsUpgrade())
        return false;
    ShowInfo(AccountNotUpgradedText());
    return true;
}

} // namespace common
