#include "platform/ui/DataControls.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/ui/DataBinding.h"

namespace ui {

db::Field boundField(db::DataSet* dataSet, const QString& fieldName)
{
    if (!dataSet || !dataSet->isOpen() || dataSet->isEmpty())
        return {};
    return dataSet->findField(fieldName);
}

void beginEditing(db::DataSet& dataSet)
{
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
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!writesWhenFinished_)
            write(text);
    });
    connect(this, &QLineEdit::editingFinished, this, &DBEdit::finished);
}

void DBEdit::finished()
{
    if (!writesWhenFinished_ || isReadOnly())
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    if (field.isValid() && field.asString() == text())
        return;
    if (!field.isValid() && text().isEmpty())
        return;
    write(text());
    refresh();
}

void DBEdit::setDataField(db::DataSet* dataSet, const QString& fieldName)
{
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    fieldName_ = fieldName;
    if (dataSet)
        followDataSet(this, dataSet, &DBEdit::refresh);
    refresh();
}

void DBEdit::refresh()
{
    if (updating_)
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    QString shown = field.isValid() ? field.asString() : QString();
    // A number shows its column's decimal places, as the grid does.
    if (field.isValid() && !field.isNull() && !hasFocus()
        && (field.type() == db::FieldType::Float || field.type() == db::FieldType::Integer)
        && !field.displayFormat().isEmpty() && !db::isMaskFormat(field.displayFormat()))
        shown = field.displayText();
    if (shown != text()) {
        updating_ = true;
        setText(shown);
        updating_ = false;
    }
}

void DBEdit::write(const QString& value)
{
    if (!dataSet_ || !dataSet_->isOpen() || updating_)
        return;
    updating_ = true;
    try {
        beginEditing(*dataSet_);
        db::Field field = dataSet_->findField(fieldName_);
        if (field.isValid())
            field.setAsString(value);
    } catch (...) {
        // Text the field cannot take (letters in a number) stays in the box
        // and is not written.
    }
    updating_ = false;
}

// ---- DBMemo ---------------------------------------------------------------------------

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::write);
}

void DBMemo::setDataField(db::DataSet* dataSet, const QString& fieldName)
{
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    fieldName_ = fieldName;
    if (dataSet)
        followDataSet(this, dataSet, &DBMemo::refresh);
    refresh();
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
    if (!dataSet_ || !dataSet_->isOpen() || updating_ || isReadOnly())
        return;
    updating_ = true;
    try {
        beginEditing(*dataSet_);
        db::Field field = dataSet_->findField(fieldName_);
        if (field.isValid())
            field.setAsString(toPlainText());
    } catch (...) {
    }
    updating_ = false;
}

// ---- DBDateEdit ---------------------------------------------------------------------------

DBDateEdit::DBDateEdit(QWidget* parent) : DateEdit(parent)
{
    setNull();
    connect(this, &QDateEdit::dateChanged, this, &DBDateEdit::write);
}

void DBDateEdit::setDataField(db::DataSet* dataSet, const QString& fieldName)
{
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    fieldName_ = fieldName;
    if (dataSet)
        followDataSet(this, dataSet, &DBDateEdit::refresh);
    refresh();
}

void DBDateEdit::refresh()
{
    if (updating_)
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    const QDate shown = field.isValid() && !field.isNull() ? field.asDateTime().date() : QDate();
    if (shown != dateOrNull()) {
        updating_ = true;
        setDateOrNull(shown);
        updating_ = false;
    }
}

void DBDateEdit::write()
{
    if (!dataSet_ || !dataSet_->isOpen() || updating_ || isReadOnly())
        return;
    updating_ = true;
    try {
        beginEditing(*dataSet_);
        db::Field field = dataSet_->findField(fieldName_);
        if (field.isValid()) {
            if (isNull())
                field.clear();
            else
                field.setAsDateTime(QDateTime(date(), QTime(0, 0)));
        }
    } catch (...) {
        updating_ = false;
        refresh();
        return;
    }
    updating_ = false;
}

// ---- DBCheckBox ---------------------------------------------------------------------

DBCheckBox::DBCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::write);
}

void DBCheckBox::setDataField(db::DataSet* dataSet, const QString& fieldName, const QString& checkedValue,
                              const QString& uncheckedValue)
{
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    fieldName_ = fieldName;
    checkedValue_ = checkedValue;
    uncheckedValue_ = uncheckedValue;
    if (dataSet)
        followDataSet(this, dataSet, &DBCheckBox::refresh);
    refresh();
}

void DBCheckBox::refresh()
{
    if (updating_)
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    bool ticked = false;
    if (field.isValid() && !field.isNull()) {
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
    if (!dataSet_ || !dataSet_->isOpen() || updating_)
        return;
    updating_ = true;
    try {
        beginEditing(*dataSet_);
        db::Field field = dataSet_->findField(fieldName_);
        if (field.isValid())
            field.setAsString(checked ? checkedValue_ : uncheckedValue_);
    } catch (...) {
        updating_ = false;
        refresh();
        return;
    }
    updating_ = false;
}

} // namespace ui
