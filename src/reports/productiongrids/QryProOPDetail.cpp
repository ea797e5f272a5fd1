#include "reports/productiongrids/QryProOPDetail.h"

#include "common/FilterWhere.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataGrid.h"

#include <QLabel>
#include <QLineEdit>

#include <QHash>
#include <algorithm>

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

constexpr int FixedColumns = 6;
// The read: the fixed columns, the finish flag, the process, its name and
// first step, then the measures.
constexpr int FinishColumn = FixedColumns;
constexpr int ProcessColumn = FixedColumns + 1;
constexpr int NameColumn = FixedColumns + 2;
constexpr int StepColumn = FixedColumns + 3;
constexpr int FirstMeasure = FixedColumns + 4;
constexpr int MeasureCount = static_cast<int>(std::size(Measures));

// Texts as the server compares them: case and trailing blanks aside.
QString comparable(const db::Value& v)
{
    QString text = v.toString();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text.toCaseFolded();
}

// Whether two values of a grouped column fall into one group.
bool sameGroup(const db::Value& a, const db::Value& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const bool numbers = a.type() == db::Value::Type::Integer || a.type() == db::Value::Type::Real;
    if (numbers && (b.type() == db::Value::Type::Integer || b.type() == db::Value::Type::Real))
        return a.toDouble() == b.toDouble();
    return comparable(a) == comparable(b);
}

// A column of the read under the pivot's name.
db::ColumnInfo renamed(const db::ColumnInfo& read, const QString& name)
{
    db::ColumnInfo c;
    c.name = name;
    c.type = read.type;
    c.declaredType = read.declaredType;
    c.precision = read.precision;
    c.scale = read.scale;
    return c;
}

} // namespace

QString ProcessSumsSql(const QString& condition)
{
    QString sums;
    for (const auto& [expression, measure] : Measures)
        sums += QStringLiteral(",Sum(%1)").arg(QLatin1String(expression));
    const QString group = QStringLiteral("d.GoodsCode,d.GoodsName,a.OrderNo,IsNull(e.FinishFlag,0),a.FGoodsQty,a.Quantity");
    return QStringLiteral("Select d.GoodsCode As [商品编号],d.GoodsName As [商品名称],a.OrderNo As [生产订单],"
                          "Case When IsNull(e.FinishFlag,0)=1 Then '已完成' Else '未完成' End As [工序状态],"
                          "a.FGoodsQty As [计划数量],a.Quantity As [执行数量],IsNull(e.FinishFlag,0) As FinishFlag,"
                          "a.ProcessNo,Max(c.ProcessName) As ProcessName,Min(a.PrcessSerial) As FirstStep")
        + sums + Joins + QStringLiteral(" Where IsNull(b.CheckFlag,0)=1 And (%1)").arg(condition)
        + QStringLiteral(" Group By %1,a.ProcessNo Order By a.OrderNo,d.GoodsCode,d.GoodsName,IsNull(e.FinishFlag,0),"
                         "a.FGoodsQty,a.Quantity")
              .arg(group);
}

void ProcessPivotRows(db::Connection& connection, const QString& condition, db::RowSink& sink)
{
    struct Process {
        QString key;
        QString name;
        db::Value firstStep;
    };
    struct Group {
        std::vector<db::Value> fixed;                                 // the six columns and the finish flag
        std::vector<std::pair<int, std::vector<db::Value>>> measures; // per process found: its sums
    };
    std::vector<Process> processes;
    QHash<QString, int> processOf;
    std::vector<Group> groups;
    std::vector<db::ColumnInfo> read;

    db::RowReader reader(
        [&](const db::Row& r) {
            bool same = !groups.empty();
            for (int c = 0; same && c <= FinishColumn; ++c)
                same = c == 3 || sameGroup(groups.back().fixed[static_cast<std::size_t>(c)], r.value(c));
            if (!same) {
                groups.emplace_back();
                for (int c = 0; c <= FinishColumn; ++c)
                    groups.back().fixed.push_back(r.value(c));
            }
            const db::Value processNo = r.value(ProcessColumn);
            const QString key = comparable(processNo);
            auto found = processOf.constFind(key);
            if (found == processOf.constEnd()) {
                found = processOf.insert(key, static_cast<int>(processes.size()));
                processes.push_back({processNo.toString(), r.isNull(NameColumn) ? processNo.toString() : r.toString(NameColumn),
                                     r.value(StepColumn)});
            } else {
                // The process's first step over every order chosen.
                Process& p = processes[static_cast<std::size_t>(*found)];
                const db::Value step = r.value(StepColumn);
                if (!step.isNull() && (p.firstStep.isNull() || step.toDouble() < p.firstStep.toDouble()))
                    p.firstStep = step;
            }
            std::vector<db::Value> sums;
            sums.reserve(MeasureCount);
            for (int m = 0; m < MeasureCount; ++m)
                sums.push_back(r.value(FirstMeasure + m));
            groups.back().measures.emplace_back(*found, std::move(sums));
        },
        [&](const std::vector<db::ColumnInfo>& columns) { read = columns; });
    connection.execute(ProcessSumsSql(condition), nullptr, &reader);

    // The processes in the order of their first step (none first), then of their key.
    std::vector<int> order(processes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        const Process& a = processes[static_cast<std::size_t>(x)];
        const Process& b = processes[static_cast<std::size_t>(y)];
        if (a.firstStep.isNull() != b.firstStep.isNull())
            return a.firstStep.isNull();
        if (!a.firstStep.isNull() && a.firstStep.toDouble() != b.firstStep.toDouble())
            return a.firstStep.toDouble() < b.firstStep.toDouble();
        return comparable(db::Value(a.key)) < comparable(db::Value(b.key));
    });
    std::vector<int> slot(processes.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        slot[static_cast<std::size_t>(order[k])] = static_cast<int>(k);

    std::vector<db::ColumnInfo> columns(read.begin(), read.begin() + FixedColumns);
    for (int p : order) {
        for (int m = 0; m < MeasureCount; ++m)
            columns.push_back(renamed(read[static_cast<std::size_t>(FirstMeasure + m)],
                                      processes[static_cast<std::size_t>(p)].name + QLatin1Char('|')
                                          + QString::fromUtf8(Measures[m].second)));
    }
    sink.begin(columns);
    std::vector<db::Value> row(columns.size());
    for (const Group& g : groups) {
        std::fill(row.begin(), row.end(), db::Value());
        std::copy(g.fixed.begin(), g.fixed.begin() + FixedColumns, row.begin());
        for (const auto& [process, sums] : g.measures)
            std::copy(sums.begin(), sums.end(),
                      row.begin() + FixedColumns + slot[static_cast<std::size_t>(process)] * MeasureCount);
        sink.row(db::Row(row.data(), static_cast<int>(row.size())));
    }
    sink.end();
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
    SqlTemplate = ProcessSumsSql(condition);
    if (dtsReport->isOpen())
        dtsReport->close();
    dtsReport->setConnection(&connection());
    dtsReport->setLockType(db::LockType::BatchOptimistic);
    dtsReport->setFetchOnDemand(false);
    db::Connection& server = connection();
    dtsReport->setRowSource([&server, condition](db::RowSink& sink) { ProcessPivotRows(server, condition, sink); });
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
