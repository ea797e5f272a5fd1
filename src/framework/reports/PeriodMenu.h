#pragma once
// The periods of a report's 时间段 menu: today, this and last week (Sunday to
// Saturday), this and last month, this and last year, each with its menu
// item, its explanation and its first and last day for a given day.

#include <QDate>
#include <QString>
#include <vector>

namespace framework {

struct ReportPeriod {
    QString item;      // "本   周"
    QString explain;   // "【时间段：本周】"
    QDate first;
    QDate last;
};

// The seven periods for that day, in the menu's order.
std::vector<ReportPeriod> ReportPeriodsOf(const QDate& today);

} // namespace framework
