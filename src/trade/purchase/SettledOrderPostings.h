#pragma once
// What the purchase order and the purchase return move, the two mirrors of
// one shape. Saving moves nothing. The audit books the lines as expected
// receipts of the header store (the return lowers them) and settles by the
// stored SettleTypeFlag: 1 清货 a generated, audited stock-in (kind 2 for the
// return) moving the goods and the payable, 2 预付 a generated payment of
// PreAmount moving the settlement account and the advance, 3 货款结清 both,
// the payment settling the stock document. Un-audit takes it all back and
// deletes the generated documents although audited; red reversal posts the
// red copy's follow-ups as the audit does and releases what is still
// reserved (Quantity less what stock documents moved already).
//
// The order also keeps its lines' inspection marks (QtyCheckOK at save,
// QtyCheckFlag at audit and un-audit) and the MRP suggestions it took lines
// from (P_UpMrpBuy at audit and un-audit).

#include "framework/documents/DocumentPostings.h"

#include <QString>

namespace purchase {

class SettledOrderPostings : public framework::DocumentPostings {
public:
    // true: the purchase return (JHReOrder), else the purchase order (JHOrder).
    explicit SettledOrderPostings(bool isReturn) : isReturn_(isReturn) {}

    void saved(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

private:
    QString mainTable() const;
    QString detailTable() const;
    bool isReturn_;
};

// "Select OrderNo from <lines> Where OrderNo=… And IsNull(InStoreQty,0)<>0"
// returns a row: a stock document received (or shipped) part of it.
bool HasStockedLines(db::Connection& connection, const QString& detailTable, const QString& orderNo);
// A purchase inspection, audited or not, names the order.
bool HasPurchaseInspection(db::Connection& connection, const QString& orderNo);

} // namespace purchase
