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
    // No lines are at hand here, so the master fills both places. Header rules never read the
    // second set, because HasLine belongs to the Lines group and is skipped.
    return validationRefusal(master, master, focus, RuleGroup::Header);
}

// Rules run in setup order and the first that fails decides the message; an empty result means
// none failed. The focus is written only when the failing rule moves it, so callers set it to null
// first.
QString TfrmRootOrderBill::validationRefusal(db::DataSet& master, db::DataSet& lines, QWidget*& focus,
                                             RuleGroup group) const
{
    const bool shown = master.isOpen() && !master.isEmpty();
    // With a closed or empty master every field reads as empty, so Filled fails, and so does
    // DiffersFrom, as two empty texts are equal.
    const auto text = [&](const QString& field) { return shown ? master.text(field) : QString(); };
    const QString orderDate = QStringLiteral("OrderDate");
    for (const ValidationRule& rule : setup().validation) {
        const bool onLines = rule.test == ValidationRule::Test::HasLine;
        const bool onDate = !onLines && rule.field.compare(orderDate, Qt::CaseInsensitive) == 0;
        // Each rule falls in one group; a DiffersFrom rule is sorted by its first field, not by
        // the one it is compared with.
        const RuleGroup own = onLines ? RuleGroup::Lines : onDate ? RuleGroup::OrderDate : RuleGroup::Header;
        if (group != RuleGroup::All && group != own)
            continue;
        bool fails = false;
        switch (rule.test) {
        case ValidationRule::Test::Filled: fails = text(rule.field).isEmpty(); break;
        case ValidationRule::Test::DiffersFrom: fails = text(rule.field) == text(rule.other); break;
        case ValidationRule::Test::HasLine:
            // The order matters: rows are searched only in an open set that has some. Without a
            // field, one row of any content is enough.
            fails = !lines.isOpen() || lines.isEmpty() || (!rule.field.isEmpty() && !anyLineWith(lines, rule.field));
            break;
        }
        if (!fails)
            continue;
        if (rule.movesFocus) {
            const QString input = rule.focus.isEmpty() ? rule.field : rule.focus;
            focus = input.compare(orderDate, Qt::CaseInsensitive) == 0 ? static_cast<QWidget*>(dbOrderDate)
                                                                        : headerInput(input);
        }
        return rule.message;
    }
    return {};
}

// True means refused; when the rules pass, errorText keeps what it held.
bool TfrmRootOrderBill::refuseByRules(db::DataSet& master, db::DataSet& lines, QString& errorText, RuleGroup group)
{
    QWidget* focus = nullptr;
    const QString text = validationRefusal(master, lines, focus, group);
    if (text.isEmpty())
        return false;
    refuseInput(errorText, text, focus);
    return true;
}

void TfrmRootOrderBill::refuseInput(QString& errorText, const QString& text, const QString& field)
{
    common::ShowError(text);
    errorText = text;
    // A disabled or unknown input leaves the focus where it is; the message is given either way.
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
    // A column that is not found (negative index) ends the loop at once and counts as no line.
    // Blanks alone do not count as filled, but a "0" does.
    for (int row = 0; column >= 0 && row < lines.rowCount(); ++row)
        if (!lines.value(row, column).toString().trimmed().isEmpty())
            return true;
    return false;
}

} // namespace framework
