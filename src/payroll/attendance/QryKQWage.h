#pragma once
// 考勤工资汇总: the counts of a period per attendance employee, after the
// punch records of the period were completed; ticked employees become the
// lines of one attendance wage sheet (开始汇总), fined at the parameters'
// rates, each with its period in KQtotal. Its template takes :BeginDate and
// :EndDate; its grid is editable only to tick rows.

#include "framework/reports/RootReport.h"
#include "payroll/attendance/WageSummary.h"

#include <QDate>

class QLineEdit;
class QPushButton;

namespace attendance {

framework::ReportSetup kqWageSetup();

class TfrmQryKQWage : public framework::TfrmRootReport {
    Q_OBJECT
public:
    TfrmQryKQWage();

    QLineEdit* dtBeginDate;
    QLineEdit* dtEndDate;
    QPushButton* SpeedButton1;   // 全选
    QPushButton* SpeedButton2;   // 全清
    QPushButton* suiButton2;     // 开始汇总
    QPushButton* suiButton3;     // 取消
    FineRates rates;             // read when the window is shown

    void InitForm() override;
    void DrillDown(int drillMode) override;
    // 查 询: completes the punch records of the period, then counts.
    void QueryClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    // 开始汇总.
    void suiButton2Click();

protected:
    void FormShow() override;

private:
    void openCounts(const db::Value& begin, const db::Value& end);
    void setAllTicks(bool ticked);
};

} // namespace attendance
