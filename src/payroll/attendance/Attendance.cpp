/*
 * Turns the work calendar and the attendance parameters into roster rows, and roster rows into
 * punch records. RebuildRosters and PushParametersIntoRosters feed the roster and pass over rows
 * marked IsPbSet 1, which WriteSpecialRoster makes. RecordPunch and FillMissingPunches copy a
 * roster row's times into a new punch record, and later roster changes do not reach a record that
 * exists. SetWorkDate and SaveParameters change only their own tables, so the roster shows the
 * change after a rebuild or, for parameters, a push. All state is in the database; the functions
 * share nothing but the connection.
 */
#include "payroll/attendance/Attendance.h"

#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <stdexcept>
#include <vector>

namespace attendance {

namespace {

// The order is a contract: ReadParameters reads these columns by position, and the inserts of
// RebuildRosters and SaveParameters list their values in the same order. A column added or moved
// here must be changed there too.
const QString RosterColumns = QStringLiteral(
    "OnDutyTime,OffDutyTime,LateOnDuty,BeforeOffDuty,AbsentAfter,AbsentBefore,LaterAmerce,AheadAmerce,AwayAmerce,"
    "LeaveAmerce");


// Binds each value under its column name, so a statement that takes these parameters must name its
// placeholders after the columns. Callers add their own keys, such as WorkDate, to the same set.
void bindRosterValues(db::Parameters& params, const RosterValues& v)
{
    params.set(QStringLiteral("OnDutyTime"), v.OnDutyTime);
    params.set(QStringLiteral("OffDutyTime"), v.OffDutyTime);
    params.set(QStringLiteral("LateOnDuty"), v.LateOnDuty);
    params.set(QStringLiteral("BeforeOffDuty"), v.BeforeOffDuty);
    params.set(QStringLiteral("AbsentAfter"), v.AbsentAfter);
    params.set(QStringLiteral("AbsentBefore"), v.AbsentBefore);
    params.set(QStringLiteral("LaterAmerce"), v.LaterAmerce);
    params.set(QStringLiteral("AheadAmerce"), v.AheadAmerce);
    params.set(QStringLiteral("AwayAmerce"), v.AwayAmerce);
    params.set(QStringLiteral("LeaveAmerce"), v.LeaveAmerce);
}

// The punch record of a day made from a roster row's times.
struct DayRecord {
    // Read from the roster row's WorkDate; RecordPunch replaces it with the day it was asked for.
    QDate day;
    // Raw roster values, joined with the day only in bindRecord. recordOf fills them by position,
    // so their order must stay that of RecordSource.
    db::Value onDuty, offDuty, absentAfter, absentBefore, late, before;
};

// The names ending in 2 are the values to insert. RecordPunch binds the same employee and day
// again with a 1 for its existence test, in the same parameter set. A roster time of 08:30 on day
// 5 March is bound as 5 March 08:30:00, whatever date the roster stored with it.
void bindRecord(db::Parameters& params, const QString& employeeNo, const DayRecord& r)
{
    params.set(QStringLiteral("EmployeeNo2"), employeeNo);
    params.set(QStringLiteral("NowDate2"), r.day);
    params.set(QStringLiteral("OnDutyTime"), OnDay(r.day, r.onDuty, QTime(0, 0)));
    params.set(QStringLiteral("OffDutyTime"), OnDay(r.day, r.offDuty, QTime(0, 0)));
    // An empty upper limit has to fall at the end of the day; with midnight, as for the other
    // times, it would lie before the start of work.
    params.set(QStringLiteral("AbsentAfTime"), OnDay(r.day, r.absentAfter, QTime(23, 59, 59)));
    params.set(QStringLiteral("AbsentBeTime"), OnDay(r.day, r.absentBefore, QTime(0, 0)));
    params.set(QStringLiteral("LateOnDuty"), static_cast<int>(r.late.toInt()));
    params.set(QStringLiteral("BeforeOffDuty"), static_cast<int>(r.before.toInt()));
}

// Takes seven neighbouring columns, starting at `first`, in the order of RecordSource.
DayRecord recordOf(const db::Row& row, int first)
{
    return {row.value(first).toDateTime().date(), row.value(first + 1), row.value(first + 2), row.value(first + 3),
            row.value(first + 4), row.value(first + 5), row.value(first + 6)};
}

// AbsentAfter comes before AbsentBefore here as in DayRecord. Swapping them in one place would
// still compile and would exchange the two limits.
const QString RecordSource = QStringLiteral("WorkDate,OnDutyTime,OffDutyTime,AbsentAfter,AbsentBefore,LateOnDuty,BeforeOffDuty");

} // namespace

// ---- Calendar and rosters -------------------------------------------------------------------

void SetWorkDate(db::Connection& connection, const QDate& date, int isWork)
{
    db::Parameters params;
    params.set(QStringLiteral("WorkDate"), date);
    // Deleting first makes the call work for new and known dates alike and leaves one row per
    // date, which the subquery in RebuildRosters relies on.
    connection.execute(QStringLiteral("Delete From JBWorkDate Where WorkDate=:WorkDate"), &params);
    params.set(QStringLiteral("IsWork"), isWork);
    connection.execute(QStringLiteral("Insert InTo JBWorkDate (WorkDate,IsWork) VAlues(:WorkDate,:IsWork)"), &params);
}

std::optional<int> CalendarDay(db::Connection& connection, const QDate& date)
{
    db::Parameters params;
    params.set(QStringLiteral("WorkDate"), date);
    std::optional<int> kind;
    // A stored value other than 1 counts as a working day, so a 2 would be returned as 0. Without
    // a row the lambda never runs and the result stays empty.
    db::forEachRow(
        connection, QStringLiteral("Select IsWork From JBWorkDate Where WorkDate=:WorkDate"),
        [&](const db::Row& row) { kind = row.toInt(0) == 1 ? 1 : 0; }, &params);
    return kind;
}

// Works in three steps: delete, update, insert. Say A attends and B no longer does, and A has a
// row set by hand on the 1st and a calendar row on the 2nd. B's calendar rows go, A's row on the
// 2nd is brought up to date, the one on the 1st stays, and nothing is inserted for A on either
// date. Roster rows on dates outside the calendar are not touched.
void RebuildRosters(db::Connection& connection)
{
    // Every calendar date at once. Without parameters the calendar rows of
    // the dates go and none are made. Else a calendar row of an employee no
    // longer in attendance goes, the others take the date's kind and the
    // parameters in place, and each attendance employee (stopped ones too)
    // without a row of any kind on a date gets one. Rows set by hand stay.
    const QString calendarRows = QStringLiteral("IsNull(IsPbSet,0)=0 And WorkDate In (Select WorkDate From JBWorkDate)");
    // Only the existence of the parameters matters here; the statements below read the values from
    // JBHRSysSet themselves.
    if (!ReadParameters(connection)) {
        connection.execute(QStringLiteral("Delete From JBPBSet Where ") + calendarRows);
        return;
    }
    connection.execute(QStringLiteral("Delete From JBPBSet Where ") + calendarRows
                       + QStringLiteral(" And EmployeeNo Not In (Select EmployeeNo From JBEmployee Where IsNull(IsKq,0)=1)"));
    // Only the rows whose kind or values differ are written.
    const QString kind = QStringLiteral("(Select IsNull(w.IsWork,0) From JBWorkDate w Where w.WorkDate=JBPBSet.WorkDate)");
    // The subquery looks up the kind of the roster row's own date. It finds a row because
    // calendarRows limits the update to calendar dates, and it must not find two, or the statement
    // fails.
    QString set = QStringLiteral("IsWork=") + kind;
    QStringList same;
    for (const QString& column : RosterColumns.split(QLatin1Char(','))) {
        set += QStringLiteral(",%1=(Select Top 1 %1 From JBHRSysSet)").arg(column);
        // In SQL, NULL = NULL is not true, so two empty values need the second test to count as
        // equal. Without it, rows with an empty value would be written again on every rebuild.
        same << QStringLiteral("(s.%1=JBPBSet.%1 Or (s.%1 Is Null And JBPBSet.%1 Is Null))").arg(column);
    }
    // A row is written when its kind differs or when no parameter row agrees with it in all ten
    // columns. With equal kinds but LateOnDuty 5 in the roster and 10 in the parameters, Not
    // Exists holds and the row is updated.
    connection.execute(QStringLiteral("Update JBPBSet Set ") + set + QStringLiteral(" Where ") + calendarRows
                       + QStringLiteral(" And (IsNull(IsWork,0)<>") + kind
                       + QStringLiteral(" Or Not Exists (Select Top 1 s.SysID From JBHRSysSet s Where ")
                       + same.join(QStringLiteral(" And ")) + QStringLiteral("))"));
    // Pairs every calendar date with every attendance employee and keeps the pairs without a
    // roster row: 30 dates and 4 employees give 120 pairs, and if 119 have a row, one is inserted.
    // Not Exists ignores IsPbSet, so a row set by hand also blocks a calendar row.
    connection.execute(QStringLiteral(
        "Insert InTo JBPBSet (WorkDate,EmployeeNo,IsWork,IsPbSet,%1) "
        "Select w.WorkDate,e.EmployeeNo,IsNull(w.IsWork,0),0,s.OnDutyTime,s.OffDutyTime,s.LateOnDuty,s.BeforeOffDuty,"
        "s.AbsentAfter,s.AbsentBefore,s.LaterAmerce,s.AheadAmerce,s.AwayAmerce,s.LeaveAmerce "
        "From JBWorkDate w Inner Join JBEmployee e On IsNull(e.IsKq,0)=1 "
        "Inner Join (Select Top 1 * From JBHRSysSet) s On 1=1 "
        "Where Not Exists (Select p.EmployeeNo From JBPBSet p Where p.EmployeeNo=e.EmployeeNo And p.WorkDate=w.WorkDate)")
                           .arg(RosterColumns));
}

std::optional<RosterValues> ReadParameters(db::Connection& connection)
{
    std::optional<RosterValues> values;
    db::forEachRow(connection, QStringLiteral("Select Top 1 %1 From JBHRSysSet").arg(RosterColumns),
                   [&](const db::Row& row) {
                       // Filled by position. All members have the same type, so the compiler would
                       // not notice two swapped columns.
                       values = RosterValues{row.value(0), row.value(1), row.value(2), row.value(3), row.value(4),
                                             row.value(5), row.value(6), row.value(7), row.value(8), row.value(9)};
                   });
    return values;
}

void SaveParameters(db::Connection& connection, const RosterValues& values)
{
    db::Parameters params;
    bindRosterValues(params, values);
    const QString set = QStringLiteral(
        "OnDutyTime=:OnDutyTime,OffDutyTime=:OffDutyTime,LateOnDuty=:LateOnDuty,BeforeOffDuty=:BeforeOffDuty,"
        "AbsentAfter=:AbsentAfter,AbsentBefore=:AbsentBefore,LaterAmerce=:LaterAmerce,AheadAmerce=:AheadAmerce,"
        "AwayAmerce=:AwayAmerce,LeaveAmerce=:LeaveAmerce");
    // The update has no Where, so a count of 0 means that the table is empty and the row must be
    // inserted. Both statements use the same ten placeholders and can share the parameters.
    if (connection.execute(QStringLiteral("Update JBHRSysSet Set ") + set, &params) == 0)
        connection.execute(QStringLiteral("Insert Into JBHRSysSet (SysID,%1) Values(1,:OnDutyTime,:OffDutyTime,"
                                          ":LateOnDuty,:BeforeOffDuty,:AbsentAfter,:AbsentBefore,:LaterAmerce,"
                                          ":AheadAmerce,:AwayAmerce,:LeaveAmerce)")
                               .arg(RosterColumns),
                           &params);
}

// Unlike RebuildRosters, this reaches calendar rows on any date, even one no longer in the
// calendar. It neither changes IsWork nor adds or removes rows.
void PushParametersIntoRosters(db::Connection& connection)
{
    const std::optional<RosterValues> values = ReadParameters(connection);
    // Without parameters the roster stays as it is, whereas RebuildRosters would delete the
    // calendar rows.
    if (!values)
        return;
    db::Parameters params;
    bindRosterValues(params, *values);
    connection.execute(
        QStringLiteral("Update JBPBSet Set OnDutyTime=:OnDutyTime,OffDutyTime=:OffDutyTime,LateOnDuty=:LateOnDuty, "
                       "BeforeOffDuty=:BeforeOffDuty,AbsentAfter=:AbsentAfter,AbsentBefore=:AbsentBefore,"
                       "LaterAmerce=:LaterAmerce,AheadAmerce=:AheadAmerce,AwayAmerce=:AwayAmerce,"
                       "LeaveAmerce=:LeaveAmerce  Where IsNull(IsPbSet,0)=0"),
        &params);
}

// Sets failedField only on a refusal, 0 for AbsentAfter and 1 for AbsentBefore, so a caller can
// tell which value to correct. When the values pass, it is left unchanged.
QString RefuseRosterTimes(const RosterValues& values, int* failedField)
{
    // Compared as the stored date-times, so an empty AbsentAfter is refused.
    const QDateTime onDuty = values.OnDutyTime.toDateTime();
    const QDateTime absentAfter = values.AbsentAfter.toDateTime();
    // Equal times are refused as well: with work starting at 08:30, a limit of 08:30 fails and
    // 09:00 on the same date passes.
    if (values.AbsentAfter.isNull() || !(onDuty < absentAfter)) {
        if (failedField)
            *failedField = 0;
        return QStringLiteral("上班旷工时间不能小于上班时间，请重新设置！");
    }
    // This limit may be empty. When set it must lie strictly before the end of work: for 17:30, a
    // limit of 17:00 passes and 17:30 does not.
    if (!values.AbsentBefore.isNull() && !(values.OffDutyTime.toDateTime() > values.AbsentBefore.toDateTime())) {
        if (failedField)
            *failedField = 1;
        return QStringLiteral("下班旷工时间不能大于上班时间,请重新设置！");
    }
    return {};
}

// Does not check the values itself; RefuseRosterTimes is the separate check for them.
void WriteSpecialRoster(db::Connection& connection, const QStringList& employeeNos, const QDate& date, bool restDay,
                        const RosterValues& values)
{
    db::Parameters params;
    bindRosterValues(params, values);
    params.set(QStringLiteral("WorkDate"), date);
    params.set(QStringLiteral("IsWork"), restDay ? 1 : 0);
    // Values, date and kind are bound once and only EmployeeNo changes per pass. A number listed
    // twice still ends with one row, since the second pass deletes what the first wrote.
    for (const QString& employeeNo : employeeNos) {
        params.set(QStringLiteral("EmployeeNo"), employeeNo);
        // There is no test of IsPbSet, so a calendar row is replaced just like an earlier special
        // one.
        connection.execute(QStringLiteral("Delete From JBPBSet Where WorkDate=:WorkDate and EmployeeNo=:EmployeeNo"),
                           &params);
        connection.execute(
            QStringLiteral("Insert InTo JBPBSet (OnDutyTime,OffDutyTime,LateOnDuty,BeforeOffDuty,AbsentAfter, "
                           "AbsentBefore,LaterAmerce,AheadAmerce,AwayAmerce,LeaveAmerce,WorkDate,IsWork,EmployeeNo,"
                           "IsPbSet ) VAlues(:OnDutyTime,:OffDutyTime,:LateOnDuty,:BeforeOffDuty,:AbsentAfter,  "
                           ":AbsentBefore,:LaterAmerce,:AheadAmerce,:AwayAmerce,:LeaveAmerce,:WorkDate,:IsWork,"
                           ":EmployeeNo,1 )"),
            &params);
    }
}

// ---- Clock punch ---------------------------------------------------------------------------

std::optional<Employee> FindEmployeeByCode(db::Connection& connection, const QString& code)
{
    db::Parameters params;
    params.set(QStringLiteral("EmployeeCode"), code);
    std::optional<Employee> found;
    // When several employees share the code, the first row returned wins; the query sets no order.
    db::forEachRow(
        connection, QStringLiteral("Select EmployeeNo,EmployeeName From JBEmployee Where EmployeeCode=:EmployeeCode"),
        [&](const db::Row& row) {
            if (!found)
                found = Employee{row.toString(0), row.toString(1)};
        },
        &params);
    return found;
}

QString CheckRosterDay(db::Connection& connection, const QString& employeeNo, const QDate& day)
{
    db::Parameters params;
    params.set(QStringLiteral("EmployeeNo"), employeeNo);
    params.set(QStringLiteral("WorkDate"), day);
    // Holds three cases: unset for no roster row, true for a rest day, false for a working day. A
    // plain bool could not tell a missing roster from a working day.
    std::optional<bool> rest;
    db::forEachRow(
        connection, QStringLiteral("Select ISWork from JBPBSet where EmployeeNo=:EmployeeNo and WorkDate=:WorkDate "),
        [&](const db::Row& row) {
            if (!rest)
                rest = row.toInt(0) == 1;
        },
        &params);
    if (!rest)
        return QStringLiteral("没对该员工进行排班设置！");
    if (*rest)
        return QStringLiteral("今天是该员工的休息日,不能打卡！");
    return {};
}

bool HasPunched(db::Connection& connection, const QString& employeeNo, const QDate& day, bool onDuty)
{
    db::Parameters params;
    params.set(QStringLiteral("EmployeeNo1"), employeeNo);
    params.set(QStringLiteral("NowDate1"), day);
    bool punched = false;
    // A record alone is not a punch: one made by FillMissingPunches has both marks empty and gives
    // false for either kind.
    db::forEachRow(
        connection,
        QStringLiteral("Select MarkOnTime,MarkOffTime  From HRMarkCard Where  EmployeeNo=:EmployeeNo1 And NowDate=:NowDate1"),
        [&](const db::Row& row) { punched = punched || !row.isNull(onDuty ? 0 : 1); }, &params);
    return punched;
}

// Copies the roster into a record if the day has none, then sets one of its two marks. It checks
// neither for a rest day nor for an earlier punch, and a second punch of the same kind overwrites
// the first, so CheckRosterDay and HasPunched belong before it.
void RecordPunch(db::Connection& connection, const QString& employeeNo, const QDate& day, bool onDuty)
{
    db::Parameters read;
    read.set(QStringLiteral("EmployeeNo"), employeeNo);
    read.set(QStringLiteral("WorkDate"), day);
    std::optional<DayRecord> record;
    db::forEachRow(
        connection,
        QStringLiteral("select %1 from JBPBSet where EmployeeNo=:EmployeeNo and WorkDate=:WorkDate ").arg(RecordSource),
        [&](const db::Row& row) {
            if (!record)
                record = recordOf(row, 0);
        },
        &read);
    if (!record)
        throw std::runtime_error(QStringLiteral("没对该员工进行排班设置或该员工非考勤员工！").toStdString());
    // Makes the inserted NowDate equal the date in the existence test and in the update below, so
    // that the update finds the new record.
    record->day = day;
    db::Parameters params;
    bindRecord(params, employeeNo, *record);
    params.set(QStringLiteral("EmployeeNo1"), employeeNo);
    params.set(QStringLiteral("NowDate1"), day);
    // The first punch of the day creates the record; the other one finds it and keeps the times
    // already copied, even if the roster has changed in between.
    connection.execute(
        QStringLiteral("If not Exists (Select EmployeeNo From HRMarkCard Where EmployeeNo=:EmployeeNo1 And "
                       "NowDate=:NowDate1)  Insert Into HRMarkCard (EmployeeNo,NowDate,OnDutyTime,OffDutyTime,"
                       "AbsentBeTime,AbsentAfTime,LateOnDuty,BeforeOffDuty)  Values(:EmployeeNo2,:NowDate2,"
                       ":OnDutyTime,:OffDutyTime,:AbsentBeTime,:AbsentAfTime,:LateOnDuty,:BeforeOffDuty)"),
        &params);
    db::Parameters mark;
    // The full server time is stored whatever `day` is: a punch for the 5th made at 00:10 on the
    // 6th goes into the record of the 5th with the date of the 6th.
    mark.set(onDuty ? QStringLiteral("MarkOnTime") : QStringLiteral("MarkOffTime"), common::GetServerTime(connection));
    mark.set(QStringLiteral("EmployeeNo1"), employeeNo);
    mark.set(QStringLiteral("NowDate1"), day);
    connection.execute(onDuty ? QStringLiteral("Update HRMarkCard Set MarkOnTime=:MarkOnTime Where "
                                               "EmployeeNo=:EmployeeNo1 And NowDate=:NowDate1 ")
                              : QStringLiteral("Update HRMarkCard Set MarkOffTime=:MarkOffTime Where "
                                               "EmployeeNo=:EmployeeNo1 And NowDate=:NowDate1 "),
                       &mark);
}

// ---- Completion ----------------------------------------------------------------------------

QDateTime OnDay(const QDate& day, const db::Value& time, const QTime& fallback)
{
    // Empty text counts as no time, just like NULL.
    if (time.isNull() || time.toString().isEmpty())
        return QDateTime(day, fallback);
    // The stored date part is dropped: 08:30:15.500 on any date becomes 08:30:15 on `day`.
    const QTime t = time.toDateTime().time();
    return QDateTime(day, QTime(t.hour(), t.minute(), t.second()));
}

QString NoRosterMessage()
{
    return QStringLiteral("请先设置工作日历或排班！");
}

// Rest days are left out throughout. True means that the period has a working roster day, not that
// something was added: a second run over the same period adds nothing and still returns true.
bool FillMissingPunchesForEmployee(db::Connection& connection, const QString& employeeNo, const QDate& begin,
                                   const QDate& end)
{
    db::Parameters params;
    params.set(QStringLiteral("EmployeeNo"), employeeNo);
    params.set(QStringLiteral("BeginDate"), begin);
    params.set(QStringLiteral("EndDate"), end);
    // DateDiff counts from WorkDate to the bound, so both ends are included. For the period from
    // the 1st to the 5th, the 3rd gives -2 and 2 and is in; the 6th gives -1 against the end and
    // is out.
    const QString period = QStringLiteral(
        "(DateDiff(Day,WorkDate,:BeginDate)<=0) And (DateDiff(Day,WorkDate,:EndDate)>=0) And (IsNull(IsWork,0)=0) "
        "And (EmployeeNo=:EmployeeNo)");
    // Collected in full first, so that the query, which itself reads HRMarkCard, is finished
    // before rows are inserted there.
    std::vector<DayRecord> missing;
    db::forEachRow(
        connection,
        QStringLiteral("Select %1 From JBPBSet Where %2 And (WorkDate Not In (Select NowDate From HrMarkCard Where "
                       "(EmployeeNo=:EmployeeNo) And (DateDiff(Day,NowDate,:BeginDate)<=0) And "
                       "(DateDiff(Day,NowDate,:EndDate)>=0))) Order By WorkDate")
            .arg(RecordSource, period),
        [&](const db::Row& row) { missing.push_back(recordOf(row, 0)); }, &params);
    if (missing.empty()) {
        // Nothing to add: whether the roster has a working day at all.
        bool working = false;
        db::forEachRow(
            connection, QStringLiteral("Select top 1 EmployeeNo From JBPBSet Where ") + period,
            [&](const db::Row&) { working = true; }, &params);
        return working;
    }
    // The callback below fills `insert` for one record per call and returns false once the list is
    // used up. With 3 missing days it returns true three times and false on the fourth call.
    std::size_t next = 0;
    db::Parameters insert;
    connection.executeEach(
        QStringLiteral("  Insert Into HRMarkCard (EmployeeNo,NowDate,OnDutyTime,OffDutyTime,AbsentAfTime,AbsentBeTime,"
                       "LateOnDuty,BeforeOffDuty)  Values(:EmployeeNo2,:NowDate2,:OnDutyTime,:OffDutyTime,"
                       ":AbsentAfTime,:AbsentBeTime,:LateOnDuty,:BeforeOffDuty)"),
        insert, [&] {
            if (next == missing.size())
                return false;
            bindRecord(insert, employeeNo, missing[next++]);
            return true;
        });
    return true;
}

void FillMissingPunches(db::Connection& connection, const QDate& begin, const QDate& end,
                        const std::function<void(const QString& employeeNo)>& noRoster)
{
    QStringList employees;
    db::forEachRow(connection,
                   QStringLiteral("Select EmployeeNo From JBEmployee Where Isnull(StopFlag,0)=0 And IsNull(IsKq,0)=1"),
                   [&](const db::Row& row) { employees << row.toString(0); });
    // Outside a caller's transaction the records are written together, and
    // those written before a failure stay written, as each statement of its
    // own would leave them. The messages come once the records are written.
    const bool own = !connection.inTransaction();
    if (own)
        connection.beginTrans();
    // Gathered during the loop and reported at the end, so the callback does not run between the
    // inserts.
    QStringList without;
    try {
        for (const QString& employeeNo : employees)
            if (!FillMissingPunchesForEmployee(connection, employeeNo, begin, end))
                without << employeeNo;
    } catch (...) {
        // The failure may already have ended the transaction, so this is asked again before
        // committing. In a caller's transaction nothing is committed here, and the caller decides
        // what stays.
        if (own && connection.inTransaction())
            connection.commitTrans();
        // Passing the error on also means that `noRoster` is not called after a failure.
        throw;
    }
    if (own)
        connection.commitTrans();
    // An empty function is allowed and skips the reports; calling it would throw. A transaction
    // begun here is closed by now, so a callback that waits for the user does not hold it open.
    if (noRoster)
        for (const QString& employeeNo : without)
            noRoster(employeeNo);
}

} // namespace attendance
