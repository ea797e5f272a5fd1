#pragma once
// 请假与打卡调整申请单: one employee's punch records of a range of days, loaded
// into the lines by 查询 (the missing working days completed first), edited
// (punch times, leave flags) and saved; the audit writes the lines back into
// the punch records (HRAdjustPostings), the un-audit only removes the stamp.

#include "framework/documents/RootOrderBill.h"

class QPushButton;

namespace ui { class DBDateEdit; }

namespace attendance {

framework::BillSetup hrAdjustSetup();

class TfrmHRAdjust : public framework::TfrmRootOrderBill {
    Q_OBJECT
public:
    TfrmHRAdjust();

    ui::DBDateEdit* dtBeginDate;   // 开始日期
    ui::DBDateEdit* dtEndDate;     // 结束日期
    QPushButton* SpeedButton1;     // 查询

    // 查询: the employee's punch records of the range into the lines.
    void SpeedButton1Click();

    void bAddExecute() override;
    void dtsDetailAfterOpen() override;
    void BindAmountHandlers() override {}
    // The base's save, then the request read again (the lines typed by hand
    // hold the records the save took), without blank rows.
    void SaveDocument(int flag, QString& errorText) override;
    void ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText) override;

private:
    // A day typed into a line: the line remembers no record, so its save
    // takes the day's record as it stands.
    void dayTyped();
    // The lines hold no blank rows.
    void DeleteEmptyRows();
};

} // namespace attendance
