/*
 * Turns approved sales orders into one master production plan through a three-page wizard: tick
 * orders, look over the production suggestions, confirm. Leaving the first page notes the goods of
 * the ticked orders in #TempMRPGoods, runs the balance procedure on them and lists the suggestions
 * it finds in SCMrpPlanBala. Confirming writes a plan line per suggestion and marks the orders and
 * balance rows. #TempMRPGoods belongs to the database session and outlives the first transaction,
 * so the pages must work on the same connection and in order. The dates and staff read on leaving
 * the first page are kept in members until the plan needs them.
 */
#include "production/integration/SCSOmrpBala.h"

#include "common/DataSetRows.h"
#include "common/DocumentNumbers.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"
#include "production/mrp/QrySCRequery.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace integration {

namespace {

// Name of the tick column. The Select in OpenOrders spells it out as well, so the two must change
// together.
const QString Tick = QStringLiteral("btSelect");

// Gives the form in which dates go into SQL text and parameters, such as 2024-03-05. An invalid
// date becomes an empty string, so callers test for a missing date first or turn the empty text
// into a null.
QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

ui::GridColumn column(const char* field, const char* title, int width)
{
    return ui::GridColumn::fixed(QString::fromLatin1(field), QString::fromUtf8(title), width, true);
}

// The lines of a sales order still to ship and made in-house.
const QString DetailSql = QStringLiteral(
    "Select a.GoodsNo, b.GoodsCode, b.GoodsName, b.Model, b.BaseUnit, a.Quantity, a.OutStoreQty, "
    "(a.Quantity-IsNull(OutStoreQty,0)) As SCQuantity From XSOrderDetail a Join JBGoods b On b.GoodsNo=a.GoodsNo "
    "Where IsNull(OutStoreQty,0)<Quantity And IsNull(IsSelfWork,0)=1 And OrderNo=:OrderNo Order By a.SerialNo");

} // namespace

// The order of the addWidget calls fixes the page numbers 0, 1 and 2 that the handlers pass to
// setCurrentIndex; a page put in between shifts them.
TfrmSCSOmrpBala::TfrmSCSOmrpBala(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmSCSOmrpBala"), parent)
{
    setWindowTitle(QStringLiteral("销售订单需求整合"));
    pgcWizard = new QStackedWidget(this);
    pgcWizard->setObjectName(QStringLiteral("pgcWizard"));
    pgcWizard->addWidget(makeOrdersPage());
    pgcWizard->addWidget(makeSuggestionsPage());
    pgcWizard->addWidget(makeConfirmPage());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pgcWizard);
    resize(900, 560);
}

// The button is made by the base dialog's helper and then handed to the page, so that it shows and
// hides with that page of the stack.
QPushButton* TfrmSCSOmrpBala::pageButton(QWidget* page, const char* name, const char* caption)
{
    QPushButton* button = makeButton(name, caption);
    button->setParent(page);
    return button;
}

QWidget* TfrmSCSOmrpBala::makeOrdersPage()
{
    auto* page = new QWidget(this);
    const auto date = [&](const char* name) {
        auto* edit = new ui::DateEdit(page);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    dtpDeliveryFrom = date("dtpDeliveryFrom");
    dtpDeliveryTo = date("dtpDeliveryTo");
    dtpOrderFrom = date("dtpOrderFrom");
    dtpOrderTo = date("dtpOrderTo");
    edtOrderNo = new QLineEdit(page);
    edtOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    suiButton5 = pageButton(page, "suiButton5", "查询");
    suiBtAll = pageButton(page, "suiBtAll", "全  选");
    suiBtNone = pageButton(page, "suiBtNone", "全 清");
    suiBtNext = pageButton(page, "suiBtNext", "下一步");
    QPushButton* cancel = pageButton(page, "suiBtCancel1", "取消");

    auto* filter = new QGridLayout;
    filter->addWidget(new QLabel(QStringLiteral("送货日期"), page), 0, 0);
    filter->addWidget(dtpDeliveryFrom, 0, 1);
    filter->addWidget(new QLabel(QStringLiteral("至"), page), 0, 2);
    filter->addWidget(dtpDeliveryTo, 0, 3);
    filter->addWidget(new QLabel(QStringLiteral("销售订单号"), page), 0, 4);
    filter->addWidget(edtOrderNo, 0, 5);
    filter->addWidget(new QLabel(QStringLiteral("开单日期"), page), 1, 0);
    filter->addWidget(dtpOrderFrom, 1, 1);
    filter->addWidget(new QLabel(QStringLiteral("至"), page), 1, 2);
    filter->addWidget(dtpOrderTo, 1, 3);
    filter->addWidget(suiButton5, 1, 5, Qt::AlignLeft);
    filter->setColumnStretch(6, 1);

    // Both datasets start without a connection; OpenOrders and OpenDetail hand it over each time
    // they open them.
    dtsAutoPlan = new db::DataSet(nullptr, this);
    dbgAutoPlan = new ui::DataGrid(page);
    dbgAutoPlan->setObjectName(QStringLiteral("dbgAutoPlan"));
    dbgAutoPlan->setDataSet(dtsAutoPlan);
    // The tick column is built directly because it needs false as its last argument, where
    // column() passes true.
    dbgAutoPlan->setColumns({ui::GridColumn::fixed(Tick, QStringLiteral("选择"), 40, false), column("OrderDate", "开单日期", 90),
                             column("DeliveryDate", "送货日期", 90), column("OrderNo", "单据编号", 130),
                             column("ClientNAme", "客户名称", 120), column("DepartMentName", "部门名称", 90),
                             column("EmployeeName", "业务员", 70), column("StoreName", "仓库", 80), column("Operator", "操作员", 70)});
    dtsDetail = new db::DataSet(nullptr, this);
    dbgDetail = new ui::DataGrid(page);
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    dbgDetail->setDataSet(dtsDetail);
    dbgDetail->setReadOnly(true);
    dbgDetail->setColumns({column("GoodsCode", "商品编号", 100), column("GoodsName", "商品名称", 150), column("Model", "规格", 90),
                           column("BaseUnit", "单位", 50), column("Quantity", "订货量", 80), column("OutStoreQty", "出库数", 80),
                           column("SCQuantity", "未出库数", 80)});
    auto* grids = new QSplitter(Qt::Vertical, page);
    grids->addWidget(dbgAutoPlan);
    grids->addWidget(dbgDetail);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(suiBtAll);
    buttons->addWidget(suiBtNone);
    buttons->addStretch(1);
    buttons->addWidget(suiBtNext);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(filter);
    layout->addWidget(grids, 1);
    layout->addLayout(buttons);

    connect(suiButton5, &QPushButton::clicked, this, &TfrmSCSOmrpBala::suiButton5Click);
    // The dataset is closed until OpenOrders has run and may be empty after a narrow search, so
    // both tick buttons check for that first.
    connect(suiBtAll, &QPushButton::clicked, this, [this] {
        if (dtsAutoPlan->isOpen() && !dtsAutoPlan->isEmpty())
            common::SetBoolAllRows(*dtsAutoPlan, Tick, true);
    });
    connect(suiBtNone, &QPushButton::clicked, this, [this] {
        if (dtsAutoPlan->isOpen() && !dtsAutoPlan->isEmpty())
            common::SetBoolAllRows(*dtsAutoPlan, Tick, false);
    });
    connect(suiBtNext, &QPushButton::clicked, this, &TfrmSCSOmrpBala::suiBtNextClick);
    connect(cancel, &QPushButton::clicked, this, [this] { Close(); });
    // The lower grid follows the current order. The opening_ flag holds this back while code fills
    // or walks the list; without it the detail query would run again for each row passed.
    dtsAutoPlan->setAfterScroll([this](db::DataSet&) {
        if (!opening_)
            OpenDetail();
    });
    return page;
}

QWidget* TfrmSCSOmrpBala::makeSuggestionsPage()
{
    auto* page = new QWidget(this);
    dtsSuggest = new db::DataSet(nullptr, this);
    dbgSuggest = new ui::DataGrid(page);
    dbgSuggest->setObjectName(QStringLiteral("dbgSuggest"));
    dbgSuggest->setDataSet(dtsSuggest);
    dbgSuggest->setReadOnly(true);
    dbgSuggest->setColumns({column("WorkDate", "需求日期", 100), column("GoodsCode", "商品编号", 110), column("GoodsName", "商品名称", 180),
                            column("Model", "规格", 100), column("BaseUnit", "单位", 60), column("Quantity", "数量", 90)});
    suiButton4 = pageButton(page, "suiButton4", "整合查询");
    QPushButton* back = pageButton(page, "suiBtBack2", "上一步");
    suiBtMrpNext = pageButton(page, "suiBtMrpNext", "下一步");
    QPushButton* cancel = pageButton(page, "suiBtCancel2", "取消");
    auto* title = new QLabel(QStringLiteral("新增生产建议"), page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(suiButton4);
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(suiBtMrpNext);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addWidget(dbgSuggest, 1);
    layout->addLayout(buttons);
    connect(suiButton4, &QPushButton::clicked, this, &TfrmSCSOmrpBala::suiButton4Click);
    // Going back undoes nothing in the database. The next press of the first page's button clears
    // the work tables and balances again from the ticks as they stand then.
    connect(back, &QPushButton::clicked, this, [this] { pgcWizard->setCurrentIndex(0); });
    connect(suiBtMrpNext, &QPushButton::clicked, this, &TfrmSCSOmrpBala::suiBtMrpNextClick);
    connect(cancel, &QPushButton::clicked, this, [this] { Close(); });
    return page;
}

QWidget* TfrmSCSOmrpBala::makeConfirmPage()
{
    auto* page = new QWidget(this);
    auto* title = new QLabel(QStringLiteral("销售订单整合确认："), page);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // This button starts the step that writes the plan; up to here just the work tables and the
    // balance have been touched.
    suiButton1 = pageButton(page, "suiButton1", "确  认");
    QPushButton* back = pageButton(page, "suiBtBack3", "上一步");
    QPushButton* cancel = pageButton(page, "suiBtCancel3", "取消");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(title);
    for (const char* text : {"1、整合后自动生成主生产计划单，开始计划生产。", "2、整合后销售订单将标记已整合，并不可以再整合。",
                             "3、整合后的商品可以在“需求整和查询”中查询其推算库存情况与明细数据。"})
        layout->addWidget(new QLabel(QString::fromUtf8(text), page));
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(back);
    buttons->addWidget(suiButton1);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmSCSOmrpBala::suiButton1Click);
    connect(back, &QPushButton::clicked, this, [this] { pgcWizard->setCurrentIndex(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { Close(); });
    return page;
}

// The date boxes must be filled before PeriodCondition is called, since it reads them and puts
// both delivery dates into the SQL without a check.
void TfrmSCSOmrpBala::FormShow()
{
    TfrmRootDialog::FormShow();
    const QDateTime today = common::GetServerTime(connection());
    dtpDeliveryFrom->setDateOrNull(today.date());
    dtpDeliveryTo->setDateOrNull(common::YearEnd(0, today).date());
    dtpOrderFrom->setDateOrNull(common::FirstDayOfMonth(0, today).date());
    dtpOrderTo->setDateOrNull(common::LastDayOfMonth(0, today).date());
    pgcWizard->setCurrentIndex(0);
    OpenOrders(PeriodCondition());
    dbgAutoPlan->setFocus();
}

QString TfrmSCSOmrpBala::PeriodCondition() const
{
    // DateDiff counts from the order's date to the bound, so a start bound must give zero or less
    // and an end bound zero or more. A delivery on 2024-03-10 against 2024-03-08 to 2024-03-31
    // gives -2 and 21 and is kept. Whole days are compared, so both bounds are inclusive whatever
    // the time of day. An order without a delivery date gives null and drops out.
    QString condition = QStringLiteral(" and DateDiff(day,DeliveryDate,'%1')<=0 and DateDiff(day,DeliveryDate,'%2')>=0 ")
                            .arg(dateText(dtpDeliveryFrom->dateOrNull()), dateText(dtpDeliveryTo->dateOrNull()));
    // The order date bounds are optional, and either one may be left empty by itself to leave that
    // side open.
    if (dtpOrderFrom->dateOrNull().isValid())
        condition += QStringLiteral(" and DateDiff(day,OrderDate,'%1')<=0 ").arg(dateText(dtpOrderFrom->dateOrNull()));
    if (dtpOrderTo->dateOrNull().isValid())
        condition += QStringLiteral(" and DateDiff(day,OrderDate,'%1')>=0 ").arg(dateText(dtpOrderTo->dateOrNull()));
    return condition;
}

// Reloads the order list. The condition is appended to a finished Where clause, so it must be
// empty or begin with "and".
void TfrmSCSOmrpBala::OpenOrders(const QString& condition)
{
    db::Connection& db = connection();
    // Opening and fetching move the cursor, and the scroll handler must not query details for a
    // list that is still loading.
    opening_ = true;
    dtsAutoPlan->close();
    // A #T left on this connection by a run that failed halfway would make the Select Into below
    // fail.
    db.execute(QStringLiteral("If exists(select * from tempdb.dbo.sysobjects where id=object_id('tempdb.dbo.#T')) Drop Table #T"));
    // Three rules decide whether an order is offered: it is checked, it is not finished, and the
    // plan number it carries has no plan in SCMPlan. The last test looks for the plan itself and
    // not at PlanFlag, so an order whose plan has been deleted can be chosen again.
    db.execute(QStringLiteral(
                   "Select cast(0 as bit)as btSelect, a.OrderNo, a.OrderDate, a.DeliveryDate, b.ClientCode, b.ClientNAme, "
                   "c.DepartMentCode, c.DepartMentName, d.EmployeeCode, d.EmployeeName, e.StoreCode, e.StoreName, a.Operator, "
                   "a.DepartmentNo, a.EmployeeNo Into #T From XSOrder a Left Join JBClient b On b.ClientNo=a.ClientNo "
                   "Left Join JBDepartMent c On c.DepartmentNo=a.DepartmentNo Left Join JBEmployee d On d.EmployeeNo=a.EmployeeNo "
                   "Left Join JBStore e On e.StoreNo=a.StoreNo Where ")
               + QStringList{QStringLiteral("IsNull(a.CheckFlag,0)=1"),
                             QStringLiteral("not exists(select OrderNo from SCMPlan where OrderNo=a.SCMPlanOrderBill)"),
                             QStringLiteral("IsNull(a.FinishFlag,0)=0")}
                     .join(QStringLiteral(" And "))
               + condition);
    dtsAutoPlan->setConnection(&db);
    // #T is dropped a few lines below, so the ticks the user sets live in the dataset's own rows
    // and have no table to be written to.
    dtsAutoPlan->setLockType(db::LockType::BatchOptimistic);
    dtsAutoPlan->setCommandText(QStringLiteral("select * from #T Order By OrderDate, OrderNo"));
    dtsAutoPlan->open();
    // The rows must be read to the end before #T is dropped.
    dtsAutoPlan->fetchAll();
    db.execute(QStringLiteral("Drop Table #T"));
    opening_ = false;
    dtsAutoPlan->first();
    // Called outright so that an empty list refreshes the lower grid too; otherwise it could go on
    // showing the lines of an order from the previous search.
    OpenDetail();
}

void TfrmSCSOmrpBala::OpenDetail()
{
    dtsDetail->close();
    dtsDetail->setConnection(&connection());
    dtsDetail->setLockType(db::LockType::ReadOnly);
    dtsDetail->setCommandText(DetailSql);
    dtsDetail->parameters().set(QStringLiteral("OrderNo"), dtsAutoPlan->isOpen() && !dtsAutoPlan->isEmpty()
                                                               ? dtsAutoPlan->text("OrderNo")
                                                               : QString());
    dtsDetail->open();
}

void TfrmSCSOmrpBala::suiButton5Click()
{
    // PeriodCondition leaves out an empty order date but not an empty delivery date, so the search
    // stops here if either delivery bound is missing.
    if (!dtpDeliveryFrom->dateOrNull().isValid() || !dtpDeliveryTo->dateOrNull().isValid()) {
        common::ShowInfo(QStringLiteral("请选择送货日期！"));
        return;
    }
    QString condition = PeriodCondition();
    const QString number = edtOrderNo->text().trimmed();
    // The typed number becomes part of the SQL text, not a parameter, so it is made into a pattern
    // and then into a quoted literal.
    if (!number.isEmpty())
        condition += QStringLiteral(" and OrderNo like %1 ").arg(db::quoted(db::likeContains(number)));
    OpenOrders(condition);
}

// Resets both work tables for a new run. #TempMRPGoods pairs the ticked orders with their goods,
// and SCMrpOrder_Temp takes the orders left unticked. Rows kept from an earlier pass would mix the
// old choice into the new one.
void TfrmSCSOmrpBala::PrepareIntegrationTables()
{
    db::Connection& db = connection();
    db.execute(QStringLiteral("If exists(select * from tempdb.dbo.sysobjects where id=object_id('tempdb.dbo.#TempMRPGoods')) "
                              "Drop Table #TempMRPGoods"));
    db.execute(QStringLiteral("Create Table #TempMRPGoods(OrderNo Varchar(20), GoodsNo Varchar(20))"));
    db.execute(QStringLiteral("Delete From SCMrpOrder_Temp"));
}

// Runs the balance procedure once per goods, however many orders ask for it: two orders for the
// same bicycle give two rows in #TempMRPGoods but one call. Needs that table filled and the last
// dates set.
void TfrmSCSOmrpBala::BalanceGoods()
{
    db::Connection& db = connection();
    // The goods are collected first, so the reading has ended before the procedure runs on the
    // same connection.
    QStringList goods;
    db::forEachRow(db, QStringLiteral("Select distinct GoodsNo From #TempMRPGoods"),
                   [&](const db::Row& row) { goods << row.toString(0); });
    db::Parameters p;
    // The dates are the same for the whole run, so they are set once and the loop changes just the
    // goods. A date the order lacks goes in as null, not as an empty string.
    p.set(QStringLiteral("SuggestDate"), lastOrderDate_.isEmpty() ? db::Value() : db::Value(lastOrderDate_));
    p.set(QStringLiteral("FinishDate"), lastDeliveryDate_.isEmpty() ? db::Value() : db::Value(lastDeliveryDate_));
    for (const QString& no : goods) {
        p.set(QStringLiteral("GoodsNo"), no);
        db.execute(QStringLiteral("Exec P_SrpOneGoods :GoodsNo,'',1,0,:SuggestDate,:FinishDate"), &p);
    }
}

// Lists the suggestions of this run's goods that no plan has taken yet. SCLateDate is not shown in
// the grid but CreateIntegratedPlan reads it, and WorkDate is text in the yyyy-mm-dd form that the
// same method parses. The sort order also becomes the line order of the plan.
void TfrmSCSOmrpBala::OpenSuggestions()
{
    dtsSuggest->close();
    dtsSuggest->setConnection(&connection());
    dtsSuggest->setLockType(db::LockType::ReadOnly);
    dtsSuggest->setCommandText(QString::fromUtf8(
        "Select Convert(varchar(10),a.WorkDate,120) As WorkDate, a.GoodsNo, b.GoodsCode, b.GoodsName, b.Model, b.BaseUnit, "
        "a.Quantity, IsNull(b.SCLateDate,0) As SCLateDate From SCMrpPlanBala a Join JBGoods b On b.GoodsNo=a.GoodsNo "
        "Where a.OrderName='建议生产' And IsNull(a.IsZhengHe,0)=0 And a.GoodsNo In (Select GoodsNo From #TempMRPGoods) "
        "Order By a.WorkDate, b.GoodsCode"));
    dtsSuggest->open();
    dtsSuggest->fetchAll();
}

// Does the work between the first and second page in one transaction. If no order is ticked it
// still goes through, with no goods to balance; the second page then comes up empty and its next
// button refuses to go on.
void TfrmSCSOmrpBala::suiBtNextClick()
{
    // The numbers are appended during the walk, so a second pass after going back would otherwise
    // repeat those of the first in the plan's memo.
    chosenOrderNos_.clear();
    if (!dtsAutoPlan->isOpen() || dtsAutoPlan->isEmpty())
        return;
    // A tick just clicked may still be an unposted edit of the current row; it has to be posted
    // before the walk moves the cursor.
    if (dtsAutoPlan->state() != db::DataSetState::Browse)
        dtsAutoPlan->post();
    db::Connection& db = connection();
    db.beginTrans();
    try {
        PrepareIntegrationTables();
        // The walk scrolls through the whole list, which must neither run the detail query per row
        // nor make the grid flicker along.
        opening_ = true;
        dtsAutoPlan->disableControls();
        for (dtsAutoPlan->first(); !dtsAutoPlan->eof(); dtsAutoPlan->next()) {
            const QString orderNo = dtsAutoPlan->text("OrderNo");
            db::Parameters p;
            p.set(QStringLiteral("OrderNo"), orderNo);
            if (dtsAutoPlan->fieldByName(Tick).asBoolean()) {
                QStringList goods;
                // The same query as the lower grid, so the goods taken are those the user saw: an
                // order line for 10 with 4 shipped still counts, one shipped in full does not.
                // GoodsNo has to stay its first column, as it is read here by position.
                db::forEachRow(db, DetailSql, [&](const db::Row& row) { goods << row.toString(0); }, &p);
                for (const QString& no : goods) {
                    // OrderNo is still in the parameters from above, so the insert needs just the
                    // goods added. Goods on two lines of an order are stored twice, which the
                    // later queries even out with distinct or In.
                    p.set(QStringLiteral("GoodsNo"), no);
                    db.execute(QStringLiteral(" Insert Into #TempMRPGoods(OrderNo,GoodsNo) Values(:OrderNo,:GoodsNo) "), &p);
                }
                chosenOrderNos_ += orderNo;
            } else {
                db.execute(QStringLiteral("Insert Into SCMrpOrder_Temp(OrderNo) Values(:OrderNo)"), &p);
            }
        }
        // The list stands on its last order, whose dates and staff the plan takes.
        dtsAutoPlan->last();
        dtsAutoPlan->enableControls();
        opening_ = false;
        OpenDetail();
        // A null date is kept as empty text, which BalanceGoods turns back into a null parameter.
        const auto dateOf = [&](const char* field) {
            const db::Field f = dtsAutoPlan->fieldByName(QString::fromLatin1(field));
            return f.isNull() ? QString() : dateText(f.asDateTime().date());
        };
        lastOrderDate_ = dateOf("OrderDate");
        lastDeliveryDate_ = dateOf("DeliveryDate");
        lastDepartmentNo_ = dtsAutoPlan->text("DepartmentNo");
        lastEmployeeNo_ = dtsAutoPlan->text("EmployeeNo");
        // The order matters: the balance reads the goods and dates gathered above, and the
        // suggestions can be read just after it has run.
        BalanceGoods();
        OpenSuggestions();
        pgcWizard->setCurrentIndex(1);
        dbgSuggest->setFocus();
        db.commitTrans();
    } catch (const std::exception& error) {
        // The error may have come before the controls were disabled or after they were enabled
        // again, so they are enabled just when still off. The flag must be cleared in either case,
        // or the lower grid would stop following the list.
        if (dtsAutoPlan->controlsDisabled())
            dtsAutoPlan->enableControls();
        opening_ = false;
        db.rollbackTrans();
        pgcWizard->setCurrentIndex(0);
        ui::dialogs().message({.caption = QStringLiteral("错误"),
                               .text = QStringLiteral("销售订单整合出错！原因：") + QString::fromUtf8(error.what()),
                               .icon = ui::MessageIcon::Error});
    }
}

// Opens the balance query for the goods of the current suggestion. Its fields have to be set
// before ShowModal, which returns when the window is closed.
void TfrmSCSOmrpBala::suiButton4Click()
{
    if (!dtsSuggest->isOpen() || dtsSuggest->isEmpty())
        return;
    mrp::TfrmQrySCRequery form(this);
    form.WorkOn(connection());
    form.BalanceKind = 0;
    form.edtGoodsCode->setText(dtsSuggest->text("GoodsCode"));
    form.AutoQuery = 1;
    form.ShowModal();
}

void TfrmSCSOmrpBala::suiBtMrpNextClick()
{
    if (!dtsSuggest->isOpen() || dtsSuggest->isEmpty()) {
        common::ShowInfo(QStringLiteral("无生产建议，不能整合！"));
        return;
    }
    // CreateIntegratedPlan starts from the current row and does not rewind. Without this,
    // suggestions above the row the user last stood on would be left out of the plan.
    dtsSuggest->first();
    pgcWizard->setCurrentIndex(2);
}

// Ties the orders to the new plan. They are found through #TempMRPGoods, so an order is marked if
// it put goods into this run. The plan number stored here is what makes OpenOrders leave the order
// out from then on.
void TfrmSCSOmrpBala::MarkOrdersPlanned(const QString& planNo)
{
    db::Parameters p;
    p.set(QStringLiteral("PlanNo"), planNo);
    connection().execute(QStringLiteral("Update XSOrder Set PlanFlag=1,SCMPlanOrderBill=:PlanNo "
                                        " Where ORderNo in (Select distinct OrderNo From #TempMRPGoods) "),
                         &p);
}

// Writes the plan's head, marks the orders and adds a line per suggestion. It opens no transaction
// of its own and counts on suiButton1Click for that, and on dtsSuggest standing on its first row.
void TfrmSCSOmrpBala::CreateIntegratedPlan()
{
    db::Connection& db = connection();
    const QString planNo = common::NextDocumentNumber(db, QStringLiteral("SCMPlan"), 1);
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), planNo);
    p.set(QStringLiteral("OrderDate"), common::GetServerTime(db));
    // An order without department or staff gives the plan a null, and the name looked up by that
    // number in the insert is then null as well.
    p.set(QStringLiteral("DepartmentNo"), lastDepartmentNo_.isEmpty() ? db::Value() : db::Value(lastDepartmentNo_));
    p.set(QStringLiteral("EmployeeNo"), lastEmployeeNo_.isEmpty() ? db::Value() : db::Value(lastEmployeeNo_));
    p.set(QStringLiteral("Operator"), common::CurrentUserName);
    p.set(QStringLiteral("Memo"), QStringLiteral("由销售订单[") + chosenOrderNos_ + QStringLiteral("]需求整合生成"));
    // The plan starts unchecked. IsZhengHe=1 marks it as made by an integration, and the
    // requirement balance relies on that to take a day off the end dates of its lines.
    db.execute(QStringLiteral("Insert Into SCMPlan(OrderNo,OrderDate,DepartmentNo,DepartmentName,EmployeeNo,EmployeeName,CheckFlag,"
                              "Operator,IsZhengHe,Memo) Values(:OrderNo,:OrderDate,:DepartmentNo,"
                              "(Select DepartmentName From JBDepartMent Where DepartmentNo=:DepartmentNo),:EmployeeNo,"
                              "(Select EmployeeName From JBEmployee Where EmployeeNo=:EmployeeNo),0,:Operator,1,:Memo)"),
               &p);
    MarkOrdersPlanned(planNo);
    int serial = 0;
    for (; !dtsSuggest->eof(); dtsSuggest->next()) {
        // A goods without a lead time is made in a day.
        int lead = int(dtsSuggest->fieldByName(QStringLiteral("SCLateDate")).asInteger());
        if (lead <= 0)
            lead = 1;
        // The line ends the day after the demand and begins the lead time before that end. Demand
        // on 2024-03-20 with a lead of 3 gives 03-18 to 03-21; a lead of 0 counts as 1 and gives
        // 03-20 to 03-21. The balance source in the integration module takes the added day off
        // again and arrives at 03-20, so the two must change together.
        const QDate due = QDate::fromString(dtsSuggest->text("WorkDate"), Qt::ISODate).addDays(1);
        const double quantity = dtsSuggest->fieldByName(QStringLiteral("Quantity")).asFloat();
        db::Parameters line;
        line.set(QStringLiteral("OrderNo"), planNo);
        line.set(QStringLiteral("SerialNo"), ++serial);
        line.set(QStringLiteral("GoodsNo"), dtsSuggest->text("GoodsNo"));
        line.set(QStringLiteral("Quantity"), quantity);
        line.set(QStringLiteral("BeginDate"), due.addDays(-lead));
        line.set(QStringLiteral("EndDate"), due);
        // The plan line is kept in the base unit at a rate of 1, so the same quantity fills both
        // UnitQuantity and Quantity.
        db.execute(QStringLiteral("Insert Into SCMPlanDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,Unit,"
                                  "UnitRate,UnitQuantity,Quantity,BeginDate,EndDate) Select :OrderNo,:SerialNo,GoodsNo,GoodsCode,"
                                  "GoodsName,BarCode,Model,BaseUnit,BaseUnit,1,:Quantity,:Quantity,:BeginDate,:EndDate "
                                  "From JBGoods Where GoodsNo=:GoodsNo"),
                   &line);
    }
}

void TfrmSCSOmrpBala::MarkBalanceIntegrated()
{
    db::Connection& db = connection();
    // The rows of an earlier integration must go before the current ones are marked; the other way
    // round, the delete would take the rows just marked. The update covers the goods' whole
    // balance, not just its suggestions, and keeps them from being suggested a second time.
    db.execute(QStringLiteral("Delete SCMrpPlanBala Where IsZhengHe=1 And GoodsNo In (Select distinct GoodsNo From #TempMRPGoods)"));
    db.execute(QStringLiteral("Update SCMrpPlanBala  Set IsZhengHe=1 Where GoodsNo In (Select distinct GoodsNo From #TempMRPGoods)"));
}

// Plan, order marks and balance marks are stored together or not at all, so no order can point to
// a plan that failed to be written.
void TfrmSCSOmrpBala::suiButton1Click()
{
    db::Connection& db = connection();
    db.beginTrans();
    try {
        CreateIntegratedPlan();
        MarkBalanceIntegrated();
        db.commitTrans();
    } catch (const std::exception& error) {
        db.rollbackTrans();
        // The rollback restores the tables but not the cursor, which may have moved past some or
        // all suggestions. Rewinding lets the user confirm again from this page with the full
        // list.
        dtsSuggest->first();
        ui::dialogs().message({.caption = QStringLiteral("错误"),
                               .text = QStringLiteral("整合失败！原因：") + QString::fromUtf8(error.what()),
                               .icon = ui::MessageIcon::Error});
        return;
    }
    // Reached just after the commit, so success is not reported for work that could still be
    // rolled back.
    common::ShowInfo(QStringLiteral("整合成功！"));
    Close();
}

} // namespace integration
