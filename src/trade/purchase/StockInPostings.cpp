/*
 * Posts the purchase stock-in: stock, payment or payable, progress of the source order, last
 * purchase price and returned quantities. Audit, un-audit and reversal take one path: readStored
 * loads the document with the action, and post runs the same list of steps, which look at the
 * action to decide their direction. Saving and deleting only move the reservation of a document
 * not yet audited. The refusal functions are separate and change nothing; they return a text to
 * show, or an empty one.
 */
#include "trade/purchase/StockInPostings.h"

#include "framework/documents/DocumentFlags.h"
#include "framework/posting/DeclaredStock.h"
#include "framework/posting/FollowUps.h"
#include "framework/posting/PostingSteps.h"
#include "framework/posting/Reservations.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

namespace purchase {

namespace {

using framework::GetDocumentField;
using framework::IsFlagSetByBillOrderNo;

const QString Table = QStringLiteral("CKJHCheck");
const QString Lines = QStringLiteral("CKJHCheckDetail");
const QString Module = QStringLiteral("frmCKJHOrder");
const QString PayLink = QStringLiteral("JHPayOrderNO");

// The document as read once before posting, handed through the steps by reference so that they
// share the same lines and source. A kind left at 0 means that none was stored, and post then does
// nothing.
struct Stored : posting::Posted {
    posting::Source source;
    int kind = 0;            // InOutTypeNo
    bool collate = false;    // 结款
    QString billOrderNo;     // the source document
    posting::Lines lines;
    bool receipt() const { return kind == 1; }
};

// For a reversal orderNo is the red copy, whose rows are read here, and reversedNo the document it
// cancels. The other actions leave reversedNo empty.
Stored readStored(db::Connection& connection, const QString& orderNo, posting::Action action = posting::Action::Audit,
                  const QString& reversedNo = {})
{
    Stored s;
    s.action = action;
    s.orderNo = orderNo;
    s.reversedNo = reversedNo;
    s.source = posting::readSource(connection, Table, QStringLiteral("SupplierNo"), orderNo, QStringLiteral("CKAmount"));
    s.kind = GetDocumentField(connection, Table, QStringLiteral("InOutTypeNo"), orderNo).toInt();
    s.collate = GetDocumentField(connection, Table, QStringLiteral("CollateType"), orderNo).toDouble() != 0;
    s.billOrderNo = GetDocumentField(connection, Table, QStringLiteral("BillOrderNo"), orderNo);
    s.lines = posting::readLines(connection, Lines, orderNo);
    return s;
}

QString sourceTable(int kind)
{
    // Anything but 2 falls to the purchase order, so callers that care must test the kind
    // themselves, as post does.
    return kind == 2 ? QStringLiteral("JHReOrder") : QStringLiteral("JHOrder");
}

// What the save reserves or, giving back, what the delete takes back.
void postTypedReservation(db::Connection& connection, const QString& orderNo, bool givingBack)
{
    // Save and delete post the same reservation with opposite signs, so a document saved with 10
    // and then deleted leaves none behind.
    posting::postReservationOf(connection, Module, Table, orderNo, givingBack ? -1 : 1);
}

// A payment paid or wrote off part of the stock-in.
bool isPaid(db::Connection& connection, const QString& orderNo)
{
    // The amounts are tested one by one and not as a sum, so 50 paid with -50 adjusted still
    // counts as settled. Null counts as zero.
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    const auto r = db::query(connection,
                             QStringLiteral("Select OrderNo from CKJHCheck Where OrderNo=:OrderNo And "
                                            "((IsNull(PayAmount,0)<>0) Or (IsNull(AdjustAmount,0)<>0))"),
                             &p);
    return r && !r->rows.empty();
}

const QString PayTable = QStringLiteral("JHPay");

// The payment of a stock-in paid on the spot (结款).
void writePayment(db::Connection& connection, Stored& s, const QString& number)
{
    const QString memo = (s.red() ? QStringLiteral("由冲红进货入库单《") : QStringLiteral("由进货入库单《")) + s.orderNo
                         + (s.receipt() ? QStringLiteral("》进货收货的<结款>方式生成")
                            : s.red()   ? QStringLiteral("》进货退回的<结款>方式生成")
                                        : QStringLiteral("》进货进货退回的<结款>方式生成"));
    // Header and line share number and memo; the line also names the stock-in that the payment
    // settles.
    posting::insertPayment(connection, PayTable, s.source, number, memo, 1, s.receipt());
    posting::insertPaymentLine(connection, PayTable, s.source, number, s.orderNo, memo, s.receipt(), posting::StockDocument);
}

// The payment was taken back on its own.
bool paymentReversed(db::Connection& connection, const Stored& s)
{
    // Looks for a reversed payment under the document being cancelled, then under its source
    // document. An empty source number is skipped, as there is nothing to look up by.
    return IsFlagSetByBillOrderNo(connection, PayTable, QStringLiteral("HasRed"), s.reversedNo)
        || (!s.billOrderNo.isEmpty() && IsFlagSetByBillOrderNo(connection, PayTable, QStringLiteral("HasRed"), s.billOrderNo));
}

// The steps in the order they run: stock, payment or payable, progress of the source, then
// purchase price or returned quantity depending on the kind. The list is built once and shared by
// later postings, so the steps must keep no state of their own and take everything from the Stored
// they are given.
const posting::Steps<Stored>& auditSteps()
{
    using S = Stored;
    static const posting::Steps<S> steps = posting::joined<S>({
        {
            {.post = [](db::Connection& c, S& s) {
                 posting::postDeclaredStock(c, s, {.document = Table, .moduleNo = Module}, &s.lines);
             }},
        },
        // What the stock-in leaves owed goes onto the payable, either way
        // round, also when its payment was taken back on its own.
        posting::paidOnTheSpot<S>(posting::Party::Supplier,
                                  {.table = PayTable,
                                   .lineTable = QStringLiteral("JHPayDetail"),
                                   .linkTable = Table,
                                   .linkColumn = PayLink,
                                   .write = writePayment,
                                   .reversedOnItsOwn = paymentReversed,
                                   .numberTakenWhenNotWritten = false},
                                  [](const S& s) { return s.receipt(); }),
        {
            {.post = [](db::Connection& c, S& s) {
                 // The first flag is 1 only when posting back, the second picks the order lines
                 // for a receipt and the return lines otherwise. Auditing a receipt of 30 adds 30
                 // to InStoreQty and its un-audit takes 30 off. A red copy holds -30 and is added
                 // like an audit, which has the same effect as taking off.
                 posting::updateOrderFinish(c, s.lines, s.back() ? 1 : 0, s.receipt() ? 0 : 1, posting::SourceLine);
             }},
            // Kept at the un-audit.
            {.when = [](const S& s) { return s.receipt() && !s.back(); },
             .post = [](db::Connection& c, S& s) { posting::updateLastBuyPrice(c, s.lines, s.source.orderDate.date()); }},
            {.when = [](const S& s) { return !s.receipt(); },
             .post = [](db::Connection& c, S& s) { posting::updateReturnQtyViaReturnOrder(c, 1, s.lines, !s.back()); }},
        },
    });
    return steps;
}

// Takes the document by value, because the steps may change it while they run.
void post(db::Connection& connection, Stored s)
{
    // Without a valid kind neither source table nor direction is known, so even the reservations
    // are left alone.
    if (s.kind != 1 && s.kind != 2)
        return;
    // The stock-in's own reservation ends at the audit and comes back at the
    // un-audit; its sources lack less or more once their progress moved.
    auto reservations = posting::ReservationChange::ofUnaudited(connection, Module, Table, s.orderNo, s.action,
                                                                posting::sourceDocuments(s.lines, sourceTable(s.kind)));
    posting::runSteps(connection, s, auditSteps());
    // Must follow the steps, since what the sources still lack depends on the progress that was
    // just moved.
    reservations.apply();
}

} // namespace

// Tells the window why a stock-in may not be audited against its source. An empty result lets it
// go on, which includes documents typed without a source. The finished flag is tested first, so an
// order both finished and stopped is reported as finished.
QString stockInSourceRefusal(db::Connection& connection, int kind, const QString& billOrderNo)
{
    const QString source = billOrderNo.trimmed();
    if (source.isEmpty())
        return {};
    if (framework::IsDocumentFlagSet(connection, sourceTable(kind), QStringLiteral("FinishFlag"), source))
        return QStringLiteral("该单引用的进货订单已完成!，不能再入库！");
    if (framework::IsDocumentFlagSet(connection, sourceTable(kind), QStringLiteral("StopFlag"), source))
        return QStringLiteral("该单引用的进货订单已终止!，不能再入库！");
    return {};
}

void StockInPostings::saved(db::Connection& connection, const QString& orderNo)
{
    postTypedReservation(connection, orderNo, false);
}

void StockInPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    // The reservation is worked out from the stored document, so its rows must still be there at
    // this point.
    postTypedReservation(connection, orderNo, true);
}

void StockInPostings::audit(db::Connection& connection, const QString& orderNo)
{
    post(connection, readStored(connection, orderNo));
}

QString StockInPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    // The paid test is skipped for 结款, because there the payment came from the document's own
    // audit and is no reason to refuse. For other documents a settled amount means that a separate
    // payment refers to them, and that has to go first.
    const bool collate = GetDocumentField(connection, Table, QStringLiteral("CollateType"), orderNo).toDouble() != 0;
    if (!collate && isPaid(connection, orderNo))
        return QStringLiteral("该单已结款，不能反审核。");
    // Written by an order's or a return's settlement: their un-audit takes it away.
    for (const QString& source : {QStringLiteral("JHORder"), QStringLiteral("JHReOrder")})
        if (framework::IsGeneratedBySettlement(connection, Table, source, orderNo, QStringLiteral("CKJHCheckOrderNo")))
            return QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！");
    return {};
}

void StockInPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    // Runs the same steps as the audit; the action alone turns their direction.
    post(connection, readStored(connection, orderNo, posting::Action::Unaudit));
}

void StockInPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    // Negated quantities and amounts.
    post(connection, readStored(connection, red.redNo, posting::Action::Reverse, red.orderNo));
}

} // namespace purchase
