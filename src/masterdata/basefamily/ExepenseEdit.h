#pragma once
// 费用项目编辑: an expense or income item (JBExpense) with its category from
// the category dialog and its cost type (0 blank, 1 间接材料费, 2 间接人工费,
// 3 制造费用). The save runs in a transaction.

#include "forms/RootSet.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace basefamily {

class TfrmExepenseEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmExepenseEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtCode;       // 项目编号
    ui::DBEdit* edtName;       // 项目名称
    QLineEdit* edtType;        // 项目类别 (the category's name, read-only)
    QPushButton* btnType;      // .......
    QComboBox* cbCostType;     // 成本类型
    ui::DBEdit* edtMemo;       // 备注

    void SaveRecord() override;
    // The category button: the category dialog; a node picked by double click
    // becomes the item's category.
    void btnTypeClick();

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void AfterNewRecord() override;

private:
    void showCostType();
};

} // namespace basefamily
