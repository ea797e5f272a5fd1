// The system rebuild on a real account: the four ways of keeping (nothing,
// base data, base data with opening values, operators) leave exactly the
// tables the table list keeps, with balances, cost prices, book and lot stock
// from the audited opening stock; a failure rolls everything back, the
// organisation mark included; the program ends after a rebuild. The window
// is opened through the form registry by its class name; the opening stock
// is the step this module registers with the stock book.

#include "common/ProcessValues.h"
#include "platform/db/Value.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ProgramEnds.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using forms::TfrmRootDialog;
using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

const QString Question = QStringLiteral("系统重建将删除所有单据,往来帐,确实要系统重建吗?");

struct SysTemResetFixture : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;
    testing_support::ProgramEnds programEnds;

    void SetUp() override
    {
        account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,SystemFlag) Values('002','op2','张三',0)"));
        account.exec(QStringLiteral("Insert Into XTUserLog(UserNo,ActionContent) Values('张三','重建前的日志')"));
        account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,PreAmount,NeedPay) Values('S1','S1','供应商',100,500)"));
        account.exec(QStringLiteral("Insert Into JBClient(ClientNo,ClientCode,ClientName,PreAmount,NeedRecive) Values('C1','C1','客户',200,700)"));
        account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('ST1','ST1','仓库')"));
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G1','G1','商品',9)"));
        account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('G1','ST1',99)"));
        account.exec(QStringLiteral("Insert Into CKInitStore(OrderNo,StoreNo,CheckFlag) Values('QC1','ST1',1)"));
        account.exec(QStringLiteral("Insert Into CKInitStore(OrderNo,StoreNo,CheckFlag) Values('QC2','ST1',0)"));
        account.exec(QStringLiteral("Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,LotNo,InDate,ValiDay) "
                                    "Values('QC1',1,'G1',10,5,'L1','2024-01-02',30)"));
        account.exec(QStringLiteral("Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QC1',2,'G1',5,7)"));
        account.exec(QStringLiteral("Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QC2',1,'G1',50,1)"));
    }

    // The rebuild window's control of that object name.
    template <class Control = QCheckBox>
    static Control* control(TfrmRootDialog& form, const char* name)
    {
        return form.findChild<Control*>(QString::fromLatin1(name));
    }
    void rebuild(const std::function<void(TfrmRootDialog&)>& tick, const QStringList& answers)
    {
        testing_support::runModalFormByName(script, QStringLiteral("TfrmSysTemReset"), [&](TfrmRootDialog& form) {
            tick(form);
            testing_support::saveScreenshot(&form, QStringLiteral("frmSysTemReset"));
            script.answer(ui::Answer::Yes, Question);
            for (const QString& text : answers)
                script.answer(ui::Answer::Ok, text);
            control<QPushButton>(form, "btnStart")->click();
        });
        EXPECT_TRUE(script.allUsed());
    }
    int count(const QString& table) { return account.scalar(QStringLiteral("Select Count(*) From ") + table).toInt(); }
    double number(const QString& sql) { return account.scalar(sql).toDouble(); }
};

} // namespace

TEST_F(SysTemResetFixture, NothingKeptEmptiesEverythingAndPutsBackTheDefaults)
{
    rebuild([](TfrmRootDialog&) {}, {QStringLiteral("系统重建完毕!")});
    EXPECT_EQ(programEnds.count(), 1);
    EXPECT_EQ(count(QStringLiteral("JBGoods")), 0);
    EXPECT_EQ(count(QStringLiteral("CKInitStore")), 0);
    EXPECT_EQ(count(QStringLiteral("XTUserLog Where ActionContent='重建前的日志'")), 0);
    EXPECT_EQ(account.column(QStringLiteral("Select UserCode+'|'+UserName From JBUser")), QStringList{"system|系统管理员"});
    EXPECT_EQ(account.column(QStringLiteral("Select AccSubjectNo From JBAccountDetail Order By AccSubjectNo")),
              (QStringList{"001", "002"}));
    EXPECT_EQ(account.column(QStringLiteral("Select TypeNo From JBExpenseType Order By TypeNo")), (QStringList{"10001", "10002"}));
    EXPECT_GT(count(QStringLiteral("KHBStatus")), 0);
    EXPECT_EQ(common::OrganisationMark, QStringLiteral("1111"));
    EXPECT_GT(count(QStringLiteral("XTModule")), 0);   // system tables stay
}

TEST_F(SysTemResetFixture, KeepingBaseDataWithOpeningValuesPostsTheAuditedOpeningStockAgain)
{
    rebuild([](TfrmRootDialog& form) {
        control(form, "chkKeepBase")->click();
        EXPECT_TRUE(control(form, "chkKeepFirst")->isChecked());
        EXPECT_TRUE(control(form, "chkKeepFirst")->isEnabled());
    }, {QStringLiteral("系统重建完毕!")});
    EXPECT_EQ(number(QStringLiteral("Select NeedPay From JBSupplier Where SupplierNo='S1'")), 100);
    EXPECT_EQ(number(QStringLiteral("Select NeedRecive From JBClient Where ClientNo='C1'")), 200);
    EXPECT_EQ(number(QStringLiteral("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='ST1'")), 15);
    EXPECT_NEAR(number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='G1'")), 85.0 / 15.0, 1e-4);
    EXPECT_EQ(account.column(QStringLiteral("Select LotNo+'='+Cast(Cast(Quantity As int) As varchar) From CKCurrStoreDetail "
                                            "Where GoodsNo='G1' Order By LotNo")),
              (QStringList{"L1=10", "无=5"}));
    // The lot rows hold the goods' cost price, as every posting to a lot leaves them.
    EXPECT_EQ(count(QStringLiteral("CKCurrStoreDetail d Join JBGoods g On g.GoodsNo=d.GoodsNo "
                                   "Where Abs(IsNull(d.CostPrice,-1)-g.CostPrice)>0.0001")),
              0);
    EXPECT_EQ(count(QStringLiteral("CKInitStore")), 2);
    EXPECT_EQ(account.column(QStringLiteral("Select UserCode From JBUser")), QStringList{"system"});
}

// Opening stock of 垫圈 audited on one day in another order than its
// numbers, and one audited before the moves were timed, posted again in the
// order its stock moved: the one without a moment at the start of its audit
// day, then QC9 and QC5 as they were audited.
//   QC99 (no moment)  1 @ 1                  1.0000
//   QC9  (09:00)      1 @ 3: (1 + 3) / 2      2.0000
//                     2 @ 2: (4 + 4) / 4      2.0000
//   QC5  (10:00)      6 @ 7: (8 + 42) / 10    5.0000
// In number order the cost comes out otherwise (7, 6.4286, 5.4445, 5.0001).
TEST_F(SysTemResetFixture, TheOpeningStockIsPostedAgainInTheOrderItsStockMoved)
{
    account.exec({
        "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G2','G2','垫圈',0)",
        "Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,CheckFlag,CheckDate,StockMoved) "
        "Values('QC5','2024-01-05','ST1',1,'2024-01-05','2024-01-05 10:00:00 000001')",
        "Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,CheckFlag,CheckDate,StockMoved) "
        "Values('QC9','2024-01-05','ST1',1,'2024-01-05','2024-01-05 09:00:00 000001')",
        "Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,CheckFlag,CheckDate) Values('QC99','2024-01-05','ST1',1,'2024-01-05')",
        "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QC5',1,'G2',6,7)",
        "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QC9',1,'G2',1,3)",
        "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QC9',2,'G2',2,2)",
        "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QC99',1,'G2',1,1)",
    });
    rebuild([](TfrmRootDialog& form) { control(form, "chkKeepBase")->click(); }, {QStringLiteral("系统重建完毕!")});
    EXPECT_EQ(number(QStringLiteral("Select Quantity From CKCurrStore Where GoodsNo='G2' And StoreNo='ST1'")), 10);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='G2'")), 5);
    // Posted again, they record their moves in the same order.
    EXPECT_EQ(account.column(QStringLiteral("Select OrderNo From CKInitStore Where OrderNo In ('QC5','QC9','QC99') Order By StockMoved")),
              (QStringList{"QC99", "QC9", "QC5"}));
}

TEST_F(SysTemResetFixture, KeepingBaseDataWithoutOpeningValuesClearsThem)
{
    rebuild([](TfrmRootDialog& form) {
        control(form, "chkKeepBase")->click();
        control(form, "chkKeepFirst")->click();
        EXPECT_FALSE(control(form, "chkKeepFirst")->isChecked());
    }, {QStringLiteral("系统重建完毕!")});
    EXPECT_EQ(count(QStringLiteral("JBGoods")), 1);
    EXPECT_EQ(number(QStringLiteral("Select PreAmount+NeedPay From JBSupplier Where SupplierNo='S1'")), 0);
    EXPECT_EQ(number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='G1'")), 0);
    EXPECT_EQ(count(QStringLiteral("CKInitStore")) + count(QStringLiteral("CKInitStoreDetail")) + count(QStringLiteral("CKCurrStore")), 0);
}

TEST_F(SysTemResetFixture, KeepingOperatorsKeepsThemAndAddsNoDefaultUser)
{
    rebuild([](TfrmRootDialog& form) {
        control(form, "chkKeepBase")->click();
        control(form, "chkKeepFirst")->click();
        control(form, "chkKeepUser")->click();   // ticks the opening values again while base data is kept
        EXPECT_TRUE(control(form, "chkKeepFirst")->isChecked());
        control(form, "chkKeepBase")->click();
    }, {QStringLiteral("系统重建完毕!")});
    EXPECT_EQ(account.column(QStringLiteral("Select UserNo From JBUser Order By UserNo")), (QStringList{"001", "002"}));
    EXPECT_EQ(count(QStringLiteral("JBGoods")), 0);
}

TEST_F(SysTemResetFixture, AFailureRollsBackTheAccountAndTheOrganisationMark)
{
    account.exec(QStringLiteral("Update JBOrgan Set OrganCode='2222'"));
    common::OrganisationMark = QStringLiteral("2222");
    const QString mark = common::OrganisationMark;
    // The operators are never emptied, so the default user's key is taken.
    account.exec(QStringLiteral("Update XTTables Set SysDefault=1 Where TableName='JBUser'"));
    rebuild([](TfrmRootDialog&) {}, {QStringLiteral("系统重建失败！原因：")});
    EXPECT_EQ(programEnds.count(), 0);
    EXPECT_EQ(common::OrganisationMark, mark);
    EXPECT_EQ(count(QStringLiteral("JBGoods")), 1);
    EXPECT_EQ(count(QStringLiteral("CKInitStoreDetail")), 3);
}

TEST_F(SysTemResetFixture, OnlyAnAdministratorRebuilds)
{
    account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) Values('002','1111000224','001')"));
    account.login(QStringLiteral("op2"));
    testing_support::runModalFormByName(script, QStringLiteral("TfrmSysTemReset"), [&](TfrmRootDialog& form) {
        script.answer(ui::Answer::Ok, QStringLiteral("只有系统管理员才拥有此功能！"));
        control<QPushButton>(form, "btnStart")->click();
    });
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(count(QStringLiteral("JBGoods")), 1);
}
