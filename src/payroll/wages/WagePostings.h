#pragma once
// What the payroll documents move besides their own rows, on a connection and
// a number, inside the frames' transactions.
//
// The sheets (time and piece-rate, attendance) hold the wage money; a wage
// entry line pays the sheet lines linked to it (RelatedOrder and
// RelatedSerialNo of a piece line, OrderBill and SerialBill of an attendance
// line). The wage entry's save links the unpaid lines of audited sheets of
// each of its employees that no other wage line holds (a link to a wage line
// that no longer exists holds nothing), and its fetched amounts (TimeWage,
// OneWage, Checkamt) become the sums of the lines it linked, so that the
// same money is never paid twice or never; its delete releases the unpaid
// lines linked to it. Its audit pays exactly the lines linked to it (a line
// whose amounts no longer agree with the wage line refuses it) and takes the
// document's Amount from the settlement account; the un-audit, derived from
// the same steps, marks them unpaid and puts the money back; the links stay.
//
// A sheet can be un-audited only while none of its lines is paid or linked
// to an existing wage line. The attendance sheet keeps KQtotal, the periods
// summarised per employee, in step with the periods its lines hold: a
// period goes when the last line holding it goes (a deleted line at the
// save, the sheet at its delete), inside the frame's transaction.

#include "framework/documents/DocumentPostings.h"
#include "platform/db/Value.h"

#include <QString>
#include <utility>
#include <vector>

namespace wages {

class WageOrderPostings : public framework::DocumentPostings {
public:
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
};

class PieceWagePostings : public framework::DocumentPostings {
public:
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
};

class AttendanceWagePostings : public framework::DocumentPostings {
public:
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
};

// The unpaid amounts of audited sheets of the employee that no wage line
// holds but one of the document's (null where none): the piece lines'
// TimeWage and OneWage, the attendance lines' fines.
struct FreeSheetAmounts {
    db::Value timeWage, oneWage, fines;
};
FreeSheetAmounts freeSheetAmounts(db::Connection& connection, const QString& employeeNo, const QString& orderNo);

// The work report lines a piece-rate sheet line came from (SCHBOrderNo,
// SCHBSerialNo) are marked by the module keeping the work reports: it
// registers how (flag 1: in a wage sheet, 0: free again). Without one,
// nothing is marked. Registering replaces the one before, which it returns
// (a test puts it back).
using WorkReportLines = std::vector<std::pair<QString, int>>;
using WorkReportWageFlag = void (*)(db::Connection&, const WorkReportLines& lines, int flag);
WorkReportWageFlag registerWorkReportWageFlag(WorkReportWageFlag mark);

} // namespace wages
