/*
 * Registers the production stock documents and then their stock table, once however often
 * registerModule() is called.
 */
#include "production/materials/MaterialsModule.h"

#include "framework/posting/StockKinds.h"
#include "production/materials/MaterialDocument.h"

#include <mutex>

QString materialsStockTable();

namespace materials {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerMaterialDocuments();
        posting::registerStockTable(materialsStockTable());
    });
}

} // namespace materials
