/*
 * Fills the framework's registries with payroll's part, windows first, then finders, then report
 * rows, so that other code can open them by name without including these headers.
 */
#include "payroll/wages/WagesModule.h"

#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/reports/ReportTable.h"
#include "payroll/wages/GZJSDetailReport.h"
#include "payroll/wages/PayrollDocuments.h"
#include "payroll/wages/WageEntry.h"
#include "payroll/wages/WageItems.h"

#include <mutex>

// Declared outside namespace wages, so its definition must be at global scope too.
QString wagesReportTable();

namespace wages {

void registerModule()
{
    // A later call returns without running the block. Should a registration throw, the flag stays
    // unset and the next call starts again from the first form.
    static std::once_flag once;
    std::call_once(once, [] {
        forms::registerForm<TfrmGZWageItem>();
        forms::registerForm<TfrmGZWageItemEdit>();
        forms::registerForm<TfrmGZJSJJOrder>();
        forms::registerForm<TfrmKQWage>();
        forms::registerForm<TfrmGZInert>();
        // The condition 1=1 holds for every row, so by itself it narrows no list.
        const framework::FinderSetup finders[] = {
            {.name = "frmSelectGZInsert", .caption = "选择工资录入单", .dataNo = "SQLSelectGZInsert",
             .detailDataNo = "SQLSelectGZInsertDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelectGZJSOrder", .caption = "选择计件计时工资单", .dataNo = "SQLSelectGZJSJJOrder",
             .detailDataNo = "SQLSelectGZJSJJOrderDetail", .mainCondition = " 1=1 "},
            {.name = "frmSelectKQGZ", .caption = "选择考勤工资单", .dataNo = "SQLSelectKQGZ",
             .detailDataNo = "SQLSelectKQGZDetail", .mainCondition = " 1=1 "},
        };
        for (const framework::FinderSetup& finder : finders)
            framework::registerFinder(finder);
        framework::registerReportTable(wagesReportTable());
        registerGZJSDetailReport(wagesReportTable());
    });
}

} // namespace wages
