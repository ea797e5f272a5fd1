#pragma once
// The base of the start-up's waiting windows: a borderless window in the
// middle of the screen holding a searching animation beside a text.

#include <QWidget>

class QLabel;

namespace shell {

class SearchAnimation;

class WaitingWindow : public QWidget {
    Q_OBJECT
public:
    WaitingWindow(const QString& objectName, const QString& text, QWidget* parent = nullptr);

    // Shows the window centred on the screen and paints it at once: the
    // thread may stay busy for a while after this call.
    void showCentred();

    QLabel* lblMessage;
    SearchAnimation* Animate1;
};

} // namespace shell
