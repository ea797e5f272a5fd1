#pragma once
// The status popup shown while long start-up work runs (making the default
// account): a stay-on-top waiting window with a bold text. It repaints itself
// whenever it becomes active.

#include "shell/startup/WaitingWindow.h"

namespace shell {

class TfrmShowMessage : public WaitingWindow {
    Q_OBJECT
public:
    explicit TfrmShowMessage(QWidget* parent = nullptr);

    // Sets the text, starts the animation and shows the popup centred.
    void showText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace shell
