#pragma once
// First and last days of the periods the report menus offer. The offset
// counts periods forward from the date (negative: backward).

#include <QDateTime>

namespace common {

QDateTime FirstDayOfMonth(int monthOffset, const QDateTime& date);   // midnight
QDateTime LastDayOfMonth(int monthOffset, const QDateTime& date);    // midnight
// The Sunday on or before date + 7 x weekOffset; the time of day is kept.
QDateTime WeekStart(int weekOffset, const QDateTime& date);
// The Saturday six days after WeekStart; the time of day is kept.
QDateTime WeekEnd(int weekOffset, const QDateTime& date);
QDateTime YearStart(int yearOffset, const QDateTime& date);          // 1 January, midnight
QDateTime YearEnd(int yearOffset, const QDateTime& date);            // 31 December, midnight

} // namespace common
