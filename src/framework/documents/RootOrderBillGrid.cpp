// The lines grid of the line-editing base: its columns laid out with their
// buttons and pick lists, and what its edit button and a double click do.

#include "framework/documents/RootOrderBill.h"

#include "framework/documents/RootOrderBillParts.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"

#include <optional>

namespace framework {

using namespace billparts;

// ---- Grid layout -------------------------------------------------------------------------------------------

namespace {

// Whether a line's goods or employee code or name, committed again as it
// stands, still wants looking up: the line holds no record of that code or
// name (nothing was found when it was first typed, or its record now has
// another). A line holding that very record keeps what the clerk made of it.
bool lineLacksRecordOf(db::Connection& connection, db::DataSet& lines, int row, int field)
{
    // Lays out the lines grid and answers its edit button and double click. The layout loaded by
    // the base class gains buttons and pick lists, and the editable lookup columns are bound to
    // the handlers that resolve them. The clicks mostly just clear a field and leave the lookup to
    // the handler bound to it; lot numbers open their picker directly. A flag in the bill's setup
    // switches between the full set of columns and the one for goods and process lines.
    static const struct {
        const char* table;
        const char* key;
        const char* code;
        const char* name;
    } kinds[] = {{"JBGoods", "GoodsNo", "GoodsCode", "GoodsName"},
                 {"JBEmployee", "EmployeeNo", "EmployeeCode", "EmployeeName"}};
    const QString column = lines.field(field).name();
    const QString typed = lines.value(row, field).toString().trimmed();
    for (const auto& kind : kinds) {
        const bool code = column.compare(QLatin1String(kind.code), Qt::CaseInsensitive) == 0;
        if (!code && column.compare(QLatin1String(kind.name), Qt::CaseInsensitive) != 0)
            continue;
        const int key = lines.fieldIndex(QString::fromLatin1(kind.key));
        // A blank cell, or a line set without the key column, gives nothing to look up.
        if (key < 0 || typed.isEmpty())
            return false;
        const QString held = lines.value(row, key).toString().trimmed();
        // Text without a key means the earlier lookup found nothing, so it is tried again.
        if (held.isEmpty())
            return true;
        db::Parameters params;
        params.set(qs("No"), held);
        const std::optional<db::Result> record = db::query(
            connection,
            qs("Select %1 From %2 Where %3=:No")
                .arg(QString::fromLatin1(code ? kind.code : kind.name), QString::fromLatin1(kind.table), QString::fromLatin1(kind.key)),
            &params);
        // A failed read or a vanished record counts as lacking. Case and outer spaces do not:
        // "a01" typed over a record coded "A01 " still matches, while a record since recoded to
        // "A02" makes the lookup run again.
        return !record || record->rows.empty()
               || record->rows[0][0].toString().trimmed().compare(typed, Qt::CaseInsensitive) != 0;
    }
    return false;
}

} // namespace

// Answers from the grid's present columns, so a field the layout does not have counts as not
// editable.
bool TfrmRootOrderBill::columnEditable(const QString& field) const
{
    for (const ui::GridColumn& c : linesGrid()->columnsInViewOrder())
        if (c.fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return !c.readOnly;
    return false;
}

void TfrmRootOrderBill::LoadGridLayout(ui::DataGrid* grid, const QString& dataNo)
{
    const int detail = detailOfGrid(grid);
    // A grid that shows none of the document's details gets the plain base layout.
    if (detail < 0) {
        TfrmRootOrder::LoadGridLayout(grid, dataNo);
        return;
    }
    // For the rest of this method lines() means this grid's own detail, so the handlers below are
    // bound for the right set of lines.
    OnLines on(*this, document->detail(detail));
    const bool all = !billSetup_.goodsAndProcessLinesOnly;
    // Freezing is taken off while the columns are replaced and put back at the end, and only when
    // more than two columns leave something to scroll.
    grid->setFrozenColumns(0);
    TfrmRootOrder::LoadGridLayout(grid, dataNo);
    std::vector<ui::GridColumn> columns = grid->columnsInViewOrder();
    // The store button depends on this: a store can be picked on a line only where its goods can
    // be changed too.
    const bool goodsEditable = [&] {
        for (const ui::GridColumn& c : columns)
            if (c.fieldName.compare(qs("GoodsCode"), Qt::CaseInsensitive) == 0)
                return !c.readOnly;
        return false;
    }();
    for (ui::GridColumn& c : columns) {
        const QString f = c.fieldName;
        const auto is = [&](const char* name) { return f.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (!c.readOnly
            && (is("GoodsCode") || is("Unit") || is("ExpenseName") || (is("StoreName") && goodsEditable)
                || (all ? is("EmployeeCode") || is("LotNo") : is("ProcessCode"))))
            c.ellipsisButton = true;
        // The words are offered even on a read-only column, as this test does not look at the
        // flag.
        for (const QString& inspection : InspectionColumns)
            if (all && f.compare(inspection, Qt::CaseInsensitive) == 0)
                c.pickList = InspectionWords;
    }
    // Counted now because the columns are moved into the grid on the next line.
    const int count = int(columns.size());
    grid->setColumns(std::move(columns));
    // The set is captured by pointer because the check runs later, when lines() may mean another
    // detail.
    db::DataSet* set = &lines();
    grid->dataModel()->setWriteAgainWhen(
        [this, set](int row, int field) { return lineLacksRecordOf(connection(), *set, row, field); });
    // The buttons' fields are served again by their handlers.
    if (lines().isOpen()) {
        // These tests read the grid's columns, so they must come after the new columns are set.
        if (columnEditable(qs("GoodsCode")))
            bindLineHandler(qs("GoodsCode"), qs("ResolveGoods"), &TfrmRootOrderBill::ResolveGoods);
        if (all && columnEditable(qs("EmployeeCode")))
            bindLineHandler(qs("EmployeeCode"), qs("ResolveEmployee"), &TfrmRootOrderBill::ResolveEmployee);
        if (!all && columnEditable(qs("ProcessCode")))
            bindLineHandler(qs("ProcessCode"), qs("ResolveProcess"), &TfrmRootOrderBill::ResolveProcess);
        if (columnEditable(qs("Unit")))
            bindLineHandler(qs("Unit"), qs("ApplyUnitChange"), &TfrmRootOrderBill::ApplyUnitChange);
        if (columnEditable(qs("ExpenseName")))
            bindLineHandler(qs("ExpenseName"), qs("ResolveExpense"), &TfrmRootOrderBill::ResolveExpense);
        if (all && columnEditable(qs("LotNo")))
            bindLineHandler(qs("LotNo"), qs("ResolveLotNo"), &TfrmRootOrderBill::ResolveLotNo);
    }
    if (count > 2)
        grid->setFrozenColumns(2);
}

void TfrmRootOrderBill::clearLineField(const QString& field)
{
    if (!hasField(lines(), field))
        return;
    // The line has to be in edit state before a field of it can be cleared.
    ui::beginEditing(lines());
    lines().findField(field).clear();
}

void TfrmRootOrderBill::dbgDetailEditButtonClick(int column)
{
    ui::DataGrid* grid = linesGrid();
    if (grid->isReadOnly() || column < 0)
        return;
    const std::vector<ui::GridColumn> columns = grid->columnsInViewOrder();
    QString field;
    // The click gives a grid position, so the field is found by asking the grid where each column
    // stands; with no match the name stays empty and no branch below applies.
    for (const ui::GridColumn& c : columns)
        if (grid->columnOfField(c.fieldName) == column)
            field = c.fieldName;
    const auto is = [&](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("GoodsCode") || is("Unit") || is("StoreName") || is("ExpenseName")
        || (billSetup_.goodsAndProcessLinesOnly && is("ProcessCode"))) {
        clearLineField(field);
    } else if (is("EmployeeCode")) {
        clearLineField(qs("EmployeeName"));
    } else if (is("LotNo")) {
        // The lot picker gets the field itself, and its present value is not cleared first.
        PickLotNo(lines().findField(field));
    } else if ((EditMode == NewMode || EditMode == EditingMode) && field == QLatin1String("StoreNAme")) {
        ResolveLineStore();
    }
}

void TfrmRootOrderBill::dbgDetailDblClick()
{
    ui::DataGrid* grid = linesGrid();
    if (grid->isReadOnly() || !lines().isOpen())
        return;
    const int column = grid->currentColumn();
    QString field;
    for (const ui::GridColumn& c : grid->columnsInViewOrder())
        if (grid->columnOfField(c.fieldName) == column)
            field = c.fieldName;
    const auto is = [&](const char* name) { return field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // A process line: the code is cleared when the name's column is editable.
    if (billSetup_.goodsAndProcessLinesOnly && is("ProcessCode")) {
        if (columnEditable(qs("ProcessName")))
            clearLineField(field);
        // Process code ends here even when nothing was cleared; the general rules below are not
        // tried for it.
        return;
    }
    // A double click can land on any cell, with or without a button, so the column's own right to
    // be edited is checked here.
    if (field.isEmpty() || !columnEditable(field))
        return;
    const bool all = !billSetup_.goodsAndProcessLinesOnly;
    // Store again needs editable goods, the same condition that gives its column a button in the
    // layout.
    if (is("GoodsCode") || is("Unit") || is("ExpenseName") || is("OutRePayName") || is("InRePayName")
        || (all && (is("DepartmentName") || is("EmployeeCode"))) || (is("StoreName") && columnEditable(qs("GoodsCode"))))
        clearLineField(field);
    else if (all && is("LotNo"))
        PickLotNo(lines().findField(field));
}

} // namespace framework
