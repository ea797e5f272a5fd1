// A master plan keeps its lines' produced quantities through the trade
// orders' progress procedure P_UpdateJXOrderFinishi (JXFlag 4).
#include "support/OrderProgressCheck.h"

#include <gtest/gtest.h>

TEST(PlanProgress, AddsAndTakesBackProgressAndKeepsTheFinishFlag)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
    testing_support::expectOrderProgress(account, {{4, "SCMPlan", "SCMPlanDetail", "ManuQuantity"}});
}
