/*
 * Puts the stock documents' windows, their stock table and their finders into the framework's
 * registries. Windows that differ only in their setup share one class: each is registered under
 * its own name with the function that builds its setup, which is how the opening stock and the
 * transfer both run on TfrmStockDocument. TfrmCKOtherInOut goes in without a setup function, as
 * its constructor builds its own.
 */
#include "warehouse/movement/MovementModule.h"

#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/posting/StockKinds.h"
#include "warehouse/movement/KitDocument.h"
#include "warehouse/movement/StockDocuments.h"

#include <mutex>

QString movementStockTable();

namespace movement {

void registerModule()
{
    // Later calls do nothing. Should the registration throw, the flag stays unset and the next
    // call runs the whole list again.
    static std::once_flag once;
    std::call_once(once, [] {
        framework::registerDocument<TfrmStockDocument>(QStringLiteral("TfrmInitStoreGoods"), &initStoreSetup);
        framework::registerDocument<TfrmStockDocument>(QStringLiteral("TfrmCKMove"), &transferSetup);
        forms::registerForm<TfrmCKOtherInOut>();
        framework::registerDocument<TfrmKitDocument>(QStringLiteral("TfrmCKCombine"), &assemblySetup);
        framework::registerDocument<TfrmKitDocument>(QStringLiteral("TfrmCKDepart"), &dismantlingSetup);
        posting::registerStockTable(movementStockTable());
        // A finder's name must match, letter for letter, the one its document's setup passes to
        // stockDocument, frmSelecCKOtherInOut included.
        const framework::FinderSetup finders[] = {
            {.name = "frmSelectCKInitStore", .caption = "选择期初库存录入单", .dataNo = "SelectSQLInitStore",
             .detailDataNo = "SelectSQLInitStoreDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelectCKMove", .caption = "选择调拨单", .dataNo = "SQLSelectCKMove",
             .detailDataNo = "SQLSelectCKMoveDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelecCKOtherInOut", .caption = "选择其他收发货单", .dataNo = "SQLSelectCKOther",
             .detailDataNo = "SQLSelectCKOtherDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelectCKCombine", .caption = "选择组装单", .dataNo = "SQLSelectCKCombine",
             .detailDataNo = "SQLSelectCKCombineDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelectCKDepart", .caption = "选择拆卸单", .dataNo = "SelectSQLCKDepart",
             .detailDataNo = "SelectSQLCKDepartDetail", .mainCondition = " 1=1 "},
        };
        for (const framework::FinderSetup& finder : finders)
            framework::registerFinder(finder);
    });
}

} // namespace movement
