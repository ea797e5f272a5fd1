#pragma once
// 工序派工进度表: how the process lines of production orders progress day by
// day. Each employee's work on a line (the line, employee, product, step and
// planned dates of V_PGProcess) is a block of six rows, one per measure
// (未审核派工数, 已审核派工数, 汇报数, 合格数, 不合格数, 报废数), each spread over a
// column per day of the period by the rows' BeginDate and totalled in 合计;
// after a line's last block comes its 【小计】 block over all its employees.
// The grid is one grouped read whose sums are spread into the rows here.
//
// The first grid, on show, takes the rows whose document date lies in the
// month to today; 查 询 takes the rows whose BeginDate lies in the panel's
// period (at most 45 days, begin not after end) and the panel's filters.
// 刷新 builds the grid again on the period and condition of the last build,
// whatever the date boxes hold since. 高级查询 builds it on the fields of the
// rows (their line, employee, product, step and planned dates) over the days
// of the last build.

#include "reports/productiongrids/BuiltGridReport.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <vector>

namespace productiongrids {

framework::ReportSetup jdProcessSetup();

// The measures in row order: the Type text, the summed column of V_PGProcess
// and the audit flag the rows must carry.
struct ProgressMeasure {
    const char* type;
    const char* column;
    int checked;
};
const std::vector<ProgressMeasure>& ProgressMeasures();

// The one read the grid is made of, over the rows of V_PGProcess that the
// condition (after "where 1=1 ", beginning with " and ") selects: per
// employee block (line, employee, product, step, planned dates) its day
// from `first` and each measure's sum, ordered by line, employee and goods.
QString ProgressSumsSql(const QDate& first, const QString& condition);

// The grid's rows for the days first..last, handed to the sink: per block a
// row per measure, the block's identifying columns on its first, the sum in
// its day's column and in 合计; after a line's blocks its 【小计】 block with
// the line's product and step and the sums of its blocks per day.
void ProgressGridRows(db::Connection& connection, const QDate& first, const QDate& last, const QString& condition,
                      db::RowSink& sink);

class TfrmQryJDProcess : public TfrmBuiltGridReport {
    Q_OBJECT
public:
    TfrmQryJDProcess();

    void suiBtQueryClick() override;
    void Refresh() override;
    void AdvancedQuery() override;
    void ApplyPeriod(bool simpleVisible, const QString& explain, const QDate& beginDate, const QDate& endDate) override;

protected:
    void ShowGrid() override;

private:
    // Whether first..last is a period the grid can be built over; says why not.
    static bool acceptedPeriod(const QDate& first, const QDate& last);
    // Builds the grid over first..last on the condition; the period and
    // condition are kept for 刷新.
    void build(const QString& condition, const QDate& first, const QDate& last);
    void formatGrid();

    QDate builtFirst_;
    QDate builtLast_;
};

} // namespace productiongrids
