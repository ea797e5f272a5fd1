#pragma once
// The editor of one module (XTModule): its form name, Chinese name, menu item,
// group (chosen in the group dialog) and navigation flags. A module's number
// is its key: given at save to a new module, fixed afterwards, since the
// operators' rights refer to it.

#include "forms/RootSet.h"

class QLineEdit;
class QPushButton;

namespace modules {

class TfrmModuleEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmModuleEdit(QWidget* owner);

    QLineEdit* edtGroup;        // 模块组 (read-only)
    QPushButton* btnGroup;      // .......
    ui::DBEdit* edtModuleId;    // 模块编号
    ui::DBEdit* edtModuleNo;    // 模块名称
    ui::DBEdit* edtModuleName;  // 模块中文
    ui::DBEdit* edtMenuName;    // 模块菜单名
    ui::DBCheckBox* chkIsLeft;  // 导航左边
    ui::DBCheckBox* chkNotVisible; // 不可见

    void btnGroupClick();

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    void AfterNewRecord() override;
};

} // namespace modules
