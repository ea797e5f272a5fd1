/*
 * Parses a report table, keeps a copy of each row in one static list and hands the row's setup on
 * as a chart or plain report.
 */
#include "framework/reports/ReportTable.h"

#include "framework/reports/RootQryChart.h"
#include "framework/reports/RootReport.h"

#include <algorithm>

namespace framework {

namespace {

std::vector<ReportRow>& registeredRows()
{
    static std::vector<ReportRow> rows;
    return rows;
}

} // namespace

const std::vector<ReportRow>& registeredReportRows()
{
    return registeredRows();
}

void registerReportTable(const QString& text)
{
    // The whole text is parsed before the loop starts, so a ReportTableError leaves the list
    // unchanged.
    for (ReportRow& row : readReportTable(text)) {
        auto& rows = registeredRows();
        const auto same = std::find_if(rows.begin(), rows.end(), [&](const ReportRow& r) { return r.className == row.className; });
        if (same != rows.end())
            *same = row;
        else
            rows.push_back(row);
        // The list already holds its copy; moving the setup any earlier would spoil it.
        if (row.chart)
            registerChartReport(row.className, std::move(row.setup));
        else
            registerReport(row.className, std::move(row.setup));
    }
}

} // namespace framework
