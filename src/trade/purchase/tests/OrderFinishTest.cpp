// P_UpdateJXOrderFinishi on a new account: for the purchase orders and
// returns, progress added and taken back with the order's FinishFlag, red
// quantities, lines without a source; an unknown kind.
#include "support/OrderProgressCheck.h"

#include <gtest/gtest.h>

namespace {

class OrderFinish : public ::testing::Test {
protected:
    void SetUp() override { account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')"); }
    void post(const QString& orderNo, int serialNo, double qty, int addFlag, int jxFlag)
    {
        testing_support::postOrderProgress(account, orderNo, serialNo, qty, addFlag, jxFlag);
    }
    testing_support::AccountFixture account;
};

TEST_F(OrderFinish, AddsAndTakesBackProgressAndKeepsTheFinishFlagOfEveryKind)
{
    testing_support::expectOrderProgress(account, {{0, "JHOrder", "JHOrderDetail", "InStoreQty"},
                                                   {1, "JHReOrder", "JHReOrderDetail", "InStoreQty"}});
}

TEST_F(OrderFinish, RefusesAnUnknownKindNamingIt)
{
    try {
        post("O1", 1, 1, 0, 5);
        ADD_FAILURE() << "accepted";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), db::ErrorCode::BadArgument);
        EXPECT_TRUE(e.message().contains("JXFlag 5")) << e.message().toStdString();
    }
}

} // namespace
