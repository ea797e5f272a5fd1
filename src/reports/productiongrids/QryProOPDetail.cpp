#include "reports/productiongrids/QryProOPDetail.h"

#include "common/FilterWhere.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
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
// The read: the fixed columns, the finish flag (the six grouped columns
// are these with the flag in place of the state), the process, its name and
// step, then the measures.
constexpr int FinishColumn = FixedColumns;
constexpr int ProcessColumn = FixedColumns + 1;
constexpr int NameColumn = FixedColumns + 2;
constexpr int StepColumn = FixedColumns + 3;
constexpr int FirstMeasure = FixedColumns + 4;
constexpr int MeasureCount = static_cast<int>(std::size(Measures));
constexpr int StateColumn = 3;

// Text as the server's collation compares it: case and trailing blanks aside.
QString comparable(const db::Value& v)
{
    QString text = v.toString();
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text.toCaseFolded();
}

bool isNumber(const db::Value& v)
{
    return v.type() == db::Value::Type::Integer || v.type() == db::Value::Type::Real;
}

// The server's order of the values of a column: nulls, numbers, then text.
int compareValues(const db::Value& a, const db::Value& b)
{
    const auto rank = [](const db::Value& v) { return v.isNull() ? 0 : isNumber(v) ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b) ? -1 : 1;
    if (a.isNull())
        return 0;
    if (isNumber(a)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.toString() == b.toString())
        return 0;
    return comparable(a).compare(comparable(b));
}

} // namespace

QString ProcessLinesSql(const QString& condition)
{
    QString measures;
    for (const auto& [expression, measure] : Measures)
        measures += QLatin1Char(',') + QLatin1String(expression);
    return QStringLiteral("Select d.GoodsCode As [商品编号],d.GoodsName As [商品名称],a.OrderNo As [生产订单],"
                          "Case When IsNull(e.FinishFlag,0)=1 Then '已完成' Else '未完成' End As [工序状态],"
                          "a.FGoodsQty As [计划数量],a.Quantity As [执行数量],IsNull(e.FinishFlag,0) As FinishFlag,"
                          "a.ProcessNo,c.ProcessName,a.PrcessSerial")
        + measures + Joins + QStringLiteral(" Where IsNull(b.CheckFlag,0)=1 And (%1)").arg(condition);
}

void ProcessPivotRows(db::Connection& connection, const QString& condition, db::RowSink& sink)
{
    struct Process {
        QString key;
        QString name;
        db::Value firstStep;
    };
    struct Group {
        std::vector<db::Value> fixed;    // the six columns, the flag in place of the state
        db::Value state;
        std::vector<QuantitySum> sums;   // nine per process found
    };
    std::vector<Process> processes;
    QHash<QString, int> processOf;
    std::vector<Group> groups;
    QHash<QString, int> groupOf;
    std::vector<db::ColumnInfo> read;
    const int grouped[] = {0, 1, 2, FinishColumn, 4, 5};

    int last = -1;   // the group of the row before: a routing's rows come together
    db::RowReader reader(
        [&](const db::Row& r) {
            bool same = last >= 0;
            // The figures first: they are the cheapest to compare.
            for (int i = FixedColumns - 1; same && i >= 0; --i) {
                const db::Value& had = groups[static_cast<std::size_t>(last)].fixed[static_cast<std::size_t>(i)];
                same = compareValues(had, r.value(grouped[i])) == 0;
            }
            if (!same) {
                QString key;
                for (int c : grouped) {
                    const db::Value v = r.value(c);
                    key += v.isNull() ? QStringLiteral("\x01") : isNumber(v) ? QString::number(v.toDouble(), 'g', 17) : comparable(v);
                    key += QChar(0x1f);
                }
                auto found = groupOf.constFind(key);
                if (found == groupOf.constEnd()) {
                    found = groupOf.insert(key, static_cast<int>(groups.size()));
                    Group g;
                    for (int c : grouped)
                        g.fixed.push_back(r.value(c));
                    g.state = r.value(StateColumn);
                    g.sums.reserve(processes.size() * MeasureCount);
                    groups.push_back(std::move(g));
                }
                last = *found;
            }
            // The process by its key as written, else as the server compares it.
            const QString processNo = r.toString(ProcessColumn);
            auto found = processOf.constFind(processNo);
            if (found == processOf.constEnd()) {
                const QString key = comparable(db::Value(processNo));
                found = processOf.constFind(key);
                if (found == processOf.constEnd()) {
                    found = processOf.insert(key, static_cast<int>(processes.size()));
                    processes.push_back({processNo, QString(), db::Value()});
                }
                found = processOf.insert(processNo, *found);
            }
            // The process's name and first step over every order chosen.
            Process& p = processes[static_cast<std::size_t>(*found)];
            if (p.name.isNull() && !r.isNull(NameColumn))
                p.name = r.toString(NameColumn);
            const db::Value step = r.value(StepColumn);
            if (!step.isNull() && (p.firstStep.isNull() || compareValues(step, p.firstStep) < 0))
                p.firstStep = step;
            std::vector<QuantitySum>& sums = groups[static_cast<std::size_t>(last)].sums;
            const std::size_t at = static_cast<std::size_t>(*found) * MeasureCount;
            if (sums.size() < at + MeasureCount)
                sums.resize(at + MeasureCount);
            for (int m = 0; m < MeasureCount; ++m)
                sums[at + static_cast<std::size_t>(m)].add(r.value(FirstMeasure + m));
        },
        [&](const std::vector<db::ColumnInfo>& columns) { read = columns; });
    connection.execute(ProcessLinesSql(condition), nullptr, &reader);

    // The processes in the order of their first step (none first), then of their key.
    std::vector<int> order(processes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        const Process& a = processes[static_cast<std::size_t>(x)];
        const Process& b = processes[static_cast<std::size_t>(y)];
        const int step = compareValues(a.firstStep, b.firstStep);
        return step != 0 ? step < 0 : compareValues(db::Value(a.key), db::Value(b.key)) < 0;
    });
    // The rows by order number and goods, then by the rest of their columns.
    std::vector<const Group*> rows;
    for (const Group& g : groups)
        rows.push_back(&g);
    const int rowOrder[] = {2, 0, 1, 3, 4, 5};
    std::stable_sort(rows.begin(), rows.end(), [&](const Group* a, const Group* b) {
        for (int i : rowOrder)
            if (const int c = compareValues(a->fixed[static_cast<std::size_t>(i)], b->fixed[static_cast<std::size_t>(i)]))
                return c < 0;
        return false;
    });

    std::vector<db::ColumnInfo> columns(read.begin(), read.begin() + FixedColumns);
    for (int p : order) {
        const Process& process = processes[static_cast<std::size_t>(p)];
        const QString name = process.name.isNull() ? process.key : process.name;
        for (int m = 0; m < MeasureCount; ++m)
            columns.push_back(TypedColumn(read[static_cast<std::size_t>(FirstMeasure + m)],
                                      name + QLatin1Char('|') + QString::fromUtf8(Measures[m].second)));
    }
    sink.begin(columns);
    std::vector<db::Value> row(columns.size());
    for (const Group* g : rows) {
        std::fill(row.begin(), row.end(), db::Value());
        std::copy(g->fixed.begin(), g->fixed.end(), row.begin());
        row[StateColumn] = g->state;
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::size_t at = static_cast<std::size_t>(order[k]) * MeasureCount;
            for (int m = 0; m < MeasureCount && at + static_cast<std::size_t>(m) < g->sums.size(); ++m)
                row[FixedColumns + k * MeasureCount + static_cast<std::size_t>(m)] = g->sums[at + static_cast<std::size_t>(m)].value();
        }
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
    // The panel names the columns as the pivot's statement reads them: the
    // order's date b.OrderDate, the product's d.GoodsName and d.GoodsCode,
    // and the production order's number a.OrderNo (there is no SCOrderNo
    // among the order's steps).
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
    dtsReport->setAfterOpen([this](db::DataSet&) { formatGrid(); });
}

void TfrmQryProOPDetail::Refresh()
{
    build(LastCondition());
}

void TfrmQryProOPDetail::ShowGrid()
{
    FixedCondition = QStringLiteral(" 1=1 ");
    StartOnCurrentMonth(false, QStringLiteral("b.OrderDate"));
    build(JoinConditions(FixedCondition, UserCondition));
}

void TfrmQryProOPDetail::suiBtQueryClick()
{
    TakePanelFilter();
    build(ShownCondition(JoinConditions(FixedCondition, UserCondition)));
}

void TfrmQryProOPDetail::AdvancedQuery()
{
    const std::optional<common::FilterWhere> filter = AskFilterCondition();
    if (!filter || filter->where.trimmed().isEmpty())
        return;
    UserCondition = filter->where;
    ConditionText = filter->explain;
    lblExplain->setText(ConditionText);
    build(JoinConditions(FixedCondition, UserCondition));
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
    build(QLatin1Char('(') + FixedCondition + QStringLiteral(") And ")
         + PeriodCondition(QStringLiteral("b.OrderDate"), beginDate, endDate));
}

void TfrmQryProOPDetail::build(const QString& condition)
{
    SqlTemplate = ProcessLinesSql(condition);
    db::Connection& server = connection();
    OpenRows(condition, db::LockType::BatchOptimistic,
             [&server, condition](db::RowSink& sink) { ProcessPivotRows(server, condition, sink); });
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
        // After the goods, the order and the state, every column is a
        // quantity: narrow, under its two title lines.
        const bool number = f >= 4;
        c.width = number ? 40 : 60;
        if (f == 0)
            c.footerCaption = true;
        else if (number) {
            c.footerSum = true;
            field.setDisplayFormat(QStringLiteral("0.###"));
        }
        columns.push_back(c);
    }
    ShowColumns(std::move(columns));
}

} // namespace productiongrids
