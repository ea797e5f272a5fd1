/*
 * Takes a notice's subject and text and guards what is saved. The inputs are tied to fields of the
 * edited record; InitForm fills the text box from it, and CheckInputs reads the fields back and
 * stops at the first thing wrong. FillDefaults adds the date and the author, on a new notice only.
 */
#include "shell/office/AfficheEdit.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "shell/office/AfficheInfo.h"
#include "shell/office/TextBinding.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace office {

TfrmAfficheEdit::TfrmAfficheEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmAfficheEdit"), owner)
{
    setWindowTitle(QStringLiteral("公告栏编辑"));
    edtAfficheSubject = addEdit(QStringLiteral("公告主题"), QStringLiteral("AfficheSubject"), "edtAfficheSubject");
    memAfficheContent = new QPlainTextEdit;
    memAfficheContent->setObjectName(QStringLiteral("memAfficheContent"));
    addInput(QStringLiteral("公告内容"), memAfficheContent);
    bindText(memAfficheContent, dtsBaseInfo, QStringLiteral("AfficheContent"));
    // One notice per showing: continued entry does not apply here.
    suichkContinue->setChecked(false);
    suichkContinue->setVisible(false);
    resize(480, 320);
}

void TfrmAfficheEdit::InitForm()
{
    TfrmRootSet::InitForm();
    // Comes after the base InitForm, because the text is read from the record that is current by
    // then.
    memAfficheContent->setPlainText(fieldText(QStringLiteral("AfficheContent")));
    memAfficheContent->setReadOnly(EditMode == ViewMode);
}

bool TfrmAfficheEdit::CheckInputs()
{
    if (fieldText(QStringLiteral("AfficheSubject")).isEmpty()) {
        common::ShowInfo(QStringLiteral("公告主题不能为空"));
        edtAfficheSubject->setFocus();
        return false;
    }
    if (fieldText(QStringLiteral("AfficheContent")).isEmpty()) {
        common::ShowInfo(QStringLiteral("公告内容不能为空"));
        memAfficheContent->setFocus();
        return false;
    }
    // Asked only for a change, since a new notice has no stored author yet. KeyValue names the
    // stored row, so the answer rests on the database and not on the form's fields.
    if (EditMode == ChangeMode && !MayChangeNotice(connection(), KeyValue)) {
        common::ShowInfo(QStringLiteral("只有公告人本人才可以修改！"));
        return false;
    }
    return true;
}

void TfrmAfficheEdit::FillDefaults()
{
    // Without this return, an administrator who corrects a notice would become its author and give
    // it a new date.
    if (EditMode != AddMode)
        return;
    ui::beginEditing(*dtsBaseInfo);
    dtsBaseInfo->fieldByName(QStringLiteral("AfficheDate")).setAsDateTime(common::GetServerTime(connection()));
    dtsBaseInfo->fieldByName(QStringLiteral("AfficheMan")).setAsString(common::CurrentUserName);
}

void TfrmAfficheEdit::ShowSaveError(const std::exception&)
{
    common::ShowError(QStringLiteral("保存失败"));
}

} // namespace office
