#pragma once
// TfrmShopInfoEdit: the record editor of a retail shop (code, name, the store
// it sells from, remark, in use).

#include "forms/RootSet.h"

namespace ui { class DBEdit; class DBCheckBox; }

namespace masterdata {

class RecordChoice;

class TfrmShopInfoEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmShopInfoEdit(QWidget* owner);

    ui::DBEdit* edtShopCode;
    ui::DBEdit* edtShopName;
    RecordChoice* cbxStore;
    ui::DBEdit* edtMemo;
    ui::DBCheckBox* chkIsRegist;

protected:
    void InitForm() override;
    bool CheckInputs() override;
    void AfterNewRecord() override;
};

} // namespace masterdata
