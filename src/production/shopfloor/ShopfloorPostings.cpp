/*
 * Books what the audit, un-audit, saving and deletion of dispatches, work reports and process
 * transfers do to the step counters in SCOrderProcess and the order line counters in
 * SCOrderDetail. Each posting first reads its document into a plain struct, tests it against those
 * counters, and then adds or subtracts the same amounts. The counters tie the documents together:
 * transfers raise what a step has received, dispatches what is given out, work reports what is
 * made. Depending on global settings, one document's audit also writes the next document of the
 * chain, unaudited.
 */
#include "production/shopfloor/ShopfloorPostings.h"

#include "common/GoodsQueries.h"
#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "common/SingleValues.h"
#include "framework/documents/DocumentController.h"
#include "framework/posting/GeneratedDocuments.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/SqlQuote.h"

#include <cmath>

namespace shopfloor {

namespace {

// The condition is handed to AddToField as text and not as a parameter, so the number has to go
// through db::quoted here.
QString stepWhere(const QString& autoOrderNo)
{
    return QStringLiteral(" AutoOrderNo=") + db::quoted(autoOrderNo) + QStringLiteral(" ");
}

// An order line needs both keys: the order number alone would match each line of the order and
// book the amount on them all.
QString orderLineWhere(const QString& orderNo, int serialNo)
{
    return QStringLiteral("OrderNo=") + db::quoted(orderNo) + QStringLiteral(" And SerialNo=") + QString::number(serialNo);
}

// Only the presence of a row counts, so it does not matter which column the query selects. The
// caller's params are left as they are and can be extended for a further query.
bool hasRow(db::Connection& connection, const QString& sql, db::Parameters& params)
{
    bool any = false;
    db::forEachRow(connection, sql, [&](const db::Row&) { any = true; }, &params);
    return any;
}

// PGQty of the order line moves with the first step only, so pieces that pass through several
// steps are counted once. With three steps dispatched at 100 each, PGQty rises by 100 and not by
// 300. Called with add true by the audit and false by the un-audit.
void dispatchedOnFirstStep(db::Connection& connection, const DispatchHeader& d, bool add)
{
    if (common::IsFirstProcess(connection, d.autoOrderNo, d.scOrderNo))
        common::AddToField(connection, QStringLiteral("SCOrderDetail"), QStringLiteral("PGQty"),
                           orderLineWhere(d.scOrderNo, d.gSerialNo), add, d.tQuantity);
}

} // namespace

// The step is joined with a Left Join, so a dispatch whose step does not exist is still read, with
// an empty scOrderNo and a gSerialNo of 0. An unknown orderNo leaves the struct as constructed,
// with found not set by the row handler.
DispatchHeader readDispatch(db::Connection& connection, const QString& orderNo)
{
    DispatchHeader d;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(
        connection,
        QStringLiteral("Select a.OrderNo,IsNull(a.AutoOrderNo,''),IsNull(p.OrderNo,''),IsNull(p.GSerialNo,0),"
                       "IsNull(a.TQuantity,0),IsNull(a.LabourRate,0),IsNull(a.OnePrice,0) From SCProcess a "
                       "Left Join SCOrderProcess p On p.AutoOrderNo=a.AutoOrderNo Where a.OrderNo=:OrderNo"),
        [&](const db::Row& row) {
            // The indexes follow the order of the select list; a column inserted in the query
            // shifts those after it.
            d = {.orderNo = row.toString(0).trimmed(),
                 .autoOrderNo = row.toString(1).trimmed(),
                 .scOrderNo = row.toString(2).trimmed(),
                 .gSerialNo = int(row.toInt(3)),
                 .tQuantity = row.toDouble(4),
                 .labourRate = row.toDouble(5),
                 .onePrice = row.toDouble(6),
                 .found = true};
        },
        &params);
    return d;
}

// The audit walks this list forwards and the un-audit backwards, so a new step needs a case in
// audit and, where it has something to take back, a branch in unaudit.
const std::vector<DispatchStep>& DispatchPostings::auditSteps()
{
    static const std::vector<DispatchStep> steps = {DispatchStep::CreateWorkReport, DispatchStep::FirstStepDispatched};
    return steps;
}

// Raises the step's HasWorkQty as soon as the dispatch is saved, so unaudited dispatches count as
// dispatched too. It reads the quantity back from the database, so the document must already be
// stored. A dispatch without a step books nothing.
void DispatchPostings::saved(db::Connection& connection, const QString& orderNo)
{
    const DispatchHeader d = readDispatch(connection, orderNo);
    if (!d.autoOrderNo.isEmpty())
        common::AddToField(connection, QStringLiteral("SCOrderProcess"), QStringLiteral("HasWorkQty"),
                           stepWhere(d.autoOrderNo), true, d.tQuantity);
}

// Takes back what saved added. It reads the quantity from the stored dispatch, so it must run
// before the SCProcess row is deleted; afterwards the number would no longer be found and
// HasWorkQty would stay too high.
void DispatchPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    const DispatchHeader d = readDispatch(connection, orderNo);
    if (!d.autoOrderNo.isEmpty())
        common::AddToField(connection, QStringLiteral("SCOrderProcess"), QStringLiteral("HasWorkQty"),
                           stepWhere(d.autoOrderNo), false, d.tQuantity);
}

// HasWorkQty already holds this dispatch, because saved added it, so its quantity is not added
// again here. With 100 received, 60 dispatched by others and 50 by this one, HasWorkQty is 110,
// and 110 - 100 > 0 refuses. Either of the two settings switches the test off, and a dispatch
// without a matching step gives no row and passes.
QString DispatchPostings::auditRefusal(db::Connection& connection, const QString& orderNo)
{
    if (common::SkipProcessHandover || common::DispatchOverReceivedQty)
        return {};
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    if (hasRow(connection,
               QStringLiteral("Select p.AutoOrderNo From SCProcess a Inner Join SCOrderProcess p On p.AutoOrderNo=a.AutoOrderNo "
                              "Where a.OrderNo=:OrderNo And IsNull(p.HasWorkQty,0)-IsNull(p.ReciveQty,0)>0"),
               params))
        return QStringLiteral("总派工数量不能大于接受数量！");
    return {};
}

void DispatchPostings::audit(db::Connection& connection, const QString& orderNo)
{
    // The refusal is thrown before the first write, so a refused audit has booked nothing.
    if (const QString refusal = auditRefusal(connection, orderNo); !refusal.isEmpty())
        throw framework::DocumentRefusal(refusal);
    const DispatchHeader d = readDispatch(connection, orderNo);
    for (const DispatchStep step : auditSteps()) {
        switch (step) {
        case DispatchStep::CreateWorkReport:
            // The report is written from the header read above and stays unaudited, so it does not
            // yet change the step's reported quantity.
            if (common::AutoReportOnDispatch)
                createWorkReport(connection, d);
            break;
        case DispatchStep::FirstStepDispatched:
            dispatchedOnFirstStep(connection, d, true);
            break;
        }
    }
}

// Tests whether the step's dispatched pieces without this dispatch still cover what was reported.
// With HasWorkQty 100, this dispatch 40 and HBQuantity 70, 100 - 40 - 70 = -10 refuses; with 60
// reported the result is 0 and it passes. HBQuantity grows when work reports are audited, so
// unaudited reports do not hold the dispatch.
QString DispatchPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    if (common::ReportOverDispatchQty)
        return {};
    const DispatchHeader d = readDispatch(connection, orderNo);
    db::Parameters params;
    params.set(QStringLiteral("AutoOrderNo"), d.autoOrderNo);
    params.set(QStringLiteral("TQuantity"), d.tQuantity);
    if (hasRow(connection,
               QStringLiteral("Select OrderNo from SCOrderProcess Where AutoOrderNo=:AutoOrderNo "
                              "And IsNull(HasWorkQty,0)-:TQuantity-IsNull(HBQuantity,0)<0"),
               params))
        return QStringLiteral("反审核后 工序汇报数量大于工序派工数量，不能反审核。");
    return {};
}

// Does not ask unauditRefusal itself, so the check has to come before this call. HasWorkQty is not
// touched here: it belongs to saving and deleting and not to the audit.
void DispatchPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    const DispatchHeader d = readDispatch(connection, orderNo);
    const std::vector<DispatchStep>& steps = auditSteps();
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        // The work report it wrote stays: an ordinary work report of its own.
        if (*step == DispatchStep::FirstStepDispatched)
            dispatchedOnFirstStep(connection, d, false);
    }
}

// Writes a work report that takes the whole dispatched quantity as qualified, with unqualified and
// scrap at 0, and leaves it unaudited (CheckFlag 0) so that the figures can still be corrected. It
// is linked to the dispatch through ProcessOrderNo and returns the new number.
QString DispatchPostings::createWorkReport(db::Connection& connection, const DispatchHeader& d)
{
    const QString number = posting::takeGeneratedNumber(connection, QStringLiteral("SCHB"));
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), number);
    params.set(QStringLiteral("OrderDate"), common::GetServerTime(connection).date().toString(QStringLiteral("yyyy-MM-dd")));
    params.set(QStringLiteral("ProcessOrderNo"), d.orderNo);
    params.set(QStringLiteral("AutoOrder"), d.autoOrderNo);
    params.set(QStringLiteral("TQuantity"), d.tQuantity);
    params.set(QStringLiteral("Operator"), common::CurrentUserName);
    params.set(QStringLiteral("Memo"), QStringLiteral("由派工单[") + d.orderNo + QStringLiteral("]生成！"));
    params.set(QStringLiteral("LabourRate"), d.labourRate);
    params.set(QStringLiteral("OnePrice"), d.onePrice);
    connection.execute(
        QStringLiteral("Insert into SCHB(OrderNo,OrderDate,ProcessOrderNo,AutoOrder,TQuantity,TQualifiedQty,TUnQualifiedQty,"
                       "TScrapQty,LabourRate,OnePrice,Operator,CheckFlag,Memo) Values(:OrderNo,:OrderDate,:ProcessOrderNo,"
                       ":AutoOrder,:TQuantity,:TQuantity,0,0,:LabourRate,:OnePrice,:Operator,0,:Memo)"),
        &params);
    params.set(QStringLiteral("Dispatch"), d.orderNo);
    connection.execute(
        QStringLiteral("Insert into SCHBDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,SUnitQuantity,"
                       "MUnitQuantity,UnitQuantity,Quantity,QualifiedQty,UnQualifiedQty,ScrapQty,BeginDate,EndDate,"
                       "RelatedOrder,RelatedSerialNo,LabourRate,OnePrice,WageFlag) "
                       "Select :OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,SUnitQuantity,MUnitQuantity,"
                       "UnitQuantity,Quantity,Quantity,0,0,BeginDate,EndDate,OrderNo,SerialNo,:LabourRate,:OnePrice,0 "
                       "From SCProcessDetail Where OrderNo=:Dispatch And IsNull(EmployeeNo,'')<>'' Order By SerialNo"),
        &params);
    return number;
}

// ---- The work report ------------------------------------------------------------------------

namespace {

// The procedure gets neither an amount nor a direction, so it can only work from what is stored.
// Callers therefore update the step's counters first and make the same call for audit and
// un-audit. The types passed are 1 for a start, 2 for a work report and 3 for a delivery.
void moveOrderLine(db::Connection& connection, int moveType, const QString& autoOrderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("MoveType"), moveType);
    params.set(QStringLiteral("AutoOrderNo"), autoOrderNo);
    connection.execute(QStringLiteral("Exec P_UpdteSCORderDetailMove :MoveType ,:AutoOrderNo "), &params);
}

// Columns are matched to amounts by position: quantity, qualified, unqualified, scrap. An empty
// name skips its amount while keeping the others in place, and columns must not hold more than
// four names, or the loop reads past the end of amounts.
void addParts(db::Connection& connection, const QString& table, const QString& where, const QStringList& columns,
              const WorkReportHeader& r, bool add)
{
    const double amounts[] = {r.quantity, r.qualified, r.unqualified, r.scrap};
    for (int i = 0; i < columns.size(); ++i)
        if (!columns[i].isEmpty())
            common::AddToField(connection, table, columns[i], where, add, amounts[i]);
}

// The document of table (SCMove, SCProcess, SCInStoreOrder) that the audit of
// creatorNo wrote, found by its CreatedBy; an audited one first; empty: none.
struct Created {
    QString orderNo;
    bool audited = false;
    double quantity = 0;   // its TQuantity (a dispatch's)
};
// The table name goes into the statement as text, so it has to be a constant from the code, as it
// is at each call here. With no match, orderNo is empty and audited is false.
Created createdDocument(db::Connection& connection, const char* table, const QString& creatorNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), creatorNo);
    // Only SCProcess is asked for TQuantity; for the other tables a literal 0 fills the third
    // column, so that the row handler can read the same three positions.
    const bool dispatch = qstrcmp(table, "SCProcess") == 0;
    Created found;
    db::forEachRow(
        connection,
        QStringLiteral("Select OrderNo,IsNull(CheckFlag,0),%1 From %2 Where CreatedBy=:OrderNo Order By OrderNo")
            .arg(dispatch ? QStringLiteral("IsNull(TQuantity,0)") : QStringLiteral("0"), QLatin1String(table)),
        [&](const db::Row& row) {
            // The first row is taken, and an audited row replaces whatever was found before. For A
            // unaudited, B audited and C unaudited the result is B, so one audited document is
            // enough to make a caller see audited as true.
            if (found.orderNo.isEmpty() || row.toInt(1) == 1)
                found = {row.toString(0).trimmed(), row.toInt(1) == 1, row.toDouble(2)};
        },
        &params);
    return found;
}

} // namespace

// Gathers in one row what both directions need: the report's own four quantities, the total of its
// dispatch (dispatched) and the step's running totals (reported, received). At the audit, reported
// does not yet hold this report, which is why auditRefusal adds its quantity. Missing steps or
// dispatches read as empty text and 0 through the Left Joins.
WorkReportHeader readWorkReport(db::Connection& connection, const QString& orderNo)
{
    WorkReportHeader r;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(
        connection,
        QStringLiteral("Select h.OrderNo,IsNull(h.ProcessOrderNo,''),IsNull(h.AutoOrder,''),IsNull(p.OrderNo,''),"
                       "IsNull(p.GSerialNo,0),IsNull(p.PrcessSerial,0),IsNull(p.FGoodsNo,''),IsNull(h.TQuantity,0),"
                       "IsNull(h.TQualifiedQty,0),IsNull(h.TUnQualifiedQty,0),IsNull(h.TScrapQty,0),IsNull(d.TQuantity,0),"
                       "IsNull(p.HBQuantity,0),IsNull(p.ReciveQty,0) From SCHB h "
                       "Left Join SCOrderProcess p On p.AutoOrderNo=h.AutoOrder "
                       "Left Join SCProcess d On d.OrderNo=h.ProcessOrderNo Where h.OrderNo=:OrderNo"),
        [&](const db::Row& row) {
            r = {.orderNo = row.toString(0).trimmed(),
                 .dispatchNo = row.toString(1).trimmed(),
                 .autoOrderNo = row.toString(2).trimmed(),
                 .scOrderNo = row.toString(3).trimmed(),
                 .gSerialNo = int(row.toInt(4)),
                 .prcessSerial = int(row.toInt(5)),
                 .goodsNo = row.toString(6).trimmed(),
                 .quantity = row.toDouble(7),
                 .qualified = row.toDouble(8),
                 .unqualified = row.toDouble(9),
                 .scrap = row.toDouble(10),
                 .dispatched = row.toDouble(11),
                 .reported = row.toDouble(12),
                 .received = row.toDouble(13)};
        },
        &params);
    return r;
}

// Both directions walk this list forwards. StepReported has to stay before OrderLineMove in either
// case, since the stored procedure is given no amount and must find the step's counters already
// changed.
const std::vector<WorkReportStep>& WorkReportPostings::auditSteps()
{
    static const std::vector<WorkReportStep> steps = {WorkReportStep::StepReported, WorkReportStep::OrderLineMove,
                                                      WorkReportStep::DispatchReported, WorkReportStep::CreateTransfer,
                                                      WorkReportStep::LastStepReported};
    return steps;
}

// Works on the header alone and queries nothing, so the figures are as fresh as the readWorkReport
// call before it.
QString WorkReportPostings::auditRefusal(db::Connection&, const WorkReportHeader& r)
{
    // Compares this one report with its own dispatch; the total over the step is the matter of the
    // next test.
    if (!common::ReportOverDispatchQty && r.quantity - r.dispatched > 0)
        return QStringLiteral("本单汇报数量不可大于对应派工单的派工数量！");
    // With 100 received, 80 already reported and 30 on this report, 110 > 100 refuses. Fifteen
    // digits are asked for in the message because the default of six would show 1234567 as
    // 1.23457e+06. Where steps are not handed over (SkipProcessHandover) the received quantity is
    // not tested.
    if (!common::SkipProcessHandover && !common::ReportOverReceivedQty && r.reported + r.quantity > r.received)
        return QStringLiteral("本道工序总的汇报数量[") + QString::number(r.reported + r.quantity, 'g', 15)
               + QStringLiteral("]不可大于本道工序总的接受数量[") + QString::number(r.received, 'g', 15)
               + QStringLiteral("]！");
    return {};
}

// One routine serves both directions, so audit and un-audit book the same columns with the same
// amounts. Only the transfer differs: it is created on the way in and deleted on the way back.
void WorkReportPostings::run(db::Connection& connection, const WorkReportHeader& r, bool add)
{
    const std::vector<WorkReportStep>& steps = auditSteps();
    for (const WorkReportStep step : steps) {
        switch (step) {
        case WorkReportStep::StepReported:
            addParts(connection, QStringLiteral("SCOrderProcess"), stepWhere(r.autoOrderNo),
                     {QStringLiteral("HBQuantity"), QStringLiteral("QualifiedQty"), QStringLiteral("UnQualifiedQty"),
                      QStringLiteral("ScrapQty")},
                     r, add);
            break;
        case WorkReportStep::OrderLineMove:
            moveOrderLine(connection, 2, r.autoOrderNo);
            break;
        case WorkReportStep::DispatchReported:
            addParts(connection, QStringLiteral("SCProcess"), QStringLiteral("OrderNo=") + db::quoted(r.dispatchNo),
                     {QStringLiteral("OpQuantity"), QStringLiteral("WorkQualifiedQty"), QStringLiteral("WorkUnQualifiedQty"),
                      QStringLiteral("WorkScrapQty")},
                     r, add);
            break;
        case WorkReportStep::CreateTransfer:
            // The transfer is written only while the setting is on, but its removal below does not
            // ask the setting. A transfer written earlier therefore still goes after the setting
            // has been turned off.
            if (add && common::AutoHandoverOnReport)
                createTransfer(connection, r);
            if (!add) {
                // Only an unaudited one is left here (an audited one refuses the un-audit).
                db::Parameters params;
                params.set(QStringLiteral("OrderNo"), r.orderNo);
                connection.execute(QStringLiteral("Delete From SCMove Where CreatedBy=:OrderNo And IsNull(CheckFlag,0)=0"), &params);
            }
            break;
        case WorkReportStep::LastStepReported:
            // Only the last step's pieces count as the order line's finished result; booking each
            // step would count the same pieces several times. The empty first name leaves out the
            // total quantity, so only the three parts are booked.
            if (common::IsLastProcess(connection, r.autoOrderNo, r.scOrderNo))
                addParts(connection, QStringLiteral("SCOrderDetail"), orderLineWhere(r.scOrderNo, r.gSerialNo),
                         {QString(), QStringLiteral("HGQty"), QStringLiteral("UnHGQty"), QStringLiteral("BFQty")}, r, add);
            break;
        }
    }
}

void WorkReportPostings::audit(db::Connection& connection, const QString& orderNo)
{
    const WorkReportHeader r = readWorkReport(connection, orderNo);
    // The header is read once and used for both the test and the booking, so the amounts tested
    // are the amounts booked. The throw comes before any write.
    if (const QString refusal = auditRefusal(connection, r); !refusal.isEmpty())
        throw framework::DocumentRefusal(refusal);
    run(connection, r, true);
}

// Three things hold an audited report, tested in this order: a line already settled (WageFlag 1),
// an audited transfer written by it, and qualified pieces that have already moved on. An empty
// result lets the un-audit go ahead.
QString WorkReportPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    if (hasRow(connection, QStringLiteral("Select OrderNo From SCHBDetail Where OrderNo=:OrderNo And IsNull(WageFlag,0)=1"),
               params))
        return QStringLiteral("该单已结款，不能反审核。");
    const WorkReportHeader r = readWorkReport(connection, orderNo);
    params.set(QStringLiteral("AutoOrderNo"), r.autoOrderNo);
    params.set(QStringLiteral("Qualified"), r.qualified);
    // An unaudited transfer it wrote goes with the un-audit; an audited one holds it.
    if (const Created transfer = createdDocument(connection, "SCMove", orderNo); transfer.audited)
        return QStringLiteral("该单生成的工序交接单[") + transfer.orderNo + QStringLiteral("]已审核，不能反审核。");
    // The qualified pieces left without this report must cover what has left the step. With
    // QualifiedQty 100, this report's 40 and HasMoveQty 70, 100 - 40 - 70 = -10 refuses.
    // HasMoveQty grows at the audit of a transfer, so the unaudited one that is about to be
    // deleted does not count.
    if (hasRow(connection,
               QStringLiteral("Select OrderNo from SCOrderProcess Where AutoOrderNo=:AutoOrderNo "
                              "And IsNull(QualifiedQty,0)-:Qualified-IsNull(HasMoveQty,0)<0"),
               params))
        return QStringLiteral("反审核后 工序移出数量大于工序汇报数量，不能反审核。");
    return {};
}

// Relies on unauditRefusal having been asked before; nothing is tested here.
void WorkReportPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    run(connection, readWorkReport(connection, orderNo), false);
}

// Writes the hand-over of the report's qualified pieces only; unqualified and scrapped ones stay
// with the step. The last step has nowhere to pass them on to, so its transfer becomes a delivery
// (type 3) in place of a hand-over between steps (type 2).
QString WorkReportPostings::createTransfer(db::Connection& connection, const WorkReportHeader& r)
{
    const QString number = posting::takeGeneratedNumber(connection, QStringLiteral("SCMove"));
    const bool last = common::IsLastProcess(connection, r.autoOrderNo, r.scOrderNo);
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), number);
    params.set(QStringLiteral("OrderDate"), common::GetServerTime(connection).date().toString(QStringLiteral("yyyy-MM-dd")));
    params.set(QStringLiteral("MoveType"), last ? 3 : 2);
    params.set(QStringLiteral("OutAutoOrderNo"), r.autoOrderNo);
    params.set(QStringLiteral("SCOrderNo"), r.scOrderNo);
    params.set(QStringLiteral("GSerialNo"), r.gSerialNo);
    params.set(QStringLiteral("PrcessSerial"), r.prcessSerial);
    params.set(QStringLiteral("GoodsNo"), r.goodsNo);
    params.set(QStringLiteral("Quantity"), r.qualified);
    params.set(QStringLiteral("Operator"), common::CurrentUserName);
    // CreatedBy is the link by which unauditRefusal finds this transfer and the un-audit deletes
    // it. Without it the transfer would outlive the report that wrote it.
    params.set(QStringLiteral("CreatedBy"), r.orderNo);
    // The next step is the one of the next higher PrcessSerial on the same line.
    const QString next = QStringLiteral("(Select AutoOrderNo From SCOrderProcess Where OrderNo=:SCOrderNo And GSerialNo=:GSerialNo "
                                        "And PrcessSerial=(Select Min(PrcessSerial) From SCOrderProcess Where OrderNo=:SCOrderNo "
                                        "And GSerialNo=:GSerialNo And PrcessSerial>:PrcessSerial))");
    // These three strings are SQL text and not values: either the word Null or a subquery that the
    // insert evaluates. With steps 10, 20 and 30 on a line, a report on 10 takes the smallest
    // PrcessSerial above 10, which is 20. On step 30 no higher one exists, so step, rate and price
    // are Null.
    const QString in = last ? QStringLiteral("Null") : next;
    const QString rate = [&](const char* column) {
        return last ? QStringLiteral("Null")
                    : QStringLiteral("(Select %1 From SCOrderProcess Where AutoOrderNo=%2)").arg(QLatin1String(column), next);
    }("LabourRate");
    const QString price = last ? QStringLiteral("Null")
                               : QStringLiteral("(Select OnePrice From SCOrderProcess Where AutoOrderNo=%1)").arg(next);
    // The operator and department fields are left empty for someone to fill in. While
    // InOpoperatorNo is empty, auditing this transfer writes no dispatch, because createDispatch
    // needs a worker.
    connection.execute(
        QStringLiteral("Insert into SCMove(OrderNo,OrderDate,MoveType,OutAutoOrderNo,InAutoOrderNo,LabourRate,OnePrice,SCOrderNo,"
                       "GoodsNo,Quantity,InOpoperatorNo,OutOpoperatorNo,InDepartmentNo,OutDepartmentNo,Operator,CreatedBy,"
                       "CheckFlag) Values(:OrderNo,:OrderDate,:MoveType,:OutAutoOrderNo,%1,%2,%3,:SCOrderNo,:GoodsNo,:Quantity,"
                       "'','','','',:Operator,:CreatedBy,0)")
            .arg(in, rate, price),
        &params);
    return number;
}

// ---- The process transfer -------------------------------------------------------------------

TransferFigures readTransfer(db::Connection& connection, const QString& orderNo)
{
    // SCOrderProcess is joined twice, as i for the step that receives and o for the step that
    // gives. A start has no giving step and a delivery no receiving one, so the figures of the
    // absent side read as 0 or empty.
    TransferFigures t;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    db::forEachRow(
        connection,
        QStringLiteral("Select m.OrderNo,IsNull(m.MoveType,0),IsNull(m.Quantity,0),IsNull(m.InAutoOrderNo,''),"
                       "IsNull(m.OutAutoOrderNo,''),IsNull(m.SCOrderNo,''),IsNull(i.GSerialNo,0),IsNull(o.GSerialNo,0),"
                       "IsNull(i.Quantity,0),IsNull(i.ReciveQty,0),IsNull(o.QualifiedQty,0),IsNull(o.HasMoveQty,0),"
                       "IsNull(m.InOpoperatorNo,''),IsNull(m.LabourRate,0),IsNull(m.OnePrice,0),IsNull(i.ReadyTime,0),"
                       "IsNull(i.WorkTime,0),IsNull(i.MoveTime,0),m.OrderDate From SCMove m "
                       "Left Join SCOrderProcess i On i.AutoOrderNo=m.InAutoOrderNo "
                       "Left Join SCOrderProcess o On o.AutoOrderNo=m.OutAutoOrderNo Where m.OrderNo=:OrderNo"),
        [&](const db::Row& row) {
            // The three times belong to the receiving step, since they serve to plan the dispatch
            // of its work; rate and price come from the transfer itself.
            t = {.orderNo = row.toString(0).trimmed(),
                 .moveType = int(row.toInt(1)),
                 .quantity = row.toDouble(2),
                 .inAutoOrderNo = row.toString(3).trimmed(),
                 .outAutoOrderNo = row.toString(4).trimmed(),
                 .scOrderNo = row.toString(5).trimmed(),
                 .inGSerialNo = int(row.toInt(6)),
                 .outGSerialNo = int(row.toInt(7)),
                 .inQuantity = row.toDouble(8),
                 .inReciveQty = row.toDouble(9),
                 .outQualifiedQty = row.toDouble(10),
                 .outHasMoveQty = row.toDouble(11),
                 .employeeNo = row.toString(12).trimmed(),
                 .labourRate = row.toDouble(13),
                 .onePrice = row.toDouble(14),
                 .readyTime = row.toDouble(15),
                 .workTime = row.toDouble(16),
                 .moveTime = row.toDouble(17),
                 .orderDate = row.value(18).toVariant().toDate()};
        },
        &params);
    return t;
}

// Tests the quantity against what is still open, with the figures as readTransfer found them, so
// this transfer must not be booked yet. Exactly the open amount passes. A type outside 1 to 3 is
// not judged here; transferRefusal turns it down first.
QString transferQuantityRefusal(const TransferFigures& t)
{
    switch (t.moveType) {
    case 1:
        // A start is limited by the plan of the receiving step: with 100 planned and 70 received,
        // 30 are open, so 30 passes and 40 is refused.
        if (t.inQuantity - t.inReciveQty < t.quantity)
            return QStringLiteral("开工领料时领料数量不能大于计划生产数量-已接受数量，请检查！");
        break;
    case 2:
        // A hand-over is limited by the giving step's qualified pieces that have not left yet: 80
        // qualified and 50 moved leave 30.
        if (t.outQualifiedQty - t.outHasMoveQty < t.quantity)
            return QStringLiteral("工序交接时数量不能大于已接受数量（合格数量）-已移出数量，请检查！");
        break;
    case 3:
        if (t.outQualifiedQty - t.outHasMoveQty < t.quantity)
            return QStringLiteral("报工交料时数量不能大于已接受数量（合格数量）-已移出数量，请检查！");
        break;
    }
    return {};
}

// Returns the message of the first rule broken, or an empty text. The fields are tested before the
// quantities because the type decides which steps must be given and therefore which figures apply.
// focus may be null.
QString transferRefusal(db::Connection& connection, const TransferFigures& t, QString* focus)
{
    // The field name is set on each call, even when the message turns out empty, as the last line
    // of this function can cause. Callers must therefore judge by the message and use focus only
    // when there is one.
    const auto refuse = [focus](const char* field, const QString& message) {
        if (focus)
            *focus = QString::fromLatin1(field);
        return message;
    };
    if (t.moveType < 1 || t.moveType > 3)
        return refuse("MoveType", QStringLiteral("交接类型不能为空，请选择交接类型！"));
    // Only nothing is refused: a negative quantity passes.
    if (t.quantity == 0)
        return refuse("Quantity", QStringLiteral("数量不能为空！"));
    // A start brings material into the line, so it has no giving step and can only enter at the
    // first one.
    if (t.moveType == 1) {
        if (!t.outAutoOrderNo.isEmpty())
            return refuse("OutAutoOrderNo", QStringLiteral("开工领料时转出工序应为空，请检查！"));
        if (t.inAutoOrderNo.isEmpty())
            return refuse("InAutoOrderNo", QStringLiteral("开工领料时转入工序不应为空，请检查！"));
        if (!common::IsFirstProcess(connection, t.inAutoOrderNo, t.scOrderNo))
            return refuse("InAutoOrderNo", QStringLiteral("开工领料时转入工序应该为首道工序，请检查！"));
    } else if (t.moveType == 2) {
        if (t.outAutoOrderNo.isEmpty())
            return refuse("OutAutoOrderNo", QStringLiteral("工序交接时转出工序不能为空，请检查！"));
        if (t.inAutoOrderNo.isEmpty())
            return refuse("OutAutoOrderNo", QStringLiteral("工序交接时转入工序不能为空，请检查！"));
    } else {
        // A delivery is the mirror image of a start: nothing receives within the line, and only
        // the last step may give.
        if (!t.inAutoOrderNo.isEmpty())
            return refuse("InAutoOrderNo", QStringLiteral("报工交料时转入工序应为空，请检查！"));
        if (t.outAutoOrderNo.isEmpty())
            return refuse("OutAutoOrderNo", QStringLiteral("报工交料时转出工序不应为空，请检查！"));
        if (!common::IsLastProcess(connection, t.outAutoOrderNo, t.scOrderNo))
            return refuse("OutAutoOrderNo", QStringLiteral("报工交料时转出工序应该为末道工序，请检查！"));
    }
    return refuse("Quantity", transferQuantityRefusal(t));
}

int dispatchDays(double hours)
{
    // Round half to even, as the banker does.
    return int(std::nearbyint(hours / 24 + 0.4999));
}

// Books one transfer in either direction. A start raises the receiving step, a hand-over moves
// pieces from one step to the other, and a delivery empties the last step; starts and deliveries
// are counted on the order line as well (LYQty, BGQty). A type outside 1 to 3 books nothing.
void TransferPostings::run(db::Connection& connection, const TransferFigures& t, bool add)
{
    const auto step = [&](const QString& autoOrderNo, const char* column) {
        common::AddToField(connection, QStringLiteral("SCOrderProcess"), QString::fromLatin1(column), stepWhere(autoOrderNo), add,
                           t.quantity);
    };
    const auto line = [&](int serialNo, const char* column) {
        common::AddToField(connection, QStringLiteral("SCOrderDetail"), QString::fromLatin1(column),
                           orderLineWhere(t.scOrderNo, serialNo), add, t.quantity);
    };
    switch (t.moveType) {
    case 1:
        // ReciveQty has to change before moveOrderLine, which passes no amount to its procedure.
        step(t.inAutoOrderNo, "ReciveQty");
        moveOrderLine(connection, 1, t.inAutoOrderNo);
        dispatch(connection, t, add);
        line(t.inGSerialNo, "LYQty");
        break;
    case 2:
        // Both sides move by the same quantity, so what leaves one step arrives at the next. The
        // order line is not touched, because the pieces stay within it.
        step(t.outAutoOrderNo, "HasMoveQty");
        step(t.inAutoOrderNo, "ReciveQty");
        dispatch(connection, t, add);
        break;
    case 3:
        step(t.outAutoOrderNo, "HasMoveQty");
        moveOrderLine(connection, 3, t.outAutoOrderNo);
        if (add && common::AutoReceiptOnCompletion)
            createStockIn(connection, t);
        // Runs whether or not AutoReceiptOnCompletion is still on, so a stock-in written while it
        // was on is removed too.
        if (!add) {
            // Only an unaudited one is left here (an audited one refuses the un-audit).
            db::Parameters params;
            params.set(QStringLiteral("OrderNo"), t.orderNo);
            // The lines go first, because they are found through their header's CreatedBy. Once
            // the headers were deleted, the subquery would find nothing and the lines would be
            // left behind.
            connection.execute(QStringLiteral("Delete From SCInStoreOrderDetail Where OrderNo In (Select OrderNo From SCInStoreOrder "
                                              "Where CreatedBy=:OrderNo And IsNull(CheckFlag,0)=0)"),
                               &params);
            connection.execute(QStringLiteral("Delete From SCInStoreOrder Where CreatedBy=:OrderNo And IsNull(CheckFlag,0)=0"),
                               &params);
        }
        line(t.outGSerialNo, "BGQty");
        break;
    }
}

// Handles the dispatch that belongs to a transfer: the audit writes one if the setting asks for
// it, the un-audit removes it whatever the setting says now. Having none to remove is normal, for
// instance when the transfer named no worker.
void TransferPostings::dispatch(db::Connection& connection, const TransferFigures& t, bool add)
{
    if (add) {
        if (common::AutoDispatchOnHandover)
            createDispatch(connection, t);
        return;
    }
    // The dispatch the audit wrote goes while it is unaudited (an audited
    // one refuses the un-audit), and with it what it dispatched of the step.
    const Created created = createdDocument(connection, "SCProcess", t.orderNo);
    if (created.orderNo.isEmpty() || created.audited)
        return;
    // Has to run before the two deletes, since it reads step and quantity from the stored
    // dispatch. It takes off the HasWorkQty that createDispatch added: with 40 dispatched here,
    // the step's count falls by 40.
    DispatchPostings().deleting(connection, created.orderNo);
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), created.orderNo);
    connection.execute(QStringLiteral("Delete From SCProcessDetail Where OrderNo=:OrderNo"), &params);
    connection.execute(QStringLiteral("Delete From SCProcess Where OrderNo=:OrderNo"), &params);
}

// Reads the figures anew, so transfers audited since this one was saved are taken into account.
// Only the quantity is tested here; the rules on type and steps belong to transferRefusal.
void TransferPostings::audit(db::Connection& connection, const QString& orderNo)
{
    const TransferFigures t = readTransfer(connection, orderNo);
    if (const QString refusal = transferQuantityRefusal(t); !refusal.isEmpty())
        throw framework::DocumentRefusal(refusal);
    run(connection, t, true);
}

// A transfer is held by an audited document it wrote, or by work already dispatched from the
// pieces it brought in. The stock-in is looked for only on a delivery, the one type that writes
// it.
QString TransferPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    const TransferFigures t = readTransfer(connection, orderNo);
    if (t.moveType == 3) {
        if (const Created stockIn = createdDocument(connection, "SCInStoreOrder", orderNo); stockIn.audited)
            return QStringLiteral("该单生成的生产入库单[") + stockIn.orderNo + QStringLiteral("]已审核，不能反审核。");
    }
    // The dispatch it wrote goes with the un-audit while unaudited, and takes
    // its quantity off the step's dispatched pieces.
    const Created dispatch = createdDocument(connection, "SCProcess", orderNo);
    if (dispatch.audited)
        return QStringLiteral("该单生成的派工单[") + dispatch.orderNo + QStringLiteral("]已审核，不能反审核。");
    // A delivery has no receiving step and ends here, since no step's received quantity would
    // shrink.
    if (common::DispatchOverReceivedQty || t.inAutoOrderNo.isEmpty())
        return {};
    db::Parameters params;
    params.set(QStringLiteral("AutoOrderNo"), t.inAutoOrderNo);
    // The un-audit lowers the received pieces by the transfer and the dispatched ones by its own
    // dispatch, so only the difference counts. With 100 received, 100 dispatched and a transfer of
    // 40 that wrote a dispatch of 40, 100 - 0 - 100 = 0 passes. Without such a dispatch, quantity
    // is 0 and 100 - 40 - 100 = -40 refuses.
    params.set(QStringLiteral("Quantity"), t.quantity - dispatch.quantity);
    if (hasRow(connection,
               QStringLiteral("Select OrderNo from SCOrderProcess Where AutoOrderNo=:AutoOrderNo "
                              "And IsNull(ReciveQty,0)-:Quantity-IsNull(HasWorkQty,0)<0"),
               params))
        return QStringLiteral("反审核后 工序派工数量大于工序接受数量，不能反审核。");
    return {};
}

// Tests nothing itself and relies on unauditRefusal having passed: an audited dispatch or stock-in
// would be left in place while the counters are taken back.
void TransferPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    run(connection, readTransfer(connection, orderNo), false);
}

QString TransferPostings::stockInMemo(const QString& transferNo)
{
    return QStringLiteral("由工序移交单的报工交料[") + transferNo + QStringLiteral("]生成！");
}

// Writes an unaudited dispatch that gives the whole transferred quantity to the one worker named
// on the transfer, and returns its number. The result is empty when no worker is named or the
// transfer is a delivery, which has no step to work on.
QString TransferPostings::createDispatch(db::Connection& connection, const TransferFigures& t)
{
    if (t.employeeNo.isEmpty() || t.moveType == 3)
        return {};
    // The number is taken only after the early return, so a transfer that leads to no dispatch
    // uses none up.
    const QString number = posting::takeGeneratedNumber(connection, QStringLiteral("SCProcess"));
    const QDate today = common::GetServerTime(connection).date();
    const double hours = t.readyTime + t.workTime + t.moveTime;
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), number);
    params.set(QStringLiteral("OrderDate"), today.toString(QStringLiteral("yyyy-MM-dd")));
    params.set(QStringLiteral("AutoOrderNo"), t.inAutoOrderNo);
    params.set(QStringLiteral("Quantity"), t.quantity);
    params.set(QStringLiteral("Operator"), common::CurrentUserName);
    params.set(QStringLiteral("LabourRate"), t.labourRate);
    params.set(QStringLiteral("OnePrice"), t.onePrice);
    params.set(QStringLiteral("Memo"), (t.moveType == 1 ? QStringLiteral("由开工领料单[") : QStringLiteral("由工序交接单["))
                                           + t.orderNo + QStringLiteral("]生成！"));
    params.set(QStringLiteral("EmployeeNo"), t.employeeNo);
    params.set(QStringLiteral("ReadyTime"), t.readyTime);
    params.set(QStringLiteral("WorkTime"), t.workTime);
    params.set(QStringLiteral("MoveTime"), t.moveTime);
    params.set(QStringLiteral("BeginDate"), t.orderDate.toString(QStringLiteral("yyyy-MM-dd")));
    // The planned period starts on the transfer's own date, while the dispatch is dated with the
    // server's current day. A step with 30 hours in all gives 30 / 24 + 0.4999 = 1.7499, so 2, and
    // the work ends two days after it begins.
    params.set(QStringLiteral("EndDate"), t.orderDate.addDays(dispatchDays(hours)).toString(QStringLiteral("yyyy-MM-dd")));
    // By this link the un-audit finds the dispatch again, and unauditRefusal its quantity.
    params.set(QStringLiteral("CreatedBy"), t.orderNo);
    connection.execute(QStringLiteral("Insert into SCProcess(OrderNo,OrderDate,AutoOrderNo,TQuantity,OpQuantity,WorkQualifiedQty,"
                                      "WorkUnQualifiedQty,WorkScrapQty,Operator,LabourRate,OnePrice,Memo,CreatedBy,CheckFlag) "
                                      "Values(:OrderNo,:OrderDate,:AutoOrderNo,:Quantity,0,0,0,0,:Operator,:LabourRate,:OnePrice,"
                                      ":Memo,:CreatedBy,0)"),
                       &params);
    connection.execute(QStringLiteral("Insert into SCProcessDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,Quantity,"
                                      "LabourRate,BReadyTime,ReadyTime,BWorkTime,WorkTime,BMoveTime,MoveTime,BeginDate,EndDate) "
                                      "Select :OrderNo,1,:EmployeeNo,EmployeeCode,EmployeeName,:Quantity,:LabourRate,:ReadyTime,"
                                      ":ReadyTime,:WorkTime,:WorkTime,:MoveTime,:MoveTime,:BeginDate,:EndDate From JBEmployee "
                                      "Where EmployeeNo=:EmployeeNo"),
                       &params);
    // Does the work of DispatchPostings::saved, which is not called for this dispatch; calling it
    // as well would count the quantity twice.
    common::AddToField(connection, QStringLiteral("SCOrderProcess"), QStringLiteral("HasWorkQty"), stepWhere(t.inAutoOrderNo), true,
                       t.quantity);
    return number;
}

// Writes an unaudited stock-in with a single line for the delivered pieces, filled from the
// production order and its line. The return is empty if there is no such order line.
QString TransferPostings::createStockIn(db::Connection& connection, const TransferFigures& t)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), t.scOrderNo);
    params.set(QStringLiteral("SerialNo"), t.outGSerialNo);
    // Tested before a number is taken, so a missing order line neither uses one up nor leaves a
    // header without a line.
    if (!hasRow(connection, QStringLiteral("Select OrderNo From SCOrderDetail Where OrderNo=:OrderNo And SerialNo=:SerialNo"), params))
        return {};
    const QString number = posting::takeGeneratedNumber(connection, QStringLiteral("SCInStoreOrder"));
    // In these statements :OrderNo remains the production order that is read from, and the new
    // document is :Number, the reverse of the other create methods.
    params.set(QStringLiteral("Number"), number);
    params.set(QStringLiteral("OrderDate"), common::GetServerTime(connection).date().toString(QStringLiteral("yyyy-MM-dd")));
    params.set(QStringLiteral("Operator"), common::CurrentUserName);
    params.set(QStringLiteral("Memo"), stockInMemo(t.orderNo));
    params.set(QStringLiteral("CreatedBy"), t.orderNo);
    params.set(QStringLiteral("Quantity"), t.quantity);
    connection.execute(QStringLiteral("Insert into SCInStoreOrder(OrderNo,OrderDate,StoreNo,StoreName,InStoreType,InOrderNo,DepartmentNo,"
                                      "DepartmentName,Operator,Memo,CreatedBy,CheckFlag) Select :Number,:OrderDate,StoreNo,StoreName,"
                                      "OrderType,OrderNo,DepartmentNo,DepartmentName,:Operator,:Memo,:CreatedBy,0 From SCOrder "
                                      "Where OrderNo=:OrderNo"),
                       &params);
    // SCQuantity keeps the quantity ordered, while Quantity and the amount follow the delivery: 12
    // pieces at a CKPrice of 2.5 give 30.00. A missing price counts as 0 in the amount.
    connection.execute(QStringLiteral("Insert into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,"
                                      "SCQuantity,Quantity,Unit,CKPrice,CKAmount,RelatedOrderNo,OrderSerialNo) Select :Number,1,"
                                      "GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,Quantity,:Quantity,Unit,CKPrice,"
                                      "Round(:Quantity*IsNull(CKPrice,0),2),OrderNo,SerialNo From SCOrderDetail "
                                      "Where OrderNo=:OrderNo And SerialNo=:SerialNo"),
                       &params);
    return number;
}

} // namespace shopfloor
