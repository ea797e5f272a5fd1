#pragma once
// 供应商资料: the list of the suppliers (JBSupplier) beside the supplier categories, with
// the quick search and the supplier editor.

#include "masterdata/partners/PartnerInfo.h"

namespace partners {

class TfrmSupplierInfo : public TfrmPartnerInfo {
    Q_OBJECT
public:
    explicit TfrmSupplierInfo(QWidget* parent = nullptr);
};

} // namespace partners
