#pragma once
// TfrmSetGoodsPrice (设置商品价格): the goods' prices in an editable grid,
// saved together by 保 存 (the document button's place). A save first hides
// the rows without a goods number or code, for the rest of the window's life,
// and drops the rows added without them; the changed rows it shows then go
// to the goods in one batch: all or none. A double click does nothing.

#include "framework/reports/RootReport.h"

namespace goodsprice {

class TfrmSetGoodsPrice : public framework::TfrmRootReport {
    Q_OBJECT
public:
    explicit TfrmSetGoodsPrice(framework::ReportSetup setup, QWidget* parent = nullptr);

    void InitForm() override;
    void DrillDown(int drillMode) override;
    // 保 存
    void tbCClick();
};

} // namespace goodsprice
