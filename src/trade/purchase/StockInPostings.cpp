#include "trade/purchase/StockInPostings.h"

#include "framework/documents/DocumentFlags.h"
#include "framework/posting/FollowUps.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

namespace purchase {

namespace {

using framework::GetDocumentField;
using framework::IsFlagSetByBillOrderNo;
using posting::Issue;
using posting::Receipt;

const QString Table = QStringLiteral("CKJHCheck");
const QString Lines = QStringLiteral("CKJHCheckDetail");
const QString Module = QStringLiteral("frmCKJHOrder");
const QString PayLink = QStringLiteral("JHPayOrderNO");

struct Stored {
    posting::Source source;
    int kind = 0;            // InOutTypeNo
    bool collate = false;    // 结款
    QString billOrderNo;     // the source document
    posting::Lines lines;
    posting::StockPosting stock;
};

Stored readStored(db::Connection& connection, const QString& orderNo)
{
    Stored s;
    s.source = posting::readSource(connection, Table, QStringLiteral("SupplierNo"), orderNo, QStringLiteral("CKAmount"));
    s.kind = GetDocumentField(connection, Table, QStringLiteral("InOutTypeNo"), orderNo).toInt();
    s.collate = GetDocumentField(connection, Table, QStringLiteral("CollateType"), orderNo).toDouble() != 0;
    s.billOrderNo = GetDocumentField(connection, Table, QStringLiteral("BillOrderNo"), orderNo);
    s.lines = posting::readLines(connection, Lines, orderNo);
    s.stock = posting::withAccountOptions(Module, s.source.storeNo, posting::LinkedLines::FromSourceOrder);
    return s;
}

// The lines typed by hand (no source document).
posting::Lines ownLines(const posting::Lines& lines)
{
    posting::Lines own;
    for (const posting::Line& line : lines)
        if (line.relatedOrderNo.isEmpty())
            own.push_back(line);
    return own;
}

// What the save reserves of the lines typed by hand (a receipt books them
// as expected, a return lowers them) or, giving back, what the delete
// takes back.
void postTypedReservation(db::Connection& connection, const QString& orderNo, bool givingBack)
{
    const Stored s = readStored(connection, orderNo);
    if (s.kind != 1 && s.kind != 2)
        return;
    const bool up = (s.kind == 1) != givingBack;
    posting::postStockMovementSkipLinked(connection, s.lines, s.stock, up ? Receipt : Issue, false, posting::WillInQty);
}

QString sourceTable(int kind)
{
    return kind == 2 ? QStringLiteral("JHReOrder") : QStringLiteral("JHOrder");
}

// The expected receipt of every line moved by inOutFlag: a typed line's in
// the header store, a taken line's where its source holds it.
void postReservations(db::Connection& connection, const Stored& s, int inOutFlag)
{
    // As the save reserved them: in the store, not by lot.
    posting::postStockMovementSkipLinked(connection, ownLines(s.lines), s.stock, inOutFlag, false, posting::WillInQty);
    posting::postSourceReservations(connection, s.lines, sourceTable(s.kind), Module, inOutFlag, posting::WillInQty);
}

// A payment paid or wrote off part of the stock-in.
bool isPaid(db::Connection& connection, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    const auto r = db::query(connection,
                             QStringLiteral("Select OrderNo from CKJHCheck Where OrderNo=:OrderNo And "
                                            "((IsNull(PayAmount,0)<>0) Or (IsNull(AdjustAmount,0)<>0))"),
                             &p);
    return r && !r->rows.empty();
}

} // namespace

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
    postTypedReservation(connection, orderNo, true);
}

void StockInPostings::audit(db::Connection& connection, const QString& orderNo)
{
    const Stored s = readStored(connection, orderNo);
    const posting::Source& src = s.source;
    if (s.kind != 1 && s.kind != 2)
        return;
    const bool receipt = s.kind == 1;
    posting::postStockMovement(connection, s.lines, s.stock, receipt ? Receipt : Issue, true, posting::Quantity);
    postReservations(connection, s, receipt ? Issue : Receipt);
    if (s.collate) {
        const QString memo = QStringLiteral("由进货入库单《") + orderNo
                             + (receipt ? QStringLiteral("》进货收货的<结款>方式生成")
                                        : QStringLiteral("》进货进货退回的<结款>方式生成"));
        const QString pay = posting::takeGeneratedNumber(connection, QStringLiteral("JHPay"));
        posting::insertJHPay(connection, src, pay, memo, 1, receipt);
        posting::insertJHPayDetail(connection, src, pay, orderNo, memo, receipt, posting::StockDocument);
        framework::SetDocumentField(connection, Table, orderNo, PayLink, pay);
        posting::updateAccountBalance(connection, src.rePayType, !receipt, src.amount);
        posting::addPaidToCKJHCheck(connection, orderNo, receipt ? src.amount : -src.amount, 0);
    } else {
        posting::updateSupplierBalance(connection, src.partnerNo, 0, src.amount, receipt);
    }
    posting::updateOrderFinish(connection, s.lines, 0, receipt ? 0 : 1, posting::SourceLine);
    if (receipt)
        posting::updateLastBuyPrice(connection, s.lines, src.orderDate.date());
    else
        posting::updateReturnQtyViaReturnOrder(connection, 1, s.lines, true);
}

QString StockInPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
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
    const Stored s = readStored(connection, orderNo);
    const posting::Source& src = s.source;
    if (s.kind != 1 && s.kind != 2)
        return;
    const bool receipt = s.kind == 1;
    posting::postStockMovement(connection, s.lines, s.stock, receipt ? Issue : Receipt, true, posting::Quantity);
    postReservations(connection, s, receipt ? Receipt : Issue);
    if (s.collate) {
        const QString pay = GetDocumentField(connection, Table, PayLink, orderNo);
        posting::deleteGeneratedDocument(connection, QStringLiteral("JHPay"), QStringLiteral("JHPayDetail"), pay);
        framework::SetDocumentField(connection, Table, orderNo, PayLink, QString());
        posting::updateAccountBalance(connection, src.rePayType, receipt, src.amount);
        posting::addPaidToCKJHCheck(connection, orderNo, receipt ? -src.amount : src.amount, 0);
    } else {
        posting::updateSupplierBalance(connection, src.partnerNo, 0, src.amount, !receipt);
    }
    posting::updateOrderFinish(connection, s.lines, 1, receipt ? 0 : 1, posting::SourceLine);
    if (!receipt)
        posting::updateReturnQtyViaReturnOrder(connection, 1, s.lines, false);
}

void StockInPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    const Stored s = readStored(connection, red.redNo);   // negated quantities and amounts
    const posting::Source& src = s.source;
    if (s.kind != 1 && s.kind != 2)
        return;
    const bool receipt = s.kind == 1;
    posting::postStockMovement(connection, s.lines, s.stock, receipt ? Receipt : Issue, true, posting::Quantity);
    if (s.collate) {
        const bool payReversed =
            IsFlagSetByBillOrderNo(connection, QStringLiteral("JHPay"), QStringLiteral("HasRed"), red.orderNo)
            || (!s.billOrderNo.isEmpty()
                && IsFlagSetByBillOrderNo(connection, QStringLiteral("JHPay"), QStringLiteral("HasRed"), s.billOrderNo));
        if (payReversed) {
            // The payment was taken back on its own: what the stock-in
            // leaves owed goes onto the payable, either way round.
            posting::updateSupplierBalance(connection, src.partnerNo, 0, src.amount, receipt);
        } else {
            const QString memo = QStringLiteral("由冲红进货入库单《") + red.redNo
                                 + (receipt ? QStringLiteral("》进货收货的<结款>方式生成")
                                            : QStringLiteral("》进货退回的<结款>方式生成"));
            const QString pay = posting::takeGeneratedNumber(connection, QStringLiteral("JHPay"));
            posting::insertJHPay(connection, src, pay, memo, 1, receipt);
            posting::insertJHPayDetail(connection, src, pay, red.redNo, memo, receipt, posting::StockDocument);
            framework::MarkHasRed(connection, QStringLiteral("JHPay"), GetDocumentField(connection, Table, PayLink, red.orderNo));
            posting::updateAccountBalance(connection, src.rePayType, !receipt, src.amount);
        }
    } else {
        posting::updateSupplierBalance(connection, src.partnerNo, 0, src.amount, receipt);
    }
    posting::updateOrderFinish(connection, s.lines, 0, receipt ? 0 : 1, posting::SourceLine);
    if (receipt)
        posting::updateLastBuyPrice(connection, s.lines, src.orderDate.date());
    else
        posting::updateReturnQtyViaReturnOrder(connection, 1, s.lines, true);
}

} // namespace purchase
