#pragma once
// Master plans: the trade orders' progress procedure P_UpdateJXOrderFinishi
// keeps the produced quantity of their lines (JXFlag 4,
// SCMPlanDetail.ManuQuantity) with the plan's FinishFlag.

namespace plans {

void registerModule();

} // namespace plans
