#pragma once
// TfrmClientTpye: the client categories as a tree, to maintain them or,
// opened by the client editor, to pick one with a double click.

#include "forms/TypeBase.h"
#include "forms/TypeEdit.h"

namespace partners {

class TfrmClientTypEdit : public forms::TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmClientTypEdit(QWidget* owner);
};

class TfrmClientTpye : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmClientTpye(QWidget* owner = nullptr);
};

} // namespace partners
