// The seven periods of a report's 时间段 menu, for the days that matter:
// weeks run from Sunday to Saturday, months and years to their last day.
#include "framework/reports/PeriodMenu.h"

#include <gtest/gtest.h>

namespace {

struct PeriodCase {
    const char* today;
    int period;          // 0 today … 6 last year
    const char* first;
    const char* last;
};

QDate day(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

TEST(ReportPeriods, EachPeriodRunsFromItsFirstToItsLastDay)
{
    const PeriodCase cases[] = {
        {"2024-03-05", 0, "2024-03-05", "2024-03-05"},   // a Tuesday
        {"2024-03-05", 1, "2024-03-03", "2024-03-09"},
        {"2024-03-03", 1, "2024-03-03", "2024-03-09"},   // a Sunday starts its own week
        {"2024-03-09", 1, "2024-03-03", "2024-03-09"},   // a Saturday ends it
        {"2024-03-05", 2, "2024-02-25", "2024-03-02"},
        {"2024-03-03", 2, "2024-02-25", "2024-03-02"},
        {"2024-01-02", 2, "2023-12-24", "2023-12-30"},   // last week across the year's turn
        {"2024-03-05", 3, "2024-03-01", "2024-03-31"},
        {"2024-02-10", 3, "2024-02-01", "2024-02-29"},   // a leap February
        {"2024-03-31", 4, "2024-02-01", "2024-02-29"},
        {"2024-01-15", 4, "2023-12-01", "2023-12-31"},
        {"2024-03-05", 5, "2024-01-01", "2024-12-31"},
        {"2024-03-05", 6, "2023-01-01", "2023-12-31"},
    };
    for (const PeriodCase& c : cases) {
        const auto periods = framework::ReportPeriodsOf(day(c.today));
        ASSERT_EQ(periods.size(), 7u);
        const framework::ReportPeriod& p = periods[static_cast<std::size_t>(c.period)];
        EXPECT_EQ(p.first, day(c.first)) << c.today << " " << p.item.toStdString();
        EXPECT_EQ(p.last, day(c.last)) << c.today << " " << p.item.toStdString();
    }
}
