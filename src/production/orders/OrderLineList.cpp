/*
 * Edits the rows that belong to one line of an order, either its materials or its process steps,
 * with one form class that the setup functions configure. The order line serves as the header:
 * opening takes its number from the request as the scope, and the grid holds the rows whose
 * GSerialNo equals it. A row that gets a goods or a process is stamped with the parent line's
 * numbers, and from then on its code can no longer be changed. Saving validates the rows, then
 * deletes and inserts them again in one transaction, moving an audited order's material
 * reservations along.
 */
#include "production/orders/OrderLineList.h"

#include "common/DataSetRows.h"
#include "common/InsertStatements.h"
#include "common/Messages.h"
#include "framework/documents/DocumentController.h"
#include "framework/documents/DocumentFlags.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "production/bom/StepNumbers.h"
#include "production/orders/SCOrder.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>
#include <QPushButton>

namespace orders {

namespace {

// The header table is the order's line table, not the order itself, and the detail table holds the
// rows below that line. The two scope fields tie them together: SerialNo in the header matches
// GSerialNo in the rows. The default tables are those of a production order; a list of another
// order type has to pass both.
framework::BillSetup listSetup(const char* formName, const char* caption, const char* dataNo, const char* detailDataNo,
                               const char* table, QStringList sumFields, const char* lineKey, const char* lineKeyCaption,
                               const char* orderTable = "SCOrder", const char* orderLineTable = "SCOrderDetail")
{
    framework::DocumentSetup document{
        .formName = QString::fromLatin1(formName),
        .caption = QString::fromUtf8(caption),
        .billTitle = QString::fromUtf8(caption),
        .dataNo = QString::fromLatin1(dataNo),
        .detailDataNo = QString::fromLatin1(detailDataNo),
        .mainTable = QString::fromLatin1(orderLineTable),
        .detailTable = QString::fromLatin1(table),
        .billName = QString::fromLatin1(orderTable),
        .sumFields = std::move(sumFields),
        .lineKeyField = QString::fromLatin1(lineKey),
        .lineKeyCaption = QString::fromUtf8(lineKeyCaption),
        .lineDefaultFields = {QStringLiteral("PrcessSerial")},
        .totalFields = {},
        .validation = {framework::ValidationRule::orderDate(),
                       framework::ValidationRule::lines(QString::fromLatin1(lineKey))},
        .scopeField = QStringLiteral("SerialNo"),
        .detailScopeField = QStringLiteral("GSerialNo"),
    };
    // These fields describe the parent line and are for display only; the form makes the inputs
    // read-only.
    document.addHeaderInput(QStringLiteral("父件编号"), QStringLiteral("GoodsCode"))
        .addHeaderInput(QStringLiteral("父件名称"), QStringLiteral("GoodsName"))
        .addHeaderInput(QStringLiteral("型号规格"), QStringLiteral("Model"))
        .addHeaderInput(QStringLiteral("基本单位"), QStringLiteral("BaseUnit"))
        .addHeaderInput(QStringLiteral("下达数量"), QStringLiteral("Quantity"));
    return {.document = std::move(document), .goodsAndProcessLinesOnly = true, .keepsZeroQuantities = true};
}

} // namespace

LineListSetup materialListSetup()
{
    return materialListOf({"frmSCOrderMaterial", "生产订单物料管理", "SQLSCMaterial", "SQLSCMaterialDetail", "SCOrder",
                              "SCOrderDetail", "SCOrderMaterial", &ReserveOrderMaterial});
}

// Builds the material list for any order type from its table names. The order table is also kept
// outside the document setup, because the audit flag is read from the order while the document's
// main table is the order line.
LineListSetup materialListOf(const MaterialList& list)
{
    return {LineList::Material,
            listSetup(list.formName, list.caption, list.dataNo, list.detailDataNo, list.materialTable,
                      {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("TakeQty")}, "GoodsNo", "商品",
                      list.orderTable, list.lineTable),
            QString::fromLatin1(list.orderTable), list.reserve};
}

// No order table and no reserve function are given, so those members keep their defaults; steps
// book no reservations.
LineListSetup processListSetup()
{
    return {LineList::Process,
            listSetup("frmSCOrderProcess", "生产订单工序管理", "SQLSCOrderProcess", "SQLSCOrderProcessDetail", "SCOrderProcess",
                      {QStringLiteral("ProcessCode"), QStringLiteral("Quantity"), QStringLiteral("ReadyTime"), QStringLiteral("WorkTime"),
                       QStringLiteral("MoveTime")},
                      "ProcessNo", "工序")};
}

// Only the bill part of the setup is moved into the base class, so kind, order table and reserve
// function can still be read from it afterwards.
TfrmSCOrderLineList::TfrmSCOrderLineList(LineListSetup setup)
    : TfrmRootOrderBill(std::move(setup.bill)), kind(setup.kind), orderTable(setup.orderTable), reserve_(setup.reserve)
{
    // The line's rows are edited; no document is added, deleted, audited or looked for here.
    for (QAction* action : {bAdd, bDeleteOrder, bCheck, bQuery, bUnCheck, bFirOrder, bPreOrder, bNextOrder, bLastOrder}) {
        // Action and toolbar button are hidden separately, as not every action needs to have a
        // button.
        action->setVisible(false);
        if (QPushButton* button = toolButton(action))
            button->hide();
    }
    for (ui::DBEdit* input : headerInputs)
        input->setReadOnly(true);
    // The audit's button gives notice to the store or the shop floor, and the
    // grid's double click serves the code column alone.
    bCheck->setText(kind == LineList::Material ? QStringLiteral("领料通知") : QStringLiteral("通知派工"));
    // Without this the handler already connected to this form would run beside the new one. The
    // null slot drops every connection from this signal to the form.
    disconnect(bCheck, &QAction::triggered, this, nullptr);
    connect(bCheck, &QAction::triggered, this, [this] { NoticeClick(); });
    disconnect(dbgDetail, &QAbstractItemView::doubleClicked, this, nullptr);
    connect(dbgDetail, &QAbstractItemView::doubleClicked, this, [this] { CodeDoubleClick(); });
    // An item view receives its mouse events through the viewport, so the filter must sit there to
    // see a double click before the view handles it.
    dbgDetail->viewport()->installEventFilter(this);
    if (kind == LineList::Process) {
        connect(dbgDetail, &QAbstractItemView::clicked, this, [this] { StepClick(); });
        // The notice comes only while the grid can be edited, and an empty text means there is
        // nothing to tell.
        dtsDetail->setAfterPost([this](db::DataSet& steps) {
            if (!dbgDetail->isReadOnly())
                if (const QString notice = bom::postedStepNotice(steps); !notice.isEmpty())
                    common::ShowInfo(notice);
        });
    }
}

// The table of the list's rows; numbering, deleting and inserting all go through it, so they
// cannot address different tables.
QString TfrmSCOrderLineList::lineTable() const
{
    return setup().detailTable;
}

// The scope has to be set before the base class opens the data, or the rows would not be limited
// to this order line. DeleteDocument uses the same number later.
void TfrmSCOrderLineList::OpenDocument()
{
    OrderLineSerialNo = request().serialNo;
    document->scopeValue = OrderLineSerialNo;
    TfrmRootOrderBill::OpenDocument();
}

void TfrmSCOrderLineList::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    // Set again after the base class's own handler, so the parent's fields are read-only whatever
    // that handler did to the inputs.
    for (ui::DBEdit* input : headerInputs)
        input->setReadOnly(true);
    // A finished line (for the steps also one handed in) is no more edited.
    const bool closed = dtsMain->number(QStringLiteral("FinishFlag")) == 1
                        || (kind == LineList::Process && dtsMain->number(QStringLiteral("HasMoveFinish")) == 1);
    if (closed) {
        // The signal follows the change so that whatever displays the actions can show Edit as
        // disabled.
        document->setEnabled(framework::DocumentAction::Edit, false);
        emit document->actionsChanged();
    }
}

void TfrmSCOrderLineList::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    // The code column may stand in the frozen columns' own view.
    if (QTableView* frozen = dbgDetail->frozenView()) {
        // This handler may run again on a later opening; Qt keeps a filter object only once per
        // watched object, so events are not filtered twice.
        frozen->installEventFilter(this);
        frozen->viewport()->installEventFilter(this);
    }
    // In a material list a new loss rate must recompute the quantity, so its field gets a handler.
    // In a step list, numbering by click continues from the highest number already present.
    if (kind == LineList::Material)
        lineHandlers->bind(QStringLiteral("LoseRate"), QStringLiteral("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
    else
        LastStepNo = int(common::MaxIntInColumn(*dtsDetail, bom::StepField));
}

// The record number counts from 1 and boundAt expects a row counted from 0.
bool TfrmSCOrderLineList::boundRow() const
{
    db::DataSet& row = lines();
    return row.isOpen() && !row.isEmpty() && boundAt(row.recNo() - 1);
}

// A row is bound once it carries both the parent's goods and a parent line number other than 0. It
// is read by index without moving the cursor, so the row under the mouse can be tested too. A
// missing column counts as empty: FGoodsNo "G1" with GSerialNo "0" is not bound.
bool TfrmSCOrderLineList::boundAt(int row) const
{
    db::DataSet& rows = *dtsDetail;
    if (!rows.isOpen() || row < 0 || row >= rows.rowCount())
        return false;
    const auto text = [&](const char* field) {
        const int column = rows.fieldIndex(QString::fromLatin1(field));
        return column < 0 ? QString() : rows.value(row, column).toString().trimmed();
    };
    return !text("FGoodsNo").isEmpty() && !text("GSerialNo").isEmpty() && text("GSerialNo") != QStringLiteral("0");
}

QString TfrmSCOrderLineList::codeField() const
{
    return kind == LineList::Material ? QStringLiteral("GoodsCode") : QStringLiteral("ProcessCode");
}

// The first test keeps a current column of -1, meaning no cell, from matching a lookup that found
// no such column.
bool TfrmSCOrderLineList::isCodeColumn(int column) const
{
    return column >= 0 && column == dbgDetail->columnOfField(codeField());
}

void TfrmSCOrderLineList::NoticeClick()
{
    // The order the list belongs to: a production or an outsourcing order.
    if (framework::IsDocumentFlagSet(connection(), orderTable, QStringLiteral("CheckFlag"), dtsMain->text(QStringLiteral("OrderNo"))))
        return;
    // The wording depends on the list and, for materials, on the order table: any table other than
    // SCOrder is spoken of as an outsourcing order.
    if (kind == LineList::Process)
        common::ShowInfo(QStringLiteral("生产单未审核，不能通知派工！。"));
    else if (orderTable.compare(QStringLiteral("SCOrder"), Qt::CaseInsensitive) == 0)
        common::ShowInfo(QStringLiteral("生产单未审核，不能通知领料！。"));
    else
        common::ShowInfo(QStringLiteral("委外单未审核，不能通知领料！。"));
}

// Empties the code of a hand-typed row so that another can be entered. Nothing happens in a
// read-only or empty grid, outside the code column, or on a row that carries parent data.
void TfrmSCOrderLineList::CodeDoubleClick()
{
    db::DataSet& rows = *dtsDetail;
    if (dbgDetail->isReadOnly() || !rows.isOpen() || rows.isEmpty() || !isCodeColumn(dbgDetail->currentColumn()))
        return;
    const QString name = kind == LineList::Material ? QStringLiteral("GoodsName") : QStringLiteral("ProcessName");
    // One editable column is enough. For steps the name column counts as well as the code; for
    // materials only the code does.
    bool editable = false;
    for (const ui::GridColumn& c : dbgDetail->columnsInViewOrder())
        if (c.fieldName.compare(codeField(), Qt::CaseInsensitive) == 0
            || (kind == LineList::Process && c.fieldName.compare(name, Qt::CaseInsensitive) == 0))
            editable = editable || !c.readOnly;
    // Neither FGoodsNo nor GSerialNo: a row typed here, not one of the line's own.
    const int row = rows.recNo() - 1;
    // Here "0" counts as empty for both fields and both must be empty. A row with only one of them
    // filled is therefore neither bound nor cleared.
    const auto empty = [&](const char* field) {
        const int column = rows.fieldIndex(QString::fromLatin1(field));
        const QString value = column < 0 ? QString() : rows.value(row, column).toString().trimmed();
        return value.isEmpty() || value == QStringLiteral("0");
    };
    if (!editable || !empty("FGoodsNo") || !empty("GSerialNo"))
        return;
    ui::beginEditing(rows);
    rows.fieldByName(codeField()).clear();
}

// Keeps the code of a bound row from being edited in the main grid or in the frozen columns' view.
// Returning true swallows the event; everything else goes on to the base class.
bool TfrmSCOrderLineList::eventFilter(QObject* watched, QEvent* event)
{
    QTableView* frozen = dbgDetail->frozenView();
    const bool grid = watched == dbgDetail || (frozen && watched == frozen);
    const bool viewport = watched == dbgDetail->viewport() || (frozen && watched == frozen->viewport());
    if (grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only keys that produce a printable character would start editing, so arrows and Tab
        // still move through the locked column.
        const bool edits = !key->text().isEmpty() && key->text().at(0).isPrint();
        if ((edits || key->key() == Qt::Key_F2) && isCodeColumn(dbgDetail->currentColumn()) && boundRow())
            return true;
    }
    if (viewport && event->type() == QEvent::MouseButtonDblClick) {
        // The viewport's parent is the view it belongs to, main or frozen, and the mouse position
        // is already in the viewport coordinates that indexAt expects.
        auto* view = qobject_cast<QTableView*>(static_cast<QWidget*>(watched)->parentWidget());
        const QModelIndex index = view ? view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()) : QModelIndex();
        if (index.isValid() && isCodeColumn(index.column()) && boundAt(index.row())) {
            // The click is swallowed, so the cell is made current here; the user still lands on
            // the row that was clicked.
            view->setCurrentIndex(index);
            return true;
        }
    }
    return TfrmRootOrderBill::eventFilter(watched, event);
}

void TfrmSCOrderLineList::ResolveGoods(db::Field field)
{
    // A row the order line holds keeps its goods.
    if (boundRow() && field.name().compare(QStringLiteral("GoodsCode"), Qt::CaseInsensitive) == 0)
        return;
    TfrmRootOrderBill::ResolveGoods(field);
}

// The same lock for a step list: a bound step keeps its process even if the code field reports a
// change.
void TfrmSCOrderLineList::ResolveProcess(db::Field field)
{
    if (boundRow() && field.name().compare(QStringLiteral("ProcessCode"), Qt::CaseInsensitive) == 0)
        return;
    TfrmRootOrderBill::ResolveProcess(field);
}

// Ties a freshly filled row to the parent line by writing its line number, goods and AutoOrderNo.
// The serial number must be settled first because AutoOrderNo is built from it.
void TfrmSCOrderLineList::bindToLine(db::DataSet& row)
{
    const QString orderNo = dtsMain->text(QStringLiteral("OrderNo"));
    const int line = int(dtsMain->fieldByName(QStringLiteral("SerialNo")).asInteger());
    ui::beginEditing(row);
    int serial = int(row.fieldByName(QStringLiteral("SerialNo")).asInteger());
    if (kind == LineList::Material) {
        // The material rows are addressed by their number over the whole
        // order: a new one goes above every stored row of the order.
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), orderNo);
        params.set(QStringLiteral("Line"), line);
        int stored = 0;
        // This line's own stored rows are left out, since saving deletes and inserts them again;
        // only the numbers of the order's other lines must not be reused.
        db::forEachRow(
            connection(),
            QStringLiteral("Select IsNull(Max(SerialNo),0) From %1 Where OrderNo=:OrderNo And GSerialNo<>:Line").arg(lineTable()),
            [&](const db::Row& r) { stored = int(r.toInt(0)); }, &params);
        // A number already above the stored ones is kept. Otherwise, with 7 the highest stored and
        // 9 the highest shown, the row gets max(7, 9) + 1 = 10.
        if (serial <= stored) {
            int shown = 0;   // of the rows holding a component, this one aside
            const int key = row.fieldIndex(QStringLiteral("GoodsNo"));
            const int number = row.fieldIndex(QStringLiteral("SerialNo"));
            // Rows without a goods are only padding, and counting their numbers would push the new
            // one up for no reason.
            for (int r = 0; r < row.rowCount(); ++r)
                if (r != row.recNo() - 1 && !row.value(r, key).toString().trimmed().isEmpty())
                    shown = std::max(shown, int(row.value(r, number).toInt()));
            serial = std::max(stored, shown) + 1;
            row.fieldByName(QStringLiteral("SerialNo")).setAsInteger(serial);
        }
    }
    row.fieldByName(QStringLiteral("GSerialNo")).setAsInteger(line);
    row.fieldByName(QStringLiteral("FGoodsNo")).setAsString(dtsMain->text(QStringLiteral("GoodsNo")));
    row.fieldByName(QStringLiteral("AutoOrderNo")).setAsString(AutoOrderNo(orderNo, line, serial));
}

// Without a goods number there is nothing to tie to the order line, so the row stays unbound and
// its code can still be changed.
void TfrmSCOrderLineList::AfterFillGoodsLine()
{
    if (!lines().text(QStringLiteral("GoodsNo")).isEmpty())
        bindToLine(lines());
}

void TfrmSCOrderLineList::AfterFillProcessLine()
{
    db::DataSet& row = lines();
    if (row.text(QStringLiteral("ProcessNo")).isEmpty())
        return;
    bindToLine(row);
    // A new step starts with the parent's full quantity in both fields: a line of 100 gives a step
    // of 100.
    const double quantity = dtsMain->number(QStringLiteral("Quantity"));
    row.fieldByName(QStringLiteral("FGoodsQty")).setAsFloat(quantity);
    row.fieldByName(QStringLiteral("Quantity")).setAsFloat(quantity);
}

// Clicking gives numbers only while the grid can be edited; in browse mode it must not alter a
// row.
void TfrmSCOrderLineList::StepClick()
{
    if (!dbgDetail->isReadOnly())
        bom::giveNextStep(*dtsDetail, LastStepNo);
}

void TfrmSCOrderLineList::RecalcLineAmounts(db::Field field)
{
    TfrmRootOrderBill::RecalcLineAmounts(field);
    if (kind != LineList::Material)
        return;
    db::DataSet& row = lines();
    // The code below writes Quantity itself. With its handler detached for the rest of the method,
    // that write does not call this method again.
    framework::FieldHandlers::Detached quiet(handlers(), {QStringLiteral("Quantity")});
    const QString name = field.name();
    if (name.compare(QStringLiteral("LoseRate"), Qt::CaseInsensitive) == 0) {
        // The loss rate is a percentage on top of the net need: 5 on an FGoodsQty of 100 gives
        // 1.05 * 100 = 105.
        row.fieldByName(QStringLiteral("Quantity"))
            .setAsFloat((1 + row.number(QStringLiteral("LoseRate")) / 100) * row.number(QStringLiteral("FGoodsQty")));
    } else if (name.compare(QStringLiteral("Quantity"), Qt::CaseInsensitive) == 0
               && row.number(QStringLiteral("TakeQty")) > row.number(QStringLiteral("Quantity"))) {
        // The quantity may not fall below what has been taken. With 6 taken and an FGoodsQty of
        // 10, typing 4 puts 10 back and shows the message.
        row.fieldByName(QStringLiteral("Quantity")).setAsFloat(row.number(QStringLiteral("FGoodsQty")));
        common::ShowInfo(QStringLiteral("应领数量不能小于已领数量！"));
    }
}

// Deletes a row only if no work has been recorded on it; the base class does the actual deletion.
void TfrmSCOrderLineList::bDeleteLineExecute()
{
    db::DataSet& row = *dtsDetail;
    if (!row.isOpen() || row.isEmpty())
        return;
    struct Refusal {
        const char* column;
        const char* text;
    };
    static const Refusal material[] = {{"TakeQty", "该物料已领料，不能删除！"}};
    // The order decides the message: the first column that is not zero is reported and the rest
    // are not looked at.
    static const Refusal steps[] = {{"HasWorkQty", "该工序已派工，不能删除！"},
                                    {"HasMoveQty", "该工序已移出，不能删除！"},
                                    {"ReciveQty", "该工序已接受，不能删除！"},
                                    {"HBQuantity", "该工序已汇报，不能删除！"}};
    // Generic because the two tables differ in length; passed by reference, each keeps its array
    // type and can be looped over directly.
    const auto test = [&](const auto& refusals) {
        for (const Refusal& r : refusals)
            if (row.number(QString::fromLatin1(r.column)) != 0) {
                common::ShowInfo(QString::fromUtf8(r.text));
                return false;
            }
        return true;
    };
    if (kind == LineList::Material ? test(material) : test(steps))
        TfrmRootOrderBill::bDeleteLineExecute();
}

// An empty errorText on return means the rows may be saved. Material lists need only the common
// rules; steps are also checked for dates, then duplicate numbers, then missing ones, and the
// first failure ends the check.
void TfrmSCOrderLineList::ValidateDocument(db::DataSet& master, db::DataSet& rows, QString& errorText)
{
    errorText.clear();
    if (refuseByRules(master, rows, errorText))
        return;
    if (kind == LineList::Material)
        return;
    if (const std::optional<QString> name = common::FindBadDateRange(rows, QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                                                                     QStringLiteral("ProcessName"), QStringLiteral("ProcessNo")))
        return refuseInput(errorText, QStringLiteral("工序：[") + *name
                                          + QStringLiteral("]的计划开工日期和计划完工日期不能为空，并且确认计划完工日期大于开工日期！"));
    // Two rows without a number share one too.
    if (const std::optional<QString> step = common::FindDuplicateRow(rows, bom::StepField, bom::StepField))
        return refuseInput(errorText, bom::duplicateStepText(*step));
    // Several rows without a number have already been refused as duplicates, so at this point one
    // such row at most is left to find.
    if (const QString refusal = bom::missingStepRefusal(rows); !refusal.isEmpty())
        return refuseInput(errorText, refusal);
}

// Removes the rows of this order line only; those of the order's other lines share the table and
// must stay.
void TfrmSCOrderLineList::DeleteDocument(const QString& orderNo, int)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    params.set(QStringLiteral("Line"), OrderLineSerialNo);
    connection().execute(QStringLiteral("Delete From %1 Where OrderNo=:OrderNo And GSerialNo=:Line").arg(lineTable()), &params);
}

// Replaces the stored rows of the line with those in the grid. A failure is reported through
// errorText and leaves the form in its edit mode.
void TfrmSCOrderLineList::SaveDocument(int, QString& errorText)
{
    errorText.clear();
    db::DataSet& rows = *dtsDetail;
    // Values still being typed are posted first, otherwise validation and the insert would work
    // without them.
    if (dtsMain->state() != db::DataSetState::Browse)
        dtsMain->post();
    if (rows.isOpen() && rows.state() != db::DataSetState::Browse)
        rows.post();
    rows.disableControls();
    // The destructor runs on every way out, early returns included. It pads the grid before
    // switching the controls back on, so the removal and refilling of empty rows is not displayed.
    struct Repad {
        db::DataSet& rows;
        ~Repad()
        {
            if (rows.isOpen())
                common::PadRows(rows, framework::PaddedLineCount);
            rows.enableControls();
        }
    } repad{rows};
    // Must come before validation, or the padding rows would be checked and inserted as real ones.
    common::DeleteEmptyRows(rows, setup().lineKeyField);
    ValidateDocument(*dtsMain, rows, errorText);
    if (!errorText.isEmpty())
        return;
    // Built before the transaction begins, so a failure here leaves the stored rows untouched.
    const QString insert = common::BuildInsertSql(connection(), lineTable(), rows);
    if (insert.isEmpty()) {
        errorText = QStringLiteral("生成细表SQL时为空");
        return;
    }
    const QString orderNo = dtsMain->text(QStringLiteral("OrderNo"));
    // The rows need the order number before they are inserted, because the later delete and the
    // scope query find them by it.
    framework::StampDetailOrderNo(rows, orderNo);
    try {
        document->inTransaction([&] {
            // The reservations an audited order booked follow its material
            // rows; whether it is audited is read under the write lock.
            const bool reserved = kind == LineList::Material && reserve_
                                  && framework::IsDocumentFlagSet(connection(), orderTable, QStringLiteral("CheckFlag"), orderNo);
            // Called with 1 while the old rows are still stored and with 0 once the new ones are
            // in, so each call works on the rows it belongs to. Moving either call across the
            // delete or the insert would book the wrong quantities.
            if (reserved)
                reserve_(connection(), orderNo, 1);
            DeleteDocument(orderNo, 1);
            common::ExecInsertRows(connection(), insert, rows);
            if (reserved)
                reserve_(connection(), orderNo, 0);
        });
        // Reached only if the transaction did not throw; after an error the user can correct the
        // rows and save again.
        EditMode = framework::BrowseMode;
        SetEditMode(framework::BrowseMode);
    } catch (const std::exception& e) {
        // The caller gets the raw text as its sign of failure, while the user sees the worded
        // message; the lambda leaves column names as they are.
        errorText = QString::fromUtf8(e.what());
        common::ShowError(framework::SaveErrorText(e, [](const QString& column) { return column; }));
    }
}

// Both names create the same class; the setup function registered with each decides whether it
// lists materials or steps.
void registerLineLists()
{
    framework::registerDocument<TfrmSCOrderLineList>(QStringLiteral("TfrmSCOrderMaterial"), &materialListSetup);
    framework::registerDocument<TfrmSCOrderLineList>(QStringLiteral("TfrmSCOrderProcess"), &processListSetup);
}

} // namespace orders
