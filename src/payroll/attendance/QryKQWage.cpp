/*
 * Counts attendance per employee over a chosen period and turns ticked employees into a wage
 * sheet. The base window reads the fine rates when shown, opens its SQL template with null dates,
 * and on each query completes the punch records before it reopens the counts with the typed dates.
 * The wage window adds ticking and the summary step, which collects the ticked rows and hands them
 * with the period and the stored rates to CreateWageSheet inside one transaction. Drilling down
 * opens the detail report for the current employee and copies the period into its filters.
 */
#include "payroll/attendance/QryKQWage.h"

#include "common/Messages.h"
#include "common/SqlTemplates.h"
#include "forms/registry/FormRegistry.h"
#include "payroll/attendance/Attendance.h"
#include "payroll/attendance/Transactions.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FormHost.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace attendance {

namespace {

// Both windows differ only in form name, caption and data number. The date boxes get no field name
// because the dates reach the SQL as parameters, not as a condition.
framework::ReportSetup countsSetup(const QString& formName, const QString& caption, const QString& dataNo)
{
    framework::ReportSetup s;
    s.formName = formName;
    s.caption = caption;
    s.dataNo = dataNo;
    s.drillMode = 1;
    s.sumFields = {QStringLiteral("EmployeeName"), QStringLiteral("CD"), QStringLiteral("ZT"), QStringLiteral("QJ"),
                   QStringLiteral("KG")};
    s.filters.push_back(framework::FilterControl::dateBox(QStringLiteral("开始日期"), {}, {}, 31));
    s.filters.back().objectName = QStringLiteral("dtBeginDate");
    s.filters.push_back(framework::FilterControl::dateBox(QStringLiteral("结束日期"), {}, {}, 32));
    s.filters.back().objectName = QStringLiteral("dtEndDate");
    // The counts run on the period's parameters, not on a condition: no advanced filter.
    s.hidden = {QStringLiteral("高级查询")};
    return s;
}

// Text that is no date gives an invalid QDate, so callers test isValid() before they use the
// result.
QDate dateOf(const QLineEdit* edit)
{
    return ui::DateEdit::parseTyped(edit->text());
}

} // namespace

framework::ReportSetup kqWageSetup()
{
    return countsSetup(QStringLiteral("frmQryKQWage"), QStringLiteral("考勤工资汇总"), QStringLiteral("SqlQryKQTotal"));
}

framework::ReportSetup hrTotalSetup()
{
    return countsSetup(QStringLiteral("frmQryHRTotal"), QStringLiteral("员工考勤情况汇总表"), QStringLiteral("SqlQryHRTotal"));
}

// The two boxes are looked up by the object names countsSetup gave them; QueryClick and DrillDown
// use the pointers without a null check, so those names must stay in step.
TfrmQryAttendanceCounts::TfrmQryAttendanceCounts(framework::ReportSetup setup) : TfrmRootReport(std::move(setup))
{
    dtBeginDate = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtBeginDate")));
    dtEndDate = qobject_cast<QLineEdit*>(filterControl(QStringLiteral("dtEndDate")));
    // 查 询 completes and counts by parameters instead of building a condition.
    disconnect(suiBtQuery, &QPushButton::clicked, this, nullptr);
    connect(suiBtQuery, &QPushButton::clicked, this, &TfrmQryAttendanceCounts::QueryClick);
}

TfrmQryKQWage::TfrmQryKQWage() : TfrmQryAttendanceCounts(kqWageSetup())
{
    // InitForm reads this flag to show or hide the tbB button, so it has to be set before the form
    // is initialised.
    showsDetailButton = false;

    AddFooter(*this, [this] { SpeedButton1Click(); }, [this] { SpeedButton2Click(); }, [this] { suiButton2Click(); });
}

// The rates are kept in the window from here on, and the wage sheet is fined with this copy.
// Without a parameter row the base FormShow is skipped and the window closes.
void TfrmQryAttendanceCounts::FormShow()
{
    const std::optional<FineRates> read = ReadFineRates(connection());
    if (!read) {
        common::ShowInfo(QStringLiteral("请先设置考勤参数！"));
        CloseAfterShow();
        return;
    }
    rates = *read;
    TfrmRootReport::FormShow();
}

void TfrmQryAttendanceCounts::openCounts(const db::Value& begin, const db::Value& end)
{
    // The data set is reused for each count, so an open result is closed before its command and
    // parameters change.
    if (dtsReport->isOpen())
        dtsReport->close();
    dtsReport->setConnection(&connection());
    dtsReport->setLockType(db::LockType::BatchOptimistic);
    dtsReport->setReadingOnly(true);   // an operator's template only reads
    // The period is not in the condition slot, which gets the neutral 1=1; it arrives through the
    // two parameters, set after the command text and before open.
    dtsReport->setCommandText(common::FormatTemplate(SqlTemplate, QStringLiteral(" 1=1 ")));
    dtsReport->parameters().set(QStringLiteral("BeginDate"), begin);
    dtsReport->parameters().set(QStringLiteral("EndDate"), end);
    dtsReport->open();
}

void TfrmQryAttendanceCounts::InitForm()
{
    // Calls the grandparent's InitForm, not TfrmRootReport's, because this window opens its data
    // by parameters. The steps the report still needs follow here by hand.
    TfrmRootMDI::InitForm();
    applyHidden();
    SqlTemplate = common::GetModuleSql(connection(), DataNo).value_or(QString());
    MainTable = common::TableFromSql(SqlTemplate);
    if (SqlTemplate.isEmpty())
        return;
    LoadGridLayout(dbgReport, DataNo);
    // Null dates open the result before a period is chosen, so the grid and the footer sums have a
    // data set to work on.
    openCounts({}, {});
    lblExplain->setText(ConditionText);
    BuildPrintMenu();
    ShowFooterSums();
    tbB->setVisible(showsDetailButton);
    tbC->setVisible(false);
}

void TfrmQryAttendanceCounts::QueryClick()
{
    const QDate begin = dateOf(dtBeginDate);
    const QDate end = dateOf(dtEndDate);
    if (!begin.isValid() || !end.isValid()) {
        common::ShowInfo(QStringLiteral("请选择开始日期与结束日期！"));
        return;
    }
    // This must come before openCounts, or days completed only now would be missing from the
    // counts.
    FillMissingPunches(connection(), begin, end, [](const QString&) { common::ShowInfo(NoRosterMessage()); });
    if (!SqlTemplate.isEmpty())
        openCounts(begin, end);
}

// Walks the whole result with the controls disabled, so the grid does not follow the cursor, and
// then returns to the row that was current.
void TfrmQryKQWage::setAllTicks(bool ticked)
{
    if (!dtsReport->isOpen())
        return;
    const int at = dtsReport->recNo();
    dtsReport->disableControls();
    for (dtsReport->first(); !dtsReport->eof(); dtsReport->next()) {
        db::Field flag = dtsReport->fieldByName(QStringLiteral("SelectFlag"));
        // Rows that already have the wanted state are left alone, which saves an edit and a post
        // for each.
        if (flag.asBoolean() != ticked) {
            dtsReport->edit();
            flag.setAsBoolean(ticked);
            dtsReport->post();
        }
    }
    // An empty result has no row to return to; with 10 records, only positions 1 to 10 are
    // restored.
    if (at > 0 && at <= dtsReport->recordCount())
        dtsReport->setRecNo(at);
    dtsReport->enableControls();
}

void TfrmQryKQWage::SpeedButton1Click()
{
    setAllTicks(true);
}

void TfrmQryKQWage::SpeedButton2Click()
{
    setAllTicks(false);
}

void TfrmQryKQWage::suiButton2Click()
{
    if (!dtsReport->isOpen())
        return;
    // A tick still being edited is posted first, so that the loop below sees it.
    if (dtsReport->state() == db::DataSetState::Edit || dtsReport->state() == db::DataSetState::Insert)
        dtsReport->post();
    // The ticked rows, in the grid's order.
    std::vector<SummaryRow> rows;
    const int at = dtsReport->recNo();
    dtsReport->disableControls();
    for (dtsReport->first(); !dtsReport->eof(); dtsReport->next()) {
        if (!dtsReport->fieldByName(QStringLiteral("SelectFlag")).asBoolean())
            continue;
        // The order must match SummaryRow: employee number, CD, ZT, QJ, KG. The last four are all
        // double, so a mix-up would compile and charge the wrong fines.
        rows.push_back({dtsReport->fieldByName(QStringLiteral("EmployeeNo")).asString(),
                        dtsReport->fieldByName(QStringLiteral("CD")).asFloat(),
                        dtsReport->fieldByName(QStringLiteral("ZT")).asFloat(),
                        dtsReport->fieldByName(QStringLiteral("QJ")).asFloat(),
                        dtsReport->fieldByName(QStringLiteral("KG")).asFloat()});
    }
    if (at > 0 && at <= dtsReport->recordCount())
        dtsReport->setRecNo(at);
    dtsReport->enableControls();
    if (rows.empty()) {
        common::ShowInfo(QStringLiteral("请选择需要汇总的工序汇报单！"));
        return;
    }
    const QDate begin = dateOf(dtBeginDate);
    const QDate end = dateOf(dtEndDate);
    if (!begin.isValid() || !end.isValid()) {
        common::ShowInfo(QStringLiteral("请选择开始日期与结束日期！"));
        return;
    }
    db::Connection& c = connection();
    // Success is reported and the counts are read again only after the commit. On failure
    // RunInTransaction has already shown the reason, and the ticks stay for another try.
    if (RunInTransaction(c, QStringLiteral("汇总失败！原因："), [&] { CreateWageSheet(c, rows, begin, end, rates); })) {
        common::ShowInfo(QStringLiteral("汇总完毕！"));
        QueryClick();
    }
}

void TfrmQryAttendanceCounts::DrillDown(int)
{
    // An open detail window is closed first, so the new one does not appear beside one for another
    // employee.
    if (QWidget* open = ui::findMdiForm(QStringLiteral("frmQryHRDetail")))
        ui::closeForm(open);
    const QString code = dtsReport->isOpen() && !dtsReport->isEmpty()
                             ? dtsReport->fieldByName(QStringLiteral("EmployeeCode")).asString()
                             : QString();
    const QString name = dtsReport->isOpen() && !dtsReport->isEmpty()
                             ? dtsReport->fieldByName(QStringLiteral("EmployeeName")).asString()
                             : QString();
    forms::FormRequest request;
    // The typed dates and the code go into SQL text, so each is quoted. The two-argument arg()
    // fills both places in one pass and does not rescan the inserted text for place markers.
    request.drillCondition = QStringLiteral(" DateDiff(day,NowDate,%1)<=0 and DateDiff(day,NowDate,%2)>=0 ")
                                 .arg(db::quoted(dtBeginDate->text()), db::quoted(dtEndDate->text()))
                             + QStringLiteral(" And EmployeeCode=") + db::quoted(code);
    request.drillConditionText = ConditionText;
    request.connection = &connection();
    QWidget* form = forms::createForm(QStringLiteral("TfrmQryHRDetail"), request);
    ui::setOwner(form, this);
    auto* detail = qobject_cast<framework::TfrmRootReport*>(form);
    if (detail) {
        // The detail's constructor has put the current month into its boxes; the period of this
        // window replaces it, and the employee's name goes into the name filter.
        for (const char* name2 : {"dtBeginDate", "dtEndDate"})
            if (auto* edit = qobject_cast<QLineEdit*>(detail->filterControl(QString::fromLatin1(name2))))
                edit->setText(qobject_cast<QLineEdit*>(filterControl(QString::fromLatin1(name2)))->text());
        if (auto* edit = qobject_cast<QLineEdit*>(detail->filterControl(QStringLiteral("suiEdtEmployee"))))
            edit->setText(name);
    }
    ui::showMdi(form);
    ui::activateForm(form);
    // The detail's query runs last, once its boxes are filled and it is on screen.
    if (detail)
        detail->suiBtQueryClick();
}

} // namespace attendance
