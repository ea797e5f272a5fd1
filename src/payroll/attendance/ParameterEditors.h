#pragma once
// The editors of the attendance times, tolerances, absence limits and fines,
// as the parameters dialog and the special rosters show them: the four
// times as "HH:MM" (empty: none), the tolerances in minutes, the fines under
// "考勤扣款".

#include "payroll/attendance/Attendance.h"

#include <QLineEdit>
#include <QWidget>

namespace attendance {

// A time of day typed as "HH:MM"; empty is no time.
class TimeBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeBox(QWidget* parent = nullptr);
    // Null when empty; else the time on 1900-01-01, as the parameters keep it.
    db::Value value() const;
    void setValue(const db::Value& value);
    // Empty, or a whole time of day.
    bool isValid() const;
};

class ParameterEditors : public QWidget {
    Q_OBJECT
public:
    explicit ParameterEditors(QWidget* parent = nullptr);

    TimeBox* dtOnDutyTime;
    TimeBox* dtOffDutyTime;
    QLineEdit* suidbLateOnDuty;
    QLineEdit* suidbBeforeOffDuty;
    TimeBox* dtAbsentAfter;
    TimeBox* dtAbsentBefore;
    QLineEdit* suiDBEdit1;   // 每次迟到扣款
    QLineEdit* suiDBEdit2;   // 每次早退扣款
    QLineEdit* suiDBEdit3;   // 1/2天旷工扣款
    QLineEdit* suiDBEdit4;   // 1/2天请假扣款

    void setValues(const RosterValues& values);
    RosterValues values() const;
    // The first time box holding no time of day, focused; null when all hold one.
    TimeBox* invalidTime() const;
    // The message of a time box that holds no time of day.
    static QString InvalidTimeMessage();
};

} // namespace attendance
