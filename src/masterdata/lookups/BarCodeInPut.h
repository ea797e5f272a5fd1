#pragma once
// TfrmBarCodeInPut: one barcode of a goods and the unit it stands for (0 base,
// 1 small, 2 big unit). The caller sets BarCode, UnitType and Editable, runs
// ShowModal and reads BarCode (empty: cancelled) and UnitType. Confirmed with
// 确定[F5] or F5 when editable; read-only otherwise.

#include "forms/RootDialog.h"

#include <QString>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace masterdata {

class TfrmBarCodeInPut : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmBarCodeInPut(QWidget* owner = nullptr);

    QString BarCode;
    int UnitType = 0;
    bool Editable = true;

    QLineEdit* edtBarCode;       // 条形码
    QRadioButton* rbBaseUnit;    // 基本单位
    QRadioButton* rbSmallUnit;   // 小件单位
    QRadioButton* rbBigUnit;     // 大件单位
    QPushButton* btnOk;          // 确定[F5]
    QPushButton* btnCancel;      // 取消[Esc]

    void btnOkClick();
    void btnCancelClick();

protected:
    void InitForm() override;
    void keyPressEvent(QKeyEvent* event) override;
    // Closed without 确定 (取消, Esc, the frame): no barcode.
    void FormClose() override;
};

} // namespace masterdata
