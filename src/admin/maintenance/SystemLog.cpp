/*
 * Shows log rows through one dataset that the filter, the grid and the clearing button share.
 * Opening the window loads the log without conditions; the query button closes the dataset, gives
 * it a new statement with bound values and opens it again. Clearing then works on whatever that
 * dataset holds, so the last query decides what is deleted. Text and parameters are changed only
 * while the dataset is closed.
 */
#include "admin/maintenance/SystemLog.h"

#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenance {

namespace {

// The query button appends its Where clause straight to this text, so it must stay free of
// conditions and ordering.
const QString BaseText = QStringLiteral("Select* from XTUserLog");

QLineEdit* textEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

TfrmSystemLog::TfrmSystemLog(QWidget* parent) : TfrmRootMDI(QStringLiteral("frmSystemLog"), parent)
{
    setWindowTitle(QStringLiteral("系统日志"));
    resize(760, 520);

    dtsSystemLog = new db::DataSet(&connection(), this);
    // suiButton2Click deletes through this dataset, so it needs a lock type that allows changes,
    // although the grid above it is read-only.
    dtsSystemLog->setLockType(db::LockType::Optimistic);

    auto* filter = new QGridLayout;
    dtpBegin = new ui::DateEdit(this);
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpEnd = new ui::DateEdit(this);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    edtComputer = textEdit(this, "edtComputer");
    edtContent = textEdit(this, "edtContent");
    edtUser = textEdit(this, "edtUser");
    suiButton1 = makeButton("suiButton1", "查 询");
    filter->addWidget(new QLabel(QStringLiteral("开始日期"), this), 0, 0);
    filter->addWidget(dtpBegin, 0, 1);
    filter->addWidget(new QLabel(QStringLiteral("结束日期"), this), 0, 2);
    filter->addWidget(dtpEnd, 0, 3);
    filter->addWidget(new QLabel(QStringLiteral("计算机名"), this), 0, 4);
    filter->addWidget(edtComputer, 0, 5);
    filter->addWidget(new QLabel(QStringLiteral("操作描述"), this), 1, 0);
    filter->addWidget(edtContent, 1, 1, 1, 3);
    filter->addWidget(new QLabel(QStringLiteral("用 户 名"), this), 1, 4);
    filter->addWidget(edtUser, 1, 5);
    filter->addWidget(suiButton1, 0, 6, 2, 1);
    filter->setColumnStretch(1, 1);
    filter->setColumnStretch(3, 1);
    filter->setColumnStretch(5, 1);

    gdSystemLog = new ui::DataGrid(this);
    gdSystemLog->setObjectName(QStringLiteral("gdSystemLog"));
    gdSystemLog->setReadOnly(true);
    gdSystemLog->setRowSelect(true);
    gdSystemLog->setDataSet(dtsSystemLog);
    gdSystemLog->setColumns({
        {QStringLiteral("UserNo"), QStringLiteral("用户名"), 100},
        {QStringLiteral("ActionDate"), QStringLiteral("操作时间"), 150},
        {QStringLiteral("Computer"), QStringLiteral("计算机名"), 110},
        {QStringLiteral("ActionContent"), QStringLiteral("操作描述"), 340},
    });

    suiButton2 = makeButton("suiButton2", "清除日志");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(suiButton2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(gdSystemLog, 1);
    layout->addLayout(bottom);

    connect(suiButton1, &QPushButton::clicked, this, &TfrmSystemLog::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, &TfrmSystemLog::suiButton2Click);
}

void TfrmSystemLog::FormShow()
{
    // The base class goes first because NoRight is tested right after it. Without the right the
    // dataset stays closed, a state suiButton2Click checks for.
    TfrmRootMDI::FormShow();
    if (NoRight)
        return;
    // The server's day is used, so a workstation with a wrong clock still starts from the right
    // date.
    const QDate today = common::GetServerTime(connection()).date();
    dtpBegin->setDateOrNull(today);
    dtpEnd->setDateOrNull(today);
    dtsSystemLog->close();
    // A query made earlier leaves its values behind, and the plain text below has no placeholders
    // for them.
    dtsSystemLog->parameters() = {};
    // The dates set above only prefill the filter. Until the query button is pressed the grid
    // lists the whole log, and clearing would delete all of it.
    dtsSystemLog->setCommandText(BaseText);
    dtsSystemLog->open();
}

void TfrmSystemLog::suiButton1Click()
{
    const QDate begin = dtpBegin->dateOrNull();
    const QDate end = dtpEnd->dateOrNull();
    // Both dates are required, but their order is not checked: a begin date after the end date
    // simply finds no rows.
    if (!begin.isValid() || !end.isValid()) {
        common::ShowInfo(QStringLiteral("请选择开始日期和结束日期"));
        return;
    }
    db::Parameters params;
    params.set(QStringLiteral("BeginDate"), begin);
    params.set(QStringLiteral("EndDate"), end);
    // DateDiff counts day boundaries, so both end days count in full. With 5 March in both fields,
    // a line from 23:59 that day gives 0 and 0 and is kept, while one from 00:01 on 6 March gives
    // -1 against the end date and is dropped.
    QString where = QStringLiteral(" Where DateDiff(Day,ActionDate,:BeginDate)<=0 And DateDiff(Day,ActionDate,:EndDate)>=0");
    // What was typed is matched literally anywhere in the column.
    const auto contains = [&](QLineEdit* edit, const QString& column, const QString& parameter) {
        // An empty field adds no condition at all, since even a Like that matches any text would
        // drop rows whose column is Null. The text is not trimmed, so a single space counts as a
        // filter.
        if (edit->text().isEmpty())
            return;
        where += QStringLiteral(" And %1 Like :%2").arg(column, parameter);
        // Only the column and parameter names written below enter the statement; the typed text
        // travels as a value. A filled computer field adds " And Computer Like :Computer".
        params.set(parameter, db::likeContains(edit->text()));
    };
    contains(edtComputer, QStringLiteral("Computer"), QStringLiteral("Computer"));
    contains(edtContent, QStringLiteral("ActionContent"), QStringLiteral("ActionContent"));
    contains(edtUser, QStringLiteral("UserNo"), QStringLiteral("UserNo"));
    dtsSystemLog->close();
    dtsSystemLog->setCommandText(BaseText + where);
    dtsSystemLog->parameters() = params;
    dtsSystemLog->open();
}

void TfrmSystemLog::suiButton2Click()
{
    // Each shown row goes by its key at once: lines written since the query
    // are not among them and stay; rows deleted before a failure stay deleted.
    if (!dtsSystemLog->isOpen())
        return;
    // Deleting starts from the top wherever the grid's cursor stood, so rows above the selected
    // one go too.
    dtsSystemLog->first();
    // The loop relies on each delete taking the current row out of the dataset and leaving the
    // cursor on a remaining one. Moving on by hand as well would skip rows. An exception from a
    // delete ends the loop.
    while (!dtsSystemLog->isEmpty())
        dtsSystemLog->deleteRecord();
}

} // namespace maintenance
