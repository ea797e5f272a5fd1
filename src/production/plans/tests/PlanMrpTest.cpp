// What the master plans add to the MRP run: an audited plan's open lines are
// planned receipts whose components are demanded at the line's start, and a
// run whose production suggestions a plan took stays approved.
#include "production/bom/tests/BomFixture.h"
#include "production/mrp/MrpRun.h"
#include "production/mrp/MrpSuggestions.h"

#include "platform/db/Connection.h"

#include <gtest/gtest.h>

namespace {

using namespace bomfixture;

TEST(PlanMrp, APlansOpenLinesArePlannedReceiptsOfTheirProduct)
{
    testing_support::AccountFixture account;
    addGoods(account);
    storeBicycle(account, true);
    account.exec("Insert Into SCMPlan(OrderNo,OrderDate,CheckFlag,FinishFlag,StopFlag) Values('MP1','2024-03-30',1,0,0)");
    // Of the 5 frames 2 are produced, so 3 are still open. They are due on 04-10, in time for the
    // demand of 04-20.
    account.exec(QStringLiteral("Insert Into SCMPlanDetail(OrderNo,SerialNo,GoodsNo,Quantity,ManuQuantity,BeginDate,EndDate) "
                                "Values('MP1',1,'%1',5,2,'2024-04-08','2024-04-10')").arg(Frame));
    // A sales order of 4 bicycles at 04-20 needs 4 frames; the plan brings 3.
    account.exec("Insert Into XSOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,StopFlag) "
                 "Values('XS1','2024-03-20','2024-04-20',1,0,0)");
    account.exec(QStringLiteral("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,OutStoreQty) Values('XS1',1,'%1',4,0)")
                     .arg(Bicycle));
    // Both runs work on the same account and the same demand, and differ only in whether plans are
    // taken into account. Each has its own run number, and the queries below filter by it.
    for (const bool planned : {false, true}) {
        SCOPED_TRACE(planned ? "with the plans" : "without the plans");
        const QString run = planned ? QStringLiteral("R2") : QStringLiteral("R1");
        mrp::createRun(account.connection(), run, QDate(2024, 4, 1), QDate(2024, 4, 30), QStringLiteral("Admin"),
                       [planned](const QString& column) {
                           // Answers for each option column whether it is switched on: sales
                           // orders in both runs, plans in the second one, anything else off.
                           return column == QLatin1String("RefSaleOrder") || (planned && column == QLatin1String("RefPlanOrder"));
                       });
        // The 4 bicycles need 4 frames. The plan's 3 open frames cover part of them, so 4 - 3 = 1
        // is suggested.
        EXPECT_DOUBLE_EQ(account.scalar(QStringLiteral("Select Quantity From SCMrpManufacture Where OrderNo='%1' And GoodsCode='BJ01'")
                                            .arg(run)).toDouble(), planned ? 1 : 4);
        // The tubes: 3 per frame suggested, and, with the plan, 3 per planned frame at its start.
        EXPECT_EQ(account.column(QStringLiteral("Select Cast(Quantity As varchar(20)) + ' ' + Convert(varchar(10),FinishDate,120) "
                                                "From SCMrpBuy Where OrderNo='%1' And GoodsCode='YL01' Order By SerialNo").arg(run)),
                  (planned ? QStringList{"9.0000 2024-04-08", "3.0000 2024-04-20"} : QStringList{"12.0000 2024-04-20"}));
    }
}

TEST(PlanMrp, ARunWhoseSuggestionsAPlanTookStaysApproved)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','G1','G1')");
    account.exec("Insert Into SCMrp(OrderNo,MrpSCCheckFlag) Values('R1',1)");
    account.exec("Insert Into SCMPlan(OrderNo,CheckFlag) Values('MP1',0)");
    // The line's RelatedOrderNo ties the plan to the run. The plan itself is not audited, so a
    // draft is enough to hold the run.
    account.exec("Insert Into SCMPlanDetail(OrderNo,SerialNo,GoodsNo,Quantity,RelatedOrderNo,RelatedSerialNo) Values('MP1',1,'G1',3,'R1',1)");
    const mrp::SuggestionKind& production = *mrp::suggestionKindOfForm(QStringLiteral("TfrmMrpSC"));
    // The result is the refusal text, and an empty text means the approval was withdrawn.
    EXPECT_EQ(mrp::unapproveSuggestions(account.connection(), production, QStringLiteral("R1")),
              QStringLiteral("该单已生成主生产计划单，不能反审核。"));
    EXPECT_EQ(account.scalar("Select MrpSCCheckFlag From SCMrp").toInt(), 1);
    // Only the lines are deleted. The plan's head stays, which shows that the run is held by lines
    // and not by the plan as such.
    account.exec("Delete From SCMPlanDetail");
    EXPECT_EQ(mrp::unapproveSuggestions(account.connection(), production, QStringLiteral("R1")), QString());
}

} // namespace
