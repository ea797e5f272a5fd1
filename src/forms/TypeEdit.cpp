/*
 * Edits one category row through data-bound fields on a dataset that is reopened by InitForm. The
 * opener sets the table, the columns, the parent and DialogSql beforehand, and the state of the
 * dataset at saving decides between a new row and a changed one. A save posts the row, fills the
 * Saved* results and closes; closing any other way cancels the pending edit and leaves SavedName
 * empty.
 */
#include "forms/TypeEdit.h"

#include "common/Messages.h"
#include "common/RecordKeys.h"
#include "common/SingleValues.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormHost.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace forms {

TfrmTypeEdit::TfrmTypeEdit(const CategorySetup& setup, QWidget* owner)
    : TfrmTypeEdit(QString::fromUtf8(setup.editorName), owner)
{
    setWindowTitle(QString::fromUtf8(setup.editorCaption));
    BindFields(QString::fromUtf8(setup.codeField), QString::fromUtf8(setup.nameField));
    // Without a memo edtMemo stays null, which InitForm tests before binding it.
    if (!setup.editsMemo)
        return;
    edtMemo = new ui::DBEdit(this);
    edtMemo->setObjectName(QStringLiteral("edtMemo"));
    auto* label = new QLabel(QStringLiteral("备注"), this);
    label->setBuddy(edtMemo);
    fields_->addWidget(label, 2, 0);
    fields_->addWidget(edtMemo, 2, 1);
}

TfrmTypeEdit::TfrmTypeEdit(const QString& formName, QWidget* owner) : TfrmRootDialog(formName, nullptr)
{
    ui::setOwner(this, owner);
    // The dataset starts without a connection; InitForm supplies the one of the current request.
    dtsDialog = new db::DataSet(nullptr, this);
    dtsDialog->setObjectName(QStringLiteral("dtsDialog"));
    edtCode = new ui::DBEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtName = new ui::DBEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnQuit = new QPushButton(QStringLiteral("退出"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    for (QPushButton* b : {btnSave, btnQuit})
        b->setAutoDefault(false);

    // The grid is kept in fields_ because the other constructor adds the memo row to it after this
    // one has finished.
    auto* fields = fields_ = new QGridLayout;
    auto* codeLabel = new QLabel(QStringLiteral("类别编号"), this);
    codeLabel->setBuddy(edtCode);
    auto* nameLabel = new QLabel(QStringLiteral("类别名称"), this);
    nameLabel->setBuddy(edtName);
    fields->addWidget(codeLabel, 0, 0);
    fields->addWidget(edtCode, 0, 1);
    fields->addWidget(nameLabel, 1, 0);
    fields->addWidget(edtName, 1, 1);
    auto* buttons = ui::buttonRow({btnSave, btnQuit});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TfrmTypeEdit::btnSaveClick);
    connect(btnQuit, &QPushButton::clicked, this, &TfrmRoot::Close);
}

void TfrmTypeEdit::BindFields(const QString& codeField, const QString& nameField)
{
    TypeCodeField = codeField;
    TypeNameField = nameField;
}

void TfrmTypeEdit::InitForm()
{
    TfrmRootDialog::InitForm();
    // The same editor serves many showings, each with its own DialogSql, so a result left open is
    // closed before the connection and command change.
    if (dtsDialog->isOpen())
        dtsDialog->close();
    dtsDialog->setConnection(&connection());
    dtsDialog->setLockType(db::LockType::Optimistic);
    dtsDialog->setCommandText(DialogSql.isEmpty() ? QStringLiteral("Select* From ") + TypeTable : DialogSql);
    dtsDialog->open();
    edtCode->setDataField(dtsDialog, TypeCodeField);
    edtName->setDataField(dtsDialog, TypeNameField);
    if (edtMemo)
        edtMemo->setDataField(dtsDialog, QStringLiteral("Memo"));
    // Cleared before the user can act, so results of an earlier save are not taken for this one.
    SavedName.clear();
    SavedId.clear();
    SavedAutoCode.clear();
    edtCode->setFocus();
}

void TfrmTypeEdit::btnSaveClick()
{
    // A blank code is filled in through the dataset field. The next check reads the edit again, so
    // it relies on the bound edit showing the new field value.
    if (edtCode->text().trimmed().isEmpty()) {
        ui::beginEditing(*dtsDialog);
        dtsDialog->fieldByName(TypeCodeField).setAsString(common::NextNumericCode(connection(), TypeTable, TypeCodeField, 3));
    }
    if (edtCode->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("编号不能为空！"));
        edtCode->setFocus();
        return;
    }
    if (edtName->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("名称不能为空！"));
        edtName->setFocus();
        return;
    }
    ui::beginEditing(*dtsDialog);
    // bAddClick opens an empty result, which leads to an insert; bEditClick opens the row of one
    // id. The code is looked up for a new row, as a row being edited would meet its own code.
    if (dtsDialog->state() == db::DataSetState::Insert) {
        if (common::RecordExists(connection(), TypeTable, TypeCodeField, edtCode->text().trimmed())) {
            common::ShowInfo(QStringLiteral("已存在该编号！"));
            return;
        }
        const QString id = common::NextCode(connection(), TypeTable, TypeIdField, 4);
        dtsDialog->fieldByName(TypeParentField).setAsString(ParentNo);
        dtsDialog->fieldByName(TypeIdField).setAsString(id);
        // A parent path of "0001" and the id "0007" give "00010007"; under the top node the path
        // is just "0007". Each path thus begins with its parent's path.
        dtsDialog->fieldByName(QStringLiteral("AutoCode")).setAsString(ParentAutoCode + id);
    }
    dtsDialog->post();
    // Read after the post, so that an exception there leaves the results empty and the opener adds
    // or renames no node.
    SavedId = dtsDialog->fieldByName(TypeIdField).asString().trimmed();
    SavedAutoCode = dtsDialog->fieldByName(QStringLiteral("AutoCode")).asString().trimmed();
    SavedName = edtName->text().trimmed();
    Close();
}

void TfrmTypeEdit::FormClose()
{
    TfrmRootDialog::FormClose();
    // After a save the post has already ended the edit, so there is nothing to cancel.
    if (dtsDialog->isOpen()
        && (dtsDialog->state() == db::DataSetState::Edit || dtsDialog->state() == db::DataSetState::Insert))
        dtsDialog->cancel();
}

} // namespace forms
