#include "framework/documents/tests/fixturemodule/FxModule.h"

#include "framework/documents/RootOrder.h"
#include "framework/documents/tests/fixturemodule/FxOrder.h"

namespace fixturemodule {

void registerModule()
{
    framework::registerDocument(QStringLiteral("TfrmFxOrder"), &fxOrderSetup);
    registerFxFollowUps();
}

} // namespace fixturemodule
