/*
 * Turns approved sales orders into main production plans and, on request, straight into released
 * production orders. The window lists the approved orders that have no plan, shows the lines still
 * to be planned of the current one, and on the button makes one plan for each ticked order. The
 * lower grid and the creation take their lines from the same statement. CreatePlanFromSalesOrder
 * opens no transaction, so its caller must hold one; the window wraps all ticked orders in a
 * single one and then reads the list again.
 */
#include "production/plans/AutoCreatePlan.h"

#include "common/DocumentNumbers.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "production/plans/SCMPlan.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace plans {

namespace {

// Approved sales orders whose plan does not exist (any more); the period
// conditions follow.
const char* const SalesOrdersSql =
    "Select Cast(0 As bit) As btSelect,a.OrderNo,a.OrderDate,a.DeliveryDate,a.Operator,a.CheckMan,a.ClientNo,"
    "c.ClientCode,c.ClientName As ClientNAme,c.Address,c.SendAddress,c.TelePhone,c.LinkMan,c.SDayMax,c.SAmountMax,"
    "c.NeedRecive,d.DepartMentCode,d.DepartMentName,m.EmployeeCode,m.EmployeeName,e.AccSubjectCode,"
    "e.AccSubjectName As RePayName,s.StoreCode,s.StoreName "
    "From XSOrder a Left Join JBClient c On c.ClientNo=a.ClientNo "
    "Left Join JBDepartMent d On d.DepartMentNo=a.DepartmentNo "
    "Left Join JBEmployee m On m.EmployeeNo=a.EmployeeNo "
    "Left Join JBAccountDetail e On e.AccSubjectNo=a.RePayType "
    "Left Join JBStore s On s.StoreNo=a.StoreNo "
    "Where isnull(a.CheckFlag,0)=1 And not exists(select OrderNo from SCMPlan where OrderNo=a.SCMPLanOrderBill) "
    "And DateDiff(day,a.DeliveryDate,:SendBegin)<=0 And DateDiff(day,a.DeliveryDate,:SendEnd)>=0 ";

// Dates go to the server as text in this form, without a time. An invalid date would become an
// empty text, so the dates of the filter are checked before they are used.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

ui::DateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* edit = new ui::DateEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The day is the server's and not the workstation's, so plans made at different machines are dated
// by one clock.
QDate serverToday(db::Connection& connection)
{
    return common::GetServerTime(connection).date();
}

} // namespace

// Gives the lines of one sales order that can still be planned: goods made in house, not wholly
// shipped and not wholly planned. PQuantity is what remains to be shipped, so 100 ordered with 30
// out gives 70. Work begins on the day passed as Today and ends on the order's delivery date. The
// column names matter: CreatePlanFromSalesOrder binds every column as a parameter of the same
// name, so renaming one here breaks its insert.
QString SalesOrderPlanLinesSql()
{
    return QStringLiteral(
        "Select a.OrderNo,a.SerialNo,a.GoodsNo,g.GoodsCode,g.GoodsName,g.BarCode,g.Model,g.BaseUnit,g.SmallUnit,"
        "g.SmallUnitQty,g.BigUnit,g.BigUnitQty,g.ProduceArea,g.ProduceName,b.BrandName,"
        "Case g.SCQtyCheck When 0 Then '免检' When 1 Then '全检' When 2 Then '抽检' End As SCQtyCheck,"
        "a.Price,a.Quantity,(a.Quantity-IsNull(a.OutStoreQty,0)) As PQuantity,a.Amount,a.Unit,a.MixUnit,a.UnitRate,"
        "a.UnitQuantity,a.CKPrice,a.CKAmount,Cast(:Today As datetime) As BeginDate,d.DeliveryDate As EndDate "
        "From XSOrderDetail a Inner Join XSOrder d On d.OrderNo=a.OrderNo Inner Join JBGoods g On g.GoodsNo=a.GoodsNo "
        "Left Join JBBrand b On b.BrandNo=g.BrandNo "
        "Where ISNull(g.IsSelfWork,0)=1 And IsNull(a.OutStoreQty,0)<a.Quantity "
        "And (IsNull(a.Quantity,0)>IsNull(a.HasPlanQty,0)) And a.OrderNo=:OrderNo Order By a.SerialNo");
}

// Writes the plan's head and lines, lets the plan's postings run, releases the plan if asked, and
// last marks the sales order. A failure leaves as an exception with the earlier writes still in
// place, so the caller must run it in a transaction and roll back. Returns the new plan's number.
QString CreatePlanFromSalesOrder(db::Connection& connection, const QString& salesOrderNo, bool release)
{
    // Drawn first, since the head, the lines, the postings and the mark on the sales order all
    // carry it.
    const QString planNo = common::NextDocumentNumber(connection, QStringLiteral("SCMPlan"), 1);
    // Read once, so that the plan's date, its check date, the begin of its lines and the release
    // agree even when midnight passes in between.
    const QDate today = serverToday(connection);
    db::Parameters plan;
    plan.set(QStringLiteral("OrderNo"), planNo);
    plan.set(QStringLiteral("OrderDate"), today.toString(DateFormat));
    plan.set(QStringLiteral("SaleORder"), salesOrderNo);
    plan.set(QStringLiteral("Operator"), common::CurrentUserName);
    plan.set(QStringLiteral("Memo"), QStringLiteral("由销售订单《") + salesOrderNo + QStringLiteral("》转主生产计划单生成"));
    // A plan to be released is stored as audited from the start, by the current user and today.
    // Otherwise man and date stay null, to be filled by a later audit.
    plan.set(QStringLiteral("CheckFlag"), release ? 1 : 0);
    plan.set(QStringLiteral("CheckMan"), release ? db::Value(common::CurrentUserName) : db::Value());
    plan.set(QStringLiteral("CheckDate"), release ? db::Value(today.toString(DateFormat)) : db::Value());
    connection.execute(QStringLiteral("Insert Into SCMPlan(OrderNo,OrderDate,SaleORder,Operator,Memo,CheckFlag,CheckMan,CheckDate) "
                                      "Values(:OrderNo,:OrderDate,:SaleORder,:Operator,:Memo,:CheckFlag,:CheckMan,:CheckDate)"),
                       &plan);

    db::Parameters source;
    // The same parameters serve the line query here and, on release, the query for the order's
    // operator.
    source.set(QStringLiteral("OrderNo"), salesOrderNo);
    source.set(QStringLiteral("Today"), today.toString(DateFormat));
    const std::optional<db::Result> lines = db::query(connection, SalesOrderPlanLinesSql(), &source);
    // OrderNo and SerialNo are bound to the sales line's own keys and go into SOrderNo and
    // SOrderSerialNo; the plan's keys therefore need the names PlanNo and PlanSerialNo. Quantity
    // is filled from PQuantity, not from the quantity ordered.
    const QString insertLine = QStringLiteral(
        "Insert Into SCMPlanDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,SmallUnit,SmallUnitQty,"
        "BigUnit,BigUnitQty,ProduceArea,ProduceName,UnitQuantity,Unit,MixUnit,UnitRate,CKPrice,CKAmount,Quantity,BeginDate,"
        "EndDate,SCQtyCheck,QtyCheckOK,SOrderNo,SOrderSerialNo) Values(:PlanNo,:PlanSerialNo,:GoodsNo,:GoodsCode,:GoodsName,"
        ":BarCode,:Model,:BaseUnit,:SmallUnit,:SmallUnitQty,:BigUnit,:BigUnitQty,:ProduceArea,:ProduceName,:UnitQuantity,:Unit,"
        ":MixUnit,:UnitRate,:CKPrice,:CKAmount,:PQuantity,:BeginDate,:EndDate,:SCQtyCheck,:QtyCheckOK,:OrderNo,:SerialNo)");
    int serial = 0;
    // The -1 is never used as an index: it stands only when there is no result, and then the loop
    // has no rows.
    const int inspection = lines ? lines->column(QStringLiteral("SCQtyCheck")) : -1;
    for (const std::vector<db::Value>& row : lines ? lines->rows : std::vector<std::vector<db::Value>>{}) {
        db::Parameters line;
        // Binds the whole row by column name, also columns the insert does not use, such as Price
        // and BrandName.
        for (size_t i = 0; i < lines->columns.size(); ++i)
            line.set(lines->columns[i].name, row[i]);
        line.set(QStringLiteral("PlanNo"), planNo);
        line.set(QStringLiteral("PlanSerialNo"), ++serial);
        // 0 for goods exempt from inspection, 1 for all others.
        line.set(QStringLiteral("QtyCheckOK"), row[size_t(inspection)].toString() == QStringLiteral("免检") ? 0 : 1);
        connection.execute(insertLine, &line);
    }
    // The sales lines carry what the plan takes of them, as a saved plan's do.
    SCMPlanPostings().saved(connection, planNo);

    // Comes after the lines and their postings, because ReleasePlan is given only the plan's
    // number and so needs the plan stored.
    if (release) {
        // Stays empty if the order names no operator.
        QString salesOperator;
        db::forEachRow(
            connection, QStringLiteral("Select IsNull(Operator,'') From XSOrder Where OrderNo=:OrderNo"),
            [&](const db::Row& row) { salesOperator = row.toString(0); }, &source);
        // Drawn only on release, so a plan that is merely saved uses up no production order
        // number.
        const QString orderNo = common::NextDocumentNumber(connection, QStringLiteral("SCOrder"), 1);
        ReleasePlan(connection, planNo, orderNo, today, salesOperator);
        // Its lines keep the plan lines' inspection kind.
        db::Parameters lines;
        // This lines hides the query result of the same name above.
        lines.set(QStringLiteral("OrderNo"), orderNo);
        // Each production line finds its plan line through MPlanOrderNo and MPlanSerialNo. The
        // update has to follow ReleasePlan, which makes the rows it changes; a row without a
        // matching plan line would get null.
        connection.execute(QStringLiteral("Update SCOrderDetail Set SCQtyCheck=(Select p.SCQtyCheck From SCMPlanDetail p Where "
                                          "p.OrderNo=SCOrderDetail.MPlanOrderNo And p.SerialNo=SCOrderDetail.MPlanSerialNo) "
                                          "Where OrderNo=:OrderNo"),
                           &lines);
    }
    // The plan's number on the sales order is what takes it off the window's list. The list asks
    // whether that plan exists and does not look at PlanFlag, so an order comes back once its plan
    // is deleted.
    db::Parameters mark;
    mark.set(QStringLiteral("PlanNo"), planNo);
    mark.set(QStringLiteral("OrderNo"), salesOrderNo);
    connection.execute(QStringLiteral("Update XSOrder set SCMPlanOrderBill=:PlanNo,PlanFlag=1 where OrderNo=:OrderNo"), &mark);
    return planNo;
}

// ---- the window

TfrmAutoCreatePlan::TfrmAutoCreatePlan(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmAutoCreatePlan"), parent)
{
    setWindowTitle(QStringLiteral("销售订单直接转生产"));
    dtpSendBegin = dateEdit(this, "dtpSendBegin");
    dtpSendEnd = dateEdit(this, "dtpSendEnd");
    dtpOrderBegin = dateEdit(this, "dtpOrderBegin");
    dtpOrderEnd = dateEdit(this, "dtpOrderEnd");
    edtOrderNo = new QLineEdit(this);
    edtOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    suiButton1 = ui::pushButton(this, "suiButton1", "查询");
    suiButton2 = ui::pushButton(this, "suiButton2", "转入开始生产计划");
    suiButton3 = ui::pushButton(this, "suiButton3", "取 消");
    chkToSCOrder = new QCheckBox(QStringLiteral("直接转生产订单"), this);
    chkToSCOrder->setObjectName(QStringLiteral("chkToSCOrder"));

    auto* filters = new QGridLayout;
    // The row has no parent when it is returned; addLayout hands it to the grid, which then owns
    // it.
    const auto period = [this](ui::DateEdit* from, ui::DateEdit* to) {
        auto* row = new QHBoxLayout;
        row->addWidget(from, 1);
        row->addWidget(new QLabel(QStringLiteral("至"), this));
        row->addWidget(to, 1);
        return row;
    };
    filters->addWidget(new QLabel(QStringLiteral("送货日期"), this), 0, 0);
    filters->addLayout(period(dtpSendBegin, dtpSendEnd), 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("销售订单号"), this), 0, 2);
    filters->addWidget(edtOrderNo, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("开单日期"), this), 1, 0);
    filters->addLayout(period(dtpOrderBegin, dtpOrderEnd), 1, 1);
    filters->addWidget(suiButton1, 1, 3, Qt::AlignLeft);
    filters->setColumnStretch(1, 2);
    filters->setColumnStretch(3, 1);

    // Both data sets start without a connection; openOrders and dtsMainAfterScroll set it each
    // time before they open them.
    dtsMain = new db::DataSet(nullptr, this);
    dtsMain->setObjectName(QStringLiteral("dtsMain"));
    dtsAutoPlan = new db::DataSet(nullptr, this);
    dtsAutoPlan->setObjectName(QStringLiteral("dtsAutoPlan"));
    dbgMain = new ui::DataGrid(this);
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgMain->setDataSet(dtsMain);
    using ui::GridColumn;
    // The tick is the one column the user changes here; the rest only describe the order.
    dbgMain->setColumns({GridColumn::fixed(QStringLiteral("btSelect"), QStringLiteral("选择"), 40, false),
                         GridColumn::fixed(QStringLiteral("OrderNo"), QStringLiteral("单据编号"), 120, true),
                         GridColumn::fixed(QStringLiteral("OrderDate"), QStringLiteral("开单日期"), 85, true),
                         GridColumn::fixed(QStringLiteral("ClientNAme"), QStringLiteral("客户"), 140, true),
                         GridColumn::fixed(QStringLiteral("DepartMentName"), QStringLiteral("部门"), 80, true),
                         GridColumn::fixed(QStringLiteral("EmployeeName"), QStringLiteral("业务员"), 70, true),
                         GridColumn::fixed(QStringLiteral("StoreName"), QStringLiteral("仓库名称"), 80, true),
                         GridColumn::fixed(QStringLiteral("DeliveryDate"), QStringLiteral("交货日期"), 85, true),
                         GridColumn::fixed(QStringLiteral("Operator"), QStringLiteral("制单员"), 70, true),
                         GridColumn::fixed(QStringLiteral("CheckMan"), QStringLiteral("审核人"), 70, true)});
    dbgAutoPlan = new ui::DataGrid(this);
    dbgAutoPlan->setObjectName(QStringLiteral("dbgAutoPlan"));
    dbgAutoPlan->setDataSet(dtsAutoPlan);
    dbgAutoPlan->setColumns({GridColumn::fixed(QStringLiteral("GoodsCode"), QStringLiteral("商品编号"), 90, true),
                             GridColumn::fixed(QStringLiteral("GoodsName"), QStringLiteral("商品名称"), 120, true),
                             GridColumn::fixed(QStringLiteral("Price"), QStringLiteral("单价"), 70, true),
                             GridColumn::fixed(QStringLiteral("Quantity"), QStringLiteral("数量"), 70, true),
                             GridColumn::fixed(QStringLiteral("PQuantity"), QStringLiteral("计划数量"), 70, false),
                             GridColumn::fixed(QStringLiteral("Amount"), QStringLiteral("金额"), 80, true),
                             GridColumn::fixed(QStringLiteral("Model"), QStringLiteral("规格"), 80, true),
                             GridColumn::fixed(QStringLiteral("Unit"), QStringLiteral("单位"), 45, true),
                             GridColumn::fixed(QStringLiteral("BeginDate"), QStringLiteral("开工日期"), 85, false),
                             GridColumn::fixed(QStringLiteral("EndDate"), QStringLiteral("完成日期"), 85, false)});
    auto* grids = new QSplitter(Qt::Vertical, this);
    grids->addWidget(dbgMain);
    grids->addWidget(dbgAutoPlan);
    grids->setStretchFactor(0, 3);
    grids->setStretchFactor(1, 2);

    auto* hints = new QVBoxLayout;
    hints->addWidget(new QLabel(QStringLiteral("提示：1、一张销售订单转成一张主生产计划单或生产订单"), this));
    hints->addWidget(new QLabel(QStringLiteral("2、“直接在转生产订单”时将自动转成一张主生产计划单"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(hints);
    buttons->addStretch(1);
    buttons->addWidget(chkToSCOrder);
    buttons->addWidget(suiButton2);
    buttons->addWidget(suiButton3);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grids, 1);
    layout->addLayout(buttons);
    resize(920, 560);

    // Moving to another order in the upper grid reloads the lines shown in the lower one.
    dtsMain->setAfterScroll([this](db::DataSet&) { dtsMainAfterScroll(); });
    connect(suiButton1, &QPushButton::clicked, this, &TfrmAutoCreatePlan::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TfrmAutoCreatePlan::suiButton2Click);
    connect(suiButton3, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmAutoCreatePlan::FormShow()
{
    TfrmRootDialog::FormShow();
    // One reading of the server's clock gives all four dates, so they cannot disagree.
    const QDateTime now = common::GetServerTime(connection());
    // Proposes the orders written this month and due from today on for 360 days. On 2024-03-12
    // that is orders of 1 to 31 March with deliveries up to 2025-03-07; an order already overdue
    // appears only after the user moves the first delivery date back.
    dtpOrderBegin->setDateOrNull(common::FirstDayOfMonth(0, now).date());
    dtpOrderEnd->setDateOrNull(common::LastDayOfMonth(0, now).date());
    dtpSendBegin->setDateOrNull(now.date());
    dtpSendEnd->setDateOrNull(now.date().addDays(360));
    // The direct release has to be chosen anew each time the window is shown.
    chkToSCOrder->setChecked(false);
    // The first list ignores any text in the order number box; only the query button applies it.
    openOrders({});
    dbgMain->setFocus();
}

// Builds the statement from the filters and reloads both grids. Both delivery dates must be valid:
// FormShow sets them and suiButton1Click checks them. DateDiff counts from the order's date to the
// limit in whole days, so with a begin of 12 March a delivery on 15 March gives -3 and is kept,
// and both limits are included. An order without a delivery date matches neither condition and is
// not listed.
void TfrmAutoCreatePlan::openOrders(const QString& orderNoText)
{
    QString sql = QString::fromUtf8(SalesOrdersSql);
    db::Parameters params;
    params.set(QStringLiteral("SendBegin"), dtpSendBegin->dateOrNull().toString(DateFormat));
    params.set(QStringLiteral("SendEnd"), dtpSendEnd->dateOrNull().toString(DateFormat));
    // An empty order date leaves that side of the period open. Condition and parameter are added
    // together, so the statement never names a parameter that was not set.
    if (dtpOrderBegin->dateOrNull().isValid()) {
        sql += QStringLiteral(" And DateDiff(day,a.OrderDate,:OrderBegin)<=0 ");
        params.set(QStringLiteral("OrderBegin"), dtpOrderBegin->dateOrNull().toString(DateFormat));
    }
    if (dtpOrderEnd->dateOrNull().isValid()) {
        sql += QStringLiteral(" And DateDiff(day,a.OrderDate,:OrderEnd)>=0 ");
        params.set(QStringLiteral("OrderEnd"), dtpOrderEnd->dateOrNull().toString(DateFormat));
    }
    // Finds the text anywhere in the number. It is bound as a parameter, so a quote in it does no
    // harm, but % and _ keep their meaning as wildcards.
    if (!orderNoText.isEmpty()) {
        sql += QStringLiteral(" And a.OrderNo Like :OrderNoLike ");
        params.set(QStringLiteral("OrderNoLike"), QStringLiteral("%") + orderNoText + QStringLiteral("%"));
    }
    sql += QStringLiteral(" Order By a.OrderNo");
    dtsMain->close();
    dtsMain->setConnection(&connection());
    // btSelect is computed in the statement and belongs to no table, so the ticks have nowhere to
    // be written; the data set must let rows be edited while keeping the changes to itself.
    dtsMain->setLockType(db::LockType::BatchOptimistic);
    dtsMain->setLocalOnly(true);
    dtsMain->setCommandText(sql);
    dtsMain->parameters() = params;
    dtsMain->open();
    // Called directly as well, so that the lower grid fits the new list even when it is empty and
    // there is no row to scroll to.
    dtsMainAfterScroll();
}

void TfrmAutoCreatePlan::dtsMainAfterScroll()
{
    // Closed before the check, so that with no order left the lower grid does not go on showing
    // the lines of the last one.
    dtsAutoPlan->close();
    if (!dtsMain->isOpen() || dtsMain->isEmpty())
        return;
    dtsAutoPlan->setConnection(&connection());
    dtsAutoPlan->setLockType(db::LockType::BatchOptimistic);
    dtsAutoPlan->setLocalOnly(true);
    dtsAutoPlan->setCommandText(SalesOrderPlanLinesSql());
    dtsAutoPlan->parameters() = db::Parameters();
    dtsAutoPlan->parameters().set(QStringLiteral("OrderNo"), dtsMain->fieldByName(QStringLiteral("OrderNo")).asString());
    dtsAutoPlan->parameters().set(QStringLiteral("Today"), serverToday(connection()).toString(DateFormat));
    dtsAutoPlan->open();
}

// The delivery period is required because its conditions are a fixed part of the statement; the
// order dates may be left empty.
void TfrmAutoCreatePlan::suiButton1Click()
{
    if (!dtpSendBegin->dateOrNull().isValid() || !dtpSendEnd->dateOrNull().isValid()) {
        common::ShowInfo(QStringLiteral("请选择送货日期！"));
        return;
    }
    openOrders(edtOrderNo->text().trimmed());
}

// Makes the plans for the ticked orders all together or not at all: if the third one fails, the
// first two are rolled back with it.
void TfrmAutoCreatePlan::suiButton2Click()
{
    if (!dtsAutoPlan->isOpen() || dtsAutoPlan->isEmpty())
        return;
    // A tick just set may still be an open edit of the current row. Posting it first makes sure
    // the loop below sees it.
    if (dtsMain->state() != db::DataSetState::Browse)
        dtsMain->post();
    QStringList ticked;
    const int tick = dtsMain->fieldIndex(QStringLiteral("btSelect"));
    const int number = dtsMain->fieldIndex(QStringLiteral("OrderNo"));
    // Reads the rows by index and leaves the current row where it is, so the lower grid is not
    // reloaded for each order. The numbers are gathered before anything is written.
    for (int row = 0; row < dtsMain->rowCount(); ++row)
        if (dtsMain->value(row, tick).toInt() != 0)
            ticked << dtsMain->value(row, number).toString();
    db::Connection& db = connection();
    db.beginTrans();
    try {
        for (const QString& order : ticked)
            CreatePlanFromSalesOrder(db, order, chkToSCOrder->isChecked());
        // Committed before the message, so the transaction is not held open while the box waits
        // for the user; the rollback comes before its message for the same reason.
        db.commitTrans();
        common::ShowInfo(QStringLiteral("成功生成单据"));
    } catch (const std::exception& error) {
        db.rollbackTrans();
        ui::dialogs().message({.caption = QStringLiteral("错误"),
                               .text = QStringLiteral("生成主生产计划单失败！原因：") + QString::fromUtf8(error.what()),
                               .icon = ui::MessageIcon::Error});
    }
    // Runs after success and failure alike, with the filters as they stand. Orders that now have a
    // plan drop off the list, and after a failure the ticks are gone as well, since the statement
    // returns each row unticked.
    suiButton1Click();
}

void registerAutoCreatePlan()
{
    forms::registerForm<TfrmAutoCreatePlan>();
}

} // namespace plans
