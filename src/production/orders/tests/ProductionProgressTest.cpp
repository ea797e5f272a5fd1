// The production order's procedures on a new account: the transfer state
// recomputed from the routing steps, the material issued. (The received
// quantities of production and outsourcing order lines are tested with the
// outsourcing orders, which register theirs with the same procedure.)
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

// A new fixture object is built for each test, so no rows pass from one test to the next. The
// tests write order rows with plain Inserts, execute a stored procedure and read the changed
// columns back.
class ProductionProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
        account.exec("Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName) Values('P1','P1','P1')");
    }
    // The queries passed in have no Where, so the table read must hold a single row.
    double value(const QString& sql) { return account.scalar(sql).toDouble(); }
    testing_support::AccountFixture account;
};

// The flags follow from two quantities against the ordered 10: HasCanMove once the first step
// received anything, HasMoveTake once it received 10, HasMoveFinish once the last step passed on
// 10. So 10 received and 6 passed on gives 1, 1, 0.
TEST_F(ProductionProgress, TransferStateFollowsTheStepsWhateverTheCall)
{
    account.exec("Insert Into SCOrder(OrderNo) Values('O1')");
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('O1',1,'G1',10)");
    // Step 2 goes in before step 1, so insertion order does not tell the first step from the last.
    account.exec("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,PrcessSerial,ProcessNo) Values('O1','O1-1-2',1,2,'P1')");
    account.exec("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,PrcessSerial,ProcessNo) Values('O1','O1-1-1',1,1,'P1')");
    struct Case { const char* what; double firstReceived, lastMoved; int moveType; int canMove, moveTake, moveFinish; };
    const std::vector<Case> cases = {
        {"nothing received", 0, 0, 1, 0, 0, 0},
        {"a start received part", 4, 0, 1, 1, 0, 0},
        {"all received", 10, 0, 1, 1, 1, 0},
        {"the last step passed all on", 10, 10, 3, 1, 1, 1},
        {"a delivery taken back (the same call)", 10, 6, 3, 1, 1, 0},
        {"a start taken back", 0, 0, 1, 0, 0, 0},
        {"a work report", 10, 10, 2, 1, 1, 1},
    };
    // The cases share the same rows, so flags set by one case must be cleared again by a later one
    // with smaller quantities.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=%1 Where AutoOrderNo='O1-1-1'").arg(c.firstReceived));
        account.exec(QStringLiteral("Update SCOrderProcess Set HasMoveQty=%1 Where AutoOrderNo='O1-1-2'").arg(c.lastMoved));
        account.exec(QStringLiteral("Exec P_UpdteSCORderDetailMove %1 ,'O1-1-2' ").arg(c.moveType));
        EXPECT_EQ(value("Select HasCanMove From SCOrderDetail"), c.canMove);
        EXPECT_EQ(value("Select HasMoveTake From SCOrderDetail"), c.moveTake);
        EXPECT_EQ(value("Select HasMoveFinish From SCOrderDetail"), c.moveFinish);
    }
    // A step number that matches no row is passed over quietly, while move type 4 is an error even
    // for an existing step.
    EXPECT_NO_THROW(account.exec("Exec P_UpdteSCORderDetailMove 1,'O9-1-1'"));
    EXPECT_THROW(account.exec("Exec P_UpdteSCORderDetailMove 4,'O1-1-1'"), db::Error);
}

TEST_F(ProductionProgress, MaterialIssuedAddsToTheMaterialRow)
{
    account.exec("Insert Into SCOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,GoodsNo,Quantity) Values('O1','O1-1-1',1,1,'G1',8)");
    // The quantities are signed and add up over the calls: 0 + 5 = 5, 5 + 2.5 = 7.5, 7.5 - 7.5 =
    // 0.
    for (const auto& [qty, after] : std::vector<std::pair<double, double>>{{5, 5}, {2.5, 7.5}, {-7.5, 0}}) {
        account.exec(QStringLiteral("Exec UpdateSCOrder 'O1',1,%1").arg(qty));
        EXPECT_DOUBLE_EQ(value("Select TakeQty From SCOrderMaterial"), after);
    }
    EXPECT_NO_THROW(account.exec("Exec UpdateSCOrder 'M1',1,3"));   // a manufacture order's number
    EXPECT_DOUBLE_EQ(value("Select TakeQty From SCOrderMaterial"), 0);
}

} // namespace
