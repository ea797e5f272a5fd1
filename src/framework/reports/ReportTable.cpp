#include "framework/reports/ReportTable.h"

#include "framework/reports/RootQryChart.h"
#include "framework/reports/RootReport.h"

namespace framework {

void registerReportTable(const QString& text)
{
    for (ReportRow& row : readReportTable(text)) {
        if (row.chart)
            registerChartReport(row.className, std::move(row.setup));
        else
            registerReport(row.className, std::move(row.setup));
    }
}

} // namespace framework
