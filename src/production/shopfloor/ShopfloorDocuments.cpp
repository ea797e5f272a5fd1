/*
 * Builds two shop-floor documents: the dispatch, which shares a production step's quantity out
 * among workers, and the work report, which records what the workers of one dispatch made. In
 * both, writing the key number in the header runs a bound handler that looks the number up, opens
 * a picker when nothing matches, and then fills or clears the header columns that depend on it.
 * The report also rebuilds its lines from the dispatch's workers. While a form writes its own
 * fields it detaches the handlers concerned, so that filling does not start another lookup or
 * recalculation. The finders are registered at the end under the names that the document setups
 * and the report's lookup use.
 */
#include "production/shopfloor/ShopfloorDocuments.h"

#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/SqlTemplates.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "production/shopfloor/ShopfloorPostings.h"

#include <QKeyEvent>
#include <cmath>
#include <QPushButton>

namespace shopfloor {

namespace {

const QString AutoOrderNo = QStringLiteral("AutoOrderNo");
const QString Quantity = QStringLiteral("Quantity");

// The header columns a chosen step fills, from the step's row of the
// process-line pattern (SCOrderNo from its OrderNo).
const QStringList StepColumns = {QStringLiteral("GoodsCode"),    QStringLiteral("GoodsName"),   QStringLiteral("Model"),
                                 QStringLiteral("PrcessSerial"), QStringLiteral("ProcessCode"), QStringLiteral("ProcessName"),
                                 QStringLiteral("WCenterName"),  QStringLiteral("BeginDate"),   QStringLiteral("EndDate"),
                                 Quantity,                       QStringLiteral("QualifiedQty"), QStringLiteral("HasWorkQty"),
                                 QStringLiteral("ReciveQty"),    QStringLiteral("GSerialNo")};

// The picker's order lines: audited, neither stopped nor finished, not all received.
const QString OpenOrderLines = QStringLiteral(
    " IsNull(CheckFlag,0)=1 And IsNull(c.StopFlag,0)=0  And (IsNull(Quantity,0)-IsNull(InStoreQty,0))>0  And "
    "IsNull(FinishFlag,0)=0 And IsNull(HasMoveFinish,0)=0 ");

// The part of the picker's setup that is the same for each mode. pickerSetup replaces detailDataNo
// in a copy, and the name is used again to register the picker as a finder.
const framework::FinderSetup ProcessLinePicker{.name = "frmSelectSCOrderProcess",
                                               .caption = "选择生产订单工序",
                                               .dataNo = "SQLSelectSCOrderProcess",
                                               .detailDataNo = "SQLSelectSCOrderProcessDetail"};

// A free function because the base class needs the finished setup before any member of the picker
// exists.
framework::FinderSetup pickerSetup(int mode)
{
    framework::FinderSetup setup = ProcessLinePicker;
    setup.detailDataNo = pickModeSetup(mode).detailDataNo;
    return setup;
}

} // namespace

// ---- The step picker ------------------------------------------------------------------------

const PickModeSetup& pickModeSetup(int mode)
{
    // Each row pairs a detail statement with the condition for steps that still have something to
    // pick. Mode 1 wants planned pieces not yet dispatched, mode 2 planned pieces not yet moved,
    // modes 3 and 4 good pieces not yet moved, each with its own statement. With Quantity 100 and
    // HasWorkQty 60, mode 1 lists the step because 40 remain; at 100 it drops out. IsNull makes a
    // missing counter count as 0. The texts open with And because GetDetailCondition appends them
    // to its first term.
    static const PickModeSetup modes[] = {
        {"SQLSelectSCOrderProcessDetail", " And(IsNull(a.Quantity,0)-IsNull(a.HasWorkQty,0))>0 "},
        {"SQLSelectSCOrderProcessDetail2", " And(IsNull(a.Quantity,0)-IsNull(a.HasMoveQty,0))>0 "},
        {"SQLSelectSCOrderProcessDetail", " And(IsNull(a.QualifiedQty,0)-IsNull(a.HasMoveQty,0))>0 "},
        {"SQLSelectSCOrderProcessDetail3", " And(IsNull(a.QualifiedQty,0)-IsNull(a.HasMoveQty,0))>0 "},
    };
    // Modes count from 1 and the array from 0. The clamp keeps the index inside the table: mode 0
    // gives the first row and mode 9 the fourth.
    return modes[std::clamp(mode, 1, 4) - 1];
}

// The raw pickMode goes to pickerSetup, which ends in the same 1 to 4 clamp as PickMode, so the
// detail statement and the condition come from the same row of the table.
TfrmSelectSCOrderProcess::TfrmSelectSCOrderProcess(int pickMode, QWidget* owner)
    : TfrmRootSelectMutilOrder(pickerSetup(pickMode), owner), PickMode(std::clamp(pickMode, 1, 4))
{
    btSelect->setVisible(true);
    // Drops whatever the base class connected from this button to the form. Without this, the base
    // class's action would run as well as chooseCurrent.
    disconnect(btSelect, &QPushButton::clicked, this, nullptr);
    connect(btSelect, &QPushButton::clicked, this, [this] { chooseCurrent(); });
    disconnect(btQuit, &QPushButton::clicked, this, nullptr);
    // Quitting empties both results before closing, because PickProcessLine reads an empty step
    // number as nothing chosen.
    connect(btQuit, &QPushButton::clicked, this, [this] {
        SelectedAutoOrderNo.clear();
        SelectedOrderNo.clear();
        Close();
    });
    connect(dbgDetail, &QAbstractItemView::doubleClicked, this, [this] { chooseCurrent(); });
}

QString TfrmSelectSCOrderProcess::GetDetailCondition()
{
    // Without a current order line the serial becomes 0, which keeps the SQL text well formed.
    const QString serial = dtsMain->isOpen() && !dtsMain->isEmpty() ? QString::number(dtsMain->fieldByName(QStringLiteral("SerialNo")).asInteger()) : QStringLiteral("0");
    return QStringLiteral(" a.GSerialNo=") + serial + QString::fromUtf8(pickModeSetup(PickMode).condition) + QStringLiteral(" And ")
           + TfrmRootSelectMutilOrder::GetDetailCondition();
}

// Shared by the select button, a double click and the Enter key. With no step to take it returns
// and leaves the picker open. The values are copied before closing because the caller reads them
// once ShowModal returns.
void TfrmSelectSCOrderProcess::chooseCurrent()
{
    if (!dtsDetail->isOpen() || dtsDetail->isEmpty())
        return;
    SelectedAutoOrderNo = dtsDetail->text(AutoOrderNo);
    SelectedOrderNo = dtsDetail->text(QStringLiteral("OrderNo"));
    Close();
}

// Both Enter keys choose the current step. Returning true stops the event there, so the grid does
// not also act on the key; other events go on to the base class.
bool TfrmSelectSCOrderProcess::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgDetail && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseCurrent();
            return true;
        }
    }
    return TfrmRootSelectMutilOrder::eventFilter(watched, event);
}

// Runs the picker modally and returns the chosen step's number, or an empty string when none was
// chosen. MainCondition is set before WorkOn so that it is in place when the picker starts working
// on the connection. The picker lives on the stack, so the result is returned by value.
QString PickProcessLine(db::Connection& connection, int pickMode, const QString& mainCondition, QWidget* owner)
{
    TfrmSelectSCOrderProcess picker(pickMode, owner);
    picker.MainCondition = mainCondition;
    picker.WorkOn(connection);
    picker.ShowModal();
    return picker.SelectedAutoOrderNo;
}

// ---- The dispatch ---------------------------------------------------------------------------

framework::BillSetup dispatchSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(
        QStringLiteral("frmSCProcess"), QStringLiteral("派工单"), QStringLiteral("派  工  单"), QStringLiteral("SCProcess"));
    document.sumFields = {QStringLiteral("EmployeeCode"), Quantity};
    // The header's TQuantity is the sum of the workers' quantities. ValidateDocument compares this
    // total with what the step still has to dispatch.
    document.totalFields = {{QStringLiteral("TQuantity"), Quantity}};
    document.lineKeyField = QStringLiteral("EmployeeNo");
    document.lineKeyCaption = QStringLiteral("操作工");
    document.copyColumns = {.masterNegated = {QStringLiteral("TQuantity")},
                            .masterProgress = {},
                            .lineNegated = {Quantity},
                            .lineProgress = {}};
    // Apart from AutoOrderNo and Memo, these inputs show columns of the chosen step, and
    // SetEditMode makes them read-only. An input added here for another step column also belongs
    // in StepColumns, otherwise it is neither filled, cleared nor locked.
    document.addHeaderInput(QStringLiteral("工序流水号"), AutoOrderNo, QStringLiteral("ProcessLine"))
        .addHeaderInput(QStringLiteral("备     注"), QStringLiteral("Memo"))
        .addHeaderInput(QStringLiteral("生产订单号"), QStringLiteral("SCOrderNo"))
        .addHeaderInput(QStringLiteral("产品编号"), QStringLiteral("GoodsCode"))
        .addHeaderInput(QStringLiteral("产品名称"), QStringLiteral("GoodsName"))
        .addHeaderInput(QStringLiteral("型号规格"), QStringLiteral("Model"))
        .addHeaderInput(QStringLiteral("工序顺序号"), QStringLiteral("PrcessSerial"))
        .addHeaderInput(QStringLiteral("工作中心"), QStringLiteral("WCenterName"))
        .addHeaderInput(QStringLiteral("工序编号"), QStringLiteral("ProcessCode"))
        .addHeaderInput(QStringLiteral("工序名称"), QStringLiteral("ProcessName"))
        .addHeaderInput(QStringLiteral("计划开工日期"), QStringLiteral("BeginDate"))
        .addHeaderInput(QStringLiteral("计划完工日期"), QStringLiteral("EndDate"))
        .addHeaderInput(QStringLiteral("计划生产数量"), Quantity)
        .addHeaderInput(QStringLiteral("已接受数量"), QStringLiteral("ReciveQty"))
        .addHeaderInput(QStringLiteral("已派工数量"), QStringLiteral("HasWorkQty"))
        .addHeaderInput(QStringLiteral("合格数量"), QStringLiteral("QualifiedQty"));
    document.finder = QStringLiteral("frmSelectSCProcess");
    // The dispatch reverses nothing: its red action moves no figure.
    document.form.redCopy = false;
    document.postings = std::make_shared<DispatchPostings>();
    using Rule = framework::ValidationRule;
    // ValidateDocument runs these rules by group, so that its own check for a missing step comes
    // between the date rule and the line rule.
    document.validation = {Rule::orderDate(), Rule::lines()};
    return {.document = std::move(document)};
}

// Takes over the button beside the AutoOrderNo input and gives it the name suiButton1, after which
// the old name no longer finds it. The input from dispatchSetup must keep yielding a button of
// that name, as it is used at once. The number is written when typing is finished, because a write
// runs PickOrderProcess, which can open a picker.
TfrmSCProcess::TfrmSCProcess() : TfrmRootOrderBill(dispatchSetup())
{
    suiButton1 = findChild<QPushButton*>(QStringLiteral("btHeaderAutoOrderNo"));
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    connect(suiButton1, &QPushButton::clicked, this, [this] { btClick(); });
    headerInput(AutoOrderNo)->setWritesWhenFinished(true);
}

// Gives an empty string when the header is closed or has no row, so callers can test for a missing
// value without checking the data set first.
QString TfrmSCProcess::masterText(const QString& field) const
{
    return dtsMain->isOpen() && !dtsMain->isEmpty() ? dtsMain->text(field) : QString();
}

// The numeric counterpart of masterText: a closed or empty header counts as 0.
double TfrmSCProcess::masterNumber(const QString& field) const
{
    return dtsMain->isOpen() && !dtsMain->isEmpty() ? dtsMain->number(field) : 0;
}

// Binds the lookup to AutoOrderNo after the base class has done its own work on the opened header.
// From then on a typed number and the null written by btClick take the same path.
void TfrmSCProcess::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    masterHandlers->bind(AutoOrderNo, QStringLiteral("PickOrderProcess"), [this](db::Field f) { PickOrderProcess(f); });
}

// Runs after the base class has set the edit state, so the locks are not undone by it. The null
// check is needed because StepColumns holds GSerialNo, which has no header input.
void TfrmSCProcess::SetEditMode(int mode)
{
    TfrmRootOrderBill::SetEditMode(mode);
    // The step's figures show what the chosen step holds: only the step and the memo are typed.
    for (const QString& field : StepColumns + QStringList{QStringLiteral("SCOrderNo")})
        if (ui::DBEdit* edit = headerInput(field))
            edit->setReadOnly(true);
}

// Opens the picker indirectly: writing null to AutoOrderNo fires the bound handler, which finds no
// step for an empty number and asks the user. The guard does nothing while the input is locked,
// saving is disabled or there is no header row, so a document that is only being viewed is not put
// into editing.
void TfrmSCProcess::btClick()
{
    if (headerInput(AutoOrderNo)->isReadOnly() || !bSave->isEnabled() || !dtsMain->isOpen() || dtsMain->isEmpty())
        return;
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(AutoOrderNo).setValue(db::Value());
}

// Fills the header from the step that the number names. The typed number is tried first, and the
// picker opens only if it yields no row; a picked number goes through the same query, so both ways
// fill the same columns.
void TfrmSCProcess::PickOrderProcess(db::Field field)
{
    // Stays in force until the method returns. Writing AutoOrderNo further down would otherwise
    // start this lookup again from inside itself.
    framework::FieldHandlers::Detached quiet(*masterHandlers,
                                             {AutoOrderNo, QStringLiteral("ProcessCode"), QStringLiteral("ProcessName")});
    const QString pattern = common::GetModuleSql(connection(), QStringLiteral("SQLSelectSCOrderProcessDetail")).value_or(QString());
    // Applies the same remainder as pick mode 1, so a typed number whose planned quantity is
    // wholly dispatched finds nothing and leads to the picker. The number is passed as a parameter
    // and is not part of the SQL text.
    const auto stepRow = [&](const QString& autoOrderNo) {
        db::Parameters params;
        params.set(AutoOrderNo, autoOrderNo);
        // The pattern is an operator's stored text: it reads and writes nothing.
        db::Connection::ReadingOnly reading(connection());
        return db::query(connection(),
                         common::FormatTemplate(pattern, QStringLiteral(" a.AutoOrderNo=:AutoOrderNo And(IsNull(a.Quantity,0)-IsNull(a.HasWorkQty,0))>0")),
                         &params);
    };
    auto found = stepRow(field.asString().trimmed());
    if (!found || found->rows.empty()) {
        const QString chosen = PickProcessLine(connection(), 1, OpenOrderLines, this);
        if (!chosen.isEmpty())
            found = stepRow(chosen);
    }
    ui::beginEditing(*dtsMain);
    // Reached when the picker was left without a choice or the chosen step gave no row. The step's
    // columns are emptied so that they do not go on showing the former step, and ValidateDocument
    // later refuses the empty AutoOrderNo.
    if (!found || found->rows.empty()) {
        for (const QString& column : StepColumns + QStringList{AutoOrderNo, QStringLiteral("SCOrderNo")})
            dtsMain->setIfPresent(column, db::Value());
        return;
    }
    dtsMain->setIfPresent(AutoOrderNo, found->value(0, AutoOrderNo));
    dtsMain->setIfPresent(QStringLiteral("SCOrderNo"), found->value(0, QStringLiteral("OrderNo")));
    // LabourRate and OnePrice are kept with the dispatch as well, because the work report reads
    // them back from SCProcess and not from the step.
    for (const QString& column : StepColumns + QStringList{QStringLiteral("LabourRate"), QStringLiteral("OnePrice")})
        dtsMain->setIfPresent(column, found->value(0, column));
}

// Completes a worker's line with the rates, times and dates of the step in the header. Without a
// step, or when the step is not found, the line stays as it is.
void TfrmSCProcess::AfterFillEmployeeLine()
{
    const QString step = masterText(AutoOrderNo);
    if (step.isEmpty())
        return;
    db::Parameters params;
    params.set(AutoOrderNo, step);
    const auto found = db::query(connection(),
                                 QStringLiteral("Select LabourRate,OnePrice,BReadyTime,BWorkTime,BMoveTime,BeginDate,EndDate "
                                                "From SCOrderProcess Where AutoOrderNo=:AutoOrderNo"),
                                 &params);
    if (!found || found->rows.empty())
        return;
    db::DataSet& line = lines();
    // Keeps the Quantity handler from running while the line is filled; the times are worked out
    // here with the same formula as in RecalcLineAmounts.
    framework::FieldHandlers::Detached quiet(*lineHandlers, {Quantity});
    ui::beginEditing(line);
    const double quantity = line.number(Quantity);
    // The step's rate goes into both the plain column and its B column, so the two start out
    // equal.
    for (const char* rate : {"LabourRate", "OnePrice"}) {
        const QString name = QString::fromLatin1(rate);
        line.setIfPresent(name, found->value(0, name));
        line.setIfPresent(QStringLiteral("B") + name, found->value(0, name));
    }
    // The B columns hold the time for one piece and the plain ones the time for the whole line.
    // With BWorkTime 1.5 and Quantity 20, WorkTime becomes 30. A quantity of 0 gives 0, and
    // RecalcLineAmounts works the times out again once a quantity is entered.
    for (const char* time : {"ReadyTime", "WorkTime", "MoveTime"}) {
        const QString base = QStringLiteral("B") + QString::fromLatin1(time);
        const double value = found->value(0, base).toDouble();
        line.setIfPresent(base, value);
        line.setIfPresent(QString::fromLatin1(time), value * quantity);
    }
    line.setIfPresent(QStringLiteral("BeginDate"), found->value(0, QStringLiteral("BeginDate")));
    line.setIfPresent(QStringLiteral("EndDate"), found->value(0, QStringLiteral("EndDate")));
}

// Lets the base class recalculate first, then rescales the times when the changed field is
// Quantity. It starts from the B columns and not from the former totals, so repeated changes do
// not build up errors: with BWorkTime 1.5, going from 20 to 30 pieces gives 45.
void TfrmSCProcess::RecalcLineAmounts(db::Field field)
{
    TfrmRootOrderBill::RecalcLineAmounts(field);
    if (field.name().compare(Quantity, Qt::CaseInsensitive) != 0)
        return;
    db::DataSet& line = lines();
    ui::beginEditing(line);
    const double quantity = line.number(Quantity);
    for (const char* time : {"ReadyTime", "WorkTime", "MoveTime"})
        line.setIfPresent(QString::fromLatin1(time), line.number(QStringLiteral("B") + QString::fromLatin1(time)) * quantity);
}

// The total as stored in the database, as opposed to the one now in the header; ValidateDocument
// needs both to see by how much the document has grown.
double TfrmSCProcess::GetStoredTQuantity(const QString& orderNo)
{
    return readDispatch(connection(), orderNo).tQuantity;
}

// Stops at the first refusal, in a fixed order: order date, step, lines, the workers' dates, and
// last the total against the step's remainder. The header is read through dtsMain, which
// masterText and masterNumber also use.
void TfrmSCProcess::ValidateDocument(db::DataSet&, db::DataSet& lines, QString& errorText)
{
    if (refuseByRules(*dtsMain, lines, errorText, framework::RuleGroup::OrderDate))
        return;
    if (masterText(AutoOrderNo).isEmpty())
        return refuseInput(errorText, QStringLiteral("生产工序不完整，请重新选择流水号！"), headerInput(AutoOrderNo));
    if (refuseByRules(*dtsMain, lines, errorText, framework::RuleGroup::Lines))
        return;
    // The optional itself signals a bad range, so a line whose worker name is empty is still
    // refused. The name it holds goes into the message.
    if (const std::optional<QString> name = common::FindBadDateRange(lines, QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                                                                     QStringLiteral("EmployeeName"), QStringLiteral("EmployeeNo")))
        return refuseInput(errorText, QStringLiteral("操作员：[") + *name
                                          + QStringLiteral("]的计划开工日期和计划完工日期不能为空，并且确认计划完工日期大于开工日期！"));
    // Compares the growth over the stored total with the header's Quantity less HasWorkQty. With
    // 100 planned, 60 dispatched and 30 stored for this document, a new total of 50 adds 20
    // against a remainder of 40 and passes; 75 adds 45 and is refused. DispatchOverOrderQty
    // switches the check off. The 15 digits keep large totals out of exponent notation.
    const double total = masterNumber(QStringLiteral("TQuantity"));
    if (!common::DispatchOverOrderQty
        && total - GetStoredTQuantity(masterText(QStringLiteral("OrderNo"))) > masterNumber(Quantity) - masterNumber(QStringLiteral("HasWorkQty")))
        refuseInput(errorText, QStringLiteral("该单总派工数：[") + QString::number(total, 'g', 15)
                                   + QStringLiteral("] 不能大于可派工数量=计划生产数量-已派工数量！"));
}

// ---- The work report ------------------------------------------------------------------------

namespace {

const QString ProcessOrderNo = QStringLiteral("ProcessOrderNo");
// The reported quantity followed by the parts it splits into. The list serves both to bind
// RecalcLineAmounts and to detach it, so the two stay in step. A further part would also need a
// place in the sums of RecalcLineAmounts and CheckReportLines.
const QStringList ReportParts = {Quantity, QStringLiteral("QualifiedQty"), QStringLiteral("UnQualifiedQty"),
                                 QStringLiteral("ScrapQty")};
// The header columns the dispatch fills (besides its number and step).
const QStringList DispatchColumns = {QStringLiteral("SCOrderNo"),  QStringLiteral("GoodsCode"),   QStringLiteral("GoodsName"),
                                     QStringLiteral("Model"),      QStringLiteral("PrcessSerial"), QStringLiteral("ProcessCode"),
                                     QStringLiteral("ProcessName"), QStringLiteral("WCenterName"), QStringLiteral("BeginDate"),
                                     QStringLiteral("EndDate"),    Quantity,                      QStringLiteral("TWorkQuantity")};

} // namespace

framework::BillSetup workReportSetup()
{
    // Quantity occurs at two levels here: in the header it is the step's planned quantity, in a
    // line what one worker reports. The sum of the lines therefore goes into TQuantity and leaves
    // the header's Quantity alone.
    framework::DocumentSetup document = framework::documentOfTable(
        QStringLiteral("frmSCHB"), QStringLiteral("工序汇报单"), QStringLiteral("工 序 汇 报 单"), QStringLiteral("SCHB"));
    document.sumFields = {QStringLiteral("EmployeeCode"), Quantity, QStringLiteral("QualifiedQty"), QStringLiteral("UnQualifiedQty"),
                          QStringLiteral("WorkTime")};
    document.totalFields = {{QStringLiteral("TQuantity"), Quantity},
                            {QStringLiteral("TQualifiedQty"), QStringLiteral("QualifiedQty")},
                            {QStringLiteral("TUnQualifiedQty"), QStringLiteral("UnQualifiedQty")},
                            {QStringLiteral("TScrapQty"), QStringLiteral("ScrapQty")},
                            {QStringLiteral("TReadyTime"), QStringLiteral("ReadyTime")},
                            {QStringLiteral("TWorkTime"), QStringLiteral("WorkTime")},
                            {QStringLiteral("TMoveTime"), QStringLiteral("MoveTime")}};
    document.lineKeyField = QStringLiteral("EmployeeNo");
    document.lineKeyCaption = QStringLiteral("操作工");
    document.copyColumns = {.masterNegated = {}, .masterProgress = {}, .lineNegated = {}, .lineProgress = {}};
    // Only the dispatch number and the memo are left open for typing; SetEditMode locks the other
    // inputs, which FillFromDispatch fills.
    document.addHeaderInput(QStringLiteral("派工单号"), ProcessOrderNo, QStringLiteral("DispatchOrder"))
        .addHeaderInput(QStringLiteral("工序流水号"), AutoOrderNo)
        .addHeaderInput(QStringLiteral("生产订单号"), QStringLiteral("SCOrderNo"))
        .addHeaderInput(QStringLiteral("产品编号"), QStringLiteral("GoodsCode"))
        .addHeaderInput(QStringLiteral("产品名称"), QStringLiteral("GoodsName"))
        .addHeaderInput(QStringLiteral("型号规格"), QStringLiteral("Model"))
        .addHeaderInput(QStringLiteral("工序顺序号"), QStringLiteral("PrcessSerial"))
        .addHeaderInput(QStringLiteral("工序编号"), QStringLiteral("ProcessCode"))
        .addHeaderInput(QStringLiteral("工序名称"), QStringLiteral("ProcessName"))
        .addHeaderInput(QStringLiteral("工作中心"), QStringLiteral("WCenterName"))
        .addHeaderInput(QStringLiteral("计划开工日期"), QStringLiteral("BeginDate"))
        .addHeaderInput(QStringLiteral("计划完工日期"), QStringLiteral("EndDate"))
        .addHeaderInput(QStringLiteral("计划生产数量"), Quantity)
        .addHeaderInput(QStringLiteral("派工数量"), QStringLiteral("TWorkQuantity"))
        .addHeaderInput(QStringLiteral("备     注"), QStringLiteral("Memo"));
    document.finder = QStringLiteral("frmSelectSCHB");
    document.form.redCopy = false;
    document.postings = std::make_shared<WorkReportPostings>();
    // A line of 0 reaches the report's own rule, which names the worker.
    using Rule = framework::ValidationRule;
    document.validation = {Rule::orderDate(), Rule::lines()};
    return {.document = std::move(document), .keepsZeroQuantities = true};
}

// Sets up the button and the input as the dispatch does, here for ProcessOrderNo, whose write runs
// FillFromDispatch. The red action's button gets another caption, and only if the toolbar has that
// button; its action is not touched here.
TfrmSCHB::TfrmSCHB() : TfrmRootOrderBill(workReportSetup())
{
    suiButton1 = findChild<QPushButton*>(QStringLiteral("btHeaderProcessOrderNo"));
    suiButton1->setObjectName(QStringLiteral("suiButton1"));
    connect(suiButton1, &QPushButton::clicked, this, [this] { suiButton1Click(); });
    headerInput(ProcessOrderNo)->setWritesWhenFinished(true);
    if (QPushButton* red = toolButton(bRed))
        red->setText(QStringLiteral("入库"));
}

QString TfrmSCHB::masterText(const QString& field) const
{
    return dtsMain->isOpen() && !dtsMain->isEmpty() ? dtsMain->text(field) : QString();
}

// Binds the dispatch lookup once the base class has handled the opened header, so typing a number
// and clicking the button both end in FillFromDispatch.
void TfrmSCHB::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    masterHandlers->bind(ProcessOrderNo, QStringLiteral("FillFromDispatch"), [this](db::Field f) { FillFromDispatch(f); });
}

void TfrmSCHB::SetEditMode(int mode)
{
    TfrmRootOrderBill::SetEditMode(mode);
    for (const QString& field : DispatchColumns + QStringList{AutoOrderNo})
        if (ui::DBEdit* edit = headerInput(field))
            edit->setReadOnly(true);
}

// The fields share one handler, which tells from the field's name which part to work out.
void TfrmSCHB::BindAmountHandlers()
{
    for (const QString& part : ReportParts)
        lineHandlers->bind(part, QStringLiteral("RecalcLineAmounts"), [this](db::Field f) { RecalcLineAmounts(f); });
}

// Keeps Quantity equal to the good, bad and scrapped pieces by working out one part from the
// others. A change to QualifiedQty moves the difference to UnQualifiedQty; a change to any other
// part or to Quantity moves it to QualifiedQty. With 100 reported and 5 scrapped, typing 90 good
// sets 5 bad; raising the quantity to 120 then sets 110 good.
void TfrmSCHB::RecalcLineAmounts(db::Field field)
{
    db::DataSet& line = lines();
    // Both balancing fields are bound to this method, so writing one with the handlers attached
    // would call it again for that field.
    framework::FieldHandlers::Detached quiet(*lineHandlers, ReportParts);
    ui::beginEditing(line);
    const double quantity = line.number(Quantity);
    const double scrap = line.number(QStringLiteral("ScrapQty"));
    if (field.name().compare(QStringLiteral("QualifiedQty"), Qt::CaseInsensitive) == 0)
        line.fieldByName(QStringLiteral("UnQualifiedQty")).setAsFloat(quantity - line.number(QStringLiteral("QualifiedQty")) - scrap);
    else
        line.fieldByName(QStringLiteral("QualifiedQty")).setAsFloat(quantity - line.number(QStringLiteral("UnQualifiedQty")) - scrap);
}

// Like the dispatch's button, it writes null so that the bound handler finds no dispatch and opens
// the picker. It does nothing while the number is locked, saving is disabled or there is no header
// row.
void TfrmSCHB::suiButton1Click()
{
    if (headerInput(ProcessOrderNo)->isReadOnly() || !bSave->isEnabled() || !dtsMain->isOpen() || dtsMain->isEmpty())
        return;
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(ProcessOrderNo).setValue(db::Value());
}

// Rebuilds the report from one dispatch: removes the old lines, finds the dispatch by the typed
// number or through the picker, fills the header, and adds a line for each worker on the dispatch.
void TfrmSCHB::FillFromDispatch(db::Field field)
{
    db::DataSet& lines = *dtsDetail;
    framework::FieldHandlers::Detached quietMaster(*masterHandlers,
                                                   {ProcessOrderNo, QStringLiteral("ProcessCode"), QStringLiteral("ProcessName")});
    // The copied quantities already balance and the worker's columns come from the dispatch, so
    // neither the recalculation nor the worker lookup should run for these writes.
    framework::FieldHandlers::Detached quietLines(*lineHandlers, ReportParts + QStringList{QStringLiteral("EmployeeCode"),
                                                                                          QStringLiteral("EmployeeName")});
    // A line still being edited is posted first, so that the rows are not deleted in the middle of
    // an edit.
    if (lines.state() != db::DataSetState::Browse)
        lines.post();
    // The lines go before the lookup, so a report left without a dispatch keeps no workers of the
    // former one.
    common::DeleteAllRows(lines);
    LastSerialNo = 0;
    // An audited dispatch with work not yet reported, with its step and order line.
    const QString dispatchSql = QStringLiteral(
        "Select m.OrderNo,m.AutoOrderNo,m.TQuantity,m.LabourRate,m.OnePrice,a.OrderNo As SCOrderNo,d.GoodsCode,d.GoodsName,"
        "d.Model,a.PrcessSerial,b.ProcessCode,b.ProcessName,c.WCenterName,a.BeginDate,a.EndDate,a.Quantity From SCProcess m "
        "Left Join SCOrderProcess a On a.AutoOrderNo=m.AutoOrderNo "
        "Left Join SCOrderDetail d On d.OrderNo=a.OrderNo And d.SerialNo=a.GSerialNo "
        "Left Join JBProcess b On b.ProcessNo=a.ProcessNo Left Join JBWCenter c On c.WCenterNo=a.WCenterNo "
        "Where m.OrderNo=:OrderNo And IsNull(m.CheckFlag,0)=1 And (IsNull(m.TQuantity,0)-IsNull(m.OpQuantity,0))>0");
    // Serves the typed and the picked number alike. A dispatch of 50 with 30 reported is found
    // because 20 remain; once OpQuantity reaches 50 it is not. The step, product, process and work
    // centre are left joined, so a missing one leaves its columns null and does not hide the
    // dispatch.
    const auto dispatchRow = [&](const QString& number) {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), number);
        return db::query(connection(), dispatchSql, &params);
    };
    auto found = dispatchRow(field.asString().trimmed());
    if (!found || found->rows.empty()) {
        // Offers audited dispatches with work left whose production order is neither stopped nor
        // finished. The condition refers to m.AutoOrderNo, so the finder's statement has to keep m
        // as the alias of the dispatch table.
        const QString chosen = framework::SelectOrder(
            connection(), QStringLiteral("frmSelectSCProcess"),
            QStringLiteral(" CheckFlag=1 And  (IsNull(TQuantity,0)-IsNull(OpQuantity,0))>0 And Not Exists (Select 1 From "
                           "SCOrderProcess p Inner Join SCOrder c On c.OrderNo=p.OrderNo Where p.AutoOrderNo=m.AutoOrderNo And "
                           "(IsNull(c.StopFlag,0)=1 Or IsNull(c.IsFinish,0)=1)) "),
            this);
        if (!chosen.isEmpty())
            found = dispatchRow(chosen);
    }
    ui::beginEditing(*dtsMain);
    // With no dispatch the header columns are emptied and the grid is given blank rows again.
    // CheckReportLines passes over such rows because they name no worker.
    if (!found || found->rows.empty()) {
        for (const QString& column : DispatchColumns + QStringList{ProcessOrderNo, AutoOrderNo, QStringLiteral("AutoOrder")})
            dtsMain->setIfPresent(column, db::Value());
        common::PadRows(lines, 20);
        lines.first();
        return;
    }
    // Taken from the row found and not from the field, which may still hold the text that matched
    // nothing before the picker was used.
    const QString number = found->value(0, QStringLiteral("OrderNo")).toVariant().toString();
    dtsMain->setIfPresent(ProcessOrderNo, number);
    dtsMain->setIfPresent(AutoOrderNo, found->value(0, AutoOrderNo));
    dtsMain->setIfPresent(QStringLiteral("AutoOrder"), found->value(0, AutoOrderNo));
    // TWorkQuantity is left out because the query returns that figure as TQuantity; it is copied
    // separately below. Quantity in this row is the step's planned quantity.
    for (const QString& column : DispatchColumns)
        if (column != QStringLiteral("TWorkQuantity"))
            dtsMain->setIfPresent(column, found->value(0, column));
    dtsMain->setIfPresent(QStringLiteral("TWorkQuantity"), found->value(0, QStringLiteral("TQuantity")));
    // LabourRate and OnePrice of the lines come from the dispatch header, while the B columns are
    // copied from each worker's own line.
    const db::Value rate = found->value(0, QStringLiteral("LabourRate"));
    const db::Value price = found->value(0, QStringLiteral("OnePrice"));
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), number);
    // Skips the dispatch's lines without a worker and keeps the others in their order.
    const auto workers = db::query(connection(),
                                   QStringLiteral("Select a.* From SCProcessDetail a Where a.OrderNo=:OrderNo And "
                                                  "IsNull(a.EmployeeNo,'')<>'' Order By a.SerialNo"),
                                   &params);
    for (std::size_t row = 0; workers && row < workers->rows.size(); ++row) {
        lines.append();
        for (const char* name : {"EmployeeNo", "EmployeeCode", "EmployeeName", "BLabourRate", "BOnePrice", "BReadyTime",
                                 "ReadyTime", "BWorkTime", "WorkTime", "BMoveTime", "MoveTime", "BeginDate", "EndDate"})
            lines.setIfPresent(QString::fromLatin1(name), workers->value(row, QString::fromLatin1(name)));
        lines.setIfPresent(QStringLiteral("ProcessMemo"), workers->value(row, QStringLiteral("Memo")));
        lines.setIfPresent(Quantity, workers->value(row, Quantity));
        // Each line starts as if everything were good: 40 dispatched gives 40 qualified, 0
        // unqualified and 0 scrapped, which already satisfies CheckReportLines. The user then
        // corrects only what differs.
        lines.setIfPresent(QStringLiteral("QualifiedQty"), workers->value(row, Quantity));
        lines.setIfPresent(QStringLiteral("UnQualifiedQty"), 0.0);
        lines.setIfPresent(QStringLiteral("ScrapQty"), 0.0);
        lines.setIfPresent(QStringLiteral("LabourRate"), rate);
        lines.setIfPresent(QStringLiteral("OnePrice"), price);
        // RelatedOrder and RelatedSerialNo together identify the dispatch line this report line
        // came from.
        lines.setIfPresent(QStringLiteral("RelatedOrder"), number);
        lines.setIfPresent(QStringLiteral("RelatedSerialNo"), workers->value(row, QStringLiteral("SerialNo")));
        lines.post();
    }
    common::PadRows(lines, 20);
    lines.first();
}

// Returns the message for the first bad line, or an empty string when the lines are in order. It
// reads rows by index, which leaves the grid's current row alone, and skips rows without an
// EmployeeNo.
QString TfrmSCHB::CheckReportLines(db::DataSet& lines)
{
    for (int row = 0; row < lines.recordCount(); ++row) {
        const auto value = [&](const QString& field) { return lines.value(row, lines.fieldIndex(field)); };
        if (value(QStringLiteral("EmployeeNo")).toString().trimmed().isEmpty())
            continue;
        const QString who = QStringLiteral("操作工：[") + value(QStringLiteral("EmployeeName")).toString() + QStringLiteral("]");
        const double quantity = value(Quantity).toDouble();
        if (quantity == 0)
            return who + QStringLiteral("汇报数量不能为0，请检查！");
        const double parts = value(QStringLiteral("QualifiedQty")).toDouble() + value(QStringLiteral("UnQualifiedQty")).toDouble()
                             + value(QStringLiteral("ScrapQty")).toDouble();
        // The small tolerance absorbs binary rounding, such as 0.1 plus 0.2 not being exactly 0.3.
        // Parts of 90, 5 and 5 pass for 100; 90, 5 and 4 make 99 and are refused.
        if (std::abs(parts - quantity) > 1e-9)
            return who + QStringLiteral("汇报数量必须合格数量+不合格数量+报废数量，请检查！");
    }
    return {};
}

// The setup's rules run before the line check, so a report that breaks one of them is refused with
// that rule's message first.
void TfrmSCHB::ValidateDocument(db::DataSet&, db::DataSet& lines, QString& errorText)
{
    if (refuseByRules(*dtsMain, lines, errorText))
        return;
    if (const QString message = CheckReportLines(lines); !message.isEmpty())
        refuseInput(errorText, message);
}

// ---- Registration ---------------------------------------------------------------------------

void registerShopfloorDocuments()
{
    forms::registerForm<TfrmSCProcess>();
    forms::registerForm<TfrmSCHB>();
    // The name must stay equal to the finder named in workReportSetup.
    framework::registerFinder({.name = "frmSelectSCHB", .caption = "选择工序汇报单", .dataNo = "SQLSelectSCHB",
                               .detailDataNo = "SQLSelectSCHBDetail", .mainCondition = " 1=1 "});
    // Named by dispatchSetup as the dispatch's finder and opened by FillFromDispatch to choose a
    // dispatch, so renaming it means changing all three places.
    framework::registerFinder({.name = "frmSelectSCProcess", .caption = "选择派工单", .dataNo = "SQLSelectSCProcess",
                               .detailDataNo = "SQLSelectSCProcessDetail", .mainCondition = " 1=1 "});
    // Registered through a factory because this picker is a class of its own and not just a setup.
    // Opened by name it works in mode 1; PickProcessLine builds the picker directly, which is how
    // another mode can be chosen.
    framework::registerFinder(QString::fromUtf8(ProcessLinePicker.name), [](QWidget* owner) {
        return std::unique_ptr<framework::TfrmRootSelectOrder>(std::make_unique<TfrmSelectSCOrderProcess>(1, owner));
    });
}

} // namespace shopfloor
