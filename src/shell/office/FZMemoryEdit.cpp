/*
 * Edits one memo whose two moments are each split over a date box and a time box. Those four boxes
 * are not bound to the record: InitForm writes them through showMoment, and FillDefaults joins
 * them again through moment and stores the result. CheckInputs stands between the two, refusing a
 * due time that cannot be read and a change to a memo that is not the operator's own. The text and
 * the done mark are tied to their fields directly.
 */
#include "shell/office/FZMemoryEdit.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "shell/office/TextBinding.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace office {

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

// The date box and the time box as one moment; invalid when the date does not
// convert (an empty time is midnight).
QDateTime moment(const QLineEdit* date, const QLineEdit* time)
{
    // The time is tried with seconds and then without: "2024-05-06" and "08:30" fail the first
    // format, pass the second and give 08:30:00 on that day.
    const QDate day = QDate::fromString(date->text().trimmed(), DateFormat);
    if (!day.isValid())
        return {};
    QTime at = QTime::fromString(time->text().trimmed(), TimeFormat);
    if (!at.isValid())
        at = QTime::fromString(time->text().trimmed(), QStringLiteral("HH:mm"));
    if (!at.isValid()) {
        // Only an empty time box counts as midnight. Text that fits neither format makes the whole
        // moment invalid, so a typing mistake is not stored as 00:00.
        if (!time->text().trimmed().isEmpty())
            return {};
        at = QTime(0, 0);
    }
    return QDateTime(day, at);
}

// The reverse of moment: it writes both boxes in the formats that moment reads, and an invalid
// value empties both.
void showMoment(QLineEdit* date, QLineEdit* time, const QDateTime& value)
{
    date->setText(value.isValid() ? value.toString(DateFormat) : QString());
    time->setText(value.isValid() ? value.toString(TimeFormat) : QString());
}

QLineEdit* box(const char* name, int width)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(width);
    return edit;
}

QWidget* pair(QLineEdit* date, QLineEdit* time)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(date);
    layout->addWidget(time);
    layout->addStretch(1);
    return row;
}

} // namespace

TfrmFZMemoryEdit::TfrmFZMemoryEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmFZMemoryEdit"), owner)
{
    setWindowTitle(QStringLiteral("备忘录编辑"));
    edtMemoryDate = box("edtMemoryDate", 100);
    edtMemoryTime = box("edtMemoryTime", 80);
    edtExcutDate = box("edtExcutDate", 100);
    edtExcutTime = box("edtExcutTime", 80);
    addInput(QStringLiteral("备忘时间"), pair(edtMemoryDate, edtMemoryTime));
    addInput(QStringLiteral("执行时间"), pair(edtExcutDate, edtExcutTime));
    memMemoryContent = new QPlainTextEdit;
    memMemoryContent->setObjectName(QStringLiteral("memMemoryContent"));
    addInput(QStringLiteral("备忘内容"), memMemoryContent);
    bindText(memMemoryContent, dtsBaseInfo, QStringLiteral("MemoryContent"));
    chkExcuteFlag = addCheck(QStringLiteral("已执行"), QStringLiteral("ExcuteFlag"), "chkExcuteFlag");
    suichkContinue->setChecked(false);
    suichkContinue->setVisible(false);
    FirstInput = memMemoryContent;
    resize(480, 340);
}

void TfrmFZMemoryEdit::InitForm()
{
    TfrmRootSet::InitForm();
    memMemoryContent->setPlainText(fieldText(QStringLiteral("MemoryContent")));
    memMemoryContent->setReadOnly(EditMode == ViewMode);
    for (QLineEdit* edit : {edtMemoryDate, edtMemoryTime, edtExcutDate, edtExcutTime})
        edit->setReadOnly(EditMode == ViewMode);
    // A new memo has no stored moments to show, so it returns before the fields are read. The time
    // of writing is filled with the server's clock, and the due time is left empty on purpose:
    // CheckInputs then makes the operator enter one.
    if (EditMode == AddMode) {
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(QStringLiteral("Operator")).setAsString(common::CurrentUserName);
        showMoment(edtMemoryDate, edtMemoryTime, common::GetServerTime(connection()));
        showMoment(edtExcutDate, edtExcutTime, {});
        return;
    }
    // A missing or null field becomes an invalid QDateTime, which showMoment turns into empty
    // boxes.
    const db::Field written = dtsBaseInfo->findField(QStringLiteral("MemoryDate"));
    const db::Field due = dtsBaseInfo->findField(QStringLiteral("ExcutDate"));
    showMoment(edtMemoryDate, edtMemoryTime, written.isValid() && !written.isNull() ? written.asDateTime() : QDateTime());
    showMoment(edtExcutDate, edtExcutTime, due.isValid() && !due.isNull() ? due.asDateTime() : QDateTime());
}

bool TfrmFZMemoryEdit::CheckInputs()
{
    // Catches an empty date as well as a date or time that does not parse. The time of writing is
    // not checked here.
    if (!moment(edtExcutDate, edtExcutTime).isValid()) {
        common::ShowInfo(QStringLiteral("请输入执行时间！"));
        edtExcutDate->setFocus();
        return false;
    }
    if (EditMode == ChangeMode) {
        // The memo must still be the operator's own as the database holds it.
        db::DataSet memo(&connection());
        memo.setLockType(db::LockType::ReadOnly);
        memo.setCommandText(QStringLiteral("Select Operator From FZMemory Where FZMemoryNo=:FZMemoryNo"));
        memo.parameters().set(QStringLiteral("FZMemoryNo"), KeyValue);
        memo.open();
        // A memo deleted in the meantime is refused like a stranger's. There is no exception for
        // administrators, unlike with the notices.
        if (memo.isEmpty() || memo.field(0).asString().trimmed() != common::CurrentUserName.trimmed()) {
            common::ShowInfo(QStringLiteral("只能修改本人的备忘录！"));
            return false;
        }
    }
    return true;
}

void TfrmFZMemoryEdit::FillDefaults()
{
    ui::beginEditing(*dtsBaseInfo);
    const QDateTime written = moment(edtMemoryDate, edtMemoryTime);
    // An unreadable time of writing leaves MemoryDate as the record has it. The due time below
    // needs no such test, as CheckInputs refuses an invalid one.
    if (written.isValid())
        dtsBaseInfo->fieldByName(QStringLiteral("MemoryDate")).setAsDateTime(written);
    dtsBaseInfo->fieldByName(QStringLiteral("ExcutDate")).setAsDateTime(moment(edtExcutDate, edtExcutTime));
    // A done mark that was never touched is null; it is stored as false, so the field holds a
    // definite answer.
    if (dtsBaseInfo->fieldByName(QStringLiteral("ExcuteFlag")).isNull())
        dtsBaseInfo->fieldByName(QStringLiteral("ExcuteFlag")).setAsBoolean(false);
}

void TfrmFZMemoryEdit::ShowSaveError(const std::exception&)
{
    common::ShowError(QStringLiteral("保存失败"));
}

} // namespace office
