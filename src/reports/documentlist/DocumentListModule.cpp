/*
 * Registration is a single call that hands the framework whatever text documentlistReportTable()
 * returns.
 */
#include "reports/documentlist/DocumentListModule.h"

#include "framework/reports/ReportTable.h"

QString documentlistReportTable();

namespace documentlist {

void registerModule()
{
    framework::registerReportTable(documentlistReportTable());
}

} // namespace documentlist
