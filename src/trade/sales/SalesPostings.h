#pragma once
// What the sales documents move. The sales order and the sales return are
// the sales side's settled orders (posting::SettlementPostings): their audit
// ships or takes back the goods at once through a generated audited
// stock-out (清货), takes or refunds a prepayment through a generated
// audited receipt (预收), or both, the receipt paying the stock-out
// (货款结清). The stock-out ships (type 1) or takes back (type 2) goods,
// books the amount on the client's debt or, when paid on the spot (结款),
// through a generated receipt on the settlement account, and reports the
// progress of the order or return lines it came from.

#include "framework/documents/DocumentPostings.h"
#include "framework/posting/Posting.h"
#include "framework/posting/SettlementPostings.h"

#include <QString>

namespace sales {

// The sales order and the sales return as settled documents.
const posting::SettledOrder& saleOrderDocument();
const posting::SettledOrder& saleReturnDocument();

// The settled-order postings of the sales side (posting::SettlementPostings);
// an order passed on to a master production plan is not un-audited.
class SettledDocumentPostings : public posting::SettlementPostings {
public:
    explicit SettledDocumentPostings(const posting::SettledOrder& document) : SettlementPostings(document) {}

protected:
    QString orderUnauditRefusal(db::Connection& connection, const QString& orderNo) override;
};

class StockOutPostings : public framework::DocumentPostings {
public:
    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;
};

// The stored lines of a document that name a goods, in SerialNo order.
posting::Lines storedLines(db::Connection& connection, const QString& lineTable, const QString& orderNo);

// Why a stock-out of the type (1 ship, 2 take back) filled from the source
// document may not be audited: the source is finished or stopped. Empty: it may.
QString stockOutSourceRefusal(db::Connection& connection, int inOutType, const QString& billOrderNo);

// The first line sold below its goods' cost, when the account does not allow
// it, refuses the audit: its message is shown, true returned.
bool refusesBelowCostSale(db::Connection& connection, const QString& orderNo);

// Registers the sales side's receipt, its expense as a document receipts
// settle, the orders and returns that write advances, and the lines a sales
// return gives back.
void registerPostings();

} // namespace sales
