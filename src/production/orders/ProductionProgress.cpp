/*
 * Registers the stored procedures that keep a production order's progress up to date, along with
 * the order's own module and its finder. registerModule is the entry point: it binds procedure
 * names to the two handlers above it, which run later on the connection of the call that names
 * them. updateLineMove recomputes its flags from the stored steps, so repeating it is harmless,
 * while updateMaterialTaken adds a difference and must run once per movement.
 */
#include "production/orders/ProductionProgress.h"

#include "framework/finders/FinderRegistry.h"
#include "framework/posting/OrderProgress.h"
#include "framework/posting/Posting.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"
#include "production/orders/SCOrder.h"

#include <mutex>

namespace orders {

namespace {

void updateLineMove(db::ProcedureCall& call)
{
    // MoveType is only checked against its range; the recomputation below is the same for all
    // three values.
    const auto moveType = call.in("MoveType").toInt();
    if (moveType < 1 || moveType > 3)
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("Invalid MoveType %1.").arg(moveType));
    db::Parameters params;
    params.set(QStringLiteral("AutoOrderNo"), call.in("AutoOrderNo"));
    const auto step = db::query(call.connection(),
                                QStringLiteral("Select OrderNo,GSerialNo From SCOrderProcess Where AutoOrderNo=:AutoOrderNo"),
                                &params);
    // An unknown step number is not an error: there is no order line to recompute.
    if (!step || step->rows.empty())
        return;
    params.set(QStringLiteral("OrderNo"), step->rows[0][0]);
    params.set(QStringLiteral("SerialNo"), step->rows[0][1]);
    // Spliced into the three sub-selects, where the Asc or Desc that follows picks the first or
    // the last step. With Quantity 100, 40 received by the first step and nothing passed on by the
    // last, HasCanMove becomes 1 and the other two flags 0.
    const QString steps = QStringLiteral("From SCOrderProcess p Where p.OrderNo=:OrderNo And p.GSerialNo=:SerialNo "
                                         "Order By p.PrcessSerial");
    call.connection().execute(
        QStringLiteral(
            "Update SCOrderDetail Set "
            "HasCanMove=Case When IsNull((Select Top 1 IsNull(ReciveQty,0) %1 Asc),0)>0 Then 1 Else 0 End,"
            "HasMoveTake=Case When IsNull((Select Top 1 IsNull(ReciveQty,0) %1 Asc),0)>=IsNull(Quantity,0) Then 1 Else 0 End,"
            "HasMoveFinish=Case When IsNull((Select Top 1 IsNull(HasMoveQty,0) %1 Desc),0)>=IsNull(Quantity,0) Then 1 Else 0 End "
            "Where OrderNo=:OrderNo And SerialNo=:SerialNo")
            .arg(steps),
        &params);
}

// SerialNo is the material row's own number, not that of the order line it belongs to. The change
// is relative, so a negative Quantity takes an issue back: TakeQty 5 with -2 leaves 3.
void updateMaterialTaken(db::ProcedureCall& call)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), call.in("OrderNo"));
    params.set(QStringLiteral("SerialNo"), call.in("SerialNo"));
    params.set(QStringLiteral("Quantity"), call.in("Quantity").toDouble());
    call.connection().execute(QStringLiteral("Update SCOrderMaterial Set TakeQty=IsNull(TakeQty,0)+:Quantity "
                                             "Where OrderNo=:OrderNo And SerialNo=:SerialNo"),
                              &params);
}

} // namespace

void registerModule()
{
    // Further calls do nothing, so the names are not registered twice.
    static std::once_flag once;
    std::call_once(once, [] {
        // SCFlag 0; the outsourcing orders register their flag 1.
        posting::registerProgressProcedure(
            QStringLiteral("P_UpdateSCOrderFinishi"), QStringLiteral("SCFlag"),
            {{QStringLiteral("SCOrderDetail"), QStringLiteral("InStoreQty"), QStringLiteral("SCOrder"),
              QStringLiteral("IsFinish"), QStringLiteral("FinishFlag")}});
        posting::registerProgressHook(posting::Progress::ProductionOrder,
                                      posting::progressProcedureHook(QStringLiteral("P_UpdateSCOrderFinishi")));
        db::ProcedureRegistry::add(QStringLiteral("P_UpdteSCORderDetailMove"),
                                   {{QStringLiteral("MoveType")}, {QStringLiteral("AutoOrderNo")}}, updateLineMove);
        db::ProcedureRegistry::add(QStringLiteral("UpdateSCOrder"),
                                   {{QStringLiteral("OrderNo")}, {QStringLiteral("SerialNo")}, {QStringLiteral("Quantity")}},
                                   updateMaterialTaken);
        registerSCOrder();
        // The finder the production documents pick an order with.
        framework::registerFinder({.name = "frmSelectSCOrder", .caption = "选择生产订单", .dataNo = "SQLSelectSCOrder",
                                   .detailDataNo = "SQLSelectSCOrderDetail"});
    });
}

} // namespace orders
