#pragma once
// What the purchase stock-in moves, by its kind InOutTypeNo: 1 进货收货 the
// goods come into the header store, 2 进货退回 they go back to the supplier.
// Saving reserves (WillInQty up for kind 1, down for kind 2) the lines typed
// by hand; lines taken from an order or a return reserve nothing, their
// source did. The audit books Quantity with the moving cost price,
// releases its own reservation and, by moving their progress, what the
// sources of its taken lines still reserve, moves the source's progress, the last
// purchase price and either the payable or, with 结款 (CollateType 1), a
// generated audited payment. Un-audit and red reversal are derived from the
// audit's steps (framework/posting's PostingSteps.h).

#include "framework/documents/DocumentPostings.h"

#include <QString>

namespace purchase {

class StockInPostings : public framework::DocumentPostings {
public:
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;
};

// Why a stock-in of the kind (1 receipt, 2 return) filled from the source
// document may not be audited: the source is finished or stopped. Empty: it may.
QString stockInSourceRefusal(db::Connection& connection, int kind, const QString& billOrderNo);

} // namespace purchase
