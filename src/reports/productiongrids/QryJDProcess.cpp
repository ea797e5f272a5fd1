#include "reports/productiongrids/QryJDProcess.h"

#include "common/FilterWhere.h"
#include "common/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

namespace productiongrids {

namespace {

const QString TotalColumn = QStringLiteral("合计");

// The grid's leading columns: name, caption, width.
struct LeadingColumn {
    const char* name;
    const char* caption;
    int width;
};
const LeadingColumn LeadingColumns[] = {
    {"AutoOrderNo", "工序计划单号", 120}, {"EmployeeCode", "员工编号", 70}, {"EmployeeName", "员工名称", 70},
    {"GoodsCode", "产品编号", 70},        {"GoodsName", "产品名称", 70},    {"PrcessSerial", "工序顺序号", 70},
    {"ProcessName", "工序名称", 55},      {"PQuantity", "计划生产量", 70},  {"BeginDate", "工序计划开工日期", 70},
    {"EndDate", "工序计划结束日期", 70},  {"Type", "类型", 100},
};
constexpr int KeyColumns = 10;   // AutoOrderNo .. EndDate: one employee block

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

QString ProgressGridSql(const QDate& first, const QDate& last, const QString& condition)
{
    QStringList keys;
    for (int c = 0; c < KeyColumns; ++c)
        keys << QLatin1String(LeadingColumns[c].name);
    const auto listed = [&keys](const QString& prefix) {
        QStringList out;
        for (const QString& k : keys)
            out << prefix + k;
        return out.join(QLatin1Char(','));
    };
    // The rows' quantities summed per block (and per line and day), each
    // measure's taken only from the rows of its audit flag; then each sum
    // once per measure, with the quantity of the measure.
    QString measures;
    QString value = QStringLiteral("Case m.Idx");
    QString perDay;
    for (std::size_t i = 0; i < ProgressMeasures().size(); ++i) {
        const ProgressMeasure& m = ProgressMeasures()[i];
        measures += (i ? QStringLiteral(" Union All Select ") : QStringLiteral("Select "))
            + QStringLiteral("%1 As Idx,'%2' As Type").arg(i).arg(QString::fromUtf8(m.type));
        perDay += QStringLiteral(",Sum(Case When IsNull(CheckFlag,0)=%1 Then %2 End) As V%3")
                      .arg(m.checked)
                      .arg(QLatin1String(m.column))
                      .arg(i);
        value += QStringLiteral(" When %1 Then s.V%1").arg(i);
    }
    value += QStringLiteral(" End");
    const QString dayNo = QStringLiteral("DateDiff(day,'%1',BeginDate)").arg(first.toString(PanelDateFormat));
    const QString valued =
        QStringLiteral("Select %1,s.Day,m.Idx,m.Type,%2 As V From (Select %3,%7 As Day%4 "
                       "From V_PGProcess Where 1=1 %5 Group By %3) s Cross Join (%6) m")
            .arg(listed(QStringLiteral("s.")), value, keys.join(QLatin1Char(',')), perDay, condition, measures, dayNo);
    // A line's days, for its subtotal.
    const QString lineValued =
        QStringLiteral("Select s.AutoOrderNo,s.GoodsCode,s.GoodsName,s.PrcessSerial,s.ProcessName,s.PQuantity,s.Day,m.Idx,"
                       "m.Type,%1 As V From (Select AutoOrderNo,Max(GoodsCode) As GoodsCode,Max(GoodsName) As GoodsName,"
                       "Max(PrcessSerial) As PrcessSerial,Max(ProcessName) As ProcessName,Max(PQuantity) As PQuantity,"
                       "%2 As Day%3 From V_PGProcess Where 1=1 %4 Group By AutoOrderNo,%2) s Cross Join (%5) m")
            .arg(value, dayNo, perDay, condition, measures);
    // A column per day by BeginDate, and the total of every row chosen. A
    // block has one planned start, so one row of the sums per measure: its
    // day's cell and its total; a line's days are the sums of its blocks.
    QString cells;
    QString sums;
    QStringList dayNames;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const QString day = d.toString(PanelDateFormat);
        const QString cell = QStringLiteral("Case When x.Day=%1 Then x.V End").arg(first.daysTo(d));
        cells += QStringLiteral(",%1 As [%2]").arg(cell, day);
        sums += QStringLiteral(",Sum(%1)").arg(cell);
        dayNames << QStringLiteral("g.[%1]").arg(day);
    }
    cells += QStringLiteral(",x.V As [合计]");
    sums += QStringLiteral(",Sum(x.V)");
    dayNames << QStringLiteral("g.[合计]");
    // An employee's blocks, then its line's 【小计】 with the line's product and step.
    const QString blocks =
        QStringLiteral("Select %1,0 As Kind,x.Idx,x.Type%2 From (%3) x").arg(listed(QStringLiteral("x.")), cells, valued);
    const QString subtotals =
        QStringLiteral("Select x.AutoOrderNo,'【小计】','',Max(x.GoodsCode),Max(x.GoodsName),Max(x.PrcessSerial),"
                       "Max(x.ProcessName),Max(x.PQuantity),Cast(Null As datetime),Cast(Null As datetime),1,x.Idx,x.Type%1 "
                       "From (%2) x Group By x.AutoOrderNo,x.Idx,x.Type")
            .arg(sums, lineValued);
    QStringList shown;
    for (const QString& k : keys)
        shown << QStringLiteral("Case When g.Idx=0 Then g.%1 End As %1").arg(k);
    return QStringLiteral("Select %1,g.Type,%2 From (%3 Union All %4) g "
                          "Order By g.AutoOrderNo,g.Kind,g.EmployeeCode,g.GoodsCode,g.EmployeeName,g.GoodsName,"
                          "g.PrcessSerial,g.ProcessName,g.PQuantity,g.BeginDate,g.EndDate,g.Idx")
        .arg(shown.join(QLatin1Char(',')), dayNames.join(QLatin1Char(',')), blocks, subtotals);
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
    if (dtsReport->isOpen())
        dtsReport->close();
    dtsReport->setConnection(&connection());
    dtsReport->setLockType(db::LockType::ReadOnly);
    dtsReport->setFetchOnDemand(false);
    dtsReport->setCommandText(ProgressGridSql(first, last, condition));
    dtsReport->open();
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
        // Quantities as their values are; the footer sums the planned
        // quantities and the totals.
        if (c.fieldName == QLatin1String("PQuantity") || f > KeyColumns)
            field.setDisplayFormat(QStringLiteral("0.###"));
        if (c.fieldName == QLatin1String("PQuantity") || c.fieldName == TotalColumn)
            c.footerSum = true;
        columns.push_back(c);
    }
    dbgReport->setFrozenColumns(0);
    dbgReport->setColumns(std::move(columns));
    if (dtsReport->fieldCount() > 4)
        dbgReport->setFrozenColumns(4);
    dbgReport->setFooterVisible(true);
}

} // namespace productiongrids
