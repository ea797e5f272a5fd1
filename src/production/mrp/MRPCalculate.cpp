/*
 * Asks for a period, starts the MRP run for it and shows how it went. Two panels share the dialog,
 * one for input and one for the result, with one in view at a time. Opening fills in a preview
 * number and today's dates; 开始运算 checks the dates, swaps the panels and executes P_MrpCreatMain in
 * a transaction. The call runs on the window's own thread, so the window stands still until it
 * returns. Success and failure both end on the result panel with the exit button enabled.
 */
#include "production/mrp/MRPCalculate.h"

#include "common/DocumentNumbers.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace mrp {

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd:hh:mm:ss");

} // namespace

// Whole days come off first, so the hours stay below 24: 90061 seconds leave 3661, which is 1
// hour, then 61 / 60 = 1 minute, then 1 second.
QString elapsedText(const QDateTime& from, const QDateTime& to)
{
    const qint64 seconds = from.secsTo(to) % 86400;
    return QStringLiteral("%1时 %2分 %3秒").arg(seconds / 3600).arg(seconds % 3600 / 60).arg(seconds % 60);
}

TfrmMRPCalculate::TfrmMRPCalculate(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmMRPCalculate"), parent)
{
    setWindowTitle(QStringLiteral("MRP运算"));
    pnlInput = new QWidget(this);
    edtOrderNo = new QLineEdit(pnlInput);
    edtOrderNo->setObjectName(QStringLiteral("edtOrderNo"));
    edtOrderNo->setReadOnly(true);
    dtpBegin = new ui::DateEdit(pnlInput);
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd = new ui::DateEdit(pnlInput);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    suiBtPara = makeButton("suiBtPara", "参数设置");
    suiBtBegin = makeButton("suiBtBegin", "开始运算");
    suiBtCancel = makeButton("suiBtCancel", "取  消");
    // Return in a date box moves on; it presses no button of the dialog.
    for (QPushButton* button : {suiBtPara, suiBtBegin, suiBtCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("MRP运算单号："), pnlInput), 0, 0);
    fields->addWidget(edtOrderNo, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("开始日期"), pnlInput), 1, 0);
    fields->addWidget(dtpBegin, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("结束日期"), pnlInput), 2, 0);
    fields->addWidget(dtpEnd, 2, 1);
    auto* inputButtons = new QHBoxLayout;
    inputButtons->addWidget(suiBtPara);
    inputButtons->addStretch(1);
    inputButtons->addWidget(suiBtBegin);
    inputButtons->addWidget(suiBtCancel);
    auto* input = new QVBoxLayout(pnlInput);
    input->addLayout(fields);
    input->addStretch(1);
    input->addLayout(inputButtons);

    pnlResult = new QWidget(this);
    lblMessage = new QLabel(pnlResult);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    QFont bold = lblMessage->font();
    bold.setBold(true);
    lblMessage->setFont(bold);
    aniRunning = new QProgressBar(pnlResult);
    aniRunning->setObjectName(QStringLiteral("aniRunning"));
    aniRunning->setTextVisible(false);
    lblBeginTime = new QLabel(pnlResult);
    lblBeginTime->setObjectName(QStringLiteral("lblBeginTime"));
    lblEndTime = new QLabel(pnlResult);
    lblEndTime->setObjectName(QStringLiteral("lblEndTime"));
    lblElapsed = new QLabel(pnlResult);
    lblElapsed->setObjectName(QStringLiteral("lblElapsed"));
    suiBtExit = makeButton("suiBtExit", "退出");
    auto* times = new QGridLayout;
    times->addWidget(new QLabel(QStringLiteral("开始时间："), pnlResult), 0, 0);
    times->addWidget(lblBeginTime, 0, 1);
    times->addWidget(new QLabel(QStringLiteral("结束时间："), pnlResult), 1, 0);
    times->addWidget(lblEndTime, 1, 1);
    times->addWidget(new QLabel(QStringLiteral("总共耗时："), pnlResult), 2, 0);
    times->addWidget(lblElapsed, 2, 1);
    times->setColumnStretch(1, 1);
    auto* exit = new QHBoxLayout;
    exit->addStretch(1);
    exit->addWidget(suiBtExit);
    auto* result = new QVBoxLayout(pnlResult);
    result->addWidget(lblMessage);
    result->addWidget(aniRunning);
    result->addLayout(times);
    result->addStretch(1);
    result->addLayout(exit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlInput);
    layout->addWidget(pnlResult);
    // A hidden widget takes no room in the layout, so the panel in view has the dialog to itself.
    pnlResult->hide();
    resize(420, 220);

    connect(suiBtPara, &QPushButton::clicked, this, &TfrmMRPCalculate::suiBtParaClick);
    connect(suiBtBegin, &QPushButton::clicked, this, &TfrmMRPCalculate::suiBtBeginClick);
    connect(suiBtCancel, &QPushButton::clicked, this, [this] { Close(); });
    connect(suiBtExit, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmMRPCalculate::FormShow()
{
    pnlInput->show();
    pnlResult->hide();
    TfrmRootDialog::FormShow();
    // The last argument is 0 here and 1 in suiBtBeginClick: this call previews the number without
    // using it up, so another desk can still take it first.
    edtOrderNo->setText(common::NextDocumentNumber(connection(), QStringLiteral("MrpCal"), 0));
    // Both dates open on the server's day.
    const QDate today = common::GetServerTime(connection()).date();
    dtpBegin->setDate(today);
    dtpEnd->setDate(today);
    dtpBegin->setFocus();
}

void TfrmMRPCalculate::suiBtParaClick()
{
    // The registry makes the form from its name, and the unique_ptr deletes it once the modal call
    // returns. A form that is not a TfrmRootDialog, or a null pointer, fails the cast and nothing
    // opens.
    std::unique_ptr<QWidget> form(forms::createForm(QStringLiteral("TfrmMrpPareameters"), {.connection = &connection()}));
    if (auto* dialog = qobject_cast<forms::TfrmRootDialog*>(form.get()))
        dialog->ShowModal();
}

void TfrmMRPCalculate::suiBtBeginClick()
{
    // An emptied date box gives an invalid date. The check comes before the panels are swapped, so
    // the user still has the input fields in view to correct it.
    if (!dtpBegin->dateOrNull().isValid() || !dtpEnd->dateOrNull().isValid()) {
        common::ShowInfo(QStringLiteral("请选择开始日期和结束日期！"));
        return;
    }
    pnlInput->hide();
    pnlResult->show();
    suiBtExit->hide();
    suiBtExit->setEnabled(false);
    // The run's times are the desk's own clock: they time the run, not the documents.
    runStart_ = QDateTime::currentDateTime();
    lblMessage->setText(QStringLiteral("正在MRP运算，请耐心等候......"));
    // With both ends at 0 Qt shows a busy bar without a percentage, as the run reports no
    // progress.
    aniRunning->setRange(0, 0);
    lblBeginTime->setText(runStart_.toString(timeFormat));
    lblEndTime->clear();
    lblElapsed->clear();
    // The procedure call below blocks the event loop, so the result panel has to be painted now.
    // User input stays queued, which keeps a second click from entering this method again halfway.
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    db::Connection& db = connection();
    db.beginTrans();
    try {
        const QString orderNo = common::NextDocumentNumber(db, QStringLiteral("MrpCal"), 1);
        // The number taken may differ from the preview if another desk was quicker.
        edtOrderNo->setText(orderNo);
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), orderNo);
        // The parameter names, with the odd capitals of BeginDAte, are those registerRunProcedure
        // declares. Midnight will do for both ends because createRun works with whole days.
        p.set(QStringLiteral("BeginDAte"), QDateTime(dtpBegin->dateOrNull(), QTime(0, 0)));
        p.set(QStringLiteral("EndDate"), QDateTime(dtpEnd->dateOrNull(), QTime(0, 0)));
        p.set(QStringLiteral("Operator"), common::CurrentUserName);
        db.execute(QStringLiteral("Exec P_MrpCreatMain :OrderNo,:BeginDAte,:EndDate,:Operator"), &p);
        db.commitTrans();
        lblMessage->setText(QStringLiteral("运算完成，并将结果写入了MRP日志！"));
    } catch (const std::exception& error) {
        // The rollback comes before the message box, which waits for the user; the transaction
        // would otherwise stay open that long.
        db.rollbackTrans();
        ui::dialogs().message({.caption = QStringLiteral("错误"),
                               .text = QStringLiteral("MRP运算出错！原因：") + QString::fromUtf8(error.what()),
                               .icon = ui::MessageIcon::Error});
        lblMessage->setText(QStringLiteral("MRP运算出错，已终止！"));
    }
    // Both outcomes meet here. A range of 0 to 1 with the value 1 stops the busy bar and shows it
    // full.
    aniRunning->setRange(0, 1);
    aniRunning->setValue(1);
    const QDateTime now = QDateTime::currentDateTime();
    lblEndTime->setText(now.toString(timeFormat));
    lblElapsed->setText(elapsedText(runStart_, now));
    suiBtExit->show();
    suiBtExit->setEnabled(true);
    // Focus comes last because a disabled button can't take it.
    suiBtExit->setFocus();
}

} // namespace mrp
