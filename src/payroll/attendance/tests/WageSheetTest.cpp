// The week through the windows: a leave and punch adjustment request for
// Thursday morning, saved and audited; the attendance wage summary over the
// week writes one sheet with the fines; a second summary over an
// overlapping period leaves the employee out; the un-audit keeps the leave.
// A summary that fails on its second line leaves nothing behind.

#include "payroll/attendance/tests/AttendanceWeek.h"

#include "payroll/attendance/HRAdjust.h"
#include "payroll/attendance/QryKQWage.h"
#include "payroll/attendance/WageSummary.h"
#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "support/Screenshots.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace attendance_test;

namespace {

// The employee as the header's salesman picker writes it.
void pickEmployee(attendance::TfrmHRAdjust* form)
{
    // The EmployeeName handler is detached while this object lives, so the two fields are written
    // as they are and setting the name does not set off the form's own reaction. The caller must
    // have put the master into edit.
    const framework::FieldHandlers::Detached quiet(*form->masterHandlers, {QStringLiteral("EmployeeName")});
    db::DataSet& master = *form->dtsMain;
    master.fieldByName(QStringLiteral("EmployeeNo")).setAsString(QStringLiteral("E1"));
    master.fieldByName(QStringLiteral("EmployeeName")).setAsString(QStringLiteral("张三"));
}

// A new request for E1 with its remark.
void newRequest(attendance::TfrmHRAdjust* form, const QString& memo)
{
    // The new document comes first, then the edit: pickEmployee writes to the master record and
    // needs it in an editing state, and post closes that state before the caller goes on.
    form->bAdd->trigger();
    db::DataSet& master = *form->dtsMain;
    master.edit();
    pickEmployee(form);
    master.fieldByName(QStringLiteral("Memo")).setAsString(memo);
    master.post();
}

// A request for E1 over Monday to Friday with Thursday morning on leave: new,
// loaded, the leave ticked, saved. Returns its number.
QString requestThursdayLeave(WeekFixture& f, attendance::TfrmHRAdjust* form)
{
    // The order is fixed by what the load button demands: a new document, an employee, then both
    // dates. TheRequestRefusesWhatItCannotSave shows the message for each one missing.
    newRequest(form, QStringLiteral("周四上午病假"));
    form->dtBeginDate->setDateOrNull(Mon);
    form->dtEndDate->setDateOrNull(Fri);
    form->SpeedButton1->click();
    db::DataSet& lines = *form->dtsDetail;
    // Five lines come from a week with four punched days, because loading the range also completes
    // Wednesday.
    EXPECT_EQ(lines.recordCount(), 5) << "a line per punch record of the range";
    // locate also moves the cursor, so the edit below falls on Thursday's line.
    EXPECT_TRUE(lines.locate(QStringLiteral("NowDate"), db::Value(Thu)));
    lines.edit();
    lines.fieldByName(QStringLiteral("OnIsLeave")).setAsInteger(1);
    lines.post();
    form->bSave->trigger();
    // The number is read after the save. A test uses it to find the request in the database.
    return form->CurrentOrderNo;
}

// A request for E1 with one line typed by hand (the day, its punches, no
// leave), saved. Returns its number.
QString requestTypedDay(attendance::TfrmHRAdjust* form, const QDate& day, const QTime& on, const QTime& off)
{
    newRequest(form, QStringLiteral("补打卡"));
    db::DataSet& lines = *form->dtsDetail;
    // The line is typed without the load button, so it takes nothing from the punch record by way
    // of a load. What the audit later compares with is the day's record at the time of the save.
    lines.append();
    lines.fieldByName(QStringLiteral("NowDate")).setValue(db::Value(day));
    lines.fieldByName(QStringLiteral("MarkOnTime")).setValue(db::Value(QDateTime(day, on)));
    lines.fieldByName(QStringLiteral("MarkOffTime")).setValue(db::Value(QDateTime(day, off)));
    lines.fieldByName(QStringLiteral("OnIsLeave")).setAsInteger(0);
    lines.fieldByName(QStringLiteral("OffIsLeave")).setAsInteger(0);
    lines.post();
    form->bSave->trigger();
    return form->CurrentOrderNo;
}

// The refusal of an audit whose punch records changed, as the last message:
// a hint, as any document changed by another user says it, not a failed save.
void expectChangedRefusal(const testing_support::ScriptedDialogs& script)
{
    // The ASSERT keeps back() from being called on an empty list. In a helper it ends only the
    // helper, and the calling test goes on.
    ASSERT_FALSE(script.shown().empty());
    const testing_support::ShownDialog& shown = script.shown().back();
    EXPECT_EQ(shown.caption, QStringLiteral("提示！"));
    EXPECT_EQ(shown.text, QStringLiteral("该单据已被其他用户修改，请刷新后再操作。"));
}

} // namespace

// Two typed requests show both outcomes: the first finds the record as it was at the save and is
// written, the second finds it changed and writes nothing.
TEST_F(WeekFixture, ATypedLineIsAuditedAgainstTheDaysRecordAsItWasSaved)
{
    punchTheWeek();
    // Both punches of one day come back as a single string, with a dash for a missing one, so
    // before the first audit Thursday reads as a dash and 17:02:00.
    const auto punches = [this](const QDate& day) {
        return account.column(QStringLiteral("Select IsNull(Convert(varchar(8),MarkOnTime,108),'-')+' '+IsNull(Convert(varchar(8),"
                                             "MarkOffTime,108),'-') From HRMarkCard Where NowDate='%1'")
                                  .arg(day.toString(Qt::ISODate)));
    };
    auto* request = open<attendance::TfrmHRAdjust>();
    // Thursday has a punch record: the typed line writes over it.
    const QString thursday = requestTypedDay(request, Thu, QTime(8, 0), QTime(17, 2));
    request->bCheck->trigger();
    EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0) From HRAdjust Where OrderNo='" + thursday + "'").toInt(), 1);
    // The audit fills in the missing morning and leaves the evening at 17:02, which the line
    // repeats.
    EXPECT_EQ(punches(Thu), QStringList{"08:00:00 17:02:00"});

    // Friday's record changes after the typed line was saved: refused.
    const QString friday = requestTypedDay(request, Fri, QTime(8, 0), QTime(17, 0));
    // The record is changed directly in the database, past the open form. It held 09:30 and 17:05
    // when the request was saved, so the evening no longer agrees.
    account.exec(QStringLiteral("Update HRMarkCard Set MarkOffTime='2024-03-08 18:00:00' Where NowDate='2024-03-08'"));
    script.answer(ui::Answer::Ok, QStringLiteral("该单据已被其他用户修改，请刷新后再操作。"));
    request->bCheck->trigger();
    expectChangedRefusal(script);
    // The refusal must leave the request without its stamp as well.
    EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0) From HRAdjust Where OrderNo='" + friday + "'").toInt(), 0);
    // The record keeps the 18:00 written from outside; neither time of the typed line, 08:00 or
    // 17:00, has reached it.
    EXPECT_EQ(punches(Fri), QStringList{"09:30:00 18:00:00"}) << "the punch stays as it was";
    EXPECT_TRUE(script.allUsed());
}

TEST_F(WeekFixture, TheWeekBecomesAnAttendanceWageSheetWithItsFines)
{
    punchTheWeek();
    // Wednesday must have a record before the first counts, or its two absent half days would be
    // missing from the 4.
    attendance::FillMissingPunches(c(), Mon, Fri, {});
    const testing_support::ProgramSkin skin;
    auto* request = open<attendance::TfrmHRAdjust>();
    const QString orderNo = requestThursdayLeave(*this, request);
    ASSERT_FALSE(orderNo.isEmpty());
    testing_support::saveScreenshot(request, QStringLiteral("attendance-request"));
    EXPECT_EQ(counts(Mon, Fri), (Counts{1, 1, 0, 4})) << "saving writes no punch record";
    request->bCheck->trigger();
    ASSERT_EQ(account.scalar("Select CheckFlag From HRAdjust Where OrderNo='" + orderNo + "'").toInt(), 1);
    // The audit turns Thursday morning from absence into leave, so KG falls from 4 to 3 and QJ
    // rises to 1. These counts are the basis of the fines below.
    EXPECT_EQ(counts(Mon, Fri), (Counts{1, 1, 1, 3}));

    // The sheet takes its number and its date from this clock: 9 March at 09:00 gives
    // KQ20240309-0001 and the order date checked below.
    account.setClock(QDateTime(Sat, QTime(9, 0)));
    auto* summary = open<attendance::TfrmQryKQWage>();
    summary->dtBeginDate->setText(QStringLiteral("2024-03-04"));
    summary->dtEndDate->setText(QStringLiteral("2024-03-08"));
    summary->suiBtQuery->click();
    db::DataSet& rows = *summary->dtsReport;
    ASSERT_EQ(rows.recordCount(), 1);
    testing_support::saveScreenshot(summary, QStringLiteral("attendance-wage-summary"));
    EXPECT_EQ(rows.fieldByName(QStringLiteral("CD")).asFloat(), 1);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("ZT")).asFloat(), 1);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("QJ")).asFloat(), 1);
    EXPECT_EQ(rows.fieldByName(QStringLiteral("KG")).asFloat(), 3);

    // With no row ticked the summary button only gives a message. The text must match the
    // program's own word for word.
    script.answer(ui::Answer::Ok, QStringLiteral("请选择需要汇总的工序汇报单！"));
    summary->suiButton2->click();
    // This button ticks the rows; the same summary button then goes through.
    summary->SpeedButton1->click();
    script.answer(ui::Answer::Ok, QStringLiteral("汇总完毕！"));
    summary->suiButton2->click();
    // The sheet comes out unaudited, with the current user as operator.
    EXPECT_EQ(account.column(QStringLiteral(
                  "Select OrderNo+'|'+Operator+'|'+Memo+'|'+Convert(varchar(19),OrderDate,120)+'|'+"
                  "Convert(varchar(10),IsNull(CheckFlag,0)) From GZKQOrder")),
              QStringList{"KQ20240309-0001|" + common::CurrentUserName + "|由工序汇报单汇总生成|2024-03-09 09:00:00|0"});
    // Each count is multiplied by its rate from the parameters: 1 x 10 late, 1 x 5 early, 1 x 20
    // leave and 3 x 50 absence make 185. IsPay starts at 0.
    EXPECT_EQ(account.column(QStringLiteral(
                  "Select Convert(varchar(10),SerialNo)+'|'+EmployeeNo+'|'+Convert(varchar(10),StartDate,120)+'|'+"
                  "Convert(varchar(10),OverDate,120)+'|'+Convert(varchar(20),LaterTime)+'/'+Convert(varchar(20),AheadTime)+'/'+"
                  "Convert(varchar(20),leaveTime)+'/'+Convert(varchar(20),Awaytime)+'|'+Convert(varchar(20),LaterAmerce)+'+'+"
                  "Convert(varchar(20),AheadAmerce)+'+'+Convert(varchar(20),LeaveAmerce)+'+'+Convert(varchar(20),AwayAmerce)+'='+"
                  "Convert(varchar(20),TotalAmount)+'|'+Convert(varchar(10),IsPay) From GZKQOrderDetail")),
              QStringList{"1|E1|2024-03-04|2024-03-08|1.00/1.00/1.00/3.00|10.00+5.00+20.00+150.00=185.00|0"});
    // KQtotal gets one row with the employee and the period of the sheet, beside the sheet itself.
    EXPECT_EQ(account.column(QStringLiteral("Select EmployeeNo+'|'+Convert(varchar(10),StartDate,120)+'|'+"
                                            "Convert(varchar(10),OverDate,120) From KQtotal")),
              QStringList{"E1|2024-03-04|2024-03-08"});
    EXPECT_EQ(rows.recordCount(), 0) << "queried again: the summarised employee is left out";

    // Wednesday to Sunday overlaps the summarised period: nobody to fine twice.
    summary->dtBeginDate->setText(QStringLiteral("2024-03-06"));
    summary->dtEndDate->setText(QStringLiteral("2024-03-10"));
    summary->suiBtQuery->click();
    // The query runs from 6 to 10 March and the sheet covers 4 to 8 March. Three shared days are
    // enough to leave E1 out.
    EXPECT_EQ(rows.recordCount(), 0);
    // The week after is another period.
    summary->dtBeginDate->setText(QStringLiteral("2024-03-11"));
    summary->dtEndDate->setText(QStringLiteral("2024-03-15"));
    // SetUp filled the calendar only up to 10 March, so the query reports the missing calendar. It
    // is a notice and no stop: E1's row still appears.
    script.answer(ui::Answer::Ok, QStringLiteral("请先设置工作日历或排班！"));
    summary->suiBtQuery->click();
    EXPECT_EQ(rows.recordCount(), 1);

    // The un-audit removes the stamp and keeps Thursday's leave.
    request->bUnCheck->trigger();
    EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0) From HRAdjust Where OrderNo='" + orderNo + "'").toInt(), 0);
    // The counts stay as the audit left them, since the un-audit takes back the stamp and not the
    // punch record.
    EXPECT_EQ(counts(Mon, Fri), (Counts{1, 1, 1, 3}));
    EXPECT_TRUE(script.allUsed());
}

// The load finds Thursday without a morning punch. When the record has one by the time of the
// audit, granting the leave would rest on an outdated state, so the whole audit is refused.
TEST_F(WeekFixture, AnAuditRefusesWhenAPunchCameBetweenTheLoadAndTheAudit)
{
    punchTheWeek();
    auto* request = open<attendance::TfrmHRAdjust>();
    const QString orderNo = requestThursdayLeave(*this, request);
    // The employee punches Thursday's morning late, after the request was loaded.
    account.exec(QStringLiteral("Update HRMarkCard Set MarkOnTime='2024-03-07 10:00:00' Where NowDate='2024-03-07'"));
    script.answer(ui::Answer::Ok, QStringLiteral("该单据已被其他用户修改，请刷新后再操作。"));
    request->bCheck->trigger();
    expectChangedRefusal(script);
    EXPECT_EQ(account.scalar("Select IsNull(CheckFlag,0) From HRAdjust Where OrderNo='" + orderNo + "'").toInt(), 0);
    // Both halves matter: the late punch is still there and the leave was not ticked.
    EXPECT_EQ(account.column(QStringLiteral("Select Convert(varchar(19),MarkOnTime,120)+'|'+Convert(varchar(10),"
                                            "IsNull(OnIsLeave,0)) From HRMarkCard Where NowDate='2024-03-07'")),
              QStringList{"2024-03-07 10:00:00|0"})
        << "the punch stays as it was";
    EXPECT_TRUE(script.allUsed());
}

// The checks come one at a time, and each step removes the reason for the last refusal so that the
// next one shows: new state, employee, dates, calendar, remark, lines.
TEST_F(WeekFixture, TheRequestRefusesWhatItCannotSave)
{
    auto* request = open<attendance::TfrmHRAdjust>();
    script.answer(ui::Answer::Ok, QStringLiteral("只有新增状态下才能执行此操作！"));
    // The form has just been opened and is not in a new document, so the load is refused before it
    // looks at the employee.
    request->SpeedButton1->click();
    request->bAdd->trigger();
    script.answer(ui::Answer::Ok, QStringLiteral("请先选择员工！ "));
    request->SpeedButton1->click();
    db::DataSet& master = *request->dtsMain;
    master.edit();
    pickEmployee(request);
    master.post();
    script.answer(ui::Answer::Ok, QStringLiteral("请选择开始日期与结束日期！"));
    request->SpeedButton1->click();
    // A range of rest days: the message, and the records there are still load (none).
    request->dtBeginDate->setDateOrNull(Sat);
    request->dtEndDate->setDateOrNull(Sun);
    // The message does not stop the load. It runs on and finds no record for the weekend.
    script.answer(ui::Answer::Ok, QStringLiteral("请先设置工作日历或排班！"));
    request->SpeedButton1->click();
    EXPECT_EQ(request->dtsDetail->recordCount(), 0);
    script.answer(ui::Answer::Ok, QStringLiteral("备注说明不能为空！ "));
    request->bSave->trigger();
    master.edit();
    master.fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("调休"));
    master.post();
    script.answer(ui::Answer::Ok, QStringLiteral("单据明细不能为空！ "));
    request->bSave->trigger();
    // After two refused saves no request header may be left in the table.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From HRAdjust")).toInt(), 0);
    EXPECT_TRUE(script.allUsed());
}

// The first line is valid and the second fails, so the test shows that the sheet, its lines, the
// KQtotal row and the document number are undone together.
TEST_F(WeekFixture, ASummaryFailingOnItsSecondLineLeavesNothing)
{
    // The counter row is read as one string, with nulls made visible, so a change in its number,
    // date or count would show.
    const auto counter = [this] {
        return account.column(QStringLiteral("Select Convert(varchar(20),IsNull(OrderNo,0))+'|'+IsNull(Convert(varchar(19),"
                                             "BillDate,120),'-')+'|'+Convert(varchar(20),IsNull(BillCount,0)) From JBBill "
                                             "Where BillName='GZKQOrder'"));
    };
    const QStringList before = counter();
    // The second line names an employee that does not exist.
    const std::vector<attendance::SummaryRow> rows = {{QStringLiteral("E1"), 1, 1, 1, 3}, {QStringLiteral("NOBODY"), 1, 0, 0, 0}};
    // The dereference relies on the parameters SetUp saved; the result is read once and serves
    // both calls below.
    const attendance::FineRates rates = *attendance::ReadFineRates(c());
    // The transaction belongs to the caller: CreateWageSheet throws, and the helper around it has
    // to undo what was written for E1.
    EXPECT_ANY_THROW(testing_support::inTransaction(c(), [&] { attendance::CreateWageSheet(c(), rows, Mon, Fri, rates); }));
    for (const char* table : {"GZKQOrder", "GZKQOrderDetail", "KQtotal"})
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(table))).toInt(), 0) << table;
    EXPECT_EQ(counter(), before) << "the document counter is as it was";

    // Half days multiply as they stand.
    testing_support::inTransaction(c(), [&] {
        // The four numbers after the employee are late, early, leave and absence, so this row is
        // three half days of leave.
        attendance::CreateWageSheet(c(), {{QStringLiteral("E1"), 0, 0, 3, 0}}, Mon, Fri, rates);
    });
    // Three half days at 20 each give 60. The factor is the count of half days, not of whole days.
    // The read also relies on the failed sheet being gone, since it expects one detail row.
    EXPECT_EQ(account.scalar(QStringLiteral("Select LeaveAmerce From GZKQOrderDetail")).toDouble(), 60.0);
}

// The request's ledger is the punch records: what each action leaves in them.
TEST_F(WeekFixture, TheRequestsLedgerIsThePunchRecords)
{
    punchTheWeek();
    // Each line holds the date, the morning punch and the morning leave flag. The evening punch is
    // left out, as the request changes only Thursday morning.
    const auto ledger = [this] {
        return account.column(QStringLiteral("Select Convert(varchar(10),NowDate,120)+' '+IsNull(Convert(varchar(8),MarkOnTime,108),'-')"
                                             "+' '+Convert(varchar(10),IsNull(OnIsLeave,0)) From HRMarkCard Order By NowDate"));
    };
    auto* request = open<attendance::TfrmHRAdjust>();
    const QString orderNo = requestThursdayLeave(*this, request);
    // This state, taken after the save, is the base for every later comparison.
    const QStringList loaded = ledger();
    EXPECT_EQ(loaded.size(), 5) << "the load completed Wednesday";
    EXPECT_TRUE(loaded.contains(QStringLiteral("2024-03-07 - 0"))) << "saved: nothing written";
    request->bCheck->trigger();
    QStringList audited = loaded;
    // The expected state is the loaded one with Thursday's flag turned from 0 to 1, so the
    // comparison also proves that the other four days were not touched.
    audited.replaceInStrings(QStringLiteral("2024-03-07 - 0"), QStringLiteral("2024-03-07 - 1"));
    EXPECT_EQ(ledger(), audited);
    request->bUnCheck->trigger();
    EXPECT_EQ(ledger(), audited) << "the un-audit keeps what the audit wrote";
    // Audited again, it writes the same once more.
    request->bCheck->trigger();
    // The second audit is accepted although the record already carries the leave from the first
    // one.
    EXPECT_EQ(account.scalar("Select CheckFlag From HRAdjust Where OrderNo='" + orderNo + "'").toInt(), 1);
    EXPECT_EQ(ledger(), audited);
    // The request is un-audited again before the delete, so the delete meets a request without a
    // stamp.
    request->bUnCheck->trigger();
    // The delete asks for confirmation, and the answer must be queued before the action is
    // triggered.
    script.answer(ui::Answer::Yes);
    request->bDeleteOrder->trigger();
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From HRAdjust")).toInt(), 0);
    // The lines go together with the header, and none stays behind without its request.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From HRAdjustDetail")).toInt(), 0);
    EXPECT_EQ(ledger(), audited) << "the delete leaves the punch records";
    EXPECT_TRUE(script.allUsed());
}
