#pragma once
// MRP运算结果报表: the log of MRP runs for one goods (查 询 wants a goods code
// or name in the panel), opened from a suggestion line on its run and goods.

#include "framework/reports/RootReport.h"

namespace mrp {

class TfrmQryMrpAccount : public framework::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmQryMrpAccount(framework::ReportSetup setup, QWidget* parent = nullptr);
    // Fills the panel's run number and goods code and queries.
    void ShowRunGoods(const QString& runNo, const QString& goodsCode);
};

void registerQryMrpAccount();

} // namespace mrp
