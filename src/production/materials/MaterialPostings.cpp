/*
 * Posts a stored stock document by the settings of its schedule. Audit, un-audit and red reversal
 * all pass through run(), which reads the goods lines, checks the cap, runs the schedule's steps
 * and last applies the change in reservations; post() picks the posting call for a step by its
 * kind. Save and delete skip the steps and post the document's own reservation through reserve().
 * Nothing here begins or commits a transaction or writes the audited flag, so the caller has to
 * put the flag and the call into one transaction.
 */
#include "production/materials/MaterialPostings.h"

#include "framework/documents/DocumentController.h"
#include "framework/posting/FollowUps.h"
#include "framework/posting/PostingSteps.h"
#include "framework/posting/DeclaredStock.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "framework/posting/Reservations.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace materials {

namespace {

using Kind = MaterialStep::Kind;
using Stored = StoredStockDocument;

// Rows without a goods code, null or empty, are left out here, so neither the cap nor a step meets
// a blank line.
posting::Lines goodsLines(db::Connection& connection, const MaterialSchedule& s, const QString& orderNo)
{
    return posting::readLines(connection, s.detailTable, orderNo, QStringLiteral("IsNull(GoodsCode,'')<>''"));
}

// Both figures stay 0 when the order row is not found, which leaves nothing to move.
struct RowProgress {
    double quantity = 0;   // the row's quantity
    double done = 0;       // what it has moved (the cap's `done`)
};

// Reads one order row by whichever key the cap names. Table and column names are put into the text
// because a parameter can stand for a value only; the key values go as parameters, all three set
// though the statement names one or two of them.
RowProgress progressOnOrder(db::Connection& connection, const QuantityCap& cap, const QString& autoOrderNo,
                            const QString& orderNo, int serialNo)
{
    db::Parameters params;
    params.set(QStringLiteral("AutoOrderNo"), autoOrderNo);
    params.set(QStringLiteral("OrderNo"), orderNo);
    params.set(QStringLiteral("SerialNo"), serialNo);
    RowProgress progress;
    db::forEachRow(
        connection,
        QStringLiteral("Select IsNull(Quantity,0),IsNull(%1,0) From %2 Where %3")
            .arg(cap.done, cap.table,
                 cap.byAutoOrderNo ? QStringLiteral("AutoOrderNo=:AutoOrderNo") : QStringLiteral("OrderNo=:OrderNo And SerialNo=:SerialNo")),
        [&](const db::Row& row) { progress = {row.toDouble(0), row.toDouble(1)}; }, &params);
    return progress;
}

struct OrderRow {
    QString autoOrderNo, orderNo;
    int serialNo = 0;
    double change = 0;   // what the action adds to the row's `done`
};

// The refusal of an issue's un-audit or red reversal that would take back
// material an audited return has brought back already.
QString returnedRefusal(db::Connection& connection, const MaterialSchedule& s, const OrderRow& row, posting::Action action)
{
    db::Parameters params;
    params.set(QStringLiteral("AutoOrderNo"), row.autoOrderNo);
    params.set(QStringLiteral("OrderNo"), row.orderNo);
    params.set(QStringLiteral("SerialNo"), row.serialNo);
    QString returnNo;
    // The join admits audited returns only, and Min without grouping yields a single number: of
    // several returns the refusal names the lowest.
    db::forEachRow(connection,
                   QStringLiteral("Select Min(t.OrderNo) From %1Detail d Inner Join %1 t On t.OrderNo=d.OrderNo And "
                                  "IsNull(t.CheckFlag,0)=1 Where d.AutoOrderNo=:AutoOrderNo Or (d.RelatedOrderNo=:OrderNo And "
                                  "d.OrderSerialNo=:SerialNo)")
                       .arg(s.returnedBy.mainTable),
                   [&](const db::Row& r) { returnNo = r.toString(0); }, &params);
    const QString word = action == posting::Action::Reverse ? QStringLiteral("冲红") : QStringLiteral("反审核");
    if (returnNo.isEmpty())
        return QStringLiteral("该单物料已退回，不能") + word + QStringLiteral("！");
    return QStringLiteral("该单物料已由") + s.returnedBy.caption + QStringLiteral("《") + returnNo + QStringLiteral("》退回，不能")
           + word + QStringLiteral("！");
}

// Why the action may not move the order rows the linked lines came from,
// summed by row, read inside the action's transaction under the write lock:
// beyond what a row still allows (two documents saved against one row pass
// their caps at typing each, and the second audit finds the first's; a
// return taken back issues its material again), or below nothing (a return
// beyond what was issued, an issue taken back after its material came back).
QString capRefusal(db::Connection& connection, const MaterialSchedule& s, const posting::Lines& lines, posting::Action action)
{
    if (s.cap.table.isEmpty())
        return {};
    // An issue's audit raises the row and its un-audit lowers it; a return does the opposite. A
    // red reversal keeps the audit's sign because its copy is negated already: an issue of 5
    // reversed gives 1 × -5 = -5.
    const double direction = s.cap.auditSign * (action == posting::Action::Unaudit ? -1.0 : 1.0);
    std::map<QString, OrderRow> rows;
    for (const posting::Line& line : lines) {
        const bool linked = s.cap.byAutoOrderNo ? !line.autoOrderNo.isEmpty() : !line.relatedOrderNo.isEmpty();
        if (!linked)
            continue;
        const QString key = s.cap.byAutoOrderNo ? line.autoOrderNo
                                                : line.relatedOrderNo + QLatin1Char('/') + QString::number(line.orderSerialNo);
        // Summed before the check: two lines of 12 against a row of 21 pass one by one, yet move
        // 24 together.
        OrderRow& row = rows[key];
        row.autoOrderNo = line.autoOrderNo;
        row.orderNo = line.relatedOrderNo;
        row.serialNo = line.orderSerialNo;
        row.change += direction * line.quantity;
    }
    const bool floorHeld = s.returnedBy.holds() || !s.cap.floorMessage.isEmpty();
    for (const auto& [key, row] : rows) {
        // The 1e-9 keeps rounding in sums of doubles from refusing a line that uses the row up
        // exactly. With a row of 21 and 12 done, a change of 12 exceeds 9 and is refused with [9].
        // When the account lifts the cap, a rising row passes both branches, since the floor
        // concerns falling ones alone.
        if (row.change > 1e-9 && s.cap.applies()) {
            const RowProgress p = progressOnOrder(connection, s.cap, row.autoOrderNo, row.orderNo, row.serialNo);
            if (row.change > p.quantity - p.done + 1e-9)
                return s.cap.text(p.quantity - p.done);
        } else if (row.change < -1e-9 && floorHeld) {
            const RowProgress p = progressOnOrder(connection, s.cap, row.autoOrderNo, row.orderNo, row.serialNo);
            // 21 issued and 5 returned leave 16 done; taking the issue back changes that by -21,
            // to -5, and is refused.
            if (p.done + row.change < -1e-9)
                return s.returnedBy.holds() ? returnedRefusal(connection, s, row, action)
                                            : s.cap.floorMessage + QString::number(std::max(p.done, 0.0), 'g', 15)
                                                  + QStringLiteral("]！");
        }
    }
    return {};
}

void checkCap(db::Connection& connection, const MaterialSchedule& s, const posting::Lines& lines, posting::Action action)
{
    // Thrown rather than returned, so that the action stops before a step has written;
    // unauditRefusal needs the text and calls capRefusal itself.
    if (const QString refusal = capRefusal(connection, s, lines, action); !refusal.isEmpty())
        throw framework::DocumentRefusal(refusal);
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
        posting::postDeclaredStock(connection, d, {.document = d.schedule->mainTable, .moduleNo = d.schedule->moduleNo},
                                   &d.lines);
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

// Below 0 when the row was over-issued: 24 done of 21 gives -3.
double remainingOnOrder(db::Connection& connection, const QuantityCap& cap, const QString& autoOrderNo,
                        const QString& orderNo, int serialNo)
{
    const RowProgress p = progressOnOrder(connection, cap, autoOrderNo, orderNo, serialNo);
    return p.quantity - p.done;
}

// Here inOutFlag is the direction of the reservation, not of the goods: Receipt adds it and Issue
// removes it, for an issue document as well as for a receipt.
void MaterialPostings::reserve(db::Connection& connection, const QString& orderNo, int inOutFlag)
{
    posting::postReservationOf(connection, schedule_.moduleNo, schedule_.mainTable, orderNo,
                               inOutFlag == posting::Receipt ? 1 : -1);
}

void MaterialPostings::run(db::Connection& connection, const QString& orderNo, posting::Action action,
                           const QString& reversedNo)
{
    Stored d;
    d.action = action;
    d.orderNo = orderNo;
    d.reversedNo = reversedNo;
    d.schedule = &schedule_;
    // For a red reversal orderNo is the red copy, so these quantities are negative; the original
    // is known by reversedNo alone.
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
    // Before the steps, because they move the very figure the check compares with; afterwards the
    // change would count twice.
    checkCap(connection, schedule_, d.lines, action);
    // The reservations follow the rules: of this document, which the audit
    // closes and the un-audit opens, and of the orders its lines came from,
    // which lack less or more once the steps have moved their progress.
    std::vector<std::pair<QString, QString>> orders;
    for (const posting::Line& line : d.lines)
        if (!line.relatedOrderNo.isEmpty())
            orders.emplace_back(schedule_.orderTable, line.relatedOrderNo);
    // Made before runSteps and applied after it, so that it spans what the steps change in the
    // orders.
    posting::ReservationChange reservations(connection, schedule_.moduleNo, std::move(orders));
    // A reversal opens or closes no reservation of the document itself: the original was closed by
    // its audit and stays so.
    if (action != posting::Action::Reverse)
        reservations.opening(schedule_.mainTable, orderNo, action == posting::Action::Audit ? -1 : 1);
    posting::Steps<Stored> steps;
    // A Custom step is passed on whole, as the owning module made it; the other kinds are wrapped
    // in a call of post(), with the step copied into it.
    for (const MaterialStep& step : schedule_.audit)
        steps.push_back(step.kind == Kind::Custom ? step.custom
                                                  : posting::Step<Stored>{.post = [step](db::Connection& c, Stored& doc) {
                                                        post(c, doc, step);
                                                    }});
    posting::runSteps(connection, d, steps);
    reservations.apply();
}

void MaterialPostings::saved(db::Connection& connection, const QString& orderNo)
{
    reserve(connection, orderNo, posting::Receipt);
}

// Has to run while the rows are still stored, since the reservation is worked out from the order
// number alone.
void MaterialPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    reserve(connection, orderNo, posting::Issue);
}

void MaterialPostings::audit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, posting::Action::Audit);
}

// The schedule's own refusal is asked for here only: run() repeats the cap check but not this one,
// so a caller that goes straight to unaudit() skips it.
QString MaterialPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    if (QString refusal = capRefusal(connection, schedule_, goodsLines(connection, schedule_, orderNo), posting::Action::Unaudit);
        !refusal.isEmpty())
        return refusal;
    return schedule_.unauditRefusal ? schedule_.unauditRefusal(connection, orderNo) : QString();
}

void MaterialPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    run(connection, orderNo, posting::Action::Unaudit);
}

// The red copy must be stored, with its lines negated, before this call: its number is the one
// posted.
void MaterialPostings::reverse(db::Connection& connection, const framework::RedCopy& red)
{
    run(connection, red.redNo, posting::Action::Reverse, red.orderNo);
}

} // namespace materials
