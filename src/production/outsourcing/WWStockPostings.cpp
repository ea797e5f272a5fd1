#include "production/outsourcing/WWStockPostings.h"

#include "common/ProcessValues.h"
#include "framework/posting/FollowUps.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"
#include "framework/posting/StockTable.h"
#include "framework/posting/StockValue.h"
#include "platform/db/Decimals.h"
#include "platform/db/NameCompare.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <algorithm>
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

// What a receipt's line is worth: its processing (Quantity × Price; a line
// without a price its CKPrice) and the material issued for its order line,
// less what came back, that the line's earlier receipts did not bring in,
// shared over the pieces the order line still awaits (all of it when this
// line takes the rest), each material line at its own value (the cost of
// its moment); less the material returned after it while it was the order
// line's latest receipt (returnAfterReceipt). The amount to the cent, CKPrice
// that amount / Quantity. Walked per order line in the order the stock
// moved; the receipt whose stock moves now (`moving`) after every other.
struct ReceiptWalk {
    struct Line {
        QString orderNo;
        int serial = 0;
        QString goodsNo;
        double quantity = 0;
        double price = 0;
        double broughtIn = 0;   // its amount when its stock moved
        double returned = 0;    // what returns after it took out
    };
    std::vector<Line> lines;
    std::vector<posting::ValueTakenOut> takenOut;
};

ReceiptWalk walkReceipts(db::Connection& c, const QString& moving)
{
    struct Event {
        QString moved, date, orderNo;
        int kind = 0;   // 0 an issue, 1 a receipt, 2 a return
        int serial = 0;
        double amount = 0;
        int line = -1;   // a receipt's: into the walk's lines
    };
    ReceiptWalk walk;
    QHash<QString, std::vector<Event>> byOrderLine;
    QHash<QString, double> ordered;
    db::Parameters params;
    params.set(QStringLiteral("Moving"), moving);
    // Only the order lines the moving receipt brings in, where one moves.
    const auto movingLines = [&](const char* column) {
        return moving.isEmpty() ? QString()
                                : QStringLiteral(" And %1 In (Select RelatedOrderNo From WWInStoreOrderDetail Where OrderNo=:Moving)")
                                      .arg(QLatin1String(column));
    };
    const QString audited = QStringLiteral("(a.CheckFlag=1%1)").arg(moving.isEmpty() ? QString() : QStringLiteral(" Or a.OrderNo=:Moving"));
    const QString key = QStringLiteral("Case When a.OrderNo=:Moving Then '9999' Else %1 End").arg(posting::stockMovedKey(QStringLiteral("a")));
    const auto lineKey = [](const QString& orderNo, qint64 serial) {
        return db::collatedKey(orderNo) + QLatin1Char('/') + QString::number(serial);
    };
    for (const auto& [table, kind] : {std::pair{QStringLiteral("WWTakeMaterial"), 0}, std::pair{QStringLiteral("WWReturnMaterial"), 2}})
        db::forEachRow(c,
                       QStringLiteral("Select a.OrderNo,m.OrderNo,m.GSerialNo,Sum(IsNull(d.CKAmount,0)),Max(%1),Max(a.OrderDate) From "
                                      "%2Detail d Join %2 a On a.OrderNo=d.OrderNo Join WWOrderMaterial m On "
                                      "m.OrderNo=d.RelatedOrderNo And m.SerialNo=d.OrderSerialNo Where %3%4 "
                                      "Group By a.OrderNo,m.OrderNo,m.GSerialNo")
                           .arg(key, table, audited, movingLines("m.OrderNo")),
                       [&](const db::Row& row) {
                           byOrderLine[lineKey(row.toString(1), row.toInt(2))].push_back(
                               {row.toString(4).trimmed(), row.value(5).toDateTime().toString(QStringLiteral("yyyy-MM-dd")),
                                row.toString(0).trimmed(), kind, 0, row.toDouble(3)});
                       },
                       &params);
    db::forEachRow(c,
                   QStringLiteral("Select a.OrderNo,d.SerialNo,IsNull(d.RelatedOrderNo,''),IsNull(d.OrderSerialNo,0),d.GoodsNo,"
                                  "IsNull(d.Quantity,0),IsNull(d.Price,IsNull(d.CKPrice,0)),%1,a.OrderDate,"
                                  "(Select IsNull(o.Quantity,0) From WWOrderDetail o Where o.OrderNo=d.RelatedOrderNo And "
                                  "o.SerialNo=d.OrderSerialNo) From WWInStoreOrderDetail d Join WWInStoreOrder a On "
                                  "a.OrderNo=d.OrderNo Where %2 And IsNull(d.GoodsNo,'')<>''%3")
                       .arg(key, audited,
                            moving.isEmpty() ? QString()
                                             : QStringLiteral(" And (a.OrderNo=:Moving Or d.RelatedOrderNo In (Select RelatedOrderNo "
                                                              "From WWInStoreOrderDetail Where OrderNo=:Moving))")),
                   [&](const db::Row& row) {
                       walk.lines.push_back({row.toString(0).trimmed(), int(row.toInt(1)), row.toString(4).trimmed(),
                                             row.toDouble(5), row.toDouble(6)});
                       const QString related = row.toString(2).trimmed();
                       if (related.isEmpty())
                           return;
                       const QString k = lineKey(related, row.toInt(3));
                       ordered.insert(k, row.toDouble(9));
                       byOrderLine[k].push_back({row.toString(7).trimmed(),
                                                 row.value(8).toDateTime().toString(QStringLiteral("yyyy-MM-dd")),
                                                 row.toString(0).trimmed(), 1, int(row.toInt(1)), 0, int(walk.lines.size()) - 1});
                   },
                   &params);
    for (ReceiptWalk::Line& line : walk.lines)   // a line of no order: its processing alone
        line.broughtIn = db::roundDecimal(line.quantity * line.price, 2);
    for (auto it = byOrderLine.begin(); it != byOrderLine.end(); ++it) {
        std::vector<Event>& events = it.value();
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            if (a.moved != b.moved)
                return a.moved < b.moved;
            if (a.date != b.date)
                return a.date < b.date;
            if (a.kind != b.kind)
                return a.kind < b.kind;
            if (a.orderNo != b.orderNo)
                return a.orderNo < b.orderNo;
            return a.serial < b.serial;
        });
        double available = 0;   // material issued, less returned, not brought in yet
        double received = 0;    // pieces received
        int latest = -1;        // the latest receipt line of pieces
        for (const Event& e : events) {
            if (e.kind == 0) {
                available += e.amount;
            } else if (e.kind == 2) {
                if (std::abs(e.amount) < 0.005)
                    continue;
                if (latest < 0) {
                    available -= e.amount;
                    continue;
                }
                ReceiptWalk::Line& receipt = walk.lines[std::size_t(latest)];
                receipt.returned += e.amount;
                walk.takenOut.push_back({QStringLiteral("WWReturnMaterial"), e.orderNo, receipt.goodsNo, e.amount});
            } else {
                ReceiptWalk::Line& line = walk.lines[std::size_t(e.line)];
                if (line.quantity > 0) {
                    const double awaited = ordered.value(it.key()) - received;
                    const double share = awaited > line.quantity + 1e-9 ? available * line.quantity / awaited : available;
                    line.broughtIn = db::roundDecimal(line.quantity * line.price + share, 2);
                    available -= share;
                    latest = e.line;
                }
                received += line.quantity;
            }
        }
    }
    return walk;
}

std::vector<posting::LineValue> receiptValues(db::Connection& c, const posting::StockLines&, const QString& orderNo)
{
    std::vector<posting::LineValue> values;
    for (const ReceiptWalk::Line& line : walkReceipts(c, orderNo).lines) {
        if (!orderNo.isEmpty() && line.orderNo.compare(orderNo.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        const double amount = db::roundDecimal(line.broughtIn - line.returned, 2);
        values.push_back({line.orderNo, line.serial,
                          line.quantity != 0 ? db::roundDecimal(amount / line.quantity, 4) : line.price, amount});
    }
    return values;
}

posting::ValueRule::Moves receiptMoves(db::Connection& c, const posting::StockLines&)
{
    ReceiptWalk walk = walkReceipts(c, {});
    posting::ValueRule::Moves moves;
    for (const ReceiptWalk::Line& line : walk.lines)
        if (line.returned != 0 && line.quantity != 0)
            moves.broughtIn.push_back({line.orderNo, line.serial, line.broughtIn / line.quantity, line.broughtIn});
    moves.takenOut = std::move(walk.takenOut);
    return moves;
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

void registerReceiptValue()
{
    posting::registerValueRule(QStringLiteral("outsourcing receipt"), {.lines = receiptValues, .moves = receiptMoves});
}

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
