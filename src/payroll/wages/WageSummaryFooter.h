#pragma once
// The footer of a summary whose ticked rows become a wage sheet: 全选, 全清,
// 开始汇总 and 取消 under the grid, which is made editable to tick rows (its
// other columns are read-only by their column rows).

#include "framework/reports/RootReport.h"

#include <functional>

class QPushButton;

namespace wages {

class WageSummaryFooter {
public:
    QPushButton* SpeedButton1 = nullptr;   // 全选
    QPushButton* SpeedButton2 = nullptr;   // 全清
    QPushButton* suiButton2 = nullptr;     // 开始汇总
    QPushButton* suiButton3 = nullptr;     // 取消

protected:
    // Puts the buttons under the report's grid; 取消 closes the report.
    void AddFooter(framework::TfrmRootReport& report, std::function<void()> selectAll, std::function<void()> clearAll,
                   std::function<void()> summarise);
};

} // namespace wages
