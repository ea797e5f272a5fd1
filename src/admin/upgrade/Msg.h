#pragma once
// The busy popup: 432 by 56, no title bar, on top, in the screen's centre; a
// label ("系统正在处理中。。。。" until the caller sets it) and an animation
// that runs while it shows. It is no module: it checks no rights and writes
// no log lines.

#include "forms/RootSui.h"

class QLabel;
class QProgressBar;

namespace upgrade {

class TfrmMsg : public forms::TfrmRootSui {
    Q_OBJECT
public:
    explicit TfrmMsg(QWidget* parent = nullptr);

    QLabel* lblMsg;
    QProgressBar* Animate1;

    // Shows the popup with the text and paints it at once.
    void ShowText(const QString& text);

protected:
    void FormShow() override {}
    void FormClose() override {}
};

} // namespace upgrade
