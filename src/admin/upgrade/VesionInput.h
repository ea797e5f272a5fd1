#pragma once
// 版本号输入: the number and date of a new version of the upgrade file; the
// number must be above the account's version.

#include "forms/RootDialog.h"

#include <QDate>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui { class DateEdit; }

namespace upgrade {

class TfrmVesionInput : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmVesionInput(QWidget* parent = nullptr);

    QLabel* lblLastVersion;     // 最近版本：
    QLineEdit* edtVersion;      // 本次版本号：
    ui::DateEdit* dtpDate;      // 日期：
    QPushButton* btnOK;         // 确定
    QPushButton* btnCancel;     // 取消

    double NewVersion = 0;
    QDate NewVersionDate;
    bool VersionAccepted = false;

    void btnOKClick();

protected:
    void FormShow() override;
};

} // namespace upgrade
