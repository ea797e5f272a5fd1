/*
 * Implements the outsourcing order: its window, its save, audit and un-audit postings, and the
 * filling of lines from MRP suggestions. wwOrderSetup describes the window and gives the framework
 * a WWOrderPostings object. Audit and un-audit read the stored order back from the database into a
 * StoredOrder and run the same step table over it, the action kept in the order setting the
 * direction. The postings never look at the window, so what they book is what was saved. Material
 * rows are made by the save hook, which is why the window offers them only outside editing.
 */
#include "production/outsourcing/WWOrder.h"

#include "common/DataSetRows.h"
#include "common/GoodsQueries.h"
#include "common/Messages.h"
#include "forms/registry/FormRegistry.h"
#include "framework/documents/DocumentController.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/LineSource.h"
#include "framework/finders/RootSelectOrder.h"
#include "framework/posting/FollowUps.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"
#include "framework/posting/UnauditGuards.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "production/mrp/SuggestionLines.h"
#include "production/orders/SCOrder.h"
#include "framework/posting/Reservations.h"

#include <QCheckBox>
#include <QPushButton>

namespace outsourcing {

namespace {

const QString OrderTable = QStringLiteral("WWOrder");

db::Parameters numberParams(const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    return params;
}

// The statement passed in has to name its parameter :OrderNo, the one value bound here.
bool anyRow(db::Connection& connection, const QString& sql, const QString& orderNo)
{
    db::Parameters params = numberParams(orderNo);
    const std::optional<db::Result> result = db::query(connection, sql, &params);
    return result && !result->rows.empty();
}

// The stored order as its audit steps post it.
struct StoredOrder : posting::Posted {
    posting::Source source;     // supplier, store, prepayment, settlement account
    posting::Lines lines;       // the products, with the MRP suggestion line each came from
    // The condition under which the audit pays: without it the payment and both balance steps are
    // left out.
    bool prepaid() const { return source.settleTypeFlag == 2; }
};

// Loads what the audit steps need in one go, so that they share one reading of the order. Rows
// without a GoodsCode are left out and post nothing.
StoredOrder readOrder(db::Connection& connection, posting::Action action, const QString& orderNo)
{
    StoredOrder order;
    order.action = action;
    order.orderNo = orderNo;
    order.source = posting::readSource(connection, OrderTable, QStringLiteral("SupplierNo"), orderNo);
    db::Parameters params = numberParams(orderNo);
    db::forEachRow(
        connection,
        QStringLiteral("Select GoodsNo,GoodsName,IsNull(Quantity,0),SerialNo,IsNull(OrderBill,''),IsNull(SerialBill,0) "
                       "From WWOrderDetail Where OrderNo=:OrderNo And IsNull(GoodsCode,'')<>'' Order By SerialNo"),
        [&](const db::Row& row) {
            // Columns are read by position, 0 to 5, so one inserted into the middle of the Select
            // shifts those behind it. The last two point back to the MRP suggestion line; they are
            // empty and 0 on a line typed by hand.
            order.lines.push_back({.goodsNo = row.toString(0),
                                   .goodsName = row.toString(1),
                                   .quantity = row.toDouble(2),
                                   .orderNo = orderNo,
                                   .serialNo = int(row.toInt(3)),
                                   .relatedOrderNo = row.toString(4),
                                   .orderSerialNo = int(row.toInt(5))});
        },
        &params);
    return order;
}

// The MRP outsourcing suggestions (kind 1) the lines came from.
void updateMrpProgress(db::Connection& connection, const StoredOrder& order)
{
    for (const posting::Line& line : order.lines) {
        // A line without a run number or suggestion serial did not come from an MRP run, so there
        // is no suggestion to book it on.
        if (line.relatedOrderNo.isEmpty() || line.orderSerialNo == 0)
            continue;
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), line.relatedOrderNo);
        p.set(QStringLiteral("SerialNo"), line.orderSerialNo);
        p.set(QStringLiteral("Quantity"), line.quantity);
        // The quantity goes out as stored in both directions; this flag alone tells them apart, 0
        // for the audit and 1 for the un-audit.
        p.set(QStringLiteral("Addflag"), order.back() ? 1 : 0);
        connection.execute(QStringLiteral("Exec P_UpMrpBuy :OrderNo,:SerialNo,:Quantity,:Addflag,1"), &p);
    }
}

// The prepayment: an audited payment of PreAmount (PayType 2) named in JHPayOrderNO.
posting::FollowUp<StoredOrder> prepayment()
{
    // Describes the generated payment as data: the tables it lives in and the order column that
    // keeps its number. The number reaches write as an argument, so it is fixed before the payment
    // is inserted, and the memo text names the order it came from.
    return {.table = QStringLiteral("JHPay"),
            .lineTable = QStringLiteral("JHPayDetail"),
            .linkTable = OrderTable,
            .linkColumn = QStringLiteral("JHPayOrderNO"),
            .write = [](db::Connection& c, StoredOrder& o, const QString& number) {
                posting::insertPayment(c, QStringLiteral("JHPay"), o.source, number,
                                       QStringLiteral("由委外订单《") + o.orderNo + QStringLiteral("》的<预付>方式生成"), 2, true);
            }};
}

// The audit as a table of steps; the un-audit takes each back.
const posting::Steps<StoredOrder>& auditSteps()
{
    // One condition guards the payment and both balance steps, so a prepaid order moves the three
    // together and another order moves none of them. A condition on just one of them would put
    // payment and balances out of step.
    const std::function<bool(const StoredOrder&)> prepaid = [](const StoredOrder& o) { return o.prepaid(); };
    // The table is built once and shared by later audits and un-audits. Its callbacks therefore
    // receive the connection and the order as arguments and must not hold on to the data of a
    // single order.
    static const posting::Steps<StoredOrder> steps{
        {.post = [](db::Connection& c, StoredOrder& o) { updateMrpProgress(c, o); }},
        posting::followUp(prepayment(), prepaid),
        {.when = prepaid,
         .post = [](db::Connection& c, StoredOrder& o) {
             // The direction comes from up(), not from the sign of the amount: preAmount is passed
             // as stored here and in the supplier step.
             posting::updateAccountBalance(c, o.source.rePayType, o.up(false), o.source.preAmount);
         }},
        {.when = prepaid,
         .post = [](db::Connection& c, StoredOrder& o) {
             posting::updateSupplierBalance(c, o.source.partnerNo, 1, o.source.preAmount, o.up(true));
         }},
        {.post = [](db::Connection& c, StoredOrder& o) {
             // Takes no direction, so the audit and the un-audit make the same call.
             orders::UpdateQtyCheckFlag(c, o.orderNo, OrderTable, QStringLiteral("WWOrderDetail"));
         }},
        {.post = [](db::Connection& c, StoredOrder& o) { orders::PostOrderReservation(c, OrderTable, o.orderNo, o.back() ? -1 : 1); }},
    };
    return steps;
}

} // namespace

void ReserveMaterials(db::Connection& connection, const QString& orderNo, int inOutFlag)
{
    // Turns the flag into a factor: posting::Receipt gives 1, another value gives -1. The material
    // list window is handed this function through its setup, while the audit step goes through
    // PostOrderReservation instead.
    posting::postReservationOf(connection, QStringLiteral("frmWWOrder"), OrderTable, orderNo,
                               inOutFlag == posting::Receipt ? 1 : -1, false);
}

// ---- postings

void WWOrderPostings::saved(db::Connection& connection, const QString& orderNo)
{
    // 免检 (exempt from inspection) sets QtyCheckOK to 0; another value, an empty one or Null sets
    // it to 1.
    db::Parameters params = numberParams(orderNo);
    connection.execute(QStringLiteral("Update WWOrderDetail Set QtyCheckOK=Case When IsNull(WWQtyCheck,'')='免检' Then 0 "
                                      "Else 1 End Where OrderNo=:OrderNo"),
                       &params);
    // Comes with every save, so the material rows follow the lines as they now stand. The rows
    // that deleting took out beforehand are made anew from the saved lines.
    orders::ExplodeMaterials(connection, orderNo, QStringLiteral("WWOrderDetail"), QStringLiteral("WWOrderMaterial"));
}

// The condition orders::MaterialWorked is put into the statement as SQL text, while the order
// number stays a bound parameter.
void WWOrderPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params = numberParams(orderNo);
    // The rows issues stand against stay: the save that follows keeps them.
    connection.execute(
        QStringLiteral("Delete From WWOrderMaterial Where OrderNo=:OrderNo And Not (%1)").arg(orders::MaterialWorked), &params);
}

QString WWOrderPostings::deleteRefusal(db::Connection& connection, const QString& orderNo)
{
    return orders::WorkedRowsRefusal(connection, orderNo, QStringLiteral("WWOrderMaterial"));
}

void WWOrderPostings::audit(db::Connection& connection, const QString& orderNo)
{
    // The action recorded here decides the direction of the whole run.
    StoredOrder order = readOrder(connection, posting::Action::Audit, orderNo);
    posting::runSteps(connection, order, auditSteps());
}

// Tests for a value other than 0, so a negative quantity blocks the un-audit as well. HasTake is
// the total updateWWOrder rebuilds: after postings of 10 and then -10 it is back at 0 and no
// longer refuses. InStoreQty is named as the progress column in registerModule.
QString WWOrderPostings::unauditRefusalFirst(db::Connection& connection, const QString& orderNo)
{
    if (anyRow(connection, QStringLiteral("Select OrderNo from WWOrderDetail Where OrderNo=:OrderNo And IsNull(InStoreQty,0)<>0"),
               orderNo))
        return QStringLiteral("该单已有产品入库，不能反审核！");
    if (anyRow(connection, QStringLiteral("Select OrderNo from WWOrderDetail Where OrderNo=:OrderNo And IsNull(HasTake,0)<>0"),
               orderNo))
        return QStringLiteral("该单已有产品领料，不能反审核！");
    return {};
}

QString WWOrderPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    // The quantity checks are repeated here, so a caller that asks only this method still meets
    // them, and their message comes before that of the registered guards.
    if (const QString first = unauditRefusalFirst(connection, orderNo); !first.isEmpty())
        return first;
    // The outsourcing inspection registers its own (it names the order).
    return posting::unauditGuardRefusal(connection, OrderTable, orderNo);
}

void WWOrderPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    // Uses the same table as the audit with another action. A step added to auditSteps therefore
    // has to work in both directions.
    StoredOrder order = readOrder(connection, posting::Action::Unaudit, orderNo);
    posting::runSteps(connection, order, auditSteps());
}

// ---- the window

framework::BillSetup wwOrderSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(QStringLiteral("frmWWOrder"), QStringLiteral("委外订单"),
                                                                   QStringLiteral("委 外 订 单"), OrderTable);
    document.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("InStoreQty"),
                          QStringLiteral("Amount"), QStringLiteral("BuyAmount"), QStringLiteral("TaxAmount")};
    document.totalFields = {{QStringLiteral("Amount"), QStringLiteral("Amount")},
                            {QStringLiteral("BuyAmount"), QStringLiteral("BuyAmount")},
                            {QStringLiteral("TaxAmount"), QStringLiteral("TaxAmount")}};
    // Offers only goods marked IsOutWork; the receipt's setup carries the same filter, so the two
    // documents draw on the same goods.
    document.goodsFilter = QStringLiteral(" IsNull(IsOutWork,0)=1 ");
    document.finder = QStringLiteral("frmSelectWWOrder");
    // The prefix a has to be an alias in the finder's own query.
    document.finderCondition = QStringLiteral(" ISNull(a.StopFlag,0)=0 ");
    document.postings = std::make_shared<WWOrderPostings>();
    document.addHeaderInput(QStringLiteral("供应商"), QStringLiteral("SupplierName"), QStringLiteral("Supplier"))
        .addHeaderInput(QStringLiteral("预入仓库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("合同号"), QStringLiteral("ContractNo"))
        .addHeaderInput(QStringLiteral("委外部门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("委外业务员"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("备  注"), QStringLiteral("Memo"));
    using Rule = framework::ValidationRule;
    // These are the plain field rules. The supplier, the prepayment and the planned dates are
    // checked in TfrmWWOrder::ValidateDocument, because they depend on several fields or on the
    // lines.
    document.validation = {Rule::orderDate(), Rule::lines(QStringLiteral("GoodsNo"))};
    // The document is moved into the result, so settings on it have to be made above this line.
    return {.document = std::move(document), .settlement = framework::SettlementOptions::SettleType};
}

TfrmWWOrder::TfrmWWOrder() : TfrmRootOrderBill(wwOrderSetup())
{
    // The order is prepaid or not: no 清货, no 货款结清.
    for (QCheckBox* box : {chkSelectStore, chkSelectPayNStore})
        if (box)
            box->hide();
    // btBB and suitbCheck come from the base window; here they get this order's captions and are
    // shown. Their handlers are connected below, and enableMaterialList switches them.
    btBB->setText(QStringLiteral("物料子件"));
    btBB->show();
    suitbCheck->setText(QStringLiteral("选单"));
    suitbCheck->show();
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
    connect(suitbCheck, &QPushButton::clicked, this, [this] { suitbCheckClick(); });
    connect(dbgDetail, &QAbstractItemView::doubleClicked, this, [this] {
        // Goes through the button and not straight to btBBClick, so a double click does nothing
        // while the list is disabled, as it is during editing.
        if (btBB->isEnabled())
            btBB->click();
    });
}

void TfrmWWOrder::enableMaterialList()
{
    // An enabled save button is taken as the sign that the order is being edited. The two buttons
    // work in turn: the material list needs a stored order with a number, since its rows are made
    // by the save, while picking suggestions needs an order open for editing.
    btBB->setEnabled(!bSave->isEnabled() && document->hasMasterRow() && !dtsMain->text(QStringLiteral("OrderNo")).isEmpty());
    suitbCheck->setEnabled(bSave->isEnabled());
}

void TfrmWWOrder::dtsMainAfterOpen()
{
    // The base goes first, because enableMaterialList reads the state of the save button and of
    // the header row.
    TfrmRootOrderBill::dtsMainAfterOpen();
    enableMaterialList();
}

void TfrmWWOrder::SetEditMode(int mode)
{
    // Here too the button states are worked out after the base has switched the mode; the other
    // way round they would follow the mode just left.
    TfrmRootOrderBill::SetEditMode(mode);
    enableMaterialList();
}

void TfrmWWOrder::bRedExecute() {}

void TfrmWWOrder::suitbCheckClick()
{
    if (dbgDetail->isReadOnly())
        return;
    if (EditMode != framework::NewMode && EditMode != framework::EditingMode) {
        common::ShowError(QStringLiteral("单据不是编辑状态，不能选单号"));
        return;
    }
    // Closes a header edit still in progress before the picker opens, so that values typed so far
    // are held in the dataset.
    if (dtsMain->state() != db::DataSetState::Browse)
        dtsMain->post();
    // The condition limits the choice to runs whose outsourcing part is approved and not yet
    // finished.
    const framework::PickedLines picked = framework::pickLines(
        this, connection(), QStringLiteral("frmSelectMRPWWOrder"), QStringLiteral("  isnull(WWFinishFlag,0)=0 and MrpWWCheckFlag=1  "));
    // Without a line set nothing was picked, and the order gets neither memo nor lines.
    if (!picked.lines)
        return;
    const QString& run = picked.orderNo;
    // The header was posted above, so it has to be put back into editing before the memo can be
    // written.
    ui::beginEditing(*dtsMain);
    dtsMain->fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("由MRP运算单[") + run + QStringLiteral("]生成！"));
    FillFromMrpLines(run, *picked.lines);
}

// The run number in the first argument goes unused: addSuggestionLines is told which columns hold
// the origin of a line.
void TfrmWWOrder::FillFromMrpLines(const QString&, db::DataSet& chosen)
{
    db::DataSet& lines = *dtsDetail;
    // Paired with enableControls at the end of the method; a return added between the two would
    // leave the grid cut off from its data.
    lines.disableControls();
    {
        // The change handlers of these four fields stay detached until the inner block closes, so
        // filling a line does not set them off. The braces are there to end that before the
        // controls come back.
        framework::FieldHandlers::Detached quiet(*lineHandlers, {QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"),
                                                                 QStringLiteral("Quantity"), QStringLiteral("Unit")});
        // OrderBill and SerialBill take the run and the suggestion line. The audit reads this pair
        // back in readOrder to book progress, so without it the line would count as typed by hand.
        mrp::addSuggestionLines(
            lines, chosen,
            {.runColumn = QStringLiteral("OrderBill"),
             .serialColumn = QStringLiteral("SerialBill"),
             .ownFields = {QStringLiteral("BuyAmount"), QStringLiteral("Price")},
             .fill = [this](db::DataSet& line, db::DataSet& suggestion) {
                 const auto copy = [&](const char* to, const char* from) {
                     // A target column the line lacks is passed over. The source column is fetched
                     // by fieldByName and is expected to exist in the suggestion query.
                     if (db::Field target = line.findField(QString::fromLatin1(to)); target.isValid())
                         target.setValue(suggestion.fieldByName(QString::fromLatin1(from)).value());
                 };
                 copy("OrigPrice", "Price");
                 copy("BeginDate", "Suggestdate");
                 copy("EndDate", "Finishdate");
                 copy("WWQtyCheck", "CGQtyCheck");
                 line.fieldByName(QStringLiteral("Discount")).setAsFloat(100);
                 // Raises the window's counter and uses the new value: with LastSerialNo at 7 the
                 // line becomes 8. Material rows refer to their product line by this serial
                 // through GSerialNo, so two lines of an order must not share one.
                 line.fieldByName(QStringLiteral("SerialNo")).setAsInteger(++LastSerialNo);
             }},
            LastSerialNo);
    }
    lines.first();
    lines.enableControls();
}

void TfrmWWOrder::btBBClick()
{
    db::DataSet& lines = *dtsDetail;
    if (!lines.isOpen() || lines.isEmpty())
        return;
    const QString orderNo = lines.text(QStringLiteral("OrderNo"));
    const int serialNo = int(lines.fieldByName(QStringLiteral("SerialNo")).asInteger());
    // A blank line, or one not numbered yet, has no material rows to show.
    if (orderNo.isEmpty() || serialNo == 0 || lines.text(QStringLiteral("GoodsNo")).isEmpty())
        return;
    // Replaces the window of the line shown before. materialList_ is a QPointer and turns null
    // when the window is destroyed, so the test skips one that is already gone, and the delete
    // does nothing if close has destroyed it.
    if (materialList_) {
        materialList_->close();
        delete materialList_;
    }
    // The window gets the order's own connection, together with the order number and the serial of
    // the product line to show.
    QWidget* form = forms::createForm(QStringLiteral("TfrmWWOrderMaterial"),
                                      {.orderNo = orderNo, .serialNo = serialNo, .connection = &connection()});
    materialList_ = form;
    ui::setOwner(form, this);
    ui::showMdi(form);
    ui::activateForm(form);
}

void TfrmWWOrder::SaveDocument(int flag, QString& errorText)
{
    TfrmRootOrderBill::SaveDocument(flag, errorText);
    // After a successful save the number is taken from the header, which covers a new order, and
    // the document is read again: the save hook changes rows in the database, QtyCheckOK among
    // them. After an error nothing is reloaded, so the user's input stays on screen.
    if (errorText.isEmpty()) {
        CurrentOrderNo = dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
        ReloadDocument();
    }
}

void TfrmWWOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    // A prepayment needs its amount and the account it is paid from: without
    // the account the audit would pay from nothing.
    ValidateSettledOrder(master, lines, errorText,
                         {.partnerField = QStringLiteral("SupplierNo"),
                          .partnerInput = QStringLiteral("SupplierName"),
                          .noPartner = QStringLiteral("供应商不能为空！"),
                          .noStore = {},
                          .noPreAmount = QStringLiteral("预付时,请先输入预付金额！"),
                          .afterDate = {}});
    // Stops at the first error, so the date check below cannot replace its message.
    if (!errorText.isEmpty())
        return;
    // Yields the name of a line whose planned start or finish is missing or out of order, and
    // nothing when the lines pass. The name goes into the message so the user can find the line.
    if (const std::optional<QString> name = common::FindBadDateRange(lines, QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                                                                     QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")))
        return refuseInput(errorText, QStringLiteral("产品：[") + *name
                                          + QStringLiteral("]的计划开工日期和计划完工日期不能为空，并且确认计划完工日期大于开工日期！"));
}

void registerWWOrder()
{
    forms::registerForm<TfrmWWOrder>();
}

} // namespace outsourcing
