/*
 * Hands the costing report table to the report framework when registerModule is called.
 */
#include "reports/costingreports/CostingReportsModule.h"

#include "framework/reports/ReportTable.h"

QString costingreportsReportTable();

namespace costingreports {

void registerModule()
{
    framework::registerReportTable(costingreportsReportTable());
}

} // namespace costingreports
