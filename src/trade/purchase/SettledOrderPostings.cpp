/*
 * Supplies the purchase side of the shared settled-order postings. One description, built for
 * either the order or the return, tells the base class which tables, module and flags to work on,
 * and the overrides add what is special to purchasing: reporting to planning, the last purchase
 * price and the un-audit guards. registerPostings makes the same tables known to the posting
 * framework, so payments, advances and reservations can find them.
 */
#include "trade/purchase/SettledOrderPostings.h"

#include "framework/posting/UnauditGuards.h"
#include "trade/purchase/StockInPostings.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

namespace purchase {

namespace {

// Single source for the differences between order and return, used by the constructor and by the
// reservation registration, so both work from the same tables. The jxFlag must agree with the
// order of targets in registerOrderFinish: 0 moves JHOrderDetail and 1 moves JHReOrderDetail. The
// follow-up tables are the same for both, as either may lead to a stock-in and a payment.
posting::SettledOrder purchaseOrder(bool isReturn)
{
    const QString name = isReturn ? QStringLiteral("进货退回单") : QStringLiteral("进货订单");
    return {.purchase = true,
            .isReturn = isReturn,
            .mainTable = isReturn ? QStringLiteral("JHReOrder") : QStringLiteral("JHOrder"),
            .detailTable = isReturn ? QStringLiteral("JHReOrderDetail") : QStringLiteral("JHOrderDetail"),
            .moduleNo = isReturn ? QStringLiteral("frmBuyReturnOrder") : QStringLiteral("frmBuyOrder"),
            .followUps = {.stockTable = QStringLiteral("CKJHCheck"),
                          .stockLineTable = QStringLiteral("CKJHCheckDetail"),
                          .payTable = QStringLiteral("JHPay"),
                          .payDetailTable = QStringLiteral("JHPayDetail")},
            .jxFlag = isReturn ? 1 : 0,
            .originName = name,
            .redOriginName = QStringLiteral("冲红") + name,
            .prepaidRedOriginName = QStringLiteral("冲红") + name};
}

} // namespace

void registerPostings()
{
    posting::registerGeneratedPayment(
        {.table = QStringLiteral("JHPay"), .lineTable = QStringLiteral("JHPayDetail"), .partnerColumn = QStringLiteral("SupplierNo")});
    posting::registerSettledDocument(posting::Party::Supplier, posting::Expense, QStringLiteral("JHExpense"));
    posting::registerAdvanceSource(posting::Party::Supplier, QStringLiteral("JHOrder"));
    posting::registerAdvanceSource(posting::Party::Supplier, QStringLiteral("JHReOrder"));
    // The 1 is the same number the stock-in passes to updateReturnQtyViaReturnOrder when it gives
    // goods back, so the two must match.
    posting::registerReturnedOrderLines(1, QStringLiteral("JHOrderDetail"), QStringLiteral("JHReORderDetail"));
    posting::registerOrderReservations(purchaseOrder(false));
    posting::registerOrderReservations(purchaseOrder(true));
}

SettledOrderPostings::SettledOrderPostings(bool isReturn) : SettlementPostings(purchaseOrder(isReturn)) {}

// The lines taken from a planning suggestion, reported to whoever keeps them.
void SettledOrderPostings::orderAudited(db::Connection& connection, const QString& orderNo, bool audited)
{
    // Without a listener the lines need not be read at all.
    if (!posting::hasProgressHook(posting::Progress::PlanSuggestion))
        return;
    posting::Lines taken;
    db::Parameters key;
    key.set(QStringLiteral("OrderNo"), orderNo);
    // Only lines that name both a suggestion and its line, and that have goods, count as taken
    // from planning. Lines typed by hand have an empty or null OrderBill and are left out.
    db::forEachRow(connection,
                   QStringLiteral("Select OrderBill, SerialBill, Quantity From JHOrderDetail Where OrderNo=:OrderNo And "
                                  "IsNull(OrderBill,'')<>'' And SerialBill Is Not Null And GoodsCode Is Not Null"),
                   [&](const db::Row& row) {
                       posting::Line line;
                       line.relatedOrderNo = row.toString(0);
                       line.orderSerialNo = static_cast<int>(row.toInt(1));
                       line.quantity = row.toDouble(2);
                       taken.push_back(std::move(line));
                   },
                   &key);
    // The quantities are passed unsigned by direction; the flag says which way they go, 0 to add
    // at the audit and 1 to take back at the un-audit. A line of 20 is thus reported as 20 both
    // times.
    posting::reportProgress(connection, posting::Progress::PlanSuggestion, taken, audited ? 0 : 1, 0, posting::SourceLine);
}

void SettledOrderPostings::orderGoodsMoved(db::Connection& connection, const posting::Source& source,
                                           const posting::Lines& lines)
{
    // The price is recorded under the date of the order, not the day of posting.
    posting::updateLastBuyPrice(connection, lines, source.orderDate.date());
}

// A module above purchasing may refuse it (the inspection, once an inspection names the order).
QString SettledOrderPostings::orderUnauditRefusal(db::Connection& connection, const QString& orderNo)
{
    // Guards are looked up under the table name JHOrder, so a module that wants a say must
    // register with exactly that name.
    return posting::unauditGuardRefusal(connection, QStringLiteral("JHOrder"), orderNo);
}

} // namespace purchase
