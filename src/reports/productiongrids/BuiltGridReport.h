#pragma once
// The base of the reports that build their grid themselves (the dispatch
// progress, the process progress, the explosion of a bill): shown without the
// rights check the menu item has already made and without a template of the
// report base, each builds its first grid on show, and 刷新 builds the grid
// again on the last condition instead of re-running a statement that only
// gave its shape.

#include "framework/reports/RootReport.h"
#include "platform/db/Value.h"

namespace productiongrids {

class TfrmBuiltGridReport : public framework::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmBuiltGridReport(framework::ReportSetup setup, QWidget* parent = nullptr);

    // 刷新
    virtual void Refresh() = 0;

protected:
    void FormShow() final;
    // The first grid, once the window is up.
    virtual void ShowGrid() = 0;
};

// The panel's dates.
inline const QString PanelDateFormat = QStringLiteral("yyyy-MM-dd");

// The first day of the server's month and the server's today ("yyyy-MM-dd"
// texts of the panel), or the month's last day.
struct PanelPeriod {
    QDate first;
    QDate last;
};
PanelPeriod CurrentMonth(db::Connection& connection, bool endsToday);

// " DateDiff(day,<column>,'<first>')<=0 and DateDiff(day,<column>,'<last>')>=0 "
QString PeriodCondition(const QString& column, const QDate& first, const QDate& last);

// A sum of quantities as the server sums them: null until a value comes, an
// integer while only integers do.
struct QuantitySum {
    bool any = false;
    bool real = false;
    std::int64_t integer = 0;
    double number = 0;

    void add(const db::Value& v)
    {
        if (v.isNull())
            return;
        any = true;
        if (v.type() == db::Value::Type::Integer && !real) {
            integer += v.toInt();
            return;
        }
        if (!real) {
            real = true;
            number = static_cast<double>(integer);
        }
        number += v.toDouble();
    }
    db::Value value() const
    {
        if (!any)
            return {};
        return real ? db::Value(number) : db::Value(integer);
    }
};

} // namespace productiongrids
