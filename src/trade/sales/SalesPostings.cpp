#include "trade/sales/SalesPostings.h"

#include "common/DocumentNumbers.h"
#include "common/ProcessValues.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/documents/DocumentController.h"
#include "framework/posting/FollowUps.h"
#include "framework/posting/GeneratedDocuments.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"


namespace sales {

namespace {

const QString StockOutTable = QStringLiteral("CKXSCheck");
const QString StockOutLines = QStringLiteral("CKXSCheckDetail");
const QString ReceiptTable = QStringLiteral("XSReceive");
const QString ReceiptLines = QStringLiteral("XSReceiveDetail");
const QString StockOutLink = QStringLiteral("CKXSCheckOrderNO");
const QString ReceiptLink = QStringLiteral("XSReceiveOrderNO");

// A generated document's origin text.
QString originText(const QString& name, const QString& number, const QString& way)
{
    return QStringLiteral("由%1《%2》的<%3>方式生成").arg(name, number, way);
}

QString takeNumber(db::Connection& connection, const QString& billName)
{
    const QString number = common::NextDocumentNumber(connection, billName, 1);
    if (number.isEmpty())
        throw framework::DocumentRefusal(QStringLiteral("取单号失败！"));
    return number;
}

// Generated stock-out lines carry the goods' code and name, so that the
// stock-out's own window lists, copies and reverses them like typed ones.
void nameGoods(db::Connection& connection, const QString& stockOutNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), stockOutNo);
    connection.execute(QStringLiteral("Update CKXSCheckDetail Set GoodsCode=(Select GoodsCode From JBGoods g Where "
                                      "g.GoodsNo=CKXSCheckDetail.GoodsNo),GoodsName=(Select GoodsName From JBGoods g Where "
                                      "g.GoodsNo=CKXSCheckDetail.GoodsNo),UnitQuantity=Quantity/(Case When "
                                      "IsNull(UnitRate,0)=0 Then 1 Else UnitRate End) Where OrderNo=:OrderNo"),
                       &p);
}

void writeStockOut(db::Connection& connection, bool fromReturn, const posting::Source& source, const posting::Lines& lines,
                   const QString& number, const QString& memo)
{
    posting::insertCKXSCheck(connection, fromReturn, source, number, memo);
    posting::insertCKXSCheckDetail(connection, lines, number);
    nameGoods(connection, number);
}

void deleteGenerated(db::Connection& connection, const QString& table, const QString& lines, const QString& number)
{
    if (!number.isEmpty())
        framework::DeleteOrderRows(connection, table, {lines}, QStringLiteral("OrderNo"), number,
                                   framework::RowDeletion::AuditedToo);
}

// The stored master as the generated documents copy it.
posting::Source readSource(db::Connection& connection, const QString& table, const QString& orderNo)
{
    posting::Source source = posting::readSource(connection, table, QStringLiteral("ClientNo"), orderNo,
                                                 QStringLiteral("CKAmount"));
    source.storeNo = source.storeNo.trimmed();
    source.partnerNo = source.partnerNo.trimmed();
    source.rePayType = source.rePayType.trimmed();
    return source;
}

posting::StockPosting at(const QString& moduleNo, const QString& storeNo)
{
    return posting::withAccountOptions(moduleNo, storeNo);
}

bool hasReturnOrder(db::Connection& connection, const SettledDocument& document, const QString& orderNo)
{
    return document.isReturn
           && !framework::GetDocumentField(connection, document.mainTable, QStringLiteral("ReturnOrderNo"), orderNo)
                   .trimmed()
                   .isEmpty();
}

} // namespace

const SettledDocument& saleOrderDocument()
{
    static const SettledDocument d{QStringLiteral("XSOrder"),      QStringLiteral("XSOrderDetail"),
                                   QStringLiteral("frmSaleOrder"), false,
                                   2,                              QStringLiteral("销售订单"),
                                   QStringLiteral("冲红销售订单"), QStringLiteral("销售订单")};
    return d;
}

const SettledDocument& saleReturnDocument()
{
    static const SettledDocument d{QStringLiteral("XSReOrder"),          QStringLiteral("XSReOrderDetail"),
                                   QStringLiteral("frmSaleReturnOrder"), true,
                                   3,                                    QStringLiteral("销售退回单"),
                                   QStringLiteral("冲红销售退回单"),     QStringLiteral("冲红销售退回单")};
    return d;
}

posting::Lines storedLines(db::Connection& connection, const QString& lineTable, const QString& orderNo)
{
    return posting::readLines(connection, lineTable, orderNo, QStringLiteral("IsNull(GoodsNo,'')<>''"));
}

bool hasShippedLines(db::Connection& connection, const QString& lineTable, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    bool found = false;
    db::forEachRow(connection,
                   QStringLiteral("Select OrderNo From %1 Where OrderNo=:OrderNo And IsNull(OutStoreQty,0)<>0").arg(lineTable),
                   [&](const db::Row&) { found = true; }, &p);
    return found;
}

bool refusesBelowCostSale(db::Connection& connection, const QString& orderNo)
{
    return posting::checkBelowCostSale(connection, storedLines(connection, QStringLiteral("XSOrderDetail"), orderNo),
                                       common::AllowSaleBelowCost)
        .has_value();
}

// ---- The sales order and the sales return ---------------------------------------------------------------

// Sign conventions: the order reserves (+) what it ships out; the return
// gives back (-) what it takes in; the order's balances rise, the return's fall.

void SettledDocumentPostings::saved(db::Connection& connection, const QString& orderNo)
{
    if (!document_.isReturn)
        framework::UpdateLineQtyCheckOK(connection, document_.detailTable, QStringLiteral("XSQtyCheck"), orderNo);
}

void SettledDocumentPostings::audit(db::Connection& connection, const QString& orderNo)
{
    const SettledDocument& d = document_;
    const posting::Source source = readSource(connection, d.mainTable, orderNo);
    const posting::Lines lines = storedLines(connection, d.detailTable, orderNo);
    const posting::StockPosting store = at(d.moduleNo, source.storeNo);
    const int reserve = d.isReturn ? posting::Issue : posting::Receipt;
    const int goods = d.isReturn ? posting::Receipt : posting::Issue;   // the goods' way, and the reservation's release
    const bool up = !d.isReturn;
    posting::postStockMovement(connection, lines, store, reserve, false, posting::WillOutQty);
    if (!d.isReturn)
        framework::UpdateQtyCheckFlag(connection, d.mainTable, d.detailTable, orderNo);

    const int settle = source.settleTypeFlag;
    const auto ship = [&](const QString& way) {
        const QString number = takeNumber(connection, StockOutTable);
        writeStockOut(connection, d.isReturn, source, lines, number, originText(d.originName, orderNo, way));
        framework::SetDocumentField(connection, d.mainTable, orderNo, StockOutLink, number);
        posting::postStockMovement(connection, lines, store, goods, false, posting::Quantity);
        posting::postStockMovement(connection, lines, store, goods, false, posting::WillOutQty);
        return number;
    };
    if (settle == 1) {
        ship(QStringLiteral("清货"));
        posting::updateClientBalance(connection, source.partnerNo, 0, source.amount, up);
        posting::updateOrderFinish(connection, lines, 0, d.jxFlag, posting::OwnLine);
        if (hasReturnOrder(connection, d, orderNo))
            posting::updateReturnQty(connection, 2, lines, true);
    } else if (settle == 2) {
        const QString number = takeNumber(connection, ReceiptTable);
        posting::insertXSReceive(connection, source, number, originText(d.originName, orderNo, QStringLiteral("预收")), 2, up);
        framework::SetDocumentField(connection, d.mainTable, orderNo, ReceiptLink, number);
        posting::updateAccountBalance(connection, source.rePayType, up, source.preAmount);
        posting::updateClientBalance(connection, source.partnerNo, 1, source.preAmount, up);
    } else if (settle == 3) {
        const QString way = QStringLiteral("货款结清");
        const QString stockOut = ship(way);
        posting::updateOrderFinish(connection, lines, 0, d.jxFlag, posting::OwnLine);
        const QString receipt = takeNumber(connection, ReceiptTable);
        posting::insertXSReceive(connection, source, receipt, originText(d.originName, orderNo, way), 1, up);
        posting::insertXSReceiveDetail(connection, source, receipt, stockOut, QString(), up, posting::StockDocument);
        framework::SetDocumentField(connection, d.mainTable, orderNo, ReceiptLink, receipt);
        framework::SetDocumentField(connection, StockOutTable, stockOut, ReceiptLink, receipt);
        posting::updateAccountBalance(connection, source.rePayType, up, source.amount);
        // The paid amount takes the sign of the line that pays it.
        posting::addPaidToCKXSCheck(connection, stockOut, up ? source.amount : -source.amount, 0);
        if (hasReturnOrder(connection, d, orderNo))
            posting::updateReturnQty(connection, 2, lines, true);
    }
}

QString SettledDocumentPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    const SettledDocument& d = document_;
    const posting::Source source = readSource(connection, d.mainTable, orderNo);
    const int settle = source.settleTypeFlag;
    // Lines a stock-out shipped keep their progress on the lines; without a
    // generated stock-out of its own the document cannot take that back.
    if ((settle == 0 || settle == 2) && hasShippedLines(connection, d.detailTable, orderNo))
        return QStringLiteral("该单已出库，不能反审核！");
    if (!d.isReturn && framework::IsDocumentFlagSet(connection, d.mainTable, QStringLiteral("PlanFlag"), orderNo))
        return QStringLiteral("该单已转主生产计划单，不能反审核！");
    return posting::followUpRefusal(
        connection, posting::SalesFollowUps,
        framework::GetDocumentField(connection, d.mainTable, StockOutLink, orderNo).trimmed(),
        framework::GetDocumentField(connection, d.mainTable, ReceiptLink, orderNo).trimmed());
}

void SettledDocumentPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    const SettledDocument& d = document_;
    const posting::Source source = readSource(connection, d.mainTable, orderNo);
    const posting::Lines lines = storedLines(connection, d.detailTable, orderNo);
    const posting::StockPosting store = at(d.moduleNo, source.storeNo);
    const int reserve = d.isReturn ? posting::Issue : posting::Receipt;
    const int back = d.isReturn ? posting::Issue : posting::Receipt;   // the goods' way back
    const bool up = !d.isReturn;
    posting::postStockMovement(connection, lines, store, 1 - reserve, false, posting::WillOutQty);
    if (!d.isReturn)
        framework::UpdateQtyCheckFlag(connection, d.mainTable, d.detailTable, orderNo);

    const int settle = source.settleTypeFlag;
    const auto unship = [&] {
        deleteGenerated(connection, StockOutTable, StockOutLines,
                        framework::GetDocumentField(connection, d.mainTable, StockOutLink, orderNo).trimmed());
        framework::SetDocumentField(connection, d.mainTable, orderNo, StockOutLink, QString());
        posting::postStockMovement(connection, lines, store, back, false, posting::Quantity);
        posting::postStockMovement(connection, lines, store, back, false, posting::WillOutQty);
        posting::updateOrderFinish(connection, lines, 1, d.jxFlag, posting::OwnLine);
        if (hasReturnOrder(connection, d, orderNo))
            posting::updateReturnQty(connection, 2, lines, false);
    };
    const auto unreceive = [&] {
        deleteGenerated(connection, ReceiptTable, ReceiptLines,
                        framework::GetDocumentField(connection, d.mainTable, ReceiptLink, orderNo).trimmed());
        framework::SetDocumentField(connection, d.mainTable, orderNo, ReceiptLink, QString());
    };
    if (settle == 1) {
        unship();
        posting::updateClientBalance(connection, source.partnerNo, 0, source.amount, !up);
    } else if (settle == 2) {
        unreceive();
        posting::updateAccountBalance(connection, source.rePayType, !up, source.preAmount);
        posting::updateClientBalance(connection, source.partnerNo, 1, source.preAmount, !up);
    } else if (settle == 3) {
        unship();
        unreceive();
        posting::updateAccountBalance(connection, source.rePayType, !up, source.amount);
    }
}

void SettledDocumentPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    const SettledDocument& d = document_;
    const posting::Source source = readSource(connection, d.mainTable, red.redNo);
    const posting::Lines lines = storedLines(connection, d.detailTable, red.redNo);
    const posting::StockPosting store = at(d.moduleNo, source.storeNo);
    const int goods = d.isReturn ? posting::Receipt : posting::Issue;
    const bool up = !d.isReturn;
    const int settle = source.settleTypeFlag;
    const QString stockOutNo = framework::GetDocumentField(connection, d.mainTable, StockOutLink, red.orderNo).trimmed();
    const QString receiptNo = framework::GetDocumentField(connection, d.mainTable, ReceiptLink, red.orderNo).trimmed();

    // What no stock-out shipped stays reserved by nobody once the document is reversed.
    if (settle == 0 || settle == 2)
        posting::postStockMovement(connection, posting::readOpenLines(connection, d.detailTable, red.orderNo, QStringLiteral("OutStoreQty")), store, goods, false,
                                   posting::WillOutQty);

    QString redStockOut;
    const auto ship = [&](const QString& way) {
        redStockOut = takeNumber(connection, StockOutTable);
        if (framework::IsDocumentFlagSet(connection, StockOutTable, framework::status::HasRed, stockOutNo))
            return false;
        writeStockOut(connection, d.isReturn, source, lines, redStockOut, originText(d.redOriginName, red.redNo, way));
        framework::SetFlagField(connection, StockOutTable, stockOutNo, framework::status::HasRed, false);
        posting::postStockMovement(connection, lines, store, goods, false, posting::Quantity);
        return true;
    };
    const auto finish = [&] {
        posting::updateOrderFinish(connection, lines, 0, d.jxFlag, posting::OwnLine);
        if (hasReturnOrder(connection, d, red.redNo))
            posting::updateReturnQty(connection, 2, lines, true);
    };
    if (settle == 1) {
        if (ship(QStringLiteral("清货")))
            posting::updateClientBalance(connection, source.partnerNo, 0, source.amount, up);
        finish();
    } else if (settle == 2) {
        const QString number = takeNumber(connection, ReceiptTable);
        if (!framework::IsDocumentFlagSet(connection, ReceiptTable, framework::status::HasRed, receiptNo)) {
            posting::insertXSReceive(connection, source, number,
                                     originText(d.prepaidRedOriginName, red.redNo, QStringLiteral("预收")), 2, up);
            framework::SetFlagField(connection, ReceiptTable, receiptNo, framework::status::HasRed, false);
            posting::updateAccountBalance(connection, source.rePayType, up, source.preAmount);
            posting::updateClientBalance(connection, source.partnerNo, 1, source.preAmount, up);
        }
    } else if (settle == 3) {
        const QString way = QStringLiteral("货款结清");
        ship(way);
        finish();
        if (!framework::IsDocumentFlagSet(connection, ReceiptTable, framework::status::HasRed, receiptNo)) {
            const QString number = takeNumber(connection, ReceiptTable);
            posting::insertXSReceive(connection, source, number, originText(d.redOriginName, red.redNo, way), 1, up);
            posting::insertXSReceiveDetail(connection, source, number, redStockOut, QString(), up, posting::StockDocument);
            framework::SetFlagField(connection, ReceiptTable, receiptNo, framework::status::HasRed, false);
            posting::updateAccountBalance(connection, source.rePayType, up, source.amount);
            posting::addPaidToCKXSCheck(connection, redStockOut, up ? source.amount : -source.amount, 0);
        }
    }
}

// ---- The sales stock-out ---------------------------------------------------------------------------------

namespace {

struct StockOut {
    posting::Source source;
    int type = 1;          // 1 ship, 2 take back
    bool collate = false;  // 结款
    QString billOrderNo;
    QString receiptNo;
    bool ship() const { return type != 2; }
};

StockOut readStockOut(db::Connection& connection, const QString& orderNo)
{
    StockOut s;
    s.source = readSource(connection, StockOutTable, orderNo);
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(connection,
                   QStringLiteral("Select IsNull(InOutTypeNo,1),IsNull(CollateType,0),IsNull(BillOrderNo,''),"
                                  "IsNull(XSReceiveOrderNO,'') From CKXSCheck Where OrderNo=:OrderNo"),
                   [&](const db::Row& row) {
                       s.type = static_cast<int>(row.toInt(0));
                       s.collate = row.toInt(1) != 0;
                       s.billOrderNo = row.toString(2).trimmed();
                       s.receiptNo = row.toString(3).trimmed();
                   },
                   &p);
    return s;
}

// The expected outgoing quantity of the lines, each in the store it was
// reserved in: a line from a sales order or return in that document's store
// (nothing when it holds none), another in the stock-out's own store.
void postReservation(db::Connection& connection, const posting::Lines& lines, const StockOut& stockOut, int inOutFlag)
{
    posting::postSourceReservations(connection, lines, stockOut.ship() ? QStringLiteral("XSOrder") : QStringLiteral("XSReOrder"),
                                    QStringLiteral("frmCKXSOrder"), inOutFlag, posting::WillOutQty);
    posting::Lines typed;
    for (const posting::Line& line : lines)
        if (line.relatedOrderNo.isEmpty())
            typed.push_back(line);
    posting::postStockMovement(connection, typed, at(QStringLiteral("frmCKXSOrder"), stockOut.source.storeNo), inOutFlag,
                               false, posting::WillOutQty);
}

void postSavedReservation(db::Connection& connection, const QString& orderNo, bool taking)
{
    const StockOut s = readStockOut(connection, orderNo);
    const posting::StockPosting store =
        posting::withAccountOptions(QStringLiteral("frmCKXSOrder"), s.source.storeNo, posting::LinkedLines::FromSourceOrder);
    const bool add = s.ship() != taking;   // a shipment reserves, a return gives back
    posting::postStockMovementSkipLinked(connection, storedLines(connection, StockOutLines, orderNo), store,
                                         add ? posting::Receipt : posting::Issue, false, posting::WillOutQty);
}

QString collateText(const QString& number, bool ship, bool red)
{
    return QStringLiteral("由%1销售出库单《%2》%3的<结款>方式生成")
        .arg(red ? QStringLiteral("冲红") : QString(), number, ship ? QStringLiteral("销售出货") : QStringLiteral("销售退回"));
}

} // namespace

QString stockOutSourceRefusal(db::Connection& connection, int inOutType, const QString& billOrderNo)
{
    if (billOrderNo.trimmed().isEmpty())
        return {};
    const QString table = inOutType == 2 ? QStringLiteral("XSReOrder") : QStringLiteral("XSOrder");
    if (framework::IsDocumentFlagSet(connection, table, QStringLiteral("FinishFlag"), billOrderNo))
        return QStringLiteral("该单引用的销售订单已完成!，不能再入库！");
    if (framework::IsDocumentFlagSet(connection, table, QStringLiteral("StopFlag"), billOrderNo))
        return QStringLiteral("该单引用的销售订单已终止!，不能再出库！");
    return {};
}

void StockOutPostings::saved(db::Connection& connection, const QString& orderNo)
{
    postSavedReservation(connection, orderNo, false);
}

void StockOutPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    postSavedReservation(connection, orderNo, true);
}

void StockOutPostings::audit(db::Connection& connection, const QString& orderNo)
{
    const StockOut s = readStockOut(connection, orderNo);
    const posting::Lines lines = storedLines(connection, StockOutLines, orderNo);
    const int goods = s.ship() ? posting::Issue : posting::Receipt;
    posting::postStockMovement(connection, lines, at(QStringLiteral("frmCKXSOrder"), s.source.storeNo), goods, false,
                               posting::Quantity);
    postReservation(connection, lines, s, goods);
    if (s.collate) {
        const QString text = collateText(orderNo, s.ship(), false);
        const QString receipt = takeNumber(connection, ReceiptTable);
        posting::insertXSReceive(connection, s.source, receipt, text, 1, s.ship());
        posting::insertXSReceiveDetail(connection, s.source, receipt, orderNo, s.ship() ? QString() : text, s.ship(),
                                       posting::StockDocument);
        framework::SetDocumentField(connection, StockOutTable, orderNo, ReceiptLink, receipt);
        posting::updateAccountBalance(connection, s.source.rePayType, s.ship(), s.source.amount);
        posting::addPaidToCKXSCheck(connection, orderNo, s.ship() ? s.source.amount : -s.source.amount, 0);
    } else {
        posting::updateClientBalance(connection, s.source.partnerNo, 0, s.source.amount, s.ship());
    }
    if (!s.ship())
        posting::updateReturnQtyViaReturnOrder(connection, 2, lines, true);
    posting::updateOrderFinish(connection, lines, 0, s.ship() ? 2 : 3, posting::SourceLine);
}

QString StockOutPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    const StockOut s = readStockOut(connection, orderNo);
    if (!s.collate) {
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), orderNo);
        bool paid = false;
        db::forEachRow(connection, QStringLiteral("Select OrderNo from XSReceiveDetail Where PayOrderNo=:OrderNo "),
                       [&](const db::Row&) { paid = true; }, &p);
        if (paid)
            return QStringLiteral("该单已结款，不能反审核。");
    }
    // Generated by the settlement of a sales order or of a sales return.
    for (const char* source : {"XSOrder", "XSReOrder"})
        if (framework::IsGeneratedBySettlement(connection, StockOutTable, QString::fromLatin1(source), orderNo, StockOutLink))
            return QStringLiteral("该单为订单自动生成，不允许反审核，请反审核对应单据！");
    return {};
}

void StockOutPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    const StockOut s = readStockOut(connection, orderNo);
    const posting::Lines lines = storedLines(connection, StockOutLines, orderNo);
    const int back = s.ship() ? posting::Receipt : posting::Issue;
    posting::postStockMovement(connection, lines, at(QStringLiteral("frmCKXSOrder"), s.source.storeNo), back, false,
                               posting::Quantity);
    postReservation(connection, lines, s, back);
    if (s.collate) {
        deleteGenerated(connection, ReceiptTable, ReceiptLines, s.receiptNo);
        framework::SetDocumentField(connection, StockOutTable, orderNo, ReceiptLink, QString());
        posting::updateAccountBalance(connection, s.source.rePayType, !s.ship(), s.source.amount);
        posting::addPaidToCKXSCheck(connection, orderNo, s.ship() ? -s.source.amount : s.source.amount, 0);
    } else {
        posting::updateClientBalance(connection, s.source.partnerNo, 0, s.source.amount, !s.ship());
    }
    if (!s.ship())
        posting::updateReturnQtyViaReturnOrder(connection, 2, lines, false);
    posting::updateOrderFinish(connection, lines, 1, s.ship() ? 2 : 3, posting::SourceLine);
}

void StockOutPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    const StockOut s = readStockOut(connection, red.redNo);
    const posting::Lines lines = storedLines(connection, StockOutLines, red.redNo);
    const int goods = s.ship() ? posting::Issue : posting::Receipt;
    posting::postStockMovement(connection, lines, at(QStringLiteral("frmCKXSOrder"), s.source.storeNo), goods, false,
                               posting::Quantity);
    const auto onAccount = [&] { posting::updateClientBalance(connection, s.source.partnerNo, 0, s.source.amount, s.ship()); };
    if (s.collate) {
        const bool receiptReversed =
            framework::IsFlagSetByBillOrderNo(connection, ReceiptTable, framework::status::HasRed, red.orderNo)
            || (!s.billOrderNo.isEmpty()
                && framework::IsFlagSetByBillOrderNo(connection, ReceiptTable, framework::status::HasRed, s.billOrderNo));
        if (receiptReversed) {
            // The money went back with the receipt's own reversal: the
            // amount stays on the client's account, either way.
            onAccount();
        } else {
            const QString text = collateText(red.redNo, s.ship(), true);
            const QString receipt = takeNumber(connection, ReceiptTable);
            posting::insertXSReceive(connection, s.source, receipt, text, 1, s.ship());
            posting::insertXSReceiveDetail(connection, s.source, receipt, red.redNo, s.ship() ? QString() : text, s.ship(),
                                           posting::StockDocument);
            framework::SetFlagField(connection, ReceiptTable, s.receiptNo, framework::status::HasRed, false);
            posting::updateAccountBalance(connection, s.source.rePayType, s.ship(), s.source.amount);
        }
    } else {
        onAccount();
    }
    if (!s.ship())
        posting::updateReturnQtyViaReturnOrder(connection, 2, lines, true);
    posting::updateOrderFinish(connection, lines, 0, s.ship() ? 2 : 3, posting::SourceLine);
}

} // namespace sales
