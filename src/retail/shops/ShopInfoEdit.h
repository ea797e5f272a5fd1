#pragma once
// TfrmShopInfoEdit: the record editor of a retail shop (code, name, the store
// it sells from, remark, in use).

#include "retail/shops/RetailEdit.h"

class QPushButton;

namespace masterdata { class RecordChoice; }
namespace ui { class DBEdit; class DBCheckBox; }

namespace shops {

class TfrmShopInfoEdit : public TfrmRetailEdit {
    Q_OBJECT
public:
    explicit TfrmShopInfoEdit(QWidget* owner = nullptr);

    ui::DBEdit* edtShopCode;
    ui::DBEdit* edtShopName;
    masterdata::RecordChoice* cbxStore;
    QPushButton* btStoreName;   // 新增: adds one through its editor
    ui::DBEdit* edtMemo;
    ui::DBCheckBox* chkIsRegist;

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void AfterNewRecord() override;
};

} // namespace shops
