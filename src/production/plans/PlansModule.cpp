#include "production/plans/PlansModule.h"

#include "framework/posting/OrderProgress.h"
#include "production/plans/SCMPlan.h"

namespace plans {

void registerModule()
{
    posting::registerProgressTarget(QStringLiteral("P_UpdateJXOrderFinishi"), 4,
                                    {QStringLiteral("SCMPlanDetail"), QStringLiteral("ManuQuantity"), QStringLiteral("SCMPlan"),
                                     QStringLiteral("FinishFlag")});
    registerSCMPlan();
}

} // namespace plans
