#include "framework/reports/tests/fixturereport/FxReports.h"

#include "framework/reports/ReportTable.h"

QString fixturereportReportTable();

namespace fixturereport {

framework::ReportSetup fxSetup(const QString& className)
{
    for (const framework::ReportRow& row : framework::readReportTable(fixturereportReportTable()))
        if (row.className == className)
            return row.setup;
    return {};
}

void registerModule()
{
    framework::registerReportTable(fixturereportReportTable());
}

} // namespace fixturereport
