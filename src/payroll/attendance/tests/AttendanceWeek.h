#pragma once
// One attendance employee (张三, code 001) and one week of the calendar,
// Monday 2024-03-04 to Sunday 2024-03-10, Saturday and Sunday rest days:
// 08:00 to 17:00, tolerances 5 and 10 minutes, absence limits 09:00 and
// 16:00, fines 10 per late arrival, 5 per early leave, 50 per half day of
// absence and 20 per half day of leave; the rosters made from it.

#include "support/FormFixture.h"

#include "payroll/attendance/Attendance.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QDate>
#include <QTime>

namespace attendance_test {

inline const QDate Mon(2024, 3, 4);
inline const QDate Tue = Mon.addDays(1);
inline const QDate Wed = Mon.addDays(2);
inline const QDate Thu = Mon.addDays(3);
inline const QDate Fri = Mon.addDays(4);
inline const QDate Sat = Mon.addDays(5);
inline const QDate Sun = Mon.addDays(6);

inline db::Value at(int hour, int minute)
{
    return db::Value(QDateTime(QDate(1900, 1, 1), QTime(hour, minute)));
}

inline attendance::RosterValues weekParameters()
{
    return {at(8, 0), at(17, 0), 5, 10, at(9, 0), at(16, 0), 10.0, 5.0, 50.0, 20.0};
}

// The counts of the counting rule over a period, per employee.
struct Counts {
    int CD = 0, ZT = 0, QJ = 0, KG = 0;
    bool operator==(const Counts&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "CD " << c.CD << " ZT " << c.ZT << " QJ " << c.QJ << " KG " << c.KG;
}

struct WeekFixture : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        // A salesman too: the request's employee picker offers salesmen.
        account.exec(QStringLiteral("Insert Into JBEmployee(EmployeeNo,EmployeeCode,EmployeeName,IsKq,CountermanFlag) "
                                    "Values('E1','001','张三',1,1)"));
        attendance::SaveParameters(c(), weekParameters());
        for (QDate d = Mon; d <= Sun; d = d.addDays(1))
            attendance::SetWorkDate(c(), d, d >= Sat ? 1 : 0);
        attendance::RebuildRosters(c());
    }

    // A punch of E1 at that moment of the server's clock, as the punch window records it.
    void punch(const QDate& day, int hour, int minute, bool onDuty, const QString& employeeNo = QStringLiteral("E1"))
    {
        account.setClock(QDateTime(day, QTime(hour, minute)));
        testing_support::inTransaction(c(), [&] { attendance::RecordPunch(c(), employeeNo, day, onDuty); });
    }

    Counts counts(const QDate& begin, const QDate& end, const QString& employeeNo = QStringLiteral("E1"))
    {
        db::Parameters p;
        p.set(QStringLiteral("EmployeeNo"), employeeNo);
        p.set(QStringLiteral("BeginDate"), begin);
        p.set(QStringLiteral("EndDate"), end);
        Counts result;
        db::forEachRow(
            c(),
            QStringLiteral("Select Sum(CD),Sum(ZT),Sum(QJ),Sum(KGAm+KGPm) From V_HRMarkCount Where EmployeeNo=:EmployeeNo "
                           "And DateDiff(day,NowDate,:BeginDate)<=0 And DateDiff(day,NowDate,:EndDate)>=0"),
            [&](const db::Row& row) {
                result = {int(row.toInt(0)), int(row.toInt(1)), int(row.toInt(2)), int(row.toInt(3))};
            },
            &p);
        return result;
    }

    // The week's punches: Monday in at 08:10, Tuesday out at 16:30, no punch
    // on Wednesday, only the evening punch on Thursday, Friday in at 09:30;
    // the others on time.
    void punchTheWeek()
    {
        punch(Mon, 8, 10, true);
        punch(Mon, 17, 0, false);
        punch(Tue, 7, 58, true);
        punch(Tue, 16, 30, false);
        punch(Thu, 17, 2, false);
        punch(Fri, 9, 30, true);
        punch(Fri, 17, 5, false);
    }
};

} // namespace attendance_test
