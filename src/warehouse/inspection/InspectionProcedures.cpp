/*
 * Supplies the database procedures through which inspections and loss documents move quantities,
 * and the guards that keep an inspected order audited. registerProcedures enters the handlers by
 * name, and each one reads its inputs from the db::ProcedureCall it is given. Handlers that take
 * table names from the call pass them through inspectionTables before building SQL, while the
 * order write-backs use names fixed at registration. Running quantities change by signed amounts,
 * so one handler serves both a posting and its undoing.
 */
#include "warehouse/inspection/InspectionProcedures.h"

#include "framework/posting/OrderProgress.h"
#include "framework/posting/UnauditGuards.h"
#include "platform/db/Connection.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"

#include <QStringList>
#include <mutex>

namespace inspection {

namespace {

// Table names cannot be bound as SQL parameters and are put into the statement text, so a name
// from a call has to match this list first. A new kind of inspection must be added here before its
// procedures accept it.
const QStringList kInspections = {"ZJJHCheck", "ZJXSCheck", "ZJSCCheck", "ZJCKCheck", "ZJWWCheck"};

// The inspection's master and line tables, checked.
std::pair<QString, QString> inspectionTables(const db::ProcedureCall& call)
{
    const QString master = posting::checkedName(QStringLiteral("table name"), call.in("TableName").toString(), kInspections);
    // The line table has a single permitted value, built from the master name just checked: for
    // ZJJHCheck it is ZJJHCheckDetail. Two valid names from different inspections are therefore
    // refused as a pair.
    const QString lines = posting::checkedName(QStringLiteral("table name"), call.in("DeTableName").toString(),
                                               {master + QStringLiteral("Detail")});
    return {master, lines};
}

void writeOff(db::ProcedureCall& call)
{
    const auto [master, lines] = inspectionTables(call);
    // LoseQty is measured against UnQualifiedQty rather than the quantity sent. With 10
    // unqualified, a write-off of 4 leaves 6 open, and a later call with -4 brings LoseQty back to
    // where it was.
    posting::addProgress(call.connection(),
                         {lines, QStringLiteral("LoseQty"), master, QStringLiteral("LoseFlag"), {},
                          QStringLiteral("UnQualifiedQty")},
                         call.in("OrderNo").toString(), call.in("SerialNo"), call.in("Quantity").toDouble());
}

// The goods' cost price on every line of the inspection, as it stands at the audit.
void recordCostPrices(db::ProcedureCall& call)
{
    const auto [master, lines] = inspectionTables(call);
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), call.in("OrderNo").toString());
    // The line table fills both places of %1, the update target and the link to the goods in the
    // subquery. IsNull stands outside the subquery, so goods without a JBGoods row get 0 as well
    // as goods whose price is Null. A second audit overwrites the prices of the first.
    call.connection().execute(QStringLiteral("Update %1 Set CostPrice=IsNull((Select g.CostPrice From JBGoods g "
                                             "Where g.GoodsNo=%1.GoodsNo),0) Where OrderNo=:OrderNo")
                                  .arg(lines),
                              &params);
}

// Registers one of the order write-backs: HGQty moves on passColumn, the
// inspected quantity on HasChQty.
void registerOrderFinish(const QString& name, const QString& lines, const QString& order, const QString& kindColumn,
                         const QString& passColumn)
{
    // Built once at registration and copied into the handler, so it outlives this function. The
    // last entry is a condition on the order lines, for example "CGQtyCheck In ('全检','抽检')", which
    // keeps lines exempt from inspection from holding the order open.
    const posting::ProgressTarget target{lines,
                                         QStringLiteral("HasChQty"),
                                         order,
                                         QStringLiteral("ChFinishFlag"),
                                         {},
                                         QStringLiteral("Quantity"),
                                         QStringLiteral("%1 In ('全检','抽检')").arg(kindColumn)};
    db::ProcedureRegistry::add(
        name, {{QStringLiteral("OrderNo")}, {QStringLiteral("SerialNo")}, {QStringLiteral("Quantity")}, {QStringLiteral("HGQty"), false, db::Value(0)}},
        [target, passColumn](db::ProcedureCall& call) {
            const QString orderNo = call.in("OrderNo").toString();
            // An inspection line entered without an order has nothing to write back, so the
            // handler leaves before either update. A number made of blanks counts as empty too.
            if (orderNo.trimmed().isEmpty())
                return;
            db::Parameters params;
            params.set(QStringLiteral("OrderNo"), orderNo);
            params.set(QStringLiteral("SerialNo"), call.in("SerialNo"));
            params.set(QStringLiteral("HGQty"), call.in("HGQty").toDouble());
            // IsNull matters because Null plus a number stays Null in SQL, and a first inspection
            // would be lost. A line at Null becomes 8 after an audit with 8 passed, and 0 after
            // the un-audit sends -8. The un-audit must therefore send exactly the amounts of the
            // audit.
            call.connection().execute(QStringLiteral("Update %1 Set %2=IsNull(%2,0)+:HGQty Where OrderNo=:OrderNo And SerialNo=:SerialNo")
                                          .arg(target.lineTable, passColumn),
                                      &params);
            // The inspected quantity follows separately, since it can differ from the passed one:
            // 100 inspected with 90 passed moves HasChQty by 100 and passColumn by 90.
            posting::addProgress(call.connection(), target, orderNo, call.in("SerialNo"), call.in("Quantity").toDouble());
        });
}

} // namespace

void registerProcedures()
{
    static std::once_flag once;
    // Repeated calls register nothing twice. Should the body throw, std::call_once leaves the flag
    // unset and the next call runs it again from the start.
    std::call_once(once, [] {
        db::ProcedureRegistry::add(QStringLiteral("UpZJCheck"),
                                   {{QStringLiteral("SerialNo")},
                                    {QStringLiteral("OrderNo")},
                                    {QStringLiteral("Quantity")},
                                    {QStringLiteral("TableName")},
                                    {QStringLiteral("DeTableName")}},
                                   writeOff);
        db::ProcedureRegistry::add(QStringLiteral("UpZJCheckOrder"),
                                   {{QStringLiteral("TableName")}, {QStringLiteral("OrderNo")}, {QStringLiteral("DeTableName")}},
                                   recordCostPrices);
        registerOrderFinish(QStringLiteral("UpZJJHOrderFinish"), QStringLiteral("JHOrderDetail"), QStringLiteral("JHOrder"),
                            QStringLiteral("CGQtyCheck"), QStringLiteral("HGQty"));
        registerOrderFinish(QStringLiteral("UpZJSCOrderFinish"), QStringLiteral("SCOrderDetail"), QStringLiteral("SCOrder"),
                            QStringLiteral("SCQtyCheck"), QStringLiteral("ZJHGQty"));
        registerOrderFinish(QStringLiteral("UpZJWWOrderFinish"), QStringLiteral("WWOrderDetail"), QStringLiteral("WWOrder"),
                            QStringLiteral("WWQtyCheck"), QStringLiteral("HGQty"));
        // A purchase inspection, audited or not, that names a purchase order keeps it audited.
        posting::registerUnauditGuard(QStringLiteral("JHOrder"), [](db::Connection& connection, const QString& orderNo) {
            db::Parameters p;
            p.set(QStringLiteral("OrderNo"), orderNo);
            const auto r = db::query(connection,
                                     QStringLiteral("Select OrderNo from ZJJHCheck  Where IsNull(JHOrderNo,'')=:OrderNo "), &p);
            // An empty text means that this guard does not object; one inspection row is enough to
            // refuse.
            return r && !r->rows.empty() ? QStringLiteral("该单已采购质检，不能反审核！") : QString();
        });
        // So does a production inspection a production order.
        posting::registerUnauditGuard(QStringLiteral("SCOrder"), [](db::Connection& connection, const QString& orderNo) {
            db::Parameters p;
            p.set(QStringLiteral("OrderNo"), orderNo);
            // SCMOrderNo is the order named in the header of a production inspection; its lines
            // keep theirs in SCOrderNo.
            const auto r = db::query(connection,
                                     QStringLiteral("Select OrderNo from ZJSCCheck  Where IsNull(SCMOrderNo,'')=:OrderNo "), &p);
            return r && !r->rows.empty() ? QStringLiteral("该单已生产质检，不能反审核！") : QString();
        });
        // And an outsourcing inspection an outsourcing order.
        posting::registerUnauditGuard(QStringLiteral("WWOrder"), [](db::Connection& connection, const QString& orderNo) {
            db::Parameters p;
            p.set(QStringLiteral("OrderNo"), orderNo);
            const auto r = db::query(connection,
                                     QStringLiteral("Select OrderNo from ZJWWCheck  Where IsNull(WWMOrderNo,'')=:OrderNo "), &p);
            return r && !r->rows.empty() ? QStringLiteral("该单已委外质检，不能反审核！") : QString();
        });
    });
}

} // namespace inspection
