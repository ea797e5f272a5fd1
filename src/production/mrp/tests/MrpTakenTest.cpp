// P_UpMrpBuy on a new account: suggestion lines of each kind taken and given
// back, with the line's and the run's finish flags, and an unknown kind.
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

TEST(MrpTaken, SuggestionsTakenAndGivenBackKeepTheRunsFlags)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
    account.exec("Insert Into SCMrp(OrderNo) Values('R1')");
    // The number goes to P_UpMrpBuy as its last argument and decides which line table and which
    // finish flag of SCMrp the call changes.
    struct Kind { int kind; QString lines, flag; };
    struct Step { const char* what; int serialNo; double qty; int addFlag; double taken; int lineFinished; int runFinished; };
    const std::vector<Step> steps = {
        {"the first line ordered", 1, 3, 0, 3, 1, 0},
        {"the second line ordered finishes the kind", 2, 1, 0, 3, 1, 1},
        {"the first given back", 1, 3, 1, 0, 0, 0},
        {"taken again", 1, 3, 0, 3, 1, 1},
    };
    for (const Kind& k : std::vector<Kind>{{0, "SCMrpBuy", "CGFinishFlag"}, {1, "SCMrpWW", "WWFinishFlag"},
                                           {2, "SCMrpManufacture", "SCFinishFlag"}}) {
        SCOPED_TRACE(k.lines.toStdString());
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('R1',1,'G1',3)").arg(k.lines));
        account.exec(QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,Quantity) Values('R1',2,'G1',1)").arg(k.lines));
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            account.exec(QStringLiteral("Exec P_UpMrpBuy 'R1',%1,%2,%3,%4").arg(s.serialNo).arg(s.qty).arg(s.addFlag).arg(k.kind));
            EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select OrderQty From %1 Where SerialNo=1").arg(k.lines)).toDouble(), s.taken);
            EXPECT_EQ(account.scalar(QStringLiteral("Select FinishFlag From %1 Where SerialNo=1").arg(k.lines)).toInt(), s.lineFinished);
            EXPECT_EQ(account.scalar(QStringLiteral("Select %1 From SCMrp").arg(k.flag)).toInt(), s.runFinished);
        }
    }
    // An empty order number passes without an error, whereas a kind outside 0 to 2 raises one.
    EXPECT_NO_THROW(account.exec("Exec P_UpMrpBuy '',0,3,0,0"));
    EXPECT_THROW(account.exec("Exec P_UpMrpBuy 'R1',1,3,0,3"), db::Error);
}
