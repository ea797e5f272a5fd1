// The sales orders and returns keep their shipped quantities through the
// trade orders' progress procedure P_UpdateJXOrderFinishi (JXFlag 2 and 3).
#include "support/OrderProgressCheck.h"

#include <gtest/gtest.h>

TEST(SalesOrderFinish, AddsAndTakesBackProgressAndKeepsTheFinishFlag)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
    testing_support::expectOrderProgress(account, {{2, "XSOrder", "XSOrderDetail", "OutStoreQty"},
                                                   {3, "XSReOrder", "XSReOrderDetail", "OutStoreQty"}});
}
