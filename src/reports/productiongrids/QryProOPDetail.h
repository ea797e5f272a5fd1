#pragma once
// 工序进度明细表: the progress of the routing steps of audited production
// orders, a row per product, order, finish state and quantities, and a group
// of nine columns (接收数量 … 待派数) per process that occurs in the selected
// orders, titled by the process's name above its measures. The routing rows are
// read once and summed and pivoted here, so the process groups follow the
// selection.
// The first grid covers the whole current month by the order date; 查 询
// takes the panel, 高级查询 its own condition beside the fixed one.

#include "reports/productiongrids/BuiltGridReport.h"
#include "platform/db/Connection.h"

namespace productiongrids {

framework::ReportSetup proOPDetailSetup();

// The one read the pivot is made of: every routing row of the audited orders
// the condition selects (a condition of the aliases a SCOrderProcess, b
// SCOrder, c JBProcess, d JBGoods, e SCOrderDetail) with the six fixed
// columns, its finish flag, process, process name, step and nine measures.
QString ProcessLinesSql(const QString& condition);

// The pivot's rows, handed to the sink: the routing rows summed per row of
// the six fixed columns (in the order of the order number and goods) and
// process; the fixed columns, then a group of nine measures per process
// found, in the order of the processes' first step; a row without a process
// leaves its group empty.
void ProcessPivotRows(db::Connection& connection, const QString& condition, db::RowSink& sink);

class TfrmQryProOPDetail : public TfrmBuiltGridReport {
    Q_OBJECT
public:
    TfrmQryProOPDetail();

    void suiBtQueryClick() override;
    void Refresh() override;
    void AdvancedQuery() override;
    void ApplyPeriod(bool simpleVisible, const QString& explain, const QDate& beginDate, const QDate& endDate) override;

protected:
    void ShowGrid() override;

private:
    void build(const QString& condition);
    void formatGrid();
};

} // namespace productiongrids
