// P_UpdateManuFinishi on a new account: material issued and returned on a
// manufacture order line, its FinishFlag, and numbers of other orders.
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

TEST(ManuFinish, IssuesAndReturnsMoveTheTakenQuantity)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
    account.exec("Insert Into SCManuOrder(OrderNo) Values('M1')");
    account.exec("Insert Into SCManuOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('M1',1,'G1',6)");
    struct Case { const char* what; QString orderNo; double qty; int addFlag; double taken; int finished; };
    const std::vector<Case> cases = {
        {"an issue", "M1", 4, 0, 4, 0},
        {"an issue of the rest finishes the order", "M1", 2, 0, 6, 1},
        {"a return", "M1", 1.5, 1, 4.5, 0},
        {"a red issue", "M1", -4.5, 0, 0, 0},
        {"a production order's number changes nothing", "SC1", 3, 0, 0, 0},
        {"no source changes nothing", "", 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.exec(QStringLiteral("Exec P_UpdateManuFinishi '%1',1,%2,%3").arg(c.orderNo).arg(c.qty).arg(c.addFlag));
        EXPECT_DOUBLE_EQ(account.scalar("Select TakeQuantity From SCManuOrderDetail").toDouble(), c.taken);
        EXPECT_EQ(account.scalar("Select FinishFlag From SCManuOrder").toInt(), c.finished);
    }
}
