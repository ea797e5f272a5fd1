#pragma once
// 考勤参数设置: the one row of attendance parameters. 保存 writes it (the
// first save makes it) and copies it into every roster row the calendar
// made, then closes; 取消 closes and writes nothing.

#include "forms/RootDialog.h"

class QPushButton;

namespace attendance {

class ParameterEditors;

class TfrmHRSysSet : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmHRSysSet(QWidget* parent = nullptr);

    ParameterEditors* editors;
    QPushButton* suibtSave;     // 保存
    QPushButton* suibtCancel;   // 取消

    void suibtSaveClick();
    void suibtCancelClick();

protected:
    void FormShow() override;
};

} // namespace attendance
