#pragma once
// TfrmRootDialog: a root form run modally through the dialog seam, centred on
// the screen. The opener creates it, runs ShowModal and releases it.

#include "forms/RootSui.h"

namespace forms {

class TfrmRootDialog : public TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmRootDialog(const QString& formName, QWidget* parent = nullptr);

    // Runs the dialog; returns the result set with setModalResult (0 when it
    // was closed otherwise).
    int ShowModal();
    // Ends the modal run with this result.
    void setModalResult(int result);
    int modalResult() const;
};

} // namespace forms
