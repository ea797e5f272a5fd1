#include "reports/productiongrids/QryJDProcess.h"

#include "common/FilterWhere.h"
#include "common/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <optional>

namespace productiongrids {

namespace {

const QString TotalColumn = QStringLiteral("合计");

// The scratch table's leading columns: name, type, caption, width.
struct ScratchColumn {
    const char* name;
    const char* type;
    const char* caption;
    int width;
};
const ScratchColumn LeadingColumns[] = {
    {"AutoOrderNo", "varchar(50)", "工序计划单号", 120},  {"EmployeeCode", "varchar(50)", "员工编号", 70},
    {"EmployeeName", "varchar(50)", "员工名称", 70},      {"GoodsCode", "varchar(50)", "产品编号", 70},
    {"GoodsName", "varchar(50)", "产品名称", 70},         {"PrcessSerial", "varchar(10)", "工序顺序号", 70},
    {"ProcessName", "varchar(50)", "工序名称", 55},       {"PQuantity", "numeric(18,3)", "计划生产量", 70},
    {"BeginDate", "datetime", "工序计划开工日期", 70},    {"EndDate", "datetime", "工序计划结束日期", 70},
    {"Type", "varchar(50)", "类型", 100},
};
constexpr int KeyColumns = 10;   // AutoOrderNo .. EndDate: one employee block
constexpr int TypeColumn = 10;
constexpr int FirstDayColumn = 11;
constexpr int MeasureCount = 6;
constexpr int SummedCount = 5;   // Quantity, EmployeeHBQTy, EmployeeHBHGQty, EmployeeHBUnHGQty, EmployeeHBBFQty

QString dayName(const QDate& day)
{
    return day.toString(PanelDateFormat);
}

// The quantities of one block (an employee's or a line's), by audit flag:
// whether any row carried it, and each summed column per day and in all.
struct BlockSums {
    bool present[2] = {false, false};
    std::vector<std::optional<double>> days[2][SummedCount];
    std::optional<double> total[2][SummedCount];

    explicit BlockSums(int dayCount)
    {
        for (auto& flag : days)
            for (auto& column : flag)
                column.assign(static_cast<std::size_t>(dayCount), std::nullopt);
    }
    void clear()
    {
        for (int f = 0; f < 2; ++f) {
            present[f] = false;
            for (int c = 0; c < SummedCount; ++c) {
                std::fill(days[f][c].begin(), days[f][c].end(), std::nullopt);
                total[f][c].reset();
            }
        }
    }
};

void add(std::optional<double>& sum, double value)
{
    sum = sum.value_or(0) + value;
}

// Which summed column a measure reads.
int summedIndex(int measure)
{
    return measure == 0 ? 0 : measure - 1;
}

// A day cell holds its quantity as text, as the scratch table's day columns do.
QString dayText(double value)
{
    return QString::number(value, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

class GridWriter {
public:
    GridWriter(db::DataSet& grid, int dayCount) : grid_(grid), dayCount_(dayCount) {}

    // The six rows of a block; the first carries the leading values given.
    void writeBlock(const std::vector<db::Value>& leading, const BlockSums& sums)
    {
        for (int m = 0; m < MeasureCount; ++m) {
            grid_.append();
            if (m == 0)
                for (std::size_t c = 0; c < leading.size(); ++c)
                    grid_.field(static_cast<int>(c)).setValue(leading[c]);
            const ProgressMeasure& measure = ProgressMeasures()[static_cast<std::size_t>(m)];
            grid_.field(TypeColumn).setValue(QString::fromUtf8(measure.type));
            if (sums.present[measure.checked]) {
                const int s = summedIndex(m);
                const auto& days = sums.days[measure.checked][s];
                for (int d = 0; d < dayCount_; ++d)
                    if (const auto& v = days[static_cast<std::size_t>(d)])
                        grid_.field(FirstDayColumn + d).setValue(dayText(*v));
                if (const auto& total = sums.total[measure.checked][s])
                    grid_.field(FirstDayColumn + dayCount_).setValue(*total);
            }
            grid_.post();
        }
    }

private:
    db::DataSet& grid_;
    int dayCount_;
};

} // namespace

const std::vector<ProgressMeasure>& ProgressMeasures()
{
    static const std::vector<ProgressMeasure> measures = {
        {"未审核派工数", "Quantity", 0},          {"已审核派工数", "Quantity", 1},
        {"汇报数", "EmployeeHBQTy", 1},           {"合格数", "EmployeeHBHGQty", 1},
        {"不合格数", "EmployeeHBUnHGQty", 1},     {"报废数", "EmployeeHBBFQty", 1},
    };
    return measures;
}

void BuildProgressGrid(db::Connection& connection, db::DataSet& grid, const QDate& first, const QDate& last,
                       const QString& condition)
{
    // The shape: the leading columns, a column per day, 合计.
    QString create = QStringLiteral("Create Table #SCJD (");
    for (const ScratchColumn& c : LeadingColumns)
        create += QStringLiteral("%1 %2, ").arg(QLatin1String(c.name), QLatin1String(c.type));
    std::vector<QDate> days;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        days.push_back(d);
        create += QStringLiteral("[%1] varchar(20), ").arg(dayName(d));
    }
    create += QStringLiteral("[合计] numeric(18,3))");
    connection.execute(QStringLiteral("If Object_Id('tempdb..#SCJD') Is Not Null Drop Table #SCJD"));
    connection.execute(create);
    if (grid.isOpen())
        grid.close();
    grid.setConnection(&connection);
    grid.setLockType(db::LockType::BatchOptimistic);
    grid.setFetchOnDemand(false);
    // The columns by name: a statement of its own for each shape.
    QStringList names;
    for (const ScratchColumn& c : LeadingColumns)
        names << QLatin1String(c.name);
    for (const QDate& d : days)
        names << QLatin1Char('[') + dayName(d) + QLatin1Char(']');
    names << QStringLiteral("[合计]");
    grid.setCommandText(QStringLiteral("Select %1 From #SCJD").arg(names.join(QLatin1Char(','))));
    grid.open();

    // One grouped read: a row per block and audit flag, the blocks of a line
    // one after another, ordered by line, employee and goods.
    const QString keys = QStringLiteral(
        "AutoOrderNo,EmployeeCode,EmployeeName,GoodsCode,GoodsName,PrcessSerial,ProcessName,PQuantity,BeginDate,EndDate");
    QString sums;
    for (int s = 0; s < SummedCount; ++s)
        sums += QStringLiteral(",Sum(%1)").arg(QLatin1String(ProgressMeasures()[static_cast<std::size_t>(s + 1)].column));
    const QString read = QStringLiteral("Select %1,IsNull(CheckFlag,0)%2 From V_PGProcess Where 1=1 %3 "
                                        "Group By %1,IsNull(CheckFlag,0) "
                                        "Order By AutoOrderNo,EmployeeCode,GoodsCode,EmployeeName,GoodsName,PrcessSerial,"
                                        "ProcessName,PQuantity,BeginDate,EndDate,IsNull(CheckFlag,0)")
                             .arg(keys, sums, condition);

    const int dayCount = static_cast<int>(days.size());
    const QDate firstDay = first;
    GridWriter writer(grid, dayCount);
    BlockSums block(dayCount);
    BlockSums line(dayCount);
    std::vector<db::Value> blockKey;
    std::vector<db::Value> lineLeading;   // the subtotal's leading values
    QString lineNo;
    bool anyRow = false;
    const auto sameKey = [&](const db::Row& row) {
        for (int c = 0; c < KeyColumns; ++c) {
            const db::Value v = row.value(c);
            if (v.isNull() != blockKey[static_cast<std::size_t>(c)].isNull()
                || v.toString() != blockKey[static_cast<std::size_t>(c)].toString())
                return false;
        }
        return true;
    };
    const auto flushLine = [&] {
        writer.writeBlock(lineLeading, line);
        line.clear();
    };

    grid.disableControls();
    try {
        db::forEachRow(connection, read, [&](const db::Row& row) {
            if (!anyRow || !sameKey(row)) {
                if (anyRow)
                    writer.writeBlock(blockKey, block);
                block.clear();
                const QString rowLine = row.toString(0);
                if (anyRow && rowLine != lineNo)
                    flushLine();
                anyRow = true;
                lineNo = rowLine;
                blockKey.clear();
                for (int c = 0; c < KeyColumns; ++c)
                    blockKey.push_back(row.value(c));
                // 【小计】 carries the line's last product, step and planned quantity.
                lineLeading = {blockKey[0], QStringLiteral("【小计】"), QString(), blockKey[3], blockKey[4],
                               blockKey[5], blockKey[6], blockKey[7]};
            }
            const int flag = row.toInt(KeyColumns) == 0 ? 0 : 1;
            const QString begin = row.toString(8).left(10);
            const qint64 day = begin.isEmpty() ? -1 : firstDay.daysTo(QDate::fromString(begin, PanelDateFormat));
            for (BlockSums* target : {&block, &line}) {
                target->present[flag] = true;
                for (int s = 0; s < SummedCount; ++s) {
                    const int column = KeyColumns + 1 + s;
                    if (row.isNull(column))
                        continue;
                    const double v = row.toDouble(column);
                    add(target->total[flag][s], v);
                    if (day >= 0 && day < dayCount)
                        add(target->days[flag][s][static_cast<std::size_t>(day)], v);
                }
            }
        });
        if (anyRow) {
            writer.writeBlock(blockKey, block);
            flushLine();
        }
    } catch (...) {
        grid.enableControls();
        throw;
    }
    grid.enableControls();
    if (!grid.isEmpty())
        grid.first();
}

framework::ReportSetup jdProcessSetup()
{
    using framework::FilterControl;
    framework::ReportSetup s;
    s.formName = QStringLiteral("frmQryJDProcess");
    s.caption = QStringLiteral("工序派工进度表");
    s.dataNo = QStringLiteral("SQLQryJDProcessA");
    s.filters = {
        FilterControl::dateBox(QStringLiteral("开始日期"), QStringLiteral("BeginDate"), QStringLiteral("工序计划开工日期"), 31),
        FilterControl::dateBox(QStringLiteral("结束日期"), QStringLiteral("BeginDate"), QStringLiteral("工序计划开工日期"), 32),
        FilterControl::edit(QStringLiteral("产品名称"), QStringLiteral("GoodsName"), QStringLiteral("产品名称"), 21, 7),
        FilterControl::edit(QStringLiteral("员工"), QStringLiteral("EmployeeName"), QStringLiteral("员工名称"), 21, 6),
        FilterControl::edit(QStringLiteral("工序"), QStringLiteral("ProcessName"), QStringLiteral("工序名称"), 23, 33),
        FilterControl::edit(QStringLiteral("生产订单"), QStringLiteral("SCOrderNo"), QStringLiteral("生产订单号"), 23),
    };
    const char* names[] = {"dtBeginDate", "dtEndDate", "suiGoodsName", "suiEdtEmployee", "suiEdit4", "suiEdit1"};
    for (std::size_t i = 0; i < s.filters.size(); ++i)
        s.filters[i].objectName = QString::fromLatin1(names[i]);
    // No template: the advanced filter has nothing to run on.
    s.hidden = {QStringLiteral("高级查询")};
    return s;
}

TfrmQryJDProcess::TfrmQryJDProcess() : TfrmBuiltGridReport(jdProcessSetup())
{
    dtBeginDate = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtBeginDate")));
    dtEndDate = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtEndDate")));
    dtsReport->setAfterOpen([this](db::DataSet&) { formatGrid(); });
}

void TfrmQryJDProcess::ShowGrid()
{
    const PanelPeriod month = CurrentMonth(connection(), true);
    dtBeginDate->setText(month.first.toString(PanelDateFormat));
    dtEndDate->setText(month.last.toString(PanelDateFormat));
    UserCondition = PeriodCondition(QStringLiteral("OrderDate"), month.first, month.last);
    ConditionText.clear();
    lblExplain->clear();
    // The first grid takes the month's documents by their date.
    build(QStringLiteral(" and") + UserCondition);
}

void TfrmQryJDProcess::suiBtQueryClick()
{
    const QDate first = QDate::fromString(dtBeginDate->text().trimmed(), PanelDateFormat);
    const QDate last = QDate::fromString(dtEndDate->text().trimmed(), PanelDateFormat);
    if (!first.isValid() || !last.isValid() || first > last) {
        common::ShowInfo(QStringLiteral("请开始日期和结束日期"));
        return;
    }
    if (first.daysTo(last) >= 45) {
        common::ShowInfo(QStringLiteral("开始日期和结束日期不能相差45天"));
        return;
    }
    BuildFilterRows(*dtsQuery);
    const common::FilterWhere filter = common::BuildFilterWhere(*dtsQuery);
    UserCondition = QStringLiteral(" 1=1 ") + filter.where;
    ConditionText = filter.explain;
    QString condition = filter.where;
    if (const auto drill = takeDrillCondition()) {
        condition = drill->condition;
        ConditionText = drill->text;
    }
    lblExplain->setText(ConditionText);
    build(condition);
}

void TfrmQryJDProcess::Refresh()
{
    build(lastCondition_);
}

void TfrmQryJDProcess::build(const QString& condition)
{
    const QDate first = QDate::fromString(dtBeginDate->text().trimmed(), PanelDateFormat);
    const QDate last = QDate::fromString(dtEndDate->text().trimmed(), PanelDateFormat);
    lastCondition_ = condition;
    BuildProgressGrid(connection(), *dtsReport, first, last, condition);
}

void TfrmQryJDProcess::formatGrid()
{
    std::vector<ui::GridColumn> columns;
    for (int f = 0; f < dtsReport->fieldCount(); ++f) {
        db::Field field = dtsReport->field(f);
        ui::GridColumn c;
        c.fieldName = field.name();
        c.title = field.name();
        c.width = 70;
        if (f < static_cast<int>(std::size(LeadingColumns))) {
            c.title = QString::fromUtf8(LeadingColumns[f].caption);
            c.width = LeadingColumns[f].width;
        }
        if (f == 0)
            c.footerCaption = true;
        if (c.fieldName == QLatin1String("PQuantity") || c.fieldName == TotalColumn) {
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
