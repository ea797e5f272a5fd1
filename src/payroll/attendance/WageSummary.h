#pragma once
// The attendance wage sheet a summary writes, widget free: one sheet
// (GZKQOrder, numbered from "GZKQOrder") whose lines carry each summarised
// employee's counts and the fines at the parameters' rates, and a KQtotal row
// per employee and period, in the caller's transaction.

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace db { class Connection; }

namespace attendance {

// A summarised employee: the counts of the period (late arrivals, early
// leaves, half days of leave and of absence).
struct SummaryRow {
    QString employeeNo;
    double CD = 0, ZT = 0, QJ = 0, KG = 0;
};

// The fines of the attendance parameters: per late arrival, per early leave,
// per half day of absence and per half day of leave.
struct FineRates {
    double late = 0, early = 0, absence = 0, leave = 0;
};
std::optional<FineRates> ReadFineRates(db::Connection& connection);

// Writes the sheet and returns its number; throws on any failure (the
// caller's transaction takes the counter back with the rows).
QString CreateWageSheet(db::Connection& connection, const std::vector<SummaryRow>& rows, const QDate& begin,
                        const QDate& end, const FineRates& rates);

// The sheet's memo.
QString WageSheetMemo();

} // namespace attendance
