/*
 * Hands the outsourcing reports' table to the framework, which registers a report for its rows.
 */
#include "reports/outsourcingreports/OutsourcingReportsModule.h"

#include "framework/reports/ReportTable.h"

QString outsourcingreportsReportTable();

namespace outsourcingreports {

void registerModule()
{
    framework::registerReportTable(outsourcingreportsReportTable());
}

} // namespace outsourcingreports
