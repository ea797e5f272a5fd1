#pragma once
// TfrmCashierEdit: the record editor of a till cashier (code, name, shop,
// till password, bonus basis and rate).

#include "forms/RootSet.h"

class QRadioButton;

namespace masterdata { class RecordChoice; }
namespace ui { class DBEdit; }

namespace shops {

class TfrmCashierEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmCashierEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtCashierCode;
    ui::DBEdit* edtCashierName;
    masterdata::RecordChoice* cbxShop;
    ui::DBEdit* edtPassword;
    QRadioButton* rbGross;      // 毛销售额 (PremiumType 0)
    QRadioButton* rbNet;        // 净销售额 (PremiumType 1)
    ui::DBEdit* edtPremiumRate;

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void FillDefaults() override;
    void AfterNewRecord() override;
};

} // namespace shops
