/*
 * Posts the audit, un-audit and red reversal of orders and returns that settle by a stored type.
 * Each of the three reads the document into a Stored record, runs it through the step table of
 * auditSteps() and last posts or releases the reservation. The steps hand the numbers of the
 * generated documents on through that record, so the stock document has to come before the payment
 * whose line names it. The directions of goods, balances and money follow from the purchase and
 * return flags and are worked out once, in the constructor.
 */
#include "framework/posting/SettlementPostings.h"

#include "framework/documents/DocumentFlags.h"
#include "framework/posting/DeclaredStock.h"
#include "framework/posting/Reservations.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

namespace posting {

namespace {

using framework::GetDocumentField;
using framework::SetDocumentField;

// Anything but 1 and 2 falls through to 货款结清. The callers reach that with type 3 only, since stock
// documents are written for types 1 and 3 and payments for 2 and 3.
QString settleWay(int settleType, bool purchase)
{
    if (settleType == 1)
        return QStringLiteral("清货");
    if (settleType == 2)
        return purchase ? QStringLiteral("预付") : QStringLiteral("预收");
    return QStringLiteral("货款结清");
}

// The memo of a generated document: "由进货订单《JH…》的<清货>方式生成".
QString memo(const QString& name, const QString& orderNo, const QString& way)
{
    // The three-argument arg() fills the places in one pass, so a percent sign inside a name or
    // number is not taken for another place.
    return QStringLiteral("由%1《%2》的<%3>方式生成").arg(name, orderNo, way);
}

// Some of the document's lines were moved by a stock document (progressColumn not 0).
bool hasMovedLines(db::Connection& connection, const QString& lineTable, const QString& progressColumn,
                   const QString& orderNo)
{
    // Table and column names can't be bound and go into the text; the number is bound. A Null
    // progress counts as not moved, and a single line with progress is enough for a yes.
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    const auto r = db::query(
        connection,
        QStringLiteral("Select OrderNo From %1 Where OrderNo=:OrderNo And IsNull(%2,0)<>0").arg(lineTable, progressColumn),
        &p);
    return r && !r->rows.empty();
}

} // namespace

// The stored document as the postings read it.
struct SettlementPostings::Stored : Posted {
    Source source;
    StoredLines stored;   // where the lines were read
    Lines lines;
    StockPosting stock;
    bool hasReturnOrder = false;   // a return taken against an order
    int settle() const { return source.settleTypeFlag; }
    // These types move the goods at the audit itself. Types 0 and 2 leave them to later stock
    // documents and hold a reservation meanwhile.
    bool movesGoods() const { return settle() == 1 || settle() == 3; }   // 清货, 货款结清
};

// The members read order_, not the parameter, which is already moved from; order_ must therefore
// stay declared before them. The directions at the audit, case by case: purchase order Receipt and
// account down, purchase return Issue and account up, sales order Issue and account up, sales
// return Receipt and account down.
SettlementPostings::SettlementPostings(SettledOrder order)
    : order_(std::move(order)),
      followUps_(order_.followUps),
      stockLink_(order_.purchase ? QStringLiteral("CKJHCheckOrderNO") : QStringLiteral("CKXSCheckOrderNO")),
      payLink_(order_.purchase ? QStringLiteral("JHPayOrderNO") : QStringLiteral("XSReceiveOrderNO")),
      progress_(order_.purchase ? QStringLiteral("InStoreQty") : QStringLiteral("OutStoreQty")),
      // The goods come in with a purchase order and a sales return.
      goods_(order_.purchase != order_.isReturn ? Receipt : Issue),
      up_(!order_.isReturn),
      // Money goes out with a purchase order's payment and comes in with a
      // sales order's receipt; the returns turn it round.
      accountUp_(order_.purchase ? order_.isReturn : !order_.isReturn)
{
}

// For a reversal orderNo is the red copy and reversedNo the document it reverses, so the amounts
// and lines read here are the copy's.
SettlementPostings::Stored SettlementPostings::readStored(db::Connection& connection, Action action,
                                                          const QString& orderNo, const QString& reversedNo) const
{
    Stored s;
    s.action = action;
    s.orderNo = orderNo;
    s.reversedNo = reversedNo;
    s.source = readSource(connection, order_.mainTable,
                          order_.purchase ? QStringLiteral("SupplierNo") : QStringLiteral("ClientNo"), orderNo,
                          order_.purchase ? QStringLiteral("BuyAmount") : QStringLiteral("CKAmount"));
    s.source.storeNo = s.source.storeNo.trimmed();
    s.source.partnerNo = s.source.partnerNo.trimmed();
    s.source.rePayType = s.source.rePayType.trimmed();
    // The condition differs by side: a purchase line needs a GoodsCode that is not Null, a sales
    // line a GoodsNo that is not empty. It is kept with table and number because the goods and
    // progress steps are given all three along with the lines.
    s.stored = {order_.detailTable, orderNo,
                order_.purchase ? QStringLiteral("GoodsCode Is Not Null") : QStringLiteral("IsNull(GoodsNo,'')<>''")};
    s.lines = readLines(connection, s.stored.table, s.stored.orderNo, s.stored.where);
    s.stock = withAccountOptions(order_.moduleNo, s.source.storeNo);
    // A return with a blank ReturnOrderNo was not taken against an order and skips the
    // updateReturnQty step.
    s.hasReturnOrder =
        order_.isReturn
        && !GetDocumentField(connection, order_.mainTable, QStringLiteral("ReturnOrderNo"), orderNo).trimmed().isEmpty();
    return s;
}

QString SettlementPostings::memoOf(const Stored& s, const QString& redName) const
{
    // The caller passes the red name because a prepayment's differs from that of the other
    // documents. Example: order JH1 of type 1 with the origin name 进货订单 gives 由进货订单《JH1》的<清货>方式生成.
    return memo(s.red() ? redName : order_.originName, s.orderNo, settleWay(s.settle(), order_.purchase));
}

void SettlementPostings::writeStockDocument(db::Connection& connection, const Stored& s, const QString& number) const
{
    const QString text = memoOf(s, order_.redOriginName);
    insertStockDocument(connection, followUps_.stockTable, order_.isReturn, s.source, number, text);
    insertStockDocumentLines(connection, followUps_.stockTable, order_.isReturn, s.lines, number);
}

// Kind 0 is the due balance, moved by type 1, and kind 1 the advance, moved by type 2. up_ is the
// direction at the audit; s.up() fits it to the action being run.
void SettlementPostings::movePartner(db::Connection& connection, const Stored& s, int kind, double amount) const
{
    if (order_.purchase)
        updateSupplierBalance(connection, s.source.partnerNo, kind, amount, s.up(up_));
    else
        updateClientBalance(connection, s.source.partnerNo, kind, amount, s.up(up_));
}

// payType is 2 for a prepayment and 1 for the payment that settles a generated stock document.
void SettlementPostings::writePayment(db::Connection& connection, const Source& source, const QString& number,
                                      const QString& memo, int payType) const
{
    insertPayment(connection, followUps_.payTable, source, number, memo, payType, up_);
}

void SettlementPostings::writePayingLine(db::Connection& connection, const Source& source, const QString& number,
                                         const QString& stockNo) const
{
    insertPaymentLine(connection, followUps_.payTable, source, number, stockNo, QString(), up_, StockDocument);
}

// The stock document counts as paid by the sign of its paying line.
void SettlementPostings::addPaid(db::Connection& connection, const QString& stockNo, double amount) const
{
    // For a return, an amount of 100 is added as -100.
    addPaidAmount(connection, followUps_.stockTable, stockNo, up_ ? amount : -amount, 0);
}

// Built on the first call and reused for each later document. The lambdas may therefore capture
// this, but nothing of a particular document: that has to arrive in the Stored argument.
const Steps<SettlementPostings::Stored>& SettlementPostings::auditSteps()
{
    if (!steps_.empty())
        return steps_;
    using S = Stored;
    const auto goodsMoved = [](const S& s) { return s.movesGoods(); };
    const auto prepaid = [](const S& s) { return s.settle() == 2; };
    const auto paid = [](const S& s) { return s.settle() == 3; };
    const FollowUp<S> payment{.table = followUps_.payTable,
                              .lineTable = followUps_.payDetailTable,
                              .linkTable = order_.mainTable,
                              .linkColumn = payLink_,
                              .write = [this](db::Connection& c, S& s, const QString& number) {
                                  // A prepayment has no stock document to settle, so it ends
                                  // without a paying line.
                                  if (s.settle() == 2) {
                                      writePayment(c, s.source, number, memoOf(s, order_.prepaidRedOriginName), 2);
                                      return;
                                  }
                                  writePayment(c, s.source, number, memoOf(s, order_.redOriginName), 1);
                                  // Needs the stock document's number in the record, which is why
                                  // the stock follow-up stands earlier in the table.
                                  writePayingLine(c, s.source, number, s.number(followUps_.stockTable));
                              }};
    FollowUp<S> settlingPayment = payment;
    // Set on a copy, so the prepayment's follow-up keeps its own setting.
    settlingPayment.numberTakenWhenNotWritten = false;
    steps_ = {
        {.when = [this](const S&) { return !order_.isReturn; },
         .post = [this](db::Connection& c, S& s) {
             // Runs at the audit and the un-audit alike; orderAudited gets true for the first and
             // false for the second.
             framework::UpdateQtyCheckFlag(c, order_.mainTable, order_.detailTable, s.orderNo);
             orderAudited(c, s.orderNo, !s.back());
         },
         .reversal = Reversal::Skip},
        followUp<S>({.table = followUps_.stockTable,
                     .lineTable = followUps_.stockLineTable,
                     .linkTable = order_.mainTable,
                     .linkColumn = stockLink_,
                     .write = [this](db::Connection& c, S& s, const QString& number) { writeStockDocument(c, s, number); }},
                    goodsMoved),
        {.when = goodsMoved,
         .post = [this](db::Connection& c, S& s) {
             // The un-audit passes an empty number in place of the generated stock document's.
             postLinesAsDeclared(c, followUps_.stockTable, s.back() ? QString() : s.number(followUps_.stockTable), goods_ == Receipt, s.lines, s.stock, s.way(goods_), &s.stored);
         },
         .within = followUps_.stockTable},
        {.when = [](const S& s) { return s.settle() == 1; },
         .post = [this](db::Connection& c, S& s) { movePartner(c, s, 0, s.source.amount); },
         .within = followUps_.stockTable},
        {.when = goodsMoved,
         .post = [this](db::Connection& c, S& s) { updateOrderFinish(c, s.stored, s.lines, s.back() ? 1 : 0, order_.jxFlag); }},
        // Kept at the un-audit.
        {.when = [this](const S& s) { return !order_.isReturn && s.movesGoods() && !s.back(); },
         .post = [this](db::Connection& c, S& s) { orderGoodsMoved(c, s.source, s.lines); },
         .reversal = Reversal::Skip},
        {.when = [](const S& s) { return s.movesGoods() && s.hasReturnOrder; },
         .post = [this](db::Connection& c, S& s) { updateReturnQty(c, order_.purchase ? 1 : 2, s.lines, !s.back()); }},
        followUp<S>(payment, prepaid),
        {.when = prepaid,
         .post = [this](db::Connection& c, S& s) {
             // Account and advance both move by the prepaid part, not by the order's amount.
             // Example: auditing a purchase order of 1000 with 300 prepaid lowers the account by
             // 300 and raises the supplier's advance by 300; for a sales order both rise by 300.
             updateAccountBalance(c, s.source.rePayType, s.up(accountUp_), s.source.preAmount);
             movePartner(c, s, 1, s.source.preAmount);
         },
         .within = followUps_.payTable},
        followUp<S>(settlingPayment, paid),
        // The generated stock document names its payment; deleted with it at the un-audit.
        {.when = [](const S& s) { return s.settle() == 3 && !s.back(); },
         .post = [this](db::Connection& c, S& s) {
             // Has to wait until here: when the stock document was written, the payment had no
             // number yet.
             SetDocumentField(c, followUps_.stockTable, s.number(followUps_.stockTable), payLink_,
                              s.number(followUps_.payTable));
         },
         .reversal = Reversal::Skip},
        {.when = paid,
         .post = [this](db::Connection& c, S& s) {
             // Type 3 is paid at once, so the money account moves by the full amount and no step
             // touches the partner's balance.
             updateAccountBalance(c, s.source.rePayType, s.up(accountUp_), s.source.amount);
             // The un-audit deletes the stock document, which leaves no paid amount to take back.
             if (!s.back())
                 addPaid(c, s.number(followUps_.stockTable), s.source.amount);
         },
         .within = followUps_.payTable},
    };
    return steps_;
}

void SettlementPostings::saved(db::Connection& connection, const QString& orderNo)
{
    // The order's lines: 免检 ones free to move (QtyCheckOK 0), the others awaiting inspection.
    if (!order_.isReturn)
        framework::UpdateLineQtyCheckOK(connection, order_.detailTable,
                                        order_.purchase ? QStringLiteral("CGQtyCheck") : QStringLiteral("XSQtyCheck"),
                                        orderNo);
}

void registerOrderReservations(const SettledOrder& order)
{
    const QString progress = order.purchase ? QStringLiteral("InStoreQty") : QStringLiteral("OutStoreQty");
    // Example: 10 ordered and 4 moved leave 6; 10 ordered and 12 moved give 0, not -2, so an
    // overdelivered line can't lower the figure.
    const QString lacking = QStringLiteral("Case When IsNull(d.Quantity,0)-IsNull(d.%1,0)>0 Then IsNull(d.Quantity,0)-IsNull(d.%1,0) Else 0 End")
                                .arg(progress);
    // RedFlag stands in where but HasRed in open, and the difference matters: reserve() asks for
    // the figures as if open, which lifts only the open condition. So reverse() can still release
    // an original already marked as reversed, while a red copy yields nothing. A return puts a
    // minus before the same expression, turning 6 into -6. The two empty columns fill the LotNo
    // and InDate places that lots requires of the select.
    registerReservationRule(
        {.kind = order.mainTable,
         .column = order.purchase ? WillInQty : WillOutQty,
         .select = QStringLiteral("Select o.StoreNo,d.GoodsNo,%1%2,'','' From %3 d Inner Join %4 o On o.OrderNo=d.OrderNo")
                       .arg(order.isReturn ? QStringLiteral("-") : QString(), lacking, order.detailTable, order.mainTable),
         .where = QStringLiteral("IsNull(d.GoodsNo,'')<>'' And IsNull(o.SettleTypeFlag,0) In (0,2) And IsNull(o.RedFlag,0)<>1")
                  + (order.purchase ? QStringLiteral(" And d.GoodsCode Is Not Null") : QString()),
         .open = QStringLiteral("IsNull(o.CheckFlag,0)=1 And IsNull(o.HasRed,0)<>1"),
         .number = QStringLiteral("o.OrderNo"),
         .lots = true});
}

void SettlementPostings::reserve(db::Connection& connection, const QString& orderNo, double sign) const
{
    // Taken as if open, so the result does not hang on whether CheckFlag has been switched yet.
    // For types 1 and 3 the rule selects no rows, hence the callers need not test the type.
    postReservationOf(connection, order_.moduleNo, order_.mainTable, orderNo, sign);
}

void SettlementPostings::audit(db::Connection& connection, const QString& orderNo)
{
    Stored s = readStored(connection, Action::Audit, orderNo);
    runSteps(connection, s, auditSteps());
    reserve(connection, orderNo, 1);
}

QString SettlementPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    // An empty field converts to 0, the type the reservation rule also assumes for Null.
    const int settle =
        static_cast<int>(GetDocumentField(connection, order_.mainTable, QStringLiteral("SettleTypeFlag"), orderNo).toDouble());
    // Types 0 and 2 leave the goods to stock documents: once one moved a
    // line, taking the reservation back would release it twice.
    if ((settle == 0 || settle == 2) && hasMovedLines(connection, order_.detailTable, progress_, orderNo))
        return order_.purchase ? QStringLiteral("该单已入库，不能反审核！") : QStringLiteral("该单已出库，不能反审核！");
    if (!order_.isReturn)
        if (QString refusal = orderUnauditRefusal(connection, orderNo); !refusal.isEmpty())
            return refusal;
    // Asked last, with the numbers of the generated documents from the master's link columns.
    return followUpRefusal(connection, followUps_,
                           GetDocumentField(connection, order_.mainTable, stockLink_, orderNo).trimmed(),
                           GetDocumentField(connection, order_.mainTable, payLink_, orderNo).trimmed());
}

void SettlementPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    Stored s = readStored(connection, Action::Unaudit, orderNo);
    runSteps(connection, s, auditSteps());
    // Releases what the lines lack now. For types 0 and 2 that equals what the audit posted only
    // while no line has moved, so unauditRefusal must have been asked before.
    reserve(connection, orderNo, -1);
}

void SettlementPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    // The steps run on the red copy, whereas the reservation below is released for the original.
    // Example: 10 ordered and 4 moved release 6.
    Stored s = readStored(connection, Action::Reverse, red.redNo, red.orderNo);   // negated amounts and quantities
    runSteps(connection, s, auditSteps());
    // What no stock document moved is reserved by nobody once the order is reversed.
    reserve(connection, red.orderNo, -1);
}

} // namespace posting
