/*
 * Runs an inspection document: it fills lines from a source order or from ticked stock, and keeps
 * a line's inspection fields consistent while the user types. Handlers bound when the detail
 * dataset opens send a changed column to RecalcLineAmounts or VerdictChange, which read the
 * current row into an InspectionLine, apply the family's rules and write back the fields that
 * differ. Both fills tidy the existing lines, judge each new line by the same rules, append it and
 * pad the grid. Handlers are detached while a rule or a fill writes, so that those writes start no
 * further recalculation.
 */
#include "warehouse/inspection/ZJCheck.h"
#include "common/Text.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "warehouse/inspection/SelectZJStore.h"

#include <QPushButton>

namespace inspection {

namespace {

using common::qs;

// The line columns of the inspection fields.
struct FieldName {
    LineField field;
    const char* column;
};
// This table serves three uses: finding the rule field for a changed column, binding the handlers,
// and listing the columns to mute while a rule writes. A field added here takes part in all three.
const FieldName FieldNames[] = {
    {LineField::Kind, "CGQtycheck"},       {LineField::Sample, "CJQuantity"},       {LineField::AcceptRate, "CGYSRate"},
    {LineField::RejectRate, "CGJSRate"},   {LineField::Bad, "badQty"},              {LineField::Qualified, "QualifiedQty"},
    {LineField::Unqualified, "UnQualifiedQty"}, {LineField::Quantity, "Quantity"}, {LineField::Verdict, "QtyCheckOK"},
    {LineField::Handling, "IsLose"},
};

std::optional<LineField> lineFieldOf(const QString& column)
{
    // Case is ignored, so a dataset that spells the column CGQtyCheck still finds the entry
    // CGQtycheck.
    for (const FieldName& f : FieldNames)
        if (column.compare(QLatin1String(f.column), Qt::CaseInsensitive) == 0)
            return f.field;
    return std::nullopt;
}

QStringList inspectionColumns()
{
    QStringList out;
    for (const FieldName& f : FieldNames)
        out << qs(f.column);
    // LoseName is no rule field, but writeLine sets it together with IsLose, so its handler has to
    // be muted as well.
    return out << qs("LoseName");
}

const QStringList GoodsColumns = {qs("GoodsNo"),  qs("GoodsCode"), qs("GoodsName"), qs("BarCode"),    qs("Model"),
                                  qs("BaseUnit"), qs("SmallUnit"), qs("BigUnit"),   qs("BigUnitQty"), qs("SmallUnitQty")};

// The columns a fill writes, whose handlers stay quiet meanwhile.
QStringList filledColumns()
{
    return GoodsColumns + inspectionColumns() + QStringList{qs("UnitQuantity"), qs("Unit")};
}

db::Value optional(const std::optional<double>& v)
{
    // An unset number becomes an empty value rather than 0, which keeps "no sample" apart from "a
    // sample of 0".
    return v ? db::Value(*v) : db::Value();
}

std::optional<double> optionalOf(db::DataSet& set, const char* name)
{
    // A column the dataset lacks and a column that is null both give no value, so the rules see
    // the same thing in either case.
    const db::Field f = set.findField(qs(name));
    if (!f.isValid() || f.isNull())
        return std::nullopt;
    return f.asFloat();
}

// A filled line's inspection fields, from the quantity sent to the handling
// (with its word when the inspection has words); the quantity bounds and the
// qualified and unqualified quantities only where the line has a limit.
void writeFilledFields(db::DataSet& d, const InspectionLine& l, bool withLimit, const QStringList& handlingWords)
{
    d.setIfPresent(qs("Quantity"), l.quantity);
    if (withLimit) {
        d.setIfPresent(qs("OldQty"), l.oldQty);
        d.setIfPresent(qs("QualifiedQty"), l.qualified);
        d.setIfPresent(qs("UnQualifiedQty"), l.unqualified);
    }
    d.setIfPresent(qs("CGQtycheck"), l.kind);
    d.setIfPresent(qs("CJQuantity"), optional(l.sample));
    d.setIfPresent(qs("CGYSRate"), optional(l.acceptRate));
    d.setIfPresent(qs("CGJSRate"), optional(l.rejectRate));
    d.setIfPresent(qs("QtyCheckOK"), l.passed);
    d.setIfPresent(qs("IsLose"), l.handling);
    // QStringList::value gives an empty string for an index outside the list, so a handling
    // without a word clears the name instead of failing.
    if (!handlingWords.isEmpty())
        d.setIfPresent(qs("LoseName"), handlingWords.value(l.handling));
}

} // namespace

// The base is initialised before inspection_, so setup.bill is read before the setup is moved
// away.
TfrmZJCheck::TfrmZJCheck(InspectionSetup setup)
    : TfrmRootOrderBill(setup.bill), inspection_(std::move(setup))
{
    btAA->hide();
    // An empty finder name marks the stock inspection; btBBClick makes the same test to choose
    // between the stock picker and an order finder.
    btBB->setText(inspection_.source.finder.isEmpty() ? QStringLiteral("选仓库商品") : QStringLiteral("选订单"));
    btBB->show();
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
}

void TfrmZJCheck::LoadGridLayout(ui::DataGrid* grid, const QString& dataNo)
{
    // The base loads the layout first, because the pick lists are added to the columns it
    // produced.
    TfrmRootOrderBill::LoadGridLayout(grid, dataNo);
    if (grid != dbgDetail)
        return;
    std::vector<ui::GridColumn> columns = grid->columnsInViewOrder();
    // Read before the columns are replaced and set again afterwards, so the number of frozen
    // columns survives the exchange.
    const int frozen = grid->frozenColumns();
    for (ui::GridColumn& c : columns) {
        if (c.fieldName.compare(qs("CGQtyCheck"), Qt::CaseInsensitive) == 0)
            c.pickList = {FullInspection, SampleInspection};
        if (c.fieldName.compare(qs("LoseName"), Qt::CaseInsensitive) == 0)
            c.pickList = inspection_.handlingWords;
    }
    grid->setColumns(std::move(columns));
    grid->setFrozenColumns(frozen);
}

void TfrmZJCheck::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    bindInspectionHandlers();
}

void TfrmZJCheck::bindInspectionHandlers()
{
    for (const FieldName& f : FieldNames) {
        // In the sales family a changed verdict or handling goes through the general field rule
        // like the other columns; the other families send these two to VerdictChange.
        const bool verdict = f.field == LineField::Verdict || f.field == LineField::Handling;
        if (verdict && inspection_.rules != RuleFamily::Sales)
            lineHandlers->bind(qs(f.column), qs("VerdictChange"), [this](db::Field field) { VerdictChange(field); });
        else
            lineHandlers->bind(qs(f.column), qs("RecalcLineAmounts"), [this](db::Field field) { RecalcLineAmounts(field); });
    }
    lineHandlers->bind(qs("LoseName"), qs("LoseNameChange"), [this](db::Field field) { LoseNameChange(field); });
}

void TfrmZJCheck::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    // The rules come first. When they refuse, the lot check is skipped and errorText keeps their
    // message.
    if (refuseByRules(master, lines, errorText))
        return;
    if (const common::LotCheck lots = common::CheckLotNumbers(lines, qs("LotNo"), qs("GoodsName")); !lots.ok)
        refuseInput(errorText, lots.message);
}

void TfrmZJCheck::ReverseDocument(db::DataSet&, db::DataSet&, QString&) {}

// ---- Lines -------------------------------------------------------------------------------------------------

InspectionLine TfrmZJCheck::readLine()
{
    // Reads the row the cursor stands on. Where the kind, verdict or handling column is absent,
    // the InspectionLine default remains.
    db::DataSet& d = *dtsDetail;
    InspectionLine l;
    if (const db::Field kind = d.findField(qs("CGQtycheck")); kind.isValid())
        l.kind = kind.asString().trimmed();
    l.quantity = d.number(qs("Quantity"));
    l.oldQty = d.number(qs("OldQty"));
    l.sample = optionalOf(d, "CJQuantity");
    l.acceptRate = optionalOf(d, "CGYSRate");
    l.rejectRate = optionalOf(d, "CGJSRate");
    l.bad = optionalOf(d, "badQty");
    l.qualified = d.number(qs("QualifiedQty"));
    l.unqualified = d.number(qs("UnQualifiedQty"));
    if (const db::Field ok = d.findField(qs("QtyCheckOK")); ok.isValid())
        l.passed = ok.asBoolean();
    if (const db::Field lose = d.findField(qs("IsLose")); lose.isValid())
        l.handling = int(lose.asInteger());
    return l;
}

// Expects the cursor still on the row that gave the before state, since the values go to the
// current row. Kind and oldQty are not written back, so a rule's change to them would not reach
// the dataset.
void TfrmZJCheck::writeLine(const InspectionLine& before, const InspectionLine& after)
{
    // Returning here keeps an unchanged line from being put into edit state.
    if (before == after)
        return;
    db::DataSet& d = *dtsDetail;
    ui::beginEditing(d);
    if (after.quantity != before.quantity)
        d.setIfPresent(qs("Quantity"), after.quantity);
    if (after.sample != before.sample)
        d.setIfPresent(qs("CJQuantity"), optional(after.sample));
    if (after.acceptRate != before.acceptRate)
        d.setIfPresent(qs("CGYSRate"), optional(after.acceptRate));
    if (after.rejectRate != before.rejectRate)
        d.setIfPresent(qs("CGJSRate"), optional(after.rejectRate));
    if (after.bad != before.bad)
        d.setIfPresent(qs("badQty"), optional(after.bad));
    if (after.qualified != before.qualified)
        d.setIfPresent(qs("QualifiedQty"), after.qualified);
    if (after.unqualified != before.unqualified)
        d.setIfPresent(qs("UnQualifiedQty"), after.unqualified);
    if (after.passed != before.passed)
        d.setIfPresent(qs("QtyCheckOK"), after.passed);
    if (after.handling != before.handling) {
        // The number and its word are written together so that the two columns cannot drift apart.
        d.setIfPresent(qs("IsLose"), after.handling);
        if (!inspection_.handlingWords.isEmpty())
            d.setIfPresent(qs("LoseName"), inspection_.handlingWords.value(after.handling));
    }
}

// Splits the work by column. An inspection column other than Quantity runs the inspection rule
// alone, a column outside the table runs the base arithmetic alone, and Quantity runs both.
void TfrmZJCheck::RecalcLineAmounts(db::Field field)
{
    const std::optional<LineField> changed = lineFieldOf(field.name());
    // The line arithmetic first, for the fields it serves.
    if (!changed || *changed == LineField::Quantity)
        TfrmRootOrderBill::RecalcLineAmounts(field);
    if (!changed)
        return;
    framework::FieldHandlers::Detached quiet(*lineHandlers, inspectionColumns());
    // Read after the base arithmetic, so that for Quantity the rule works on what that step left
    // in the row.
    const InspectionLine before = readLine();
    const RuleResult result = applyFieldRule(inspection_.rules, *changed, before);
    // Messages appear before the write-back, so the row still holds the typed value while the user
    // reads them.
    for (const QString& message : result.messages)
        common::ShowInfo(message);
    writeLine(before, result.line);
}

void TfrmZJCheck::VerdictChange(db::Field field)
{
    const std::optional<LineField> changed = lineFieldOf(field.name());
    if (!changed)
        return;
    framework::FieldHandlers::Detached quiet(*lineHandlers, inspectionColumns());
    const InspectionLine before = readLine();
    writeLine(before, verdictChange(inspection_.rules, *changed, before));
}

// Turns the chosen word into its position in handlingWords and then runs the rule as if IsLose had
// been typed. In the stock inspection 报损 stands at position 1, so IsLose becomes 1; on a passed
// line the rule then puts it back to 0. A word not in the list changes nothing.
void TfrmZJCheck::LoseNameChange(db::Field field)
{
    const int handling = int(inspection_.handlingWords.indexOf(field.asString()));
    if (handling < 0)
        return;
    {
        // IsLose is muted for this one write, because its handler would otherwise run the rule
        // here and the call below would run it again.
        framework::FieldHandlers::Detached quiet(*lineHandlers, {qs("IsLose")});
        dtsDetail->setIfPresent(qs("IsLose"), handling);
    }
    const db::Field lose = dtsDetail->findField(qs("IsLose"));
    if (lose.isValid())
        inspection_.rules == RuleFamily::Sales ? RecalcLineAmounts(lose) : VerdictChange(lose);
}

// ---- Picking the source ------------------------------------------------------------------------------------

void TfrmZJCheck::btBBClick()
{
    // Lines can be picked only while the document is new or being edited.
    if (EditMode != framework::NewMode && EditMode != framework::EditingMode)
        return;
    const LineSource& source = inspection_.source;
    if (source.finder.isEmpty()) {
        pickStock();
        return;
    }
    const std::unique_ptr<framework::TfrmRootSelectOrder> finder = framework::createFinder(source.finder, this);
    if (!finder)
        return;
    finder->WorkOn(connection());
    finder->ConditionText.clear();
    finder->MainCondition = source.mainCondition;
    finder->DetailCondition = source.detailCondition;
    finder->ShowModal();
    const QString number = finder->SelectedOrderNo;
    if (number.isEmpty())
        return;
    // An order already on the document is refused before anything is touched. If the lines have no
    // such column, the index is negative and the scan is skipped.
    const int column = dtsDetail->fieldIndex(source.orderColumn);
    for (int row = 0; column >= 0 && row < dtsDetail->rowCount(); ++row)
        if (dtsDetail->value(row, column).toString() == number) {
            common::ShowInfo(QStringLiteral("该单已选过！"));
            return;
        }
    FillInspectionLines(number);
}

// The callback receives the dataset on the freshly appended row, and the row is posted before the
// next one is appended.
void TfrmZJCheck::appendLine(const std::function<void(db::DataSet&)>& fill)
{
    dtsDetail->append();
    fill(*dtsDetail);
    dtsDetail->post();
}

void TfrmZJCheck::keepFilledLines(bool dropAll)
{
    db::DataSet& lines = *dtsDetail;
    if (lines.state() != db::DataSetState::Browse)
        lines.post();
    common::DeleteEmptyRows(lines, setup().lineKeyField);
    if (dropAll)
        common::DeleteAllRows(lines);
    // The new lines go on from the last line kept.
    LastSerialNo = int(common::MaxIntInColumn(lines, qs("SerialNo")));
}

InspectionLine TfrmZJCheck::judgedAsFilled(InspectionLine l, int handling) const
{
    // The verdict rule may set a handling of its own, so the wanted handling is assigned after it
    // and the handling rule then works out the consequences.
    l = verdictChange(inspection_.rules, LineField::Verdict, l);
    l.handling = handling;
    return verdictChange(inspection_.rules, LineField::Handling, l);
}

void TfrmZJCheck::FillInspectionLines(const QString& orderNo)
{
    const LineSource& source = inspection_.source;
    db::DataSet& lines = *dtsDetail;
    {
        // Lives until the end of this block, so the handlers are attached again before the cursor
        // moves to the first line.
        framework::FieldHandlers::Detached quiet(*lineHandlers, filledColumns());
        keepFilledLines(source.replacesLines);
        if (!source.headerColumn.isEmpty() || !source.memo.isEmpty()) {
            ui::beginEditing(*dtsMain);
            if (!source.headerColumn.isEmpty())
                dtsMain->setIfPresent(source.headerColumn, orderNo);
            // The order number replaces %1 in the memo; for production, picking SC2 gives
            // 由生产订单《SC2》生成.
            if (!source.memo.isEmpty())
                dtsMain->setIfPresent(qs("Memo"), source.memo.arg(orderNo));
        }
        db::DataSet query(&connection());
        query.setLockType(db::LockType::ReadOnly);
        query.setCommandText(source.linesSql);
        query.parameters().set(qs("OrderNo"), orderNo);
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            InspectionLine l;
            l.kind = query.fieldByName(qs("Kind")).asString().trimmed();
            l.quantity = query.fieldByName(qs("SendQty")).asFloat();
            l.oldQty = l.quantity;
            // Sample and rates are filled for sampled lines only; for other kinds they stay unset
            // and are written as empty.
            if (l.kind == SampleInspection) {
                l.sample = query.fieldByName(qs("SampleQty")).asFloat();
                l.acceptRate = query.fieldByName(qs("AcceptRate")).asFloat();
                l.rejectRate = query.fieldByName(qs("RejectRate")).asFloat();
            }
            // Until someone inspects it, the whole quantity counts as unqualified. This is just
            // the starting value, which the judging below may replace.
            if (source.limitsSend)
                l.unqualified = l.quantity;
            l = judgedAsFilled(l, source.filledHandling);
            appendLine([&](db::DataSet& d) {
                for (const QString& column : GoodsColumns)
                    d.setIfPresent(column, query.fieldByName(column).value());
                writeFilledFields(d, l, source.limitsSend, inspection_.handlingWords);
                // Keeps the link to the source order line. The duplicate check in btBBClick
                // compares this order column.
                d.setIfPresent(source.orderColumn, query.fieldByName(qs("OrderNo")).value());
                d.setIfPresent(source.serialColumn, query.fieldByName(qs("SerialNo")).value());
            });
        }
        common::PadRows(lines, 20);
    }
    lines.first();
}

void TfrmZJCheck::FillStockLines(db::DataSet& picked)
{
    db::DataSet& lines = *dtsDetail;
    framework::FieldHandlers::Detached quiet(*lineHandlers, filledColumns());
    keepFilledLines(false);
    const int goodsColumn = lines.fieldIndex(qs("GoodsNo"));
    // Without a btSelect column the picked rows all count as ticked.
    const db::Field ticked = picked.findField(qs("btSelect"));
    for (picked.first(); !picked.eof(); picked.next()) {
        if (ticked.isValid() && !ticked.asBoolean())
            continue;
        const QString goods = picked.fieldByName(qs("GoodsNo")).asString();
        bool present = false;
        // The search covers lines appended earlier in this loop too, so goods occurring twice in
        // the picked rows give one line and one message.
        for (int row = 0; row < lines.rowCount() && !present; ++row)
            present = lines.value(row, goodsColumn).toString() == goods;
        if (present) {
            common::ShowInfo(picked.fieldByName(qs("GoodsCode")).asString() + QStringLiteral(" 已选择"));
            continue;
        }
        InspectionLine l;
        l.kind = picked.fieldByName(qs("KCQtycheck")).asString().trimmed();
        l.quantity = picked.fieldByName(qs("Quantity")).asFloat();
        if (l.kind == SampleInspection) {
            // The sample starts as the whole stock quantity: 40 in stock gives a sample of 40.
            l.sample = l.quantity;
            l.acceptRate = picked.fieldByName(qs("KCYSRate")).asFloat();
            l.rejectRate = picked.fieldByName(qs("KCJSRate")).asFloat();
        }
        l = judgedAsFilled(l, 0);
        appendLine([&](db::DataSet& d) {
            // The picked rows may lack some goods columns, so each is looked up first; the order
            // query is expected to supply them all.
            for (const QString& column : GoodsColumns)
                if (picked.findField(column).isValid())
                    d.setIfPresent(column, picked.fieldByName(column).value());
            // With no send limit, OldQty and the qualified and unqualified quantities are left
            // unwritten.
            writeFilledFields(d, l, false, inspection_.handlingWords);
        });
    }
    common::PadRows(lines, 20);
}

void TfrmZJCheck::pickStock()
{
    const QString store = dtsMain->findField(qs("StoreNo")).isValid() ? dtsMain->findField(qs("StoreNo")).asString() : QString();
    // A store number of blanks counts as no store.
    if (store.trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择仓库"));
        return;
    }
    // The picker is a local object and its dataset goes with it, so the ticked rows are taken over
    // before this function returns.
    TfrmSelectZJStore picker(this);
    picker.WorkOn(connection());
    picker.PresetStoreNo = store;
    picker.ShowModal();
    // Whatever closed it, the ticked rows are taken.
    if (picker.dtsSelect->isOpen()) {
        // Leaving by a way other than 选择 can leave the last tick in an unposted edit; posting it
        // makes that row count.
        if (picker.dtsSelect->state() != db::DataSetState::Browse)
            picker.dtsSelect->post();
        FillStockLines(*picker.dtsSelect);
    }
}

} // namespace inspection
