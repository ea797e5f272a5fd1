#pragma once
// TfrmCashierEdit: the record editor of a till cashier (code, name, shop,
// till password, bonus basis and rate) and of the till functions the
// cashier may use, rights 1 to 17 as the till reads them (QTCashierRight),
// saved with the record in one transaction.

#include "retail/shops/RetailEdit.h"

#include <vector>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace masterdata { class RecordChoice; }
namespace ui { class DBEdit; }

namespace shops {

class TfrmCashierEdit : public TfrmRetailEdit {
    Q_OBJECT
public:
    explicit TfrmCashierEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtCashierCode;
    ui::DBEdit* edtCashierName;
    masterdata::RecordChoice* cbxShop;
    QPushButton* btShopName;   // 新增: adds one through its editor
    ui::DBEdit* edtPassword;
    QRadioButton* rbGross;      // 毛销售额 (PremiumType 0)
    QRadioButton* rbNet;        // 净销售额 (PremiumType 1)
    ui::DBEdit* edtPremiumRate;
    QGroupBox* gbRights;                  // 收银员权限设置
    std::vector<QCheckBox*> rightBoxes;   // the box of right n at n - 1
    QPushButton* btSelectAll;             // 全选
    QPushButton* btClearAll;              // 全清

    // Ticks or clears every right; nothing in view mode.
    void SetAllRights(bool value);
    // The rights ticked, in their order.
    std::vector<int> TickedRights() const;

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    void AfterNewRecord() override;
    void SaveRecord() override;

private:
    void LoadRights();
    void SaveRights();
};

} // namespace shops
