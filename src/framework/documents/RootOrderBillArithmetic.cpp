// The line arithmetic of the line-editing base: a typed figure, a unit
// converted or chosen, each through the rules of the line's goods.

#include "framework/documents/RootOrderBill.h"

#include "common/Messages.h"
#include "framework/documents/RootOrderBillParts.h"
#include "framework/documents/lines/LinePrices.h"
#include "masterdata/lookups/SelectUnit.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <optional>

namespace framework {

using namespace billparts;

namespace {

// Recalculates a goods line when one of its figures or its unit changes. The handlers for amounts,
// tax and payments share one path: the line's figures are read, worked through the rules of its
// goods, and written back with any messages. A unit change takes the same steps, after a picker or
// by plain conversion. These columns are both what starts the arithmetic and what it writes, so
// their handlers are detached during a write. The rules are kept by goods number and shared with
// the goods fill.
const QStringList AmountFields = {qs("Quantity"),  qs("UnitQuantity"), qs("UnitPrice"), qs("OrigPrice"),
                                  qs("Price"),     qs("Discount"),     qs("TaxRate"),   qs("TaxAmount"),
                                  qs("BuyAmount"), qs("SaleAmount"),   qs("Amount"),    qs("CKPrice")};

} // namespace

// ---- Line arithmetic ---------------------------------------------------------------------------------------

const LineRules& TfrmRootOrderBill::currentLineRules()
{
    const QString goods = lines().findField(qs("GoodsNo")).value().toString();
    // Rules are read once per goods number and then reused. A line filled from its goods finds
    // them here already, since that fill stores the rules from the row it read.
    if (const auto held = typedRules_.find(goods); held != typedRules_.end())
        return held->second;
    return typedRules_.emplace(goods, ReadLineRules(connection(), billSetup_.lineRules, goods)).first->second;
}

void TfrmRootOrderBill::BindAmountHandlers()
{
    // A typed cost price keeps the cost amount at Quantity x CKPrice.
    for (const char* name : {"Quantity", "OrigPrice", "UnitQuantity", "UnitPrice", "Price", "Discount", "BuyAmount",
                             "SaleAmount", "Amount", "CKPrice"})
        bindLineHandler(QString::fromLatin1(name), qs("RecalcLineAmounts"), &TfrmRootOrderBill::RecalcLineAmounts);
    for (const char* name : {"TaxRate", "TaxAmount"})
        bindLineHandler(QString::fromLatin1(name), qs("RecalcLineTax"), &TfrmRootOrderBill::RecalcLineTax);
}

void TfrmRootOrderBill::applyLineEdit(const LineFigures& before, const LineEdit& edit)
{
    // The figures are written whatever the messages say: an error is shown but does not hold back
    // the write.
    writeLineFigures(lines(), before, edit.after);
    for (const LineMessage& m : edit.messages) {
        if (m.kind == LineMessage::Kind::Error)
            common::ShowError(m.text);
        else
            common::ShowInfo(m.text);
    }
}

void TfrmRootOrderBill::applyTypedField(db::Field field, const QStringList& detached)
{
    // The column name decides which figure was typed; a column that is no line figure changes
    // nothing.
    const std::optional<LineField> typed = lineFieldOfColumn(field.name());
    if (!typed)
        return;
    db::Connection::OneLook once(connection());
    // Without this a typed Quantity that changes Amount would set off Amount's own handler, and
    // the line would be worked out again from a half-written state.
    FieldHandlers::Detached quiet(handlers(), detached);
    // The grid is told the line's new figures once, not each of them.
    db::DataSet::ChangesHeld held(lines());
    const LineFigures before = readLineFigures(lines());
    applyLineEdit(before, applyEdit(before, *typed, field.asFloat(), currentLineRules()));
}

void TfrmRootOrderBill::RecalcLineAmounts(db::Field field)
{
    applyTypedField(field, AmountFields);
}

void TfrmRootOrderBill::RecalcLineTax(db::Field field)
{
    applyTypedField(field, AmountFields);
}

void TfrmRootOrderBill::RecalcPaymentLine(db::Field field)
{
    applyTypedField(field, {qs("NowCollated"), qs("Adjust")});
}

void TfrmRootOrderBill::ConvertUnit(db::Field)
{
    const QString goods = lines().findField(qs("GoodsNo")).value().toString();
    // Unit is detached along with the amounts, so nothing written here can start another
    // conversion.
    FieldHandlers::Detached quiet(handlers(), AmountFields + QStringList{qs("Unit")});
    db::DataSet::ChangesHeld held(lines());
    const LineFigures before = readLineFigures(lines());
    writeLineFigures(lines(), before, convertUnit(before, ReadGoodsUnits(connection(), goods)));
}

void TfrmRootOrderBill::ApplyUnitChange(db::Field)
{
    // The picker writes Unit itself, which would otherwise call this handler again while it is
    // still running.
    FieldHandlers::Detached quiet(handlers(), {qs("Unit")});
    const QString goods = lines().findField(qs("GoodsNo")).value().toString();
    const std::optional<GoodsUnits> units = ReadGoodsUnits(connection(), goods);
    if (!units)
        return;
    // Nothing chosen: the line goes by the unit it holds, as typed.
    const QString unit = PickLineUnit(*units);
    FieldHandlers::Detached amounts(handlers(), AmountFields);
    // A copy, so that the units just read serve this change without altering the rules kept for
    // the goods.
    LineRules rules = currentLineRules();
    rules.units = units;
    // Held only once the picker has closed, so the hold covers just the arithmetic's writes.
    db::DataSet::ChangesHeld held(lines());
    const LineFigures before = readLineFigures(lines());
    applyLineEdit(before, applyUnitChoice(before, unit, rules));
}

QString TfrmRootOrderBill::PickLineUnit(const GoodsUnits& units)
{
    masterdata::TfrmSelectUnit picker(this);
    picker.WorkOn(connection());
    for (const QString& unit : unitChoices(units))
        picker.AppendUnit(unit);
    // The picker opens on the unit the line has now.
    picker.dtsUnit->locate(qs("UnitName"), lines().findField(qs("Unit")).value());
    picker.ShowModal();
    if (picker.Selected) {
        ui::beginEditing(lines());
        lines().fieldByName(qs("Unit")).setAsString(picker.SelectedUnit);
    }
    return lines().findField(qs("Unit")).value().toString();
}

} // namespace framework
