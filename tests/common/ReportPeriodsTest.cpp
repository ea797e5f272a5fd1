// Period bounds of the report menus, from the server's date.

#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

namespace {

// Checks the functions that turn an offset and a date into the bounds of a month, week or year.
// The first test runs a table of fixed dates, the second feeds the same functions with the
// server's date from a fixture whose clock is pinned. The offset counts whole periods from the one
// holding the date, negative ones into the past. Month and year bounds come back at midnight,
// while week bounds keep the time of day of the date given.
QDateTime at(int y, int m, int d, int hh = 0, int mm = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm));
}

TEST(ReportPeriods, BoundsOfMonthsWeeksAndYears)
{
    using Fn = QDateTime (*)(int, const QDateTime&);
    struct Case {
        const char* name;
        Fn fn;
        int offset;
        QDateTime date, expected;
    };
    // Weeks run from Sunday to Saturday. Monday 2024-12-30 lies in the week ending 2025-01-04, so
    // WeekEnd with offset 1 gives 2025-01-11. Two months back from 31 January is 1 November,
    // although a month in between has no day 31.
    const Case cases[] = {
        {"FirstDayOfMonth", common::FirstDayOfMonth, 0, at(2024, 2, 14, 15, 30), at(2024, 2, 1)},
        {"FirstDayOfMonth", common::FirstDayOfMonth, -2, at(2024, 1, 31), at(2023, 11, 1)},
        {"LastDayOfMonth", common::LastDayOfMonth, 0, at(2024, 2, 14, 15, 30), at(2024, 2, 29)},
        {"LastDayOfMonth", common::LastDayOfMonth, 0, at(2023, 2, 14), at(2023, 2, 28)},
        {"LastDayOfMonth", common::LastDayOfMonth, 1, at(2024, 12, 31), at(2025, 1, 31)},
        {"WeekStart", common::WeekStart, 0, at(2024, 3, 3, 9, 15), at(2024, 3, 3, 9, 15)},   // a Sunday
        {"WeekStart", common::WeekStart, 0, at(2024, 3, 9, 9, 15), at(2024, 3, 3, 9, 15)},   // a Saturday
        {"WeekStart", common::WeekStart, -1, at(2024, 3, 5), at(2024, 2, 25)},
        {"WeekEnd", common::WeekEnd, 0, at(2024, 3, 3, 9, 15), at(2024, 3, 9, 9, 15)},
        {"WeekEnd", common::WeekEnd, 1, at(2024, 12, 30), at(2025, 1, 11)},
        {"YearStart", common::YearStart, 0, at(2024, 7, 4, 8), at(2024, 1, 1)},
        {"YearStart", common::YearStart, -1, at(2024, 7, 4), at(2023, 1, 1)},
        {"YearEnd", common::YearEnd, 0, at(2024, 2, 29), at(2024, 12, 31)},
        {"YearEnd", common::YearEnd, 1, at(2024, 2, 29), at(2025, 12, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.offset, c.date), c.expected) << c.name << " " << c.offset << " "
                                                      << c.date.toString(Qt::ISODate).toStdString();
}

TEST(ReportPeriods, DefaultReportPeriodIsTheServersMonth)
{
    // One minute before the leap day ends, the month's last day, being at midnight, is already
    // earlier than today itself.
    testing_support::AccountFixture account({.clock = at(2024, 2, 29, 23, 59)});
    const QDateTime today = common::GetServerTime(account.connection());
    EXPECT_EQ(today, at(2024, 2, 29, 23, 59));
    EXPECT_EQ(common::FirstDayOfMonth(0, today), at(2024, 2, 1));
    EXPECT_EQ(common::LastDayOfMonth(0, today), at(2024, 2, 29));
    EXPECT_EQ(common::WeekStart(0, today), at(2024, 2, 25, 23, 59));
    EXPECT_EQ(common::WeekEnd(0, today), at(2024, 3, 2, 23, 59));
    EXPECT_EQ(common::YearStart(0, today), at(2024, 1, 1));
    EXPECT_EQ(common::YearEnd(0, today), at(2024, 12, 31));
}

} // namespace
