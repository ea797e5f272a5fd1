#pragma once
// 考勤情况明细表: a punch record a row, opening on the first of the month to
// today. Its columns follow their column rows in SerialNo order, the first
// two frozen; the cells of late arrivals (lime), early leaves (teal), leave
// (yellow) and absence (red: the employee code for the morning, the name for
// the afternoon) are tinted by the counting rule the summaries count by, and
// a legend under the grid says so.

#include "framework/reports/RootReport.h"

#include <QColor>

namespace attendance {

framework::ReportSetup hrDetailSetup();

// The tint of a cell of the detail's row: the column's field and the row's
// counting flags and leave texts; invalid when the cell is drawn plainly.
struct DayFlags {
    int CD = 0, ZT = 0, KGAm = 0, KGPm = 0;
    QString OnLeave, OffLeave;
};
QColor DayTint(const QString& field, const DayFlags& flags);

class TfrmQryHRDetail : public framework::TfrmRootReport {
    Q_OBJECT
public:
    TfrmQryHRDetail();

    QWidget* suiEdtEmployee;   // the employee panel edit

    // The tint of a cell (row 0-based, view column), as the grid draws it.
    QColor tintAt(int row, int column) const;

    void LoadGridLayout(ui::DataGrid* grid, const QString& dataNo) override;

private:
    void tintFrozen();
};

} // namespace attendance
