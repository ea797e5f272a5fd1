// The header rules of the line-editing base and how a refusal is shown.

#include "framework/documents/RootOrderBill.h"

#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

namespace framework {

// ---- Validation ----------------------------------------------------------------------------------------------

ui::DBEdit* TfrmRootOrderBill::headerInput(const QString& field) const
{
    for (ui::DBEdit* edit : headerInputs)
        if (edit->dataField().compare(field, Qt::CaseInsensitive) == 0)
            return edit;
    return nullptr;
}

QString TfrmRootOrderBill::validationRefusal(db::DataSet& master, QWidget*& focus) const
{
    const bool shown = master.isOpen() && !master.isEmpty();
    const auto text = [&](const QString& field) {
        const db::Field f = shown ? master.findField(field) : db::Field();
        return f.isValid() ? f.asString().trimmed() : QString();
    };
    for (const ValidationRule& rule : setup().validation) {
        const QString value = text(rule.field);
        const bool fails = rule.test == ValidationRule::Test::Filled ? value.isEmpty() : value == text(rule.other);
        if (fails) {
            focus = headerInput(rule.focus.isEmpty() ? rule.field : rule.focus);
            return rule.message;
        }
    }
    return {};
}

void TfrmRootOrderBill::refuseInput(QString& errorText, const QString& text, const QString& field)
{
    common::ShowError(text);
    errorText = text;
    if (QWidget* input = field.isEmpty() ? nullptr : headerInput(field))
        if (input->isEnabled())
            input->setFocus();
}

void TfrmRootOrderBill::refuseInput(QString& errorText, const QString& text, QWidget* focus)
{
    common::ShowError(text);
    errorText = text;
    if (focus)
        focus->setFocus();
}

bool TfrmRootOrderBill::anyLineWith(db::DataSet& lines, const QString& field)
{
    const int column = lines.fieldIndex(field);
    for (int row = 0; column >= 0 && row < lines.rowCount(); ++row)
        if (!lines.value(row, column).toString().trimmed().isEmpty())
            return true;
    return false;
}

} // namespace framework
