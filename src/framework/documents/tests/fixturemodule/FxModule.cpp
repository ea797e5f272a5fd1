#include "framework/documents/tests/fixturemodule/FxModule.h"

#include "framework/documents/RootOrder.h"
#include "framework/documents/tests/fixturemodule/FxOrder.h"
#include "framework/posting/StockKinds.h"

QString fixturemoduleStockTable();

namespace fixturemodule {

void registerModule()
{
    framework::registerDocument(QStringLiteral("TfrmFxOrder"), &fxOrderSetup);
    registerFxFollowUps();
    // What its stock documents move, declared in stock.table.
    posting::registerStockTable(fixturemoduleStockTable());
}

} // namespace fixturemodule
