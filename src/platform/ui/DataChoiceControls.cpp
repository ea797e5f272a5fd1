/*
 * Ties radio buttons and a drop-down list to one field of a dataset's current record. setDataField
 * drops the old dataset's signals and connects the new one's to refresh, which turns the field's
 * value into a checked button or a list row. A user's choice goes the other way, through write and
 * the local writeField, and refresh then shows what the field really holds. During both, updating_
 * keeps signals from starting a second round.
 */
#include "platform/ui/DataChoiceControls.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataBinding.h"
#include "platform/ui/DataControls.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QRadioButton>

namespace ui {

namespace {

// Writes the text into the bound field, starting an edit; false when the
// field cannot take it.
bool writeField(db::DataSet* dataSet, const QString& fieldName, const QString& value)
{
    if (!dataSet || !dataSet->isOpen())
        return false;
    try {
        beginEditing(*dataSet);
        db::Field field = dataSet->findField(fieldName);
        if (!field.isValid())
            return false;
        // An empty choice clears the field instead of storing an empty text.
        if (value.isEmpty())
            field.clear();
        else
            field.setAsString(value);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// ---- DBRadioGroup ----------------------------------------------------------------

DBRadioGroup::DBRadioGroup(const QString& caption, const QStringList& items, const QStringList& values, QWidget* parent)
    : QGroupBox(caption, parent), values_(values)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(QStringLiteral("rb%1").arg(i));
        buttons_.push_back(button);
        layout->addWidget(button);
        // clicked comes from the user only, so setChecked in refresh does not write.
        connect(button, &QRadioButton::clicked, this, [this, i] { write(i); });
    }
    layout->addStretch(1);
}

void DBRadioGroup::setDataField(db::DataSet* dataSet, const QString& fieldName)
{
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    fieldName_ = fieldName;
    if (dataSet)
        followDataSet(this, dataSet, &DBRadioGroup::refresh);
    refresh();
}

int DBRadioGroup::itemIndex() const
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked())
            return int(i);
    return -1;
}

void DBRadioGroup::refresh()
{
    if (updating_)
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    // With values "0" and "1", a field holding "1 " is trimmed and gives index 1; a null field or
    // an unknown value gives -1, no button.
    const int index = field.isValid() && !field.isNull() ? values_.indexOf(field.asString().trimmed()) : -1;
    updating_ = true;
    // Qt does not let the checked button of an exclusive group be unchecked, so exclusion is
    // lifted while the buttons are set; otherwise the old choice would stay when the index is -1.
    for (QRadioButton* b : buttons_)
        b->setAutoExclusive(false);
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(int(i) == index);
    for (QRadioButton* b : buttons_)
        b->setAutoExclusive(true);
    updating_ = false;
}

void DBRadioGroup::write(int index)
{
    if (updating_ || index < 0 || index >= values_.size())
        return;
    // The dataset's signals during the write are ignored, so refresh has to be called afterwards.
    // If the field refused the value, that moves the check back to the field's own button, and no
    // clicked signal goes out.
    updating_ = true;
    const bool written = writeField(dataSet_, fieldName_, values_[index]);
    updating_ = false;
    refresh();
    if (written)
        emit clicked(index);
}

// ---- DBLookupCombo -----------------------------------------------------------------

DBLookupCombo::DBLookupCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    addItem(QString(), QString());
    // activated is sent for a user's choice, not for setCurrentIndex, so showing a record writes
    // nothing.
    connect(this, &QComboBox::activated, this, &DBLookupCombo::write);
}

void DBLookupCombo::setDataField(db::DataSet* dataSet, const QString& fieldName)
{
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    fieldName_ = fieldName;
    if (dataSet)
        followDataSet(this, dataSet, &DBLookupCombo::refresh);
    refresh();
}

void DBLookupCombo::setRows(const std::vector<std::pair<QString, QString>>& rows)
{
    updating_ = true;
    clear();
    addItem(QString(), QString());
    for (const auto& [key, text] : rows)
        addItem(text, key);
    updating_ = false;
    // Clearing the list lost the current row; the field's key is looked up again among the new
    // rows.
    refresh();
}

void DBLookupCombo::refresh()
{
    if (updating_)
        return;
    const db::Field field = boundField(dataSet_, fieldName_);
    const QString key = field.isValid() && !field.isNull() ? field.asString() : QString();
    // Row 0 is the empty choice, used for a null field and for a key that findData does not find
    // (-1). Keys are compared untrimmed.
    const int index = key.isEmpty() ? 0 : findData(key);
    updating_ = true;
    setCurrentIndex(index < 0 ? 0 : index);
    updating_ = false;
}

void DBLookupCombo::showPopup()
{
    if (!readOnly_)
        QComboBox::showPopup();
}

void DBLookupCombo::keyPressEvent(QKeyEvent* event)
{
    if (readOnly_)
        event->ignore();
    else
        QComboBox::keyPressEvent(event);
}

void DBLookupCombo::wheelEvent(QWheelEvent* event)
{
    // An ignored event goes on to the parent, so a scroll area around a read-only box still
    // scrolls.
    if (readOnly_)
        event->ignore();
    else
        QComboBox::wheelEvent(event);
}

void DBLookupCombo::write(int index)
{
    // Should a choice get past the blocked popup, keys and wheel, the box returns to the field's
    // row.
    if (readOnly_) {
        refresh();
        return;
    }
    if (updating_ || index < 0)
        return;
    updating_ = true;
    // Row 0 carries an empty key, so choosing it clears the field.
    writeField(dataSet_, fieldName_, itemData(index).toString());
    updating_ = false;
    refresh();
}

} // namespace ui
