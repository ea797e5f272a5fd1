/*
 * Projects one goods' stock over time from the balance rows kept in SCMrpPlanBala. A query finds
 * the goods, reads its opening stock and plan date, then calls AddPeriod for the overdue time, the
 * plan date and each period from projectionPeriods, in date order. AddPeriod gets four sums from
 * P_GetTSStoreQty and carries the running stock in stock_, so a period left out or out of turn
 * would spoil the later figures. The result rows sit in a dataset that is reopened empty for each
 * query.
 */
#include "production/mrp/QrySCRequery.h"

#include "common/Messages.h"
#include "common/ReportPeriods.h"
#include "forms/registry/FormRegistry.h"
#include "masterdata/goods/GoodsLookup.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace mrp {

namespace {

// The date a missing plan date reads as.
const QDate ZeroDate(1899, 12, 30);

// A temporary table lives as long as its connection, so one left by an earlier query is dropped
// first; otherwise creating it again would fail. The closing Select returns no rows and only gives
// the dataset its columns.
const QString ProjectionSql = QStringLiteral(
    "If exists (select * from tempdb.dbo.sysobjects where id=object_id('tempdb.dbo.#TTuisuanKC')) Drop table #TTuisuanKC "
    "Create Table #TTuisuanKC(WorkDate varchar(10), OrderNeedQty Numeric(18,3), OtherNeedQty Numeric(18,3), "
    "PlanReciveQty Numeric(18,3), SCQty Numeric(18,3), TuiSuanQty Numeric(18,3)) "
    "Select * From #TTuisuanKC");

QString dateText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Splits the time after the plan date into adjoining periods with both end days included. For a
// plan date of 15 January the horizon is 1 April, and by day this gives one period each from 16
// January to 31 March. An unknown calendar gives no periods.
std::vector<ProjectionPeriod> projectionPeriods(const QDate& planDate, const QString& calendar)
{
    std::vector<ProjectionPeriod> periods;
    const QDate horizon = common::FirstDayOfMonth(3, QDateTime(planDate, QTime(0, 0))).date();
    QDate p = planDate;
    if (calendar == QStringLiteral("日")) {
        for (QDate d = p.addDays(1); d < horizon; d = d.addDays(1))
            periods.push_back({dateText(d), d, d});
    } else if (calendar == QStringLiteral("周") || calendar == QStringLiteral("月")) {
        const bool week = calendar == QStringLiteral("周");
        // Each period starts the day after the last one ended, and its end day is also its label.
        // By month from 15 January this gives 16 January to 1 February, 2 February to 1 March and
        // 2 March to 1 April; then p has reached the horizon and the loop stops. The test is made
        // before the step, so a last week may end after the horizon.
        while (p < horizon) {
            const QDate begin = p.addDays(1);
            const QDateTime at(p, QTime(0, 0));
            p = (week ? common::WeekStart(1, at) : common::FirstDayOfMonth(1, at)).date();
            periods.push_back({dateText(p), begin, p});
        }
    }
    return periods;
}

TfrmQrySCRequery::TfrmQrySCRequery(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmQrySCRequery"), parent)
{
    setWindowTitle(QStringLiteral("需求整合查询"));
    edtGoodsName = new QLineEdit(this);
    edtGoodsName->setObjectName(QStringLiteral("edtGoodsName"));
    suiButton2 = makeButton("suiButton2", ".......");
    edtGoodsCode = new QLineEdit(this);
    edtGoodsCode->setObjectName(QStringLiteral("edtGoodsCode"));
    suiBtQuery = makeButton("suiBtQuery", "查 询");
    suiComboBox1 = new QComboBox(this);
    suiComboBox1->setObjectName(QStringLiteral("suiComboBox1"));
    // projectionPeriods compares these very texts, so a reworded item would give no periods after
    // the plan date.
    suiComboBox1->addItems({QStringLiteral("日"), QStringLiteral("周"), QStringLiteral("月")});
    const auto value = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(90);
        return label;
    };
    lblModel = value("lblModel");
    lblUnit = value("lblUnit");
    lblPlanDate = value("lblPlanDate");
    lblOpening = value("lblOpening");
    lblSafe = value("lblSafe");
    chkSafe = new QCheckBox(QStringLiteral("考虑安全库存"), this);
    chkSafe->setObjectName(QStringLiteral("chkSafe"));
    chkSafe->setEnabled(false);

    auto* inputs = new QHBoxLayout;
    inputs->addWidget(new QLabel(QStringLiteral("商品名称"), this));
    inputs->addWidget(edtGoodsName, 2);
    inputs->addWidget(suiButton2);
    inputs->addWidget(new QLabel(QStringLiteral("商品编号"), this));
    inputs->addWidget(edtGoodsCode, 1);
    inputs->addWidget(new QLabel(QStringLiteral("工作历"), this));
    inputs->addWidget(suiComboBox1);
    inputs->addWidget(suiBtQuery);
    auto* header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("规格："), this), 0, 0);
    header->addWidget(lblModel, 0, 1);
    header->addWidget(new QLabel(QStringLiteral("单位："), this), 0, 2);
    header->addWidget(lblUnit, 0, 3);
    header->addWidget(new QLabel(QStringLiteral("计划日期："), this), 0, 4);
    header->addWidget(lblPlanDate, 0, 5);
    header->addWidget(new QLabel(QStringLiteral("期初库存："), this), 1, 0);
    header->addWidget(lblOpening, 1, 1);
    header->addWidget(new QLabel(QStringLiteral("安全库存："), this), 1, 2);
    header->addWidget(lblSafe, 1, 3);
    header->addWidget(chkSafe, 1, 4, 1, 2);
    header->setColumnStretch(6, 1);

    dtsProjection = new db::DataSet(nullptr, this);
    dbgProjection = new ui::DataGrid(this);
    dbgProjection->setObjectName(QStringLiteral("dbgProjection"));
    dbgProjection->setDataSet(dtsProjection);
    dbgProjection->setReadOnly(true);
    dbgProjection->setColumns({ui::GridColumn::fixed(QStringLiteral("WorkDate"), QStringLiteral("期间起算日"), 100, true),
                               ui::GridColumn::fixed(QStringLiteral("OrderNeedQty"), QStringLiteral("订单需求"), 90, true),
                               ui::GridColumn::fixed(QStringLiteral("OtherNeedQty"), QStringLiteral("其他需求"), 90, true),
                               ui::GridColumn::fixed(QStringLiteral("PlanReciveQty"), QStringLiteral("计划收到"), 90, true),
                               ui::GridColumn::fixed(QStringLiteral("SCQty"), QStringLiteral("建议生产数"), 90, true),
                               ui::GridColumn::fixed(QStringLiteral("TuiSuanQty"), QStringLiteral("推算库存"), 90, true)});
    dtsDetail = new db::DataSet(nullptr, this);
    dbgDetail = new ui::DataGrid(this);
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    dbgDetail->setDataSet(dtsDetail);
    dbgDetail->setReadOnly(true);
    dbgDetail->setColumns({ui::GridColumn::fixed(QStringLiteral("WorkDate"), QStringLiteral("日期"), 100, true),
                           ui::GridColumn::fixed(QStringLiteral("OrderName"), QStringLiteral("单据类型"), 110, true),
                           ui::GridColumn::fixed(QStringLiteral("OrderNo"), QStringLiteral("单号"), 140, true),
                           ui::GridColumn::fixed(QStringLiteral("InQuantity"), QStringLiteral("收入"), 90, true),
                           ui::GridColumn::fixed(QStringLiteral("OutQuantity"), QStringLiteral("发出"), 90, true)});
    pgcMain = new QTabWidget(this);
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    pgcMain->addTab(dbgProjection, QStringLiteral("推算库存"));
    pgcMain->addTab(dbgDetail, QStringLiteral("明细数据"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addLayout(header);
    layout->addWidget(pgcMain, 1);
    resize(720, 520);

    // The signals are connected after the combo box got its items, because adding the first item
    // changes the current index and would start a query with nothing entered.
    connect(suiButton2, &QPushButton::clicked, this, &TfrmQrySCRequery::suiButton2Click);
    connect(suiBtQuery, &QPushButton::clicked, this, &TfrmQrySCRequery::suiComboBox1Change);
    connect(suiComboBox1, &QComboBox::currentIndexChanged, this, &TfrmQrySCRequery::suiComboBox1Change);
}

// Opens the empty projection before any query can run. With AutoQuery 1 the button is clicked
// here, so the caller has to set BalanceKind and the goods code or name before showing the window.
void TfrmQrySCRequery::FormShow()
{
    TfrmRootDialog::FormShow();
    OpenProjectionTable();
    edtGoodsName->setFocus();
    if (AutoQuery == 1)
        suiBtQuery->click();
}

// Running the batch again leaves the dataset open and empty, which clears the previous projection.
void TfrmQrySCRequery::OpenProjectionTable()
{
    dtsProjection->close();
    dtsProjection->setConnection(&connection());
    dtsProjection->setLockType(db::LockType::BatchOptimistic);
    dtsProjection->setCommandText(ProjectionSql);
    dtsProjection->open();
}

// Looks the goods up by the typed name among those with CombineFlag 1. When nothing is chosen the
// name is cleared, while a typed goods code stays and still counts in the next query.
void TfrmQrySCRequery::suiButton2Click()
{
    db::DataSet chosen;
    const bool found = goods::LookupGoods(connection(), QStringLiteral("GoodsName"), edtGoodsName->text().trimmed(),
                                          QStringLiteral("IsNull(CombineFlag,0)=1"), chosen);
    edtGoodsName->setText(found && chosen.isOpen() && !chosen.isEmpty() ? chosen.fieldByName(QStringLiteral("GoodsName")).asString()
                                                                         : QString());
}

// Matches code and name exactly, and requires both when both are filled. With neither, the
// statement would match all goods, which is why the caller checks for blank boxes first. When
// several goods match, the first returned row is used; no match gives an empty string.
QString TfrmQrySCRequery::FindQueryGoods()
{
    const QString code = edtGoodsCode->text().trimmed();
    const QString name = edtGoodsName->text().trimmed();
    QString sql = QStringLiteral("Select GoodsNo From JBGoods Where 1=1");
    db::Parameters p;
    if (!code.isEmpty()) {
        sql += QStringLiteral(" And GoodsCode=:GoodsCode");
        p.set(QStringLiteral("GoodsCode"), code);
    }
    if (!name.isEmpty()) {
        sql += QStringLiteral(" And GoodsName=:GoodsName");
        p.set(QStringLiteral("GoodsName"), name);
    }
    const auto r = db::query(connection(), sql, &p);
    return r && !r->rows.empty() ? r->rows.front().front().toString() : QString();
}

// Adds one row for the days from begin to end and moves the running stock on. With stock_ at 100
// and sums of 30 order demand, 10 other demand, 20 planned receipts and 15 suggested production,
// the row shows 100 - 30 - 10 + 20 + 15 = 95, and the next period starts from 95. A negative
// result is kept as it is.
void TfrmQrySCRequery::AddPeriod(const QString& label, const QDate& begin, const QDate& end)
{
    db::Parameters p;
    p.set(QStringLiteral("GoodsNo"), goodsNo_);
    p.set(QStringLiteral("BeginDate"), QDateTime(begin, QTime(0, 0)));
    p.set(QStringLiteral("EndDate"), QDateTime(end, QTime(0, 0)));
    p.set(QStringLiteral("IsZhengHe"), BalanceKind);
    double sums[4] = {0, 0, 0, 0};
    const auto r = db::query(connection(), QStringLiteral("Exec P_GetTSStoreQty :GoodsNo,:BeginDate,:EndDate,:IsZhengHe"), &p);
    // The columns are read by position, so their order in P_GetTSStoreQty must stay as it is.
    // Without a result row the sums stay 0 and the stock passes through unchanged.
    if (r && !r->rows.empty())
        for (int i = 0; i < 4; ++i)
            sums[i] = r->rows.front()[std::size_t(i)].toDouble();
    stock_ = stock_ - sums[0] - sums[1] + sums[2] + sums[3];
    dtsProjection->append();
    dtsProjection->fieldByName(QStringLiteral("WorkDate")).setAsString(label);
    dtsProjection->fieldByName(QStringLiteral("OrderNeedQty")).setAsFloat(sums[0]);
    dtsProjection->fieldByName(QStringLiteral("OtherNeedQty")).setAsFloat(sums[1]);
    dtsProjection->fieldByName(QStringLiteral("PlanReciveQty")).setAsFloat(sums[2]);
    dtsProjection->fieldByName(QStringLiteral("SCQty")).setAsFloat(sums[3]);
    dtsProjection->fieldByName(QStringLiteral("TuiSuanQty")).setAsFloat(stock_);
    dtsProjection->post();
}

void TfrmQrySCRequery::suiComboBox1Change()
{
    if (edtGoodsCode->text().trimmed().isEmpty() && edtGoodsName->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择您要查询的商品！"));
        return;
    }
    // A failed search returns before the projection is reopened, so the previous rows stay on
    // screen.
    goodsNo_ = FindQueryGoods();
    if (goodsNo_.isEmpty()) {
        common::ShowInfo(QStringLiteral("没有找到该商品！"));
        return;
    }
    OpenProjectionTable();

    db::Parameters p;
    p.set(QStringLiteral("GoodsNo"), goodsNo_);
    p.set(QStringLiteral("IsZhengHe"), BalanceKind);
    const auto goods = db::query(connection(), QStringLiteral("Select Model, BaseUnit, IsNull(MinStorage,0) From JBGoods Where GoodsNo=:GoodsNo"), &p);
    const auto& g = goods->rows.front();
    lblModel->setText(g[0].toString());
    lblUnit->setText(g[1].toString());
    lblSafe->setText(QString::number(g[2].toDouble(), 'f', 2));
    // The opening row gives both the stock to start from and the plan date. BalanceOneGoods dates
    // it on the server's today, so for a fresh balance the plan date is the day it was computed.
    const auto opening = db::query(connection(),
                                   QString::fromUtf8("Select Convert(varchar(10),WorkDate,120), IsNull(Quantity,0), IsNull(IsSafe,0) "
                                                     "From SCMrpPlanBala Where OrderName='当前库存' And GoodsNo=:GoodsNo "
                                                     "And IsNull(IsZhengHe,0)=:IsZhengHe"),
                                   &p);
    QDate planDate = ZeroDate;
    stock_ = 0;
    bool safe = false;
    if (opening && !opening->rows.empty()) {
        const auto& row = opening->rows.front();
        planDate = QDate::fromString(row[0].toString(), Qt::ISODate);
        stock_ = row[1].toDouble();
        safe = row[2].toInt() == 1;
    }
    lblPlanDate->setText(planDate == ZeroDate ? QString() : dateText(planDate));
    lblOpening->setText(QString::number(stock_, 'f', 2));
    chkSafe->setChecked(safe);

    dtsProjection->disableControls();
    // Documents dated before the plan date are summed first, so overdue demand already lowers the
    // stock shown for the plan date. The steps share no day: the sums include both end days, so
    // the overdue period stops one day before the plan date and projectionPeriods starts one day
    // after it.
    AddPeriod(QStringLiteral("已经超期"), QDate(1888, 10, 10), planDate.addDays(-1));
    AddPeriod(dateText(planDate), planDate, planDate);
    for (const ProjectionPeriod& period : projectionPeriods(planDate, suiComboBox1->currentText()))
        AddPeriod(period.label, period.begin, period.end);
    dtsProjection->enableControls();
    dtsProjection->first();

    dtsDetail->close();
    dtsDetail->setConnection(&connection());
    dtsDetail->setLockType(db::LockType::ReadOnly);
    // InOutFlag 0 means in and 1 means out, so a row with flag 1 and quantity 30 shows 0 in and 30
    // out. WorkDate is text in year-month-day order, which sorts by date.
    dtsDetail->setCommandText(QString::fromUtf8(
        "Select Convert(Char(10),WorkDate,20)As WorkDate, OrderName, OrderNo, "
        "(Case InOutFlag When 0 Then Quantity Else 0 End) As InQuantity, "
        "(Case InOutFlag When 1 Then Quantity Else 0 End) As OutQuantity "
        "From SCMrpPlanBala Where OrderName <> '期初库存' And IsZhengHe=:IsZhengHe And GoodsNo=:GoodsNo Order by WorkDate"));
    dtsDetail->parameters().set(QStringLiteral("IsZhengHe"), BalanceKind);
    dtsDetail->parameters().set(QStringLiteral("GoodsNo"), goodsNo_);
    dtsDetail->open();
}

void registerQrySCRequery()
{
    forms::registerForm<TfrmQrySCRequery>();
}

} // namespace mrp
