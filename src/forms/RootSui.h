#pragma once
// TfrmRootSui: a root form in a window of its own with the skin's frame.

#include "forms/RootForm.h"

class QKeyEvent;

namespace forms {

class TfrmRootSui : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootSui(const QString& formName, QWidget* parent = nullptr);

    // The skin's frame: the style sheet draws it on the form itself, so the
    // frame is the form (its title is the form's caption).
    QWidget* const suiForm1 = this;

protected:
    // The skinned form's key-press handler; it does nothing.
    virtual void FormKeyPress(QKeyEvent* event);
};

} // namespace forms
