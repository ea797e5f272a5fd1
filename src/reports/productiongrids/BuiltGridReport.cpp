/*
 * Carries a grid report from its filters to its opened rows. A subclass takes a condition from the
 * panel or the current month, may let a waiting drill replace it, and opens its rows from a row
 * source; the condition is kept for the next refresh. The columns are set once the rows are open,
 * since freezing depends on the field count.
 */
#include "reports/productiongrids/BuiltGridReport.h"

#include "common/FilterWhere.h"
#include "common/ProcessValues.h"
#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "platform/db/SqlQuote.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

namespace productiongrids {

TfrmBuiltGridReport::TfrmBuiltGridReport(framework::ReportSetup setup, QWidget* parent)
    : TfrmRootReport(std::move(setup), parent)
{
    // Drops the handlers connected earlier, so that a click runs Refresh() alone.
    disconnect(bOtherB, &QAction::triggered, nullptr, nullptr);
    connect(bOtherB, &QAction::triggered, this, [this] { Refresh(); });
    dtBeginDate = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtBeginDate")));
    dtEndDate = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtEndDate")));
}

void TfrmBuiltGridReport::FormShow()
{
    ApplyImeName(common::InputMethodName);
    // The leave line of the user log names the window.
    ModuleCaption = windowTitle();
    applyHidden();
    ShowGrid();
}

PanelPeriod TfrmBuiltGridReport::StartOnCurrentMonth(bool endsToday, const QString& dateColumn)
{
    const PanelPeriod month = CurrentMonth(connection(), endsToday);
    dtBeginDate->setText(month.first.toString(PanelDateFormat));
    dtEndDate->setText(month.last.toString(PanelDateFormat));
    UserCondition = PeriodCondition(dateColumn, month.first, month.last);
    ConditionText.clear();
    lblExplain->clear();
    return month;
}

QString TfrmBuiltGridReport::TakePanelFilter()
{
    BuildFilterRows(*dtsQuery);
    const common::FilterWhere filter = common::BuildFilterWhere(*dtsQuery);
    // The 1=1 keeps the condition valid when no filter is filled; the returned text goes without
    // it.
    UserCondition = QStringLiteral(" 1=1 ") + filter.where;
    ConditionText = filter.explain;
    return filter.where;
}

QString TfrmBuiltGridReport::ShownCondition(const QString& condition)
{
    QString shown = condition;
    // Only the shown condition and its explanation change; UserCondition keeps what the panel
    // gave.
    if (const auto drill = takeDrillCondition()) {
        shown = drill->condition;
        ConditionText = drill->text;
    }
    lblExplain->setText(ConditionText);
    return shown;
}

void TfrmBuiltGridReport::OpenRows(const QString& condition, db::LockType lock, db::DataSet::RowSource rows)
{
    lastCondition_ = condition;
    if (dtsReport->isOpen())
        dtsReport->close();
    dtsReport->setConnection(&connection());
    dtsReport->setLockType(lock);
    // The rows are all read at open, so a footer can be summed over them straight after.
    dtsReport->setFetchOnDemand(false);
    dtsReport->setRowSource(std::move(rows));
    dtsReport->open();
}

void TfrmBuiltGridReport::ShowColumns(std::vector<ui::GridColumn> columns)
{
    // Unfrozen while the columns are replaced; a grid of four columns or fewer stays so.
    dbgReport->setFrozenColumns(0);
    dbgReport->setColumns(std::move(columns));
    if (dtsReport->fieldCount() > 4)
        dbgReport->setFrozenColumns(4);
    dbgReport->setFooterVisible(true);
}

PanelPeriod CurrentMonth(db::Connection& connection, bool endsToday)
{
    const QDateTime now = common::GetServerTime(connection);
    return {common::FirstDayOfMonth(0, now).date(),
            endsToday ? now.date() : common::LastDayOfMonth(0, now).date()};
}

db::ColumnInfo TypedColumn(const db::ColumnInfo& read, const QString& name)
{
    db::ColumnInfo c;
    c.name = name;
    c.type = read.type;
    c.declaredType = read.declaredType;
    c.precision = read.precision;
    c.scale = read.scale;
    return c;
}

QString PeriodCondition(const QString& column, const QDate& first, const QDate& last)
{
    // DateDiff counts day boundaries and ignores the time, so both ends belong to the period: from
    // the 1st to the 31st, 23:00 on the 31st still passes.
    return QStringLiteral(" DateDiff(day,%1,%2)<=0 and DateDiff(day,%1,%3)>=0 ")
        .arg(column, db::quoted(first.toString(PanelDateFormat)),
             db::quoted(last.toString(PanelDateFormat)));
}

} // namespace productiongrids
