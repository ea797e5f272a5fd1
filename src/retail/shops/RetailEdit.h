#pragma once
// TfrmRetailEdit: the record editor base of the retail back office. Its
// editors refuse an input with a message and the focus on it, and tell any
// failed save as "保存失败，已存在相同编号".

#include "forms/RootSet.h"

namespace shops {

class TfrmRetailEdit : public forms::TfrmRootSet {
    Q_OBJECT
public:
    using TfrmRootSet::TfrmRootSet;

protected:
    // Shows text (ShowInfo), focuses input and gives false.
    static bool Refuse(const QString& text, QWidget* input);
    // The same in a message box captioned "提示".
    static bool RefuseInBox(const QString& text, QWidget* input);
    void ShowSaveError(const std::exception& error) override;
};

} // namespace shops
