/*
 * Moves partner balances, account balances and settled documents when a cash document is audited,
 * un-audited or reversed. Payments and expenses are read once from their stored row into a small
 * struct, which then runs through a list of steps; each step's condition decides whether it
 * applies. Direction comes from signs: the action gives one, the partner side and the document
 * type give the others, and they are multiplied. An expense settled at its audit also writes a
 * payment or receipt of its own. The refusal methods answer with a message, empty when the action
 * may go ahead. Other expenses, income and bank documents skip the steps and update the accounts
 * directly.
 */
#include "trade/cash/CashPostings.h"
#include "common/Text.h"

#include "framework/documents/DocumentController.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/posting/GeneratedDocuments.h"
#include "framework/posting/PostingSteps.h"
#include "platform/db/Rows.h"

namespace cash {

namespace {

using common::qs;

// One stored row of a table by its number, its columns by name; empty when
// there is none.
class StoredRow {
public:
    // The table name is put into the text because SQL can't bind an identifier, so it must come
    // from the side's setup and not from input; the number is bound. A failed query leaves the row
    // empty, just like a number that isn't found, so callers can't tell the two apart.
    StoredRow(db::Connection& connection, const QString& table, const QString& orderNo)
    {
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), orderNo);
        if (auto r = db::query(connection, QStringLiteral("Select * From %1 Where OrderNo=:OrderNo").arg(table), &p);
            r && !r->rows.empty())
            result_ = std::move(*r);
    }
    bool exists() const { return !result_.rows.empty(); }
    // Without a row this gives a default value, so the text, number and integer readers need no
    // check of their own.
    db::Value value(const QString& column) const { return exists() ? result_.value(0, column) : db::Value(); }
    QString text(const QString& column) const { return value(column).toString().trimmed(); }
    double number(const QString& column) const { return value(column).toDouble(); }
    int integer(const QString& column) const { return int(value(column).toInt()); }

private:
    db::Result result_;
};

// What the generated payment or receipt copies from the expense.
posting::Source sourceOf(const StoredRow& row, const PartnerSide& side, const QString& orderNo)
{
    // For a reversal the row read is the red copy, so the amount arrives here already negated.
    posting::Source source;
    source.orderNo = orderNo;
    source.orderDate = row.value(QStringLiteral("OrderDate")).toDateTime();
    // The partner's column differs by side, SupplierNo or ClientNo, and the name column further
    // down is derived from it.
    source.partnerNo = row.text(side.partnerColumn);
    source.departmentNo = row.text(QStringLiteral("DepartmentNo"));
    source.employeeNo = row.text(QStringLiteral("EmployeeNo"));
    source.operatorName = row.text(QStringLiteral("Operator"));
    source.amount = row.number(QStringLiteral("Amount"));
    source.rePayType = row.text(QStringLiteral("RePayType"));
    source.redFlag = row.integer(QStringLiteral("RedFlag")) == 1;
    source.redDate = row.value(QStringLiteral("RedDate")).toDateTime();
    source.redMan = row.text(QStringLiteral("RedMan"));
    source.partnerName = row.text(posting::partnerNameColumn(side.partnerColumn));
    source.departmentName = row.text(QStringLiteral("DepartmentName"));
    source.employeeName = row.text(QStringLiteral("EmployeeName"));
    source.rePayName = row.text(QStringLiteral("RePayName"));
    return source;
}

// kind 0: the partner's due balance (NeedPay / NeedRecive), 1 its advance.
void movePartner(db::Connection& connection, const PartnerSide& side, const QString& partner, int kind, double amount)
{
    // A document without a partner, or with nothing to move, leaves the balances untouched.
    // Callers rely on this: an expense of neither advance type multiplies its amount by 0 and ends
    // here.
    if (partner.isEmpty() || amount == 0)
        return;
    if (side.purchase)
        posting::updateSupplierBalance(connection, partner, kind, amount, true);
    else
        posting::updateClientBalance(connection, partner, kind, amount, true);
}

void moveAccount(db::Connection& connection, const QString& account, double amount)
{
    // The amount comes in signed: positive raises the account, negative lowers it.
    if (!account.isEmpty() && amount != 0)
        posting::updateAccountBalance(connection, account, true, amount);
}

// The memo of the payment or receipt a settled expense writes (the red
// copy's names the reversed expense).
QString settlementMemo(const PartnerSide& side, const QString& expenseNo, int typeSign, bool red)
{
    // With a red copy of purchase expense F1 that the partner paid, this gives
    // 由冲红进货费用单《F1》对方垫付的<结款>方式生成. The last two wordings differ by side and are for a negative sign;
    // a sign of 0 doesn't get here, since such an expense generates nothing.
    return qs(red ? "由冲红" : "由") + side.expenseCaption + qs("《") + expenseNo + qs("》")
           + (typeSign > 0      ? qs("对方垫付的<结款>方式生成")
              : side.purchase ? qs("我方垫付的<结款>方式生成")
                              : qs("我方付垫付<结款>方式生成"));
}

// The query must take the number as :OrderNo. A failed query counts as no row, which makes
// settledRefusal refuse the audit.
bool rowExists(db::Connection& connection, const QString& sql, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    const auto r = db::query(connection, sql, &p);
    return r && !r->rows.empty();
}

} // namespace

posting::Party party(const PartnerSide& side)
{
    return side.purchase ? posting::Party::Supplier : posting::Party::Client;
}

// The order of this list matters: a line's TableType is the 1-based position of its table in it,
// so 1 means the first entry.
QStringList settledTables(const PartnerSide& side)
{
    return posting::settledDocuments(party(side));
}

const PartnerSide& purchaseSide()
{
    // Built on the first call and kept until the program ends, so the postings and their steps can
    // hold references and pointers to it.
    static const PartnerSide side{
        .purchase = true,
        .partnerColumn = QStringLiteral("SupplierNo"),
        .payTable = QStringLiteral("JHPay"),
        .payLines = QStringLiteral("JHPayDetail"),
        .expenseTable = QStringLiteral("JHExpense"),
        .expenseBillName = QStringLiteral("JHExpense"),
        .payLink = QStringLiteral("JHPayOrderNO"),
        .stockTable = QStringLiteral("CKJHCheck"),
        .stockCaption = qs("采购入库单"),
        .expenseCaption = qs("进货费用单"),
        .partnerSign = 1,
        .accountSign = -1,
    };
    return side;
}

const PartnerSide& salesSide()
{
    // Both signs are the opposite of the purchase side's. For a settling payment of 100,
    // accountSign takes 100 from the account there and adds 100 here; for an expense of 100 the
    // partner paid, partnerSign raises the due balance there and lowers it here.
    static const PartnerSide side{
        .purchase = false,
        .partnerColumn = QStringLiteral("ClientNo"),
        .payTable = QStringLiteral("XSReceive"),
        .payLines = QStringLiteral("XSReceiveDetail"),
        .expenseTable = QStringLiteral("XSExpense"),
        .expenseBillName = QStringLiteral("XSExpens"),
        .payLink = QStringLiteral("XSReceiveOrderNO"),
        .stockTable = QStringLiteral("CKXSCheck"),
        .stockCaption = qs("销售出库单"),
        .expenseCaption = qs("销售费用单"),
        .partnerSign = -1,
        .accountSign = 1,
    };
    return side;
}

std::vector<SettlingLine> readSettlingLines(db::Connection& connection, const PartnerSide& side, const QString& orderNo)
{
    // A line stored without its TableType (an older generated one) is
    // settled in the table that holds its number.
    const QStringList settled = settledTables(side);
    // Builds a Case with one branch per settled table, such as "When Exists(... first table ...)
    // Then 1". The first table holding the number wins, and 0 means that none does.
    QString derived = QStringLiteral("Case");
    for (int i = 0; i < settled.size(); ++i)
        derived += QStringLiteral(" When Exists(Select 1 From %1 x Where x.OrderNo=d.PayOrderNo) Then %2")
                       .arg(settled[i])
                       .arg(i + 1);
    derived += QStringLiteral(" Else 0 End");
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    std::vector<SettlingLine> lines;
    // A stored TableType takes precedence; the derived one only fills a null. Lines without a
    // PayOrderNo are left out, and SerialNo fixes the order, which settledRefusal needs for its
    // line numbers.
    db::forEachRow(connection,
                   QStringLiteral("Select d.PayOrderNo,IsNull(d.TableType,%1),IsNull(d.NowCollated,0),IsNull(d.Adjust,0) "
                                  "From %2 d Where d.OrderNo=:OrderNo And IsNull(d.PayOrderNo,'')<>'' Order By d.SerialNo")
                       .arg(derived, side.payLines),
                   [&](const db::Row& row) {
                       // Columns are read by position, so this order must match the Select list.
                       lines.push_back({row.toString(0), int(row.toInt(1)), row.toDouble(2), row.toDouble(3)});
                   },
                   &p);
    return lines;
}

// Just these two types settle particular documents. The line posting and the check before the
// audit both ask here, so they can't disagree about which payments have lines to look at.
bool payTypeHasLines(int payType)
{
    return payType == SettleDue || payType == AdvanceOffsetsDue;
}

// ---- payments and receipts ---------------------------------------------------------------

namespace {

// A stored payment or receipt as its steps read it.
struct StoredPayment : posting::Posted {
    // Picks the tables, the balance family and the account's sign; post sets it before the steps
    // run.
    const PartnerSide* side = nullptr;
    double amount = 0;        // Amount, negated at the un-audit
    double adjusted = 0;      // TAdjustAmount, alike
    QString partner, account;
    int payType = 0;
    bool is(std::initializer_list<int> types) const { return std::find(types.begin(), types.end(), payType) != types.end(); }
};

const posting::Steps<StoredPayment>& paymentSteps()
{
    using S = StoredPayment;
    // One list serves both sides, because each step takes what differs from s.side. For an audited
    // amount of 100 with an adjustment of 5: SettleDue lowers due by 100 and moves 95 on the
    // account; Advance raises the advance by 100 and moves 100; AdvanceOffsetsDue lowers both
    // balances by 100; DueToAdvance raises both by 100; Direct lowers due by 100 and moves 100.
    // The two types that shift between balances don't touch the account.
    static const posting::Steps<S> steps = {
        {.when = [](const S& s) { return payTypeHasLines(s.payType); },
         .post = [](db::Connection& c, S& s) {
             std::vector<posting::PayLine> lines;
             for (const SettlingLine& line : readSettlingLines(c, *s.side, s.orderNo))
                 lines.push_back({line.payOrderNo, line.tableType, line.nowCollated, line.adjust});
             // The amounts are passed as stored, and the flag tells whether they are applied or
             // taken back. They must not be negated here as well, or an un-audit would cancel
             // itself out.
             if (s.side->purchase)
                 posting::applyPayLines(c, lines, !s.back());
             else
                 posting::applyReceiveLines(c, lines, !s.back());
         }},
        // The partner's due balance: settled by the payment, or raised by an advance turned into due.
        {.when = [](const S& s) { return s.is({SettleDue, AdvanceOffsetsDue, DueToAdvance, Direct}); },
         .post = [](db::Connection& c, S& s) {
             movePartner(c, *s.side, s.partner, 0, s.payType == DueToAdvance ? s.amount : -s.amount);
         }},
        {.when = [](const S& s) { return s.is({Advance, AdvanceOffsetsDue, DueToAdvance}); },
         .post = [](db::Connection& c, S& s) {
             // The advance is used up when it offsets due, and grows in the other two cases.
             movePartner(c, *s.side, s.partner, 1, s.payType == AdvanceOffsetsDue ? -s.amount : s.amount);
         }},
        {.when = [](const S& s) { return s.is({SettleDue, Advance, Direct}); },
         .post = [](db::Connection& c, S& s) {
             // An adjustment settles part of the due balance without money changing hands, so for
             // SettleDue it is taken off the account's share but not off the partner's.
             moveAccount(c, s.account, s.side->accountSign * (s.payType == SettleDue ? s.amount - s.adjusted : s.amount));
         }},
    };
    return steps;
}

} // namespace

void PaymentPostings::post(db::Connection& connection, const QString& orderNo, posting::Action action)
{
    const StoredRow master(connection, side_.payTable, orderNo);
    StoredPayment s;
    s.action = action;
    s.orderNo = orderNo;
    s.side = &side_;
    // Negating both amounts once here lets the steps use the same formulas in both directions.
    // Un-auditing a purchase payment of 100 with adjustment 5 gives -100 and -5: due goes up by
    // 100, and the account by -1 × (-100 + 5 × 1) = 95.
    const double sign = s.back() ? -1 : 1;
    s.amount = sign * master.number(QStringLiteral("Amount"));
    s.adjusted = sign * master.number(QStringLiteral("TAdjustAmount"));
    s.partner = master.text(side_.partnerColumn);
    s.account = master.text(QStringLiteral("RePayType"));
    s.payType = master.integer(QStringLiteral("PayType"));
    posting::runSteps(connection, s, paymentSteps());
}

QString PaymentPostings::settledRefusal(db::Connection& connection, const QString& orderNo) const
{
    // Checks the lines in order and names the first whose document can't be settled. Payment types
    // without lines have nothing to check and pass.
    const StoredRow master(connection, side_.payTable, orderNo);
    if (!payTypeHasLines(master.integer(QStringLiteral("PayType"))))
        return {};
    const QStringList settled = settledTables(side_);
    int lineNo = 0;
    for (const SettlingLine& line : readSettlingLines(connection, side_, orderNo)) {
        ++lineNo;
        // The document must exist, be audited and not be reversed. The range test comes first
        // because it guards the list index below; a line whose table couldn't be found has type 0
        // and is refused here.
        const bool standing =
            line.tableType >= 1 && line.tableType <= settled.size()
            && rowExists(connection,
                         QStringLiteral("Select OrderNo From %1 Where OrderNo=:OrderNo And IsNull(CheckFlag,0)=1 "
                                        "And IsNull(HasRed,0)=0")
                             .arg(settled[line.tableType - 1]),
                         line.payOrderNo);
        if (!standing)
            return qs("第") + QString::number(lineNo) + qs("行所结单据[") + line.payOrderNo
                   + qs("]未审核或已冲红，不能审核！");
    }
    return {};
}

void PaymentPostings::audit(db::Connection& connection, const QString& orderNo)
{
    // Under the transaction's write lock: another program may have
    // un-audited or reversed a settled document since the payment was filled.
    if (const QString refusal = settledRefusal(connection, orderNo); !refusal.isEmpty())
        throw framework::DocumentRefusal(refusal);
    // Reached only when no line was refused, so a refusal leaves the balances as they were.
    post(connection, orderNo, posting::Action::Audit);
}

void PaymentPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    // Reads the same stored row as the audit did, with the sign turned, so the row must still hold
    // the audited amounts when this runs.
    post(connection, orderNo, posting::Action::Unaudit);
}

void PaymentPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    // The red copy holds the negated amounts and lines: its audit undoes the
    // reversed document's.
    post(connection, red.redNo, posting::Action::Reverse);
}

bool PaymentPostings::isGeneratedByCollate(db::Connection& connection, const QString& orderNo) const
{
    // Asks through the link column on the stock document, which holds the number of the payment
    // written for it.
    return framework::IsGeneratedByCollate(connection, side_.payTable, side_.stockTable, orderNo,
                                           side_.payLink);
}

bool PaymentPostings::isGeneratedByOtherDocument(db::Connection& connection, const QString& orderNo) const
{
    const StoredRow master(connection, side_.payTable, orderNo);
    const int payType = master.integer(QStringLiteral("PayType"));
    // A settling payment counts as generated when one of its lines settles a document with
    // CollateType 1, that is, one settled at its own audit.
    if (payType == SettleDue) {
        const QStringList settled = settledTables(side_);
        for (const SettlingLine& line : readSettlingLines(connection, side_, orderNo)) {
            // No table to ask, so the line is passed over; this also keeps the index below in
            // range.
            if (line.tableType < 1 || line.tableType > settled.size())
                continue;
            if (rowExists(connection,
                          QStringLiteral("select OrderNo from %1  Where  isnull(CollateType,0)=1 and OrderNo=:OrderNo  ")
                              .arg(settled[line.tableType - 1]),
                          line.payOrderNo))
                return true;
        }
        return false;
    }
    // An advance names its source in BillOrderNo; without one it was not written by another
    // document. The remaining payment types are never treated as generated.
    if (payType == Advance) {
        const QString bill = master.text(QStringLiteral("BillOrderNo"));
        if (bill.isEmpty())
            return false;
        // The advances and refunds the orders and the returns write.
        return posting::isAdvanceSource(connection, party(side_), bill);
    }
    return false;
}

QString PaymentPostings::auditRefusal(db::Connection& connection, const QString& orderNo) const
{
    // The stock document is asked about first, so that its more specific message is the one shown.
    if (side_.purchase && isGeneratedByCollate(connection, orderNo))
        return qs("该单为采购入库单自动生成，不允许审核，请审核对应单据！");
    if (isGeneratedByOtherDocument(connection, orderNo))
        return side_.purchase ? qs("该单由其他单自动生成，不允许审核，请审核对应的单据！")
                              : qs("该单由其他单据自动生成，不能审核，请审核对应的单据！");
    return {};
}

QString PaymentPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    // Un-auditing is refused for the same reason as auditing: the payment has to follow the
    // document that wrote it. Here both sides ask about the stock document, and the message takes
    // its caption from the side.
    if (isGeneratedByCollate(connection, orderNo))
        return qs("该单为") + side_.stockCaption + qs("自动生成，不允许反审核，请反审核对应单据！");
    if (isGeneratedByOtherDocument(connection, orderNo))
        return side_.purchase ? qs("该单由其他单自动生成，不允许反审核，请反审核对应单据！")
                              : qs("该单由其他单据自动生成，不能反审核，请反审核对应的单据！");
    return {};
}

// ---- purchase and sales expenses ------------------------------------------------------------

int expenseTypeSign(const QString& expenseType)
{
    // 1 when the partner paid for us, -1 when we paid for the partner, 0 for any other text,
    // including an empty one. The text must match exactly once trimmed, so these words have to
    // stay the same as the ones stored in ExpenseType.
    const QString type = expenseType.trimmed();
    if (type == qs("对方垫付"))
        return 1;
    if (type == qs("我方垫付"))
        return -1;
    return 0;
}

// A stored expense as its steps read it.
struct StoredExpense : posting::Posted {
    const PartnerSide* side = nullptr;
    posting::Source source;
    int typeSign = 0;       // expenseTypeSign
    bool collate = false;   // 结款: settled at the audit by a generated payment or receipt
    // Only an un-audit turns the sign. A red copy's amount is already negative, so turning it
    // again would post the expense a second time instead of undoing it.
    double signedAmount() const { return back() ? -source.amount : source.amount; }
    // Decides whether a payment is generated; an expense with no advance type has no partner share
    // to settle, even when it is marked as settled at the audit.
    bool settled() const { return collate && typeSign != 0; }
};

namespace {

// The generated payment or receipt of a settled expense (the red copy's
// memo names the reversed expense).
void writeSettlement(db::Connection& connection, StoredExpense& s, const QString& payNo)
{
    const PartnerSide& side = *s.side;
    // True for a purchase expense the partner paid (1 × 1) and for a sales expense we paid (-1 ×
    // -1); false for the other two pairings. The payment and its line get the same flag, so their
    // signs agree.
    const bool increase = s.typeSign * side.partnerSign > 0;
    const QString memo = settlementMemo(side, s.generatingNo(), s.typeSign, s.red());
    posting::insertPayment(connection, side.payTable, s.source, payNo, memo, SettleDue, increase);
    // The line settles the expense itself, by its own number, while the memo may name the reversed
    // one.
    posting::insertPaymentLine(connection, side.payTable, s.source, payNo, s.orderNo, memo, increase, posting::Expense);
}

// The steps of one side's expenses (their tables differ by side).
posting::Steps<StoredExpense> expenseSteps(const PartnerSide& side)
{
    using S = StoredExpense;
    // Shared by the steps that belong to the generated payment, so they apply to exactly the same
    // expenses.
    const auto settled = [](const S& s) { return s.settled(); };
    // The order counts: the follow-up comes first because the due-balance step further down asks
    // whether the generated payment was reversed on its own, which is found out there.
    return {
        posting::followUp<S>({.table = side.payTable,
                              .lineTable = side.payLines,
                              .linkTable = side.expenseTable,
                              .linkColumn = side.payLink,
                              .write = writeSettlement,
                              .reversedOnItsOwn =
                                  [table = side.payTable](db::Connection& c, const S& s) {
                                      return framework::IsFlagSetByBillOrderNo(c, table, framework::status::HasRed,
                                                                               s.reversedNo);
                                  },
                              .numberTakenWhenNotWritten = false},
                             settled),
        // Settled by the generated line: its amount, with the line's sign.
        {.when = settled,
         .post = [](db::Connection& c, S& s) {
             // At the audit the full amount is marked as paid, positive or negative by the same
             // rule as the generated line: purchase expense 100 is +100 if the partner paid, -100
             // if we did. An un-audit sets it back to 0.
             posting::setPaidAmount(c, s.side->expenseTable, s.orderNo, s.back() ? 0 : s.source.amount,
                                    s.back() || s.typeSign * s.side->partnerSign > 0);
         },
         .within = side.payTable},
        // Money goes out for what the partner paid for us, comes in for what we paid for them.
        {.when = settled,
         .post = [](db::Connection& c, S& s) { moveAccount(c, s.source.rePayType, -s.typeSign * s.signedAmount()); },
         .within = side.payTable},
        // Not settled at the audit: the amount stays on the partner's balance;
        // so too when the generated payment was reversed on its own.
        {.when = [table = side.payTable](const S& s) { return !s.collate || s.reversedOnTheirOwn.contains(table); },
         .post = [](db::Connection& c, S& s) {
             // For 100 paid by the partner, a supplier's due rises by 1 × 1 × 100, while a
             // client's falls by 100, since it owes us less.
             movePartner(c, *s.side, s.source.partnerNo, 0, s.typeSign * s.side->partnerSign * s.signedAmount());
         }},
        // Settled at the audit without a partner's share: nothing generated.
        {.when = [](const S& s) { return s.collate && s.typeSign == 0; },
         .post = [](db::Connection& c, S& s) {
             // Empties the link to a payment, so that unauditRefusal finds no generated number to
             // check.
             framework::SetDocumentField(c, s.side->expenseTable, s.orderNo, s.side->payLink, QString());
         },
         .reversal = posting::Reversal::Skip},
    };
}

} // namespace

void ExpensePostings::post(db::Connection& connection, const QString& orderNo, posting::Action action,
                           const QString& reversedNo)
{
    // Built at the first posting and kept for later ones; the steps hold this side's table names,
    // so they belong to this object and can't be shared between sides.
    if (steps_.empty())
        steps_ = expenseSteps(side_);
    // Read before the steps run, so they work on the values as they stood at the start, even after
    // one of them has written to the expense.
    const StoredRow expense(connection, side_.expenseTable, orderNo);
    StoredExpense s;
    s.action = action;
    s.orderNo = orderNo;
    s.reversedNo = reversedNo;
    s.side = &side_;
    s.source = sourceOf(expense, side_, orderNo);
    s.typeSign = expenseTypeSign(expense.text(QStringLiteral("ExpenseType")));
    s.collate = expense.integer(QStringLiteral("CollateType")) != 0;
    posting::runSteps(connection, s, steps_);
}

void ExpensePostings::audit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, posting::Action::Audit);
}

QString ExpensePostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    const StoredRow expense(connection, side_.expenseTable, orderNo);
    // An expense left on the balance is locked once a payment has settled part of it or adjusted
    // it. One settled at its own audit is not tested this way, because its audit sets PayAmount
    // itself.
    if (expense.integer(QStringLiteral("CollateType")) == 0
        && (expense.number(QStringLiteral("PayAmount")) != 0 || expense.number(QStringLiteral("AdjustAmount")) != 0))
        return qs("该单已结款，不能反审核。");
    // Its generated payment, reversed on its own, has a red copy that
    // deleting the payment would leave behind, its postings counted twice.
    const QString generated = expense.text(side_.payLink);
    if (expense.integer(QStringLiteral("CollateType")) != 0 && !generated.isEmpty()
        && framework::IsDocumentFlagSet(connection, side_.payTable, framework::status::HasRed, generated))
        return qs("该单已结款，不能反审核。");
    return {};
}

void ExpensePostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    post(connection, orderNo, posting::Action::Unaudit);
}

void ExpensePostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    // The red copy is what gets posted; the original number goes along so the steps can find the
    // payment generated for it and name it in the memo.
    post(connection, red.redNo, posting::Action::Reverse, red.orderNo);   // negated amounts
}

// ---- other expense, other income, bank --------------------------------------------------

void AccountPostings::post(db::Connection& connection, const QString& orderNo, bool increase)
{
    // The caller's direction and the document's kind are multiplied: income of 200 adds 200 when
    // posted and takes 200 when undone, an expense the other way round.
    const double sign = increase ? 1 : -1;
    if (kind_ != Bank) {
        const StoredRow master(connection, master_, orderNo);
        moveAccount(connection, master.text(QStringLiteral("RePayType")),
                    (kind_ == Income ? 1 : -1) * sign * master.number(QStringLiteral("Amount")));
        return;
    }
    // Each line with both accounts moves its amount from the one to the
    // other: one statement over the lines.
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    p.set(QStringLiteral("Sign"), sign);
    // Used in all four subqueries, so the sums and the list of accounts to update cover the same
    // lines. A line missing either account is left out whole; otherwise money would appear or
    // vanish on one side.
    const QString moving = QStringLiteral("d.OrderNo=:OrderNo And IsNull(d.OutRePayType,'')<>'' And "
                                          "IsNull(d.InRePayType,'')<>'' And IsNull(d.Amount,0)<>0");
    // Each account gets its incoming total less its outgoing one. With lines A to B 100 and B to C
    // 30, A changes by -100, B by 100 - 30 = 70 and C by 30, and the changes add up to 0. The
    // inner IsNull matters for A and C: a sum over no lines is null and would make the whole
    // balance null.
    connection.execute(
        QStringLiteral("Update JBAccountDetail Set Amount=IsNull(Amount,0)+:Sign*("
                       "IsNull((Select Sum(d.Amount) From %1 d Where %2 And d.InRePayType=JBAccountDetail.AccSubjectNo),0)"
                       "-IsNull((Select Sum(d.Amount) From %1 d Where %2 And d.OutRePayType=JBAccountDetail.AccSubjectNo),0)) "
                       "Where AccSubjectNo In (Select d.InRePayType From %1 d Where %2) "
                       "Or AccSubjectNo In (Select d.OutRePayType From %1 d Where %2)")
            .arg(lines_, moving),
        &p);
}

} // namespace cash
