/*
 * Turns an employee code and Enter into a punch. The event filter catches the key and calls Punch,
 * which finds the employee, checks the roster, asks for confirmation, looks for an earlier punch
 * and then records the new one in a transaction. The timer refreshes only the displayed clock; the
 * day comes from PunchDate, which FormShow sets, so the window must be shown before Punch is used.
 */
#include "payroll/attendance/MarkDuty.h"

#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "payroll/attendance/Attendance.h"
#include "payroll/attendance/Transactions.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormKeys.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace attendance {

TfrmMarkDuty::TfrmMarkDuty(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmMarkDuty"), parent)
{
    setWindowTitle(QStringLiteral("员工打卡"));
    ChecksRights = false;
    // Enter belongs to the code box: the common key handling stays off.
    keys()->setEnabled(false);
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setAlignment(Qt::AlignCenter);
    lblTime->setStyleSheet(QStringLiteral("QLabel { font-size: 26pt; font-weight: bold; color: #0b3d91; }"));
    chkOn = new QCheckBox(QStringLiteral("上班"), this);
    chkOn->setObjectName(QStringLiteral("chkOn"));
    chkOff = new QCheckBox(QStringLiteral("下班"), this);
    chkOff->setObjectName(QStringLiteral("chkOff"));
    suiEdtCode = new QLineEdit(this);
    suiEdtCode->setObjectName(QStringLiteral("suiEdtCode"));
    suiEdtCode->setPlaceholderText(QStringLiteral("请扫描员工条码编号或手工输入后按回车"));
    suiEdtCode->setToolTip(suiEdtCode->placeholderText());
    suiEdtCode->setMinimumWidth(320);
    suiEdtCode->installEventFilter(this);

    auto* kinds = new QHBoxLayout;
    kinds->addStretch();
    kinds->addWidget(chkOn);
    kinds->addSpacing(30);
    kinds->addWidget(chkOff);
    kinds->addStretch();
    auto* code = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("员工编号"), this);
    label->setBuddy(suiEdtCode);
    code->addWidget(label);
    code->addWidget(suiEdtCode, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTime);
    layout->addLayout(kinds);
    layout->addLayout(code);
    resize(460, 200);

    // Each box clears the other, and since unticking does nothing further the two handlers do not
    // call each other endlessly. Unlike radio buttons, both can be off, which is why Punch tests
    // for that.
    connect(chkOn, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkOff->setChecked(false);
    });
    connect(chkOff, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkOn->setChecked(false);
    });

    // Sets the clock once by hand, as the timer first fires after a full second. This and each
    // tick ask the server for the time.
    lblTime->setText(common::GetServerTime(connection()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMarkDuty::Timer1Timer);
    Timer1->start();
}

// PunchDate is not moved on by the timer: a window shown at 23:50 still punches for that day at
// 00:10.
void TfrmMarkDuty::FormShow()
{
    // Its own show step: no rights check, no entry line.
    PunchDate = common::GetServerTime(connection()).date();
    suiEdtCode->setFocus();
}

void TfrmMarkDuty::Timer1Timer()
{
    lblTime->setText(common::GetServerTime(connection()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

bool TfrmMarkDuty::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == suiEdtCode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Punch();
            // Returning true consumes the key, so neither the code box nor the dialog acts on
            // Enter as well. Main and keypad Enter are separate key codes and both count.
            return true;
        }
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

void TfrmMarkDuty::clearCode()
{
    suiEdtCode->clear();
    suiEdtCode->setFocus();
}

// An unknown code, a roster refusal or a declined question leaves the code in the box for
// correction or another try. It is cleared only after a successful punch or when the punch already
// exists.
void TfrmMarkDuty::Punch()
{
    if (!chkOn->isChecked() && !chkOff->isChecked()) {
        common::ShowInfo(QStringLiteral("请选择是上班还是下班！"));
        return;
    }
    const bool onDuty = chkOn->isChecked();
    const QString kind = onDuty ? QStringLiteral("上班") : QStringLiteral("下班");
    db::Connection& c = connection();
    const std::optional<Employee> employee = FindEmployeeByCode(c, suiEdtCode->text());
    if (!employee) {
        common::ShowInfo(QStringLiteral("对不起，没有找到该员工！"));
        return;
    }
    // An empty text means the roster allows the punch; otherwise the text is the reason shown to
    // the employee.
    if (const QString refusal = CheckRosterDay(c, employee->employeeNo, PunchDate); !refusal.isEmpty()) {
        common::ShowInfo(refusal);
        return;
    }
    const ui::Answer answer = ui::dialogs().message(
        {QStringLiteral("提示"), QStringLiteral("是否为 [") + employee->employeeName + QStringLiteral("]  [") + kind +
                                    QStringLiteral("] 打卡？"),
         ui::MessageIcon::Question, ui::MessageButtons::YesNo, ui::Answer::Yes});
    if (answer != ui::Answer::Yes)
        return;
    // Asked after the confirmation, so a punch recorded elsewhere while the question stood open is
    // noticed too.
    if (HasPunched(c, employee->employeeNo, PunchDate, onDuty)) {
        common::ShowInfo(QStringLiteral("您已经打过卡了，不能再次打卡！"));
        clearCode();
        return;
    }
    // On failure the code stays in the box, and the message of success is not shown.
    if (RunInTransaction(c, QStringLiteral("打卡失败！原因："),
                         [&] { RecordPunch(c, employee->employeeNo, PunchDate, onDuty); })) {
        common::ShowInfo(QStringLiteral("打卡完毕！"));
        clearCode();
    }
}

} // namespace attendance
