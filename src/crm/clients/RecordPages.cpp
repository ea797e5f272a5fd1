/*
 * Opens a page's rows, runs the modal editor on them, deletes a record and puts the grid back on
 * the row the user was on. Adding and editing both go through prepare, which notes the page, so
 * that a save reported while the editor is open can requery that same page. The data sets are only
 * borrowed here. An index must be valid for the vector: requeryPrepared alone tests the range.
 */
#include "crm/clients/RecordPages.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/SqlTemplates.h"
#include "crm/clients/FollowUpEditors.h"
#include "forms/RootSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Dialogs.h"

#include <memory>

namespace clients {

RecordPageActions::RecordPageActions(forms::TfrmRoot& window) : window_(window) {}

void RecordPageActions::open(RecordPage& page, const QString& condition)
{
    if (page.templateText.isEmpty())
        return;
    // The set is closed before it gets its connection, lock type and text, so a page that already
    // shows rows can be opened again with another condition.
    if (page.data->isOpen())
        page.data->close();
    page.data->setConnection(&window_.connection());
    page.data->setLockType(db::LockType::ReadOnly);
    page.data->setReadingOnly(true);   // an operator's template only reads
    page.data->setCommandText(common::FormatTemplate(page.templateText, condition));
    page.data->open();
}

QString RecordPageActions::currentKey(const RecordPage& page)
{
    // No key column, a closed set, an empty set and a null key all give the empty string, so edit
    // and remove need a single test before they act.
    if (page.keyField.isEmpty() || !page.data->isOpen() || page.data->isEmpty())
        return {};
    const db::Field key = page.data->findField(page.keyField);
    return key.isValid() && !key.isNull() ? key.asString() : QString();
}

// Returns a new editor that add and edit hold in a unique_ptr, or null when none could be made. If
// a page names both kinds of editor, editorClass wins. On null, preparedPage keeps its earlier
// value.
forms::TfrmRootSet* RecordPageActions::prepare(std::vector<RecordPage>& pages, int index)
{
    const RecordPage& page = pages[std::size_t(index)];
    forms::TfrmRootSet* editor = nullptr;
    if (!page.editorClass.isEmpty())
        editor = forms::CreateEditor(page.editorClass, &window_);
    else if (!page.editorForm.isEmpty())
        editor = CreateClientEditor(page.editorForm, &window_);
    if (!editor)
        return nullptr;
    preparedPage = index;
    editor->WorkOn(window_.connection());
    editor->RecordTable = page.table;
    editor->KeyField = page.keyField;
    return editor;
}

void RecordPageActions::add(std::vector<RecordPage>& pages, int index, const QString& clientNo)
{
    if (common::OrganisationMark.isEmpty()) {
        common::ShowInfo(QStringLiteral("请在本单位信息中设置机构标志"));
        return;
    }
    std::unique_ptr<forms::TfrmRootSet> editor(prepare(pages, index));
    if (!editor)
        return;
    // A template ending in "Where %s" becomes "Where 1=2", which gives the columns without rows
    // for the new record.
    editor->RecordSql = common::FormatTemplate(pages[std::size_t(index)].templateText, QStringLiteral("1=2"));
    editor->KeyValue.clear();
    editor->EditMode = forms::TfrmRootSet::AddMode;
    if (auto* clientSet = qobject_cast<TfrmRootClientSet*>(editor.get()))
        clientSet->ClientNo = clientNo;
    showing = true;
    editor->ShowModal();
    showing = false;
}

void RecordPageActions::edit(std::vector<RecordPage>& pages, int index, int mode, const QString& clientNo)
{
    RecordPage& page = pages[std::size_t(index)];
    // The key is read before the editor opens, because a requery during ShowModal can move the
    // current row.
    const QString key = currentKey(page);
    if (key.isEmpty())
        return;
    std::unique_ptr<forms::TfrmRootSet> editor(prepare(pages, index));
    if (!editor)
        return;
    // 1=1 leaves the template unrestricted; the record to work on is named by KeyValue.
    editor->RecordSql = common::FormatTemplate(page.templateText, QStringLiteral("1=1"));
    editor->KeyValue = key;
    editor->EditMode = mode;
    if (auto* clientSet = qobject_cast<TfrmRootClientSet*>(editor.get()))
        clientSet->ClientNo = clientNo;
    showing = true;
    editor->ShowModal();
    showing = false;
    editor.reset();
    returnToRow(page, key, false);
}

void RecordPageActions::remove(std::vector<RecordPage>& pages, int index, const QString& logText)
{
    RecordPage& page = pages[std::size_t(index)];
    const QString key = currentKey(page);
    if (key.isEmpty() || page.table.isEmpty())
        return;
    if (common::IsShippedRow(*page.data)) {
        common::ShowError(QStringLiteral("系统默认，不能删除"));
        return;
    }
    if (ui::ask(QStringLiteral("询问"), QStringLiteral("确实要删除该资料吗？"), ui::MessageIcon::Question,
                ui::MessageButtons::YesNo, ui::Answer::No) != ui::Answer::Yes)
        return;
    // Written before the transaction begins, so the rollback below does not take the log line
    // back.
    window_.WriteUserLog(common::CurrentUserName, logText + key);
    db::Connection& connection = window_.connection();
    db::Parameters params;
    params.set(QStringLiteral("KeyValue"), key);
    connection.beginTrans();
    try {
        // The lines go before the record they hang on, as a foreign key would otherwise refuse the
        // second delete. If that one is refused, the rollback restores the lines.
        if (!page.linesTable.isEmpty())
            connection.execute(QStringLiteral("Delete From %1 Where %2=:KeyValue").arg(page.linesTable, page.keyField), &params);
        connection.execute(QStringLiteral("Delete %1 Where %2=:KeyValue").arg(page.table, page.keyField), &params);
        connection.commitTrans();
    } catch (const std::exception&) {
        connection.rollbackTrans();
        common::ShowInfo(QStringLiteral("该记录可能已经发生业务关系！，不能删除"));
    }
    // Runs after a commit and after a rollback. A refused record is still there and is found again
    // by its key; a deleted one is gone, and the cursor goes to the last row.
    page.data->requery();
    returnToRow(page, key, true);
}

void RecordPageActions::requeryPrepared(std::vector<RecordPage>& pages)
{
    // Rejects -1, the value before any editor was prepared, and an index past the end of the
    // vector passed in.
    if (preparedPage < 0 || preparedPage >= int(pages.size()))
        return;
    db::DataSet* data = pages[std::size_t(preparedPage)].data;
    if (data->isOpen())
        data->requery();
}

void RecordPageActions::returnToRow(RecordPage& page, const QString& key, bool lastWhenGone)
{
    if (!page.data->isOpen())
        return;
    // When the key is not found and lastWhenGone is false, as after an edit, the cursor stays
    // where the requery left it.
    if (!key.isEmpty() && page.data->locate(page.keyField, db::Value(key)))
        return;
    if (lastWhenGone)
        page.data->last();
}

} // namespace clients
