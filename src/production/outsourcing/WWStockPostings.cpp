#include "production/outsourcing/WWStockPostings.h"

#include "common/ProcessValues.h"
#include "framework/posting/FollowUps.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"
#include "framework/posting/StockTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QHash>
#include <QStringList>
#include <cmath>
#include <vector>

namespace outsourcing {

namespace {

// A receipt line's stock value (:Receipt, :SerialNo, :CKPrice, :CKAmount),
// and the receipt's total following its lines.
void setReceiptLineValue(db::Connection& c, db::Parameters& params)
{
    c.execute(QStringLiteral("Update WWInStoreOrderDetail Set CKPrice=:CKPrice,CKAmount=:CKAmount Where OrderNo=:Receipt "
                             "And SerialNo=:SerialNo"),
              &params);
}

void retotalReceipt(db::Connection& c, db::Parameters& params)
{
    c.execute(QStringLiteral("Update WWInStoreOrder Set CKAmount=(Select IsNull(Sum(IsNull(CKAmount,0)),0) From "
                             "WWInStoreOrderDetail d Where d.OrderNo=:Receipt) Where OrderNo=:Receipt"),
              &params);
}

using Stored = materials::StoredStockDocument;
using Kind = materials::MaterialStep::Kind;
using posting::Issue;
using posting::Receipt;

// 结款: an audited payment (PayType 1) of the receipt's Amount with the one
// line settling it (TableType 3), named in JHPayOrderNO.
posting::FollowUp<Stored> payment()
{
    return {.table = QStringLiteral("JHPay"),
            .lineTable = QStringLiteral("JHPayDetail"),
            .linkTable = QStringLiteral("WWInStoreOrder"),
            .linkColumn = QStringLiteral("JHPayOrderNO"),
            .write = [](db::Connection& c, Stored& s, const QString& number) {
                const QString memo = QStringLiteral("由委外入库单《") + s.orderNo + QStringLiteral("》进货收货的<结款>方式生成");
                posting::insertPayment(c, QStringLiteral("JHPay"), s.source, number, memo, 1, true);
                posting::insertPaymentLine(c, QStringLiteral("JHPay"), s.source, number, s.orderNo, memo, true,
                                           posting::OutsourcingReceipt);
            }};
}

// The receipt's steps of 结款: the payment it writes and the balances it moves.
std::vector<materials::MaterialStep> settlement()
{
    const std::function<bool(const Stored&)> collated = [](const Stored& s) { return s.collate; };
    const std::vector<posting::Step<Stored>> steps{
        posting::followUp(payment(), collated),
        {.when = collated,
         .post = [](db::Connection& c, Stored& s) {
             posting::updateAccountBalance(c, s.source.rePayType, s.up(false), s.source.amount);
         }},
        {.when = collated,
         .post = [](db::Connection& c, Stored& s) {
             posting::addPaidAmount(c, QStringLiteral("WWInStoreOrder"), s.orderNo, s.back() ? -s.source.amount : s.source.amount, 0);
         }},
        {.when = [](const Stored& s) { return !s.collate; },
         .post = [](db::Connection& c, Stored& s) {
             posting::updateSupplierBalance(c, s.source.partnerNo, 0, s.source.amount, s.up(true));
         }},
    };
    std::vector<materials::MaterialStep> custom;
    for (const posting::Step<Stored>& step : steps)
        custom.push_back({.kind = Kind::Custom, .custom = step});
    return custom;
}

// What the receipt's lines bring into stock: the processing price and the
// material issued (less returned) for their order line that the line's
// earlier receipts have not brought in yet, shared over the pieces the line
// still awaits (all of it when this receipt takes the rest). Written into
// each line's CKPrice and CKAmount and the receipt's CKAmount, where the
// stock's cost price moves from and the un-audit takes it back; the Amount
// and BuyAmount the processor is paid stay the processing price. A line
// typed without an order brings its price alone.
void priceAtStockCost(db::Connection& c, Stored& s)
{
    struct Taken {
        double carried = 0;
        double quantity = 0;
    };
    QHash<QString, Taken> thisReceipt;   // by order line: what this receipt's earlier lines took
    db::Parameters params;
    params.set(QStringLiteral("Receipt"), s.orderNo);
    for (posting::Line& line : s.lines) {
        const double price = line.price.value_or(line.ckPrice);
        double amount = line.quantity * price;
        if (!line.relatedOrderNo.isEmpty() && line.quantity > 0) {
            params.set(QStringLiteral("OrderNo"), line.relatedOrderNo);
            params.set(QStringLiteral("Line"), line.orderSerialNo);
            const QString issued = QStringLiteral(
                "Select IsNull(Sum(IsNull(d.CKAmount,0)),0) From %1Detail d Join %1 a On a.OrderNo=d.OrderNo Join WWOrderMaterial m "
                "On m.OrderNo=d.RelatedOrderNo And m.SerialNo=d.OrderSerialNo Where a.CheckFlag=1 And m.OrderNo=:OrderNo And "
                "m.GSerialNo=:Line");
            const auto r = db::query(
                c,
                QStringLiteral("Select (%1)-(%2),"
                               "(Select IsNull(Sum(IsNull(d.CKAmount,0)-IsNull(d.Quantity,0)*IsNull(d.Price,0)),0) From "
                               "WWInStoreOrderDetail d Join WWInStoreOrder a On a.OrderNo=d.OrderNo Where a.CheckFlag=1 And "
                               "a.OrderNo<>:Receipt And d.RelatedOrderNo=:OrderNo And d.OrderSerialNo=:Line),"
                               "(Select IsNull(Sum(IsNull(d.Quantity,0)),0) From WWInStoreOrderDetail d Join WWInStoreOrder a On "
                               "a.OrderNo=d.OrderNo Where a.CheckFlag=1 And a.OrderNo<>:Receipt And d.RelatedOrderNo=:OrderNo And "
                               "d.OrderSerialNo=:Line),"
                               "(Select IsNull(Quantity,0) From WWOrderDetail Where OrderNo=:OrderNo And SerialNo=:Line)")
                    .arg(issued.arg(QStringLiteral("WWTakeMaterial")), issued.arg(QStringLiteral("WWReturnMaterial"))),
                &params);
            if (r && !r->rows.empty()) {
                const auto& row = r->rows[0];
                Taken& taken = thisReceipt[line.relatedOrderNo + QLatin1Char('/') + QString::number(line.orderSerialNo)];
                const double material = row[0].toDouble() - row[1].toDouble() - taken.carried;
                const double awaited = row[3].toDouble() - row[2].toDouble() - taken.quantity;
                const double share = awaited > line.quantity + 1e-9 ? material * line.quantity / awaited : material;
                amount += share;
                taken.carried += share;
                taken.quantity += line.quantity;
            }
        }
        amount = std::round(amount * 100.0) / 100.0;
        line.ckPrice = line.quantity != 0 ? std::round(amount / line.quantity * 10000.0) / 10000.0 : price;
        params.set(QStringLiteral("SerialNo"), line.serialNo);
        params.set(QStringLiteral("CKPrice"), line.ckPrice);
        params.set(QStringLiteral("CKAmount"), amount);
        setReceiptLineValue(c, params);
    }
    retotalReceipt(c, params);
}

// The receipt's stock cost, worked out at its audit before its stock comes
// in at it; the un-audit takes the stock out at the same.
materials::MaterialStep receiptPricing()
{
    return {.kind = Kind::Custom, .custom = {.when = [](const Stored& s) { return !s.back(); }, .post = priceAtStockCost}};
}

// Material that comes back from the processor after a receipt of its order
// line was brought in with it: the value the return brings back (its
// CKAmount) comes out of the latest audited receipt of that line (its
// CKAmount, CKPrice following, and the receipt's total) and out of the
// product's stock value, whose cost price becomes (stock value - amount) /
// stock, unless the product has no stock; the un-audit puts both back, on
// the receipt that was the latest when the return's stock moved. The cost
// recalculation's replay does the same at the return's moment. The audit
// runs it after the return's stock step, which values the return's lines
// and records when its stock moved, the un-audit before that step clears
// the moment.
void returnAfterReceipt(db::Connection& c, Stored& s)
{
    struct Returned {
        QString orderNo;
        int line = 0;
        double amount = 0;
    };
    std::vector<Returned> returned;
    db::Parameters params;
    params.set(QStringLiteral("Return"), s.orderNo);
    db::forEachRow(c,
                   QStringLiteral("Select m.OrderNo,m.GSerialNo,Sum(IsNull(d.CKAmount,0)) From WWReturnMaterialDetail d "
                                  "Join WWOrderMaterial m On m.OrderNo=d.RelatedOrderNo And m.SerialNo=d.OrderSerialNo "
                                  "Where d.OrderNo=:Return Group By m.OrderNo,m.GSerialNo"),
                   [&](const db::Row& row) { returned.push_back({row.toString(0), int(row.toInt(1)), row.toDouble(2)}); },
                   &params);
    const double sign = s.back() ? 1 : -1;
    QStringList products;
    for (const Returned& r : returned) {
        if (std::abs(r.amount) < 0.005)
            continue;
        params.set(QStringLiteral("OrderNo"), r.orderNo);
        params.set(QStringLiteral("Line"), r.line);
        // The latest receipt of the line in the order stock moved; the
        // un-audit's among those that moved before the return did.
        const auto latest = db::query(
            c,
            QStringLiteral("Select Top 1 d.OrderNo,d.SerialNo,d.GoodsNo,IsNull(d.Quantity,0),IsNull(d.CKAmount,0) From "
                           "WWInStoreOrderDetail d Join WWInStoreOrder a On a.OrderNo=d.OrderNo Where a.CheckFlag=1 And "
                           "d.RelatedOrderNo=:OrderNo And d.OrderSerialNo=:Line And IsNull(d.Quantity,0)>0%1 "
                           "Order By %2,d.SerialNo Desc")
                .arg(s.back() ? QStringLiteral(" And %1<=(Select %2 From WWReturnMaterial r Where r.OrderNo=:Return)")
                                    .arg(posting::stockMovedKey(QStringLiteral("a")), posting::stockMovedKey(QStringLiteral("r")))
                              : QString(),
                     posting::stockMovedOrder(QStringLiteral("a"), true)),
            &params);
        if (!latest || latest->rows.empty())
            continue;
        const auto& row = latest->rows[0];
        const QString goodsNo = row[2].toString();
        const double quantity = row[3].toDouble();
        const double amount = std::round((row[4].toDouble() + sign * r.amount) * 100.0) / 100.0;
        params.set(QStringLiteral("Receipt"), row[0]);
        params.set(QStringLiteral("SerialNo"), row[1]);
        params.set(QStringLiteral("CKAmount"), amount);
        params.set(QStringLiteral("CKPrice"), std::round(amount / quantity * 10000.0) / 10000.0);
        setReceiptLineValue(c, params);
        retotalReceipt(c, params);
        params.set(QStringLiteral("GoodsNo"), goodsNo);
        const auto held = db::query(c,
                                    QStringLiteral("Select IsNull(CostPrice,0),(Select IsNull(Sum(Quantity),0) From CKCurrStore "
                                                   "Where GoodsNo=:GoodsNo) From JBGoods Where GoodsNo=:GoodsNo"),
                                    &params);
        if (!held || held->rows.empty())
            continue;
        const double cost = held->rows[0][0].toDouble();
        const double stock = held->rows[0][1].toDouble();
        if (stock <= 0)
            continue;
        params.set(QStringLiteral("CostPrice"), std::round((stock * cost + sign * r.amount) / stock * 10000.0) / 10000.0);
        c.execute(QStringLiteral("Update JBGoods Set CostPrice=:CostPrice Where GoodsNo=:GoodsNo"), &params);
        products << goodsNo;
    }
    if (!products.isEmpty())
        posting::keepLotCostPrices(c, products);
}

QString refusalOf(WWStockKind kind, db::Connection& connection, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    if (kind == WWStockKind::Receipt) {
        // A line of another payment settles it.
        const auto r = db::query(connection,
                                 QStringLiteral("Select Count(*) From JHPayDetail d Where d.PayOrderNo=:OrderNo And "
                                                "IsNull(d.TableType,1)=3 And d.OrderNo<>(Select IsNull(JHPayOrderNO,'') From "
                                                "WWInStoreOrder Where OrderNo=:OrderNo)"),
                                 &p);
        return r && !r->rows.empty() && r->rows[0][0].toDouble() > 0 ? QStringLiteral("该单已结款，不能反审核。") : QString();
    }
    return {};
}

} // namespace

materials::MaterialSchedule wwStockSchedule(WWStockKind kind)
{
    materials::MaterialSchedule s{.moduleNo = moduleOf(kind),
                                  .mainTable = mainTableOf(kind),
                                  .detailTable = detailTableOf(kind),
                                  .orderTable = QStringLiteral("WWOrder"),
                                  .takenProcedure = QStringLiteral("P_UpdateWWOrder"),
                                  .receivedFlag = 1,
                                  .unauditRefusal = [kind](db::Connection& c, const QString& orderNo) {
                                      return refusalOf(kind, c, orderNo);
                                  }};
    switch (kind) {
    case WWStockKind::Issue:
        s.cap = {.table = QStringLiteral("WWOrderMaterial"),
                 .byAutoOrderNo = true,
                 .done = QStringLiteral("TakeQty"),
                 .allowedOver = &common::AllowOverIssue,
                 .message = QStringLiteral("不允许超额领用，最大可领用数为[")};
        s.returnedBy = {.mainTable = QStringLiteral("WWReturnMaterial"), .caption = QStringLiteral("委外退料单")};
        s.audit = {{.kind = Kind::Stock},
                   {.kind = Kind::MaterialTaken, .inOutFlag = Issue}};
        break;
    case WWStockKind::Return:
        s.cap = {.table = QStringLiteral("WWOrderMaterial"),
                 .byAutoOrderNo = true,
                 .done = QStringLiteral("TakeQty"),
                 .allowedOver = &common::AllowOverIssue,
                 .message = QStringLiteral("不允许超额领用，最大可领用数为["),
                 .auditSign = -1,
                 .floorMessage = QStringLiteral("不允许超额退料，最大可退料数为[")};
        s.audit = {{.kind = Kind::Custom, .custom = {.when = [](const Stored& d) { return d.back(); }, .post = returnAfterReceipt}},
                   {.kind = Kind::Stock},
                   {.kind = Kind::Custom, .custom = {.when = [](const Stored& d) { return !d.back(); }, .post = returnAfterReceipt}},
                   {.kind = Kind::MaterialTaken, .inOutFlag = Receipt}};
        break;
    case WWStockKind::Receipt:
        s.settled = true;
        s.cap = {.table = QStringLiteral("WWOrderDetail"),
                 .done = QStringLiteral("InStoreQty"),
                 .allowedOver = &common::AllowOverOrderReceipt,
                 .message = QStringLiteral("不允许超委外订单入库，最大可入库数为[")};
        s.audit = settlement();
        s.audit.push_back(receiptPricing());
        s.audit.push_back({.kind = Kind::Stock});
        s.audit.push_back({.kind = Kind::OrderReceived});
        break;
    }
    return s;
}

QString mainTableOf(WWStockKind kind)
{
    switch (kind) {
    case WWStockKind::Issue:
        return QStringLiteral("WWTakeMaterial");
    case WWStockKind::Return:
        return QStringLiteral("WWReturnMaterial");
    case WWStockKind::Receipt:
        break;
    }
    return QStringLiteral("WWInStoreOrder");
}

QString detailTableOf(WWStockKind kind)
{
    return mainTableOf(kind) + QStringLiteral("Detail");
}

QString moduleOf(WWStockKind kind)
{
    switch (kind) {
    case WWStockKind::Issue:
        return QStringLiteral("frmWWTakeMaterial");
    case WWStockKind::Return:
        return QStringLiteral("frmWWRetureMaterial");
    case WWStockKind::Receipt:
        break;
    }
    return QStringLiteral("frmWWInStore");
}

} // namespace outsourcing
