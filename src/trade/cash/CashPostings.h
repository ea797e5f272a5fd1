#pragma once
// What the cash documents move, without a window: the partner balances
// (NeedPay / NeedRecive and AdvanceAmount), the settlement accounts, the
// paid and adjusted amounts of the documents a payment or receipt settles,
// and the payment or receipt a purchase or sales expense writes when it is
// settled at audit (结款). Each part reads the stored document by its number
// and joins the frame's transaction.
//
// Amounts settled on a document carry the sign of the line that settles it:
// an expense "我方垫付" settled at audit has PayAmount −A, as its generated
// payment's line has −A, so that reversing that payment on its own brings
// PayAmount back to 0.

#include "framework/documents/DocumentPostings.h"
#include "framework/posting/PostingSteps.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace db { class Connection; }

namespace cash {

// The supplier side (payments, purchase expenses) or the client side
// (receipts, sales expenses) of the cash documents.
struct PartnerSide {
    bool purchase = true;
    QString partnerColumn;    // SupplierNo / ClientNo
    QString payTable;         // JHPay / XSReceive (also its numbering)
    QString payLines;         // JHPayDetail / XSReceiveDetail
    QString expenseTable;     // JHExpense / XSExpense
    QString expenseBillName;  // JHExpense / XSExpens
    QString payLink;          // JHPayOrderNO / XSReceiveOrderNO: an expense's or stock document's generated one
    QString stockTable;       // CKJHCheck / CKXSCheck: its 结款 writes a payment too
    QString stockCaption;     // 采购入库单 / 销售出库单
    QString expenseCaption;   // 进货费用单 / 销售费用单
    // The partner's balance moves with this sign when the partner asks more of
    // us (purchase +1: we owe; sales −1: the client owes less).
    int partnerSign = 1;
    // The settlement account moves with this sign for money paid to the
    // partner's side (purchase −1: paid out; sales +1: received).
    int accountSign = -1;
};
// The tables a line's TableType names, from 1, as their modules registered
// them with the postings (posting::registerSettledDocument).
QStringList settledTables(const PartnerSide& side);
const PartnerSide& purchaseSide();
const PartnerSide& salesSide();

// A stored payment or receipt line as its postings read it; TableType is
// taken from the line or, for a line stored without it, from the table that
// holds the settled number.
struct SettlingLine {
    QString payOrderNo;
    int tableType = 0;
    double nowCollated = 0;
    double adjust = 0;
};
std::vector<SettlingLine> readSettlingLines(db::Connection& connection, const PartnerSide& side,
                                            const QString& orderNo);

// ---- payments and receipts ---------------------------------------------------------------

// Pay types (PayType), as their combo lists them.
enum PayType { SettleDue = 1, Advance = 2, AdvanceOffsetsDue = 3, DueToAdvance = 4, Direct = 5 };
// Pay types 1 and 3 carry lines.
bool payTypeHasLines(int payType);

class PaymentPostings : public framework::DocumentPostings {
public:
    explicit PaymentPostings(const PartnerSide& side) : side_(side) {}
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

    // Why the stored payment may not be audited (empty: it may).
    QString auditRefusal(db::Connection& connection, const QString& orderNo) const;
    // Why the payment's lines may not settle what they name: a settled
    // document not audited, or reversed (empty: they may). Its audit refuses
    // so, read under the transaction's write lock.
    QString settledRefusal(db::Connection& connection, const QString& orderNo) const;
    // Written by a stock document's 结款.
    bool isGeneratedByCollate(db::Connection& connection, const QString& orderNo) const;
    // Written by another document: a line settling a document settled at its
    // audit (结款), or an advance of an order or a return.
    bool isGeneratedByOtherDocument(db::Connection& connection, const QString& orderNo) const;

private:
    void post(db::Connection& connection, const QString& orderNo, posting::Action action);
    const PartnerSide& side_;
};

// ---- purchase and sales expenses ------------------------------------------------------------

// The sign of an expense type: 对方垫付 +1, 我方垫付 −1, 自营费用 (or anything else) 0.
int expenseTypeSign(const QString& expenseType);

struct StoredExpense;   // as the expense's steps read it

class ExpensePostings : public framework::DocumentPostings {
public:
    explicit ExpensePostings(const PartnerSide& side) : side_(side) {}
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

private:
    // The audit's steps over the stored expense (the red copy in the
    // reversal, reversedNo the reversed one).
    void post(db::Connection& connection, const QString& orderNo, posting::Action action,
              const QString& reversedNo = {});
    const PartnerSide& side_;
    posting::Steps<StoredExpense> steps_;   // made on the first action
};

// ---- other expense, other income, bank --------------------------------------------------

// The document's master and lines; an account document moves its header
// account by `sign` × Amount, the bank document each line's two accounts.
// The un-audit posts the same with the other sign, the red reversal the red
// copy's (negated) as the audit.
class AccountPostings : public framework::DocumentPostings {
public:
    enum Kind { Expense, Income, Bank };
    AccountPostings(Kind kind, QString master, QString lines)
        : kind_(kind), master_(std::move(master)), lines_(std::move(lines)) {}
    void audit(db::Connection& connection, const QString& orderNo) override { post(connection, orderNo, true); }
    void unaudit(db::Connection& connection, const QString& orderNo) override { post(connection, orderNo, false); }
    void reverse(db::Connection& connection, const framework::RedCopy& red) override
    {
        post(connection, red.redNo, true);
    }

private:
    void post(db::Connection& connection, const QString& orderNo, bool increase);
    Kind kind_;
    QString master_;
    QString lines_;
};

} // namespace cash
