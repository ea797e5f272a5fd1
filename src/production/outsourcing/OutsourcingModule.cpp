/*
 * Enters the outsourcing documents, finders and postings into the framework's registries, so that
 * other code reaches them by name. registerModule does this in one pass: two MRP sources given as
 * SQL text, the stock table, the order and stock documents, and the hooks for payments and
 * progress. The run-time logic kept here is updateWWOrder, the handler behind P_UpdateWWOrder: it
 * moves the issued quantity of a material row and then brings the product line's total into step.
 * It works on the connection its call carries.
 */
#include "production/outsourcing/OutsourcingModule.h"

#include "framework/finders/FinderRegistry.h"
#include "framework/posting/GeneratedDocuments.h"
#include "framework/posting/OrderProgress.h"
#include "framework/posting/StockKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/ProcedureRegistry.h"
#include "production/mrp/MrpRun.h"
#include "production/orders/OrderLineList.h"
#include "production/orders/SCOrder.h"
#include "production/outsourcing/WWStockPostings.h"
#include "production/outsourcing/WWOrder.h"
#include "production/outsourcing/WWStockDocument.h"

#include <mutex>

// The definition has to stay at global scope; declared inside namespace outsourcing this would
// name another function and the link would fail.
QString outsourcingStockTable();

namespace outsourcing {

namespace {

// P_UpdateWWOrder :OrderNo,:SerialNo,:Quantity: the signed quantity onto
// TakeQty of the order's material row SerialNo, and HasTake of the product
// line the row belongs to := what its rows have issued.
void updateWWOrder(db::ProcedureCall& call)
{
    db::Parameters params;
    params.set(QStringLiteral("OrderNo"), call.in("OrderNo"));
    params.set(QStringLiteral("SerialNo"), call.in("SerialNo").toInt());
    params.set(QStringLiteral("Quantity"), call.in("Quantity").toDouble());
    // IsNull lets a row that was never issued start from 0, because Null plus a number stays Null
    // in SQL. A negative quantity takes an issue back through the same statement.
    call.connection().execute(QStringLiteral("Update WWOrderMaterial Set TakeQty=IsNull(TakeQty,0)+:Quantity "
                                             "Where OrderNo=:OrderNo And SerialNo=:SerialNo"),
                              &params);
    // Runs second because it sums the TakeQty just written. The total is rebuilt, not incremented:
    // with rows at 4 and 6 on one product line, a call of -2 on the second leaves 4 and 4, and
    // HasTake becomes 8. If no material row matches, Max yields Null, the comparison fails and no
    // product line changes.
    call.connection().execute(
        QStringLiteral("Update WWOrderDetail Set HasTake=(Select IsNull(Sum(IsNull(m.TakeQty,0)),0) From WWOrderMaterial m "
                       "Where m.OrderNo=WWOrderDetail.OrderNo And m.GSerialNo=WWOrderDetail.SerialNo) "
                       "Where OrderNo=:OrderNo And SerialNo=(Select Max(GSerialNo) From WWOrderMaterial "
                       "Where OrderNo=:OrderNo And SerialNo=:SerialNo)"),
        &params);
}

// ReserveMaterials goes along as a pointer, so the shared list code can move this order's
// reservation without knowing the outsourcing module.
orders::LineListSetup wwMaterialListSetup()
{
    return orders::materialListOf({"frmWWOrderMaterial", "委外订单物料管理", "SQLWWMaterial", "SQLWWMaterialDetail", "WWOrder",
                                      "WWOrderDetail", "WWOrderMaterial", &ReserveMaterials});
}

} // namespace

void registerModule()
{
    // Repeated or concurrent calls run the block once. Should it throw, call_once leaves the flag
    // unset and the next call starts again from the top.
    static std::once_flag once;
    // Both MRP queries return GoodsNo, DueDate, Qty and OrderNo, and count what is still open: a
    // line of 100 with 30 received gives 70. A line received in full or beyond drops out instead
    // of counting as negative.
    std::call_once(once, [] {
        // Open outsourcing order lines are receipts of their product in the
        // MRP run, due on the order's date (an order names no delivery date).
        mrp::registerSource({QString::fromUtf8("委外订单"), mrp::SourceRole::Receipt, QStringLiteral("ChkWWOrder"),
                             QStringLiteral("Select d.GoodsNo, o.OrderDate As DueDate, "
                                            "IsNull(d.Quantity,0)-IsNull(d.InStoreQty,0) As Qty, o.OrderNo "
                                            "From WWOrderDetail d Join WWOrder o On o.OrderNo=d.OrderNo "
                                            "Where o.CheckFlag=1 And IsNull(o.IsFinish,0)=0 And IsNull(o.StopFlag,0)=0 "
                                            "And IsNull(d.Quantity,0)-IsNull(d.InStoreQty,0)>0")});
        // What the open orders still have to issue is demanded at their
        // line's start (receipts not yet audited: the stock table).
        mrp::registerSource({QString::fromUtf8("委外订单用料"), mrp::SourceRole::Demand, QStringLiteral("ChkWWMaterial"),
                             QStringLiteral("Select m.GoodsNo, IsNull(d.BeginDate,o.OrderDate) As DueDate, "
                                            "IsNull(m.Quantity,0)-IsNull(m.TakeQty,0) As Qty, o.OrderNo "
                                            "From WWOrderMaterial m Join WWOrder o On o.OrderNo=m.OrderNo "
                                            "Left Join WWOrderDetail d On d.OrderNo=m.OrderNo And d.SerialNo=m.GSerialNo "
                                            "Where o.CheckFlag=1 And IsNull(o.IsFinish,0)=0 And IsNull(o.StopFlag,0)=0 "
                                            "And IsNull(m.Quantity,0)-IsNull(m.TakeQty,0)>0")});
        posting::registerStockTable(outsourcingStockTable());
        registerReceiptValue();
        // Used from two sides: the order window names it as its finder, and the receipt picks its
        // source order through it.
        framework::registerFinder({.name = "frmSelectWWOrder", .caption = "选择委外订单", .dataNo = "SQLSelectWWInOrder",
                                   .detailDataNo = "SQLSelectWWInOrderDetail"});
        // The three names are the ones updateWWOrder reads with call.in, so a name changed here
        // has to change there too.
        db::ProcedureRegistry::add(QStringLiteral("P_UpdateWWOrder"),
                                   {{QStringLiteral("OrderNo")}, {QStringLiteral("SerialNo")}, {QStringLiteral("Quantity")}},
                                   updateWWOrder);
        // The order's audit step hands PostOrderReservation the header table's name alone; the
        // line and material tables are named in this registration.
        orders::RegisterOrderReservations(QStringLiteral("WWOrder"), QStringLiteral("WWOrderDetail"),
                                          QStringLiteral("WWOrderMaterial"));
        registerWWOrder();
        registerWWStockDocuments();
        // TfrmWWOrder::btBBClick creates the window under this same name.
        framework::registerDocument<orders::TfrmSCOrderLineList>(QStringLiteral("TfrmWWOrderMaterial"), &wwMaterialListSetup);
        // Payments settle its receipts; its orders write advances.
        posting::registerSettledDocument(posting::Party::Supplier, posting::OutsourcingReceipt,
                                         QStringLiteral("WWInStoreOrder"));
        posting::registerAdvanceSource(posting::Party::Supplier, QStringLiteral("WWOrder"));
        // The production orders' progress procedure keeps its orders' received quantities (SCFlag 1).
        posting::registerProgressTarget(QStringLiteral("P_UpdateSCOrderFinishi"), 1,
                                        {QStringLiteral("WWOrderDetail"), QStringLiteral("InStoreQty"), QStringLiteral("WWOrder"),
                                         QStringLiteral("IsFinish"), QStringLiteral("FinishFlag")});
    });
}

} // namespace outsourcing
