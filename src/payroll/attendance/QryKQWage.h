#pragma once
// 考勤工资汇总: the counts of a period per attendance employee, after the
// punch records of the period were completed; ticked employees become the
// lines of one attendance wage sheet (开始汇总), fined at the parameters'
// rates, each with its period in KQtotal. Its template takes :BeginDate and
// :EndDate; its grid is editable only to tick rows.

#include "framework/reports/RootReport.h"
#include "payroll/attendance/WageSummary.h"
#include "payroll/wages/WageSummaryFooter.h"

#include <QDate>

class QLineEdit;

namespace attendance {

framework::ReportSetup kqWageSetup();
framework::ReportSetup hrTotalSetup();

// The counts of a period per attendance employee, on a template that takes
// :BeginDate and :EndDate: closed with "请先设置考勤参数！" without parameters,
// opened with both Null, and 查 询 completes the punch records of the
// period before it counts; a row drills into the attendance detail of the
// employee and the period. 员工考勤情况汇总表 is this window alone.
class TfrmQryAttendanceCounts : public framework::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmQryAttendanceCounts(framework::ReportSetup setup);

    QLineEdit* dtBeginDate;
    QLineEdit* dtEndDate;
    FineRates rates;             // read when the window is shown
    bool showsDetailButton = true;   // 明  细 beside the double click

    void InitForm() override;
    void DrillDown(int drillMode) override;
    // 查 询: completes the punch records of the period, then counts.
    void QueryClick();

protected:
    void FormShow() override;

private:
    void openCounts(const db::Value& begin, const db::Value& end);
};

class TfrmQryKQWage : public TfrmQryAttendanceCounts, public wages::WageSummaryFooter {
    Q_OBJECT
public:
    TfrmQryKQWage();

    void SpeedButton1Click();
    void SpeedButton2Click();
    // 开始汇总.
    void suiButton2Click();

private:
    void setAllTicks(bool ticked);
};

} // namespace attendance
