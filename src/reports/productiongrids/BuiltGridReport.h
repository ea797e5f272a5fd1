#pragma once
// The base of the reports that build their grid themselves (the dispatch
// progress, the process progress, the explosion of a bill): shown without the
// rights check the menu item has already made and without a template of the
// report base, each builds its first grid on show, and 刷新 builds the grid
// again on the last condition instead of re-running a statement that only
// gave its shape.

#include "framework/reports/RootReport.h"
#include "platform/db/DataSet.h"
#include "platform/db/Value.h"
#include "platform/ui/DataGrid.h"

#include <vector>

class QLineEdit;

namespace productiongrids {

// The panel's dates.
inline const QString PanelDateFormat = QStringLiteral("yyyy-MM-dd");

// The first day of the server's month and the server's today ("yyyy-MM-dd"
// texts of the panel), or the month's last day.
struct PanelPeriod {
    QDate first;
    QDate last;
};
PanelPeriod CurrentMonth(db::Connection& connection, bool endsToday);

class TfrmBuiltGridReport : public framework::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmBuiltGridReport(framework::ReportSetup setup, QWidget* parent = nullptr);

    // The panel's period: the filters named dtBeginDate and dtEndDate, if any.
    QLineEdit* dtBeginDate;
    QLineEdit* dtEndDate;

    // 刷新
    virtual void Refresh() = 0;

protected:
    void FormShow() final;
    // The first grid, once the window is up.
    virtual void ShowGrid() = 0;
    // The server's current month put into the panel's period and, by the
    // date column, into UserCondition, with no explanation shown; the month.
    PanelPeriod StartOnCurrentMonth(bool endsToday, const QString& dateColumn);
    // The panel's filters taken into UserCondition and ConditionText; their where.
    QString TakePanelFilter();
    // The condition to build on, a waiting drill's instead of `condition`,
    // its explanation shown.
    QString ShownCondition(const QString& condition);
    // The report's rows opened from `rows`, remembered as built on `condition`.
    void OpenRows(const QString& condition, db::LockType lock, db::DataSet::RowSource rows);
    const QString& LastCondition() const { return lastCondition_; }
    // The columns shown, the first four frozen, the footer under them.
    void ShowColumns(std::vector<ui::GridColumn> columns);

private:
    QString lastCondition_;
};

// A column of the read under another name, of its type but of no table.
db::ColumnInfo TypedColumn(const db::ColumnInfo& read, const QString& name);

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
