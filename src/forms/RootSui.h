#pragma once
// TfrmRootSui: a root form in a window of its own with the skin's frame.

#include "forms/RootForm.h"

namespace forms {

class TfrmRootSui : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootSui(const QString& formName, QWidget* parent = nullptr);
};

} // namespace forms
