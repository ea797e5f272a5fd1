/*
 * Posts the sales documents. The sales order and the return are described as data for the shared
 * settled-order postings, while the stock-out has its own list of steps. Its audit, un-audit and
 * reversal all read the stored document into a StockOut and pass it to postStockOut, which reads
 * the lines, runs the same steps for the action given and then adjusts the reservations. Saving
 * and deleting touch only the reservation. Refusals come back as text, empty when there is no
 * objection.
 */
#include "trade/sales/SalesPostings.h"

#include "common/ProcessValues.h"
#include "framework/documents/DocumentFlags.h"
#include "framework/posting/DeclaredStock.h"
#include "framework/posting/FollowUps.h"
#include "framework/posting/GeneratedDocuments.h"
#include "framework/posting/PostingSteps.h"
#include "framework/posting/Reservations.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

namespace sales {

namespace {

const QString StockOutTable = QStringLiteral("CKXSCheck");
const QString StockOutLines = QStringLiteral("CKXSCheckDetail");
const QString ReceiptTable = QStringLiteral("XSReceive");
const QString ReceiptLines = QStringLiteral("XSReceiveDetail");
const QString StockOutLink = QStringLiteral("CKXSCheckOrderNO");
// Column of the stock-out's own table, filled with the number of its generated receipt;
// readStockOut reads it back under the same name.
const QString ReceiptLink = QStringLiteral("XSReceiveOrderNO");
const QString StockOutModule = QStringLiteral("frmCKXSOrder");

// The stored master as the generated documents copy it.
posting::Source readSource(db::Connection& connection, const QString& table, const QString& orderNo)
{
    posting::Source source = posting::readSource(connection, table, QStringLiteral("ClientNo"), orderNo,
                                                 QStringLiteral("CKAmount"));
    // Trimmed so that blank or padded codes compare like empty or plain ones.
    source.storeNo = source.storeNo.trimmed();
    source.partnerNo = source.partnerNo.trimmed();
    source.rePayType = source.rePayType.trimmed();
    return source;
}

} // namespace

namespace {

posting::FollowUpTables salesFollowUps()
{
    // The sales order and the return share these tables, so the documents generated by either lie
    // side by side with those entered by hand.
    return {.stockTable = StockOutTable, .stockLineTable = StockOutLines, .payTable = ReceiptTable, .payDetailTable = ReceiptLines};
}

} // namespace

void registerPostings()
{
    posting::registerGeneratedPayment({.table = ReceiptTable, .lineTable = ReceiptLines, .partnerColumn = QStringLiteral("ClientNo")});
    posting::registerSettledDocument(posting::Party::Client, posting::Expense, QStringLiteral("XSExpense"));
    for (const char* table : {"XSOrder", "XSReOrder"})
        posting::registerAdvanceSource(posting::Party::Client, QString::fromLatin1(table),
                                       QStringLiteral("isnull(SettleTypeFlag,0)>1"));
    // Key 2 is the one the stock-out's steps give to updateReturnQtyViaReturnOrder when goods are
    // taken back.
    posting::registerReturnedOrderLines(2, QStringLiteral("XSOrderDetail"), QStringLiteral("XSReORderDetail"));
    posting::registerOrderReservations(saleOrderDocument());
    posting::registerOrderReservations(saleReturnDocument());
}

const posting::SettledOrder& saleOrderDocument()
{
    // Built on the first call and kept for the life of the program, so the reference may be
    // stored. It copies table names from this file's constants and so must not be called while
    // another file's globals are still being initialised.
    static const posting::SettledOrder d{.purchase = false,
                                         .isReturn = false,
                                         .mainTable = QStringLiteral("XSOrder"),
                                         .detailTable = QStringLiteral("XSOrderDetail"),
                                         .moduleNo = QStringLiteral("frmSaleOrder"),
                                         .followUps = salesFollowUps(),
                                         .jxFlag = 2,
                                         .originName = QStringLiteral("销售订单"),
                                         .redOriginName = QStringLiteral("冲红销售订单"),
                                         // The order's red prepayment keeps the order's name.
                                         .prepaidRedOriginName = QStringLiteral("销售订单")};
    return d;
}

const posting::SettledOrder& saleReturnDocument()
{
    // Differs from the order in isReturn, in flag 3 and in its names: here the red prepayment
    // carries the 冲红 name too.
    static const posting::SettledOrder d{.purchase = false,
                                         .isReturn = true,
                                         .mainTable = QStringLiteral("XSReOrder"),
                                         .detailTable = QStringLiteral("XSReOrderDetail"),
                                         .moduleNo = QStringLiteral("frmSaleReturnOrder"),
                                         .followUps = salesFollowUps(),
                                         .jxFlag = 3,
                                         .originName = QStringLiteral("销售退回单"),
                                         .redOriginName = QStringLiteral("冲红销售退回单"),
                                         .prepaidRedOriginName = QStringLiteral("冲红销售退回单")};
    return d;
}

posting::Lines storedLines(db::Connection& connection, const QString& lineTable, const QString& orderNo)
{
    // Rows without goods, such as blank padding lines, are dropped here, so the postings never see
    // them; a null GoodsNo counts as blank.
    return posting::readLines(connection, lineTable, orderNo, QStringLiteral("IsNull(GoodsNo,'')<>''"));
}

bool refusesBelowCostSale(db::Connection& connection, const QString& orderNo)
{
    // A value returned by the check means a line was refused. AllowSaleBelowCost is the switch
    // that lets such sales through.
    return posting::checkBelowCostSale(connection, storedLines(connection, QStringLiteral("XSOrderDetail"), orderNo),
                                       common::AllowSaleBelowCost)
        .has_value();
}

// ---- The sales order and the sales return ---------------------------------------------------------------

QString SettledDocumentPostings::orderUnauditRefusal(db::Connection& connection, const QString& orderNo)
{
    // An order already turned into a production plan must stay audited.
    if (framework::IsDocumentFlagSet(connection, order().mainTable, QStringLiteral("PlanFlag"), orderNo))
        return QStringLiteral("该单已转主生产计划单，不能反审核！");
    return {};
}

// ---- The sales stock-out ---------------------------------------------------------------------------------

namespace {

// One stock-out on its way through the steps: the header read by readStockOut, the lines added by
// postStockOut. Only type 2 takes goods back; any other value, a null included, ships.
struct StockOut : posting::Posted {
    posting::Source source;
    int type = 1;          // 1 ship, 2 take back
    bool collate = false;  // 结款
    QString billOrderNo;
    QString receiptNo;
    posting::Lines lines;
    bool ship() const { return type != 2; }
};

// For a reversal, orderNo is the number of the red copy and reversedNo that of the document it
// reverses; for the other actions reversedNo stays empty.
StockOut readStockOut(db::Connection& connection, const QString& orderNo, posting::Action action = posting::Action::Audit,
                      const QString& reversedNo = {})
{
    StockOut s;
    s.action = action;
    s.orderNo = orderNo;
    s.reversedNo = reversedNo;
    s.source = readSource(connection, StockOutTable, orderNo);
    // These header fields are not part of the common source, hence the second query. If no row is
    // found, the defaults of StockOut stand: type 1 and not 结款.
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

void postSavedReservation(db::Connection& connection, const QString& orderNo, bool taking)
{
    // The sign is all that separates the two uses: 1 sets the reservation at the save, -1 takes
    // the same one off at the delete.
    posting::postReservationOf(connection, StockOutModule, StockOutTable, orderNo, taking ? -1 : 1);
}

QString collateText(const QString& number, bool ship, bool red)
{
    // For number A1, shipped and not red, this gives 由销售出库单《A1》销售出货的<结款>方式生成. All three values go
    // in through one arg call, so a percent sign inside the number is not taken for a placeholder.
    return QStringLiteral("由%1销售出库单《%2》%3的<结款>方式生成")
        .arg(red ? QStringLiteral("冲红") : QString(), number, ship ? QStringLiteral("销售出货") : QStringLiteral("销售退回"));
}

// The receipt of a stock-out paid on the spot (结款).
void writeReceipt(db::Connection& connection, StockOut& s, const QString& number)
{
    // The same text describes the receipt's header in both directions, but its line carries it
    // only when goods were taken back; a shipment's line text stays empty.
    const QString text = collateText(s.orderNo, s.ship(), s.red());
    posting::insertPayment(connection, ReceiptTable, s.source, number, text, 1, s.ship());
    posting::insertPaymentLine(connection, ReceiptTable, s.source, number, s.orderNo, s.ship() ? QString() : text,
                               s.ship(), posting::StockDocument);
}

// The receipt was taken back on its own.
bool receiptReversed(db::Connection& connection, const StockOut& s)
{
    // Looks first by the document being reversed, then by the stock-out's bill number; either hit
    // is enough. An empty bill number is not searched for.
    return framework::IsFlagSetByBillOrderNo(connection, ReceiptTable, framework::status::HasRed, s.reversedNo)
        || (!s.billOrderNo.isEmpty()
            && framework::IsFlagSetByBillOrderNo(connection, ReceiptTable, framework::status::HasRed, s.billOrderNo));
}

const posting::Steps<StockOut>& stockOutSteps()
{
    using S = StockOut;
    // The list is built once and shared by all stock-outs, so the step functions capture nothing
    // and take what belongs to one document from S. The order is stock, receipt or debt, returned
    // quantities, source progress.
    static const posting::Steps<S> steps = posting::joined<S>({
        {
            {.post = [](db::Connection& c, S& s) {
                 // Uses the lines postStockOut has already read, so stock and progress work from
                 // the same rows.
                 posting::postDeclaredStock(c, s, {.document = StockOutTable, .moduleNo = StockOutModule}, &s.lines);
             }},
        },
        // The amount stays on the client's account, either way, also when
        // the money went back with the receipt's own reversal.
        posting::paidOnTheSpot<S>(posting::Party::Client,
                                  {.table = ReceiptTable,
                                   .lineTable = ReceiptLines,
                                   .linkTable = StockOutTable,
                                   .linkColumn = ReceiptLink,
                                   .write = writeReceipt,
                                   .reversedOnItsOwn = receiptReversed,
                                   .numberTakenWhenNotWritten = false},
                                  [](const S& s) { return s.ship(); }),
        {
            {.when = [](const S& s) { return !s.ship(); },
             .post = [](db::Connection& c, S& s) { posting::updateReturnQtyViaReturnOrder(c, 2, s.lines, !s.back()); }},
            {.post = [](db::Connection& c, S& s) {
                 // A shipment moves the sales order's progress with flag 2, a take-back the sales
                 // return's with flag 3. So a take-back with back() false passes 0 and 3, and the
                 // step before it has already updated the returned quantities through the return
                 // order.
                 posting::updateOrderFinish(c, s.lines, s.back() ? 1 : 0, s.ship() ? 2 : 3, posting::SourceLine);
             }},
        },
    });
    return steps;
}

void postStockOut(db::Connection& connection, StockOut s)
{
    // Must come first: both the list of source documents and the steps are drawn from these lines.
    s.lines = storedLines(connection, StockOutLines, s.orderNo);
    // The stock-out's own reservation ends at the audit and comes back at
    // the un-audit; its sources lack less or more once their progress moved.
    const QString sourceTable = s.ship() ? QStringLiteral("XSOrder") : QStringLiteral("XSReOrder");
    // Created before the steps and applied after them, so that it spans the progress they change.
    // Moving either call across runSteps would break that comparison.
    auto reservations = posting::ReservationChange::ofUnaudited(connection, StockOutModule, StockOutTable, s.orderNo,
                                                                s.action, posting::sourceDocuments(s.lines, sourceTable));
    posting::runSteps(connection, s, stockOutSteps());
    reservations.apply();
}

} // namespace

QString stockOutSourceRefusal(db::Connection& connection, int inOutType, const QString& billOrderNo)
{
    // A stock-out with no source document has nothing to be finished or stopped.
    if (billOrderNo.trimmed().isEmpty())
        return {};
    // The type is chosen as in StockOut: 2 looks at the sales return, anything else at the sales
    // order.
    const QString table = inOutType == 2 ? QStringLiteral("XSReOrder") : QStringLiteral("XSOrder");
    // Finished is tested before stopped, so a source with both flags gets the first message.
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
    // The action is left at its default, Audit.
    postStockOut(connection, readStockOut(connection, orderNo));
}

QString StockOutPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    const StockOut s = readStockOut(connection, orderNo);
    // A stock-out marked 结款 gets its receipt from its own audit, so a receipt is no obstacle
    // there. For others, a receipt line naming this document means the client has paid against it,
    // and the un-audit is refused.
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
    postStockOut(connection, readStockOut(connection, orderNo, posting::Action::Unaudit));
}

void StockOutPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    // The red copy is what gets posted, with its own number and lines; the original's number
    // serves to find out whether its receipt was already reversed.
    postStockOut(connection, readStockOut(connection, red.redNo, posting::Action::Reverse, red.orderNo));
}

} // namespace sales
