#pragma once
// TfrmCardDiscountEdit: the record editor of a discount band by accumulated
// points (lower and upper bound, rate in percent).

#include "retail/shops/RetailEdit.h"

namespace ui { class DBEdit; }

namespace shops {

class TfrmCardDiscountEdit : public TfrmRetailEdit {
    Q_OBJECT
public:
    explicit TfrmCardDiscountEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtDownAmount;
    ui::DBEdit* edtUpAmount;
    ui::DBEdit* edtDiscount;

protected:
    bool CheckInputs() override;
};

} // namespace shops
