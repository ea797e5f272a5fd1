#pragma once
// TfrmProgressForm: the small progress window shown while a long job runs on
// the window thread (making an account, recalculating costs). Borderless,
// 404 by 50 pixels, centred on its owner, with one bar from 0 to 100 that
// shows its position. While shown, a 100 ms timer moves the bar on by 1 up to
// 100; the window message ProgressStep (1026) moves it on by its first
// parameter. The bar moves on screen whenever the thread gets to paint
// between the job's steps. Closing the window stops the timer.
//
// A waiting window, not a module: it checks no rights and writes no user-log
// lines, so it can show before any operator or account is chosen.

#include "forms/RootDialog.h"

class QProgressBar;
class QTimer;

namespace forms {

class TfrmProgressForm : public TfrmRootDialog {
    Q_OBJECT
public:
    // owner: the window it is centred on and closes with.
    explicit TfrmProgressForm(QWidget* owner = nullptr);

    // Shows the window centred on its owner (on the screen without one).
    void ShowCentred();
    int position() const;

    bool handleMessage(int message, qint64 wParam, qint64 lParam) override;

    QProgressBar* ProgressBar1;
    QTimer* Timer1;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void advance(int amount);
};

} // namespace forms
