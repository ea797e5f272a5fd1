/*
 * Ties a line edit, a memo, a date box and a check box each to one field at a dataset's cursor.
 * setDataField goes through bindField, which connects the dataset's signals to refresh; refresh
 * copies the field into the control. Input goes the other way through write and writeField, which
 * starts an edit of the record first. Both directions set updating_, so a change does not come
 * back as a new one. The line edit also tracks typing in progress, since a number field may have
 * to refuse the text and return to its earlier value.
 */
#include "platform/ui/DataControls.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/ui/DataBinding.h"
#include "platform/ui/NumberEdit.h"

#include <QLabel>
#include <utility>

namespace ui {

db::Field boundField(db::DataSet* dataSet, const QString& fieldName)
{
    if (!dataSet || !dataSet->isOpen() || dataSet->isEmpty())
        return {};
    return dataSet->findField(fieldName);
}

void beginEditing(db::DataSet& dataSet)
{
    // An edit already running is kept, so successive keys go into the same one. An empty dataset
    // has no row to edit and gets a new one.
    const db::DataSetState state = dataSet.state();
    if (state == db::DataSetState::Edit || state == db::DataSetState::Insert)
        return;
    if (dataSet.isEmpty())
        dataSet.append();
    else
        dataSet.edit();
}

// ---- DBEdit ---------------------------------------------------------------------

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent)
{
    // textEdited comes from the user's typing only, not from setText in refresh.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!typing_) {
            typing_ = true;
            // Taken at the first key, because later keys may already overwrite the field. On an
            // empty dataset there is no field yet and the value is a null one.
            const db::Field field = boundField(dataSet_, fieldName_);
            valueBeforeTyping_ = field.isValid() ? field.value() : db::Value();
        }
        // Text a number field cannot take stays in the box, unwritten, until
        // the user has finished: then it is refused.
        if (const NumberKind kind = numberKind(); kind != NumberKind::None && !isNumberText(text, kind == NumberKind::Integer)) {
            refused_ = true;
            return;
        }
        if (!writesWhenFinished_)
            write(text);
    });
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::finished);
}

QString DBEdit::caption() const
{
    if (!caption_.isEmpty())
        return caption_;
    // The label whose buddy is this box names it, without the mnemonic sign and the colon:
    // "&Price:" gives "Price". Without such a label the field name serves.
    if (const QWidget* top = window())
        for (const QLabel* label : top->findChildren<QLabel*>())
            if (label->buddy() == this)
                return label->text().remove(QLatin1Char('&')).remove(QChar(0xFF1A)).remove(QLatin1Char(':')).trimmed();
    return fieldName_;
}

DBEdit::NumberKind DBEdit::numberKind() const
{
    const db::Field field = boundField(dataSet_, fieldName_);
    // On an empty dataset the kind is unknown, so the first key is not checked as a number; it is
    // left to the field to refuse it when written.
    if (!field.isValid())
        return NumberKind::None;
    if (field.type() == db::FieldType::Integer)
        return NumberKind::Integer;
    return field.type() == db::FieldType::Float ? NumberKind::Decimal : NumberKind::None;
}

void DBEdit::finished()
{
    // Cleared before the checks, so that an editingFinished arriving again while they run does not
    // count as typed.
    const bool typed = std::exchange(typing_, false);
    // The order matters: typed text is checked even in a box that writes every key, before
    // writesWhenFinished_ ends the matter for it.
    if (isReadOnly() || (typed && refusesAsNoNumber(text())) || !writesWhenFinished_)
        return;
    // Leaving the box with its text unchanged must not put the record into editing.
    const db::Field field = boundField(dataSet_, fieldName_);
    if (field.isValid() && field.asString() == text())
        return;
    // Writing here would append a row to an empty dataset just because the user passed through an
    // empty box.
    if (!field.isValid() && text().isEmpty())
        return;
    // Typed text was checked above; this catches text that came into the box without typing.
    if (refusesAsNoNumber(text()))
        return;
    write(text());
    // The dataset's signals were ignored during the write, so the box is refreshed here; if the
    // field refused the text, its old value shows again.
    refresh();
}

void DBEdit::finishTyping()
{
    if (typing_)
        finished();
}

// Ends the typing without a message and without writing. In an integer box that writes every key,
// typing "12a" has written "1" and then "12", so the box goes back to "12", not to the value
// before the typing.
void DBEdit::discardTyping()
{
    if (!typing_)
        return;
    typing_ = false;
    refused_ = false;
    // The box shows its field again (a box that writes every key has
    // written what is valid of it already).
    const db::Field field = boundField(dataSet_, fieldName_);
    const QString shown = field.isValid() ? field.asString() : QString();
    if (shown != text()) {
        updating_ = true;
        setText(shown);
        updating_ = false;
    }
}

void DBEdit::setDataField(db::DataSet* dataSet, const QString& fieldName)
{
    bindField(this, dataSet_, fieldName_, dataSet, fieldName, &DBEdit::refresh);
}

// True when the text was no number and has been replaced. Say the field held 5 and "12a" was typed
// key by key: the field is at 12 by then, and is set back to 5 from valueBeforeTyping_. writeField
// suppresses the refresh that would follow, hence the call at the end.
bool DBEdit::refusesAsNoNumber(const QString& text)
{
    const NumberKind kind = numberKind();
    if (kind == NumberKind::None || isNumberText(text, kind == NumberKind::Integer))
        return false;
    const db::Field field = boundField(dataSet_, fieldName_);
    acceptNumberText(text, kind == NumberKind::Integer, caption());
    // The field goes back to what it held before the typing began.
    if (field.asString() != valueBeforeTyping_.toString())
        writeField(dataSet_, fieldName_, updating_, [&](db::Field f) { f.setValue(valueBeforeTyping_); });
    refused_ = false;
    refresh();
    return true;
}

void DBEdit::refresh()
{
    if (updating_)
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    // The plain text is kept while the box has the focus. With the format "0.00", 3.5 is shown as
    // "3.5" during input and as "3.50" when a refresh finds the focus elsewhere.
    QString shown = field.isValid() ? field.asString() : QString();
    // A number shows its column's decimal places, as the grid does.
    if (field.isValid() && !field.isNull() && !hasFocus()
        && (field.type() == db::FieldType::Float || field.type() == db::FieldType::Integer)
        && !field.displayFormat().isEmpty() && !db::isMaskFormat(field.displayFormat()))
        shown = field.displayText();
    // Setting the same text again would move the cursor and lose the undo history.
    if (shown != text()) {
        updating_ = true;
        setText(shown);
        // A value longer than the box shows its beginning, not its end,
        // unless it is being typed.
        if (!hasFocus())
            setCursorPosition(0);
        updating_ = false;
        refused_ = false;
    }
}

void DBEdit::write(const QString& value)
{
    // Text the field cannot take (a number too big for its column) stays in
    // the box and is not written.
    refused_ = !writeField(dataSet_, fieldName_, updating_, [&](db::Field field) { field.setAsString(value); });
}

// ---- DBMemo ---------------------------------------------------------------------------

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    // Unlike a line edit's textEdited, textChanged is also sent for setPlainText. The updating_
    // flag set in refresh makes writeField return early then; without it, merely moving to another
    // record would start an edit.
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::write);
}

void DBMemo::setDataField(db::DataSet* dataSet, const QString& fieldName)
{
    bindField(this, dataSet_, fieldName_, dataSet, fieldName, &DBMemo::refresh);
}

void DBMemo::refresh()
{
    if (updating_)
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    const QString shown = field.isValid() ? field.asString() : QString();
    if (shown != toPlainText()) {
        updating_ = true;
        setPlainText(shown);
        updating_ = false;
    }
}

void DBMemo::write()
{
    if (!isReadOnly())
        writeField(dataSet_, fieldName_, updating_, [&](db::Field field) { field.setAsString(toPlainText()); });
}

// ---- DBDateEdit ---------------------------------------------------------------------------

DBDateEdit::DBDateEdit(QWidget* parent) : DateEdit(parent)
{
    // Done before connecting, so the initial empty date does not reach write.
    setNull();
    connect(this, &QDateEdit::dateChanged, this, &DBDateEdit::write);
}

void DBDateEdit::setDataField(db::DataSet* dataSet, const QString& fieldName)
{
    bindField(this, dataSet_, fieldName_, dataSet, fieldName, &DBDateEdit::refresh);
}

void DBDateEdit::refresh()
{
    if (updating_)
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    // Only the day is shown. A time in the field is lost once another day is chosen, as write
    // stores midnight: 14:30 becomes 00:00 on the new day.
    const QDate shown = field.isValid() && !field.isNull() ? field.asDateTime().date() : QDate();
    if (shown != dateOrNull()) {
        updating_ = true;
        setDateOrNull(shown);
        updating_ = false;
    }
}

void DBDateEdit::write()
{
    if (isReadOnly())
        return;
    const bool written = writeField(dataSet_, fieldName_, updating_, [&](db::Field field) {
        if (isNull())
            field.clear();
        else
            field.setAsDateTime(QDateTime(date(), QTime(0, 0)));
    });
    // The field did not take the date, so the box goes back to what it holds.
    if (!written)
        refresh();
}

// ---- DBCheckBox ---------------------------------------------------------------------

DBCheckBox::DBCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::write);
}

void DBCheckBox::setDataField(db::DataSet* dataSet, const QString& fieldName, const QString& checkedValue,
                              const QString& uncheckedValue)
{
    // Set before bindField, whose closing refresh already compares the field with them.
    checkedValue_ = checkedValue;
    uncheckedValue_ = uncheckedValue;
    bindField(this, dataSet_, fieldName_, dataSet, fieldName, &DBCheckBox::refresh);
}

void DBCheckBox::refresh()
{
    if (updating_)
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    bool ticked = false;
    if (field.isValid() && !field.isNull()) {
        // A boolean field is compared by meaning, not by text. With a checked value of "1" or
        // "true" in any case, true ticks the box; with any other, such as "0", false ticks it.
        if (field.type() == db::FieldType::Boolean)
            ticked = field.asBoolean() == (checkedValue_ == QLatin1String("1")
                                           || checkedValue_.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        else
            ticked = field.asString().trimmed() == checkedValue_;
    }
    updating_ = true;
    setChecked(ticked);
    updating_ = false;
}

void DBCheckBox::write(bool checked)
{
    // The click has already changed the tick, so a refused write has to put it back.
    if (!writeField(dataSet_, fieldName_, updating_,
                    [&](db::Field field) { field.setAsString(checked ? checkedValue_ : uncheckedValue_); }))
        refresh();
}

} // namespace ui
