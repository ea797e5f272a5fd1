#include "payroll/piecewages/PiecewagesModule.h"

#include "framework/reports/ReportTable.h"
#include "payroll/piecewages/PieceWageSummary.h"
#include "payroll/wages/WagePostings.h"

#include <mutex>

QString piecewagesReportTable();

namespace piecewages {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        framework::registerReportTable(piecewagesReportTable());
        registerWageSummary(piecewagesReportTable());
        // A wage sheet marks the work report lines it holds, and frees them when it goes.
        wages::registerWorkReportWageFlag(&MarkWorkReportLines);
    });
}

} // namespace piecewages
