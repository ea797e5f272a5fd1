#include "production/integration/IntegrationModule.h"

#include "forms/registry/FormRegistry.h"
#include "production/integration/SCSOmrpBala.h"
#include "production/mrp/RequirementBalance.h"

#include <mutex>

namespace integration {

void registerModule()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The requirement balance counts every open master plan, approved or
        // not, as the receipt of what its lines still have to make; a line of
        // an integration ends the day after the demand it meets.
        mrp::registerBalanceSource({QString::fromUtf8("主生产计划"), mrp::SourceRole::Receipt, QStringLiteral("RefPlanOrder"),
                                    QStringLiteral("Select d.GoodsNo, Case When IsNull(o.IsZhengHe,0)=1 Then DateAdd(day,-1,d.EndDate) "
                                                   "Else d.EndDate End As DueDate, "
                                                   "IsNull(d.Quantity,0)-IsNull(d.ManuQuantity,0) As Qty, o.OrderNo "
                                                   "From SCMPlanDetail d Join SCMPlan o On o.OrderNo=d.OrderNo "
                                                   "Where IsNull(o.FinishFlag,0)=0 And IsNull(o.StopFlag,0)=0 "
                                                   "And IsNull(d.Quantity,0)-IsNull(d.ManuQuantity,0)>0")});
    });
    forms::registerForm<TfrmSCSOmrpBala>();
}

} // namespace integration
