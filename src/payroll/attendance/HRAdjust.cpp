/*
 * Builds the adjustment request on the shared order bill form: a setup names the tables, inputs
 * and checks, and the form adds a date range with a query button to the header. The query
 * completes the employee's punch records, reads the range and rebuilds the lines from it. Each
 * line holds the values twice, once for editing and once in the Loaded columns, which the audit
 * later compares with the live record. Blank lines are removed after opening, adding and saving.
 */
#include "payroll/attendance/HRAdjust.h"

#include "common/Messages.h"
#include "payroll/attendance/Attendance.h"
#include "payroll/attendance/HRAdjustPostings.h"
#include "payroll/attendance/Transactions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace attendance {

framework::BillSetup hrAdjustSetup()
{
    // The finder name must match the one registered in registerModule letter for letter, unusual
    // spelling included.
    framework::DocumentSetup document{.formName = QStringLiteral("frmHRAdjust"),
                                      .caption = QStringLiteral("请假与打卡调整申请单"),
                                      .billTitle = QStringLiteral("请假与打卡调整申请单"),
                                      .dataNo = QStringLiteral("SQLHRAdjust"),
                                      .detailDataNo = QStringLiteral("SQLHRAdjustDetail"),
                                      .mainTable = QStringLiteral("HRAdjust"),
                                      .detailTable = QStringLiteral("HRAdjustDetail"),
                                      .billName = QStringLiteral("HRAdjust"),
                                      .lineKeyField = QStringLiteral("NowDate"),
                                      .lineKeyCaption = QStringLiteral("日期"),
                                      .totalFields = {},
                                      .finder = QStringLiteral("frmSelectHRAjust"),
                                      .postings = std::make_shared<HRAdjustPostings>()};
    document.addHeaderInput(QStringLiteral("员工姓名"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("部  门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("备  注"), QStringLiteral("Memo"));
    // The employee rule tests EmployeeNo but sends the focus to EmployeeName, the header input
    // added above for choosing the employee.
    document.validation = {
        framework::ValidationRule::orderDate(),
        {.field = QStringLiteral("EmployeeNo"), .message = QStringLiteral("员工不能为空！ "), .focus = QStringLiteral("EmployeeName")},
        {.field = QStringLiteral("Memo"), .message = QStringLiteral("备注说明不能为空！ ")},
        framework::ValidationRule::lines(QStringLiteral("NowDate"), framework::ValidationRule::Blank::After),
    };
    document.form.redCopy = false;
    document.form.offersCopy = false;
    return {.document = std::move(document)};
}

TfrmHRAdjust::TfrmHRAdjust() : TfrmRootOrderBill(hrAdjustSetup())
{
    dtBeginDate = new ui::DBDateEdit(pnlMain);
    dtBeginDate->setObjectName(QStringLiteral("dtBeginDate"));
    dtBeginDate->setDataField(dtsMain, QStringLiteral("BeginDate"));
    dtEndDate = new ui::DBDateEdit(pnlMain);
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    dtEndDate->setDataField(dtsMain, QStringLiteral("EndDate"));
    SpeedButton1 = new QPushButton(QStringLiteral("查询"), pnlMain);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));

    auto* range = new QGroupBox(QStringLiteral("日期段选择"), pnlMain);
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->addWidget(new QLabel(QStringLiteral("开始日期"), range));
    rangeLayout->addWidget(dtBeginDate);
    rangeLayout->addWidget(new QLabel(QStringLiteral("结束日期"), range));
    rangeLayout->addWidget(dtEndDate);
    rangeLayout->addWidget(SpeedButton1);
    auto* hint = new QLabel(QStringLiteral("提示：请先选择员工和开始日期和结束日期。点查询再在细表做调整"), pnlMain);
    hint->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    // The cast is unchecked, so the base constructor must already have given pnlMain a grid
    // layout. The row count is read before anything is added, which puts both widgets in the same
    // new row: the range in columns 0 to 3, the hint in 4 and 5.
    auto* header = static_cast<QGridLayout*>(pnlMain->layout());
    const int row = header->rowCount();
    header->addWidget(range, row, 0, 1, 4);
    header->addWidget(hint, row, 4, 1, 2);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmHRAdjust::SpeedButton1Click);
}

// A row counts as blank only when it has neither an order number nor a day. The loop relies on
// deleteRecord leaving the cursor on the following row, so only a kept row calls next; calling it
// after a delete too would skip a row. Controls are off during the walk, and the cursor ends on
// the first row.
void TfrmHRAdjust::DeleteEmptyRows()
{
    db::DataSet& lines = *dtsDetail;
    if (!lines.isOpen())
        return;
    lines.disableControls();
    lines.first();
    while (!lines.eof()) {
        if (lines.fieldByName(QStringLiteral("OrderNo")).asString().isEmpty()
            && lines.fieldByName(QStringLiteral("NowDate")).isNull())
            lines.deleteRecord();
        else
            lines.next();
    }
    lines.first();
    lines.enableControls();
}

void TfrmHRAdjust::bAddExecute()
{
    TfrmRootOrderBill::bAddExecute();
    DeleteEmptyRows();
}

void TfrmHRAdjust::dtsDetailAfterOpen()
{
    TfrmRootOrderBill::dtsDetailAfterOpen();
    lineHandlers->bind(QStringLiteral("NowDate"), QStringLiteral("dayTyped"), [this](db::Field) { dayTyped(); });
    DeleteEmptyRows();
}

// Clears what the line remembers of its former day. If a line loaded for the 3rd is changed to the
// 5th, the values of the 3rd must not be compared with the record of the 5th. The null
// LoadedOnLeave is also the mark by which HRAdjustPostings::saved finds the lines it has to fill.
void TfrmHRAdjust::dayTyped()
{
    for (const char* loaded : {"LoadedOnTime", "LoadedOffTime", "LoadedOnLeave", "LoadedOffLeave"})
        if (db::Field f = dtsDetail->findField(QString::fromLatin1(loaded)); f.isValid() && !f.isNull())
            f.clear();
}

void TfrmHRAdjust::SaveDocument(int flag, QString& errorText)
{
    TfrmRootOrderBill::SaveDocument(flag, errorText);
    // The reload is done only after a save without error, since it would replace the user's
    // unsaved edits with the stored document.
    if (errorText.isEmpty() && dtsMain->isOpen() && !dtsMain->isEmpty()) {
        // The save took the records of the lines typed by hand: shown as stored.
        CurrentOrderNo = dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
        ReloadDocument();
    }
    // Runs after a failed save as well, so the lines are rid of blank rows either way.
    DeleteEmptyRows();
}

void TfrmHRAdjust::SpeedButton1Click()
{
    // Either condition is enough to go on: EditMode 1, or an enabled save button in another mode.
    if (EditMode != 1 && !bSave->isEnabled()) {
        common::ShowInfo(QStringLiteral("只有新增状态下才能执行此操作！"));
        return;
    }
    const QString employeeNo = dtsMain->fieldByName(QStringLiteral("EmployeeNo")).asString();
    if (employeeNo.trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("请先选择员工！ "));
        if (!headerInputs.empty())
            headerInputs.front()->setFocus();
        return;
    }
    const QDate begin = dtBeginDate->dateOrNull();
    const QDate end = dtEndDate->dateOrNull();
    if (!begin.isValid() || !end.isValid()) {
        common::ShowInfo(QStringLiteral("请选择开始日期与结束日期！"));
        return;
    }
    db::Connection& c = connection();
    db::DataSet& lines = *dtsDetail;
    // The lines are only shown: a failed load leaves them as they were.
    std::vector<PunchLine> loaded;
    bool noRoster = false;
    // Completing the records and reading them share one transaction, so the list read includes the
    // days just filled in. The rows go into a local vector first, and the lines on screen are
    // touched only once this has succeeded.
    if (!RunInTransaction(c, QStringLiteral("加载失败！原因："), [&] {
            noRoster = !FillMissingPunchesForEmployee(c, employeeNo, begin, end);
            loaded = LoadPunchLines(c, employeeNo, begin, end);
        }))
        return;
    // A missing roster does not stop the load: records that already exist are still shown. The
    // message waits until the transaction is over, so no open dialog holds it up.
    if (noRoster)
        common::ShowInfo(NoRosterMessage());
    // The result replaces the lines instead of adding to them. Lines typed by hand go too, and a
    // range without records leaves the request with no lines.
    lines.disableControls();
    lines.first();
    while (!lines.eof())
        lines.deleteRecord();
    // NowDate is set first and the Loaded columns last, so that dayTyped, bound to NowDate, cannot
    // wipe them. A null leave flag becomes 0 in both copies: a null OnIsLeave gives OnIsLeave 0
    // and LoadedOnLeave 0. With LoadedOnLeave not null, the save keeps the values remembered here
    // and does not take the record again.
    for (const PunchLine& p : loaded) {
        lines.append();
        auto set = [&](const char* name, const db::Value& v) { lines.fieldByName(QString::fromLatin1(name)).setValue(v); };
        set("NowDate", p.NowDate);
        set("OnDutyTime", p.OnDutyTime);
        set("OffDutyTime", p.OffDutyTime);
        set("MarkOnTime", p.MarkOnTime);
        set("MarkOffTime", p.MarkOffTime);
        set("OnIsLeave", p.OnIsLeave.isNull() ? db::Value(0) : p.OnIsLeave);
        set("OffIsLeave", p.OffIsLeave.isNull() ? db::Value(0) : p.OffIsLeave);
        set("LoadedOnTime", p.MarkOnTime);
        set("LoadedOffTime", p.MarkOffTime);
        set("LoadedOnLeave", p.OnIsLeave.isNull() ? db::Value(0) : p.OnIsLeave);
        set("LoadedOffLeave", p.OffIsLeave.isNull() ? db::Value(0) : p.OffIsLeave);
        lines.post();
    }
    lines.first();
    lines.enableControls();
}

// Applies the rules declared in hrAdjustSetup and does not call the base's own validation. The
// text is cleared first so that a message from an earlier attempt is not taken for a refusal.
void TfrmHRAdjust::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    refuseByRules(master, lines, errorText);
}

} // namespace attendance
