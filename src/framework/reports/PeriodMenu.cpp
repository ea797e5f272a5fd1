/*
 * Works out the date ranges offered by a report's period menu, taking the given day as a parameter
 * instead of reading the clock.
 */
#include "framework/reports/PeriodMenu.h"

#include "common/ReportPeriods.h"

namespace framework {

std::vector<ReportPeriod> ReportPeriodsOf(const QDate& today)
{
    // The week, month and year helpers are given a date-time, so the day is taken at midnight; the
    // lambda drops the time again.
    const QDateTime day(today, QTime(0, 0));
    auto period = [](const char* item, const char* name, const QDateTime& first, const QDateTime& last) {
        return ReportPeriod{QString::fromUtf8(item), QStringLiteral("【时间段：") + QString::fromUtf8(name) + QStringLiteral("】"),
                            first.date(), last.date()};
    };
    // The first argument of each helper is an offset in periods: 0 is the one holding the day, -1
    // the one before.
    return {period("今   天", "今天", day, day),
            period("本   周", "本周", common::WeekStart(0, day), common::WeekEnd(0, day)),
            period("上   周", "上周", common::WeekStart(-1, day), common::WeekEnd(-1, day)),
            period("本   月", "本月", common::FirstDayOfMonth(0, day), common::LastDayOfMonth(0, day)),
            period("上   月", "上月", common::FirstDayOfMonth(-1, day), common::LastDayOfMonth(-1, day)),
            period("本   年", "本年", common::YearStart(0, day), common::YearEnd(0, day)),
            period("上   年", "上年", common::YearStart(-1, day), common::YearEnd(-1, day))};
}

} // namespace framework
