#pragma once
// What the shop-floor documents move on a production order's steps
// (SCOrderProcess) and lines (SCOrderDetail). Each document's audit is a
// table of steps; the un-audit runs the same table backwards, each step
// taking back what it added (a step that creates a document does not undo
// it: the created document is an ordinary one of its own). The gates the
// production options lift are read before the audit and again inside it.
//
//   DispatchPostings: save raises the step's HasWorkQty by TQuantity, the
//   delete takes the stored total off again; the audit may write the work
//   report and, on the line's first step, raises the line's PGQty.

#include "framework/documents/DocumentPostings.h"

#include <QDate>
#include <QString>
#include <vector>

namespace shopfloor {

// The step a dispatch names, as its master stores it with the order line.
struct DispatchHeader {
    QString orderNo;
    QString autoOrderNo;
    QString scOrderNo;
    int gSerialNo = 0;
    double tQuantity = 0;
    double labourRate = 0;
    double onePrice = 0;
    bool found = false;
};
DispatchHeader readDispatch(db::Connection& connection, const QString& orderNo);

// One step of the dispatch's audit.
enum class DispatchStep {
    CreateWorkReport,     // an unaudited work report with a line per worker (AutoReportOnDispatch)
    FirstStepDispatched,  // PGQty of the order line, on the line's first step only
};

class DispatchPostings : public framework::DocumentPostings {
public:
    static const std::vector<DispatchStep>& auditSteps();

    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;

    // Why the audit is refused ("总派工数量不能大于接受数量！"); empty: it may go.
    static QString auditRefusal(db::Connection& connection, const QString& orderNo);
    // The work report the audit writes; its number.
    static QString createWorkReport(db::Connection& connection, const DispatchHeader& dispatch);
};

// The work report as its audit reads it: its dispatch and step, the step's
// place in its order line, and its totals.
struct WorkReportHeader {
    QString orderNo;
    QString dispatchNo;
    QString autoOrderNo;
    QString scOrderNo;
    int gSerialNo = 0;
    int prcessSerial = 0;
    QString goodsNo;
    double quantity = 0, qualified = 0, unqualified = 0, scrap = 0;
    double dispatched = 0;   // the dispatch's TQuantity
    double reported = 0;     // the step's HBQuantity
    double received = 0;     // the step's ReciveQty
};
WorkReportHeader readWorkReport(db::Connection& connection, const QString& orderNo);

enum class WorkReportStep {
    StepReported,       // HBQuantity and the three parts of the step
    OrderLineMove,      // the order line's move flags, recomputed (2)
    DispatchReported,   // OpQuantity and the three parts of the dispatch
    CreateTransfer,     // an unaudited transfer of the good pieces (AutoHandoverOnReport)
    LastStepReported,   // HGQty, UnHGQty and BFQty of the order line, at the line's last step
};

// The audit adds the report to its step, its dispatch and, at the line's
// last step, its order line; the un-audit takes it back and deletes the
// transfer it wrote while that is unaudited (an audited one refuses it).
class WorkReportPostings : public framework::DocumentPostings {
public:
    static const std::vector<WorkReportStep>& auditSteps();

    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;

    static QString auditRefusal(db::Connection& connection, const WorkReportHeader& report);
    // The transfer of the report's good pieces: to the next step of its line
    // (MoveType 2), or out of the last (3). Its number.
    static QString createTransfer(db::Connection& connection, const WorkReportHeader& report);

private:
    static void run(db::Connection& connection, const WorkReportHeader& report, bool add);
};

// ---- The process transfer -------------------------------------------------------------------

// A transfer as its rules and its audit read it: the two steps with their
// current figures and order lines.
struct TransferFigures {
    QString orderNo;
    int moveType = 0;   // 1 start, 2 hand-over, 3 delivery; 0 none chosen
    double quantity = 0;
    QString inAutoOrderNo, outAutoOrderNo, scOrderNo;
    int inGSerialNo = 0, outGSerialNo = 0;
    double inQuantity = 0, inReciveQty = 0;
    double outQualifiedQty = 0, outHasMoveQty = 0;
    QString employeeNo;   // the in step's receiver: a created dispatch's worker
    double labourRate = 0, onePrice = 0;
    double readyTime = 0, workTime = 0, moveTime = 0;   // the in step's hours
    QDate orderDate;
};
TransferFigures readTransfer(db::Connection& connection, const QString& orderNo);

// The first of the transfer's thirteen rules it fails; empty: none. focus,
// when given, receives the master column whose input the clerk corrects
// (MoveType, Quantity, OutAutoOrderNo or InAutoOrderNo).
QString transferRefusal(db::Connection& connection, const TransferFigures& t, QString* focus = nullptr);
// The quantity rule of its type alone (the audit's test on current figures).
QString transferQuantityRefusal(const TransferFigures& t);

// The days a created dispatch runs: the hours in days plus 0.4999, to the
// nearest whole day, halves to the even one.
int dispatchDays(double hours);

// The audit moves the steps and the order line by the transfer's type and
// may write a dispatch for the in step (start, hand-over) or a production
// stock-in (delivery), each naming the transfer in its CreatedBy; the
// un-audit takes the counters back in the same order and deletes the
// dispatch (with what it dispatched of the step) or the stock-in while it is
// unaudited (an audited one refuses the un-audit).
class TransferPostings : public framework::DocumentPostings {
public:
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;

    static QString createDispatch(db::Connection& connection, const TransferFigures& t);
    static QString createStockIn(db::Connection& connection, const TransferFigures& t);
    static QString stockInMemo(const QString& transferNo);

private:
    static void run(db::Connection& connection, const TransferFigures& t, bool add);
    static void dispatch(db::Connection& connection, const TransferFigures& t, bool add);
};

} // namespace shopfloor
