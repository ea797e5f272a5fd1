#pragma once
// MRP运算: one run of P_MrpCreatMain over a period. The run's number is
// previewed on show and taken inside the run's transaction, so a failed run
// gives it back. A dialog runs once per opening.

#include "forms/RootDialog.h"

#include <QDateTime>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace ui { class DateEdit; }

namespace mrp {

class TfrmMRPCalculate : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmMRPCalculate(QWidget* parent = nullptr);

    QWidget* pnlInput;
    QWidget* pnlResult;
    QLineEdit* edtOrderNo;      // MRP运算单号：
    ui::DateEdit* dtpBegin;     // 开始日期
    ui::DateEdit* dtpEnd;       // 结束日期
    QPushButton* suiBtPara;     // 参数设置
    QPushButton* suiBtBegin;    // 开始运算
    QPushButton* suiBtCancel;   // 取  消
    QLabel* lblMessage;
    QProgressBar* aniRunning;
    QLabel* lblBeginTime;
    QLabel* lblEndTime;
    QLabel* lblElapsed;
    QPushButton* suiBtExit;     // 退出

    void suiBtParaClick();
    void suiBtBeginClick();

protected:
    void FormShow() override;

private:
    QDateTime runStart_;
};

// "H时 M分 S秒" of the time between two moments, a whole day showing as 0 hours.
QString elapsedText(const QDateTime& from, const QDateTime& to);

} // namespace mrp
