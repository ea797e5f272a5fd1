// P_UpdateJXOrderFinishi on a new account: for each kind of order, progress
// added and taken back with the order's FinishFlag, red quantities, lines
// without a source and an unknown kind.
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

struct Kind {
    int flag;
    QString order, lines, column;
};

class OrderFinish : public ::testing::Test {
protected:
    void SetUp() override { account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')"); }
    void post(const QString& orderNo, int serialNo, double qty, int addFlag, int jxFlag)
    {
        db::Parameters params;
        params.set("OrderNo", orderNo);
        params.set("SerialNo", serialNo);
        params.set("Quantity", qty);
        params.set("AddFlag", addFlag);
        params.set("JXFlag", jxFlag);
        account.connection().execute("Exec P_UpdateJXOrderFinishi :OrderNo,:SerialNo,:Quantity,:AddFlag,:JXFlag", &params);
    }
    testing_support::AccountFixture account;
};

TEST_F(OrderFinish, AddsAndTakesBackProgressAndKeepsTheFinishFlagOfEveryKind)
{
    const std::vector<Kind> kinds = {{0, "JHOrder", "JHOrderDetail", "InStoreQty"},
                                     {1, "JHReOrder", "JHReOrderDetail", "InStoreQty"},
                                     {2, "XSOrder", "XSOrderDetail", "OutStoreQty"},
                                     {3, "XSReOrder", "XSReOrderDetail", "OutStoreQty"},
                                     {4, "SCMPlan", "SCMPlanDetail", "ManuQuantity"}};
    struct Step {
        const char* what;
        int serialNo; double qty; int addFlag;
        double line1, line2; int finished;
    };
    const std::vector<Step> steps = {
        {"first line received in full", 1, 10, 0, 10, 0, 0},
        {"second line received in full finishes the order", 2, 5, 0, 10, 5, 1},
        {"un-audit takes part back and reopens it", 2, 2, 1, 10, 3, 0},
        {"a red copy's negative quantity takes back", 1, -4, 0, 6, 3, 0},
        {"more than ordered finishes it", 1, 4, 0, 10, 3, 0},
        {"the rest", 2, 2.5, 0, 10, 5.5, 1},
        {"a line without a source changes nothing", 0, 99, 0, 10, 5.5, 1},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.order.toStdString());
        account.exec(QStringLiteral("Insert Into %1(OrderNo,FinishFlag) Values('O1',0)").arg(k.order));
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('O1',1,'G1',10)").arg(k.lines));
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('O1',2,'G1',5)").arg(k.lines));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            post(s.serialNo ? "O1" : "", s.serialNo, s.qty, s.addFlag, k.flag);
            auto progress = [&](int serialNo) {
                return account.scalar(QStringLiteral("Select %1 From %2 Where OrderNo='O1' And SerialNo=%3")
                                          .arg(k.column, k.lines).arg(serialNo))
                    .toDouble();
            };
            EXPECT_DOUBLE_EQ(progress(1), s.line1);
            EXPECT_DOUBLE_EQ(progress(2), s.line2);
            EXPECT_EQ(account.scalar(QStringLiteral("Select FinishFlag From %1 Where OrderNo='O1'").arg(k.order)).toInt(),
                      s.finished);
        }
        post("O9", 1, 3, 0, k.flag);   // no such order
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From %1 Where OrderNo='O9'").arg(k.lines)).toInt(), 0);
    }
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
