#pragma once
// TfrmRootMDI: a root form living in a sub-window of the main window, freed
// when it closes. Open one with ui::openMdiOnce<TfrmX>(…) (a second open
// shows the open one) or ui::openMdiNew<TfrmX>(…) (FormHost.h), or construct
// it and call Open().

#include "forms/RootForm.h"

namespace forms {

class TfrmRootMDI : public TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmRootMDI(const QString& formName, QWidget* parent = nullptr);

    // Shows the form in a new sub-window of the main window, centred.
    void Open();

    // The skin's frame: the sub-window drawn by the skin's style sheet around
    // the form; the form itself stands for it (its title is the form's caption).
    QWidget* const suiForm1 = this;
};

} // namespace forms
