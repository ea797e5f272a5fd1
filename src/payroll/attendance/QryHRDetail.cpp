/*
 * Builds the attendance detail report and colours its cells. The setup hands the base report its
 * filters; the constructor then fills the date boxes, limits the opening condition to the current
 * month and adds the legend. When a cell is tinted, tintAt turns its row and column into a field
 * name and a set of flags, and DayTint alone decides the colour from them. The same lookup serves
 * the main grid and the separate view of its frozen columns, and the legend shares the four colour
 * constants with DayTint.
 */
#include "payroll/attendance/QryHRDetail.h"

#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"
#include "payroll/attendance/CellTints.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace attendance {

namespace {

const QColor Lime(0x00, 0xFF, 0x00);
const QColor Teal(0x00, 0x80, 0x80);
const QColor Yellow(0xFF, 0xFF, 0x00);
const QColor Red(0xFF, 0x00, 0x00);

} // namespace

// The field name picks one rule, and an invalid QColor means no tint. With ZT 1, KGAm 1 and
// OnLeave "请假", MarkOffTime turns teal and OnLeave yellow, while EmployeeCode stays plain because
// its morning carries a leave text.
QColor DayTint(const QString& field, const DayFlags& f)
{
    const QString leave = QStringLiteral("请假");
    if (field.compare(QLatin1String("MarkOnTime"), Qt::CaseInsensitive) == 0)
        return f.CD ? Lime : QColor();
    if (field.compare(QLatin1String("MarkOffTime"), Qt::CaseInsensitive) == 0)
        return f.ZT ? Teal : QColor();
    if (field.compare(QLatin1String("OnLeave"), Qt::CaseInsensitive) == 0)
        return f.OnLeave == leave ? Yellow : QColor();
    if (field.compare(QLatin1String("OffLeave"), Qt::CaseInsensitive) == 0)
        return f.OffLeave == leave ? Yellow : QColor();
    // Whatever text OnLeave holds, not just "请假", keeps the red off; the name column does the same
    // with OffLeave and KGPm.
    if (field.compare(QLatin1String("EmployeeCode"), Qt::CaseInsensitive) == 0)
        return f.OnLeave.isEmpty() && f.KGAm ? Red : QColor();
    if (field.compare(QLatin1String("EmployeeName"), Qt::CaseInsensitive) == 0)
        return f.OffLeave.isEmpty() && f.KGPm ? Red : QColor();
    return {};
}

framework::ReportSetup hrDetailSetup()
{
    framework::ReportSetup s;
    s.formName = QStringLiteral("frmQryHRDetail");
    s.caption = QStringLiteral("考勤情况明细表");
    s.dataNo = QStringLiteral("SQLQryHRDetail");
    s.filters.push_back(framework::FilterControl::dateBox(QStringLiteral("开始日期"), QStringLiteral("NowDate"),
                                                          QStringLiteral("日期"), 31));
    // The name goes on the filter just pushed, so it must be set before the next push_back. The
    // constructor and the drill-down from the counts find the controls by these names.
    s.filters.back().objectName = QStringLiteral("dtBeginDate");
    s.filters.push_back(framework::FilterControl::dateBox(QStringLiteral("结束日期"), QStringLiteral("NowDate"),
                                                          QStringLiteral("日期"), 32));
    s.filters.back().objectName = QStringLiteral("dtEndDate");
    s.filters.push_back(framework::FilterControl::edit(QStringLiteral("员工名称"), QStringLiteral("EmployeeName"),
                                                       QStringLiteral("员工名称"), 21, 6));
    s.filters.back().objectName = QStringLiteral("suiEdtEmployee");
    return s;
}

TfrmQryHRDetail::TfrmQryHRDetail() : TfrmRootReport(hrDetailSetup())
{
    // The first of the month to today, by the server's clock.
    const QDateTime now = common::GetServerTime(connection());
    const QString begin = common::FirstDayOfMonth(0, now).date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString end = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    // DateDiff counts days from NowDate to the given day: a record of the 5th gives -4 against the
    // 1st and 5 against the 10th, so it passes both tests. Both end days are included, whatever
    // the time of day.
    UserCondition = QStringLiteral(" DateDiff(day,NowDate,'%1')<=0 and DateDiff(day,NowDate,'%2')>=0 ").arg(begin, end);
    ConditionText = QStringLiteral("【 时间段:本月 】");
    if (auto* edit = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtBeginDate"))))
        edit->setText(begin);
    if (auto* edit = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtEndDate"))))
        edit->setText(end);
    suiEdtEmployee = filterControl(QStringLiteral("suiEdtEmployee"));

    TintCells(dbgReport, [this](int row, int column) { return tintAt(row, column); });
    tintFrozen();
    auto legend = new QFrame(this);
    legend->setObjectName(QStringLiteral("pnlLegend"));
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(6, 2, 6, 2);
    const std::pair<const char*, QColor> items[] = {{"迟到", Lime}, {"早退", Teal}, {"请假", Yellow}, {"旷工", Red}};
    for (const auto& [text, colour] : items) {
        auto* label = new QLabel(QString::fromUtf8(text), legend);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: 1px 12px; }")
                                 .arg(colour.name(), colour == Teal || colour == Red ? QStringLiteral("white")
                                                                                     : QStringLiteral("black")));
        row->addWidget(label);
    }
    row->addWidget(new QLabel(QStringLiteral("(员工编号红色-上午)(员工名称红色-下午)"), legend));
    row->addStretch();
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->addWidget(legend);
}

void TfrmQryHRDetail::LoadGridLayout(ui::DataGrid* grid, const QString& dataNo)
{
    // The column rows in SerialNo order set the result's columns in order.
    grid->setFrozenColumns(0);
    TfrmRootMDI::LoadGridLayout(grid, dataNo);
    // Two columns are frozen only when at least a third is left to scroll.
    if (grid->columnsInViewOrder().size() > 2)
        grid->setFrozenColumns(2);
    // The frozen count has just been changed, so the tint is installed again on the view that
    // frozenView() returns now.
    if (grid == dbgReport)
        tintFrozen();
}

void TfrmQryHRDetail::tintFrozen()
{
    // The frozen columns (the employee's code and name) are drawn by a view of their own.
    TintCells(dbgReport->frozenView(), [this](int row, int column) { return tintAt(row, column); });
}

QColor TfrmQryHRDetail::tintAt(int row, int column) const
{
    // Rows outside the open result, such as -1, get no tint instead of reaching the data set.
    if (!dtsReport->isOpen() || row < 0 || row >= dtsReport->rowCount())
        return {};
    const std::vector<ui::GridColumn>& columns = dbgReport->dataModel()->columns();
    if (column < 0 || column >= int(columns.size()))
        return {};
    // A field absent from the result gives an empty db::Value, so it is never read by a negative
    // index.
    auto value = [&](const char* name) {
        const int index = dtsReport->fieldIndex(QString::fromLatin1(name));
        return index < 0 ? db::Value() : dtsReport->value(row, index);
    };
    // The values must keep the member order of DayFlags. The first four are all int, so a swapped
    // pair would still compile and tint the wrong cells.
    const DayFlags flags{int(value("CD").toInt()), int(value("ZT").toInt()), int(value("KGAm").toInt()),
                         int(value("KGPm").toInt()), value("OnLeave").toString(), value("OffLeave").toString()};
    return DayTint(columns[std::size_t(column)].fieldName, flags);
}

} // namespace attendance
