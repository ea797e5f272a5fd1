/*
 * Enters the module's windows, one report table and one finder into the shared registries. All of
 * it runs inside a single call_once, so repeated or concurrent calls add nothing twice; if a
 * registration throws, the flag stays unset and the next call starts again from the top.
 */
#include "payroll/attendance/AttendanceModule.h"

#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "payroll/attendance/HRAdjust.h"
#include "payroll/attendance/QryHRDetail.h"
#include "payroll/attendance/QryKQWage.h"
#include "payroll/attendance/HRSysSet.h"
#include "payroll/attendance/MarkDuty.h"
#include "payroll/attendance/PBSet.h"
#include "payroll/attendance/WorkDate.h"

#include "framework/reports/ReportTable.h"

#include <mutex>

QString attendanceReportTable();

namespace attendance {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        forms::registerForm<TfrmHRSysSet>();
        forms::registerForm<TfrmWorkDate>();
        forms::registerForm<TfrmMarkDuty>();
        forms::registerForm<TfrmPBSet>();
        forms::registerForm<TfrmHRAdjust>();
        forms::registerForm<TfrmQryHRDetail>();
        forms::registerForm<TfrmQryKQWage>();
        // This window is described by a setup object, so it goes in through a factory under an
        // explicit name, with the setup built afresh each time.
        forms::registerFormFactory(QStringLiteral("TfrmQryHRTotal"), [] { return new TfrmQryAttendanceCounts(hrTotalSetup()); });
        framework::registerReportTable(attendanceReportTable());
        framework::registerFinder({.name = "frmSelectHRAjust", .caption = "选择请假与打卡调整单", .dataNo = "SQLSelectHRAjus",
                                   .detailDataNo = "SQLSelectHRAjusDetail", .mainCondition = " 1=1 "});
    });
}

} // namespace attendance
