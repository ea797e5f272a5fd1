#pragma once
// What the payroll documents move besides their own rows, on a connection and
// a number, inside the frames' transactions.
//
// The sheets (time and piece-rate, attendance) hold the wage money; a wage
// entry line pays the sheet lines linked to it (RelatedOrder and
// RelatedSerialNo of a piece line, OrderBill and SerialBill of an attendance
// line). The wage entry's save links the unpaid lines of audited sheets of
// each of its employees that no other wage line holds (a link to a wage line
// that no longer exists holds nothing); the figures stay as the clerk left
// them (a typed deduction included), and a save that cannot link the very
// sheet amounts its lines were shown is refused, so that the same money is
// never paid twice or never; its delete releases the unpaid lines linked to
// it. Its audit pays what is stored: it marks the lines linked to it paid and
// takes the document's Amount from the settlement account; the un-audit, derived from
// the same steps, marks them unpaid and puts the money back; the links stay.
//
// A sheet can be un-audited only while none of its lines is paid or linked
// to an existing wage line. KQtotal, the periods the attendance summary
// summarised per employee, is left alone by the attendance sheet's save; a
// period goes when a line holding it is deleted (at once) or its sheet is
// (inside the delete's transaction), unless a line of another sheet still
// holds it.

#include "framework/documents/DocumentPostings.h"
#include "platform/db/Value.h"

#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace wages {

// The unpaid amounts of audited sheets of the employee that no wage line
// holds but one of the document's (null where none): the piece lines'
// TimeWage and OneWage, the attendance lines' fines.
struct FreeSheetAmounts {
    db::Value timeWage, oneWage, fines;
};
FreeSheetAmounts freeSheetAmounts(db::Connection& connection, const QString& employeeNo, const QString& orderNo);

class WageOrderPostings : public framework::DocumentPostings {
public:
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    // The window tells what it fetched for an employee put on a line: the
    // save links those very sheet lines or is refused.
    void shown(const QString& employeeNo, const FreeSheetAmounts& amounts);

private:
    std::map<QString, FreeSheetAmounts> shown_;   // by employee, until a save
    std::map<QString, FreeSheetAmounts> held_;    // what the stored lines held, by employee
    QString heldFor_;                             // the document held_ belongs to
};

class PieceWagePostings : public framework::DocumentPostings {
public:
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
};

class AttendanceWagePostings : public framework::DocumentPostings {
public:
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
};

// The summarised periods (KQtotal) of the attendance sheet's stored lines,
// or of one line (its employee and period) of the sheet, that no line of
// another sheet holds: deleted.
void releaseSheetPeriods(db::Connection& connection, const QString& orderNo);
void releaseLinePeriod(db::Connection& connection, const QString& orderNo, const QString& employeeNo,
                       const db::Value& startDate, const db::Value& overDate);


// The work report lines a piece-rate sheet line came from (SCHBOrderNo,
// SCHBSerialNo) are marked by the module keeping the work reports: it
// registers how (flag 1: in a wage sheet, 0: free again). Without one,
// nothing is marked. Registering replaces the one before, which it returns
// (a test puts it back).
using WorkReportLines = std::vector<std::pair<QString, int>>;
using WorkReportWageFlag = void (*)(db::Connection&, const WorkReportLines& lines, int flag);
WorkReportWageFlag registerWorkReportWageFlag(WorkReportWageFlag mark);

} // namespace wages
