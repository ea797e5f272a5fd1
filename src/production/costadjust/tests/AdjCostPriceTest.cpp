// The recalculation dialog opened by its class name on a real account: only
// an administrator gets the question, Yes recalculates in one transaction,
// No changes nothing, and a failure rolls every cost back and says why.

#include "common/ProcessValues.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>

using forms::TfrmRootDialog;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

// Compared whole with the text the dialog shows, so a change of wording there must be made here
// too.
const QString Question = QStringLiteral("重算成本后将更新为最新成本，旧成本将无法恢复！是否需要重算？");

// Each test starts from goods M1 at cost 1 with a sale carried at that cost, so a recalculation
// that ran and one that did not leave different numbers.
struct AdjCostPriceTest : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;

    void SetUp() override
    {
        // The receipt of 10 at 8 is dated before the sale of 4, and neither document has a
        // CheckDate, so the dates alone put the receipt first. The sale's line and total both
        // start at 4 x 1 = 4. User op2 gets a right row but SystemFlag 0, so a refusal comes from
        // not being an administrator.
        account.exec({
            "Insert Into JBUser(UserNo,UserCode,UserName,SystemFlag) Values('002','op2','张三',0)",
            "Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000226','001')",
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','原料仓')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('M1','M1','钢板',1)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('JH1','2024-01-10','S1',1,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH1',1,'M1',10,8)",
            "Insert Into CKXSCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CKAmount) Values('XS1','2024-01-15','S1',1,1,4)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) Values('XS1',1,'M1',4,1,4)",
        });
    }

    // Opens the dialog, scripts the answers and clicks 开始重算.
    void start(const std::function<void()>& answers, const QString& screenshot = {})
    {
        testing_support::runModalFormByName(script, QStringLiteral("TfrmAdjCostPrice"), [&](TfrmRootDialog& form) {
            if (!screenshot.isEmpty())
                testing_support::saveScreenshot(&form, screenshot);
            // Queued before the click, because the message boxes open while click() is still
            // running and need their answers ready.
            answers();
            form.findChild<QPushButton*>(QStringLiteral("suiButton1"))->click();
            EXPECT_TRUE(form.isVisible());   // the dialog stays open
        });
        // Fails when a scripted message never appeared, which the other checks of a run that
        // changes nothing could miss.
        EXPECT_TRUE(script.allUsed());
    }
    // The goods' cost, the sales line's and the stock-out's.
    std::vector<double> costs()
    {
        // Compared exactly by the tests, which works because the amounts are whole numbers.
        return {account.scalar("Select CostPrice From JBGoods Where GoodsNo='M1'").toDouble(),
                account.scalar("Select CKAmount From CKXSCheckDetail Where OrderNo='XS1'").toDouble(),
                account.scalar("Select CKAmount From CKXSCheck Where OrderNo='XS1'").toDouble()};
    }
};

} // namespace

TEST_F(AdjCostPriceTest, AnAdministratorRecalculatesAfterTheQuestion)
{
    start([&] {
        script.answer(ui::Answer::Yes, Question);
        script.answer(ui::Answer::Ok, QStringLiteral("重算完成!"));
    }, QStringLiteral("frmAdjCostPrice"));
    // 10 at 8 come into an empty stock, so M1 costs 8; the line becomes 4 x 8 = 32, and so does
    // the total of its one-line document.
    EXPECT_EQ(costs(), (std::vector<double>{8, 32, 32}));
    EXPECT_EQ(script.messageTexts(), (QStringList{Question, QStringLiteral("重算完成!")}));
    const auto question = std::find_if(script.shown().begin(), script.shown().end(),
                                       [](const testing_support::ShownDialog& d) { return d.text == Question; });
    // An assertion that stops the test, since the iterator is dereferenced next.
    ASSERT_NE(question, script.shown().end());
    EXPECT_EQ(question->caption, QStringLiteral("提示"));
    EXPECT_EQ(question->icon, ui::MessageIcon::Information);
    EXPECT_EQ(question->buttons, ui::MessageButtons::YesNo);
}

TEST_F(AdjCostPriceTest, NoAndANonAdministratorChangeNothing)
{
    start([&] { script.answer(ui::Answer::No, Question); });
    EXPECT_EQ(costs(), (std::vector<double>{1, 4, 4}));

    account.login(QStringLiteral("op2"));
    start([&] { script.answer(ui::Answer::Ok, QStringLiteral("对不起，只有系统管理员才拥有此权限！")); });
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("对不起，只有系统管理员才拥有此权限！"));
    EXPECT_EQ(costs(), (std::vector<double>{1, 4, 4}));
}

// Dropping the till tables makes the run fail after earlier costs were already rewritten, so
// finding the old values shows a rollback and not merely a run that never began.
TEST_F(AdjCostPriceTest, AFailureRollsEveryCostBack)
{
    // the till lines are priced after the goods and the stock-out lines
    account.exec({"Drop View V_QTSaleDetail", "Drop Table QTSaleORderDetail"});
    start([&] {
        script.answer(ui::Answer::Yes, Question);
        script.answer(ui::Answer::Ok, QStringLiteral("重算失败！原因："));
    });
    EXPECT_EQ(script.shown().back().caption, QStringLiteral("错误"));
    EXPECT_EQ(script.shown().back().icon, ui::MessageIcon::Error);
    EXPECT_EQ(costs(), (std::vector<double>{1, 4, 4}));
    // The old costs alone would not show that the transaction was closed; left open, it would take
    // in whatever the connection runs next.
    EXPECT_FALSE(account.connection().inTransaction());
}
