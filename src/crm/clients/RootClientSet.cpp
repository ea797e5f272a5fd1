/*
 * Builds a record editor from a table of inputs and saves its record, with further writes in the
 * same transaction where a descendant asks for them. The constructor makes the controls, but the
 * drop-downs stay empty until InitForm, since their rows can depend on the client and on the edit
 * mode. ClientNo flows into a new record and is read back from an existing one. FirstInput is
 * shared with the base class: a failed save points it at the main input, and starting a form or a
 * new record puts it back.
 */
#include "crm/clients/RootClientSet.h"
#include "forms/Utf8.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/RecordKeys.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataChoiceControls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/FormMessages.h"
#include "platform/ui/FormHost.h"

#include <QCheckBox>

namespace clients {

namespace {

using forms::utf8;

// A free function, because its result is needed for the base class before any member of the editor
// exists. Only StayOpen sets staysOpen; the other two outcomes leave it false.
forms::RecordEditorSetup baseSetup(const ClientSetSetup& setup)
{
    forms::RecordEditorSetup base;
    base.formName = setup.formName;
    base.caption = setup.caption;
    base.twoColumns = setup.twoColumns;
    base.width = setup.width;
    base.staysOpen = setup.afterSave == ClientSetSetup::AfterSave::StayOpen;
    return base;
}

} // namespace

// The editor keeps a reference to setup, not a copy, so setup must outlive it; a temporary must
// not be passed.
TfrmRootClientSet::TfrmRootClientSet(const ClientSetSetup& setup, QWidget* owner)
    : forms::TfrmRootSet(baseSetup(setup), owner), ClientSetup(setup)
{
    setWindowTitle(utf8(setup.caption));
    int memos = 0;
    for (const ClientSetInput& in : setup.inputs) {
        const QString caption = utf8(in.caption);
        const QString field = utf8(in.field);
        switch (in.kind) {
        case ClientSetInput::Edit:
            addEdit(caption, field, in.objectName);
            break;
        case ClientSetInput::Check:
            addCheck(caption, field, in.objectName);
            break;
        case ClientSetInput::Memo: {
            auto* memo = new ui::DBMemo;
            memo->setObjectName(utf8(in.objectName));
            memo->setDataField(dtsBaseInfo, field);
            memo->setMinimumHeight(60);
            memo->setMaximumHeight(90);
            addInput(caption, memo);
            ++memos;
            break;
        }
        case ClientSetInput::Date: {
            auto* date = new ui::DBDateEdit;
            date->setObjectName(utf8(in.objectName));
            date->setDataField(dtsBaseInfo, field);
            addInput(caption, date);
            break;
        }
        case ClientSetInput::CodeList:
        case ClientSetInput::Operators:
        case ClientSetInput::Persons:
        case ClientSetInput::Items: {
            auto* list = new ui::DBLookupCombo;
            list->setObjectName(utf8(in.objectName));
            list->setDataField(dtsBaseInfo, field);
            addInput(caption, list);
            // Keeps a pointer to the element inside setup.inputs for fillLists, so that vector
            // must not be changed while the editor lives.
            lists_.emplace_back(&in, list);
            break;
        }
        }
    }
    // Remembered here because ShowSaveError overwrites FirstInput; InitForm and AfterNewRecord
    // restore it from this copy.
    firstInput_ = FirstInput;
    mainInput_ = inputWidget(utf8(setup.mainInput));
    if (setup.afterSave != ClientSetSetup::AfterSave::ContinueOrClose)
        suichkContinue->hide();
    // Rounds up for two columns: 7 inputs give (7 + 1) / 2 = 4 rows, and with one memo the height
    // is 120 + 34 * 4 + 50 = 306. In one column the same inputs give 7 rows and 408.
    const int rows = (static_cast<int>(setup.inputs.size()) + (setup.twoColumns ? 1 : 0)) / (setup.twoColumns ? 2 : 1);
    resize(setup.width, 120 + 34 * rows + 50 * memos);
}

QWidget* TfrmRootClientSet::inputWidget(const QString& objectName) const
{
    // An empty name means no input. It is caught here because findChild with a null name matches
    // any child widget.
    return objectName.isEmpty() ? nullptr : pnlBody->findChild<QWidget*>(objectName);
}

void TfrmRootClientSet::fillLists()
{
    // The persons are those of the record's client in every mode.
    const QString client = EditMode == AddMode ? ClientNo : fieldText(QStringLiteral("ClientNo"));
    for (auto& [in, list] : lists_) {
        std::vector<std::pair<QString, QString>> rows;
        // A fixed text is both the key and the shown name, so the column stores the text itself.
        if (in->kind == ClientSetInput::Items) {
            for (const QString& item : in->items)
                rows.emplace_back(item, item);
        } else {
            QString sql, key, name;
            db::Parameters params;
            if (in->kind == ClientSetInput::Operators) {
                sql = QStringLiteral("Select* FRom JBUser Where ISNull(stopFlag,0)=0");
                key = QStringLiteral("UserNo");
                name = QStringLiteral("UserName");
            } else if (in->kind == ClientSetInput::Persons) {
                sql = QStringLiteral("Select* FRom KHContactMan Where ClientNo=:ClientNo");
                // The client number is bound, not put into the text. For a new record it comes
                // from ClientNo, as its own column may not be filled yet; otherwise it comes from
                // the record.
                params.set(QStringLiteral("ClientNo"), client);
                key = QStringLiteral("LinkManNo");
                name = QStringLiteral("LinkManName");
            } else {
                sql = utf8(in->listSql);
                key = utf8(in->keyColumn);
                name = utf8(in->nameColumn);
            }
            db::DataSet set(&connection());
            set.setLockType(db::LockType::ReadOnly);
            set.setCommandText(sql);
            set.parameters() = params;
            set.open();
            for (set.first(); !set.eof(); set.next())
                rows.emplace_back(set.fieldByName(key).asString(), set.fieldByName(name).asString());
        }
        list->setRows(rows);
        // Repeated on each fill because the mode is not known when the constructor makes the
        // lists.
        list->setReadOnly(EditMode == ViewMode);
        list->setEnabled(EditMode != ViewMode);
    }
}

void TfrmRootClientSet::InitForm()
{
    forms::TfrmRootSet::InitForm();
    FirstInput = firstInput_;
    // An empty todayField starts with the terminating zero, so the test is false; the pointer
    // itself must not be null. Only a new record is dated, so opening an old one leaves its date
    // alone.
    if (EditMode == AddMode && *ClientSetup.todayField) {
        ui::beginEditing(*dtsBaseInfo);
        // The date comes from the server rather than the workstation, with the time cut off: 14:35
        // is stored as 00:00 of the same day.
        dtsBaseInfo->fieldByName(utf8(ClientSetup.todayField))
            .setAsDateTime(QDateTime(common::GetServerTime(connection()).date(), QTime(0, 0)));
    }
    // Comes after the base InitForm, because outside AddMode the client is read from the record's
    // fields.
    fillLists();
}

bool TfrmRootClientSet::CheckInputs()
{
    // Stops at the first empty field, so the order of the checks decides which message appears. A
    // field holding only spaces counts as empty.
    for (const ClientSetCheck& check : ClientSetup.checks) {
        if (!fieldText(utf8(check.field)).trimmed().isEmpty())
            continue;
        common::ShowInfo(utf8(check.message));
        if (QWidget* input = inputWidget(utf8(check.input)))
            input->setFocus();
        return false;
    }
    return true;
}

void TfrmRootClientSet::FillDefaults()
{
    db::Field client = dtsBaseInfo->findField(QStringLiteral("ClientNo"));
    // A table without a ClientNo column, such as a code table, is left alone.
    if (!client.isValid())
        return;
    if (EditMode == AddMode) {
        ui::beginEditing(*dtsBaseInfo);
        client.setAsString(ClientNo);
    } else {
        ClientNo = client.asString();
    }
}

void TfrmRootClientSet::AfterNewRecord()
{
    // The base call comes first, so that the client is written into the new record and not into
    // the one just saved.
    forms::TfrmRootSet::AfterNewRecord();
    FirstInput = firstInput_;
    db::Field client = dtsBaseInfo->findField(QStringLiteral("ClientNo"));
    if (client.isValid())
        client.setAsString(ClientNo);
}

void TfrmRootClientSet::ShowSaveError(const std::exception&)
{
    common::ShowError(utf8(ClientSetup.failureText));
    // The base focuses FirstInput next: here the editor's main field.
    if (mainInput_)
        FirstInput = mainInput_;
}

void TfrmRootClientSet::SaveRecord()
{
    // If SaveFurther throws, the record's own write belongs to the same transaction. An exception
    // on either path also skips the message, the log line and the mode change below.
    if (SavesFurther())
        RunInTransaction([this] {
            writeRecord();
            SaveFurther();
        });
    else
        writeRecord();
    ui::sendFormMessage(ui::ownerOf(this), ui::RecordSaved);
    const bool added = EditMode == AddMode;
    WriteUserLog(common::CurrentUserName, (added ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + ModuleCaption);
    // Without this switch the next save would still run in AddMode, and writeRecord would give the
    // record another code.
    if (ClientSetup.afterSave == ClientSetSetup::AfterSave::StayOpen && added) {
        // The saved record stays in the editor: a second save changes it.
        KeyValue = fieldText(KeyField);
        EditMode = ChangeMode;
    }
}

void TfrmRootClientSet::writeRecord()
{
    // Read before beginEditing below can change the state. In the other modes an untouched record
    // is therefore not written.
    const bool editing = dtsBaseInfo->state() == db::DataSetState::Edit || dtsBaseInfo->state() == db::DataSetState::Insert;
    if (EditMode == AddMode) {
        ui::beginEditing(*dtsBaseInfo);
        // The code is fetched at save time, not when the form opens, and again on each attempt in
        // AddMode.
        dtsBaseInfo->fieldByName(KeyField).setAsString(common::NextCode(connection(), RecordTable, KeyField, 6));
    }
    if (editing || EditMode == AddMode) {
        dtsBaseInfo->post();
        dtsBaseInfo->updateBatch();
    }
}

TfrmRootClientSet* CreateClientSet(const ClientSetSetup& setup, QWidget* owner)
{
    return new TfrmRootClientSet(setup, owner);
}

} // namespace clients
