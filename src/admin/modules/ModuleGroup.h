#pragma once
// 模块组: the category dialog of XTModuleGroup; a group's number is its key.

#include "forms/TypeBase.h"
#include "forms/TypeEdit.h"

namespace modules {

class TfrmMouleGroupEdit : public forms::TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmMouleGroupEdit(QWidget* owner);

protected:
    // A saved group's number stays: its sub-groups, paths and modules refer to it.
    void InitForm() override;
};

class TfrmModuleGroup : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmModuleGroup(QWidget* owner = nullptr);
};

} // namespace modules
