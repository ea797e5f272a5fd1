#pragma once
// TfrmDepartMent: the departments as a tree, to maintain them or, opened by
// another window, to pick one with a double click (PickedTypeNo).

#include "forms/TypeBase.h"
#include "forms/TypeEdit.h"

namespace masterdata {

class TfrmDepartMentEdit : public forms::TfrmTypeEdit {
    Q_OBJECT
public:
    explicit TfrmDepartMentEdit(QWidget* owner);
};

class TfrmDepartMent : public forms::TfrmTypeBase {
    Q_OBJECT
public:
    explicit TfrmDepartMent(QWidget* owner = nullptr);
};

} // namespace masterdata
