#pragma once
// The template reports of reports.table: the summary of the sales lines by
// goods (样板销售汇总表), which drills into the goods' lines (样板销售明细表),
// which drill into each line's document by its type name; and a chart of the
// summary (样板销售图表). registerModule() registers the three windows;
// calling it again is harmless.

#include "framework/reports/ReportSetup.h"

namespace fixturereport {

// The setup of a report of the table, for a test that builds its own window.
framework::ReportSetup fxSetup(const QString& className);

void registerModule();

} // namespace fixturereport
