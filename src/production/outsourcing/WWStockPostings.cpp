#include "production/outsourcing/WWStockPostings.h"

#include "framework/posting/FollowUps.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <functional>
#include <map>

namespace outsourcing {

namespace {

// The stored document as its steps post it.
struct Stored : posting::Posted {
    WWStockKind kind = WWStockKind::Issue;
    QString moduleNo;
    posting::Source source;      // store, supplier, Amount, settlement account
    bool collate = false;        // the receipt's 结款
    posting::Lines lines;        // its goods lines
    posting::Lines typed;        // those not taken from an order
    posting::StockPosting here() const { return posting::withAccountOptions(moduleNo, source.storeNo); }
};

Stored read(db::Connection& connection, WWStockKind kind, posting::Action action, const QString& orderNo)
{
    Stored s;
    s.kind = kind;
    s.action = action;
    s.orderNo = orderNo;
    s.moduleNo = moduleOf(kind);
    s.source = posting::readSource(connection, mainTableOf(kind), QStringLiteral("SupplierNo"), orderNo, QStringLiteral("CKAmount"));
    if (kind == WWStockKind::Receipt) {
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), orderNo);
        db::forEachRow(
            connection, QStringLiteral("Select IsNull(CollateType,0) From WWInStoreOrder Where OrderNo=:OrderNo"),
            [&](const db::Row& row) { s.collate = row.toInt(0) != 0; }, &p);
    }
    s.lines = posting::readLines(connection, detailTableOf(kind), orderNo, QStringLiteral("IsNull(GoodsCode,'')<>''"));
    for (const posting::Line& line : s.lines)
        if (line.relatedOrderNo.isEmpty())
            s.typed.push_back(line);
    return s;
}

// The columns the save reserves: the issue's expected issue, the others' expected receipt.
QStringList reservations(WWStockKind kind)
{
    if (kind == WWStockKind::Issue)
        return {posting::WillTakeQty, posting::WillOutQty};
    return {posting::WillInQty};
}

// The lines the save reserved in the document's store: the return's every
// line, the others' typed ones.
const posting::Lines& reservedHere(const Stored& s)
{
    return s.kind == WWStockKind::Return ? s.lines : s.typed;
}

// The lines taken from an audited order that holds a store, by that store.
std::map<QString, posting::Lines> byOrderStore(db::Connection& c, const posting::Lines& lines)
{
    std::map<QString, QString> stores;   // order: its store, empty when it holds none
    std::map<QString, posting::Lines> grouped;
    for (const posting::Line& line : lines) {
        if (line.relatedOrderNo.isEmpty())
            continue;
        auto found = stores.find(line.relatedOrderNo);
        if (found == stores.end()) {
            QString store;
            db::Parameters p;
            p.set(QStringLiteral("OrderNo"), line.relatedOrderNo);
            db::forEachRow(
                c, QStringLiteral("Select IsNull(StoreNo,'') From WWOrder Where OrderNo=:OrderNo And IsNull(CheckFlag,0)=1"),
                [&](const db::Row& row) { store = row.toString(0); }, &p);
            found = stores.emplace(line.relatedOrderNo, store).first;
        }
        if (!found->second.isEmpty())
            grouped[found->second].push_back(line);
    }
    return grouped;
}

// Releases (at the audit) what was reserved for the lines: here what the save
// reserved, in the order's store what the order's audit did.
void release(db::Connection& c, Stored& s)
{
    const std::map<QString, posting::Lines> ordered =
        s.kind == WWStockKind::Return ? std::map<QString, posting::Lines>{} : byOrderStore(c, s.lines);
    for (const QString& column : reservations(s.kind)) {
        posting::postStockMovementSkipLinked(c, reservedHere(s), s.here(), s.way(posting::Issue), false, column);
        for (const auto& [store, lines] : ordered)
            posting::postStockMovementSkipLinked(c, lines, posting::withAccountOptions(s.moduleNo, store), s.way(posting::Issue), false,
                                                 column);
    }
}

// TakeQty of the order's material rows: up by an issue, down by a return.
void updateOrderTake(db::Connection& c, const Stored& s)
{
    const double sign = (s.kind == WWStockKind::Issue) != s.back() ? 1 : -1;
    for (const posting::Line& line : s.lines) {
        if (line.relatedOrderNo.isEmpty() || line.orderSerialNo == 0)
            continue;
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), line.relatedOrderNo);
        p.set(QStringLiteral("SerialNo"), QString::number(line.orderSerialNo));
        p.set(QStringLiteral("Quantity"), sign * line.quantity);
        c.execute(QStringLiteral("Exec P_UpdateWWOrder :OrderNo,:SerialNo,:Quantity"), &p);
    }
}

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

using StoredSteps = posting::Steps<Stored>;

const StoredSteps& issueSteps()
{
    static const StoredSteps steps{
        {.post = [](db::Connection& c, Stored& s) { posting::postStockMovement(c, s.lines, s.here(), s.way(posting::Issue), false); }},
        {.post = release},
        {.post = updateOrderTake},
    };
    return steps;
}

const StoredSteps& returnSteps()
{
    static const StoredSteps steps{
        {.post = [](db::Connection& c, Stored& s) { posting::postStockMovement(c, s.lines, s.here(), s.way(posting::Receipt), false); }},
        {.post = release},
        {.post = updateOrderTake},
    };
    return steps;
}

const StoredSteps& receiptSteps()
{
    const std::function<bool(const Stored&)> collated = [](const Stored& s) { return s.collate; };
    static const StoredSteps steps{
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
        {.post = [](db::Connection& c, Stored& s) { posting::postStockMovement(c, s.lines, s.here(), s.way(posting::Receipt), true); }},
        {.post = release},
        {.post = [](db::Connection& c, Stored& s) { posting::updateSCOrderFinish(c, s.lines, s.back() ? 1 : 0, 1, posting::SourceLine); }},
    };
    return steps;
}

const StoredSteps& stepsOf(WWStockKind kind)
{
    switch (kind) {
    case WWStockKind::Issue:
        return issueSteps();
    case WWStockKind::Return:
        return returnSteps();
    case WWStockKind::Receipt:
        break;
    }
    return receiptSteps();
}

} // namespace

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

void WWStockPostings::reserve(db::Connection& connection, const QString& orderNo, int inOutFlag)
{
    const Stored s = read(connection, kind_, posting::Action::Audit, orderNo);
    for (const QString& column : reservations(kind_))
        posting::postStockMovementSkipLinked(connection, reservedHere(s), s.here(), inOutFlag, false, column);
}

void WWStockPostings::saved(db::Connection& connection, const QString& orderNo)
{
    reserve(connection, orderNo, posting::Receipt);
}

void WWStockPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    reserve(connection, orderNo, posting::Issue);
}

void WWStockPostings::run(db::Connection& connection, const QString& orderNo, bool back)
{
    Stored s = read(connection, kind_, back ? posting::Action::Unaudit : posting::Action::Audit, orderNo);
    posting::runSteps(connection, s, stepsOf(kind_));
}

void WWStockPostings::audit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, false);
}

void WWStockPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, true);
}

QString WWStockPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    if (kind_ == WWStockKind::Receipt) {
        // A line of another payment settles it.
        const auto r = db::query(connection,
                                 QStringLiteral("Select Count(*) From JHPayDetail d Where d.PayOrderNo=:OrderNo And "
                                                "IsNull(d.TableType,1)=3 And d.OrderNo<>(Select IsNull(JHPayOrderNO,'') From "
                                                "WWInStoreOrder Where OrderNo=:OrderNo)"),
                                 &p);
        return r && !r->rows.empty() && r->rows[0][0].toDouble() > 0 ? QStringLiteral("该单已结款，不能反审核。") : QString();
    }
    if (kind_ != WWStockKind::Issue)
        return {};
    // Taking the issue back would leave a material row issued below nothing:
    // an audited return has brought that material back.
    const auto r = db::query(
        connection,
        QStringLiteral("Select Min(t.OrderNo) From WWTakeMaterialDetail d Inner Join WWOrderMaterial m On m.OrderNo=d.RelatedOrderNo "
                       "And m.SerialNo=d.OrderSerialNo Inner Join WWReturnMaterialDetail rd On rd.RelatedOrderNo=m.OrderNo And "
                       "rd.OrderSerialNo=m.SerialNo Inner Join WWReturnMaterial t On t.OrderNo=rd.OrderNo And IsNull(t.CheckFlag,0)=1 "
                       "Where d.OrderNo=:OrderNo And IsNull(m.TakeQty,0)<IsNull(d.Quantity,0)"),
        &p);
    if (r && !r->rows.empty() && !r->rows[0][0].toString().isEmpty())
        return QStringLiteral("该单物料已由委外退料单《") + r->rows[0][0].toString() + QStringLiteral("》退回，不能反审核！");
    return {};
}

} // namespace outsourcing
