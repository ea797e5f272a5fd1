#pragma once
// What an inspection moves when it is audited and un-audited.
//
// Audit: "Exec UpZJCheckOrder" for the document, then each line's write-back
// to the line of the order it came from:
//   Progress  "Exec <procedure> :OrderNo,:SerialNo,:Quantity,:HGQty" with the
//             inspected quantity and the passed quantity (passedQuantity) —
//             purchase, production and outsourcing orders;
//   Release   the sales-order line's QtyCheckOK := 0 when the line passed,
//             1 when not, then the order's QtyCheckFlag (UpdateQtyCheckFlag);
//   None      nothing (the stock inspection).
// Un-audit: Progress sends the same quantities negated; Release writes
// QtyCheckOK 1 back on the lines that passed (failed lines stay at 1) and
// brings the order's flag up to date again, so no line stays released for
// shipment by an inspection that no longer counts.
//
// Refusals of the un-audit (read before its transaction):
//   refuseWhenOrderFinished  the header's order (sourceHeaderColumn) has
//                            FinishFlag 1: "该单引用的订单已完成，不能反审核！"
//   guardReceived            a line would take the order line's passed
//                            quantity below what was received on it (a line
//                            that is not 免检): "该单引用的订单已入库，不能反审核！"

#include "framework/documents/DocumentPostings.h"

#include <QString>

namespace inspection {

enum class OrderWriteBack { None, Progress, Release };

struct InspectionPostingsSetup {
    QString mainTable;           // ZJJHCheck
    QString detailTable;         // ZJJHCheckDetail
    OrderWriteBack writeBack = OrderWriteBack::None;
    QString procedure;           // UpZJJHOrderFinish (Progress)
    QString orderColumn;         // the line's order number: JHOrderNo
    QString serialColumn;        // and the order line: JHOrderSerialNo
    QString orderTable;          // JHOrder
    QString orderLineTable;      // JHOrderDetail
    QString orderKindColumn;     // CGQtyCheck
    QString passColumn;          // HGQty
    QString sourceHeaderColumn;  // JHOrderNo of the header
    bool refuseWhenOrderFinished = false;
    bool guardReceived = false;
};

class InspectionPostings : public framework::DocumentPostings {
public:
    explicit InspectionPostings(InspectionPostingsSetup setup) : setup_(std::move(setup)) {}

    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;

private:
    // The lines' write-back to their orders at the audit, or its undoing.
    void writeBackToOrders(db::Connection& connection, const QString& orderNo, bool audit);
    void writeBack(db::Connection& connection, const QString& orderNo, int sign);
    void release(db::Connection& connection, const QString& orderNo, bool audit);

    InspectionPostingsSetup setup_;
};

} // namespace inspection
