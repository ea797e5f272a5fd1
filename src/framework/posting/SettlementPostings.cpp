#include "framework/posting/SettlementPostings.h"

#include "framework/documents/DocumentFlags.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

namespace posting {

namespace {

using framework::GetDocumentField;
using framework::SetDocumentField;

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
    return QStringLiteral("由%1《%2》的<%3>方式生成").arg(name, orderNo, way);
}

// Some of the document's lines were moved by a stock document (progressColumn not 0).
bool hasMovedLines(db::Connection& connection, const QString& lineTable, const QString& progressColumn,
                   const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    const auto r = db::query(
        connection,
        QStringLiteral("Select OrderNo From %1 Where OrderNo=:OrderNo And IsNull(%2,0)<>0").arg(lineTable, progressColumn),
        &p);
    return r && !r->rows.empty();
}

// Generated stock-out lines carry the goods' code and name, so that the
// stock-out's own window lists, copies and reverses them like typed ones.
void nameStockOutGoods(db::Connection& connection, const QString& stockOutNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), stockOutNo);
    connection.execute(QStringLiteral("Update CKXSCheckDetail Set GoodsCode=(Select GoodsCode From JBGoods g Where "
                                      "g.GoodsNo=CKXSCheckDetail.GoodsNo),GoodsName=(Select GoodsName From JBGoods g Where "
                                      "g.GoodsNo=CKXSCheckDetail.GoodsNo),UnitQuantity=Quantity/(Case When "
                                      "IsNull(UnitRate,0)=0 Then 1 Else UnitRate End) Where OrderNo=:OrderNo"),
                       &p);
}

} // namespace

// The stored document as the postings read it.
struct SettlementPostings::Stored {
    Source source;
    Lines lines;
    StockPosting stock;
    QString stockNo, payNo;        // the generated documents the master names
    bool hasReturnOrder = false;   // a return taken against an order
};

SettlementPostings::SettlementPostings(SettledOrder order)
    : order_(std::move(order)),
      followUps_(order_.purchase ? PurchaseFollowUps : SalesFollowUps),
      stockLink_(order_.purchase ? QStringLiteral("CKJHCheckOrderNO") : QStringLiteral("CKXSCheckOrderNO")),
      payLink_(order_.purchase ? QStringLiteral("JHPayOrderNO") : QStringLiteral("XSReceiveOrderNO")),
      reservation_(order_.purchase ? WillInQty : WillOutQty),
      progress_(order_.purchase ? QStringLiteral("InStoreQty") : QStringLiteral("OutStoreQty")),
      // Both orders book their lines as expected, both returns lower them;
      // the goods come in with a purchase order and a sales return.
      reserve_(order_.isReturn ? Issue : Receipt),
      goods_(order_.purchase != order_.isReturn ? Receipt : Issue),
      up_(!order_.isReturn),
      // Money goes out with a purchase order's payment and comes in with a
      // sales order's receipt; the returns turn it round.
      accountUp_(order_.purchase ? order_.isReturn : !order_.isReturn)
{
}

SettlementPostings::Stored SettlementPostings::readStored(db::Connection& connection, const QString& orderNo) const
{
    Stored s;
    s.source = readSource(connection, order_.mainTable,
                          order_.purchase ? QStringLiteral("SupplierNo") : QStringLiteral("ClientNo"), orderNo,
                          order_.purchase ? QStringLiteral("BuyAmount") : QStringLiteral("CKAmount"));
    s.source.storeNo = s.source.storeNo.trimmed();
    s.source.partnerNo = s.source.partnerNo.trimmed();
    s.source.rePayType = s.source.rePayType.trimmed();
    s.lines = readLines(connection, order_.detailTable, orderNo,
                        order_.purchase ? QStringLiteral("GoodsCode Is Not Null") : QStringLiteral("IsNull(GoodsNo,'')<>''"));
    s.stock = withAccountOptions(order_.moduleNo, s.source.storeNo);
    s.stockNo = GetDocumentField(connection, order_.mainTable, stockLink_, orderNo).trimmed();
    s.payNo = GetDocumentField(connection, order_.mainTable, payLink_, orderNo).trimmed();
    s.hasReturnOrder =
        order_.isReturn
        && !GetDocumentField(connection, order_.mainTable, QStringLiteral("ReturnOrderNo"), orderNo).trimmed().isEmpty();
    return s;
}

void SettlementPostings::writeStockDocument(db::Connection& connection, const Stored& s, const QString& number,
                                            const QString& memo) const
{
    if (order_.purchase) {
        insertCKJHCheck(connection, order_.isReturn, s.source, number, memo);
        insertCKJHCheckDetail(connection, order_.isReturn, s.lines, number);
    } else {
        insertCKXSCheck(connection, order_.isReturn, s.source, number, memo);
        insertCKXSCheckDetail(connection, s.lines, number);
        nameStockOutGoods(connection, number);
    }
}

void SettlementPostings::movePartner(db::Connection& connection, const QString& partnerNo, int kind, double amount,
                                     bool increase) const
{
    if (order_.purchase)
        updateSupplierBalance(connection, partnerNo, kind, amount, increase);
    else
        updateClientBalance(connection, partnerNo, kind, amount, increase);
}

void SettlementPostings::writePayment(db::Connection& connection, const Source& source, const QString& number,
                                      const QString& memo, int payType) const
{
    if (order_.purchase)
        insertJHPay(connection, source, number, memo, payType, up_);
    else
        insertXSReceive(connection, source, number, memo, payType, up_);
}

void SettlementPostings::writePayingLine(db::Connection& connection, const Source& source, const QString& number,
                                         const QString& stockNo) const
{
    if (order_.purchase)
        insertJHPayDetail(connection, source, number, stockNo, QString(), up_, StockDocument);
    else
        insertXSReceiveDetail(connection, source, number, stockNo, QString(), up_, StockDocument);
}

// The stock document counts as paid by the sign of its paying line.
void SettlementPostings::addPaid(db::Connection& connection, const QString& stockNo, double amount) const
{
    if (order_.purchase)
        addPaidToCKJHCheck(connection, stockNo, up_ ? amount : -amount, 0);
    else
        addPaidToCKXSCheck(connection, stockNo, up_ ? amount : -amount, 0);
}

void SettlementPostings::saved(db::Connection& connection, const QString& orderNo)
{
    // The order's lines: 免检 ones free to move (QtyCheckOK 0), the others awaiting inspection.
    if (!order_.isReturn)
        framework::UpdateLineQtyCheckOK(connection, order_.detailTable,
                                        order_.purchase ? QStringLiteral("CGQtyCheck") : QStringLiteral("XSQtyCheck"),
                                        orderNo);
}

void SettlementPostings::audit(db::Connection& connection, const QString& orderNo)
{
    const Stored s = readStored(connection, orderNo);
    const Source& src = s.source;
    postStockMovement(connection, s.lines, s.stock, reserve_, false, reservation_);
    if (!order_.isReturn) {
        framework::UpdateQtyCheckFlag(connection, order_.mainTable, order_.detailTable, orderNo);
        orderAudited(connection, orderNo, true);
    }
    const int settle = src.settleTypeFlag;
    const QString text = memo(order_.originName, orderNo, settleWay(settle, order_.purchase));
    QString stockNo;
    if (settle == 1 || settle == 3) {
        stockNo = takeGeneratedNumber(connection, followUps_.stockTable);
        writeStockDocument(connection, s, stockNo, text);
        SetDocumentField(connection, order_.mainTable, orderNo, stockLink_, stockNo);
        postStockMovement(connection, s.lines, s.stock, goods_, order_.purchase, Quantity);
        postStockMovement(connection, s.lines, s.stock, 1 - reserve_, false, reservation_);
        if (settle == 1)
            movePartner(connection, src.partnerNo, 0, src.amount, up_);
        updateOrderFinish(connection, s.lines, 0, order_.jxFlag, OwnLine);
        if (!order_.isReturn)
            orderGoodsMoved(connection, src, s.lines);
        if (s.hasReturnOrder)
            updateReturnQty(connection, order_.purchase ? 1 : 2, s.lines, true);
    }
    if (settle == 2 || settle == 3) {
        const QString payNo = takeGeneratedNumber(connection, followUps_.payTable);
        writePayment(connection, src, payNo, text, settle == 2 ? 2 : 1);
        if (settle == 3)
            writePayingLine(connection, src, payNo, stockNo);
        SetDocumentField(connection, order_.mainTable, orderNo, payLink_, payNo);
        if (settle == 2) {
            updateAccountBalance(connection, src.rePayType, accountUp_, src.preAmount);
            movePartner(connection, src.partnerNo, 1, src.preAmount, up_);
        } else {
            SetDocumentField(connection, followUps_.stockTable, stockNo, payLink_, payNo);
            updateAccountBalance(connection, src.rePayType, accountUp_, src.amount);
            addPaid(connection, stockNo, src.amount);
        }
    }
}

QString SettlementPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    const int settle =
        static_cast<int>(GetDocumentField(connection, order_.mainTable, QStringLiteral("SettleTypeFlag"), orderNo).toDouble());
    // Types 0 and 2 leave the goods to stock documents: once one moved a
    // line, taking the reservation back would release it twice.
    if ((settle == 0 || settle == 2) && hasMovedLines(connection, order_.detailTable, progress_, orderNo))
        return order_.purchase ? QStringLiteral("该单已入库，不能反审核！") : QStringLiteral("该单已出库，不能反审核！");
    if (!order_.isReturn)
        if (QString refusal = orderUnauditRefusal(connection, orderNo); !refusal.isEmpty())
            return refusal;
    return followUpRefusal(connection, followUps_,
                           GetDocumentField(connection, order_.mainTable, stockLink_, orderNo).trimmed(),
                           GetDocumentField(connection, order_.mainTable, payLink_, orderNo).trimmed());
}

void SettlementPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    const Stored s = readStored(connection, orderNo);
    const Source& src = s.source;
    postStockMovement(connection, s.lines, s.stock, 1 - reserve_, false, reservation_);
    if (!order_.isReturn) {
        framework::UpdateQtyCheckFlag(connection, order_.mainTable, order_.detailTable, orderNo);
        orderAudited(connection, orderNo, false);
    }
    const int settle = src.settleTypeFlag;
    if (settle == 1 || settle == 3) {
        deleteGeneratedDocument(connection, followUps_.stockTable, followUps_.stockTable + QStringLiteral("Detail"), s.stockNo);
        SetDocumentField(connection, order_.mainTable, orderNo, stockLink_, QString());
        postStockMovement(connection, s.lines, s.stock, 1 - goods_, order_.purchase, Quantity);
        postStockMovement(connection, s.lines, s.stock, reserve_, false, reservation_);
        if (settle == 1)
            movePartner(connection, src.partnerNo, 0, src.amount, !up_);
        updateOrderFinish(connection, s.lines, 1, order_.jxFlag, OwnLine);
        if (s.hasReturnOrder)
            updateReturnQty(connection, order_.purchase ? 1 : 2, s.lines, false);
    }
    if (settle == 2 || settle == 3) {
        deleteGeneratedDocument(connection, followUps_.payTable, followUps_.payDetailTable, s.payNo);
        SetDocumentField(connection, order_.mainTable, orderNo, payLink_, QString());
        updateAccountBalance(connection, src.rePayType, !accountUp_, settle == 2 ? src.preAmount : src.amount);
        if (settle == 2)
            movePartner(connection, src.partnerNo, 1, src.preAmount, !up_);
    }
}

void SettlementPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    const Stored s = readStored(connection, red.redNo);   // negated amounts and quantities
    const Source& src = s.source;
    const int settle = src.settleTypeFlag;
    const QString way = settleWay(settle, order_.purchase);
    // The reversed document's generated documents; one reversed on its own
    // is not reversed again.
    const QString stockNo = GetDocumentField(connection, order_.mainTable, stockLink_, red.orderNo).trimmed();
    const QString payNo = GetDocumentField(connection, order_.mainTable, payLink_, red.orderNo).trimmed();
    const auto reversedOnItsOwn = [&](const QString& table, const QString& number) {
        return framework::IsDocumentFlagSet(connection, table, framework::status::HasRed, number);
    };

    // What no stock document moved stays reserved by nobody once the
    // document is reversed (types 1 and 3 moved everything at the audit).
    if (settle == 0 || settle == 2)
        postStockMovement(connection, readOpenLines(connection, order_.detailTable, red.orderNo, progress_), s.stock,
                          1 - reserve_, false, reservation_);

    QString redStockNo;
    if (settle == 1 || settle == 3) {
        // Taken even when the stock document is not written.
        redStockNo = takeGeneratedNumber(connection, followUps_.stockTable);
        if (!reversedOnItsOwn(followUps_.stockTable, stockNo)) {
            writeStockDocument(connection, s, redStockNo, memo(order_.redOriginName, red.redNo, way));
            postStockMovement(connection, s.lines, s.stock, goods_, order_.purchase, Quantity);
            if (settle == 1)
                movePartner(connection, src.partnerNo, 0, src.amount, up_);
            framework::MarkHasRed(connection, followUps_.stockTable, stockNo);
        }
        updateOrderFinish(connection, s.lines, 0, order_.jxFlag, OwnLine);
        if (s.hasReturnOrder)
            updateReturnQty(connection, order_.purchase ? 1 : 2, s.lines, true);
    }
    if (settle == 2) {
        // Taken even when the prepayment is not written.
        const QString number = takeGeneratedNumber(connection, followUps_.payTable);
        if (!reversedOnItsOwn(followUps_.payTable, payNo)) {
            writePayment(connection, src, number, memo(order_.prepaidRedOriginName, red.redNo, way), 2);
            framework::MarkHasRed(connection, followUps_.payTable, payNo);
            updateAccountBalance(connection, src.rePayType, accountUp_, src.preAmount);
            movePartner(connection, src.partnerNo, 1, src.preAmount, up_);
        }
    } else if (settle == 3 && !reversedOnItsOwn(followUps_.payTable, payNo)) {
        const QString number = takeGeneratedNumber(connection, followUps_.payTable);
        writePayment(connection, src, number, memo(order_.redOriginName, red.redNo, way), 1);
        writePayingLine(connection, src, number, redStockNo);
        framework::MarkHasRed(connection, followUps_.payTable, payNo);
        updateAccountBalance(connection, src.rePayType, accountUp_, src.amount);
        addPaid(connection, redStockNo, src.amount);
    }
}

} // namespace posting
