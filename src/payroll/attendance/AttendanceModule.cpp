#include "payroll/attendance/AttendanceModule.h"

#include "forms/registry/FormRegistry.h"
#include "payroll/attendance/HRSysSet.h"
#include "payroll/attendance/MarkDuty.h"
#include "payroll/attendance/WorkDate.h"

#include <mutex>

namespace attendance {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        forms::registerForm<TfrmHRSysSet>();
        forms::registerForm<TfrmWorkDate>();
        forms::registerForm<TfrmMarkDuty>();
    });
}

} // namespace attendance
