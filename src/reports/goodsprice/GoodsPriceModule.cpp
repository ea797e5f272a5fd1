/*
 * Registers the module's report table, then reads it again for the one row that has a window class
 * of its own; the factory keeps a copy of that row's setup for every window it makes.
 */
#include "reports/goodsprice/GoodsPriceModule.h"

#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"
#include "reports/goodsprice/SetGoodsPrice.h"

QString goodspriceReportTable();

namespace goodsprice {

void registerModule()
{
    framework::registerReportTable(goodspriceReportTable());
    // The grid's row, with its window's code.
    for (const framework::ReportRow& row : framework::readReportTable(goodspriceReportTable()))
        if (row.className == QLatin1String("TfrmSetGoodsPrice"))
            forms::registerFormFactory(row.className, [setup = row.setup] { return new TfrmSetGoodsPrice(setup); });
}

} // namespace goodsprice
