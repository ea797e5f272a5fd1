#pragma once
// What the sales documents move. The sales order and the sales return are
// one kind of document with opposite signs: the audit reserves (the order)
// or gives back (the return) the expected outgoing quantity of their store
// and then, by the settlement type, ships or takes back the goods at once
// through a generated audited stock-out (清货), takes or refunds a
// prepayment through a generated audited receipt (预收), or both, the
// receipt paying the stock-out (货款结清). The stock-out ships (type 1) or
// takes back (type 2) goods, books the amount on the client's debt or, when
// paid on the spot (结款), through a generated receipt on the settlement
// account, and reports the progress of the order or return lines it came from.

#include "framework/documents/DocumentPostings.h"
#include "framework/posting/Posting.h"

#include <QString>

namespace sales {

// Which of the two settled documents: its tables, its progress kind and the
// names its generated documents give as their origin.
struct SettledDocument {
    QString mainTable;        // XSOrder or XSReOrder
    QString detailTable;
    QString moduleNo;
    bool isReturn = false;
    int jxFlag = 2;           // the progress kind of its own lines
    QString originName;       // "销售订单", "销售退回单"
    QString redOriginName;    // "冲红销售订单", "冲红销售退回单"
    QString prepaidRedOriginName;   // the red prepayment's: the order's keeps "销售订单"
};

const SettledDocument& saleOrderDocument();
const SettledDocument& saleReturnDocument();

class SettledDocumentPostings : public framework::DocumentPostings {
public:
    explicit SettledDocumentPostings(const SettledDocument& document) : document_(document) {}
    // The order's lines: 免检 ones free to ship (QtyCheckOK 0), the others awaiting inspection.
    void saved(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

private:
    const SettledDocument& document_;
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

// Some of the document's lines were shipped or taken back by a stock-out.
bool hasShippedLines(db::Connection& connection, const QString& lineTable, const QString& orderNo);

// Why a stock-out of the type (1 ship, 2 take back) filled from the source
// document may not be audited: the source is finished or stopped. Empty: it may.
QString stockOutSourceRefusal(db::Connection& connection, int inOutType, const QString& billOrderNo);

// The first line sold below its goods' cost, when the account does not allow
// it, refuses the audit: its message is shown, true returned.
bool refusesBelowCostSale(db::Connection& connection, const QString& orderNo);

} // namespace sales
