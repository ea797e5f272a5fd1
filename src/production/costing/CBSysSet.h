#pragma once
// 成本参数设置: the one row of CBSysSet, the costing options the wizard reads
// when it opens: the allocation methods of indirect material, labour and
// overhead, the work-in-progress method with its equivalent-units rate, and
// whether material issued outside production orders counts as indirect
// material. 确  定 writes the row and closes; 取 消 closes.

#include "forms/RootDialog.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace db {
class DataSet;
}

namespace costing {

class TfrmCBSysSet : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmCBSysSet(QWidget* parent = nullptr);
    ~TfrmCBSysSet() override;

    QButtonGroup* rgJJCLAllot;        // 间接材料费用分配
    QButtonGroup* rgRGAllot;          // 人工成本分配
    QButtonGroup* rgZZAllot;          // 制造成本分配
    QButtonGroup* rgOnProductCost;    // 在产品成本计算方法
    QLineEdit* suidbAllotRate;        // 约当系数 (%)
    QCheckBox* suidbNoSCTakeAllot;    // 非生产订单领料按间接材料费用分配
    QPushButton* suidbSave;           // 确  定
    QPushButton* suidbCancel;         // 取 消

    void suidbSaveClick();

protected:
    void FormShow() override;

private:
    std::unique_ptr<db::DataSet> options_;
};

} // namespace costing
