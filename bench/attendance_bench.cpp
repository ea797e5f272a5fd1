// Attendance over a month of 1,000 attendance employees (every day of March
// 2024 a working day, a punch record per employee and day): the attendance
// wage summary's 查 询 (the completion of the punch records finding nothing
// to add, then the counts of its template), the same with a tenth of the
// records missing (the completion adds them back), a calendar save of a
// whole year rebuilding the rosters of the 1,000 employees, and one punch.
// The plain side does the same reads, counts and inserts with statements
// prepared once, on a connection of its own to the account's file.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "Results.h"
#include "common/SqlTemplates.h"
#include "payroll/attendance/Attendance.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Times the attendance work of the account through the application's layer and again with plain
// SQLite statements, then holds both sides to the same row counts. One shared account feeds all of
// it: settings and employees come first, then the calendar, the rosters built from it, and the
// punch records built from the rosters, and that order cannot be changed because each step reads
// the one before. The missing-record cases delete records in a paused stretch and let the timed
// completion put them back. The calendar and punch cases work in 2025, so they leave the punch
// records of March 2024 alone.
constexpr int Employees = 1000;
const QDate First(2024, 3, 1);
// The last day is included, so the month is First.daysTo(Last) + 1 = 31 days. The plain statements
// and checkCompleted spell the same two dates out in their SQL text, so a change here has to be
// made there as well.
const QDate Last(2024, 3, 31);

using bench::check;
using bench::Plain;
using bench::stepDone;

// Pads to five digits: 1 gives E00001 and 1000 gives E01000. The punch benchmark names E00001
// literally and so relies on this form.
QByteArray employee(int n)
{
    return "E" + QByteArray::number(n).rightJustified(5, '0');
}

struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;

    bool existed = false;

    Account()
    {
        existed = bench::keptDatabase(account.connection(), QStringLiteral("attendance-1000-1"), [this] { fill(); },
                                      bench::KeptAccount::Copied);
    }

    // Written once, by the first process; every process then starts from a copy of it.
    void fill()
    {
        // The limits written here are what the rosters copy later: five minutes' grace in the
        // morning, ten in the evening, and absence counted from 09:00 or up to 16:00. They have to
        // be in place before RebuildRosters runs.
        db::Connection& c = account.connection();
        c.execute(QStringLiteral("Update JBHRSysSet Set OnDutyTime='1900-01-01 08:00:00',OffDutyTime='1900-01-01 17:00:00',"
                                 "LateOnDuty=5,BeforeOffDuty=10,AbsentAfter='1900-01-01 09:00:00',"
                                 "AbsentBefore='1900-01-01 16:00:00',LaterAmerce=10,AheadAmerce=5,AwayAmerce=50,LeaveAmerce=20"));
        sqlite3* h = c.handle();
        // The employees go in through the raw handle in a transaction of their own. It must be
        // committed before c.beginTrans() below, because both use the same connection and SQLite
        // does not nest BEGIN.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        {
            Plain p{h, {}};
            // One bound text serves as number, code and name alike. IsKq=1 with StopFlag=0 is what
            // the queries of both sides select on, so all 1,000 employees take part.
            sqlite3_stmt* add = p.prepare("INSERT INTO JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,IsKq,StopFlag) "
                                          "VALUES(?1,?1,?1,1,0)");
            for (int n = 1; n <= Employees; ++n) {
                const QByteArray e = employee(n);
                sqlite3_bind_text(add, 1, e.constData(), int(e.size()), SQLITE_TRANSIENT);
                stepDone(add, h);
            }
        }
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        c.beginTrans();
        // The value 0 marks a working day, as the filters on IsWork=0 further down show. The
        // calendar is written before the rosters are rebuilt, since a roster row exists per
        // calendar date and employee.
        for (QDate d = First; d <= Last; d = d.addDays(1))
            attendance::SetWorkDate(c, d, 0);
        attendance::RebuildRosters(c);
        c.commitTrans();
        // Creates the records that the update after it fills in, so it has to come first. The
        // remainders then spread the punches from 0 to 12 minutes after the start and 0 to 16
        // minutes before the end: record 19 comes 6 minutes late (19%13) and leaves 2 minutes
        // early (19%17).
        attendance::FillMissingPunches(c, First, Last, {});
        // Everybody punched: on time, a few late or early.
        c.execute(QStringLiteral("Update HRMarkCard Set MarkOnTime=DateAdd(minute,MarkCardID%13,OnDutyTime),"
                                 "MarkOffTime=DateAdd(minute,-(MarkCardID%17),OffDutyTime)"));
    }

    // Takes every tenth punch record away (not timed).
    static constexpr const char* DropATenth = "DELETE FROM HRMarkCard WHERE MarkCardID%10=3";
    // Picks records by their number (3, 13, 23 and so on), so the gaps are spread over employees
    // and days instead of emptying whole employees. The plain side runs the same text through its
    // own connection.
    void dropATenth() { account.connection().execute(QString::fromLatin1(DropATenth)); }
};

// Every employee has a punch record for each day of the month once the
// completion ran, whatever was missing before.
void checkCompleted(benchmark::State& state, Account& a)
{
    // daysTo gives 30, so the wanted count is 1000 * 30 + 1000 = 31,000. The distinct count is
    // needed beside it: one employee with doubled records and another with none would still add up
    // to 31,000.
    bench::expectRow(state, a.account.connection(),
                     QStringLiteral("Select Count(*),Count(Distinct EmployeeNo) From HRMarkCard "
                                    "Where NowDate>='2024-03-01' And NowDate<='2024-03-31'"),
                     {{"punch records", double(Employees) * First.daysTo(Last) + Employees}, {"employees punched", Employees}});
}

// The window's 查 询: the completion, then the counts of its template, every row read.
void query(benchmark::State& state, bool missing)
{
    Account& a = Account::instance();
    db::Connection& c = a.account.connection();
    // The template is read and filled in once, before the timed loop. The condition 1=1 holds for
    // every row and so narrows nothing.
    const QString sql = common::FormatTemplate(*common::GetModuleSql(c, QStringLiteral("SqlQryKQTotal")), QStringLiteral(" 1=1 "));
    for (auto _ : state) {
        if (missing) {
            state.PauseTiming();
            a.dropATenth();
            state.ResumeTiming();
        }
        // Runs before the data set is opened so that the counts already include the records it
        // adds. Without missing records it still has to establish that nothing is to be added, and
        // that search is part of the measured time.
        attendance::FillMissingPunches(c, First, Last, {});
        // A new data set each round, so opening the statement and binding its dates are measured
        // every time, not just the reading.
        db::DataSet rows(&c);
        rows.setLockType(db::LockType::BatchOptimistic);
        rows.setCommandText(sql);
        rows.parameters().set(QStringLiteral("BeginDate"), First);
        rows.parameters().set(QStringLiteral("EndDate"), Last);
        rows.open();
        rows.fetchAll();
        // One row per employee is wanted, after fetchAll has read them all. SkipWithError does not
        // leave the loop by itself, hence the return, which also passes over checkCompleted.
        if (rows.recordCount() != Employees) {
            state.SkipWithError("not every employee counted");
            return;
        }
    }
    checkCompleted(state, a);
}

// Works the completion out by hand: list the employees, probe each for a working day, insert a
// record for each roster day that lacks one, then read the counts. The statements are prepared
// before the loop, so only binding, stepping and resetting are timed.
void plainQuery(benchmark::State& state, bool missing)
{
    Account& a = Account::instance();
    const bench::PlainSqlite own(a.account.connection().handle());
    // Declared after own, so it is destroyed before the connection whose handle it uses.
    Plain p{own.handle(), {}};
    sqlite3* h = p.h;
    sqlite3_stmt* employees = p.prepare("SELECT EmployeeNo FROM JBEmployee WHERE IFNULL(StopFlag,0)=0 AND IFNULL(IsKq,0)=1");
    // Only asks whether the employee has any working day in the month, and LIMIT 1 stops at the
    // first. Employees without one skip the costlier statement below.
    sqlite3_stmt* probe = p.prepare("SELECT 1 FROM JBPBSet WHERE EmployeeNo=?1 AND WorkDate>='2024-03-01' AND "
                                    "WorkDate<='2024-03-31' AND IFNULL(IsWork,0)=0 LIMIT 1");
    // Gives the working days that have no punch record yet. The date range inside the subquery
    // also keeps NULL dates out, which would otherwise make NOT IN reject every day. The order of
    // the seven columns matters, as they are bound by position to parameters 2 to 8 of the insert.
    sqlite3_stmt* days = p.prepare(
        "SELECT WorkDate,OnDutyTime,OffDutyTime,AbsentAfter,AbsentBefore,LateOnDuty,BeforeOffDuty FROM JBPBSet "
        "WHERE EmployeeNo=?1 AND WorkDate>='2024-03-01' AND WorkDate<='2024-03-31' AND IFNULL(IsWork,0)=0 AND "
        "WorkDate NOT IN (SELECT NowDate FROM HRMarkCard WHERE EmployeeNo=?1 AND NowDate>='2024-03-01' AND NowDate<='2024-03-31')");
    // Joins the roster's date to the time part of each limit. Character 12 is where the time
    // starts, so 1900-01-01 08:00:00 on 2024-03-01 becomes 2024-03-01 08:00:00. A NULL absence
    // limit becomes the end or the start of the day, so that no punch falls beyond it.
    sqlite3_stmt* insert = p.prepare(
        "INSERT INTO HRMarkCard(EmployeeNo,NowDate,OnDutyTime,OffDutyTime,AbsentAfTime,AbsentBeTime,LateOnDuty,BeforeOffDuty) "
        "VALUES(?1,?2,?2||' '||substr(?3,12),?2||' '||substr(?4,12),?2||' '||IFNULL(substr(?5,12),'23:59:59'),"
        "?2||' '||IFNULL(substr(?6,12),'00:00:00'),?7,?8)");
    // The left join and IFNULL keep employees without any record, with zeros. Grace is compared in
    // seconds: 6 minutes late is 360, more than 5 * 60 = 300, and counts. The last sum looks at
    // morning and evening separately, so one day can add two. NOT EXISTS leaves out employees with
    // a KQtotal period that overlaps the month, even by a single day.
    sqlite3_stmt* counts = p.prepare(
        "SELECT b.EmployeeNo,b.EmployeeCode,b.EmployeeName,IFNULL(c.CD,0),IFNULL(c.ZT,0),IFNULL(c.QJ,0),IFNULL(c.KG,0) "
        "FROM JBEmployee b LEFT JOIN (SELECT EmployeeNo,"
        "SUM(CASE WHEN IFNULL(OnIsLeave,0)=0 AND MarkOnTime IS NOT NULL AND "
        "(julianday(MarkOnTime)-julianday(OnDutyTime))*86400>IFNULL(LateOnDuty,0)*60 AND AbsentAfTime>MarkOnTime THEN 1 ELSE 0 END) CD,"
        "SUM(CASE WHEN IFNULL(OffIsLeave,0)=0 AND MarkOffTime IS NOT NULL AND "
        "(julianday(OffDutyTime)-julianday(MarkOffTime))*86400>IFNULL(BeforeOffDuty,0)*60 AND MarkOffTime>AbsentBeTime THEN 1 ELSE 0 END) ZT,"
        "SUM(IFNULL(OnIsLeave,0)+IFNULL(OffIsLeave,0)) QJ,"
        "SUM(CASE WHEN IFNULL(OnIsLeave,0)=0 AND (MarkOnTime IS NULL OR MarkOnTime>AbsentAfTime) THEN 1 ELSE 0 END+"
        "CASE WHEN IFNULL(OffIsLeave,0)=0 AND (MarkOffTime IS NULL OR MarkOffTime<AbsentBeTime) THEN 1 ELSE 0 END) KG "
        "FROM HRMarkCard WHERE NowDate>='2024-03-01' AND NowDate<='2024-03-31' GROUP BY EmployeeNo) c "
        "ON b.EmployeeNo=c.EmployeeNo WHERE IFNULL(b.IsKq,0)=1 AND IFNULL(b.StopFlag,0)=0 AND NOT EXISTS "
        "(SELECT 1 FROM KQtotal k WHERE k.EmployeeNo=b.EmployeeNo AND k.StartDate<='2024-03-31' AND k.OverDate>='2024-03-01')");
    for (auto _ : state) {
        if (missing) {   // through this side's own connection, whose cache stays its own
            state.PauseTiming();
            check(sqlite3_exec(h, Account::DropATenth, nullptr, nullptr, nullptr), h);
            state.ResumeTiming();
        }
        // The list is read to its end and its statement reset before the transaction begins, so no
        // open read is carried into the writing.
        std::vector<QByteArray> all;
        while (sqlite3_step(employees) == SQLITE_ROW)
            all.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(employees, 0)));
        sqlite3_reset(employees);
        // Takes the write lock at the start, not at the first insert, so the probes and the
        // inserts run under one lock. One commit covers all the inserted records.
        check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        for (const QByteArray& e : all) {
            sqlite3_bind_text(probe, 1, e.constData(), int(e.size()), SQLITE_TRANSIENT);
            const bool working = sqlite3_step(probe) == SQLITE_ROW;
            sqlite3_reset(probe);
            if (working) {
                sqlite3_bind_text(days, 1, e.constData(), int(e.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(days) == SQLITE_ROW) {
                    sqlite3_bind_text(insert, 1, e.constData(), int(e.size()), SQLITE_TRANSIENT);
                    // Columns 0 to 6 go to parameters 2 to 8, with parameter 1 already holding the
                    // employee. Binding the value itself keeps its type, and a NULL limit stays
                    // NULL for the IFNULL in the insert.
                    for (int col = 0; col < 7; ++col)
                        sqlite3_bind_value(insert, col + 2, sqlite3_column_value(days, col));
                    stepDone(insert, h);
                }
                sqlite3_reset(days);
            }
        }
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        int rows = 0;
        while (sqlite3_step(counts) == SQLITE_ROW) {
            for (int col = 0; col < 7; ++col)
                benchmark::DoNotOptimize(sqlite3_column_value(counts, col));
            ++rows;
        }
        sqlite3_reset(counts);
        if (rows != Employees) {
            state.SkipWithError("not every employee counted");
            return;
        }
    }
    checkCompleted(state, a);
}

// The registration takes a function of the state alone, so these four fix the missing flag for
// each side.
void summaryQuery(benchmark::State& state) { query(state, false); }
void summaryQueryMissing(benchmark::State& state) { query(state, true); }
void plainSummaryQuery(benchmark::State& state) { plainQuery(state, false); }
void plainSummaryQueryMissing(benchmark::State& state) { plainQuery(state, true); }
// The constants exist for their initializers, which register the benchmarks before main runs.
// 1000x31 in the names stands for employees by days.
[[maybe_unused]] const bool q1 = bench::firstInProcessAndWarm("BM_WageSummaryQuery1000x31", summaryQuery);
[[maybe_unused]] const bool q2 = bench::firstInProcessAndWarm("BM_PlainSqliteWageSummaryQuery1000x31", plainSummaryQuery);
[[maybe_unused]] const bool q3 = bench::firstInProcessAndWarm("BM_WageSummaryQuery1000x31TenthMissing", summaryQueryMissing);
[[maybe_unused]] const bool q4 =
    bench::firstInProcessAndWarm("BM_PlainSqliteWageSummaryQuery1000x31TenthMissing", plainSummaryQueryMissing);

// The calendar of 2025 as saved, weekends its days off, and the roster of
// every attendance employee on each of its days.
void checkCalendar(benchmark::State& state)
{
    // Qt numbers Saturday 6 and Sunday 7. 2025 has 104 such days, so 104,000 roster days off are
    // wanted among 365,000 rosters.
    int daysOff = 0;
    for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1))
        daysOff += d.dayOfWeek() >= 6;
    db::Connection& c = Account::instance().account.connection();
    // The rosters are compared only when the calendar was right, so the message names the first
    // figure that went wrong.
    bench::expectRow(state, c,
                     QStringLiteral("Select Count(*),Sum(IsWork) From JBWorkDate Where WorkDate>='2025-01-01' And WorkDate<'2026-01-01'"),
                     {{"calendar days", 365}, {"days off", daysOff}}) &&
        bench::expectRow(state, c,
                         QStringLiteral("Select Count(*),Sum(IsWork) From JBPBSet Where WorkDate>='2025-01-01' And WorkDate<'2026-01-01'"),
                         {{"roster days", 365.0 * Employees}, {"roster days off", double(daysOff) * Employees}});
}

// 确定 of the work calendar with 全年设置: every day of 2025 written, then
// the rosters of every calendar date rebuilt, in one transaction.
void calendarSave(benchmark::State& state)
{
    // Each round saves the same year over the last one, so the first round on an account creates
    // the rosters of 2025 and later ones meet rosters that already exist.
    db::Connection& c = Account::instance().account.connection();
    for (auto _ : state) {
        c.beginTrans();
        for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1))
            attendance::SetWorkDate(c, d, d.dayOfWeek() >= 6 ? 1 : 0);
        attendance::RebuildRosters(c);
        c.commitTrans();
    }
    checkCalendar(state);
}

void plainCalendarSave(benchmark::State& state)
{
    const bench::PlainSqlite own(Account::instance().account.connection().handle());
    Plain p{own.handle(), {}};
    sqlite3* h = p.h;
    // Deleting before inserting leaves one row per date however often the year is saved.
    sqlite3_stmt* drop = p.prepare("DELETE FROM JBWorkDate WHERE WorkDate=?1");
    sqlite3_stmt* write = p.prepare("INSERT INTO JBWorkDate(WorkDate,IsWork) VALUES(?1,?2)");
    // Takes away the rosters of employees who are not attendance employees. Rows with IsPbSet set
    // are spared here and in the update.
    sqlite3_stmt* clear = p.prepare("DELETE FROM JBPBSet WHERE IFNULL(IsPbSet,0)=0 AND WorkDate IN (SELECT WorkDate FROM "
                                    "JBWorkDate) AND EmployeeNo NOT IN (SELECT EmployeeNo FROM JBEmployee WHERE IFNULL(IsKq,0)=1)");
    // Rewrites only rows that differ from the calendar or the settings, so an unchanged save
    // updates nothing. IS NOT is used for the limits because it also compares NULLs, where <>
    // would give NULL and miss the change.
    sqlite3_stmt* update = p.prepare(
        "UPDATE JBPBSet SET IsWork=(SELECT IFNULL(w.IsWork,0) FROM JBWorkDate w WHERE w.WorkDate=JBPBSet.WorkDate),"
        "OnDutyTime=s.OnDutyTime,OffDutyTime=s.OffDutyTime,LateOnDuty=s.LateOnDuty,BeforeOffDuty=s.BeforeOffDuty,"
        "AbsentAfter=s.AbsentAfter,AbsentBefore=s.AbsentBefore,LaterAmerce=s.LaterAmerce,AheadAmerce=s.AheadAmerce,"
        "AwayAmerce=s.AwayAmerce,LeaveAmerce=s.LeaveAmerce FROM (SELECT * FROM JBHRSysSet LIMIT 1) s "
        "WHERE IFNULL(IsPbSet,0)=0 AND WorkDate IN (SELECT WorkDate FROM JBWorkDate) AND (IFNULL(JBPBSet.IsWork,0)<>"
        "(SELECT IFNULL(w.IsWork,0) FROM JBWorkDate w WHERE w.WorkDate=JBPBSet.WorkDate) OR JBPBSet.OnDutyTime IS NOT s.OnDutyTime "
        "OR JBPBSet.OffDutyTime IS NOT s.OffDutyTime OR JBPBSet.LateOnDuty IS NOT s.LateOnDuty OR JBPBSet.BeforeOffDuty IS NOT "
        "s.BeforeOffDuty OR JBPBSet.AbsentAfter IS NOT s.AbsentAfter OR JBPBSet.AbsentBefore IS NOT s.AbsentBefore OR "
        "JBPBSet.LaterAmerce IS NOT s.LaterAmerce OR JBPBSet.AheadAmerce IS NOT s.AheadAmerce OR JBPBSet.AwayAmerce IS NOT "
        "s.AwayAmerce OR JBPBSet.LeaveAmerce IS NOT s.LeaveAmerce)");
    // Adds a roster for each pair of date and attendance employee that has none. Rows with IsPbSet
    // set count as present too, so they get no second row beside them.
    sqlite3_stmt* rebuild = p.prepare(
        "INSERT INTO JBPBSet(WorkDate,EmployeeNo,IsWork,IsPbSet,OnDutyTime,OffDutyTime,LateOnDuty,BeforeOffDuty,AbsentAfter,"
        "AbsentBefore,LaterAmerce,AheadAmerce,AwayAmerce,LeaveAmerce) SELECT w.WorkDate,e.EmployeeNo,IFNULL(w.IsWork,0),0,"
        "s.OnDutyTime,s.OffDutyTime,s.LateOnDuty,s.BeforeOffDuty,s.AbsentAfter,s.AbsentBefore,s.LaterAmerce,s.AheadAmerce,"
        "s.AwayAmerce,s.LeaveAmerce FROM JBWorkDate w JOIN JBEmployee e ON IFNULL(e.IsKq,0)=1 JOIN (SELECT * FROM JBHRSysSet "
        "LIMIT 1) s WHERE NOT EXISTS (SELECT 1 FROM JBPBSet p WHERE p.EmployeeNo=e.EmployeeNo AND p.WorkDate=w.WorkDate)");
    for (auto _ : state) {
        check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        for (QDate d(2025, 1, 1); d.year() == 2025; d = d.addDays(1)) {
            const QByteArray day = d.toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
            sqlite3_bind_text(drop, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            stepDone(drop, h);
            sqlite3_bind_text(write, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(write, 2, d.dayOfWeek() >= 6 ? 1 : 0);
            stepDone(write, h);
        }
        // These three read JBWorkDate and so must follow the loop that writes it. The insert comes
        // last, which spares its new rows the comparison in the update.
        stepDone(clear, h);
        stepDone(update, h);
        stepDone(rebuild, h);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }
    checkCalendar(state);
}
[[maybe_unused]] const bool c1 = bench::firstInProcessAndWarm("BM_CalendarSaveYear1000Employees", calendarSave);
[[maybe_unused]] const bool c2 = bench::firstInProcessAndWarm("BM_PlainSqliteCalendarSaveYear1000Employees", plainCalendarSave);

// One punch: the checks of the window and the record in its transaction.
void punch(benchmark::State& state)
{
    // 5 March 2025 is a Wednesday, so the day set up here agrees with what the calendar save
    // writes. Setting it up again lets this benchmark run without the calendar one before it.
    db::Connection& c = Account::instance().account.connection();
    const QString e = QStringLiteral("E00001");
    const QDate day(2025, 3, 5);
    // The day is a working day of the calendar with its rosters, as the
    // calendar save writes it (not timed).
    c.beginTrans();
    attendance::SetWorkDate(c, day, 0);
    attendance::RebuildRosters(c);
    c.commitTrans();
    for (auto _ : state) {
        state.PauseTiming();
        // Takes back the punch of the round before; otherwise HasPunched would refuse every round
        // after the first.
        c.execute(QStringLiteral("Delete From HRMarkCard Where EmployeeNo='E00001' And NowDate='2025-03-05'"));
        state.ResumeTiming();
        // The employee is tested first because the other two checks read it. An empty text from
        // CheckRosterDay means no objection, and the same true goes to HasPunched and RecordPunch
        // so that both mean the same punch.
        const auto found = attendance::FindEmployeeByCode(c, e);
        if (!found || !attendance::CheckRosterDay(c, found->employeeNo, day).isEmpty()
            || attendance::HasPunched(c, found->employeeNo, day, true)) {
            state.SkipWithError("refused");
            break;
        }
        c.beginTrans();
        attendance::RecordPunch(c, found->employeeNo, day, true);
        c.commitTrans();
    }
}
[[maybe_unused]] const bool p1 = bench::firstInProcessAndWarm("BM_OnePunch", punch);

} // namespace

// The release of the shared account is handed to the runner as a callback. The benchmarks ask for
// the account inside their own bodies, so none is built during the registration before main.
int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
