#pragma once
// What the documents settled by their SettleTypeFlag move: the purchase and
// sales orders and their returns, one shape on both sides with opposite
// signs. Saving marks the order's lines awaiting inspection. The audit books
// the lines' expected quantities in the header store (WillInQty on the
// purchase side, WillOutQty on the sales side; the return lowers them) where
// the goods wait for stock documents (registerOrderReservations), and
// settles by the stored type: 1 清货 a generated, audited stock document
// moving the goods (purchase: at the moving cost) and the partner's due
// balance, 2 预付/预收 a generated payment or receipt of PreAmount moving the
// settlement account and the partner's advance, 3 货款结清 both, the payment
// settling the stock document. Un-audit takes it all back and deletes the
// generated documents although audited; red reversal posts the red copy's
// follow-ups as the audit does, skipping a follow-up reversed on its own,
// and releases what is still reserved. All three run one table of the
// audit's steps (PostingSteps.h). Like the other postings they join the
// caller's transaction.

#include "framework/documents/DocumentPostings.h"
#include "framework/posting/FollowUps.h"
#include "framework/posting/PostingSteps.h"

namespace posting {

// One settled document: its tables and the side it stands on.
struct SettledOrder {
    // The purchase side (suppliers, stock-ins, payments) or the sales side
    // (clients, stock-outs, receipts).
    bool purchase = true;
    bool isReturn = false;
    QString mainTable;              // JHOrder, JHReOrder, XSOrder, XSReOrder
    QString detailTable;
    QString moduleNo;               // the window's, for the account's stock options
    FollowUpTables followUps;       // the documents its settlement generates
    int jxFlag = 0;                 // the progress kind of its own lines
    // The names a generated document's memo gives as its origin.
    QString originName;             // "进货订单"
    QString redOriginName;          // the red copy's: "冲红进货订单"
    QString prepaidRedOriginName;   // the red copy's prepayment's
};

// What an audited order or return of settlement type 0 or 2 reserves (the
// other types move the goods at the audit): what its lines still lack, the
// line's quantity less what stock documents moved (InStoreQty, OutStoreQty),
// never below nothing, as WillInQty (purchase) or WillOutQty (sales) of its
// store, raised by an order and lowered by a return. A reversed order and a
// red copy reserve nothing. Registered by the module that owns the order.
void registerOrderReservations(const SettledOrder& order);

class SettlementPostings : public framework::DocumentPostings {
public:
    explicit SettlementPostings(SettledOrder order);
    SettlementPostings(const SettlementPostings&) = delete;   // its steps know it
    SettlementPostings& operator=(const SettlementPostings&) = delete;

    void saved(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

    const SettledOrder& order() const { return order_; }

protected:
    // What an order (not a return) of one side does besides, on its audit
    // (audited true) and its un-audit.
    virtual void orderAudited(db::Connection&, const QString& /*orderNo*/, bool /*audited*/) {}
    // What an order's audit does besides once its goods are moved (清货 and 货款结清).
    virtual void orderGoodsMoved(db::Connection&, const Source&, const Lines&) {}
    // Why an order may not be un-audited besides the shared reasons; empty: it may.
    virtual QString orderUnauditRefusal(db::Connection&, const QString& /*orderNo*/) { return {}; }

private:
    struct Stored;
    Stored readStored(db::Connection& connection, Action action, const QString& orderNo,
                      const QString& reversedNo = {}) const;
    const Steps<Stored>& auditSteps();
    QString memoOf(const Stored& s, const QString& redName) const;
    void writeStockDocument(db::Connection& connection, const Stored& s, const QString& number) const;
    void movePartner(db::Connection& connection, const Stored& s, int kind, double amount) const;
    void writePayment(db::Connection& connection, const Source& source, const QString& number, const QString& memo,
                      int payType) const;
    void writePayingLine(db::Connection& connection, const Source& source, const QString& number,
                         const QString& stockNo) const;
    void addPaid(db::Connection& connection, const QString& stockNo, double amount) const;
    // The order's reservation, as if audited, posted (1) or taken off (-1).
    void reserve(db::Connection& connection, const QString& orderNo, double sign) const;

    SettledOrder order_;
    FollowUpTables followUps_;
    QString stockLink_, payLink_;     // the master's columns naming the generated documents
    QString progress_;                // InStoreQty / OutStoreQty
    int goods_;                       // the InOutFlag of the audit's goods
    bool up_;                         // the order's balances rise, the return's fall
    bool accountUp_;                  // the settlement account's way at the audit
    Steps<Stored> steps_;             // made once, on the first action
};

} // namespace posting
