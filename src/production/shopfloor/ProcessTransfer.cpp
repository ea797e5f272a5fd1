/*
 * Runs the entry window for a one-table document that moves a quantity out of one production step,
 * into another, or both, depending on the chosen type. The master row in dtsMain is the shared
 * state: each side keeps its step in columns prefixed "Out" or "In". Writing a side's step number
 * fires a handler, which looks the step up through a stored query, falls back to a picker, and
 * copies the row found into the master. Because those copies write step numbers too, the handlers
 * are detached while they run. Validation later works from the copied figures, not from a fresh
 * lookup.
 */
#include "production/shopfloor/ProcessTransfer.h"

#include "common/SqlTemplates.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "production/shopfloor/ShopfloorDocuments.h"
#include "production/shopfloor/ShopfloorPostings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shopfloor {

namespace {

const QString MoveType = QStringLiteral("MoveType");
const QString QuantityColumn = QStringLiteral("Quantity");
const QString OutAutoOrderNo = QStringLiteral("OutAutoOrderNo");
const QString InAutoOrderNo = QStringLiteral("InAutoOrderNo");
// The order matters: applyType matches positions 0 to 2 together with these texts, while the pick
// handlers test moveType() against 1 to 3 for the same three entries.
const QStringList TypeItems = {QStringLiteral("开工领料"), QStringLiteral("工序交接"), QStringLiteral("报工交料")};

// The product a chosen step names, from its row of the line pattern.
const QStringList ProductColumns = {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("Model")};
// A side's step columns (after "Out" or "In"), each from the pattern's column of its name.
const char* const SideColumns[] = {"AutoOrderNo", "PrcessSerial", "ProcessCode", "ProcessName", "WCenterName",
                                   "GSerialNo",   "Quantity",     "HasMoveQty",  "ReciveQty",   "QualifiedQty"};
// Tells clearStep which columns are emptied to 0.0 and which to null. Of SideColumns, Quantity,
// HasMoveQty, ReciveQty and QualifiedQty are figures; GSerialNo and the others are not.
bool isFigure(const char* column)
{
    // Wrapped in QByteArray because == on two char pointers would compare addresses, not text.
    return QByteArray(column).endsWith("Qty") || QByteArray(column) == "Quantity";
}

// The order lines the pickers offer: audited, neither stopped nor finished, not all received.
const QString OpenLines = QStringLiteral(
    " IsNull(CheckFlag,0)=1 And IsNull(c.StopFlag,0)=0  And (IsNull(Quantity,0)-IsNull(InStoreQty,0))>0  And "
    "IsNull(FinishFlag,0)=0 ");
// A start: lines not yet started. A hand-over or delivery: started lines not all moved.
const QString NotStarted = OpenLines + QStringLiteral(" And IsNull(HasMoveTake,0)=0 ");
// Needs no leading space, since OpenLines already ends with one.
const QString Started = OpenLines + QStringLiteral("And IsNull(HasCanMove,0)=1 And IsNull(HasMoveFinish,0)=0");

// The name is used twice: transferSetup stores it as the document's finder and registerTransfer
// registers this setup, so both follow a change here. The condition 1=1 excludes nothing.
const framework::FinderSetup TransferFinder{.name = "frmSelectSCMove",
                                            .caption = "选择工序交接单",
                                            .dataNo = "SQLSelectSCMove",
                                            .mainCondition = " 1=1 "};

// Fetches the stored query named by dataNo, puts the condition into it and runs it. Yields nullopt
// when no such text is stored, so callers must test the result before its rows.
std::optional<db::Result> stepRows(db::Connection& connection, const QString& dataNo, const QString& condition,
                                   const db::Parameters& params)
{
    const QString pattern = common::GetModuleSql(connection, dataNo).value_or(QString());
    if (pattern.isEmpty())
        return std::nullopt;
    // The query takes a pointer to parameters it may modify, so it gets a copy of the caller's
    // const set.
    db::Parameters bound = params;
    // The pattern is an operator's stored text: it reads and writes nothing.
    db::Connection::ReadingOnly reading(connection);
    return db::query(connection, common::FormatTemplate(pattern, condition), &bound);
}

// Looks up one step by its flow number. An empty result is turned into nullopt, so a caller that
// gets a value may read row 0 without a further check.
std::optional<db::Result> stepByKey(db::Connection& connection, const QString& dataNo, const QString& autoOrderNo,
                                    const QString& leftCondition = {})
{
    db::Parameters params;
    params.set(QStringLiteral("AutoOrderNo"), autoOrderNo);
    // The number travels as a bound parameter, not as text in the query. leftCondition is appended
    // directly, so it must begin with a space or it would run into the parameter name.
    auto found = stepRows(connection, dataNo, QStringLiteral(" a.AutoOrderNo=:AutoOrderNo") + leftCondition, params);
    if (found && found->rows.empty())
        found.reset();
    return found;
}

ui::DBEdit* stepEdit(QWidget* parent, const QString& objectName, db::DataSet* master, const QString& field)
{
    auto* edit = new ui::DBEdit(parent);
    edit->setObjectName(objectName);
    edit->setDataField(master, field);
    return edit;
}

} // namespace

// Describes the document to the base window: its table, header inputs, type choice, finder and
// postings.
framework::BillSetup transferSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(
        QStringLiteral("frmSCMove"), QStringLiteral("工序交接单"), QStringLiteral("工 序 交 接 单"), QStringLiteral("SCMove"));
    // The document has no detail lines, so the detail query, detail table and totals are emptied
    // along with hasLines.
    document.detailDataNo.clear();
    document.detailTable.clear();
    document.hasLines = false;
    document.totalFields = {};
    // Of these inputs, SetEditMode locks the order number and the three product fields, which are
    // filled from the chosen step. Quantity and memo are left as the base sets them.
    document.addHeaderInput(QStringLiteral("生产订单号"), QStringLiteral("SCOrderNo"))
        .addHeaderInput(QStringLiteral("产品编号"), QStringLiteral("GoodsCode"))
        .addHeaderInput(QStringLiteral("产品名称"), QStringLiteral("GoodsName"))
        .addHeaderInput(QStringLiteral("型号规格"), QStringLiteral("Model"))
        .addHeaderInput(QStringLiteral("转出数量"), QuantityColumn)
        .addHeaderInput(QStringLiteral("备注"), QStringLiteral("Memo"));
    document.headerChoices = {{.caption = QStringLiteral("交接类型"),
                               .objectName = QStringLiteral("suicmbMoveType"),
                               .field = MoveType,
                               .items = TypeItems}};
    document.finder = QString::fromUtf8(TransferFinder.name);
    document.form.offersCopy = false;
    document.form.redCopy = false;
    document.postings = std::make_shared<TransferPostings>();
    return {.document = std::move(document)};
}

// Builds the two step groups on top of the base window's header, then connects the buttons and the
// type box.
TfrmSCMove::TfrmSCMove() : TfrmRootOrderBill(transferSetup())
{
    // Relies on transferSetup declaring exactly one header choice.
    suicmbMoveType = headerChoices.front();
    // The two steps, side by side below the header's inputs.
    const auto group = [this](const char* objectName, const QString& title, const QString& side, ui::DBEdit*& stepNo,
                              QPushButton*& stepButton, ui::DBEdit*& worker, QPushButton*& workerButton, int tag) {
        auto* box = new QGroupBox(title, pnlMain);
        box->setObjectName(QString::fromLatin1(objectName));
        auto* grid = new QGridLayout(box);
        const QString prefix = side == QStringLiteral("Out") ? QStringLiteral("转出") : QStringLiteral("转入");
        // Places the input numbered at in a grid of two label-and-input pairs per row. For
        // example, at = 3 gives row 1, with the label in column 2 and the input in column 3.
        const auto cell = [&](int at, const QString& caption, QWidget* input, QPushButton* button = nullptr) {
            grid->addWidget(new QLabel(prefix + caption, box), at / 2, (at % 2) * 2, Qt::AlignRight);
            if (!button) {
                grid->addWidget(input, at / 2, (at % 2) * 2 + 1);
                return;
            }
            auto* row = new QHBoxLayout;
            row->setSpacing(0);
            row->addWidget(input, 1);
            row->addWidget(button);
            grid->addLayout(row, at / 2, (at % 2) * 2 + 1);
        };
        stepNo = stepEdit(box, QStringLiteral("suidb") + side + QStringLiteral("AutoOrderNo"), dtsMain, side + QStringLiteral("AutoOrderNo"));
        // A write to this field starts a lookup that may open the picker, so it should come once
        // the number is complete, not at each keystroke.
        stepNo->setWritesWhenFinished(true);
        // Wide enough for a whole flow number: order number, line and step.
        stepNo->setMinimumWidth(stepNo->fontMetrics().horizontalAdvance(QStringLiteral("SC20240305-0001-10-10")) + 12);
        stepButton = pickerButton(box, QStringLiteral("suibt") + side + QStringLiteral("Process"));
        cell(0, QStringLiteral("工序流水号"), stepNo, stepButton);
        const std::pair<const char*, const char*> figures[] = {
            {"PrcessSerial", "工序顺序号"}, {"ProcessCode", "工序编号"}, {"ProcessName", "工序名称"}, {"WCenterName", "工作中心"}};
        // Cell 0 holds the step number, so the four figures take cells 1 to 4 and the worker lands
        // in cell 5, the right half of row 2.
        int at = 1;
        for (const auto& [column, caption] : figures) {
            auto* edit = stepEdit(box, QStringLiteral("suidb") + side + QString::fromLatin1(column), dtsMain,
                                  side + QString::fromLatin1(column));
            // Collected from both groups so that SetEditMode can keep them read-only in every
            // mode.
            stepFigures_.push_back(edit);
            cell(at++, QString::fromUtf8(caption), edit);
        }
        worker = stepEdit(box, QStringLiteral("suidb") + side + QStringLiteral("OPName"), dtsMain, side + QStringLiteral("EmployeeName"));
        worker->setProperty("Tag", tag);
        worker->setMinimumWidth(worker->fontMetrics().horizontalAdvance(QStringLiteral("欧阳大卫")) + 12);
        workerButton = pickerButton(box, QString());
        // The worker's input and its button carry the same Tag, 26 on the out side and 16 on the
        // in side.
        workerButton->setProperty("Tag", tag);
        cell(at, QStringLiteral("人"), worker, workerButton);
        // Columns 1 and 3 hold the inputs, so they take the spare width and the labels keep
        // theirs.
        for (int c : {1, 3})
            grid->setColumnStretch(c, 1);
        return box;
    };
    GrpOut = group("GrpOut", QStringLiteral("转出工序"), QStringLiteral("Out"), suidbOutAutoOrderNo, suibtOutProcess, suidbOutOPName,
                   btCounterMan, 26);
    // Named here because the group builder creates the worker's button with an empty name.
    btCounterMan->setObjectName(QStringLiteral("btCounterMan"));
    GrpIN = group("GrpIN", QStringLiteral("转入工序"), QStringLiteral("In"), suidbInAutoOrderNo, suibtInProcess, suidbInOPName,
                  suiButton2, 16);
    suiButton2->setObjectName(QStringLiteral("suiButton2"));
    auto* header = qobject_cast<QGridLayout*>(pnlMain->layout());
    auto* steps = new QHBoxLayout;
    steps->addWidget(GrpOut, 1);
    steps->addWidget(GrpIN, 1);
    // rowCount() is the first row after the header's own inputs, so the groups go below them,
    // across six columns.
    header->addLayout(steps, header->rowCount(), 0, 1, 6);
    // One table: the header alone, at the top.
    qobject_cast<QVBoxLayout*>(layout())->addStretch(1);

    connect(suibtOutProcess, &QPushButton::clicked, this, [this] { suibtOutProcessClick(); });
    connect(suibtInProcess, &QPushButton::clicked, this, [this] { suibtInProcessClick(); });
    connect(suicmbMoveType, &QComboBox::currentIndexChanged, this, [this] { suicmbMoveTypeChange(); });
    if (QPushButton* red = toolButton(bRed))
        red->setText(QStringLiteral("入库"));
    resize(900, 400);
}

int TfrmSCMove::moveType() const
{
    return chosenItem(MoveType);
}

// True only in new or editing mode with a master row present. The code that empties fields checks
// this first, so browsing never alters a stored document.
bool TfrmSCMove::writing() const
{
    return (EditMode == framework::NewMode || EditMode == framework::EditingMode) && document->hasMasterRow();
}

// Binds the pick handlers to the two step-number fields. From then on, typing a number and
// emptying the field through its button take the same path.
void TfrmSCMove::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    masterHandlers->bind(OutAutoOrderNo, QStringLiteral("PickOutProcess"), [this](db::Field f) { PickOutProcess(f); });
    masterHandlers->bind(InAutoOrderNo, QStringLiteral("PickInProcess"), [this](db::Field f) { PickInProcess(f); });
    // The base shows the stored type; its panels follow without emptying anything.
    applyType(false);
}

// Reapplies the locks after the base has set its own for the new mode, so the base call has to
// come first.
void TfrmSCMove::SetEditMode(int mode)
{
    TfrmRootOrderBill::SetEditMode(mode);
    // The mode may be set before the constructor has built the groups; there is nothing to lock
    // then.
    if (!GrpOut)
        return;
    for (const char* field : {"SCOrderNo", "GoodsCode", "GoodsName", "Model"})
        if (ui::DBEdit* edit = headerInput(QString::fromLatin1(field)))
            edit->setReadOnly(true);
    for (ui::DBEdit* figure : stepFigures_)
        figure->setReadOnly(true);
    const bool browse = mode == framework::BrowseMode;
    // This decides only between reading and writing. Which side's step number is enabled depends
    // on the type and is left to applyType.
    for (ui::DBEdit* edit : {suidbOutAutoOrderNo, suidbInAutoOrderNo, suidbOutOPName, suidbInOPName})
        edit->setReadOnly(browse);
    applyType(false);
}

void TfrmSCMove::suicmbMoveTypeChange()
{
    applyType(true);
}

// Shows and enables the sides that the chosen type uses. With clearOtherSide, it also empties the
// side that has just been hidden, so no step from the former type stays in the document.
void TfrmSCMove::applyType(bool clearOtherSide)
{
    if (!GrpOut || !GrpIN)
        return;
    const int index = suicmbMoveType->currentIndex();
    const QString text = suicmbMoveType->currentText().trimmed();
    // Both position and text must match. With nothing selected all three tests fail, which leaves
    // both groups visible and both step numbers disabled.
    const auto is = [&](int item) { return index == item && text == TypeItems[item]; };
    const bool start = is(0), handOver = is(1), delivery = is(2);
    // No type yet: both sides shown, neither step to be chosen.
    GrpOut->setVisible(!start);
    GrpIN->setVisible(!delivery);
    suidbOutAutoOrderNo->setEnabled(handOver || delivery);
    suibtOutProcess->setEnabled(handOver || delivery);
    // A hand-over's in step is the next one of the out step's line.
    suidbInAutoOrderNo->setEnabled(start);
    suibtInProcess->setEnabled(start);
    // Opening a document or changing mode stops here; only a change of type during writing goes on
    // to clear. A hand-over clears nothing, as it uses both sides.
    if (!clearOtherSide || !writing())
        return;
    if (start)
        clearStep("Out");
    else if (delivery)
        clearStep("In");
}

// Empties one side's step columns and, unless worker is false, the worker's name and number as
// well.
void TfrmSCMove::clearStep(const char* side, bool worker)
{
    const QString prefix = QString::fromLatin1(side);
    // Emptying a step number would otherwise fire its pick handler and could open the picker in
    // the middle of clearing.
    framework::FieldHandlers::Detached quiet(*masterHandlers, {OutAutoOrderNo, InAutoOrderNo});
    ui::beginEditing(*dtsMain);
    for (const char* column : SideColumns)
        dtsMain->setIfPresent(prefix + QString::fromLatin1(column), isFigure(column) ? db::Value(0.0) : db::Value());
    if (!worker)
        return;
    dtsMain->setIfPresent(prefix + QStringLiteral("EmployeeName"), db::Value());
    dtsMain->setIfPresent(prefix == QStringLiteral("Out") ? QStringLiteral("OutOpoperatorNo") : QStringLiteral("InOpoperatorNo"),
          db::Value());
}

// Copies row 0 of a lookup into one side's columns, so QualifiedQty becomes OutQualifiedQty for
// "Out". The order and product columns are shared by both sides, and the last call wins. The row
// must exist, and the caller must have detached the handlers, since the step number is among the
// columns written.
void TfrmSCMove::fillStep(const char* side, const db::Result& row)
{
    const QString prefix = QString::fromLatin1(side);
    ui::beginEditing(*dtsMain);
    dtsMain->setIfPresent(QStringLiteral("SCOrderNo"), row.value(0, QStringLiteral("OrderNo")));
    dtsMain->setIfPresent(QStringLiteral("GoodsNo"), row.value(0, QStringLiteral("FGoodsNo")));
    for (const QString& column : ProductColumns)
        dtsMain->setIfPresent(column, row.value(0, column));
    for (const char* column : SideColumns)
        dtsMain->setIfPresent(prefix + QString::fromLatin1(column), row.value(0, QString::fromLatin1(column)));
}

// Fills the in side of a start. The number in the field is tried first; if it matches no step with
// a quantity left, the picker opens. An emptied field therefore leads to the picker.
void TfrmSCMove::PickInProcess(db::Field field)
{
    // For a hand-over the in step is set by PickOutProcess, and a delivery has none.
    if (moveType() != 1)
        return;
    framework::FieldHandlers::Detached quiet(*masterHandlers, {InAutoOrderNo});
    const QString pattern = QStringLiteral("SQLSelectSCOrderProcessDetail2");
    auto found = stepByKey(connection(), pattern, field.asString().trimmed(),
                           QStringLiteral(" And(IsNull(a.Quantity,0)-IsNull(a.ReciveQty,0))>0"));
    if (!found) {
        const QString chosen = PickProcessLine(connection(), 2, NotStarted, this);
        // The chosen number is looked up without the remainder condition that a typed one has to
        // meet.
        if (!chosen.isEmpty())
            found = stepByKey(connection(), pattern, chosen);
    }
    if (!found) {
        // Nothing chosen: the step goes, the worker who takes it stays.
        clearStep("In", false);
        ui::beginEditing(*dtsMain);
        for (const QString& column : ProductColumns + QStringList{QStringLiteral("SCOrderNo"), QStringLiteral("GoodsNo")})
            dtsMain->setIfPresent(column, db::Value());
        return;
    }
    fillStep("In", *found);
    dtsMain->setIfPresent(QStringLiteral("LabourRate"), found->value(0, QStringLiteral("LabourRate")));
    dtsMain->setIfPresent(QStringLiteral("OnePrice"), found->value(0, QStringLiteral("OnePrice")));
    // Proposes what the step has still to receive: Quantity 100 with ReciveQty 30 gives 70. This
    // is the document's own quantity; the step's 100 stays in InQuantity.
    dtsMain->setIfPresent(QuantityColumn, found->value(0, QuantityColumn).toDouble() - found->value(0, QStringLiteral("ReciveQty")).toDouble());
}

// Fills the out side for a hand-over or a delivery, with the same typed-number-then-picker order
// as PickInProcess. For a hand-over it also finds the in step.
void TfrmSCMove::PickOutProcess(db::Field field)
{
    const int type = moveType();
    if (type != 2 && type != 3)
        return;
    // Both fields are detached because this handler writes both step numbers.
    framework::FieldHandlers::Detached quiet(*masterHandlers, {OutAutoOrderNo, InAutoOrderNo});
    const QString pattern = type == 3 ? QStringLiteral("SQLSelectSCOrderProcessDetail3") : QStringLiteral("SQLSelectSCOrderProcessDetail");
    auto found = stepByKey(connection(), pattern, field.asString().trimmed(),
                           QStringLiteral(" And(IsNull(a.QualifiedQty,0)-IsNull(a.HasMoveQty,0))>0"));
    if (!found) {
        const QString chosen = PickProcessLine(connection(), type == 3 ? 4 : 3, Started, this);
        if (!chosen.isEmpty())
            found = stepByKey(connection(), pattern, chosen);
    }
    if (!found) {
        // Nothing chosen: the steps go, the workers who hand over and take them stay.
        clearStep("Out", false);
        clearStep("In", false);
        ui::beginEditing(*dtsMain);
        for (const QString& column : ProductColumns + QStringList{QStringLiteral("SCOrderNo"), QStringLiteral("GoodsNo")})
            dtsMain->setIfPresent(column, db::Value());
        return;
    }
    fillStep("Out", *found);
    // Proposes the qualified quantity not yet moved on: QualifiedQty 80 with HasMoveQty 50 gives
    // 30.
    dtsMain->setIfPresent(QuantityColumn,
          found->value(0, QStringLiteral("QualifiedQty")).toDouble() - found->value(0, QStringLiteral("HasMoveQty")).toDouble());
    if (type != 2)
        return;
    // The in step: the next of the same order line, by PrcessSerial; after
    // the last step the in side stays as it was.
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), found->value(0, QStringLiteral("OrderNo")));
    params.set(QStringLiteral("GSerialNo"), found->value(0, QStringLiteral("GSerialNo")));
    params.set(QStringLiteral("PrcessSerial"), found->value(0, QStringLiteral("PrcessSerial")));
    // The condition admits every later step of the line: after 10, both 20 and 30 match. fillStep
    // takes the first row, so the stored query must return the steps in ascending PrcessSerial.
    const auto next = stepRows(connection(), pattern,
                               QStringLiteral(" a.OrderNo=:OrderNo And a.GSerialNo=:GSerialNo And a.PrcessSerial>:PrcessSerial "),
                               params);
    if (!next || next->rows.empty())
        return;
    // Rewrites the order and product columns from the in step's row but leaves the proposed
    // quantity, which comes from the out step.
    fillStep("In", *next);
    // A dispatch the audit writes is for the in step, at its rates.
    dtsMain->setIfPresent(QStringLiteral("LabourRate"), next->value(0, QStringLiteral("LabourRate")));
    dtsMain->setIfPresent(QStringLiteral("OnePrice"), next->value(0, QStringLiteral("OnePrice")));
}

// Serves the picker buttons by emptying the step number: the bound handler then finds no step for
// an empty number and opens the picker. Does nothing when the input is locked, disabled or not
// being written.
void TfrmSCMove::retypeStep(ui::DBEdit* edit, const QString& field)
{
    if (edit->isReadOnly() || !edit->isEnabled() || !writing())
        return;
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(field).setValue(db::Value());
}

void TfrmSCMove::suibtOutProcessClick()
{
    retypeStep(suidbOutAutoOrderNo, OutAutoOrderNo);
}

void TfrmSCMove::suibtInProcessClick()
{
    retypeStep(suidbInAutoOrderNo, InAutoOrderNo);
}

// Maps the field name reported with a refusal to the input that should get the focus. A name it
// does not know, or an empty one, leads to the quantity.
QWidget* TfrmSCMove::focusFor(const QString& field) const
{
    if (field == MoveType)
        return suicmbMoveType;
    if (field == OutAutoOrderNo)
        return suidbOutAutoOrderNo;
    if (field == InAutoOrderNo)
        return suidbInAutoOrderNo;
    return headerInput(QuantityColumn);
}

// Gathers the figures for transferRefusal, which returns the reason for refusing or an empty text
// to accept. The second data set is ignored because the document has no lines.
void TfrmSCMove::ValidateDocument(db::DataSet& master, db::DataSet&, QString& errorText)
{
    errorText.clear();
    // The rules compare with the step figures the master holds now.
    TransferFigures t;
    t.moveType = moveType();
    t.quantity = master.number(QuantityColumn);
    t.inAutoOrderNo = master.text(InAutoOrderNo);
    t.outAutoOrderNo = master.text(OutAutoOrderNo);
    t.scOrderNo = master.text(QStringLiteral("SCOrderNo"));
    // The In and Out figures are those fillStep copied when the step was picked; clearStep sets
    // them to 0 for an emptied side.
    t.inQuantity = master.number(QStringLiteral("InQuantity"));
    t.inReciveQty = master.number(QStringLiteral("InReciveQty"));
    t.outQualifiedQty = master.number(QStringLiteral("OutQualifiedQty"));
    t.outHasMoveQty = master.number(QStringLiteral("OutHasMoveQty"));
    QString focus;
    if (const QString refusal = transferRefusal(connection(), t, &focus); !refusal.isEmpty())
        refuseInput(errorText, refusal, focusFor(focus));
}

// Makes the window and its finder known to their registries; the finder setup is the one whose
// name transferSetup gives the document.
void registerTransfer()
{
    forms::registerForm<TfrmSCMove>();
    // Transfers alone: they have no lines to show.
    framework::registerFinder(TransferFinder);
}

} // namespace shopfloor
