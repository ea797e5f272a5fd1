/*
 * Enters the module's windows, its loss document, its stock table and its finders into the
 * framework's registries. registerModule does all of it in one pass, taking the finders from a
 * constant table.
 */
#include "warehouse/stocktake/StocktakeModule.h"

#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/posting/StockKinds.h"
#include "warehouse/stocktake/CKAdjPrice.h"
#include "warehouse/stocktake/CKAllCheck.h"
#include "warehouse/stocktake/CKCheck.h"
#include "warehouse/stocktake/CKInputCheck.h"
#include "warehouse/stocktake/CKLose.h"
#include "warehouse/stocktake/StocktakePostings.h"

#include <mutex>

// Declared outside the namespace, so its definition has to be at global scope too.
QString stocktakeStockTable();

namespace stocktake {

namespace {

const framework::FinderSetup Finders[] = {
    {.name = "frmSelectCKCheck", .caption = "选择盘点单(方法1)", .dataNo = "SQLSelectCKCheck", .detailDataNo = "SQLSelectCKCheckDetail"},
    {.name = "frmSelectCKAllCheck", .caption = "选择盘点单（方法2）", .dataNo = "SQLSelectCKWholeCheck",
     .detailDataNo = "SQLSelectCKWholeCheckDetail"},
    {.name = "frmSelectInputCheck", .caption = "选择盘点录入单（方法2）", .dataNo = "SQLSelectCKSaveCheck",
     .detailDataNo = "SQLSelectCKSaveCheckDetail"},
    {.name = "frmSelectCKAdjPrice", .caption = "选择成本调价单", .dataNo = "SQLSelectCKAdjPrice",
     .detailDataNo = "SQLSelectCKAdjPriceDetail"},
};

} // namespace

void registerModule()
{
    forms::registerForm<TfrmCKLose>();
    forms::registerForm<TfrmCKCheck>();
    forms::registerForm<TfrmCKAllCheck>();
    forms::registerForm<TfrmCKInputCheck>();
    forms::registerForm<TfrmCKAdjPrice>();
    registerLoss();
    static std::once_flag once;
    // Guarded so that a second call of registerModule doesn't enter the stock table again; the
    // window, loss and finder registrations do run on each call.
    std::call_once(once, [] { posting::registerStockTable(stocktakeStockTable()); });
    for (const framework::FinderSetup& finder : Finders)
        framework::registerFinder(finder);
}

} // namespace stocktake
