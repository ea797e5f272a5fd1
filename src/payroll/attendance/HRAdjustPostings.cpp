/*
 * Moves punch data between HRMarkCard and the lines of a request. LoadPunchLines supplies the
 * records, saved gives a remembered copy to lines that have none, and audit writes a line back
 * only if the record still equals that copy. Both postings find the employee through the request's
 * header and do nothing when it yields none. No transaction is opened here, so undoing a partly
 * done audit rests with the caller.
 */
#include "payroll/attendance/HRAdjustPostings.h"

#include "framework/documents/DocumentController.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

namespace attendance {

// DateDiff counts calendar days, so both ends are included whatever time of day the values carry.
// With an end on the 3rd, a record of the 3rd gives 0 and is kept, while one of the 4th gives -1
// and is left out.
std::vector<PunchLine> LoadPunchLines(db::Connection& connection, const QString& employeeNo, const QDate& begin,
                                      const QDate& end)
{
    db::Parameters params;
    params.set(QStringLiteral("EmployeeNo"), employeeNo);
    params.set(QStringLiteral("BeginDate"), begin);
    params.set(QStringLiteral("EndDate"), end);
    std::vector<PunchLine> lines;
    db::forEachRow(
        connection,
        QStringLiteral("Select NowDate,OnDutyTime,OffDutyTime,MarkOnTime,MarkOffTime,OnIsLeave,OffIsLeave From HRMarkCard "
                       "Where (EmployeeNo=:EmployeeNo) And  (DateDiff(Day,NowDate,:BeginDate)<=0) And "
                       "(DateDiff(Day,NowDate,:EndDate)>=0) Order By NowDate"),
        [&](const db::Row& row) {
            // Values are placed by position: the column order of the Select and the field order of
            // PunchLine must change together.
            lines.push_back({row.value(0), row.value(1), row.value(2), row.value(3), row.value(4), row.value(5),
                             row.value(6)});
        },
        &params);
    return lines;
}

QString ChangedSinceLoadMessage()
{
    return QStringLiteral("该单据已被其他用户修改，请刷新后再操作。");
}

namespace {

// Null becomes empty text, so two missing punches are equal and a missing one differs from any
// time. Times are compared to the second: 08:00:00.120 and 08:00:00.450 count as the same.
QString timeText(const db::Value& v)
{
    return v.isNull() ? QString() : v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// One request line as the audit reads it: the values to write, then the record as remembered. It
// is filled by position from the audit's Select, so the member order must follow the column order.
struct Line {
    db::Value nowDate, markOn, markOff, onLeave, offLeave;
    db::Value loadedOn, loadedOff, loadedOnLeave, loadedOffLeave;
    int serialNo = 0;
};

} // namespace

namespace {

// Stays empty when no request has this number.
QString employeeOf(db::Connection& connection, const QString& orderNo)
{
    db::Parameters key;
    key.set(QStringLiteral("OrderNo"), orderNo);
    QString employeeNo;
    db::forEachRow(
        connection, QStringLiteral("Select EmployeeNo From HRAdjust Where OrderNo=:OrderNo"),
        [&](const db::Row& row) { employeeNo = row.toString(0); }, &key);
    return employeeNo;
}

} // namespace

// A null LoadedOnLeave marks a line that remembers nothing. The Loaded times could not serve as
// the mark, because a day without a punch has null times too. The update stores a null flag as 0,
// so a filled line is not taken again by the next save. A line whose day has no punch record
// matches nothing and keeps its mark.
void HRAdjustPostings::saved(db::Connection& connection, const QString& orderNo)
{
    const QString employeeNo = employeeOf(connection, orderNo);
    if (employeeNo.isEmpty())
        return;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    params.set(QStringLiteral("EmployeeNo"), employeeNo);
    connection.execute(QStringLiteral("Update HRAdjustDetail Set LoadedOnTime=c.MarkOnTime, LoadedOffTime=c.MarkOffTime, "
                                      "LoadedOnLeave=IsNull(c.OnIsLeave,0), LoadedOffLeave=IsNull(c.OffIsLeave,0) "
                                      "From HRMarkCard c Where HRAdjustDetail.OrderNo=:OrderNo And HRAdjustDetail.LoadedOnLeave Is Null "
                                      "And c.EmployeeNo=:EmployeeNo And c.NowDate=HRAdjustDetail.NowDate"),
                       &params);
}

void HRAdjustPostings::audit(db::Connection& connection, const QString& orderNo)
{
    const QString employeeNo = employeeOf(connection, orderNo);
    if (employeeNo.isEmpty())
        return;
    db::Parameters key;
    key.set(QStringLiteral("OrderNo"), orderNo);
    // All lines are collected before the first update, so no update runs inside the callback that
    // reads them.
    std::vector<Line> lines;
    db::forEachRow(
        connection,
        QStringLiteral("Select NowDate,MarkOnTime,MarkOffTime,OnIsLeave,OffIsLeave,LoadedOnTime,LoadedOffTime,"
                       "LoadedOnLeave,LoadedOffLeave,SerialNo From HRAdjustDetail Where OrderNo=:OrderNo And "
                       "NowDate Is Not Null Order By SerialNo"),
        [&](const db::Row& row) {
            lines.push_back({row.value(0), row.value(1), row.value(2), row.value(3), row.value(4), row.value(5),
                             row.value(6), row.value(7), row.value(8), static_cast<int>(row.toInt(9))});
        },
        &key);
    for (const Line& line : lines) {
        db::Parameters day;
        day.set(QStringLiteral("EmployeeNo"), employeeNo);
        day.set(QStringLiteral("NowDate"), line.nowDate);
        std::optional<db::Result> record = db::query(
            connection,
            QStringLiteral("Select MarkOnTime,MarkOffTime,OnIsLeave,OffIsLeave From HRMarkCard Where "
                           "EmployeeNo=:EmployeeNo And NowDate=:NowDate"),
            &day);
        if (!record || record->rows.empty())
            continue;   // no punch record of the day: nothing to write
        const std::vector<db::Value>& now = record->rows.front();
        // If a line was loaded with no off-duty time and the clock has since recorded 17:30, the
        // empty text meets a time, the comparison fails and the audit is refused.
        const bool unchanged = timeText(now[0]) == timeText(line.loadedOn) && timeText(now[1]) == timeText(line.loadedOff)
                               && now[2].toInt() == line.loadedOnLeave.toInt()
                               && now[3].toInt() == line.loadedOffLeave.toInt();
        // Lines handled earlier in this loop have already been written when this is thrown; only a
        // rollback by the caller takes them back.
        if (!unchanged)
            throw framework::DocumentRefusal(ChangedSinceLoadMessage());
        // The same parameter set serves both updates below, so the punch record and the line's
        // Loaded columns receive identical values, null flags turned to 0 in both.
        db::Parameters write;
        write.set(QStringLiteral("MarkOnTime"), line.markOn);
        write.set(QStringLiteral("MarkOffTime"), line.markOff);
        write.set(QStringLiteral("OnIsLeave"), line.onLeave.isNull() ? db::Value(0) : line.onLeave);
        write.set(QStringLiteral("OffIsLeave"), line.offLeave.isNull() ? db::Value(0) : line.offLeave);
        write.set(QStringLiteral("EmployeeNo"), employeeNo);
        write.set(QStringLiteral("NowDate"), line.nowDate);
        connection.execute(QStringLiteral("Update HRMarkCard Set MarkOnTime=:MarkOnTime,MarkOffTime=:MarkOffTime,"
                                          "OnIsLeave=:OnIsLeave,OffIsLeave=:OffIsLeave Where EmployeeNo=:EmployeeNo And "
                                          "NowDate=:NowDate"),
                           &write);
        // What the record holds now is what a later audit compares with.
        write.set(QStringLiteral("OrderNo"), orderNo);
        write.set(QStringLiteral("SerialNo"), line.serialNo);
        connection.execute(QStringLiteral("Update HRAdjustDetail Set LoadedOnTime=:MarkOnTime,LoadedOffTime=:MarkOffTime,"
                                          "LoadedOnLeave=:OnIsLeave,LoadedOffLeave=:OffIsLeave Where OrderNo=:OrderNo "
                                          "And SerialNo=:SerialNo"),
                           &write);
    }
}

} // namespace attendance
