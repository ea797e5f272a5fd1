/*
 * Builds a modal editor for one database record from a setup that lists its inputs, checks and
 * defaults. InitForm opens the record in dtsBaseInfo by key, or with no rows for a new one, and
 * the bound inputs write into that data set. A save runs from suibtSaveClick through the checks
 * and defaults to writeRecord, which posts the row and tells the owner. The editor then closes,
 * stays open, or goes on with a copy through NewRecord, using dts as a holding place. EditMode
 * steers these paths, so it has to be set before InitForm runs. CreateEditor makes an editor from
 * its class name.
 */
#include "forms/RootSet.h"
#include "forms/Utf8.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/RecordKeys.h"
#include "forms/TypeBase.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormMessages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace forms {

namespace {

bool isEditing(const db::DataSet& dataSet)
{
    return dataSet.state() == db::DataSetState::Edit || dataSet.state() == db::DataSetState::Insert;
}

// These two kinds show a read-only name beside a button, while the record stores the key. The name
// edit is not bound to the data set, so other code has to fill and clear it by hand.
bool hasNameEdit(const EditorInput& in)
{
    return in.kind == EditorInput::Linked || in.kind == EditorInput::Category;
}

// Enter in the edit clicks the button. Seen on the application before the
// form's keys move the focus on (filters installed later run first).
class EnterClicks : public QObject {
public:
    // The edit is the parent, so the filter is freed together with it and needs no other owner.
    EnterClicks(QLineEdit* edit, QPushButton* button) : QObject(edit), edit_(edit), button_(button)
    {
        qApp->installEventFilter(this);
    }
    ~EnterClicks() override
    {
        // qApp is null once the application object is gone, and an edit may be destroyed after
        // that.
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter sits on the application and sees events of other objects too, so whatever is
        // not a key press in this focused edit passes through untouched.
        if (watched != edit_ || event->type() != QEvent::KeyPress || !edit_->hasFocus())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        button_->click();
        // Returning true swallows the key. Otherwise Enter would both open the picker and move the
        // focus on.
        return true;
    }

private:
    QLineEdit* edit_;
    QPushButton* button_;
};

} // namespace

EditorInput edit(const char* caption, const char* field, const char* objectName)
{
    return {.kind = EditorInput::Edit, .caption = caption, .field = field, .objectName = objectName};
}

EditorInput check(const char* caption, const char* field, const char* objectName)
{
    return {.kind = EditorInput::Check, .caption = caption, .field = field, .objectName = objectName};
}

TfrmRootSet::TfrmRootSet(const RecordEditorSetup& setup, QWidget* owner) : TfrmRootSet(utf8(setup.formName), owner, setup)
{
    if (*setup.caption)
        setWindowTitle(utf8(setup.caption));
    // The loop walks Setup rather than the argument, because the click handlers made in
    // addSetupInput keep references to these elements. Setup.inputs must not be changed or
    // reallocated afterwards.
    for (const EditorInput& in : Setup.inputs)
        addSetupInput(in);
    // Allows 34 pixels per row plus 120 for the rest, rounding the rows up when two inputs share
    // one. Five inputs give 120 + 34 * 5 = 290 in one column, and (5 + 1) / 2 = 3 rows, so 222, in
    // two.
    resize(setup.width, 120 + 34 * ((static_cast<int>(setup.inputs.size()) + (setup.twoColumns ? 1 : 0))
                                    / (setup.twoColumns ? 2 : 1)));
}

TfrmRootSet::TfrmRootSet(const QString& formName, QWidget* owner) : TfrmRootSet(formName, owner, RecordEditorSetup{}) {}

TfrmRootSet::TfrmRootSet(const QString& formName, QWidget* owner, const RecordEditorSetup& setup)
    : TfrmRootDialog(formName, nullptr), Setup(setup)
{
    // The owner is recorded apart from the Qt parent, which stays null here. writeRecord later
    // sends its saved message to this owner.
    ui::setOwner(this, owner);

    // Both data sets start without a connection. InitForm and NewRecord assign it just before
    // opening them, when the request's connection is known.
    dtsBaseInfo = new db::DataSet(nullptr, this);
    dtsBaseInfo->setObjectName(QStringLiteral("dtsBaseInfo"));
    // The record is read through a list's template, text an operator may
    // have stored: it is read in a reading scope; the save writes apart.
    dtsBaseInfo->setReadingOnly(true);
    dts = new db::DataSet(nullptr, this);
    dts->setObjectName(QStringLiteral("dts"));

    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    bodyLayout = new QGridLayout(pnlBody);
    bodyLayout->setHorizontalSpacing(8);
    bodyLayout->setVerticalSpacing(8);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    suichkContinue = new QCheckBox(QStringLiteral("保留当前数据继续录入"), pnlBottom);
    suichkContinue->setObjectName(QStringLiteral("suichkContinue"));
    suibtSave = new QPushButton(QStringLiteral("保存[F5]"), pnlBottom);
    suibtSave->setObjectName(QStringLiteral("suibtSave"));
    suibtCancel = new QPushButton(QStringLiteral("取消[Esc]"), pnlBottom);
    suibtCancel->setObjectName(QStringLiteral("suibtCancel"));
    // A default button in a dialog is pressed by Enter, which here has to move between inputs
    // instead of saving or cancelling.
    for (QPushButton* button : {suibtSave, suibtCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->addWidget(suichkContinue);
    bottom->addStretch(1);
    bottom->addWidget(suibtSave);
    bottom->addWidget(suibtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlBody, 1);
    layout->addWidget(pnlBottom);

    connect(suibtSave, &QPushButton::clicked, this, &TfrmRootSet::suibtSaveClick);
    connect(suibtCancel, &QPushButton::clicked, this, &TfrmRootSet::suibtCancelClick);
}

void TfrmRootSet::keyPressEvent(QKeyEvent* event)
{
    // The controls leave F5 alone, so it reaches the editor from any of them.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        // Going through the button gives F5 the same checks as a click. In view mode the button is
        // disabled, so the key does nothing but still counts as handled.
        if (suibtSave->isEnabled())
            suibtSave->click();
        event->accept();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

TfrmRootSet::~TfrmRootSet() = default;

// ---- Body --------------------------------------------------------------------------

void TfrmRootSet::addInput(const QString& caption, QWidget* input)
{
    // One column: a row per input. Two: the inputs fill each row left to right.
    const int columns = Setup.twoColumns ? 2 : 1;
    // An input takes two grid columns, label then control. With two inputs per row, the fourth one
    // has nextBodyCell_ 3, so row 1 and column 2 for its label, and its control goes into column
    // 3.
    const int row = nextBodyCell_ / columns;
    const int column = 2 * (nextBodyCell_ % columns);
    input->setParent(pnlBody);
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, pnlBody);
        label->setBuddy(input);
        bodyLayout->addWidget(label, row, column, Qt::AlignRight | Qt::AlignVCenter);
    }
    bodyLayout->addWidget(input, row, column + 1);
    ++nextBodyCell_;
    // Remembers the input that gets the focus after a failed save and when entry continues with a
    // new record.
    if (!FirstInput)
        FirstInput = input;
}

void TfrmRootSet::addSetupInput(const EditorInput& in)
{
    switch (in.kind) {
    case EditorInput::Edit:
        addEdit(utf8(in.caption), utf8(in.field), in.objectName);
        break;
    case EditorInput::Check:
        addCheck(utf8(in.caption), utf8(in.field), in.objectName);
        break;
    case EditorInput::Linked:
    case EditorInput::Category: {
        auto* row = new QWidget;
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);   // as tall as its edit, like the rows beside it
        auto* name = new QLineEdit(row);
        name->setObjectName(utf8(in.objectName));
        name->setReadOnly(true);
        auto* button = new QPushButton(QStringLiteral("......."), row);
        // The first three letters of the object name are replaced, so edtKind gives a button named
        // btnKind.
        button->setObjectName(QStringLiteral("btn") + utf8(in.objectName).mid(3));
        button->setAutoDefault(false);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(name, 1);
        line->addWidget(button);
        addInput(utf8(in.caption), row);
        // The handler captures the setup element by reference, so that element has to live as long
        // as the button.
        connect(button, &QPushButton::clicked, this, [this, &in] { PickLinked(in); });
        if (in.enterPicks)
            new EnterClicks(name, button);
        if (in.kind == EditorInput::Category) {
            // A new record starts in the category its opener preset.
            const QString field = utf8(in.field);
            // DefaultTypeNo is read when a row is inserted, not here, so the opener may still set
            // it after construction.
            dtsBaseInfo->setAfterInsert(
                [this, field](db::DataSet& record) { record.fieldByName(field).setAsString(DefaultTypeNo); });
        }
        break;
    }
    case EditorInput::Choice: {
        auto* box = new QComboBox;
        box->setObjectName(utf8(in.objectName));
        box->addItems(in.items);
        addInput(utf8(in.caption), box);
        const QString field = utf8(in.field);
        // The activated signal comes from the operator's choice and not from setCurrentIndex, so
        // showChoices can display a record without putting it into editing. The stored value is
        // the item's position: picking the second item writes 1. Reordering the items would
        // therefore change the meaning of saved records.
        connect(box, &QComboBox::activated, this, [this, field](int index) {
            if (EditMode == ViewMode)
                return;
            ui::beginEditing(*dtsBaseInfo);
            dtsBaseInfo->fieldByName(field).setAsInteger(index);
        });
        break;
    }
    }
}

QLineEdit* TfrmRootSet::input(const QString& objectName) const
{
    // Finds the edit by object name and gives null when the body has none, so names in the setup's
    // inputs and checks must match.
    return pnlBody->findChild<QLineEdit*>(objectName);
}

// Writes the key into the record and the name into the edit that shows it. Several inputs on the
// same key field are all updated, and a field without such an input changes nothing.
void TfrmRootSet::SetLinked(const QString& keyField, const QString& key, const QString& name)
{
    for (const EditorInput& in : Setup.inputs) {
        if (!hasNameEdit(in) || keyField != QLatin1String(in.field))
            continue;
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(keyField).setAsString(key);
        input(utf8(in.objectName))->setText(name);
    }
}

void TfrmRootSet::PickLinked(const EditorInput& linked)
{
    // The pick buttons stay enabled in view mode, so the refusal has to happen here.
    if (EditMode == ViewMode)
        return;
    if (linked.kind == EditorInput::Category) {
        // The pointer owns the dialog until this block ends, which also frees a form that turns
        // out to be of another class.
        std::unique_ptr<QWidget> form(createForm(utf8(linked.dialogClass)));
        auto* dialog = qobject_cast<TfrmTypeBase*>(form.get());
        if (!dialog)
            return;
        ui::setOwner(dialog, this);
        dialog->ShowModal();
        // An empty PickedNo means nothing was picked, and the record keeps its earlier category.
        if (!dialog->PickedNo.isEmpty())
            SetLinked(utf8(linked.field), dialog->PickedNo, dialog->PickedName);
        return;
    }
    if (!linked.lookup)
        return;
    db::DataSet chosen;
    linked.lookup(connection(), utf8(linked.nameColumn), QString(), utf8(linked.extraWhere), chosen);
    // A lookup that leaves the set closed or without rows counts as no choice. The name is trimmed
    // for display below, but the key is passed on exactly as read.
    if (!chosen.isOpen() || chosen.isEmpty())
        return;
    SetLinked(utf8(linked.field), chosen.fieldByName(utf8(linked.field)).asString(),
              chosen.fieldByName(utf8(linked.nameColumn)).asString().trimmed());
}

void TfrmRootSet::showChoices()
{
    for (const EditorInput& in : Setup.inputs) {
        if (in.kind != EditorInput::Choice)
            continue;
        auto* box = pnlBody->findChild<QComboBox*>(utf8(in.objectName));
        const db::Field value = dtsBaseInfo->findField(utf8(in.field));
        // A missing field or an empty data set shows the first item, and so does a number outside
        // the list: with three items, 2 shows the last one and 3 falls back to 0. This changes the
        // display alone, not the record.
        const qint64 index = value.isValid() && !dtsBaseInfo->isEmpty() ? value.asInteger() : 0;
        box->setCurrentIndex(index >= 0 && index < box->count() ? static_cast<int>(index) : 0);
        box->setEnabled(EditMode != ViewMode);
    }
}

ui::DBEdit* TfrmRootSet::addEdit(const QString& caption, const QString& fieldName, const char* objectName)
{
    // Binds by field name while the data set is still closed; the value appears once InitForm
    // opens it. The control is returned so that a descendant can adjust it further.
    auto* edit = new ui::DBEdit(pnlBody);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setDataField(dtsBaseInfo, fieldName);
    addInput(caption, edit);
    return edit;
}

ui::DBCheckBox* TfrmRootSet::addCheck(const QString& caption, const QString& fieldName, const char* objectName,
                                      const QString& checkedValue, const QString& uncheckedValue)
{
    auto* box = new ui::DBCheckBox(caption, pnlBody);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setDataField(dtsBaseInfo, fieldName, checkedValue, uncheckedValue);
    // The box carries its own caption, so the label cell is left empty and the box lines up with
    // the other controls.
    addInput(QString(), box);
    return box;
}

// Gives an empty text for a closed or empty data set and for an unknown field, so callers can ask
// without testing first. CheckInputs then treats such a field as not filled in.
QString TfrmRootSet::fieldText(const QString& fieldName) const
{
    if (!dtsBaseInfo->isOpen() || dtsBaseInfo->isEmpty())
        return {};
    const db::Field field = dtsBaseInfo->findField(fieldName);
    return field.isValid() ? field.asString() : QString();
}

// ---- Showing ---------------------------------------------------------------------------

void TfrmRootSet::InitForm()
{
    TfrmRootDialog::InitForm();
    // Drops parameters left from before, since the branch for a new record binds none.
    dtsBaseInfo->parameters() = db::Parameters();
    // Both branches extend RecordSql in place. It has to arrive with a Where clause that can take
    // a further condition, and without one added by an earlier run.
    if (EditMode == ChangeMode || EditMode == ViewMode) {
        // The key is bound as text: a key such as '001' is found as it is.
        RecordSql += QStringLiteral(" And %1=:KeyValue").arg(KeyField);
        dtsBaseInfo->parameters().set(QStringLiteral("KeyValue"), KeyValue);
    } else {
        // The impossible condition returns no rows but still the columns, which is what a new
        // record needs.
        RecordSql += QStringLiteral(" and 1=2");
    }
    // Closed first, so that the open below works with the new connection, lock type and command
    // text.
    if (dtsBaseInfo->isOpen())
        dtsBaseInfo->close();
    dtsBaseInfo->setConnection(&connection());
    // Batch locking holds changes in the data set until writeRecord calls updateBatch, which lets
    // FormCloseQuery drop them with cancelBatch.
    dtsBaseInfo->setLockType(EditMode == ViewMode ? db::LockType::ReadOnly : db::LockType::BatchOptimistic);
    dtsBaseInfo->setCommandText(RecordSql);
    dtsBaseInfo->open();
    suibtSave->setEnabled(EditMode != ViewMode);
    EnableEditControls();
    // The name edits are not bound, so they are filled from the opened record here. A new record
    // has no category name to read yet and shows the preset DefaultTypeName.
    for (const EditorInput& in : Setup.inputs) {
        if (in.kind == EditorInput::Linked)
            input(utf8(in.objectName))->setText(fieldText(utf8(in.nameColumn)));
        else if (in.kind == EditorInput::Category)
            input(utf8(in.objectName))
                ->setText(EditMode == AddMode ? DefaultTypeName : fieldText(utf8(in.nameColumn)).trimmed());
    }
    if (EditMode == AddMode && !Setup.newRecordValues.empty()) {
        ui::beginEditing(*dtsBaseInfo);
        for (const auto& [column, value] : Setup.newRecordValues)
            dtsBaseInfo->fieldByName(utf8(column)).setAsString(utf8(value));
    }
    // Runs last, because the values set just above may belong to a field that a choice box shows.
    showChoices();
}

void TfrmRootSet::EnableEditControls()
{
    const bool enabled = EditMode != ViewMode;
    // The search covers the whole form, so the QCheckBox test takes in suichkContinue on the
    // bottom panel as well. Choice boxes are switched in showChoices, and the pick buttons stay
    // enabled.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<ui::DBEdit*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<ui::DBDateEdit*>(w)
            || qobject_cast<ui::DBMemo*>(w))
            w->setEnabled(enabled);
}

// ---- Saving -----------------------------------------------------------------------------

void TfrmRootSet::RunInTransaction(const std::function<void()>& work)
{
    db::Connection& db = connection();
    // A failure in the work or in the commit rolls back and is thrown again, so the caller still
    // learns of it and suibtSaveClick can show it.
    db.beginTrans();
    try {
        work();
        db.commitTrans();
    } catch (...) {
        db.rollbackTrans();
        throw;
    }
}

void TfrmRootSet::SaveRecord()
{
    if (Setup.transactional)
        RunInTransaction([this] { writeRecord(); });
    else
        writeRecord();
}

void TfrmRootSet::writeRecord()
{
    db::Field downLogNo = dtsBaseInfo->findField(QStringLiteral("DownLogNo"));
    // Tables with a DownLogNo column get a new highest number on each save: if the largest is 41,
    // this record takes 42. Setting it also puts the record into editing, so it is posted below
    // even when the operator changed nothing.
    if (downLogNo.isValid()) {
        ui::beginEditing(*dtsBaseInfo);
        downLogNo.setAsInteger(common::MaxOfField(connection(), RecordTable, QStringLiteral("DownLogNo")) + 1);
    }
    // The key is drawn at save time and not when the editor opens, so a cancelled entry uses none.
    // It replaces whatever the key field held, including a key copied by NewRecord.
    if (EditMode == AddMode) {
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(KeyField).setAsString(common::NextCode(connection(), RecordTable, KeyField, 6));
    }
    // post ends the editing of the row and updateBatch sends it to the database, in that order. A
    // record not being edited skips both, and its owner gets no message, but the log line below is
    // still written.
    if (isEditing(*dtsBaseInfo)) {
        dtsBaseInfo->post();
        dtsBaseInfo->updateBatch();
        ui::sendFormMessage(ui::ownerOf(this), ui::RecordSaved);
    }
    WriteUserLog(common::CurrentUserName,
                 (EditMode == AddMode ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + ModuleCaption);
}

bool TfrmRootSet::CheckInputs()
{
    // Comes before the checks, so a blank code that can be generated does not fail a check on the
    // same field.
    if (Setup.codeWidth > 0 && fieldText(utf8(Setup.codeField)).trimmed().isEmpty()) {
        const QString code = common::NextNumericCode(connection(), RecordTable, utf8(Setup.codeField), Setup.codeWidth);
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(utf8(Setup.codeField)).setAsString(code);
    }
    for (const EditorCheck& check : Setup.checks) {
        // A check that names an input tests the text on screen, which suits the unbound name
        // edits; otherwise the record's field is tested. Blanks alone count as empty. The first
        // failure is reported and ends the save.
        QLineEdit* box = *check.input ? input(utf8(check.input)) : nullptr;
        const QString text = box ? box->text() : fieldText(utf8(check.field));
        if (!text.trimmed().isEmpty())
            continue;
        common::ShowInfo(utf8(check.message));
        if (check.movesFocus && box)
            box->setFocus();
        return false;
    }
    return true;
}

void TfrmRootSet::FillDefaults()
{
    if (!Setup.stopFlagDefault)
        return;
    ui::beginEditing(*dtsBaseInfo);
    db::Field stop = dtsBaseInfo->fieldByName(QStringLiteral("StopFlag"));
    // Fills in a null flag and leaves a stored value such as 1 alone.
    if (stop.isNull())
        stop.setAsString(QStringLiteral("0"));
}

void TfrmRootSet::AfterNewRecord()
{
    for (const EditorInput& in : Setup.inputs)
        if (hasNameEdit(in))
            input(utf8(in.objectName))->clear();
    // The copied code would collide with the record just saved, and once it is blank CheckInputs
    // can draw the next one. The state is tested because NewRecord may return without having
    // inserted a row.
    if (Setup.emptyCodeOnContinue && dtsBaseInfo->state() == db::DataSetState::Insert)
        dtsBaseInfo->fieldByName(utf8(Setup.codeField)).clear();
    showChoices();
}

void TfrmRootSet::ShowSaveError(const std::exception& error)
{
    // The cast gives null for exceptions that are not database errors, and those fall through to
    // the general message with their own text.
    const auto* refused = dynamic_cast<const db::Error*>(&error);
    if (refused && refused->code() == db::ErrorCode::DuplicateKey)
        common::ShowError(QStringLiteral("保存失败，已存在相同编号"));
    else
        common::ShowError(QStringLiteral("保存失败：") + QString::fromUtf8(error.what()));
}

// Looks for an edit whose text its field did not accept. This has to come before CheckInputs,
// which may read the field and so would not see what the operator typed. A hidden edit is reported
// too but cannot take the focus.
bool TfrmRootSet::refuseUnstorableInputs()
{
    for (ui::DBEdit* box : findChildren<ui::DBEdit*>()) {
        if (!box->holdsRefusedText())
            continue;
        common::ShowInfo(QStringLiteral("%1的值“%2”无法保存，请重新输入！").arg(box->caption(), box->text()));
        if (box->isVisible())
            box->setFocus();
        return true;
    }
    return false;
}

void TfrmRootSet::suibtSaveClick()
{
    // The order matters: refused text first, then CheckInputs, which may itself write a generated
    // code into the record.
    if (!suibtSave->isEnabled() || refuseUnstorableInputs() || !CheckInputs())
        return;
    auto failed = [this](const std::function<void()>& show) {
        show();
        if (FirstInput)
            FirstInput->setFocus();
        // The failed save may have ended the editing already. Starting it again lets the operator
        // correct the values, and it makes the next save post and a close ask. An error here is
        // dropped, as the reason for the failure has just been shown.
        try {
            if (dtsBaseInfo->isOpen() && !dtsBaseInfo->isEmpty())
                ui::beginEditing(*dtsBaseInfo);
        } catch (const std::exception&) {
        }
    };
    try {
        FillDefaults();
        SaveRecord();
    } catch (const std::exception& error) {
        failed([&] { ShowSaveError(error); });
        return;
    }
    common::ShowInfo(QString::fromUtf8(Setup.savedMessage));
    // closesAfterSave outranks the check box, and staysOpen counts when entry does not continue.
    // With the box ticked and neither option set, the editor goes on with a new record; unticked,
    // it closes.
    if (suichkContinue->isChecked() && !Setup.closesAfterSave) {
        NewRecord();
        AfterNewRecord();
        if (FirstInput)
            FirstInput->setFocus();
    } else if (!Setup.staysOpen) {
        Close();
    }
}

void TfrmRootSet::NewRecord()
{
    // Without the mark no row is added and the saved record stays in the editor.
    if (common::OrganisationMark.isEmpty()) {
        common::ShowInfo(QStringLiteral("请先设置机构标志号！"));
        return;
    }
    KeyValue.clear();
    if (dts->isOpen())
        dts->close();
    dts->setConnection(&connection());
    dts->setLockType(db::LockType::BatchOptimistic);
    // Opens the table without rows to get an empty row of the same table. That row holds the saved
    // values while dtsBaseInfo moves to its new one, and is not posted here.
    dts->setCommandText(QStringLiteral("Select * from ") + RecordTable + QStringLiteral(" Where 1=2"));
    dts->open();
    dts->append();
    common::CopyFieldValues(*dtsBaseInfo, *dts);
    if (!dtsBaseInfo->isOpen())
        dtsBaseInfo->open();
    // Appending starts a blank row, so the values come back from dts afterwards. Switching to
    // AddMode makes the next save draw a new key, even if the editor was opened to change a
    // record.
    if (dtsBaseInfo->state() != db::DataSetState::Insert) {
        dtsBaseInfo->append();
        EditMode = AddMode;
    }
    common::CopyFieldValues(*dts, *dtsBaseInfo);
}

void TfrmRootSet::suibtCancelClick()
{
    Close();
}

// ---- Closing ------------------------------------------------------------------------------

bool TfrmRootSet::FormCloseQuery()
{
    // Nothing is asked without a row in editing. After a successful save the post has ended the
    // editing, so the editor closes without a question.
    if (!dtsBaseInfo->isOpen() || !isEditing(*dtsBaseInfo) || dtsBaseInfo->isEmpty())
        return true;
    // No is the preset answer, and anything other than Yes keeps the editor open with its changes.
    if (ui::ask(QStringLiteral("询问"), QStringLiteral("基本资料未保存,是否要退出吗？"), ui::MessageIcon::Question,
                ui::MessageButtons::YesNo, ui::Answer::No) != ui::Answer::Yes)
        return false;
    // The focus leaves the current input first, so whatever that input does on losing it happens
    // before cancelBatch drops the changes.
    ui::FormKeys::moveFocus(this, true);
    dtsBaseInfo->cancelBatch();
    return true;
}

} // namespace forms

namespace forms {

// Gives null for an empty name or a registered class that cannot be created, so callers must test
// the result. A form of another class is a programming error: it is deleted, as nobody else holds
// it, and an exception is thrown.
TfrmRootSet* CreateEditor(const QString& className, QWidget* owner)
{
    if (className.isEmpty())
        return nullptr;
    const FormClass* formClass = findFormClass(className);
    if (formClass && !formClass->create)
        return nullptr;   // not built yet: no editor, as a list or picker without one
    QWidget* form = createForm(className);
    auto* editor = qobject_cast<TfrmRootSet*>(form);
    if (!editor) {
        delete form;
        throw std::logic_error(("no record editor " + className).toStdString());
    }
    ui::setOwner(editor, owner);
    return editor;
}

} // namespace forms
