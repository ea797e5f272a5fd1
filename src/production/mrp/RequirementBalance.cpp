/*
 * Computes the requirement balance of one goods and answers the period sums read from it.
 * BalanceOneGoods gathers stock, demand and receipts as events, nets them into shortfalls, then
 * replaces the goods' fresh rows in SCMrpPlanBala. Modules add their sources through
 * registerBalanceSource before a balance is computed. P_SrpOneGoods starts the computation, and
 * P_GetTSStoreQty sums the rows by InOutFlag and OrderName, so the names written here and those in
 * its query have to agree.
 */
#include "production/mrp/RequirementBalance.h"

#include "common/ProcessValues.h"
#include "common/ServerAccess.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"
#include "production/mrp/MrpNetting.h"

#include <cmath>
#include <mutex>

namespace mrp {

namespace {

// P_GetTSStoreQty tells order demand from other demand by this same text.
const QString salesOrderKind = QString::fromUtf8("销售订单");

// The open lines of the goods in the sales orders being integrated and in
// those a plan took already.
const QString integratedSales =
    QStringLiteral("Select d.GoodsNo, IsNull(o.DeliveryDate,o.OrderDate) As DueDate, "
                   "IsNull(d.Quantity,0)-IsNull(d.OutStoreQty,0) As Qty, o.OrderNo "
                   "From XSOrderDetail d Join XSOrder o On o.OrderNo=d.OrderNo "
                   "Where (o.OrderNo In (Select OrderNo From #TempMRPGoods) "
                   "Or (IsNull(o.PlanFlag,0)=1 And o.CheckFlag=1 And IsNull(o.FinishFlag,0)=0 And IsNull(o.StopFlag,0)=0)) "
                   "And o.OrderNo Not In (Select OrderNo From SCMrpOrder_Temp) "
                   "And IsNull(d.Quantity,0)-IsNull(d.OutStoreQty,0)>0");

// The static list is built on the first call, so sources can be registered whatever order the
// modules start in.
std::vector<Source>& balanceSources()
{
    static std::vector<Source> list;
    return list;
}

} // namespace

// The statement for the sales lines reads #TempMRPGoods, so the caller must have created that
// table on this same connection. The netting is done before the old rows are deleted.
void BalanceOneGoods(db::Connection& connection, const QString& goodsNo, const Switches& sw)
{
    const QDate today = common::GetServerTime(connection).date();
    const QDate last(9999, 12, 31);
    const auto known = [&](const QString& no) { return no == goodsNo; };
    // The sales demand is the integration's own, and the balance's own
    // sources stand in for the run's under their switches.
    auto events = loadEvents(connection, today, last, sw, known, [](const Source& s) {
        // The run's own sales sources are left out because integratedSales brings the sales
        // demand; loading both could count an order twice.
        if (s.sw.compare(QLatin1String("RefSaleOrder"), Qt::CaseInsensitive) == 0
            || s.sw.compare(QLatin1String("ChkSaleORder"), Qt::CaseInsensitive) == 0)
            return false;
        for (const Source& own : balanceSources())
            if (own.sw.compare(s.sw, Qt::CaseInsensitive) == 0)
                return false;
        return true;
    });
    appendEvents(connection, {salesOrderKind, SourceRole::Demand, QString(), integratedSales}, today, last, known, events);
    for (const Source& own : balanceSources())
        appendEvents(connection, own, today, last, known, events);
    std::vector<Event>& list = events[goodsNo];
    db::Parameters goods;
    goods.set(QStringLiteral("GoodsNo"), goodsNo);
    const std::vector<Shortfall> shortfalls = net(list);

    // Confirmed balances (IsZhengHe 1) stay; a null flag counts as fresh and is deleted too.
    connection.execute(QStringLiteral("Delete From SCMrpPlanBala Where GoodsNo=:GoodsNo And IsNull(IsZhengHe,0)=0"), &goods);
    const QString insert = QStringLiteral("Insert Into SCMrpPlanBala(GoodsNo,OrderName,OrderNo,WorkDate,Quantity,InOutFlag,IsZhengHe,IsSafe) "
                                          "Values(:GoodsNo,:OrderName,:OrderNo,:WorkDate,:Quantity,:InOutFlag,0,:IsSafe)");
    const auto write = [&](const QString& name, const QString& orderNo, const QDate& date, double quantity, int inOut) {
        db::Parameters row = goods;
        row.set(QStringLiteral("OrderName"), name);
        row.set(QStringLiteral("OrderNo"), orderNo);
        row.set(QStringLiteral("WorkDate"), date);
        row.set(QStringLiteral("Quantity"), quantity);
        row.set(QStringLiteral("InOutFlag"), inOut);
        row.set(QStringLiteral("IsSafe"), sw(QStringLiteral("ChkSafeStock")) ? 1 : 0);
        connection.execute(insert, &row);
    };
    // All stock goes into one opening row, written even when the sum is 0, because the projection
    // takes its plan date from that row.
    double stock = 0;
    for (const Event& e : list)
        if (e.role == SourceRole::Stock)
            stock += e.in;
    write(QString::fromUtf8("当前库存"), QString(), today, stock, 0);
    // Each document on its own date (an overdue one before today); what is
    // held back (safety stock) only shapes the suggestions.
    for (const Event& e : list) {
        if (e.role == SourceRole::Stock || e.role == SourceRole::Allocation)
            continue;
        // The sign picks the direction and the amount is stored positive: in 0 and out 30 gives
        // -30, written as quantity 30 with flag 1, while in 20 and out 0 is written as 20 with
        // flag 0.
        const double quantity = e.in - e.out;
        write(e.kind, e.sourceNo, e.own.isValid() ? e.own : e.date, std::abs(quantity), quantity >= 0 ? 0 : 1);
    }
    // A suggestion is stored as incoming on its due date; only its name keeps it apart from the
    // planned receipts.
    for (const Shortfall& s : shortfalls)
        write(QString::fromUtf8("建议生产"), QString(), s.due, s.quantity, 0);
}

// The first source of a kind wins and later ones are ignored, so registering the same source again
// does no harm.
void registerBalanceSource(const Source& source)
{
    for (const Source& s : balanceSources())
        if (s.kind == source.kind)
            return;
    balanceSources().push_back(source);
}

// Repeated calls register the procedures once. P_SrpOneGoods leaves the balance alone when
// blnUpPlanBala is 0, and otherwise reads the MRP switches anew for each call.
void registerBalanceProcedures()
{
    static std::once_flag once;
    std::call_once(once, [] {
    db::ProcedureRegistry::add(QStringLiteral("P_SrpOneGoods"),
                               {{QStringLiteral("GoodsNo")}, {QStringLiteral("OrderNo")}, {QStringLiteral("blnUpPlanBala")},
                                {QStringLiteral("blnUpMrpFac")}, {QStringLiteral("SuggestDate")}, {QStringLiteral("FinishDate")}},
                               [](db::ProcedureCall& call) {
                                   // The balance covers every open date; the order's dates bound nothing.
                                   if (call.in("blnUpPlanBala").toInt() != 0)
                                       BalanceOneGoods(call.connection(), call.in("GoodsNo").toString(),
                                                       common::ReadMrpSwitches(call.connection()));
                               });
    // The four sums of a kind of balance within a period, both days included.
    db::ProcedureRegistry::add(
        QStringLiteral("P_GetTSStoreQty"),
        {{QStringLiteral("GoodsNo")}, {QStringLiteral("BeginDate")}, {QStringLiteral("EndDate")}, {QStringLiteral("IsZhengHe")}},
        [](db::ProcedureCall& call) {
            db::Parameters p;
            p.set(QStringLiteral("GoodsNo"), call.in("GoodsNo").toString());
            p.set(QStringLiteral("BeginDate"), call.in("BeginDate"));
            p.set(QStringLiteral("EndDate"), call.in("EndDate"));
            p.set(QStringLiteral("IsZhengHe"), call.in("IsZhengHe").toInt());
            // Without grouping the query returns exactly one row, and IsNull turns an empty period
            // into four zeros. DateDiff counts days: a row on the end day gives 0 and is included,
            // one a day later gives -1 and is not. Opening stock is kept out of the receipts
            // because the projection already starts from it and would count it twice.
            call.returnQueryRows(
                QString::fromUtf8(
                    "Select IsNull(Sum(Case When InOutFlag=1 And OrderName='销售订单' Then Quantity Else 0 End),0) As OrderNeedQty, "
                    "IsNull(Sum(Case When InOutFlag=1 And OrderName<>'销售订单' Then Quantity Else 0 End),0) As OtherNeedQty, "
                    "IsNull(Sum(Case When InOutFlag=0 And OrderName Not In ('建议生产','当前库存','期初库存') Then Quantity Else 0 End),0) "
                    "As PlanReciveQty, "
                    "IsNull(Sum(Case When OrderName='建议生产' Then Quantity Else 0 End),0) As SCQty "
                    "From SCMrpPlanBala Where GoodsNo=:GoodsNo And IsNull(IsZhengHe,0)=:IsZhengHe "
                    "And DateDiff(day,WorkDate,:BeginDate)<=0 And DateDiff(day,WorkDate,:EndDate)>=0"),
                &p);
        });
    });
}

} // namespace mrp
