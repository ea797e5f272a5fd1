#pragma once
// 供应商资料编辑: the editor of one supplier (JBSupplier).

#include "masterdata/partners/PartnerEdit.h"

namespace partners {

class TfrmSupplierEdit : public TfrmPartnerEdit {
    Q_OBJECT
public:
    explicit TfrmSupplierEdit(QWidget* owner = nullptr);

protected:
    forms::TfrmTypeBase* CreateTypeDialog() override;
};

} // namespace partners
