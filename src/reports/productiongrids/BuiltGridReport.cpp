#include "reports/productiongrids/BuiltGridReport.h"

#include "common/ProcessValues.h"
#include "common/ReportPeriods.h"
#include "common/ServerAccess.h"
#include "platform/db/SqlQuote.h"

#include <QAction>

namespace productiongrids {

TfrmBuiltGridReport::TfrmBuiltGridReport(framework::ReportSetup setup, QWidget* parent)
    : TfrmRootReport(std::move(setup), parent)
{
    disconnect(bOtherB, &QAction::triggered, nullptr, nullptr);
    connect(bOtherB, &QAction::triggered, this, [this] { Refresh(); });
}

void TfrmBuiltGridReport::FormShow()
{
    ApplyImeName(common::InputMethodName);
    // The leave line of the user log names the window.
    ModuleCaption = windowTitle();
    applyHidden();
    ShowGrid();
}

PanelPeriod CurrentMonth(db::Connection& connection, bool endsToday)
{
    const QDateTime now = common::GetServerTime(connection);
    return {common::FirstDayOfMonth(0, now).date(),
            endsToday ? now.date() : common::LastDayOfMonth(0, now).date()};
}

QString PeriodCondition(const QString& column, const QDate& first, const QDate& last)
{
    return QStringLiteral(" DateDiff(day,%1,%2)<=0 and DateDiff(day,%1,%3)>=0 ")
        .arg(column, db::quoted(first.toString(PanelDateFormat)),
             db::quoted(last.toString(PanelDateFormat)));
}

} // namespace productiongrids
