/*
 * Registers the production reports by handing their table text to the framework in one call.
 */
#include "reports/productionreports/ProductionReportsModule.h"

#include "framework/reports/ReportTable.h"

QString productionreportsReportTable();

namespace productionreports {

void registerModule()
{
    framework::registerReportTable(productionreportsReportTable());
}

} // namespace productionreports
