#pragma once
// 其他收发货编辑: a kind of other stock receipt or issue (JBSTInOutType). Its
// key is an integer, one above the highest; the kind is in (0) or out (1).
// A save leaves the editor open on the saved record, whose later saves
// change it.

#include "forms/RootSet.h"

class QGroupBox;
class QRadioButton;

namespace basefamily {

class TfrmInOutTypeEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmInOutTypeEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtName;          // 名称
    QGroupBox* rgInOutFlag;       // 出入库类型
    QRadioButton* rbIn;           // 入库类
    QRadioButton* rbOut;          // 出库类

    // Gives a new record its integer key, writes the record, has the owner
    // reload and writes the log line. Database errors reach the caller.
    void SaveRecord() override;
    void suibtSaveClick();

protected:
    void InitForm() override;

private:
    void showKind();
};

} // namespace basefamily
