// P_UpdateManuFinishi on a new account: material issued and returned on a
// manufacture order line, its FinishFlag, and numbers of other orders.
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

// The cases share one order line and run in sequence, so each expected quantity is the running
// total and reordering them breaks the test. From 0: +4 is 4, +2 is 6, -1.5 is 4.5, -4.5 is 0, and
// the last two leave it there.
TEST(ManuFinish, IssuesAndReturnsMoveTheTakenQuantity)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
    account.exec("Insert Into SCManuOrder(OrderNo) Values('M1')");
    // The ordered 6 is the threshold: FinishFlag turns 1 when the taken quantity reaches it and
    // falls back to 0 at 4.5.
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
        // The serial is 1 in every case, so only the order number decides whether the line is
        // found.
        account.exec(QStringLiteral("Exec P_UpdateManuFinishi '%1',1,%2,%3").arg(c.orderNo).arg(c.qty).arg(c.addFlag));
        EXPECT_DOUBLE_EQ(account.scalar("Select TakeQuantity From SCManuOrderDetail").toDouble(), c.taken);
        EXPECT_EQ(account.scalar("Select FinishFlag From SCManuOrder").toInt(), c.finished);
    }
}

// Checks the path from a material row through its GSerialNo to the order line. Here too the totals
// build up from case to case on the same rows, so the order of the cases matters.
TEST(ManuFinish, IssuesAgainstProductionOrderMaterialKeepTheLineHasTake)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
    account.exec("Insert Into SCOrder(OrderNo) Values('SC1')");
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('SC1',1,'G1',10)");
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('SC1',2,'G1',5)");
    // material rows numbered over the whole order: 1-2 belong to line 1, 3 to line 2
    for (const char* row : {"'SC1-1-1',1,1", "'SC1-1-2',1,2", "'SC1-2-3',2,3"})
        account.exec(QStringLiteral("Insert Into SCOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,GoodsNo,Quantity) "
                                    "Values('SC1',%1,'G1',20)").arg(QString::fromLatin1(row)));
    // line1 and line2 are the HasTake totals expected after the case; both are read every time, so
    // a quantity landing on the wrong line shows up.
    struct Case { const char* what; QString orderNo; int serialNo; double qty; int addFlag; double line1, line2; };
    const std::vector<Case> cases = {
        {"an issue of line 2's material", "SC1", 3, 4, 0, 0, 4},
        {"issues of both materials of line 1", "SC1", 1, 2, 0, 2, 4},
        {"the other material of line 1", "SC1", 2, 3, 0, 5, 4},
        {"a return", "SC1", 2, 3, 1, 2, 4},
        {"a red issue", "SC1", 3, -4, 0, 2, 0},
        {"un-audit of the first issue", "SC1", 1, 2, 1, 0, 0},
        {"a material row the order lacks", "SC1", 9, 3, 0, 0, 0},
        {"another order's number", "SC2", 1, 3, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.exec(QStringLiteral("Exec P_UpdateManuFinishi '%1',%2,%3,%4").arg(c.orderNo).arg(c.serialNo).arg(c.qty).arg(c.addFlag));
        EXPECT_DOUBLE_EQ(account.scalar("Select HasTake From SCOrderDetail Where SerialNo=1").toDouble(), c.line1);
        EXPECT_DOUBLE_EQ(account.scalar("Select HasTake From SCOrderDetail Where SerialNo=2").toDouble(), c.line2);
    }
}
