// P_UpdateSCOrderFinishi on a new account: received quantities of production
// order lines (SCFlag 0) and of outsourcing order lines (SCFlag 1, the target
// the outsourcing module registers) with their finish flags.
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

// Plays one scripted series of receipts against a two-line order, first in the production tables
// and then in the outsourcing tables, and reads the stored figures back after each call. The steps
// share the order's rows, so every expected value is a running total and depends on the steps
// before it.
class ProductionProgress : public ::testing::Test {
protected:
    void SetUp() override { account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')"); }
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
            // SerialNo alone finds the row because O1 is the only order inserted.
            EXPECT_DOUBLE_EQ(value(QStringLiteral("Select InStoreQty From %1 Where SerialNo=1").arg(k.lines)), s.line1);
            EXPECT_EQ(value(QStringLiteral("Select FinishFlag From %1 Where SerialNo=1").arg(k.lines)), s.lineFinished);
            EXPECT_EQ(value(QStringLiteral("Select IsFinish From %1").arg(k.order)), s.orderFinished);
        }
    }
    // Flag 2 is neither kind of order, and the call must fail with an error.
    EXPECT_THROW(account.exec("Exec P_UpdateSCOrderFinishi 'O1',1,1,0,2"), db::Error);
}

} // namespace
