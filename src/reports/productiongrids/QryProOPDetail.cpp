#include "reports/productiongrids/QryProOPDetail.h"

#include "common/FilterWhere.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataGrid.h"

#include <QLabel>
#include <QLineEdit>

namespace productiongrids {

namespace {


const QString Joins = QStringLiteral(
    " From SCOrderProcess a"
    " Left Join SCOrder b On a.OrderNo=b.OrderNo"
    " Left Join JBProcess c On a.ProcessNo=c.ProcessNo"
    " Left Join JBGoods d On a.FGoodsNo=d.GoodsNo"
    " Left Join SCOrderDetail e On a.OrderNo=e.OrderNo And a.GSerialNo=e.SerialNo");

// The nine measures of a process: the summed expression and the title's second line.
const std::pair<const char*, const char*> Measures[] = {
    {"a.ReciveQty", "接收数量"},
    {"a.HasWorkQty", "派工数量"},
    {"a.HasMoveQty", "移交数"},
    {"a.HBQuantity", "汇报数"},
    {"a.QualifiedQty", "合格数"},
    {"a.ScrapQty", "报废数"},
    {"a.UnQualifiedQty", "不合格数"},
    {"IsNull(a.QualifiedQty,0)-IsNull(a.HasMoveQty,0)", "待交数"},
    {"IsNull(a.ReciveQty,0)-IsNull(a.HasWorkQty,0)", "待派数"},
};

// A bracketed alias of any text.
QString alias(const QString& name)
{
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
}

} // namespace

QString BuildProcessPivotSql(db::Connection& connection, const QString& condition)
{
    const QString where = QStringLiteral(" Where IsNull(b.CheckFlag,0)=1 And (%1)").arg(condition);
    // The processes found, numbered in their order: the sums compare the
    // number, each row's process key being looked up once.
    QString pivot;
    QStringList numbers;
    db::forEachRow(connection,
                   QStringLiteral("Select a.ProcessNo,Max(c.ProcessName),Min(a.PrcessSerial) As FirstStep") + Joins + where
                       + QStringLiteral(" Group By a.ProcessNo Order By Min(a.PrcessSerial),a.ProcessNo"),
                   [&](const db::Row& row) {
                       const int k = static_cast<int>(numbers.size()) + 1;
                       numbers << QStringLiteral("Select %1 As ProcessNo,%2 As K").arg(db::quoted(row.toString(0))).arg(k);
                       const QString name = row.isNull(1) ? row.toString(0) : row.toString(1);
                       for (const auto& [expression, measure] : Measures)
                           pivot += QStringLiteral(",Sum(Case When p.K=%1 Then %2 Else Null End) As %3")
                                        .arg(k)
                                        .arg(QLatin1String(expression), alias(name + QLatin1Char('|') + QString::fromUtf8(measure)));
                   });
    const QString numbered = numbers.isEmpty()
        ? QString()
        : QStringLiteral(" Left Join (%1) p On p.ProcessNo=a.ProcessNo").arg(numbers.join(QStringLiteral(" Union All ")));
    return QStringLiteral("Select d.GoodsCode As [商品编号],d.GoodsName As [商品名称],a.OrderNo As [生产订单],"
                          "Case When IsNull(e.FinishFlag,0)=1 Then '已完成' Else '未完成' End As [工序状态],"
                          "a.FGoodsQty As [计划数量],a.Quantity As [执行数量]")
        + pivot + Joins + numbered + where
        + QStringLiteral(" Group By d.GoodsCode,d.GoodsName,a.OrderNo,IsNull(e.FinishFlag,0),a.FGoodsQty,a.Quantity"
                         " Order By a.OrderNo,d.GoodsCode");
}

framework::ReportSetup proOPDetailSetup()
{
    using framework::FilterControl;
    framework::ReportSetup s;
    s.formName = QStringLiteral("frmQryProOPDetail");
    s.caption = QStringLiteral("工序进度明细表");
    s.dataNo = QStringLiteral("SQLsQryCKCurrStoreCS");
    s.filters = {
        FilterControl::dateBox(QStringLiteral("开始日期"), QStringLiteral("b.OrderDate"), QStringLiteral("订单日期"), 31),
        FilterControl::dateBox(QStringLiteral("结束日期"), QStringLiteral("b.OrderDate"), QStringLiteral("订单日期"), 32),
        FilterControl::edit(QStringLiteral("产品名称"), QStringLiteral("d.GoodsName"), QStringLiteral("商品名称"), 21, 7),
        FilterControl::edit(QStringLiteral("生产订单"), QStringLiteral("a.OrderNo"), QStringLiteral("生产订单"), 23),
        FilterControl::edit(QStringLiteral("商品编号"), QStringLiteral("d.GoodsCode"), QStringLiteral("商品编号"), 23),
    };
    const char* names[] = {"dtBeginDate", "dtEndDate", "suiGoodsName", "suiEdit2", "suiEdit1"};
    for (std::size_t i = 0; i < s.filters.size(); ++i)
        s.filters[i].objectName = QString::fromLatin1(names[i]);
    return s;
}

TfrmQryProOPDetail::TfrmQryProOPDetail() : TfrmBuiltGridReport(proOPDetailSetup())
{
    dtBeginDate = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtBeginDate")));
    dtEndDate = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtEndDate")));
    dtsReport->setAfterOpen([this](db::DataSet&) { formatGrid(); });
}

void TfrmQryProOPDetail::ShowGrid()
{
    const PanelPeriod month = CurrentMonth(connection(), false);
    dtBeginDate->setText(month.first.toString(PanelDateFormat));
    dtEndDate->setText(month.last.toString(PanelDateFormat));
    FixedCondition = QStringLiteral(" 1=1 ");
    UserCondition = PeriodCondition(QStringLiteral("b.OrderDate"), month.first, month.last);
    ConditionText.clear();
    lblExplain->clear();
    open(JoinConditions(FixedCondition, UserCondition));
}

void TfrmQryProOPDetail::suiBtQueryClick()
{
    BuildFilterRows(*dtsQuery);
    const common::FilterWhere filter = common::BuildFilterWhere(*dtsQuery);
    UserCondition = QStringLiteral(" 1=1 ") + filter.where;
    ConditionText = filter.explain;
    QString condition = JoinConditions(FixedCondition, UserCondition);
    if (const auto drill = takeDrillCondition()) {
        condition = drill->condition;
        ConditionText = drill->text;
    }
    lblExplain->setText(ConditionText);
    open(condition);
}

void TfrmQryProOPDetail::AdvancedQuery()
{
    const std::optional<common::FilterWhere> filter = AskFilterCondition();
    if (!filter || filter->where.trimmed().isEmpty())
        return;
    UserCondition = filter->where;
    ConditionText = filter->explain;
    lblExplain->setText(ConditionText);
    open(JoinConditions(FixedCondition, UserCondition));
}

void TfrmQryProOPDetail::ApplyPeriod(bool simpleVisible, const QString& explain, const QDate& beginDate,
                                     const QDate& endDate)
{
    if (simpleVisible) {
        TfrmBuiltGridReport::ApplyPeriod(simpleVisible, explain, beginDate, endDate);
        return;
    }
    // With the panel hidden the period narrows the fixed condition; the
    // user's condition stays for the next query.
    ConditionText = explain;
    lblExplain->setText(ConditionText);
    open(QLatin1Char('(') + FixedCondition + QStringLiteral(") And ")
         + PeriodCondition(QStringLiteral("b.OrderDate"), beginDate, endDate));
}

void TfrmQryProOPDetail::Refresh()
{
    open(lastCondition_);
}

void TfrmQryProOPDetail::open(const QString& condition)
{
    lastCondition_ = condition;
    SqlTemplate = BuildProcessPivotSql(connection(), condition);
    if (dtsReport->isOpen())
        dtsReport->close();
    dtsReport->setConnection(&connection());
    dtsReport->setLockType(db::LockType::BatchOptimistic);
    dtsReport->setFetchOnDemand(false);
    dtsReport->setCommandText(SqlTemplate);
    dtsReport->open();
}

void TfrmQryProOPDetail::formatGrid()
{
    std::vector<ui::GridColumn> columns;
    for (int f = 0; f < dtsReport->fieldCount(); ++f) {
        db::Field field = dtsReport->field(f);
        ui::GridColumn c;
        c.fieldName = field.name();
        // Two title lines: the process above its measure.
        c.title = QString(field.name()).replace(QLatin1Char('|'), QLatin1Char('\n'));
        // After the goods, the order and the state, every column is a quantity.
        const bool number = f >= 4;
        c.width = number ? 60 : 80;
        if (f == 0)
            c.footerCaption = true;
        else if (number) {
            c.footerSum = true;
            field.setDisplayFormat(QStringLiteral("0.###"));
        }
        columns.push_back(c);
    }
    dbgReport->setFrozenColumns(0);
    dbgReport->setColumns(std::move(columns));
    if (dtsReport->fieldCount() > 4)
        dbgReport->setFrozenColumns(4);
    dbgReport->setFooterVisible(true);
}

} // namespace productiongrids
