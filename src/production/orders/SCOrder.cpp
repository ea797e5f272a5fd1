/*
 * Holds the production order: the explosion of its products into material rows and routing steps,
 * the postings of save, delete, audit and un-audit, and the window over them. On a save,
 * SCOrderPostings::saved rebuilds both row sets through ExplodeOrder, and the window then reloads
 * to show the result. Rows that already carry issued or worked quantities keep their numbers; the
 * conditions MaterialWorked and StepWorked decide this alike for rebuilding, deleting and
 * refusing. Audit and un-audit run one table of steps in either direction. Helpers that take table
 * names can serve another kind of order.
 */
#include "production/orders/SCOrder.h"

#include "production/orders/OrderLineList.h"

#include "common/DataSetRows.h"
#include "common/GoodsQueries.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "forms/registry/FormRegistry.h"
#include "framework/finders/FinderRegistry.h"
#include "platform/db/SqlQuote.h"
#include "framework/documents/DocumentController.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"
#include "framework/posting/UnauditGuards.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DataChoiceControls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "framework/posting/Reservations.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <map>
#include <tuple>

namespace orders {

namespace {

QString qs(const char* text)
{
    return QString::fromUtf8(text);
}

const QString OrderTable = QStringLiteral("SCOrder");
const QString LineTable = QStringLiteral("SCOrderDetail");

// True when the statement gives a row.
bool anyRow(db::Connection& connection, const QString& sql, db::Parameters& params)
{
    const std::optional<db::Result> result = db::query(connection, sql, &params);
    return result && !result->rows.empty();
}

// The starting set for the statements here; the explosions add the values of a row to a fresh
// copy, so nothing carries over from the row before.
db::Parameters numberParams(const QString& orderNo)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), orderNo);
    return params;
}

// A field the data set lacks reads like a blank one, so the checks built on this treat both as not
// filled in.
QString textOf(db::DataSet& set, const QString& field)
{
    const db::Field f = set.findField(field);
    return f.isValid() ? f.asString().trimmed() : QString();
}

// The stored order as its audit steps post it.
struct StoredOrder : posting::Posted {
    QString storeNo;
    posting::Lines lines;       // the products, with the plan line each came from
};

// Lines without a goods code are left out, so blank rows of the grid are not posted. Each line
// carries its plan number and plan line in relatedOrderNo and orderSerialNo, which is where the
// master-plan step finds them; a typed line has an empty number and 0 there.
StoredOrder readOrder(db::Connection& connection, posting::Action action, const QString& orderNo)
{
    StoredOrder order;
    order.action = action;
    order.orderNo = orderNo;
    db::Parameters params = numberParams(orderNo);
    db::forEachRow(
        connection, QStringLiteral("Select IsNull(StoreNo,'') From SCOrder Where OrderNo=:OrderNo"),
        [&](const db::Row& row) { order.storeNo = row.toString(0); }, &params);
    db::forEachRow(
        connection,
        QStringLiteral("Select GoodsNo,GoodsName,IsNull(Quantity,0),IsNull(CKPrice,0),SerialNo,IsNull(MPlanOrderNo,''),"
                       "IsNull(MPlanSerialNo,0) From SCOrderDetail Where OrderNo=:OrderNo And IsNull(GoodsCode,'')<>'' "
                       "Order By SerialNo"),
        [&](const db::Row& row) {
            // The column numbers follow the order of the select list above, so a column added
            // there belongs at its end or shifts these.
            order.lines.push_back({.goodsNo = row.toString(0),
                                   .goodsName = row.toString(1),
                                   .quantity = row.toDouble(2),
                                   .ckPrice = row.toDouble(3),
                                   .orderNo = orderNo,
                                   .serialNo = int(row.toInt(4)),
                                   .relatedOrderNo = row.toString(5),
                                   .orderSerialNo = int(row.toInt(6))});
        },
        &params);
    return order;
}

// The audit as a table of steps; the un-audit takes each back.
const posting::Steps<StoredOrder>& auditSteps()
{
    // Each step serves both directions and asks back() where the direction matters, so a new
    // posting is added in one place and gets its reversal with it.
    static const posting::Steps<StoredOrder> steps{
        {.post = [](db::Connection& c, StoredOrder& o) {
             // Direction plays no part here: the flag is derived from the stored lines and comes
             // out the same on audit and un-audit.
             UpdateQtyCheckFlag(c, o.orderNo, QStringLiteral("SCOrder"), QStringLiteral("SCOrderDetail"));
         }},
        {.post = [](db::Connection& c, StoredOrder& o) { PostOrderReservation(c, OrderTable, o.orderNo, o.back() ? -1 : 1); }},
        // The master-plan lines the order lines came from (JXFlag 4); a typed
        // line is sent too, with no plan line.
        {.post = [](db::Connection& c, StoredOrder& o) {
             posting::updateOrderFinish(c, o.lines, o.back() ? 1 : 0, 4, posting::SourceLine);
         }},
    };
    return steps;
}

} // namespace

// Used plain to find the rows to keep and under Not to delete the others, so the two sets must
// complement each other. IsNull is what ensures that: a null TakeQty compared with 0 is unknown in
// SQL, and so is its negation, and the row would then be neither kept nor deleted.
const QString MaterialWorked = QStringLiteral("IsNull(TakeQty,0)<>0");
// The terms are joined by Or, so each statement has to put the condition in brackets. Without
// them, And binds tighter, and "OrderNo=:OrderNo And a Or b" would also match the steps of other
// orders.
const QString StepWorked = QStringLiteral(
    "IsNull(HasWorkQty,0)<>0 Or IsNull(ReciveQty,0)<>0 Or IsNull(HasMoveQty,0)<>0 Or IsNull(HBQuantity,0)<>0 "
    "Or IsNull(QualifiedQty,0)<>0 Or IsNull(UnQualifiedQty,0)<>0 Or IsNull(ScrapQty,0)<>0");

// An empty answer means the order may go. Issued material is looked for first, so an order with
// both issues and worked steps is refused with the material text.
QString WorkedRowsRefusal(db::Connection& connection, const QString& orderNo, const QString& materialTable,
                          const QString& processTable)
{
    db::Parameters params = numberParams(orderNo);
    if (anyRow(connection, QStringLiteral("Select OrderNo From %1 Where OrderNo=:OrderNo And (%2)").arg(materialTable, MaterialWorked),
               params))
        return QStringLiteral("该单已有产品领料，不能删除！");
    // An order kind without routing steps passes an empty table name and is checked on its
    // material alone.
    if (!processTable.isEmpty()
        && anyRow(connection, QStringLiteral("Select OrderNo From %1 Where OrderNo=:OrderNo And (%2)").arg(processTable, StepWorked),
                  params))
        return QStringLiteral("该单已有产品派工或工序移交，不能删除！");
    return {};
}

// One line with QtyCheckOK 1 is enough to set the header flag, and with none it goes back to 0.
// Table names cannot be bound as parameters, hence the two placeholders; they must come from the
// code and not from input.
void UpdateQtyCheckFlag(db::Connection& connection, const QString& orderNo, const QString& headerTable,
                        const QString& lineTable)
{
    db::Parameters params = numberParams(orderNo);
    connection.execute(QStringLiteral("Update %1 Set QtyCheckFlag=Case When Exists(Select * From %2 "
                                      "Where OrderNo=:OrderNo And IsNull(QtyCheckOK,0)=1) Then 1 Else 0 End "
                                      "Where OrderNo=:OrderNo")
                           .arg(headerTable, lineTable),
                       &params);
}

// Registers three rules under the order table's name: what the order lines will still bring into
// the store, and what the material rows will still draw from it, the latter in two columns. They
// read the stored quantities, so a reservation follows receipts and issues as these are posted.
void RegisterOrderReservations(const QString& orderTable, const QString& lineTable, const QString& materialTable)
{
    // What is still lacking, never below nothing: a line over-received or a
    // row over-issued lacks nothing.
    const auto lacking = [](const char* done) {
        // With Quantity 10, a done quantity of 4 leaves 6 and one of 12 leaves 0. The placeholder
        // occurs twice, and one arg call fills both.
        return QStringLiteral("Case When IsNull(d.Quantity,0)-IsNull(d.%1,0)>0 Then IsNull(d.Quantity,0)-IsNull(d.%1,0) Else 0 End")
            .arg(QString::fromLatin1(done));
    };
    // Both the product lines and the material rows are given the alias d, which is what lets the
    // same quantity expression and goods condition serve all the rules. The table names are filled
    // in per rule, the detail table first.
    const QString from = QStringLiteral(" From %1 d Inner Join %2 o On o.OrderNo=d.OrderNo");
    const QString audited = QStringLiteral("IsNull(o.CheckFlag,0)=1");
    // A finished order reserves nothing, whatever a later return gives back
    // to its rows; cleared again, it reserves what it still lacks.
    const QString goods = QStringLiteral("IsNull(d.GoodsNo,'')<>'' And IsNull(o.IsFinish,0)=0");
    posting::registerReservationRule({.kind = orderTable,
                                    .column = posting::WillInQty,
                                    .select = QStringLiteral("Select o.StoreNo,d.GoodsNo,") + lacking("InStoreQty")
                                              + from.arg(lineTable, orderTable),
                                    .where = goods,
                                    .open = audited,
                                    .number = QStringLiteral("o.OrderNo")});
    // The two outgoing columns get the same quantity from the same rows; only the column differs.
    for (const QString& column : {posting::WillOutQty, posting::WillTakeQty})
        posting::registerReservationRule({.kind = orderTable,
                                        .column = column,
                                        .select = QStringLiteral("Select o.StoreNo,d.GoodsNo,") + lacking("TakeQty")
                                                  + from.arg(materialTable, orderTable),
                                        .where = goods,
                                        .open = audited,
                                        .number = QStringLiteral("o.OrderNo")});
}

// The kind handed on is the table name, the key RegisterOrderReservations files the rules under,
// and the form name is made from it: SCOrder gives frmSCOrder. The audit step passes sign 1 and
// the un-audit -1.
void PostOrderReservation(db::Connection& connection, const QString& orderTable, const QString& orderNo, int sign)
{
    posting::postReservationOf(connection, QStringLiteral("frm") + orderTable, orderTable, orderNo, sign);
}

// Translates the in/out flag into the sign used by the audit: Receipt gives 1, any other flag -1.
// It has the signature that the line list's setup expects of its reserve function.
void ReserveOrderMaterial(db::Connection& connection, const QString& orderNo, int inOutFlag)
{
    posting::postReservationOf(connection, QStringLiteral("frmSCOrder"), OrderTable, orderNo,
                               inOutFlag == posting::Receipt ? 1 : -1, false);
}

QString AutoOrderNo(const QString& orderNo, int lineSerialNo, int rowSerialNo)
{
    return orderNo + QLatin1Char('-') + QString::number(lineSerialNo) + QLatin1Char('-') + QString::number(rowSerialNo);
}

// Rebuilds the material rows from the bill of each order line in four moves: remember the issued
// rows, delete the rest, update or insert one row per bill entry, and refuse if an issued row
// found no entry. A refusal can be thrown after rows were already deleted or updated, so the
// caller has to run this in a transaction that is rolled back on it.
void ExplodeMaterials(db::Connection& connection, const QString& orderNo, const QString& lineTable,
                      const QString& materialTable)
{
    db::Parameters params = numberParams(orderNo);
    // Over-receipt off, a line keeps at least what was received against it.
    if (!common::AllowOverOrderReceipt)
        db::forEachRow(connection,
                       QStringLiteral("Select Top 1 IsNull(g.GoodsName,l.GoodsNo),l.InStoreQty From %1 l Left Join JBGoods g On "
                                      "g.GoodsNo=l.GoodsNo Where l.OrderNo=:OrderNo And IsNull(l.InStoreQty,0)>IsNull(l.Quantity,0)+0.000001")
                           .arg(lineTable),
                       [&](const db::Row& row) {
                           // The select gives at most one row, so the refusal names a single
                           // product even when several lines are short. The format 'g' with 15
                           // digits prints 12 as 12 and 0.1 as 0.1, without trailing zeros.
                           throw framework::DocumentRefusal(QStringLiteral("产品[") + row.toString(0).trimmed()
                                                            + QStringLiteral("]已入库") + QString::number(row.toDouble(1), 'g', 15)
                                                            + QStringLiteral("，不能少于已入库数量！"));
                       },
                       &params);
    // The rows material was issued against stay, by order line and goods,
    // with their numbers (the issues name them) and what they issued.
    struct Issued {
        int serialNo;
        QString goodsNo;
        QString goodsName;
        double taken = 0;
        // Set once a bill entry has claimed the row. A second entry for the same goods on the same
        // line then gets a row of its own, and an entry still false at the end means the goods
        // left the order.
        bool matched = false;
    };
    // Keyed by order line and goods number, the latter trimmed and in upper case. The lookup below
    // has to normalise in the same way, or a number that differs only in case or padding would
    // count as removed and the save would be refused.
    std::map<std::pair<int, QString>, Issued> issued;
    int lastSerial = 0;
    db::forEachRow(
        connection,
        QStringLiteral("Select m.GSerialNo,m.GoodsNo,m.SerialNo,IsNull(g.GoodsName,m.GoodsNo),IsNull(m.TakeQty,0) From %1 m Left Join "
                       "JBGoods g On g.GoodsNo=m.GoodsNo Where m.OrderNo=:OrderNo And IsNull(m.TakeQty,0)<>0")
            .arg(materialTable),
        [&](const db::Row& row) {
            issued[{int(row.toInt(0)), row.toString(1).trimmed().toUpper()}] = {int(row.toInt(2)), row.toString(1), row.toString(3),
                                                                               row.toDouble(4)};
            lastSerial = std::max(lastSerial, int(row.toInt(2)));
        },
        &params);
    // Has to come after the issued rows were read and before the inserts, as new rows may reuse
    // the numbers freed here.
    connection.execute(
        QStringLiteral("Delete From %1 Where OrderNo=:OrderNo And Not (%2)").arg(materialTable, MaterialWorked), &params);
    struct OrderLine {
        int serialNo;
        QString goodsNo;
        double quantity;
    };
    std::vector<OrderLine> lines;
    db::forEachRow(
        connection,
        QStringLiteral("Select SerialNo,GoodsNo,IsNull(Quantity,0) From %1 Where OrderNo=:OrderNo Order By SerialNo")
            .arg(lineTable),
        [&](const db::Row& row) { lines.push_back({int(row.toInt(0)), row.toString(1), row.toDouble(2)}); }, &params);
    const QString insert = QStringLiteral(
        "Insert Into %1(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,GoodsNo,QtyRate,LoseRate,FGoodsQty,"
        "Quantity,CKPrice,CKAmount) Values(:OrderNo,:AutoOrderNo,:GSerialNo,:SerialNo,:FGoodsNo,:GoodsNo,:QtyRate,"
        ":LoseRate,:Quantity,:Quantity,:CKPrice,:CKAmount)").arg(materialTable);
    // Leaves TakeQty, SerialNo, AutoOrderNo and GoodsNo alone: the issued quantity survives, and
    // documents that name the row still find it.
    const QString update = QStringLiteral(
        "Update %1 Set FGoodsNo=:FGoodsNo,QtyRate=:QtyRate,LoseRate=:LoseRate,FGoodsQty=:Quantity,Quantity=:Quantity,"
        "CKPrice=:CKPrice,CKAmount=:CKAmount Where OrderNo=:OrderNo And SerialNo=:SerialNo").arg(materialTable);
    // Without issued rows the rows are numbered over the whole order from 1;
    // with them, new rows follow the highest kept number.
    int material = issued.empty() ? 0 : lastSerial;
    for (const OrderLine& line : lines) {
        db::DataSet bom;
        // A product whose bill gives no entries simply adds no material rows; that is not refused.
        common::GetBomGoods(connection, bom, line.goodsNo, {});
        for (bom.first(); !bom.eof(); bom.next()) {
            const double rate = bom.fieldByName(QStringLiteral("Quantity")).asFloat();
            const double loss = bom.fieldByName(QStringLiteral("LoseRate")).asFloat();
            const QString goodsNo = bom.fieldByName(QStringLiteral("GoodsNo")).asString();
            db::Parameters row = numberParams(orderNo);
            row.set(QStringLiteral("GSerialNo"), line.serialNo);
            row.set(QStringLiteral("FGoodsNo"), line.goodsNo);
            row.set(QStringLiteral("GoodsNo"), goodsNo);
            row.set(QStringLiteral("QtyRate"), rate);
            row.set(QStringLiteral("LoseRate"), loss);
            // The loss rate is a percentage on top of the net need: 100 products at a rate of 2
            // with a loss of 5 need 100 * 2 * 1.05 = 210.
            row.set(QStringLiteral("Quantity"), line.quantity * rate * (1 + loss / 100));
            row.set(QStringLiteral("CKPrice"), bom.fieldByName(QStringLiteral("CKPrice")).value());
            row.set(QStringLiteral("CKAmount"), bom.fieldByName(QStringLiteral("CKAmount")).value());
            const auto kept = issued.find({line.serialNo, goodsNo.trimmed().toUpper()});
            if (kept != issued.end() && !kept->second.matched) {
                // Over-issue off, a row keeps at least what was issued against it.
                const double quantity = line.quantity * rate * (1 + loss / 100);
                // The small tolerance absorbs rounding in the product above. With 210 issued, a
                // need of 210 passes, while a smaller order that needs only 190 is refused.
                if (!common::AllowOverIssue && quantity < kept->second.taken - 1e-9)
                    throw framework::DocumentRefusal(QStringLiteral("物料[") + kept->second.goodsName.trimmed()
                                                     + QStringLiteral("]已领料") + QString::number(kept->second.taken, 'g', 15)
                                                     + QStringLiteral("，不能少于已领数量！"));
                kept->second.matched = true;
                // The stored number steers the update to the kept row; it does not use up a new
                // one.
                row.set(QStringLiteral("SerialNo"), kept->second.serialNo);
                connection.execute(update, &row);
                continue;
            }
            // The counter is raised here and read again for SerialNo below, so the two statements
            // must stay in this order. With kept rows 3 and 7, the new rows become 8, 9 and so on;
            // the gaps below 7 are not refilled.
            row.set(QStringLiteral("AutoOrderNo"), AutoOrderNo(orderNo, line.serialNo, ++material));
            row.set(QStringLiteral("SerialNo"), material);
            connection.execute(insert, &row);
        }
    }
    // Reached when an order line was deleted, its product changed, or the goods dropped out of the
    // bill. Keeping the row silently would leave issued material on an order that no longer calls
    // for it.
    for (const auto& [key, row] : issued)
        if (!row.matched)
            throw framework::DocumentRefusal(QStringLiteral("物料[") + row.goodsName.trimmed()
                                             + QStringLiteral("]已有领料，不能从订单中去掉！"));
}

// Materials come first, then the routing steps by the same pattern of remember, delete, match and
// refuse. As there, a refusal can follow changes already made, so both halves depend on the
// caller's transaction.
void ExplodeOrder(db::Connection& connection, const QString& orderNo)
{
    db::Parameters params = numberParams(orderNo);
    ExplodeMaterials(connection, orderNo, QStringLiteral("SCOrderDetail"), QStringLiteral("SCOrderMaterial"));
    // The steps the shop floor worked against stay, by order line and step,
    // with their numbers (its documents name them) and their progress; the
    // others are built afresh.
    struct Worked {
        int serialNo;
        QString processName;
        bool matched = false;
    };
    // The position in the routing is part of the key. A worked step moved from position 20 to 30
    // therefore counts as another step: the new one finds no match, the old one stays unmatched,
    // and the save is refused at the end.
    std::map<std::tuple<int, int, QString>, Worked> worked;
    int lastStep = 0;
    db::forEachRow(
        connection,
        QStringLiteral("Select GSerialNo,IsNull(PrcessSerial,0),ProcessNo,SerialNo,IsNull((Select j.ProcessName From JBProcess j "
                       "Where j.ProcessNo=SCOrderProcess.ProcessNo),ProcessNo) From SCOrderProcess Where OrderNo=:OrderNo And (%1)")
            .arg(StepWorked),
        [&](const db::Row& row) {
            worked[{int(row.toInt(0)), int(row.toInt(1)), row.toString(2).trimmed().toUpper()}] = {int(row.toInt(3)),
                                                                                                   row.toString(4)};
            // New steps are numbered after the highest kept one, so they cannot collide with a
            // number that shop-floor documents hold.
            lastStep = std::max(lastStep, int(row.toInt(3)));
        },
        &params);
    // The same condition as in the select above, negated, so what is deleted is what was not
    // remembered.
    connection.execute(QStringLiteral("Delete From SCOrderProcess Where OrderNo=:OrderNo And Not (%1)").arg(StepWorked), &params);
    struct OrderLine {
        int serialNo;
        QString goodsNo;
        double quantity;
        // Held as raw values, so that an empty date reaches the steps as it was stored and is not
        // turned into some default.
        db::Value beginDate;
        db::Value endDate;
    };
    std::vector<OrderLine> lines;
    db::forEachRow(
        connection,
        QStringLiteral("Select SerialNo,GoodsNo,IsNull(Quantity,0),BeginDate,EndDate From SCOrderDetail "
                       "Where OrderNo=:OrderNo Order By SerialNo"),
        [&](const db::Row& row) {
            lines.push_back({int(row.toInt(0)), row.toString(1), row.toDouble(2), row.value(3), row.value(4)});
        },
        &params);
    // The columns with a leading B take the routing's figures for one unit. LabourRate and
    // OnePrice repeat them, while ReadyTime, WorkTime and MoveTime take the figures for the whole
    // line, bound under the names that begin with Line.
    const QString insertProcess = QStringLiteral(
        "Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,PrcessSerial,ProcessNo,FGoodsQty,"
        "Quantity,BLabourRate,BOnePrice,BReadyTime,BWorkTime,BMoveTime,LabourRate,OnePrice,ReadyTime,WorkTime,MoveTime,"
        "BeginDate,EndDate,WCenterNo,PMachine,PPerson) Values(:OrderNo,:AutoOrderNo,:GSerialNo,:SerialNo,:FGoodsNo,"
        ":PrcessSerial,:ProcessNo,:Quantity,:Quantity,:LabourRate,:OnePrice,:ReadyTime,:WorkTime,:MoveTime,:LabourRate,"
        ":OnePrice,:LineReadyTime,:LineWorkTime,:LineMoveTime,:BeginDate,:EndDate,:WCenterNo,:PMachine,:PPerson)");
    // The progress quantities, the step's numbers and its process are not in the list, so
    // rebuilding a worked step changes the plan and leaves what was done untouched.
    const QString updateProcess = QStringLiteral(
        "Update SCOrderProcess Set FGoodsNo=:FGoodsNo,FGoodsQty=:Quantity,Quantity=:Quantity,BLabourRate=:LabourRate,"
        "BOnePrice=:OnePrice,BReadyTime=:ReadyTime,BWorkTime=:WorkTime,BMoveTime=:MoveTime,LabourRate=:LabourRate,"
        "OnePrice=:OnePrice,ReadyTime=:LineReadyTime,WorkTime=:LineWorkTime,MoveTime=:LineMoveTime,BeginDate=:BeginDate,"
        "EndDate=:EndDate,WCenterNo=:WCenterNo,PMachine=:PMachine,PPerson=:PPerson "
        "Where OrderNo=:OrderNo And SerialNo=:SerialNo");
    int process = lastStep;
    for (const OrderLine& line : lines) {
        db::DataSet bom;
        common::GetBomProcess(connection, bom, line.goodsNo, {});
        for (bom.first(); !bom.eof(); bom.next()) {
            // Reads from the row the routing currently stands on, so it is only of use before the
            // loop moves on.
            const auto number = [&](const char* field) { return bom.fieldByName(QString::fromLatin1(field)).asFloat(); };
            db::Parameters row = numberParams(orderNo);
            row.set(QStringLiteral("GSerialNo"), line.serialNo);
            row.set(QStringLiteral("FGoodsNo"), line.goodsNo);
            row.set(QStringLiteral("PrcessSerial"), bom.fieldByName(QStringLiteral("PrcessSerial")).value());
            row.set(QStringLiteral("ProcessNo"), bom.fieldByName(QStringLiteral("ProcessNo")).value());
            row.set(QStringLiteral("Quantity"), line.quantity);
            row.set(QStringLiteral("LabourRate"), number("LabourRate"));
            row.set(QStringLiteral("OnePrice"), number("OnePrice"));
            row.set(QStringLiteral("ReadyTime"), number("ReadyTime"));
            row.set(QStringLiteral("WorkTime"), number("WorkTime"));
            row.set(QStringLiteral("MoveTime"), number("MoveTime"));
            // The times scale with the ordered quantity: a WorkTime of 3 on a line of 100 is
            // stored as 300, next to 3 in BWorkTime. The preparation time is multiplied in the
            // same way.
            row.set(QStringLiteral("LineReadyTime"), number("ReadyTime") * line.quantity);
            row.set(QStringLiteral("LineWorkTime"), number("WorkTime") * line.quantity);
            row.set(QStringLiteral("LineMoveTime"), number("MoveTime") * line.quantity);
            row.set(QStringLiteral("BeginDate"), line.beginDate);
            row.set(QStringLiteral("EndDate"), line.endDate);
            for (const char* field : {"WCenterNo", "PMachine", "PPerson"})
                row.set(QString::fromLatin1(field), bom.fieldByName(QString::fromLatin1(field)).value());
            // Built like the key at reading, with the process number trimmed and in upper case;
            // the two places have to change together.
            const auto kept = worked.find({line.serialNo, int(bom.fieldByName(QStringLiteral("PrcessSerial")).asInteger()),
                                           bom.fieldByName(QStringLiteral("ProcessNo")).asString().trimmed().toUpper()});
            if (kept != worked.end() && !kept->second.matched) {
                kept->second.matched = true;
                row.set(QStringLiteral("SerialNo"), kept->second.serialNo);
                connection.execute(updateProcess, &row);
                continue;
            }
            // Numbers run on over all lines of the order and do not restart per line: two lines of
            // three fresh steps each get 1 to 3 and 4 to 6.
            row.set(QStringLiteral("AutoOrderNo"), AutoOrderNo(orderNo, line.serialNo, ++process));
            row.set(QStringLiteral("SerialNo"), process);
            connection.execute(insertProcess, &row);
        }
    }
    // A worked step without a counterpart would leave dispatches or transfers pointing at a step
    // outside the routing, so the save stops instead.
    for (const auto& [key, step] : worked)
        if (!step.matched)
            throw framework::DocumentRefusal(QStringLiteral("工序[") + step.processName.trimmed()
                                             + QStringLiteral("]已有派工或移交，不能从订单中去掉！"));
}

// ---- postings

void SCOrderPostings::saved(db::Connection& connection, const QString& orderNo)
{
    // Only the value 免检 frees a line from inspection; an empty one gives 1 like any other. The
    // audit later derives the header's QtyCheckFlag from this column, so it has to be set at each
    // save.
    db::Parameters params = numberParams(orderNo);
    connection.execute(QStringLiteral("Update SCOrderDetail Set QtyCheckOK=Case When IsNull(SCQtyCheck,'')='免检' Then 0 "
                                      "Else 1 End Where OrderNo=:OrderNo"),
                       &params);
    ExplodeOrder(connection, orderNo);
}

// Deletes by the same conditions ExplodeOrder uses, so a row left here is one that it will
// recognise as issued or worked.
void SCOrderPostings::deleting(db::Connection& connection, const QString& orderNo)
{
    // The rows documents have worked against stay: the save that follows
    // keeps them with what they hold.
    db::Parameters params = numberParams(orderNo);
    connection.execute(QStringLiteral("Delete From SCOrderMaterial Where OrderNo=:OrderNo And Not (%1)").arg(MaterialWorked),
                       &params);
    connection.execute(QStringLiteral("Delete From SCOrderProcess Where OrderNo=:OrderNo And Not (%1)").arg(StepWorked), &params);
}

QString SCOrderPostings::deleteRefusal(db::Connection& connection, const QString& orderNo)
{
    return WorkedRowsRefusal(connection, orderNo, QStringLiteral("SCOrderMaterial"), QStringLiteral("SCOrderProcess"));
}

// Refuses before anything is posted. The order is then read once, and the steps share that one
// picture of it.
void SCOrderPostings::audit(db::Connection& connection, const QString& orderNo)
{
    // The save requires the department; an order stored without one by
    // other means is not audited either.
    db::Parameters params = numberParams(orderNo);
    if (anyRow(connection, QStringLiteral("Select OrderNo From SCOrder Where OrderNo=:OrderNo And IsNull(DepartmentNo,'')=''"),
               params))
        throw framework::DocumentRefusal(QStringLiteral("部门不能为空！"));
    StoredOrder order = readOrder(connection, posting::Action::Audit, orderNo);
    posting::runSteps(connection, order, auditSteps());
}

// The guards run in the order listed and the first hit gives the text, so an order with both
// receipts and dispatched steps is refused for the receipts. Guards that other modules registered
// for this table are asked last. An empty answer lets the un-audit go on.
QString SCOrderPostings::unauditRefusal(db::Connection& connection, const QString& orderNo)
{
    struct Guard {
        const char* sql;
        const char* refusal;
    };
    // The texts are plain character pointers holding UTF-8 and must be converted with fromUtf8, as
    // the loop does; a Latin-1 conversion would garble the messages.
    static const Guard guards[] = {
        {"Select OrderNo From SCOrderDetail Where OrderNo=:OrderNo And IsNull(InStoreQty,0)<>0", "该单已有产品入库，不能反审核！"},
        {"Select OrderNo From SCOrderDetail Where OrderNo=:OrderNo And IsNull(HasTake,0)<>0", "该单已有产品领料，不能反审核！"},
        {"Select OrderNo From SCOrderProcess Where OrderNo=:OrderNo And IsNull(HasWorkQty,0)<>0", "该单已有产品派工，不能反审核！"},
        {"Select OrderNo From SCOrderProcess Where OrderNo=:OrderNo And IsNull(ReciveQty,0)<>0",
         "该单已有产品工序移交接受，不能反审核！"},
        {"Select OrderNo From SCOrderProcess Where OrderNo=:OrderNo And IsNull(HasMoveQty,0)<>0", "该单已有产品工序移交，不能反审核！"},
    };
    for (const Guard& guard : guards) {
        db::Parameters params = numberParams(orderNo);
        if (anyRow(connection, QString::fromUtf8(guard.sql), params))
            return QString::fromUtf8(guard.refusal);
    }
    // The production inspection registers its own (it names the order).
    return posting::unauditGuardRefusal(connection, OrderTable, orderNo);
}

// Does not ask unauditRefusal itself, so the caller must do that first. The steps get the order as
// it is stored now, and so must find the same lines the audit posted.
void SCOrderPostings::unaudit(db::Connection& connection, const QString& orderNo)
{
    StoredOrder order = readOrder(connection, posting::Action::Unaudit, orderNo);
    posting::runSteps(connection, order, auditSteps());
}

// ---- the window

framework::BillSetup scOrderSetup()
{
    framework::DocumentSetup document = framework::documentOfTable(qs("frmSCOrder"), QStringLiteral("生产订单"),
                                                                   QStringLiteral("生 产 订 单"), OrderTable);
    document.sumFields = {QStringLiteral("GoodsCode"), QStringLiteral("Quantity"), QStringLiteral("InStoreQty")};
    document.totalFields = {};
    // Offers only goods marked as made in-house; a null mark counts as not made here.
    document.goodsFilter = QStringLiteral(" IsNull(IsSelfWork,0)=1 ");
    document.finder = QStringLiteral("frmSelectSCOrder");
    document.finderCondition = QString();
    document.postings = std::make_shared<SCOrderPostings>();
    // 停止单 stands where the red action is, on an audited order, and does nothing.
    document.redOffered = true;
    // The field names are used again further down: the window looks up the plan input and its
    // button by MPlanOrderNo, and ValidateDocument names DepartmentName and StoreName in its
    // refusals. A renamed field has to be followed there.
    document.addHeaderInput(QStringLiteral("预入仓库"), QStringLiteral("StoreName"), QStringLiteral("Store"))
        .addHeaderInput(QStringLiteral("生产部门"), QStringLiteral("DepartmentName"), QStringLiteral("Department"))
        .addHeaderInput(QStringLiteral("生产负责人"), QStringLiteral("EmployeeName"), QStringLiteral("Salesman"))
        .addHeaderInput(QStringLiteral("主生产计划单"), QStringLiteral("MPlanOrderNo"), QStringLiteral("Plan"))
        .addHeaderInput(QStringLiteral("备注"), QStringLiteral("Memo"));
    return {.document = std::move(document)};
}

TfrmSCOrder::TfrmSCOrder() : TfrmRootOrderBill(scOrderSetup())
{
    // The header panel must already have a grid layout, which the base constructor is relied on to
    // build; the order type is added below its inputs.
    auto* header = qobject_cast<QGridLayout*>(pnlMain->layout());
    suiDBOrderType = new ui::DBLookupCombo(pnlMain);
    suiDBOrderType->setObjectName(QStringLiteral("suiDBOrderType"));
    // The first text of each pair equals the second, so what the user reads is also what is stored
    // in OrderType.
    suiDBOrderType->setRows({{QStringLiteral("普通订单"), QStringLiteral("普通订单")},
                             {QStringLiteral("生产返工"), QStringLiteral("生产返工")}});
    suiDBOrderType->setDataField(dtsMain, QStringLiteral("OrderType"));
    // Taken before anything is added: a second call after the label went in would count its row
    // and put the combo box one row lower.
    const int row = header->rowCount();
    header->addWidget(new QLabel(QStringLiteral("订单类型"), pnlMain), row, 0, Qt::AlignRight);
    header->addWidget(suiDBOrderType, row, 1);
    // The plan number is filled by picking a plan and not by typing, since the lines have to carry
    // the matching plan lines.
    headerInput(QStringLiteral("MPlanOrderNo"))->setReadOnly(true);
    bRed->setText(QStringLiteral("停止单"));
    if (QPushButton* red = toolButton(bRed))
        red->setText(QStringLiteral("停止单"));
    btBB->setText(QStringLiteral("物料子件"));
    btBB->show();
    suitbCheck->setText(QStringLiteral("产品工序"));
    suitbCheck->show();
    connect(btBB, &QPushButton::clicked, this, [this] { btBBClick(); });
    connect(suitbCheck, &QPushButton::clicked, this, [this] { suitbCheckClick(); });
    // A double click on a line goes through the material button, so both open the list in the same
    // way and neither works while the button is disabled.
    connect(dbgDetail, &QAbstractItemView::doubleClicked, this, [this] {
        if (btBB->isEnabled())
            btBB->click();
    });
    if (auto* bt = findChild<QPushButton*>(QStringLiteral("btHeaderMPlanOrderNo"))) {
        bt->setObjectName(QStringLiteral("bt"));
        connect(bt, &QPushButton::clicked, this, [this] { btClick(); });
    }
}

void TfrmSCOrder::btClick()
{
    // Picking a plan fills the header and the lines, so it is held back from an order that already
    // exists.
    if (EditMode != framework::NewMode) {
        common::ShowError(QStringLiteral("单据不是新增单据，不能选单号"));
        return;
    }
    const QString employee = textOf(*dtsMain, QStringLiteral("EmployeeNo"));
    // The placeholder 1=1 stands in when no employee is chosen, so that the And that follows has
    // something to join. The employee number is quoted because it is spliced into the statement as
    // text. The rest limits the choice to audited plans that are neither finished nor stopped.
    const QString condition = (employee.isEmpty() ? QStringLiteral(" 1=1 ") : QStringLiteral(" a.EmployeeNo=") + db::quoted(employee) + QStringLiteral(" "))
                              + QStringLiteral(" And IsNull(FinishFlag,0)=0 And ISNull(a.StopFlag,0)=0 And CheckFlag=1 ");
    // An empty number means that no plan was picked, and the document stays as it is.
    const QString planNo = framework::SelectOrder(connection(), QStringLiteral("frmSelectSCMPlan"), condition, this);
    if (!planNo.isEmpty())
        FillFromPlan(planNo);
}

bool TfrmSCOrder::FillFromPlan(const QString& planNo)
{
    // Quantity is missing from the copied line fields on purpose of the calculation in fillLine,
    // which sets it. That function captures planNo by reference, so the fill must be used up
    // before this method returns.
    SourceFill fill{
        .dataNo = QStringLiteral("SQLSCMPlan"),
        .detailDataNo = QStringLiteral("SQLSCMPlanDetail"),
        .number = planNo,
        // The names with their keys, so that the stored order names what it holds.
        .headerFields = {QStringLiteral("DepartmentNo"), QStringLiteral("DepartmentName"), QStringLiteral("EmployeeNo"),
                         QStringLiteral("EmployeeName")},
        .linkField = QStringLiteral("MPlanOrderNo"),
        .memo = QStringLiteral("由主生产计划单《") + planNo + QStringLiteral("》生成"),
        .lineFields = {QStringLiteral("GoodsNo"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsName"), QStringLiteral("BarCode"),
                       QStringLiteral("Model"), QStringLiteral("BaseUnit"), QStringLiteral("SmallUnit"), QStringLiteral("BigUnit"),
                       QStringLiteral("BigUnitQty"), QStringLiteral("SmallUnitQty"), QStringLiteral("ProduceArea"),
                       QStringLiteral("ProduceName"), QStringLiteral("SUnitQuantity"), QStringLiteral("MUnitQuantity"),
                       QStringLiteral("UnitQuantity"), QStringLiteral("BeginDate"), QStringLiteral("EndDate"), QStringLiteral("Unit"),
                       QStringLiteral("MixUnit"), QStringLiteral("UnitRate"), QStringLiteral("CKPrice"), QStringLiteral("CKAmount"),
                       QStringLiteral("QtyCheckOK"), QStringLiteral("SCQtyCheck")},
        .fillLine =
            [&](const SourceLine& line, db::DataSet& target) {
                // Only what the plan line still lacks is proposed: 100 planned with 30 already in
                // production orders gives 70.
                target.fieldByName(QStringLiteral("Quantity"))
                    .setAsFloat(line.value(QStringLiteral("Quantity")).toDouble() - line.value(QStringLiteral("HasSCQty")).toDouble());
                // Together with the plan's line number this is the link that readOrder later
                // loads, and through which the audit reports back to the plan line.
                target.fieldByName(QStringLiteral("MPlanOrderNo")).setAsString(planNo);
                target.fieldByName(QStringLiteral("MPlanSerialNo")).setValue(line.value(QStringLiteral("SerialNo")));
            },
        .padTo = 20,
    };
    return FillFromSource(fill);
}

void TfrmSCOrder::dtsMainAfterInsert()
{
    TfrmRootOrderBill::dtsMainAfterInsert();
    // ValidateDocument refuses an order without a type, so a new one starts with the ordinary
    // kind.
    dtsMain->fieldByName(QStringLiteral("OrderType")).setAsString(QStringLiteral("普通订单"));
}

void TfrmSCOrder::enableLineLists()
{
    // An enabled save button is taken as the sign of an edit in progress. The lists work on stored
    // rows, and a save rebuilds those, so they stay shut until the edit is over and a document is
    // there.
    const bool shown = !bSave->isEnabled() && document->hasMasterRow();
    btBB->setEnabled(shown);
    suitbCheck->setEnabled(shown);
}

void TfrmSCOrder::dtsMainAfterOpen()
{
    TfrmRootOrderBill::dtsMainAfterOpen();
    // Needed here as well as in SetEditMode, because opening another document can change whether
    // there is a master row while the mode stays the same.
    enableLineLists();
}

void TfrmSCOrder::btBBClick()
{
    openLineList(QStringLiteral("TfrmSCOrderMaterial"));
}

void TfrmSCOrder::suitbCheckClick()
{
    openLineList(QStringLiteral("TfrmSCOrderProcess"));
}

// Opens the material or step list for the line the grid stands on. The class name must be one that
// registerLineLists has registered.
void TfrmSCOrder::openLineList(const QString& className)
{
    db::DataSet& lines = *dtsDetail;
    if (!lines.isOpen() || lines.isEmpty())
        return;
    const QString orderNo = textOf(lines, QStringLiteral("OrderNo"));
    const int serialNo = int(lines.fieldByName(QStringLiteral("SerialNo")).asInteger());
    // Blank lines that only pad the grid have no goods, and a line not yet stored may lack its
    // numbers; neither has rows to show.
    if (orderNo.isEmpty() || serialNo == 0 || textOf(lines, QStringLiteral("GoodsNo")).isEmpty())
        return;
    // One list at a time: the previous one is closed and destroyed before the next is made, so no
    // list of another line stays open beside it.
    if (lineList_) {
        lineList_->close();
        delete lineList_;
    }
    // The list gets the address of this window's connection and must not outlive the window, which
    // is why the window is made its owner below.
    QWidget* form = forms::createForm(className, {.orderNo = orderNo, .serialNo = serialNo, .connection = &connection()});
    lineList_ = form;
    ui::setOwner(form, this);
    ui::showMdi(form);
    ui::activateForm(form);
}

void TfrmSCOrder::SetEditMode(int mode)
{
    TfrmRootOrderBill::SetEditMode(mode);
    // Follows the base call, since the buttons depend on the state of the save button that the
    // mode change may have altered.
    enableLineLists();
    suiDBOrderType->setReadOnly(mode != framework::NewMode && mode != framework::EditingMode);
    // Repeated after each mode change, as the base class may open the header inputs for editing
    // and the plan number must stay closed to typing.
    headerInput(QStringLiteral("MPlanOrderNo"))->setReadOnly(true);
}

// The empty override keeps the base class's action from running behind the relabelled button.
void TfrmSCOrder::bRedExecute() {}

void TfrmSCOrder::SaveDocument(int flag, QString& errorText)
{
    TfrmRootOrderBill::SaveDocument(flag, errorText);
    // The postings of a save change the stored rows behind the window's data sets, QtyCheckOK
    // among them, so the order is read again. CurrentOrderNo is set first, because a new order
    // gets its number only with the save. After a refusal nothing is reloaded and the input stays
    // on screen.
    if (errorText.isEmpty()) {
        CurrentOrderNo = dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
        ReloadDocument();
    }
}

// The checks run from the header to the lines and stop at the first failure, so the user sees one
// message at a time. An errorText still empty at the end means the order may be saved.
void TfrmSCOrder::ValidateDocument(db::DataSet& master, db::DataSet& lines, QString& errorText)
{
    errorText.clear();
    if (textOf(master, QStringLiteral("OrderDate")).isEmpty())
        return refuseInput(errorText, QStringLiteral("开单日期不能为空！"), dbOrderDate);
    if (textOf(master, QStringLiteral("OrderType")).isEmpty())
        return refuseInput(errorText, QStringLiteral("订单类型不能为空！"), suiDBOrderType);
    if (textOf(master, QStringLiteral("DepartmentNo")).isEmpty())
        return refuseInput(errorText, QStringLiteral("部门不能为空！"), QStringLiteral("DepartmentName"));
    // The store is required only when finished goods are received automatically, as such a receipt
    // needs to know where to put them.
    if (common::AutoReceiptOnCompletion && textOf(master, QStringLiteral("StoreNo")).isEmpty())
        return refuseInput(errorText, QStringLiteral("预入仓库不能为空！"), QStringLiteral("StoreName"));
    if (!anyLineWith(lines, QStringLiteral("GoodsNo")))
        return refuseInput(errorText, QStringLiteral("单据明细不能为空！"));
    // Gives the name of the first product whose dates are missing or out of order, or nothing when
    // all lines pass; the name goes into the message.
    if (const std::optional<QString> name = common::FindBadDateRange(lines, QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                                                                     QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")))
        return refuseInput(errorText, QStringLiteral("产品：[") + *name
                                          + QStringLiteral("]的计划开工日期和计划完工日期不能为空，并且确认计划完工日期大于开工日期！"));
}

void registerSCOrder()
{
    // The rules have to be in place before the first audit, whose reservation step looks them up
    // by this table name.
    RegisterOrderReservations(OrderTable, LineTable, QStringLiteral("SCOrderMaterial"));
    forms::registerForm<TfrmSCOrder>();
    registerLineLists();
}

} // namespace orders
