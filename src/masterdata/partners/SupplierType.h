#pragma once
// TfrmSupplierType: the supplier categories as a tree, to maintain them or,
// opened by the supplier editor, to pick one with a double click.

#include "forms/TypeBase.h"
#include "forms/TypeEdit.h"

namespace partners {

class TfrmSupplierTypeEdit : public forms::TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmSupplierTypeEdit(QWidget* owner);
};

class TfrmSupplierType : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmSupplierType(QWidget* owner = nullptr);
};

} // namespace partners
