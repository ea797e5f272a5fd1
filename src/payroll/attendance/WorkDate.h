#pragma once
// 工作日历: which dates are working days and which rest days. 确定 writes
// the shown month (after the whole year by its weekly pattern when 全年设置
// is ticked and the month gives one) and makes the calendar rows of the
// roster again, all in one transaction; the dialog stays open.

#include "forms/RootDialog.h"

class QPushButton;

namespace attendance {

class MonthCalendar;

class TfrmWorkDate : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmWorkDate(QWidget* parent = nullptr);

    MonthCalendar* calendar;
    QPushButton* suiButton1;   // 确定
    QPushButton* suiButton2;   // 取消

    void suiButton1Click();
    void suiButton2Click();

protected:
    void FormShow() override;
};

} // namespace attendance
