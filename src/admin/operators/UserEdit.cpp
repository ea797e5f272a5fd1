/*
 * Edits one JBUser row through bound boxes, plus an unbound confirmation box that has to be
 * cleared by hand. CheckInputs refuses a save with a message and, for wrong input, puts the focus
 * on the box to correct, while FillDefaults supplies field values the user did not enter.
 * MayChangeOperator is shared with the operator list, which asks it before the editor opens.
 */
#include "admin/operators/UserEdit.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QLineEdit>

namespace operators {

bool MayChangeOperator(db::Connection& connection, bool administratorRow)
{
    // The row's flag is tested first, so the current user is looked up only for an administrator's
    // row.
    if (!administratorRow || common::IsSystemUser(connection, common::CurrentUserCode))
        return true;
    common::ShowError(QStringLiteral("对不起，只有系统管理员才拥有这个权限！"));
    return false;
}

TfrmUserEdit::TfrmUserEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmUserEdit"), owner)
{
    setWindowTitle(QStringLiteral("操作员编辑"));
    edtUserCode = addEdit(QStringLiteral("操作员编号"), QStringLiteral("UserCode"), "edtUserCode");
    edtUserName = addEdit(QStringLiteral("操作员名称"), QStringLiteral("UserName"), "edtUserName");
    edtPassword = addEdit(QStringLiteral("密     码"), QStringLiteral("Password"), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    // Built directly instead of with addEdit, so no field stands behind it and its text is neither
    // loaded from the row nor saved to it.
    edtConfirm = new QLineEdit;
    edtConfirm->setObjectName(QStringLiteral("edtConfirm"));
    edtConfirm->setEchoMode(QLineEdit::Password);
    addInput(QStringLiteral("密码 确认"), edtConfirm);
    chkStop = addCheck(QStringLiteral("停用"), QStringLiteral("StopFlag"), "chkStop", QStringLiteral("1"),
                       QStringLiteral("0"));
}

void TfrmUserEdit::InitForm()
{
    TfrmRootSet::InitForm();
    // The list keeps one editor object, so text typed for the previous operator would still stand
    // here.
    edtConfirm->clear();
}

bool TfrmUserEdit::CheckInputs()
{
    if (fieldText(QStringLiteral("UserCode")).trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("操作员编号不能为空"));
        edtUserCode->setFocus();
        return false;
    }
    if (fieldText(QStringLiteral("UserName")).trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("操作员称不能为空"));
        edtUserName->setFocus();
        return false;
    }
    // This also catches an untouched confirmation: with Pw2 loaded from the row and nothing
    // retyped the save is refused, even if only the name was changed.
    if (edtPassword->text() != edtConfirm->text()) {
        common::ShowInfo(QStringLiteral("密码不一致"));
        edtConfirm->setFocus();
        return false;
    }
    // The flag counts for existing rows only; on an added row FillDefaults resets it.
    const bool administratorRow = EditMode != AddMode && dtsBaseInfo->findField(QStringLiteral("SystemFlag")).asBoolean();
    if (!MayChangeOperator(connection(), administratorRow))
        return false;
    // The login finds an operator by name: a second operator of the same name
    // is refused here, with the name, rather than as a duplicate code.
    db::DataSet same(&connection());
    same.setLockType(db::LockType::ReadOnly);
    same.setCommandText(QStringLiteral("Select UserNo From JBUser Where UserName=:UserName And UserNo<>:UserNo"));
    same.parameters().set(QStringLiteral("UserName"), fieldText(QStringLiteral("UserName")).trimmed());
    // An existing row leaves itself out by its UserNo, or saving it under an unchanged name would
    // find itself as the duplicate.
    same.parameters().set(QStringLiteral("UserNo"), EditMode == AddMode ? QString() : fieldText(KeyField));
    same.open();
    if (!same.isEmpty()) {
        common::ShowInfo(QStringLiteral("保存失败，已存在相同的操作员名称"));
        edtUserName->setFocus();
        return false;
    }
    return true;
}

void TfrmUserEdit::FillDefaults()
{
    ui::beginEditing(*dtsBaseInfo);
    // Only a null is replaced, so a choice made in the box or copied from the last row stays.
    if (dtsBaseInfo->fieldByName(QStringLiteral("StopFlag")).isNull())
        dtsBaseInfo->fieldByName(QStringLiteral("StopFlag")).setAsString(QStringLiteral("0"));
    if (dtsBaseInfo->fieldByName(QStringLiteral("Password")).isNull())
        dtsBaseInfo->fieldByName(QStringLiteral("Password")).setAsString(QString());
    // Continued entry copies the saved row: a copy of an administrator's row
    // must not make a new administrator.
    if (EditMode == AddMode)
        dtsBaseInfo->fieldByName(QStringLiteral("SystemFlag")).setAsBoolean(false);
}

void TfrmUserEdit::AfterNewRecord()
{
    edtConfirm->clear();
}

} // namespace operators
