#pragma once
// 员工打卡: an employee's code (typed or scanned) and Enter record the
// server's time as the on-duty or off-duty punch of the day the window was
// opened, when the roster lets the employee punch that day. The window
// shows the server's clock, once a second. It checks no rights and writes
// no entry line when it is shown.

#include "forms/RootDialog.h"

#include <QDate>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace attendance {

class TfrmMarkDuty : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmMarkDuty(QWidget* parent = nullptr);

    QDate PunchDate;          // the server's date when the window was shown
    QCheckBox* chkOn;         // 上班
    QCheckBox* chkOff;        // 下班
    QLineEdit* suiEdtCode;
    QLabel* lblTime;
    QTimer* Timer1;

    void Timer1Timer();
    // Enter in the code box: the punch.
    void Punch();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void clearCode();
};

} // namespace attendance
