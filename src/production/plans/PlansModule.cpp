#include "production/plans/PlansModule.h"

#include "framework/posting/OrderProgress.h"
#include "production/plans/AutoCreatePlan.h"
#include "production/plans/SCMPlan.h"
#include "framework/posting/UnauditGuards.h"
#include "platform/db/Rows.h"
#include "production/mrp/MrpRun.h"

namespace plans {

void registerModule()
{
    posting::registerProgressTarget(QStringLiteral("P_UpdateJXOrderFinishi"), 4,
                                    {QStringLiteral("SCMPlanDetail"), QStringLiteral("ManuQuantity"), QStringLiteral("SCMPlan"),
                                     QStringLiteral("FinishFlag")});
    registerSCMPlan();
    registerAutoCreatePlan();
    // Audited plan lines not yet in production are planned receipts of their
    // product, whose components the MRP run demands at the line's start.
    mrp::registerSource({QString::fromUtf8("主生产计划"), mrp::SourceRole::PlannedReceipt, QStringLiteral("RefPlanOrder"),
                         QStringLiteral("Select d.GoodsNo, IsNull(d.EndDate,o.OrderDate) As DueDate, "
                                        "IsNull(d.Quantity,0)-IsNull(d.ManuQuantity,0) As Qty, o.OrderNo, d.BeginDate "
                                        "From SCMPlanDetail d Join SCMPlan o On o.OrderNo=d.OrderNo "
                                        "Where o.CheckFlag=1 And IsNull(o.FinishFlag,0)=0 And IsNull(o.StopFlag,0)=0 "
                                        "And IsNull(d.Quantity,0)-IsNull(d.ManuQuantity,0)>0")});
    // A run whose production suggestions a plan took (选单 records the run on
    // the plan's lines) keeps them approved.
    posting::registerUnauditGuard(QStringLiteral("SCMrpManufacture"), [](db::Connection& connection, const QString& runNo) {
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), runNo);
        const auto r = db::query(connection,
                                 QStringLiteral("Select Top 1 OrderNo From SCMPlanDetail Where RelatedOrderNo=:OrderNo"), &p);
        return r && !r->rows.empty() ? QString::fromUtf8("该单已生成主生产计划单，不能反审核。") : QString();
    });
}

} // namespace plans
