#pragma once
// 重算材料成本: runs P_MaterialCostAdj for a system administrator, after a
// question, in one transaction behind the progress window. A failure rolls
// every cost back and names its cause; the dialog stays open either way.

#include "forms/RootDialog.h"

#include <exception>

class QPushButton;

namespace costadjust {

// "重算失败！原因：" and the cause, for every place that runs the recalculation.
void ShowRecalculationFailure(std::exception_ptr error);

class TfrmAdjCostPrice : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmAdjCostPrice(QWidget* parent = nullptr);

    QPushButton* suiButton1;   // 开始重算
    QPushButton* suiButton2;   // 取消

    void suiButton1Click();
};

} // namespace costadjust
