/*
 * Turns the planned production steps into a grid with a column per day. The server sums
 * V_PGProcess by employee block; each block becomes six rows, one per measure, and each routing
 * line closes with six subtotal rows. First show, query button, advanced query and refresh all end
 * in build(), which remembers the period and opens the rows through ProgressGridRows(); the
 * after-open hook then sets captions, formats and the footer. Condition and period travel
 * together, because the period alone decides the day columns.
 */
#include "reports/productiongrids/QryJDProcess.h"

#include "common/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetDisplayFormat.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace productiongrids {

namespace {

const QString TotalColumn = QStringLiteral("合计");
// Written into the employee code of a subtotal's first row and looked for there by formatGrid(),
// so no other row may carry it.
const QString SubtotalMark = QStringLiteral("【小计】");

// The grid's leading columns: name, caption, width.
struct LeadingColumn {
    const char* name;
    const char* caption;
    int width;
};
// The order is fixed: the first ten names are the Group By keys and columns 0 to 9 of the read,
// and the names go into the SQL as they stand. Type comes last because the grid adds it itself.
const LeadingColumn LeadingColumns[] = {
    {"AutoOrderNo", "工序计划单号", 120}, {"EmployeeCode", "员工编号", 70}, {"EmployeeName", "员工名称", 70},
    {"GoodsCode", "产品编号", 70},        {"GoodsName", "产品名称", 70},    {"PrcessSerial", "工序顺序号", 70},
    {"ProcessName", "工序名称", 55},      {"PQuantity", "计划生产量", 70},  {"BeginDate", "工序计划开工日期", 70},
    {"EndDate", "工序计划结束日期", 70},  {"Type", "类型", 100},
};
constexpr int KeyColumns = 10;   // AutoOrderNo .. EndDate: one employee block

} // namespace

// A measure's position is its suffix in the SQL, V0 to V5, and its row within a block. The number
// is the CheckFlag it counts, so Quantity appears twice: once for unaudited rows and once for
// audited ones.
const std::vector<ProgressMeasure>& ProgressMeasures()
{
    static const std::vector<ProgressMeasure> measures = {
        {"未审核派工数", "Quantity", 0},          {"已审核派工数", "Quantity", 1},
        {"汇报数", "EmployeeHBQTy", 1},           {"合格数", "EmployeeHBHGQty", 1},
        {"不合格数", "EmployeeHBUnHGQty", 1},     {"报废数", "EmployeeHBBFQty", 1},
    };
    return measures;
}

// Reads one row per employee block: the ten keys, the day, then the six sums. The condition must
// begin with "and", as it follows Where 1=1.
QString ProgressSumsSql(const QDate& first, const QString& condition)
{
    QStringList keys;
    for (int c = 0; c < KeyColumns; ++c)
        keys << QLatin1String(LeadingColumns[c].name);
    // Each measure's quantity taken only from the rows of its audit flag.
    QString sums;
    for (std::size_t i = 0; i < ProgressMeasures().size(); ++i) {
        const ProgressMeasure& m = ProgressMeasures()[i];
        // A null flag counts as unaudited. The Case has no Else, so a measure without rows of its
        // flag sums to null and its cell stays empty instead of showing 0.
        sums += QStringLiteral(",Sum(Case When IsNull(CheckFlag,0)=%1 Then %2 End) As V%3")
                    .arg(m.checked)
                    .arg(QLatin1String(m.column))
                    .arg(i);
    }
    const QString listed = keys.join(QLatin1Char(','));
    // Day counts from 0: with the 1st as first day, a start on the 5th gives 4. The sums bring
    // their own leading comma, so they follow the alias directly. Sorting by AutoOrderNo first
    // keeps a line's blocks together, which the subtotals depend on.
    return QStringLiteral("Select %1,DateDiff(day,%2,BeginDate) As Day%3 From V_PGProcess Where 1=1 %4 Group By %1 "
                          "Order By AutoOrderNo,EmployeeCode,GoodsCode,EmployeeName,GoodsName,PrcessSerial,ProcessName,"
                          "PQuantity,BeginDate,EndDate")
        .arg(listed, db::quoted(first.toString(PanelDateFormat)), sums, condition);
}

void ProgressGridRows(db::Connection& connection, const QDate& first, const QDate& last, const QString& condition,
                      db::RowSink& sink)
{
    // Both ends count: the 1st to the 31st gives 31 days. The type is then column 10, the days are
    // columns 11 to 41 and the total is column 42.
    const int days = static_cast<int>(first.daysTo(last)) + 1;
    const std::vector<ProgressMeasure>& measures = ProgressMeasures();
    const int measureCount = static_cast<int>(measures.size());
    const int typeColumn = KeyColumns;
    const int firstDay = typeColumn + 1;
    const int totalColumn = firstDay + days;
    // Column 10 means two things: the day offset in the read, but the type in the grid.
    const int dayColumn = KeyColumns;             // of the read: the block's day, then its sums
    const int firstSum = dayColumn + 1;

    std::vector<db::Value> types;
    for (const ProgressMeasure& m : measures)
        types.emplace_back(QString::fromUtf8(m.type));
    // One buffer serves all rows, so it is set back to null before each; otherwise cells of the
    // row before would show through.
    std::vector<db::Value> row(static_cast<std::size_t>(totalColumn + 1));
    const auto put = [&] {
        sink.row(db::Row(row.data(), static_cast<int>(row.size())));
    };

    // The line being read: its first block's keys and its sums per measure
    // and day (the last slot its total).
    std::vector<db::Value> lineKeys;
    // A flat table with days + 1 slots per measure. For 31 days, measure 2 starts at 2 * 32 = 64
    // and its total is slot 95.
    std::vector<QuantitySum> lineSums;
    // Writes the open line's six rows and closes it. Empty lineKeys mean that no line is open, so
    // a call before the first block, or after a read without rows, writes nothing.
    const auto subtotal = [&] {
        if (lineKeys.empty())
            return;
        for (int m = 0; m < measureCount; ++m) {
            std::fill(row.begin(), row.end(), db::Value());
            if (m == 0) {
                // The line's product and step (one routing row: the same on every block).
                row[0] = lineKeys[0];
                row[1] = db::Value(SubtotalMark);
                row[2] = db::Value(QString());
                // Columns 3 to 7, product code to planned quantity, belong to the line. The start
                // and end dates stay empty here.
                for (int k = 3; k < 8; ++k)
                    row[static_cast<std::size_t>(k)] = lineKeys[static_cast<std::size_t>(k)];
            }
            row[static_cast<std::size_t>(typeColumn)] = types[static_cast<std::size_t>(m)];
            // The last step, d == days, takes the total slot and lands in the total column.
            for (int d = 0; d <= days; ++d)
                row[static_cast<std::size_t>(firstDay + d)] = lineSums[static_cast<std::size_t>(m * (days + 1) + d)].value();
            put();
        }
        lineKeys.clear();
    };

    db::RowReader reader(
        [&](const db::Row& block) {
            // The blocks come by line (a routing row's key, written one way).
            const db::Value line = block.value(0);
            // The finished line must be written before the new block's keys and sums take its
            // place.
            if (!lineKeys.empty() && line.toString() != lineKeys[0].toString())
                subtotal();
            if (lineKeys.empty()) {
                for (int k = 0; k < KeyColumns; ++k)
                    lineKeys.push_back(block.value(k));
                lineSums.assign(static_cast<std::size_t>(measureCount * (days + 1)), QuantitySum());
            }
            // A block has one planned start: its day's cell and its total.
            const std::int64_t day = block.isNull(dayColumn) ? -1 : block.toInt(dayColumn);
            // A block whose start is null or outside the period gets no day cell but still counts
            // in the total, so a row's days can add up to less than its total.
            const bool shown = day >= 0 && day < days;
            for (int m = 0; m < measureCount; ++m) {
                std::fill(row.begin(), row.end(), db::Value());
                if (m == 0)
                    for (int k = 0; k < KeyColumns; ++k)
                        row[static_cast<std::size_t>(k)] = block.value(k);
                row[static_cast<std::size_t>(typeColumn)] = types[static_cast<std::size_t>(m)];
                const db::Value v = block.value(firstSum + m);
                if (shown) {
                    row[static_cast<std::size_t>(firstDay + day)] = v;
                    lineSums[static_cast<std::size_t>(m * (days + 1) + day)].add(v);
                }
                row[static_cast<std::size_t>(totalColumn)] = v;
                lineSums[static_cast<std::size_t>(m * (days + 1) + days)].add(v);
                put();
            }
        },
        [&](const std::vector<db::ColumnInfo>& read) {
            // The block's columns as the grid shows them, a quantity column per day and 合计.
            std::vector<db::ColumnInfo> columns;
            // The block's keys, shown on a block's first row only, of no type.
            for (int k = 0; k < KeyColumns; ++k) {
                // Only the name is copied from the read.
                db::ColumnInfo key;
                key.name = read[static_cast<std::size_t>(k)].name;
                columns.push_back(key);
            }
            db::ColumnInfo type;
            type.name = QLatin1String(LeadingColumns[typeColumn].name);
            type.type = db::FieldType::String;
            columns.push_back(type);
            // All day columns and the total take the type of the first sum, V0; only the name
            // changes from one to the next. The loop includes the last day, which matches the
            // width of the rows.
            db::ColumnInfo quantity = TypedColumn(read[static_cast<std::size_t>(firstSum)], QString());
            for (QDate d = first; d <= last; d = d.addDays(1)) {
                quantity.name = d.toString(PanelDateFormat);
                columns.push_back(quantity);
            }
            quantity.name = TotalColumn;
            columns.push_back(quantity);
            sink.begin(columns);
        });
    connection.execute(ProgressSumsSql(first, condition), nullptr, &reader);
    // No further block follows the last line to trigger its subtotal, so it is written here,
    // before the sink is ended.
    subtotal();
    sink.end();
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
    // Matched to the filters by position, so a filter added or moved above needs its name here
    // too. The base class finds its period boxes by the first two names.
    const char* names[] = {"dtBeginDate", "dtEndDate", "suiGoodsName", "suiEdtEmployee", "suiEdit4", "suiEdit1"};
    for (std::size_t i = 0; i < s.filters.size(); ++i)
        s.filters[i].objectName = QString::fromLatin1(names[i]);
    return s;
}

TfrmQryJDProcess::TfrmQryJDProcess() : TfrmBuiltGridReport(jdProcessSetup())
{
    // Set once, and run at every open, so each build lays out its own columns.
    dtsReport->setAfterOpen([this](db::DataSet&) { formatGrid(); });
}

void TfrmQryJDProcess::Refresh()
{
    // Before the first build there is no period to build on. Dates typed since then are not taken
    // up until the query button is used.
    if (builtFirst_.isValid())
        build(LastCondition(), builtFirst_, builtLast_);
}

void TfrmQryJDProcess::AdvancedQuery()
{
    const std::optional<common::FilterWhere> filter = AskFilterCondition();
    // Without a condition, or before any build, the grid and the stored condition stay as they
    // are.
    if (!filter || filter->where.trimmed().isEmpty() || !builtFirst_.isValid())
        return;
    UserCondition = filter->where;
    ConditionText = filter->explain;
    lblExplain->setText(ConditionText);
    // The day columns stay those of the last build: the rows are the period's.
    build(QStringLiteral(" and (") + filter->where + QStringLiteral(") and ")
              + PeriodCondition(QStringLiteral("BeginDate"), builtFirst_, builtLast_),
          builtFirst_, builtLast_);
}

void TfrmQryJDProcess::ShowGrid()
{
    const PanelPeriod month = StartOnCurrentMonth(true, QStringLiteral("OrderDate"));
    // The first grid takes the month's documents by their date.
    build(QStringLiteral(" and") + UserCondition, month.first, month.last);
}

void TfrmQryJDProcess::suiBtQueryClick()
{
    // A text not in the panel's format gives an invalid date, which acceptedPeriod() refuses.
    const QDate first = QDate::fromString(dtBeginDate->text().trimmed(), PanelDateFormat);
    const QDate last = QDate::fromString(dtEndDate->text().trimmed(), PanelDateFormat);
    // The period is checked first, so a refused one leaves the panel's condition and a waiting
    // drill untouched.
    if (acceptedPeriod(first, last))
        build(ShownCondition(TakePanelFilter()), first, last);
}

bool TfrmQryJDProcess::acceptedPeriod(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid() || first > last) {
        common::ShowInfo(QStringLiteral("请开始日期和结束日期"));
        return false;
    }
    // The difference may be 44 at most, which makes 45 day columns: 1 March to 14 April passes, 15
    // April is refused.
    if (first.daysTo(last) >= 45) {
        common::ShowInfo(QStringLiteral("开始日期和结束日期不能相差45天"));
        return false;
    }
    return true;
}

void TfrmQryJDProcess::ApplyPeriod(bool simpleVisible, const QString& explain, const QDate& beginDate,
                                   const QDate& endDate)
{
    if (simpleVisible) {
        TfrmBuiltGridReport::ApplyPeriod(simpleVisible, explain, beginDate, endDate);
        return;
    }
    // With the panel hidden the grid is built over the period on the
    // planned start alone, as the query button chooses its rows; the
    // user's condition stays for the next query.
    if (!acceptedPeriod(beginDate, endDate))
        return;
    ConditionText = explain;
    lblExplain->setText(ConditionText);
    build(QStringLiteral(" and ") + PeriodCondition(QStringLiteral("BeginDate"), beginDate, endDate), beginDate, endDate);
}

void TfrmQryJDProcess::build(const QString& condition, const QDate& first, const QDate& last)
{
    // Kept for Refresh() and AdvancedQuery(), which build again over the same days.
    builtFirst_ = first;
    builtLast_ = last;
    db::Connection& server = connection();
    // The dates and the condition are captured by value because the row source is handed on to the
    // data set; the connection is captured by reference.
    OpenRows(condition, db::LockType::ReadOnly, [&server, first, last, condition](db::RowSink& sink) {
        ProgressGridRows(server, first, last, condition, sink);
    });
}

void TfrmQryJDProcess::formatGrid()
{
    // The planned quantity stands on each employee block and again on its
    // line's 【小计】: the footer counts each line once, by its subtotal. The
    // day columns and 合计 mix six measures, so their footers stay empty.
    db::DataSet& rows = *dtsReport;
    const int employeeField = rows.fieldIndex(QLatin1String(LeadingColumns[1].name));
    const int plannedField = rows.fieldIndex(QStringLiteral("PQuantity"));
    double planned = 0;
    // For a planned quantity of 100 shared by three employees, the column holds 100 four times,
    // and only the subtotal's 100 is added.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (rows.value(r, employeeField).toString() == SubtotalMark)
            planned += rows.value(r, plannedField).toDouble();

    std::vector<ui::GridColumn> columns;
    for (int f = 0; f < rows.fieldCount(); ++f) {
        db::Field field = rows.field(f);
        ui::GridColumn c;
        c.fieldName = field.name();
        c.title = field.name();
        c.width = 70;
        // Past the eleven leading columns come the days and the total, which keep their field name
        // as title and a width of 70.
        if (f < static_cast<int>(std::size(LeadingColumns))) {
            c.title = QString::fromUtf8(LeadingColumns[f].caption);
            c.width = LeadingColumns[f].width;
        }
        if (f == 0)
            c.footerCaption = true;
        // Quantities as their values are.
        if (f == plannedField || f > KeyColumns)
            field.setDisplayFormat(QStringLiteral("0.###"));
        if (f == plannedField)
            c.footerFixed = db::formatWithDisplayFormat(planned, QStringLiteral("0.###"));
        columns.push_back(c);
    }
    ShowColumns(std::move(columns));
}

} // namespace productiongrids
