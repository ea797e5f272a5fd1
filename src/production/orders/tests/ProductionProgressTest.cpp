// The production order's procedures on a new account: received quantities of
// production and outsourcing order lines with their finish flags, the
// transfer state recomputed from the routing steps, the material issued.
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

class ProductionProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
        account.exec("Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName) Values('P1','P1','P1')");
    }
    double value(const QString& sql) { return account.scalar(sql).toDouble(); }
    testing_support::AccountFixture account;
};

TEST_F(ProductionProgress, ReceivedQuantityKeepsLineAndOrderFinished)
{
    struct Kind { int flag; QString order, lines; };
    struct Step { const char* what; int serialNo; double qty; int addFlag; double line1; int lineFinished; int orderFinished; };
    const std::vector<Step> steps = {
        {"part of the first line", 1, 4, 0, 4, 0, 0},
        {"the first line in full: the second is still open", 1, 6, 0, 10, 1, 0},
        {"the second line finishes the order", 2, 2, 0, 10, 1, 1},
        {"un-audit of the first reopens both", 1, 6, 1, 4, 0, 0},
        {"a red copy's negative quantity", 1, -4, 0, 0, 0, 0},
        {"an empty source changes nothing", 0, 5, 0, 0, 0, 0},
    };
    for (const Kind& k : std::vector<Kind>{{0, "SCOrder", "SCOrderDetail"}, {1, "WWOrder", "WWOrderDetail"}}) {
        SCOPED_TRACE(k.order.toStdString());
        account.exec(QStringLiteral("Insert Into %1(OrderNo) Values('O1')").arg(k.order));
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('O1',1,'G1',10)").arg(k.lines));
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('O1',2,'G1',2)").arg(k.lines));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            account.exec(QStringLiteral("Exec P_UpdateSCOrderFinishi '%1',%2,%3,%4,%5")
                             .arg(s.serialNo ? "O1" : "").arg(s.serialNo).arg(s.qty).arg(s.addFlag).arg(k.flag));
            EXPECT_DOUBLE_EQ(value(QStringLiteral("Select InStoreQty From %1 Where SerialNo=1").arg(k.lines)), s.line1);
            EXPECT_EQ(value(QStringLiteral("Select FinishFlag From %1 Where SerialNo=1").arg(k.lines)), s.lineFinished);
            EXPECT_EQ(value(QStringLiteral("Select IsFinish From %1").arg(k.order)), s.orderFinished);
        }
    }
    EXPECT_THROW(account.exec("Exec P_UpdateSCOrderFinishi 'O1',1,1,0,2"), db::Error);
}

TEST_F(ProductionProgress, TransferStateFollowsTheStepsWhateverTheCall)
{
    account.exec("Insert Into SCOrder(OrderNo) Values('O1')");
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('O1',1,'G1',10)");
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        account.exec(QStringLiteral("Update SCOrderProcess Set ReciveQty=%1 Where AutoOrderNo='O1-1-1'").arg(c.firstReceived));
        account.exec(QStringLiteral("Update SCOrderProcess Set HasMoveQty=%1 Where AutoOrderNo='O1-1-2'").arg(c.lastMoved));
        account.exec(QStringLiteral("Exec P_UpdteSCORderDetailMove %1 ,'O1-1-2' ").arg(c.moveType));
        EXPECT_EQ(value("Select HasCanMove From SCOrderDetail"), c.canMove);
        EXPECT_EQ(value("Select HasMoveTake From SCOrderDetail"), c.moveTake);
        EXPECT_EQ(value("Select HasMoveFinish From SCOrderDetail"), c.moveFinish);
    }
    EXPECT_NO_THROW(account.exec("Exec P_UpdteSCORderDetailMove 1,'O9-1-1'"));
    EXPECT_THROW(account.exec("Exec P_UpdteSCORderDetailMove 4,'O1-1-1'"), db::Error);
}

TEST_F(ProductionProgress, MaterialIssuedAddsToTheMaterialRow)
{
    account.exec("Insert Into SCOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,GoodsNo,Quantity) Values('O1','O1-1-1',1,1,'G1',8)");
    for (const auto& [qty, after] : std::vector<std::pair<double, double>>{{5, 5}, {2.5, 7.5}, {-7.5, 0}}) {
        account.exec(QStringLiteral("Exec UpdateSCOrder 'O1',1,%1").arg(qty));
        EXPECT_DOUBLE_EQ(value("Select TakeQty From SCOrderMaterial"), after);
    }
    EXPECT_NO_THROW(account.exec("Exec UpdateSCOrder 'M1',1,3"));   // a manufacture order's number
    EXPECT_DOUBLE_EQ(value("Select TakeQty From SCOrderMaterial"), 0);
}

} // namespace
