/*
 * Books what a master plan takes from sales orders and MRP suggestions, takes it back when the
 * plan goes, and turns an approved plan into an unapproved production order. The postings do the
 * booking: saving and deleting move the planned quantity on the sales lines, approving and
 * un-approving pass the suggestions on and mark integrated sales orders. They and the release
 * functions read the stored plan rows, not the window's data sets, so the plan must be in the
 * database first. ReleaseRefusal decides whether a release may go ahead; ReleasePlan doesn't ask
 * it, so its callers check first. The window collects the input and starts the release inside its
 * own transaction.
 */
#include "production/plans/SCMPlan.h"

#include "common/Messages.h"
#include "common/DocumentNumbers.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "common/DataSetRows.h"
#include "forms/registry/FormRegistry.h"
#include "framework/documents/DocumentController.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/LineSource.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "production/mrp/SuggestionLines.h"
#include "production/orders/SCOrder.h"

#include <QPushButton>

namespace plans {

namespace {

// Callers add further names to the returned set, and one set may serve several statements that
// each use only some of its names.
db::Parameters numberParams(const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    return params;
}

// A query that gives no result counts as no row, so callers get false for it just as for an empty
// table.
bool anyRow(db::Connection& connection, const QString& sql, db::Parameters& params)
{
    const std::optional<db::Result> result = db::query(connection, sql, &params);
    return result && !result->rows.empty();
}

// The sales-order lines of the stored plan's lines, their planned quantity
// moved by sign times the lines' quantities; the sales order marked while
// the plan exists. Lines that name no sales-order line are left out.
void bookSalesOrder(db::Connection& connection, const QString& orderNo, int sign)
{
    db::Parameters params = numberParams(orderNo);
    QString salesOrder;
    db::forEachRow(
        connection, QStringLiteral("Select IsNull(SaleORder,'') From SCMPlan Where OrderNo=:OrderNo"),
        [&](const db::Row& row) { salesOrder = row.toString(0); }, &params);
    // Ends the whole booking, lines included: a plan without a sales order in its header moves no
    // planned quantity, even where its lines name sales lines.
    if (salesOrder.isEmpty())
        return;
    params.set(QStringLiteral("Sign"), sign);
    // Several plan lines may point at one sales line, hence the Sum: with 10 already planned, plan
    // lines of 30 and 20 make it 60, and sign -1 brings it back to 10. The Exists keeps sales
    // lines outside this plan from being rewritten. The plan's lines are read from the table, so a
    // deletion must book while they are still stored.
    connection.execute(QStringLiteral("Update XSOrderDetail Set HasPlanQty=IsNull(HasPlanQty,0)+:Sign*IsNull((Select Sum(p.Quantity) "
                                      "From SCMPlanDetail p Where p.OrderNo=:OrderNo And p.SOrderNo=XSOrderDetail.OrderNo And "
                                      "p.SOrderSerialNo=XSOrderDetail.SerialNo),0) Where Exists(Select * From SCMPlanDetail p "
                                      "Where p.OrderNo=:OrderNo And p.SOrderNo=XSOrderDetail.OrderNo And "
                                      "p.SOrderSerialNo=XSOrderDetail.SerialNo)"),
                       &params);
    // Only the order named in the plan's header is marked, whatever orders the lines name.
    db::Parameters flag;
    flag.set(QStringLiteral("SaleORder"), salesOrder);
    flag.set(QStringLiteral("PlanFlag"), sign > 0 ? 1 : 0);
    connection.execute(QStringLiteral("Update XSOrder set PlanFlag=:PlanFlag where OrderNo=:SaleORder"), &flag);
}

// The MRP production suggestions of the stored plan's lines (kind 2).
void bookSuggestions(db::Connection& connection, const QString& orderNo, int addFlag)
{
    // The lines are collected first and booked afterwards, so no statement is issued from inside
    // the row callback. Lines typed by hand carry no run number or serial and are filtered out.
    db::Parameters params = numberParams(orderNo);
    std::vector<std::tuple<QString, int, double>> lines;
    db::forEachRow(
        connection,
        QStringLiteral("Select RelatedOrderNo,RelatedSerialNo,IsNull(Quantity,0) From SCMPlanDetail Where OrderNo=:OrderNo "
                       "And IsNull(RelatedOrderNo,'')<>'' And IsNull(RelatedSerialNo,0)<>0 Order By SerialNo"),
        [&](const db::Row& row) { lines.emplace_back(row.toString(0), int(row.toInt(1)), row.toDouble(2)); }, &params);
    for (const auto& [run, serial, quantity] : lines) {
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), run);
        p.set(QStringLiteral("SerialNo"), serial);
        p.set(QStringLiteral("Quantity"), quantity);
        p.set(QStringLiteral("Addflag"), addFlag);
        // Addflag is 0 when the plan is approved and 1 when the approval is withdrawn.
        connection.execute(QStringLiteral("Exec P_UpMrpBuy :OrderNo,:SerialNo,:Quantity,:Addflag,2"), &p);
    }
}

// What production orders do not order yet of the plan line a.
const QString LeftToOrder = QStringLiteral(
    "(IsNull(a.Quantity,0)-IsNull((Select Sum(d.Quantity) From SCOrderDetail d Where d.MPlanOrderNo=a.OrderNo "
    "And d.MPlanSerialNo=a.SerialNo),0))");

// The production order the plan was released into, when it still exists.
bool releasedOrderExists(db::Connection& connection, const QString& orderNo)
{
    // The join makes the order itself count, not just the number noted in SCOrderBill: once the
    // production order is deleted, the plan can be un-approved again despite the number left on
    // it.
    db::Parameters params = numberParams(orderNo);
    return anyRow(connection,
                  QStringLiteral("Select b.OrderNo From SCMPlan a Inner Join SCOrder b On b.OrderNo=a.SCOrderBill "
                                 "Where a.OrderNo=:OrderNo"),
                  params);
}

// The plan mark of the sales orders an integration plan was made of: set
// while the plan is approved, cleared while it is not, so that an order can
// be un-audited again; the orders stay the plan's (SCMPlanOrderBill).
void markIntegratedSales(db::Connection& connection, const QString& orderNo, int planFlag)
{
    // The IsZhengHe condition turns this into an update of no rows for an ordinary plan, so audit
    // and unaudit call it without asking what kind of plan they have.
    db::Parameters params = numberParams(orderNo);
    params.set(QStringLiteral("PlanFlag"), planFlag);
    connection.execute(QStringLiteral("Update XSOrder Set PlanFlag=:PlanFlag Where SCMPlanOrderBill=:OrderNo "
                                      "And Exists(Select * From SCMPlan Where OrderNo=:OrderNo And IsNull(IsZhengHe,0)=1)"),
                       &params);
}

} // namespace

// Clears the link as well as the mark. Afterwards markIntegratedSales no longer finds these
// orders, as it looks them up by that link. The plan's own row isn't consulted, so this also works
// once the plan is deleted.
void ReleaseIntegratedSales(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params = numberParams(orderNo);
    connection.execute(QStringLiteral("Update XSOrder Set PlanFlag=0,SCMPlanOrderBill=''   Where SCMPlanOrderBill=:OrderNo"), &params);
}

// One line with a produced quantity above zero is enough; an empty ManuQuantity counts as zero.
bool HasProducedLines(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params = numberParams(orderNo);
    return anyRow(connection, QStringLiteral("Select OrderNo From SCMPlanDetail Where OrderNo=:OrderNo And IsNull(ManuQuantity,0)>0"),
                  params);
}

// Returns the text to show the user, or an empty string when the plan may be released. Nothing is
// written, so it can be asked as often as needed.
QString ReleaseRefusal(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params = numberParams(orderNo);
    const std::optional<db::Result> plan =
        db::query(connection, QStringLiteral("Select IsNull(CheckFlag,0),IsNull(FinishFlag,0) From SCMPlan Where OrderNo=:OrderNo"),
                  &params);
    // A plan that no longer exists is answered like an unapproved one. The tests for a missing row
    // come first because rows[0] may only be read after them.
    if (!plan || plan->rows.empty() || plan->rows[0][0].toInt() != 1)
        return QStringLiteral("该单未审核，不能生成生产订单");
    // Three cases share one answer: the released order still exists, the plan is finished, or no
    // line has a quantity left. A line of 100 with 40 on production orders leaves 60 and lets the
    // plan through; with 100 ordered it leaves 0. LeftToOrder refers to the plan line as a, so the
    // query must use that alias.
    if (releasedOrderExists(connection, orderNo) || plan->rows[0][1].toInt() == 1
        || !anyRow(connection, QStringLiteral("Select a.OrderNo From SCMPlanDetail a Where a.OrderNo=:OrderNo And IsNull(a.GoodsNo,'')<>'' "
                                              "And ") + LeftToOrder + QStringLiteral(">0"),
                   params))
        return QStringLiteral("该单已生成生产订单，不能再次生成");
    return {};
}

// Writes header, lines, explosion and the link back to the plan as separate statements, so it
// needs a surrounding transaction to be all or nothing. The number must not be in use by another
// production order.
void ReleasePlan(db::Connection& connection, const QString& planNo, const QString& number, const QDate& date,
                 const QString& operatorName)
{
    db::Parameters params = numberParams(planNo);
    params.set(QStringLiteral("NewNo"), number);
    params.set(QStringLiteral("OrderDate"), date.toString(QStringLiteral("yyyy-MM-dd")));
    params.set(QStringLiteral("OrderType"), QStringLiteral("普通订单"));
    params.set(QStringLiteral("Memo"), QStringLiteral("由主生产计划单《") + planNo + QStringLiteral("》生成"));
    // The header is copied from the plan inside the database, with both check flags set to 0: the
    // plan's approval doesn't carry over to the order.
    connection.execute(QStringLiteral("Insert Into SCOrder(OrderNo,OrderDate,OrderType,DepartmentNo,DepartmentName,EmployeeNo,"
                                      "EmployeeName,Operator,CheckFlag,QtyCheckFlag,MPlanOrderNo,Memo) Select :NewNo,:OrderDate,"
                                      ":OrderType,DepartmentNo,DepartmentName,EmployeeNo,EmployeeName,Operator,0,0,OrderNo,:Memo "
                                      "From SCMPlan Where OrderNo=:OrderNo"),
                       &params);
    // An empty name leaves the operator copied from the plan. The copy of the parameters keeps
    // Operator out of the set that the later statements share.
    if (!operatorName.isEmpty()) {
        db::Parameters op = params;
        op.set(QStringLiteral("Operator"), operatorName);
        connection.execute(QStringLiteral("Update SCOrder Set Operator=:Operator Where OrderNo=:NewNo"), &op);
    }
    // Each plan line with what production orders do not order of it yet,
    // numbered 1, 2, 3... in the plan's order; a line fully ordered is left out.
    std::vector<int> serials;
    // The serials are fixed before the first insert, because each inserted order line lowers what
    // LeftToOrder finds for its plan line.
    db::forEachRow(
        connection,
        QStringLiteral("Select a.SerialNo From SCMPlanDetail a Where a.OrderNo=:OrderNo And IsNull(a.GoodsNo,'')<>'' And ")
            + LeftToOrder + QStringLiteral(">0 Order By a.SerialNo"),
        [&](const db::Row& row) { serials.push_back(int(row.toInt(0))); }, &params);
    int line = 0;
    for (int serial : serials) {
        db::Parameters p = params;
        p.set(QStringLiteral("PlanSerialNo"), serial);
        p.set(QStringLiteral("LineNo"), ++line);
        // MPlanOrderNo and MPlanSerialNo on the new line are what LeftToOrder sums by; without
        // them the plan line would still look unordered.
        connection.execute(
            QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,"
                           "SUnitQuantity,MUnitQuantity,UnitQuantity,Quantity,BeginDate,EndDate,Unit,MixUnit,UnitRate,CKPrice,"
                           "CKAmount,QtyCheckOK,MPlanOrderNo,MPlanSerialNo) Select :NewNo,:LineNo,a.GoodsNo,a.GoodsCode,"
                           "a.GoodsName,a.BarCode,a.Model,a.BaseUnit,a.SUnitQuantity,a.MUnitQuantity,a.UnitQuantity,")
                           + LeftToOrder + QStringLiteral(",a.BeginDate,a.EndDate,a.Unit,a.MixUnit,a.UnitRate,a.CKPrice,"
                           "a.CKAmount,a.QtyCheckOK,a.OrderNo,a.SerialNo From SCMPlanDetail a Where a.OrderNo=:OrderNo And "
                           "a.SerialNo=:PlanSerialNo"),
            &p);
    }
    // The explosion gets only the order's number, so header and lines have to be stored before it.
    orders::ExplodeOrder(connection, number);
    // From here on releasedOrderExists finds the order, which blocks both a second release and the
    // withdrawal of the approval.
    connection.execute(QStringLiteral("Update SCMplan set SCOrderBill=:NewNo where OrderNo=:OrderNo"), &params);
}

// Throws before the first write, so a refusal leaves nothing of the order behind. btBBClick
// catches it and shows its text.
void ReleasePlanOnce(db::Connection& connection, const QString& planNo, const QString& number, const QDate& date)
{
    // Under the transaction's write lock: another program may have released it since it was shown.
    if (const QString refusal = ReleaseRefusal(connection, planNo); !refusal.isEmpty())
        throw framework::DocumentRefusal(refusal);
    // No operator is passed, so the order keeps the plan's own.
    ReleasePlan(connection, planNo, number, date);
}

// ---- postings

void SCMPlanPostings::saved(db::Connection& connection, const QString& orderNo)
{
    // Adds the full quantities, not a difference. For an edited plan the old ones must have been
    // taken off first: 100 changed to 70 is -100, then +70.
    bookSalesOrder(connection, orderNo, 1);
}

void SCMPlanPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    bookSalesOrder(connection, orderNo, -1);
}

void SCMPlanPostings::audit(db::Connection& connection, const QString& orderNo)
{
    bookSuggestions(connection, orderNo, 0);
    // Must find the orders by their link to this plan, which un-approving leaves in place, so a
    // plan can be approved again and mark the same orders.
    markIntegratedSales(connection, orderNo, 1);
}

QString SCMPlanPostings::unauditRefusalFirst(db::Connection& connection, const QString& orderNo)
{
    return HasProducedLines(connection, orderNo) ? QStringLiteral("该单已加工，不能反审核！") : QString();
}

// Production already reported is named ahead of an existing production order, so a plan with both
// gets the first text.
QString SCMPlanPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    if (const QString first = unauditRefusalFirst(connection, orderNo); !first.isEmpty())
        return first;
    return releasedOrderExists(connection, orderNo) ? QStringLiteral("该单已生成生产订单，不能反审核！") : QString();
}

// Mirrors audit step by step; a booking added to one needs its counterpart in the other.
void SCMPlanPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    bookSuggestions(connection, orderNo, 1);
    markIntegratedSales(connection, orderNo, 0);
}

// ---- the window

framework::BillSetup scmPlanSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(QStringLiteral("frmSCMPlan"), QStringLiteral("主生产计划单"),
                                                                   QStringLiteral("主 生 产 计 划 单"), QStringLiteral("SCMPlan"));
    document.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("CKAmount")};
    // The header carries the sum of its lines' cost amounts.
    document.totalFields = {{QStringLiteral("CKAmount"), QStringLiteral("CKAmount")}};
    // Goods whose IsSelfWork is empty count as not self-made and are left out.
    document.goodsFilter = QStringLiteral(" IsNull(IsSelfWork,0)=1 ");
    // Has to match the finder name that registerSCMPlan registers.
    document.finder = QStringLiteral("frmSelectSCMPlan");
    document.postings = std::make_shared<SCMPlanPostings>();
    // 终止计划 stands where the red action is, on an audited plan: the base's
    // question and log line, and no change.
    document.redOffered = true;
    document.addHeaderInput(QStringLiteral("计划部门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("计划人"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("销售订单"), QStringLiteral("SaleORder"))
        .addHeaderInput(QStringLiteral("备注"), QStringLiteral("Memo"));
    using Rule = framework::ValidationRule;
    // These rules cover the order date and the lines' goods number; the lines' start and finish
    // dates are checked in ValidateDocument.
    document.validation = {Rule::orderDate(), Rule::lines(QStringLiteral("GoodsNo"))};
    return {.document = std::move(document)};
}

// Gives buttons of the base window this document's meaning: btBB releases the plan and suitbCheck
// picks MRP suggestions.
TfrmSCMPlan::TfrmSCMPlan() : TfrmRootOrderBill(scmPlanSetup())
{
    // Shown but not typed: bookSalesOrder decides by this number whether anything is booked.
    headerInput(QStringLiteral("SaleORder"))->setEnabled(false);
    btBB->setText(QStringLiteral("下达生产"));
    btBB->show();
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
    suitbCheck->setText(QStringLiteral("选单"));
    suitbCheck->show();
    connect(suitbCheck, &QPushButton::clicked, this, [this] { suitbCheckClick(); });
    bRed->setText(QStringLiteral("终止计划"));
    // The action may have no tool button, hence the test; where there is one, its caption is set
    // separately from the action's.
    if (QPushButton* red = toolButton(bRed))
        red->setText(QStringLiteral("终止计划"));
    bExcel->setVisible(false);
    if (QPushButton* excel = toolButton(bExcel))
        excel->hide();
}

// The setup's rules run first and the date check only when they pass, so the user gets one message
// at a time.
void TfrmSCMPlan::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (refuseByRules(master, lines, errorText))
        return;
    if (const std::optional<QString> name = common::FindBadDateRange(lines, QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                                                                     QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")))
        return refuseInput(errorText, QStringLiteral("产品：[") + *name
                                          + QStringLiteral("]的计划开工日期和计划完工日期不能为空，并且确认计划完工日期大于开工日期！"));
}

void TfrmSCMPlan::SaveDocument(int flag, QString& errorText)
{
    // Tells DeleteDocument that a deletion during this call belongs to a save. The Done object
    // resets the flag on every way out, exceptions included; left set, it would stop a later real
    // deletion from freeing the sales orders.
    saving_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{saving_};
    TfrmRootOrderBill::SaveDocument(flag, errorText);
}

void TfrmSCMPlan::DeleteDocument(const QString& orderNo, int flag)
{
    // If the base's deletion throws, the lines below don't run and the sales orders stay linked to
    // the plan.
    TfrmRootOrderBill::DeleteDocument(orderNo, flag);
    // An edited plan is deleted before it is written again: its sales
    // orders stay linked then; a plan deleted for good frees them.
    if (!saving_)
        ReleaseIntegratedSales(connection(), orderNo);
}

void TfrmSCMPlan::ReverseDocument(db::DataSet&, db::DataSet&, QString&) {}

// Checks twice: here, to answer early without asking for a number, and again in ReleasePlanOnce,
// whose answer counts because it is given inside the transaction.
void TfrmSCMPlan::btBBClick()
{
    if (!document->hasMasterRow())
        return;
    // The number is copied before the reload, so the rest of the method keeps to the plan the user
    // clicked on.
    const QString planNo = document->masterOrderNo();
    CurrentOrderNo = planNo;
    ReloadDocument();
    if (const QString refusal = ReleaseRefusal(connection(), planNo); !refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return;
    }
    const QString number = common::NextDocumentNumber(connection(), QStringLiteral("SCOrder"), 1);
    try {
        // The order is dated by the server's clock, not the workstation's.
        document->inTransaction([&] { ReleasePlanOnce(connection(), planNo, number, common::GetServerTime(connection()).date()); });
        common::ShowInfo(QStringLiteral("成功生成生产订单！"));
    } catch (const framework::DocumentRefusal& r) {
        // Caught ahead of the general handler, so a refusal appears as plain information and not
        // as an error.
        common::ShowInfo(r.text());
    } catch (const std::exception& e) {
        ui::ask(QStringLiteral("错误"), QStringLiteral("生成生产订单失败！原因：") + QString::fromUtf8(e.what()),
                ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok);
    }
    // Reached after a failure too, so the window shows what is really stored.
    ReloadDocument();
}

void TfrmSCMPlan::suitbCheckClick()
{
    // Picking changes the header's memo and adds lines, so it is open only while the document can
    // be edited and saved.
    if (dbgDetail->isReadOnly() || !bSave->isEnabled())
        return;
    // Stores a pending header edit in the data set before the selection window opens.
    if (dtsMain->state() != db::DataSetState::Browse)
        dtsMain->post();
    const framework::PickedLines picked = framework::pickLines(
        this, connection(), QStringLiteral("frmSelectMRPSCMPlan"), QStringLiteral("  isnull(SCFinishFlag,0)=0 and MrpSCCheckFlag=1  "));
    // Without picked lines the header stays as it is; the memo is overwritten only after this
    // point.
    if (!picked.lines)
        return;
    const QString& run = picked.orderNo;
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("由MRP运算单[") + run + QStringLiteral("]生成！"));
    AddSuggestionLines(run, *picked.lines);
}

void TfrmSCMPlan::AddSuggestionLines(const QString&, db::DataSet& suggestions)
{
    db::DataSet& lines = *dtsDetail;
    lines.disableControls();
    {
        // Values copied from a suggestion must not set off the handlers that react to typing in
        // these fields. They stay detached until the end of this block.
        framework::FieldHandlers::Detached quiet(*lineHandlers, {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"),
                                                                 QStringLiteral("Quantity"), QStringLiteral("Unit")});
        // RelatedOrderNo and RelatedSerialNo are the columns bookSuggestions reads on approval; a
        // line without them would not be booked against its run.
        mrp::addSuggestionLines(lines, suggestions,
                                {.runColumn = QStringLiteral("RelatedOrderNo"),
                                 .serialColumn = QStringLiteral("RelatedSerialNo"),
                                 .ownFields = {QStringLiteral("SCQtyCheck")},
                                 .fill = [](db::DataSet& line, db::DataSet& suggestion) {
                                     // The suggested date becomes the start and the finish date
                                     // the end. ValidateDocument checks the pair as it does typed
                                     // dates, so an unusable suggestion is refused on saving.
                                     line.fieldByName(QStringLiteral("BeginDate")).setValue(suggestion.fieldByName(QStringLiteral("SuggestDate")).value());
                                     line.fieldByName(QStringLiteral("EndDate")).setValue(suggestion.fieldByName(QStringLiteral("FinishDate")).value());
                                 }},
                                LastSerialNo);
    }
    lines.first();
    lines.enableControls();
}

void registerSCMPlan()
{
    forms::registerForm<TfrmSCMPlan>();
    // The condition 1=1 excludes nothing, so the finder offers plans in any state.
    framework::registerFinder({.name = "frmSelectSCMPlan",
                               .caption = "选择主生产计划单",
                               .dataNo = "SQLSelectSCMPlan",
                               .detailDataNo = "SQLSelectSCMPlanDetail",
                               .mainCondition = " 1=1 "});
}

} // namespace plans
