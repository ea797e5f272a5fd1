#include "retail/dayend/DayEndModule.h"

#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"
#include "retail/dayend/DaySaleTotal.h"

// The table of reports, compiled from reports.table.
QString dayendReportTable();

namespace dayend {

void registerModule()
{
    forms::registerForm<TfrmQTDaySale_Total>();
    registerTillViewers();
    framework::registerReportTable(dayendReportTable());
}

} // namespace dayend
