#pragma once
// What attendance does to its tables, widget free: the work calendar and the
// rosters made from it, special rosters, the clock punch's checks and its
// record, and the completion of the punch records of a period. Every
// function works on the connection it is given, inside the caller's
// transaction when there is one; typed values are bound, never pasted.
//
// Dates: a roster's and a punch record's day is a date at midnight; the
// standard times, tolerances and absence limits of a punch record are the
// day with the time of day of its roster row (an empty AbsentAfter is
// 23:59:59 of the day, an empty AbsentBefore 00:00:00).

#include "platform/db/Value.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db { class Connection; }

namespace attendance {

// ---- Calendar and rosters ---------------------------------------------------------------

// The calendar row of a date, written anew: 0 a working day, 1 a rest day.
void SetWorkDate(db::Connection& connection, const QDate& date, int isWork);
// The calendar's kind of a date: 1 a rest day, 0 a working day, nothing
// when the calendar has no row for it.
std::optional<int> CalendarDay(db::Connection& connection, const QDate& date);
// Makes the calendar rows of the roster again for every date of the
// calendar: every attendance employee without a roster row of any kind on
// the date gets one with the date's kind and the attendance parameters.
// Special rows (IsPbSet 1) stay; without a parameter row nothing is made.
void RebuildRosters(db::Connection& connection);
// Copies the attendance parameters into every calendar row of the roster
// (IsPbSet 0), as the parameters dialog does after its save.
void PushParametersIntoRosters(db::Connection& connection);

// The ten values a roster row carries, by their column names.
struct RosterValues {
    db::Value OnDutyTime, OffDutyTime, LateOnDuty, BeforeOffDuty, AbsentAfter, AbsentBefore;
    db::Value LaterAmerce, AheadAmerce, AwayAmerce, LeaveAmerce;
};
// The attendance parameters' row; nothing when there is none.
std::optional<RosterValues> ReadParameters(db::Connection& connection);
// Writes the attendance parameters' one row (made when the table has none).
void SaveParameters(db::Connection& connection, const RosterValues& values);
// Why special roster values are refused (the first failing check), empty
// when they pass: the absence limits must lie after the start and before
// the end of work. Date parts count, as the editors store them.
QString RefuseRosterTimes(const RosterValues& values, int* failedField = nullptr);
// The special roster of each employee on the date: any row of theirs on it
// is replaced by one set by hand (IsPbSet 1) with the day's kind and values.
void WriteSpecialRoster(db::Connection& connection, const QStringList& employeeNos, const QDate& date, bool restDay,
                        const RosterValues& values);

// ---- Clock punch -------------------------------------------------------------------------

struct Employee {
    QString employeeNo;
    QString employeeName;
};
// The employee of that code (stopped ones too); nothing when none.
std::optional<Employee> FindEmployeeByCode(db::Connection& connection, const QString& code);
// The refusal of a punch of the employee on the day by the roster: "没对该员工
// 进行排班设置！" without a roster row, "今天是该员工的休息日,不能打卡！" on a rest
// day; empty when the employee may punch.
QString CheckRosterDay(db::Connection& connection, const QString& employeeNo, const QDate& day);
// Whether the employee's record of the day already holds that punch.
bool HasPunched(db::Connection& connection, const QString& employeeNo, const QDate& day, bool onDuty);
// Makes the employee's record of the day from the roster when it has none
// and stores the server's time as the punch. Throws std::runtime_error
// "没对该员工进行排班设置或该员工非考勤员工！" when the roster row is gone.
void RecordPunch(db::Connection& connection, const QString& employeeNo, const QDate& day, bool onDuty);

// ---- Completion of the punch records -------------------------------------------------------

// The day with the time of day of a roster time; an empty value gives the
// fallback time. Seconds are kept, fractions of a second dropped.
QDateTime OnDay(const QDate& day, const db::Value& time, const QTime& fallback);
// Adds a punch record without punches for each working day of the
// employee's roster in the period that has none. False (and nothing added)
// when the roster has no working day of the employee in the period.
bool FillMissingPunchesForEmployee(db::Connection& connection, const QString& employeeNo, const QDate& begin,
                                   const QDate& end);
// The same for every active attendance employee; each one without a
// working roster day in the period is handed to `noRoster` once the records
// are written (the windows show "请先设置工作日历或排班！" for each). Outside a
// transaction of the caller the records are written together; those written
// before a failure stay.
void FillMissingPunches(db::Connection& connection, const QDate& begin, const QDate& end,
                        const std::function<void(const QString& employeeNo)>& noRoster);

// The message of a completion without working roster days.
QString NoRosterMessage();

} // namespace attendance
