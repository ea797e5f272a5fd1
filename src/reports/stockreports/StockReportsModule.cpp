/*
 * Registering this module hands the stock reports' table to the framework's report tables.
 */
#include "reports/stockreports/StockReportsModule.h"

#include "framework/reports/ReportTable.h"

QString stockreportsReportTable();

namespace stockreports {

void registerModule()
{
    framework::registerReportTable(stockreportsReportTable());
}

} // namespace stockreports
