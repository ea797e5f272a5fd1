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

// Opened from the module editor it is the group picker of anyone who may edit
// modules, so it checks no rights of its own. Its tree follows ParentNo from
// the top ("0"), whatever the paths say.
class TfrmModuleGroup : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmModuleGroup(QWidget* owner = nullptr);

    void BuildTypeTree() override;
};

// Makes the module groups the category tree of a list or a picker.
template <class Form>
void useModuleGroupTree(Form& form)
{
    form.TypeTable = QStringLiteral("XTModuleGroup");
    form.TypeIdField = QStringLiteral("GroupNo");
    form.TypeCodeField = QStringLiteral("GroupNo");
    form.TypeNameField = QStringLiteral("GropName");
    form.TypeParentField = QStringLiteral("ParentNo");
    form.TypeTreeCaption = QStringLiteral("模块组");
}

} // namespace modules
