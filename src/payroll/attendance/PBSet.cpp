/*
 * Gives chosen employees a roster of their own on chosen dates. A click in the department tree
 * fills the upper employee list, from which rows are copied into the chosen list; a new month or
 * date range rebuilds the day list in the temporary table #Date; 确定 then checks the input and
 * writes each ticked day for all chosen employees. FormShow has to run before any of this, as it
 * opens the chosen list and builds the first day list. A second, read-only dialog shows one
 * employee's existing rosters.
 */
#include "payroll/attendance/PBSet.h"

#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "payroll/attendance/Attendance.h"
#include "payroll/attendance/CellTints.h"
#include "payroll/attendance/MonthCalendar.h"
#include "payroll/attendance/ParameterEditors.h"
#include "payroll/attendance/Transactions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace attendance {

namespace {

// Ends in an open where, so each use has to add a condition. The left join keeps an employee whose
// DepartmentNo matches no department.
const QString EmployeeSelect = QStringLiteral(
    "Select a.*,b.DepartmentCode ,b.DepartmentName  From JBEmployee a  Left Join JBDepartMent b   On "
    "a.DepartmentNo=b.DepartmentNo where ");

std::vector<ui::GridColumn> employeeColumns(bool withDepartment)
{
    std::vector<ui::GridColumn> columns = {
        ui::GridColumn::fixed(QStringLiteral("EmployeeCode"), QStringLiteral("员工编号"), 80, true),
        ui::GridColumn::fixed(QStringLiteral("EmployeeName"), QStringLiteral("员工名称"), 90, true),
        ui::GridColumn::fixed(QStringLiteral("Sex"), QStringLiteral("姓别"), 50, true),
        ui::GridColumn::fixed(QStringLiteral("Age"), QStringLiteral("年龄"), 50, true),
        ui::GridColumn::fixed(QStringLiteral("Wage"), QStringLiteral("基本工资"), 80, true)};
    if (withDepartment) {
        columns.push_back(ui::GridColumn::fixed(QStringLiteral("DepartmentCode"), QStringLiteral("部门编号"), 80, true));
        columns.push_back(ui::GridColumn::fixed(QStringLiteral("DepartmentName"), QStringLiteral("部门名称"), 100, true));
    }
    return columns;
}

// Indexed by WeekdayOf(day) - 1: Sunday is 1 and takes the first entry, 天; Saturday is 7 and takes
// the last, 六.
const char* const Weekdays[] = {"天", "一", "二", "三", "四", "五", "六"};

} // namespace

TfrmPBSet::TfrmPBSet(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmPBSet"), parent)
{
    setWindowTitle(QStringLiteral("特殊排班设置"));
    const QDate today = common::GetServerTime(connection()).date();
    calendar = new MonthCalendar(today.year(), false, this);
    calendar->chkAll->hide();
    calendar->lblNote->hide();
    // A date without a calendar entry yields 0 and so counts as a working day; only 1 means rest.
    // dtBeginDateChange reads the calendar the same way, which keeps this view and the day list in
    // agreement.
    calendar->dayKind = [this](const QDate& date) { return CalendarDay(connection(), date).value_or(0); };

    dtsSelect = new db::DataSet(nullptr, this);
    dtsEmployee = new db::DataSet(nullptr, this);
    dtsPBSet = new db::DataSet(nullptr, this);

    pages = new QTabWidget(this);
    // 选择员工
    auto* choose = new QWidget(pages);
    suiTreeSelect = new QTreeWidget(choose);
    suiTreeSelect->setObjectName(QStringLiteral("suiTreeSelect"));
    suiTreeSelect->setHeaderHidden(true);
    suiTreeSelect->setFixedWidth(180);
    dbgSelect = new ui::DataGrid(choose);
    dbgSelect->setObjectName(QStringLiteral("dbgSelect"));
    dbgSelect->setReadOnly(true);
    dbgSelect->setRowSelect(true);
    dbgSelect->setMultiSelect(true);
    // F5 has to reach ShowRosters while this grid has the focus, so its key presses pass through
    // eventFilter first.
    dbgSelect->installEventFilter(this);
    dbgEmployee = new ui::DataGrid(choose);
    dbgEmployee->setObjectName(QStringLiteral("dbgEmployee"));
    dbgEmployee->setReadOnly(true);
    dbgEmployee->setRowSelect(true);
    dbgEmployee->setMultiSelect(true);
    spbtSelectAll = makeButton("spbtSelectAll", "选  择");
    spbtClear = makeButton("spbtClear", "删  除");
    auto* upper = new QHBoxLayout;
    upper->addWidget(suiTreeSelect);
    auto* right = new QVBoxLayout;
    right->addWidget(dbgSelect, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(new QLabel(QStringLiteral("[F5]查看排班设置"), choose));
    actions->addStretch();
    actions->addWidget(spbtSelectAll);
    actions->addWidget(spbtClear);
    right->addLayout(actions);
    upper->addLayout(right, 1);
    auto* chosen = new QGroupBox(QStringLiteral("已选员工列表"), choose);
    auto* chosenLayout = new QVBoxLayout(chosen);
    chosenLayout->addWidget(dbgEmployee);
    auto* chooseLayout = new QVBoxLayout(choose);
    chooseLayout->addLayout(upper, 3);
    chooseLayout->addWidget(chosen, 2);
    pages->addTab(choose, QStringLiteral("选择员工"));

    // 考勤时间
    auto* times = new QWidget(pages);
    dbgPBSet = new ui::DataGrid(times);
    dbgPBSet->setObjectName(QStringLiteral("dbgPBSet"));
    dbgPBSet->setFixedWidth(300);
    dtBeginDate = new ui::DateEdit(times);
    dtBeginDate->setObjectName(QStringLiteral("dtBeginDate"));
    dtEndDate = new ui::DateEdit(times);
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    editors = new ParameterEditors(times);
    auto* range = new QGroupBox(QStringLiteral("   排班日期"), times);
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->addWidget(new QLabel(QStringLiteral("开始日期"), range));
    rangeLayout->addWidget(dtBeginDate);
    rangeLayout->addWidget(new QLabel(QStringLiteral("结束日期"), range));
    rangeLayout->addWidget(dtEndDate);
    rangeLayout->addStretch();
    auto* timesRight = new QVBoxLayout;
    timesRight->addWidget(range);
    timesRight->addWidget(editors);
    timesRight->addStretch();
    auto* timesLayout = new QHBoxLayout(times);
    timesLayout->addWidget(dbgPBSet);
    timesLayout->addLayout(timesRight, 1);
    pages->addTab(times, QStringLiteral("考勤时间"));

    // 工作日历浏览
    auto* browse = new QWidget(pages);
    auto* browseLayout = new QVBoxLayout(browse);
    browseLayout->addWidget(calendar);
    pages->addTab(browse, QStringLiteral("工作日历浏览"));

    SpeedButton1 = makeButton("SpeedButton1", "全  选");
    SpeedButton2 = makeButton("SpeedButton2", "全  清");
    suiButton1 = makeButton("suiButton1", "确定");
    suiButton2 = makeButton("suiButton2", "取消");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SpeedButton1);
    bottom->addWidget(SpeedButton2);
    bottom->addStretch();
    bottom->addWidget(suiButton1);
    bottom->addWidget(suiButton2);
    auto* layout = new QVBoxLayout(this);
    // The selectors stand above the tabs, not inside the calendar page, because they also set the
    // date range of the 考勤时间 page.
    layout->addWidget(calendar->selectors);
    layout->addWidget(pages, 1);
    layout->addLayout(bottom);
    resize(860, 560);

    connect(suiTreeSelect, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { suiTreeSelectClick(node); });
    connect(spbtSelectAll, &QPushButton::clicked, this, &TfrmPBSet::spbtSelectAllClick);
    connect(dbgSelect, &QAbstractItemView::doubleClicked, this, &TfrmPBSet::spbtSelectAllClick);
    connect(spbtClear, &QPushButton::clicked, this, &TfrmPBSet::spbtClearClick);
    connect(dbgEmployee, &QAbstractItemView::doubleClicked, this, &TfrmPBSet::spbtClearClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmPBSet::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TfrmPBSet::SpeedButton2Click);
    connect(suiButton1, &QPushButton::clicked, this, &TfrmPBSet::suiButton1Click);
    connect(suiButton2, &QPushButton::clicked, this, [this] { Close(); });
    connect(dtBeginDate, &QDateEdit::dateChanged, this, &TfrmPBSet::dtBeginDateChange);
    connect(dtEndDate, &QDateEdit::dateChanged, this, &TfrmPBSet::dtBeginDateChange);
    connect(calendar, &MonthCalendar::monthChanged, this, &TfrmPBSet::monthChanged);

    // The first values are set silently, so that monthChanged does not query for the day list
    // while the dialog is still being built; FormShow calls it instead.
    const QSignalBlocker quietYear(calendar->edtYear);
    const QSignalBlocker quietMonth(calendar->edtMonth);
    calendar->edtYear->setValue(today.year());
    calendar->edtMonth->setValue(today.month());
}

void TfrmPBSet::FormShow()
{
    TfrmRootDialog::FormShow();
    db::Connection& c = connection();
    suiTreeSelect->clear();
    auto* root = new QTreeWidgetItem(suiTreeSelect, {QStringLiteral("部门类别")});
    BuildDepartmentTree(root, QStringLiteral("0"));
    suiTreeSelect->expandAll();

    dtsEmployee->close();
    dtsEmployee->setConnection(&c);
    dtsEmployee->setLockType(db::LockType::BatchOptimistic);
    // 1=2 is never true, so the set opens with all its columns and no rows, and showing the dialog
    // again empties the chosen list. spbtSelectAllClick appends to it; this dialog sends no batch
    // update for it.
    dtsEmployee->setCommandText(EmployeeSelect + QStringLiteral("1=2 "));
    dtsEmployee->open();
    dbgEmployee->setDataSet(dtsEmployee);
    dbgEmployee->setColumns(employeeColumns(true));

    if (const auto values = ReadParameters(c))
        editors->setValues(*values);
    // The month shown, as its dates.
    monthChanged();
}

// Adds the departments under parentNo to the node and calls itself for each of them, until a
// department has no children. FormShow starts it with 0, the ParentNo of the top level.
void TfrmPBSet::BuildDepartmentTree(QTreeWidgetItem* parent, const QString& parentNo)
{
    struct Node {
        QString no, name, autoCode;
    };
    // The level is read in full before the recursion starts, so no deeper query runs on the
    // connection while this one is still delivering rows.
    std::vector<Node> nodes;
    db::Parameters params;
    params.set(QStringLiteral("ParentNo"), parentNo);
    db::forEachRow(
        connection(),
        QStringLiteral("Select DepartmentNo,DepartmentName,AutoCode From JBDepartMent where ParentNo=:ParentNo Order By DepartmentCode"),
        [&](const db::Row& row) { nodes.push_back({row.toString(0), row.toString(1), row.toString(2)}); }, &params);
    for (const Node& n : nodes) {
        auto* item = new QTreeWidgetItem(parent, {n.name});
        item->setData(0, Qt::UserRole, n.autoCode);
        BuildDepartmentTree(item, n.no);
    }
}

// Lists the attendance employees of the clicked department, or of all departments for the root. A
// null IsKq counts as 0 and keeps the employee out.
void TfrmPBSet::suiTreeSelectClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    dtsSelect->close();
    dtsSelect->setConnection(&connection());
    dtsSelect->setLockType(db::LockType::ReadOnly);
    dtsSelect->parameters() = {};
    QString condition = QStringLiteral(" 1=1 ");
    // Only the root has no parent. For a department the prefix match also takes in longer codes:
    // 01 finds 01, 0101 and 0102, but not 02.
    if (node->parent()) {
        condition = QStringLiteral(" b.AutoCode like :AutoCode");
        dtsSelect->parameters().set(QStringLiteral("AutoCode"), node->data(0, Qt::UserRole).toString() + QLatin1Char('%'));
    }
    dtsSelect->setCommandText(EmployeeSelect + QStringLiteral("IsNull(IsKq,0)=1 And ") + condition);
    dtsSelect->open();
    dbgSelect->setDataSet(dtsSelect);
    dbgSelect->setColumns(employeeColumns(false));
}

void TfrmPBSet::spbtSelectAllClick()
{
    if (!dtsSelect->isOpen() || dtsSelect->isEmpty())
        return;
    std::vector<int> rows = dbgSelect->markedRows();
    // With nothing marked the current record is taken. recNo counts from 1 and rows from 0, so
    // record 3 is row 2.
    if (rows.empty() && dtsSelect->recNo() > 0)
        rows.push_back(dtsSelect->recNo() - 1);
    // EmployeeNo has no column in the grid but must be copied: the duplicate check below and the
    // save both look for it.
    const char* copied[] = {"EmployeeNo", "EmployeeCode", "EmployeeName", "Sex", "Age", "Wage", "DepartmentCode", "DepartmentName"};
    for (int row : rows) {
        const QString employeeNo = dtsSelect->value(row, dtsSelect->fieldIndex(QStringLiteral("EmployeeNo"))).toString();
        // An employee already chosen is skipped, so picking the same one twice does not hand the
        // EmployeeNo to the save twice.
        if (dtsEmployee->locate(QStringLiteral("EmployeeNo"), db::Value(employeeNo)))
            continue;
        dtsEmployee->append();
        for (const char* name : copied) {
            const QString field = QString::fromLatin1(name);
            dtsEmployee->fieldByName(field).setValue(dtsSelect->value(row, dtsSelect->fieldIndex(field)));
        }
        dtsEmployee->post();
    }
}

void TfrmPBSet::spbtClearClick()
{
    if (!dtsEmployee->isOpen() || dtsEmployee->isEmpty())
        return;
    std::vector<int> rows = dbgEmployee->markedRows();
    if (rows.size() <= 1) {
        dtsEmployee->deleteRecord();
    } else {
        // Deletes from the bottom up, because removing a row moves those below it. For marked rows
        // 1 and 4, record 5 goes first and record 2 after it; the other way round, row 4 would by
        // then be another employee.
        std::sort(rows.rbegin(), rows.rend());
        for (int row : rows) {
            dtsEmployee->setRecNo(row + 1);
            dtsEmployee->deleteRecord();
        }
    }
    dbgEmployee->clearMarks();
}

void TfrmPBSet::monthChanged()
{
    const QDate first(calendar->year(), calendar->month(), 1);
    // Each of the two assignments can fire dateChanged. The flag makes dtBeginDateChange return at
    // once, so no list is built for a half-changed range; the one call at the end builds it.
    building_ = true;
    dtBeginDate->setDateOrNull(first);
    dtEndDate->setDateOrNull(first.addDays(first.daysInMonth() - 1));
    building_ = false;
    dtBeginDateChange();
}

// Rebuilds #Date and the grid over it, one row per day from begin to end, both included. Earlier
// ticks and changes to 休息 are lost with the old rows. An end before the begin in the same year
// leaves the list empty, which suiButton1Click then refuses.
void TfrmPBSet::dtBeginDateChange()
{
    if (building_)
        return;
    const QDate begin = dtBeginDate->dateOrNull();
    const QDate end = dtEndDate->dateOrNull();
    const int shown = calendar->year();
    // The shown year must lie within the range, and the range may touch at most two calendar
    // years. With 2024 shown, 2023-12-20 to 2024-01-10 is accepted; 2025-01-01 to 2025-01-31 and
    // 2023-12-01 to 2025-01-31 are not. A refused range leaves the previous list in place.
    if (!begin.isValid() || !end.isValid() || begin.year() > shown || end.year() < shown || end.year() - begin.year() > 1)
        return;
    db::Connection& c = connection();
    // A # table belongs to its database session and outlives this call, so the one from the last
    // range has to be dropped before it can be created again. The data set must read it over the
    // same connection.
    c.execute(QStringLiteral("If exists (select * from tempdb.dbo.sysobjects where id = object_id('tempdb.dbo.#Date')) "
                             "Drop table #Date  Create Table #Date(dtDate datetime,XQJ varchar(20),btSelect bit,ISWork bit)"));
    dtsPBSet->close();
    dtsPBSet->setConnection(&c);
    dtsPBSet->setLockType(db::LockType::BatchOptimistic);
    dtsPBSet->setCommandText(QStringLiteral("Select * from #Date "));
    dtsPBSet->open();
    dtsPBSet->disableControls();
    for (QDate day = begin; day <= end; day = day.addDays(1)) {
        dtsPBSet->append();
        dtsPBSet->fieldByName(QStringLiteral("XQJ")).setAsString(QString::fromUtf8(Weekdays[WeekdayOf(day) - 1]));
        dtsPBSet->fieldByName(QStringLiteral("dtDate")).setValue(db::Value(day));
        dtsPBSet->fieldByName(QStringLiteral("btSelect")).setAsBoolean(false);
        // Despite its name, ISWork is true for a rest day. The query of TfrmQryBPSet reads it the
        // same way, with 0 or null as 工作.
        dtsPBSet->fieldByName(QStringLiteral("ISWork")).setAsBoolean(CalendarDay(c, day).value_or(0) == 1);
        dtsPBSet->post();
    }
    dtsPBSet->first();
    dtsPBSet->enableControls();
    dbgPBSet->setDataSet(dtsPBSet);
    // Rest days on yellow.
    TintCells(dbgPBSet, [this](int row, int) {
        // Read at call time, so a day the user ticks as 休息 counts as rest too. The row check
        // covers a row the data set does not have, as after a change to a shorter range.
        const int rest = dtsPBSet->fieldIndex(QStringLiteral("ISWork"));
        return row < dtsPBSet->rowCount() && dtsPBSet->value(row, rest).toBool() ? QColor(Qt::yellow) : QColor();
    });
    dbgPBSet->setColumns({ui::GridColumn::fixed(QStringLiteral("dtDate"), QStringLiteral("日期"), 90, true),
                          ui::GridColumn::fixed(QStringLiteral("XQJ"), QStringLiteral("星期几"), 50, true),
                          ui::GridColumn::fixed(QStringLiteral("btSelect"), QStringLiteral("选择"), 45, false),
                          ui::GridColumn::fixed(QStringLiteral("ISWork"), QStringLiteral("休息"), 45, false)});
}

// Sets 选择 on every day and leaves 休息 alone. The loop runs the cursor to the end, so the current
// record is noted first and restored afterwards.
void TfrmPBSet::tickAll(bool ticked)
{
    if (!dtsPBSet->isOpen())
        return;
    const int at = dtsPBSet->recNo();
    dtsPBSet->disableControls();
    for (dtsPBSet->first(); !dtsPBSet->eof(); dtsPBSet->next()) {
        dtsPBSet->edit();
        dtsPBSet->fieldByName(QStringLiteral("btSelect")).setAsBoolean(ticked);
        dtsPBSet->post();
    }
    if (at > 0 && at <= dtsPBSet->recordCount())
        dtsPBSet->setRecNo(at);
    dtsPBSet->enableControls();
}

void TfrmPBSet::SpeedButton1Click()
{
    tickAll(true);
}

void TfrmPBSet::SpeedButton2Click()
{
    tickAll(false);
}

// Checks first, writes last: each failed check ends in a message and a return, so nothing is
// written until employees, dates and times are in order. The dialog stays open after a save, with
// its choices kept for another round.
void TfrmPBSet::suiButton1Click()
{
    if (!dtsEmployee->isOpen() || dtsEmployee->isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择员工！"));
        return;
    }
    if (!dtsPBSet->isOpen() || dtsPBSet->isEmpty()) {
        common::ShowInfo(QStringLiteral("请选择日期！"));
        return;
    }
    // Has to come before values(): that call turns a malformed time into an empty value, and the
    // entry would go on as no time instead of being refused.
    if (TimeBox* wrong = editors->invalidTime()) {
        common::ShowInfo(ParameterEditors::InvalidTimeMessage());
        wrong->setFocus();
        return;
    }
    const RosterValues values = editors->values();
    int failed = -1;
    // failed tells which absence limit was refused, 0 for dtAbsentAfter and anything else for
    // dtAbsentBefore. The 考勤时间 page is brought up first, since 确定 can be pressed from another tab,
    // where the field would be hidden.
    if (const QString refusal = RefuseRosterTimes(values, &failed); !refusal.isEmpty()) {
        common::ShowInfo(refusal);
        pages->setCurrentIndex(1);
        (failed == 0 ? editors->dtAbsentAfter : editors->dtAbsentBefore)->setFocus();
        return;
    }
    struct Day {
        QDate date;
        bool rest;
    };
    // The 休息 state is taken from the list, not from the work calendar again, so a day the user
    // changed by hand keeps that change in the roster.
    std::vector<Day> days;
    for (dtsPBSet->first(); !dtsPBSet->eof(); dtsPBSet->next())
        if (dtsPBSet->fieldByName(QStringLiteral("btSelect")).asBoolean())
            days.push_back({dtsPBSet->fieldByName(QStringLiteral("dtDate")).asDateTime().date(),
                            dtsPBSet->fieldByName(QStringLiteral("ISWork")).asBoolean()});
    dtsPBSet->first();
    if (days.empty()) {
        common::ShowInfo(QStringLiteral("请选择考勤时间！"));
        return;
    }
    QStringList employees;
    for (dtsEmployee->first(); !dtsEmployee->eof(); dtsEmployee->next())
        employees << dtsEmployee->fieldByName(QStringLiteral("EmployeeNo")).asString();
    db::Connection& c = connection();
    // One call per day, each for all employees: 3 employees and 5 ticked days make 5 calls
    // covering 15 rosters, all in a single transaction. The success message appears only when the
    // transaction reports success.
    if (RunInTransaction(c, QStringLiteral("保存失败！原因："), [&] {
            for (const Day& day : days)
                WriteSpecialRoster(c, employees, day.date, day.rest, values);
        }))
        common::ShowInfo(QStringLiteral("保存成功！"));
}

// Only F5 in the upper employee list is caught; returning true ends the key press here, so the
// grid does not handle it too.
bool TfrmPBSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgSelect && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
        ShowRosters();
        return true;
    }
    return TfrmRootDialog::eventFilter(watched, event);
}

// Uses the current record of the upper list, not the marked rows or the chosen list. The name and
// the condition have to be set before ShowModal, because the view's FormShow builds its title and
// query from them.
void TfrmPBSet::ShowRosters()
{
    if (!dtsSelect->isOpen() || dtsSelect->isEmpty())
        return;
    TfrmQryBPSet view;
    view.WorkOn(connection());
    view.EmployeeNameText = dtsSelect->fieldByName(QStringLiteral("EmployeeName")).asString();
    view.ExtraCondition = QStringLiteral(" and a.EmployeeNo=") + db::quoted(dtsSelect->fieldByName(QStringLiteral("EmployeeNo")).asString())
                          + QStringLiteral("  ");
    // DateDiff counts the days from WorkDate to the given date, so <=0 keeps that date and later
    // ones: for 2024-03-01, WorkDate 2024-03-05 gives -4 and stays, 2024-02-28 gives 2 and drops
    // out. Whole days are counted, so a time in WorkDate does not matter. An empty date leaves its
    // side of the range open.
    if (dtBeginDate->dateOrNull().isValid())
        view.ExtraCondition += QStringLiteral(" and DateDiff(day,WorkDate,'%1')<=0 ")
                                   .arg(dtBeginDate->dateOrNull().toString(QStringLiteral("yyyy-MM-dd")));
    if (dtEndDate->dateOrNull().isValid())
        view.ExtraCondition += QStringLiteral("and DateDiff(day,WorkDate,'%1')>=0  ")
                                   .arg(dtEndDate->dateOrNull().toString(QStringLiteral("yyyy-MM-dd")));
    view.ShowModal();
}

// ---- 排班情况 ------------------------------------------------------------------------------

TfrmQryBPSet::TfrmQryBPSet(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmQryBPSet"), parent)
{
    setWindowTitle(QStringLiteral("排班情况"));
    ChecksRights = false;
    dtsRoster = new db::DataSet(nullptr, this);
    dbgRoster = new ui::DataGrid(this);
    dbgRoster->setObjectName(QStringLiteral("dbgRoster"));
    dbgRoster->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgRoster);
    resize(980, 420);
}

// ExtraCondition is pasted after Where 1=1, so it has to begin with and, or be blank; blank
// returns the rosters of all employees.
void TfrmQryBPSet::FormShow()
{
    // Its own show step: no rights check, no entry line.
    setWindowTitle(QStringLiteral("员工<") + EmployeeNameText + QStringLiteral(">排班情况"));
    dtsRoster->close();
    dtsRoster->setConnection(&connection());
    dtsRoster->setLockType(db::LockType::ReadOnly);
    // Style 108 writes a time as hh:mi:ss and varchar(5) cuts it to hh:mi, so 08:30:00 shows as
    // 08:30. The left join keeps a roster row that has no match in JBEmployee.
    dtsRoster->setCommandText(
        QStringLiteral("select a.*,(case when isnull(ISWork,0)=0 then '工作' else '休息' end)as WorkFlag, "
                       "b.EmployeeCode,b.EmployeeName,Convert(varchar(5),a.OnDutyTime,108) As OnDutyText,"
                       "Convert(varchar(5),a.OffDutyTime,108) As OffDutyText,Convert(varchar(5),a.AbsentAfter,108) As "
                       "AbsentAfterText,Convert(varchar(5),a.AbsentBefore,108) As AbsentBeforeText  from JBPBSet a  "
                       "left join JBEmployee b on "
                       "a.EmployeeNo=b.EmployeeNo Where 1=1 ")
        + ExtraCondition + QStringLiteral(" Order By a.WorkDate"));
    dtsRoster->open();
    dbgRoster->setDataSet(dtsRoster);
    auto column = [](const char* field, const char* title, int width) {
        return ui::GridColumn::fixed(QString::fromLatin1(field), QString::fromUtf8(title), width, true);
    };
    dbgRoster->setColumns({column("WorkFlag", "上班/休息", 70), column("WorkDate", "日期", 90),
                           column("OnDutyText", "上班|标准时间", 70), column("LateOnDuty", "上班|迟几分钟打卡迟到", 90),
                           column("AbsentAfterText", "上班|几点后打卡算旷工", 90), column("OffDutyText", "下班|标准时间", 70),
                           column("BeforeOffDuty", "下班|提前几分钟打卡早退", 90),
                           column("AbsentBeforeText", "下班|几点前打卡算旷工", 90), column("LaterAmerce", "考勤扣款|迟到", 60),
                           column("AheadAmerce", "考勤扣款|早退", 60), column("AwayAmerce", "考勤扣款|旷工半天", 70),
                           column("LeaveAmerce", "考勤扣款|请假半天", 70)});
}

} // namespace attendance
