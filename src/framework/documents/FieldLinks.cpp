/*
 * Keeps input widgets and the fields of the master's current row in step, both ways. Signals of
 * the data set lead to refresh, which runs show on the linked inputs; an edit by the user leads to
 * store, which writes the field. Both raise showing_, so a change made by one does not set off the
 * other. The field name is read from the widget's property at each pass, so link sets it before
 * anything else.
 */
#include "framework/documents/FieldLinks.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace framework {

namespace {
const char* const DataFieldProperty = "DataField";
}

FieldLinks::FieldLinks(db::DataSet* master, QObject* parent) : QObject(parent), master_(master)
{
    connect(master_, &db::DataSet::reset, this, &FieldLinks::refresh);
    connect(master_, &db::DataSet::currentRowChanged, this, &FieldLinks::refresh);
    connect(master_, &db::DataSet::fieldChanged, this, &FieldLinks::refresh);
    connect(master_, &db::DataSet::rowInserted, this, &FieldLinks::refresh);
    connect(master_, &db::DataSet::rowRemoved, this, &FieldLinks::refresh);
    connect(master_, &db::DataSet::stateChanged, this, &FieldLinks::refresh);
}

bool FieldLinks::isDataAware(const QWidget* input)
{
    return input && input->property(DataFieldProperty).isValid();
}

void FieldLinks::link(QWidget* input, const QString& fieldName)
{
    input->setProperty(DataFieldProperty, fieldName);
    inputs_.push_back(input);
    if (auto* edit = qobject_cast<QLineEdit*>(input)) {
        // Line edits and check boxes use signals that Qt sends for user input alone. The date and
        // memo signals also fire when show sets a value, and there showing_ stops the echo.
        connect(edit, &QLineEdit::textEdited, this, [this, input] { store(input); });
    } else if (auto* date = qobject_cast<ui::DateEdit*>(input)) {
        connect(date, &QDateEdit::dateChanged, this, [this, input] { store(input); });
    } else if (auto* box = qobject_cast<QCheckBox*>(input)) {
        connect(box, &QCheckBox::clicked, this, [this, input] { store(input); });
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(input)) {
        connect(memo, &QPlainTextEdit::textChanged, this, [this, input] { store(input); });
    }
    show(input);
}

void FieldLinks::refresh()
{
    for (QWidget* input : inputs_)
        show(input);
}

void FieldLinks::show(QWidget* input)
{
    // While store writes a field, the refresh this may cause ends here, so the text being typed is
    // not replaced.
    if (showing_)
        return;
    showing_ = true;
    const QString name = input->property(DataFieldProperty).toString();
    // Stays invalid when the master is closed or empty, which blanks the text, clears the date and
    // unchecks the box.
    db::Field field;
    if (master_->isOpen() && !master_->isEmpty())
        field = master_->findField(name);
    const bool dated = field.isValid() && field.type() == db::FieldType::DateTime;
    // A date field is shown without its time: 5 March 2024 14:30 gives 2024-03-05.
    const QString text = !field.isValid() ? QString()
        : dated && !field.isNull() ? field.asDateTime().date().toString(QStringLiteral("yyyy-MM-dd"))
                                   : field.asString();
    if (auto* edit = qobject_cast<QLineEdit*>(input)) {
        // Setting the same text again would still move the cursor to the end.
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto* date = qobject_cast<ui::DateEdit*>(input)) {
        date->setDateOrNull(field.isValid() ? field.asDateTime().date() : QDate());
    } else if (auto* box = qobject_cast<QCheckBox*>(input)) {
        box->setChecked(field.isValid() && field.asBoolean());
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(input)) {
        if (memo->toPlainText() != text)
            memo->setPlainText(text);
    }
    showing_ = false;
}

void FieldLinks::store(QWidget* input)
{
    if (showing_ || !master_->isOpen() || master_->isEmpty())
        return;
    db::Field field = master_->findField(input->property(DataFieldProperty).toString());
    if (!field.isValid())
        return;
    showing_ = true;
    if (auto* edit = qobject_cast<QLineEdit*>(input))
        field.setAsString(edit->text());
    else if (auto* date = qobject_cast<ui::DateEdit*>(input))
        field.setValue(date->isNull() ? db::Value() : db::Value(date->dateOrNull()));
    else if (auto* box = qobject_cast<QCheckBox*>(input))
        field.setAsBoolean(box->isChecked());
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(input))
        field.setAsString(memo->toPlainText());
    showing_ = false;
}

} // namespace framework
