/*
 * Edits one kind of other stock movement: a name and an in-or-out flag, both held in the base
 * editor's dtsBaseInfo. A click on a radio button writes 0 or 1 into the record, and showKind
 * carries the record's flag back to the buttons when InitForm runs. The save button is taken over
 * from the base: suibtSaveClick checks the inputs, calls SaveRecord, then turns an add into a
 * change.
 */
#include "masterdata/basefamily/InOutTypeEdit.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/RecordKeys.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormMessages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace basefamily {

TfrmInOutTypeEdit::TfrmInOutTypeEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmInOutTypeEdit"), owner)
{
    setWindowTitle(QStringLiteral("其他收发货编辑"));
    edtName = addEdit(QStringLiteral("名称"), QStringLiteral("Name"), "edtName");
    rgInOutFlag = new QGroupBox(QStringLiteral("出入库类型"));
    rgInOutFlag->setObjectName(QStringLiteral("rgInOutFlag"));
    rgInOutFlag->setFocusPolicy(Qt::StrongFocus);
    rbIn = new QRadioButton(QStringLiteral("入库类 "), rgInOutFlag);
    rbIn->setObjectName(QStringLiteral("rbIn"));
    rbOut = new QRadioButton(QStringLiteral("出库类"), rgInOutFlag);
    rbOut->setObjectName(QStringLiteral("rbOut"));
    auto* kinds = new QHBoxLayout(rgInOutFlag);
    kinds->addWidget(rbIn);
    kinds->addWidget(rbOut);
    addInput(QString(), rgInOutFlag);
    suichkContinue->setVisible(false);
    resize(340, 200);

    // Hangs on clicked, which Qt emits for a user's click but not for setChecked, so showKind can
    // set the buttons without starting an edit.
    auto choose = [this](int flag) {
        if (EditMode == ViewMode)
            return;
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("InOutFlag")).setAsInteger(flag);
    };
    connect(rbIn, &QRadioButton::clicked, this, [choose] { choose(0); });
    connect(rbOut, &QRadioButton::clicked, this, [choose] { choose(1); });
    // The editor saves its own way: the base's save sequence does not run.
    disconnect(suibtSave, &QPushButton::clicked, this, nullptr);
    // Must follow the disconnect, which drops every clicked connection to this form and would take
    // this one with it.
    connect(suibtSave, &QPushButton::clicked, this, &TfrmInOutTypeEdit::suibtSaveClick);
}

void TfrmInOutTypeEdit::InitForm()
{
    TfrmRootSet::InitForm();
    rgInOutFlag->setEnabled(EditMode != ViewMode);
    showKind();
}

void TfrmInOutTypeEdit::showKind()
{
    const db::Field flag = dtsBaseInfo->findField(QStringLiteral("InOutFlag"));
    const bool known = flag.isValid() && !dtsBaseInfo->isEmpty() && !flag.isNull();
    // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
    // both are set. Without this a record with a null flag could not show both buttons clear.
    for (QRadioButton* button : {rbIn, rbOut})
        button->setAutoExclusive(false);
    rbIn->setChecked(known && flag.asInteger() == 0);
    rbOut->setChecked(known && flag.asInteger() == 1);
    for (QRadioButton* button : {rbIn, rbOut})
        button->setAutoExclusive(true);
}

void TfrmInOutTypeEdit::SaveRecord()
{
    // With 7 as the highest stored number the new row gets 8. The number is taken again on each
    // add attempt, so a retry after a failed save does not reuse the old one.
    if (EditMode == AddMode) {
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("STInOutTypeNo"))
            .setAsInteger(common::MaxOfField(connection(), RecordTable, QStringLiteral("STInOutTypeNo")) + 1);
    }
    if (dtsBaseInfo->state() == db::DataSetState::Edit || dtsBaseInfo->state() == db::DataSetState::Insert) {
        dtsBaseInfo->post();
        dtsBaseInfo->updateBatch();
        ui::sendFormMessage(ui::ownerOf(this), ui::RecordSaved);
    }
    WriteUserLog(common::CurrentUserName,
                 (EditMode == AddMode ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + ModuleCaption);
}

void TfrmInOutTypeEdit::suibtSaveClick()
{
    if (!suibtSave->isEnabled())
        return;
    if (fieldText(QStringLiteral("Name")).trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("名称不能为空"));
        return;
    }
    // Tests for blank text and not for zero, since 0 is the valid "in" kind.
    if (fieldText(QStringLiteral("InOutFlag")).trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择出入库类型！"));
        rgInOutFlag->setFocus();
        return;
    }
    try {
        if (EditMode == AddMode) {
            ui::beginEditing(*dtsBaseInfo);
            dtsBaseInfo->fieldByName(QStringLiteral("SysFlag")).setAsBoolean(false);
        }
        SaveRecord();
    } catch (const db::Error& error) {
        // EditMode is still unchanged here, so after a failed add the next save is an add again.
        ShowSaveError(error);
        ui::beginEditing(*dtsBaseInfo);
        return;
    }
    // The editor stays open on the record just written: later saves change it.
    EditMode = ChangeMode;
    // On an add the key exists only since SaveRecord assigned it, so it is read back from the
    // record.
    KeyValue = fieldText(QStringLiteral("STInOutTypeNo"));
    common::ShowInfo(QStringLiteral("保存成功"));
}

} // namespace basefamily
