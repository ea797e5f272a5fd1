/*
 * Gives the retail editors their shared refusals, save error and the button that adds a linked
 * record. A refusal returns false, so a check can show the message, move the focus and fail in one
 * return statement. The add button's click runs a second editor modally on the same connection and
 * then rereads the drop-down, which would otherwise not list the new row.
 */
#include "retail/shops/RetailEdit.h"

#include "common/Messages.h"
#include "common/SqlTemplates.h"
#include "masterdata/lookups/RecordChoice.h"
#include "platform/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <memory>

namespace shops {

bool TfrmRetailEdit::Refuse(const QString& text, QWidget* input)
{
    common::ShowInfo(text);
    input->setFocus();
    return false;
}

bool TfrmRetailEdit::RefuseInBox(const QString& text, QWidget* input)
{
    ui::ask(QStringLiteral("提示"), text, ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok);
    input->setFocus();
    return false;
}

void TfrmRetailEdit::ShowSaveError(const std::exception&)
{
    common::ShowError(QStringLiteral("保存失败，已存在相同编号"));
}

QWidget* TfrmRetailEdit::withAddButton(masterdata::RecordChoice* choice, QPushButton*& button, const char* objectName,
                                       const LinkedRecord& record)
{
    auto* row = new QWidget;
    button = new QPushButton(QStringLiteral("新增"), row);
    button->setObjectName(QString::fromLatin1(objectName));
    // In a dialog, an auto-default button can be pressed by Enter typed in an input; this one must
    // answer to its own click.
    button->setAutoDefault(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(choice, 1);
    layout->addWidget(button);
    // record is captured by value because callers pass a temporary. Its char pointers are copied
    // as they are, so they must point to literals or other text that outlives the button.
    connect(button, &QPushButton::clicked, this, [this, choice, record] { AddLinked(choice, record); });
    return row;
}

void TfrmRetailEdit::AddLinked(masterdata::RecordChoice* choice, const LinkedRecord& record)
{
    if (EditMode == ViewMode)
        return;
    const std::unique_ptr<forms::TfrmRootSet> editor(forms::CreateEditor(QString::fromLatin1(record.editorClass), this));
    const std::optional<QString> sql = common::GetModuleSql(connection(), QString::fromLatin1(record.dataNo));
    if (editor && sql) {
        editor->WorkOn(connection());
        editor->RecordTable = QString::fromLatin1(record.table);
        editor->KeyField = QString::fromLatin1(record.keyField);
        // No row meets 1=2, so the template yields its columns without an existing record, which
        // is what add mode starts from.
        editor->RecordSql = common::FormatTemplate(*sql, QStringLiteral("1=2"));
        editor->KeyValue.clear();
        editor->DefaultTypeNo.clear();
        editor->DefaultTypeName.clear();
        editor->EditMode = AddMode;
        editor->ShowModal();
    }
    choice->reload();
    // Three rows give index 2; an empty list would give -1, hence the count check.
    if (choice->count() > 0)
        choice->setCurrentIndex(choice->count() - 1);
}

} // namespace shops
