#pragma once
// TfrmShopTemEdit: the record editor of a counter group (code, name, shop).

#include "retail/shops/RetailEdit.h"

namespace masterdata { class RecordChoice; }
namespace ui { class DBEdit; }

namespace shops {

class TfrmShopTemEdit : public TfrmRetailEdit {
    Q_OBJECT
public:
    explicit TfrmShopTemEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtShopTemCode;
    ui::DBEdit* edtShopTemName;
    masterdata::RecordChoice* cbxShop;

protected:
    void InitForm() override;
    bool CheckInputs() override;
};

} // namespace shops
