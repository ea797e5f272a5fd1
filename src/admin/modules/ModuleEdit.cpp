/*
 * Lets the user fill in one module record, with most inputs bound directly to fields of
 * dtsBaseInfo. The group is the exception: the record holds GroupNo while the read-only box shows
 * a name, so every place that sets one has to keep the other in step. The constructor builds the
 * inputs and the insert hook, InitForm adapts them to the edit mode, and the remaining overrides
 * check, complete and reset the record around a save.
 */
#include "admin/modules/ModuleEdit.h"

#include "admin/modules/ModuleGroup.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace modules {

TfrmModuleEdit::TfrmModuleEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmModuleEdit"), owner)
{
    setWindowTitle(QStringLiteral("模块编辑"));
    auto* groupRow = new QWidget(this);
    auto* groupLayout = new QHBoxLayout(groupRow);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    edtGroup = new QLineEdit(groupRow);
    edtGroup->setObjectName(QStringLiteral("edtGroup"));
    edtGroup->setReadOnly(true);
    btnGroup = new QPushButton(QStringLiteral("......."), groupRow);
    btnGroup->setObjectName(QStringLiteral("btnGroup"));
    // In a dialog an auto-default button can be pressed by Enter, which would open the group
    // dialog while the user is typing elsewhere.
    btnGroup->setAutoDefault(false);
    groupLayout->addWidget(edtGroup, 1);
    groupLayout->addWidget(btnGroup);
    addInput(QStringLiteral("模块组"), groupRow);
    edtModuleId = addEdit(QStringLiteral("模块编号"), QStringLiteral("ModuleId"), "edtModuleId");
    edtModuleNo = addEdit(QStringLiteral("模块名称"), QStringLiteral("ModuleNo"), "edtModuleNo");
    edtModuleName = addEdit(QStringLiteral("模块中文"), QStringLiteral("ModuleName"), "edtModuleName");
    edtMenuName = addEdit(QStringLiteral("模块菜单名"), QStringLiteral("MenuName"), "edtMenuName");
    auto* note = new QLabel(QStringLiteral("用于点击导航弹出事件和菜单权限可见事件"), this);
    addInput(QString(), note);
    chkIsLeft = addCheck(QStringLiteral("导航左边"), QStringLiteral("IsLeft"), "chkIsLeft");
    chkNotVisible = addCheck(QStringLiteral("不可见"), QStringLiteral("IsNotVisable"), "chkNotVisible");
    FirstInput = edtModuleId;

    // Runs at each insert and reads DefaultTypeNo at that moment, so the value may be set after
    // construction. It stores the number belonging to the DefaultTypeName that InitForm displays.
    dtsBaseInfo->setAfterInsert([this](db::DataSet& record) {
        if (!DefaultTypeNo.isEmpty())
            record.fieldByName(QStringLiteral("GroupNo")).setAsString(DefaultTypeNo);
    });
    connect(btnGroup, &QPushButton::clicked, this, &TfrmModuleEdit::btnGroupClick);
}

void TfrmModuleEdit::InitForm()
{
    TfrmRootSet::InitForm();
    edtGroup->setText(EditMode == AddMode ? DefaultTypeName : fieldText(QStringLiteral("GropName")));
    // The number of a saved module stays: rights rows refer to it. A new
    // module's number is given at save.
    edtModuleId->setReadOnly(EditMode != AddMode);
}

void TfrmModuleEdit::btnGroupClick()
{
    if (EditMode == ViewMode)
        return;
    TfrmModuleGroup groups(this);
    groups.ShowModal();
    // An empty number means that no group was picked; the record is then not even put into
    // editing.
    if (groups.PickedNo.isEmpty())
        return;
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("GroupNo")).setAsString(groups.PickedNo);
    edtGroup->setText(groups.PickedName);
}

bool TfrmModuleEdit::CheckInputs()
{
    // The order here is the order of reporting: with both ModuleNo and MenuName empty, only 模块名称
    // is reported and focused. The group is judged by its box, and focus goes to the button
    // because the box is read-only.
    const std::pair<QString, QWidget*> required[] = {
        {fieldText(QStringLiteral("ModuleNo")).isEmpty() ? QStringLiteral("模块名称不能为空") : QString(), edtModuleNo},
        {fieldText(QStringLiteral("ModuleName")).isEmpty() ? QStringLiteral("模块中文不能为空") : QString(), edtModuleName},
        {edtGroup->text().isEmpty() ? QStringLiteral("模块组不能为空") : QString(), btnGroup},
        {fieldText(QStringLiteral("MenuName")).isEmpty() ? QStringLiteral("模块菜单名不能为空") : QString(), edtMenuName}};
    for (const auto& [message, input] : required)
        if (!message.isEmpty()) {
            common::ShowInfo(message);
            input->setFocus();
            return false;
        }
    return true;
}

void TfrmModuleEdit::FillDefaults()
{
    // An empty group number is cleared rather than left as an empty text.
    if (fieldText(QStringLiteral("GroupNo")).isEmpty()) {
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("GroupNo")).clear();
    }
}

void TfrmModuleEdit::AfterNewRecord()
{
    // The box is not bound to the data set, so it would go on showing the previous module's group.
    edtGroup->clear();
    edtModuleId->setFocus();
}

} // namespace modules
