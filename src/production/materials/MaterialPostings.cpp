#include "production/materials/MaterialPostings.h"

#include "framework/posting/FollowUps.h"
#include "framework/posting/PostingSteps.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <map>

namespace materials {

namespace {

using Kind = MaterialStep::Kind;
using Stored = StoredStockDocument;

QString storeOf(db::Connection& connection, const QString& table, const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    QString store;
    db::forEachRow(
        connection, QStringLiteral("Select IsNull(StoreNo,'') From %1 Where OrderNo=:OrderNo").arg(table),
        [&](const db::Row& row) { store = row.toString(0).trimmed(); }, &params);
    return store;
}

posting::Lines goodsLines(db::Connection& connection, const MaterialSchedule& s, const QString& orderNo)
{
    return posting::readLines(connection, s.detailTable, orderNo, QStringLiteral("IsNull(GoodsCode,'')<>''"));
}

bool takenFromOrder(posting::LinkedLines linked, const posting::Line& line)
{
    switch (linked) {
    case posting::LinkedLines::FromProduction:
        return !line.autoOrderNo.isEmpty();
    case posting::LinkedLines::FromSourceOrder:
        return !line.relatedOrderNo.isEmpty();
    case posting::LinkedLines::None:
        break;
    }
    return false;
}

// The store an audited order reserved in; empty when it holds none.
QString orderStore(db::Connection& connection, const QString& table, std::map<QString, QString>& known,
                   const QString& orderNo)
{
    if (const auto found = known.find(orderNo); found != known.end())
        return found->second;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    QString store;
    db::forEachRow(
        connection,
        QStringLiteral("Select IsNull(StoreNo,'') From %1 Where OrderNo=:OrderNo And IsNull(CheckFlag,0)=1").arg(table),
        [&](const db::Row& row) { store = row.toString(0).trimmed(); }, &params);
    known.emplace(orderNo, store);
    return store;
}

// The document's own reservation of the column moved for the lines in the store.
void postOwn(db::Connection& connection, const MaterialSchedule& s, const posting::Lines& lines, const QString& store,
             int inOutFlag, const QString& column)
{
    const posting::StockPosting where = posting::withAccountOptions(s.moduleNo, store);
    if (s.reservedLots)
        posting::postStockMovement(connection, lines, where, inOutFlag, false, column);
    else
        posting::postStockMovementSkipLinked(connection, lines, where, inOutFlag, false, column);
}

// The reservation of the column released (inOutFlag Issue) or restored: a
// line its order reserved for in that order's store, any other in the
// document's, each at the level it was reserved.
void release(db::Connection& connection, const Stored& d, const QString& column, int inOutFlag)
{
    const MaterialSchedule& s = *d.schedule;
    std::map<QString, QString> known;
    std::map<QString, posting::Lines> byOrderStore;
    posting::Lines own;
    for (const posting::Line& line : d.lines) {
        if (!takenFromOrder(s.reservedThroughOrder, line)) {
            own.push_back(line);
            continue;
        }
        if (const QString store = orderStore(connection, s.orderTable, known, line.relatedOrderNo); !store.isEmpty())
            byOrderStore[store].push_back(line);
    }
    postOwn(connection, s, own, d.storeNo, inOutFlag, column);
    for (const auto& [store, lines] : byOrderStore)
        posting::postStockMovementSkipLinked(connection, lines, posting::withAccountOptions(s.moduleNo, store), inOutFlag,
                                             false, column);
}

// The issued quantity of the material rows the lines came from, by the lines' quantities.
void updateMaterialTaken(db::Connection& connection, const QString& procedure, const posting::Lines& lines, bool add)
{
    db::Parameters params;
    for (const posting::Line& line : lines) {
        if (line.relatedOrderNo.isEmpty() || line.orderSerialNo == 0)
            continue;
        params.set(QStringLiteral("OrderNo"), line.relatedOrderNo);
        params.set(QStringLiteral("SerialNo"), QString::number(line.orderSerialNo));
        params.set(QStringLiteral("Quantity"), add ? line.quantity : -line.quantity);
        connection.execute(QStringLiteral("Exec %1 :OrderNo,:SerialNo,:Quantity").arg(procedure), &params);
    }
}

void post(db::Connection& connection, Stored& d, const MaterialStep& step)
{
    const bool out = step.inOutFlag == posting::Issue;
    switch (step.kind) {
    case Kind::Stock:
        posting::postStockMovement(connection, d.lines, posting::withAccountOptions(d.schedule->moduleNo, d.storeNo),
                                   d.way(step.inOutFlag), step.updateCost, step.column);
        return;
    case Kind::Release:
        release(connection, d, step.column, d.way(posting::Issue));
        return;
    case Kind::Manufacture:
        posting::updateManuFinish(connection, d.lines, d.up(out));
        return;
    case Kind::MaterialTaken:
        updateMaterialTaken(connection, d.schedule->takenProcedure, d.lines, d.up(out));
        return;
    case Kind::OrderReceived:
        posting::updateSCOrderFinish(connection, d.lines, d.back() ? 1 : 0, d.schedule->receivedFlag, posting::SourceLine);
        return;
    case Kind::Custom:
        step.custom.post(connection, d);
        return;
    }
}

} // namespace

QString QuantityCap::text(double maximum) const
{
    return message + QString::number(maximum, 'g', 15) + QStringLiteral("]！");
}

void MaterialPostings::reserve(db::Connection& connection, const QString& orderNo, int inOutFlag)
{
    const QString store = storeOf(connection, schedule_.mainTable, orderNo);
    posting::Lines own;
    for (const posting::Line& line : goodsLines(connection, schedule_, orderNo))
        if (!takenFromOrder(schedule_.reservedThroughOrder, line))
            own.push_back(line);
    for (const QString& column : schedule_.reservations)
        postOwn(connection, schedule_, own, store, inOutFlag, column);
}

void MaterialPostings::run(db::Connection& connection, const QString& orderNo, posting::Action action,
                           const QString& reversedNo)
{
    Stored d;
    d.action = action;
    d.orderNo = orderNo;
    d.reversedNo = reversedNo;
    d.schedule = &schedule_;
    d.storeNo = storeOf(connection, schedule_.mainTable, orderNo);
    d.lines = goodsLines(connection, schedule_, orderNo);
    if (schedule_.settled) {
        d.source = posting::readSource(connection, schedule_.mainTable, QStringLiteral("SupplierNo"), orderNo,
                                       QStringLiteral("CKAmount"));
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), orderNo);
        db::forEachRow(
            connection, QStringLiteral("Select IsNull(CollateType,0) From %1 Where OrderNo=:OrderNo").arg(schedule_.mainTable),
            [&](const db::Row& row) { d.collate = row.toInt(0) != 0; }, &p);
    }
    posting::Steps<Stored> steps;
    for (const MaterialStep& step : schedule_.audit) {
        if (step.kind == Kind::Custom) {
            steps.push_back(step.custom);
            continue;
        }
        steps.push_back({.post = [step](db::Connection& c, Stored& doc) { post(c, doc, step); },
                         .reversal = step.kind == Kind::Release ? posting::Reversal::Skip : posting::Reversal::Repeat});
    }
    posting::runSteps(connection, d, steps);
}

void MaterialPostings::saved(db::Connection& connection, const QString& orderNo)
{
    reserve(connection, orderNo, posting::Receipt);
}

void MaterialPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    reserve(connection, orderNo, posting::Issue);
}

void MaterialPostings::audit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, posting::Action::Audit);
}

QString MaterialPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    return schedule_.unauditRefusal ? schedule_.unauditRefusal(connection, orderNo) : QString();
}

void MaterialPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, posting::Action::Unaudit);
}

void MaterialPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    run(connection, red.redNo, posting::Action::Reverse, red.orderNo);
}

} // namespace materials
