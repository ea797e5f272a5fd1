/*
 * Hands the inspection reports' table to the framework and registers no form factory of its own.
 */
#include "reports/inspectionreports/InspectionReportsModule.h"

#include "framework/reports/ReportTable.h"

QString inspectionreportsReportTable();

namespace inspectionreports {

void registerModule()
{
    framework::registerReportTable(inspectionreportsReportTable());
}

} // namespace inspectionreports
