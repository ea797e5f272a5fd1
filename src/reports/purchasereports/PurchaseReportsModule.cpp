/*
 * Registers the purchasing reports by handing their table text to the framework in one call.
 */
#include "reports/purchasereports/PurchaseReportsModule.h"

#include "framework/reports/ReportTable.h"

QString purchasereportsReportTable();

namespace purchasereports {

void registerModule()
{
    framework::registerReportTable(purchasereportsReportTable());
}

} // namespace purchasereports
