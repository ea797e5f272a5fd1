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

} // namespace shopfloor
