/*
 * Month bounds all derive from the first of a month, and week bounds from WeekStart, so both ends
 * belong to the same period.
 */
#include "common/ReportPeriods.h"

namespace common {

namespace {

QDateTime midnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

QDate firstOfMonth(int monthOffset, const QDate& day)
{
    // Every month has a day 1, so addMonths has no day to clamp.
    return QDate(day.year(), day.month(), 1).addMonths(monthOffset);
}

} // namespace

QDateTime FirstDayOfMonth(int monthOffset, const QDateTime& date)
{
    return midnight(firstOfMonth(monthOffset, date.date()));
}

QDateTime LastDayOfMonth(int monthOffset, const QDateTime& date)
{
    // For 15 February 2024 and offset 0, 1 March less one day gives 29 February.
    return midnight(firstOfMonth(monthOffset + 1, date.date()).addDays(-1));
}

QDateTime WeekStart(int weekOffset, const QDateTime& date)
{
    const QDate day = date.date().addDays(7 * qint64(weekOffset));
    // Sunday gives 7 % 7 = 0 and stays; Wednesday goes back three days.
    return QDateTime(day.addDays(-(day.dayOfWeek() % 7)), date.time());   // dayOfWeek: Monday 1 .. Sunday 7
}

QDateTime WeekEnd(int weekOffset, const QDateTime& date)
{
    return WeekStart(weekOffset, date).addDays(6);
}

QDateTime YearStart(int yearOffset, const QDateTime& date)
{
    return midnight(QDate(date.date().year() + yearOffset, 1, 1));
}

QDateTime YearEnd(int yearOffset, const QDateTime& date)
{
    return midnight(QDate(date.date().year() + yearOffset, 12, 31));
}

} // namespace common
