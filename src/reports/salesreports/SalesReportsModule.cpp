/*
 * Registering this module hands the sales reports' table to the framework's report tables.
 */
#include "reports/salesreports/SalesReportsModule.h"

#include "framework/reports/ReportTable.h"

QString salesreportsReportTable();

namespace salesreports {

void registerModule()
{
    framework::registerReportTable(salesreportsReportTable());
}

} // namespace salesreports
