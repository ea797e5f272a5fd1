#include "common/DataModule.h"

#include "common/ServerAccess.h"
#include "platform/ui/Application.h"

namespace common {

TDMFM::TDMFM(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMFM"));
    // Until ConnectDatabase sets it up the connection stays closed; these are
    // the settings it is opened with.
    PADOConnetion1.setConnectionTimeout(50);
    PADOConnetion1.setCommandTimeout(1800);
    if (!DMFM)
        DMFM = this;
}

TDMFM::~TDMFM()
{
    if (DMFM == this)
        DMFM = nullptr;
}

db::Connection& SharedConnection()
{
    if (!DMFM)
        throw db::Error(db::ErrorCode::ConnectionLost, QStringLiteral("数据模块尚未创建"));
    return DMFM->PADOConnetion1;
}

void ReconnectBeforePresses(bool on)
{
    if (!on) {
        ui::Application::setBeforePress({});
        return;
    }
    ui::Application::setBeforePress([] {
        if (DMFM)
            ReconnectIfEnded(DMFM->PADOConnetion1);
    });
}

} // namespace common
