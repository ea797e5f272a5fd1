// The purchase inspection in its window: the lines an order still owes to
// inspection, the field rules and verdicts as the inspector types, the
// audit's write-back of inspected and passed quantities to the order lines
// (and what the stock-in may then receive), the un-audit and its refusals,
// and the window as the inspector sees it.
#include "InspectionFixture.h"

#include "forms/RootMDI.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "support/LedgerCheck.h"
#include "support/ReloadProbe.h"
#include "support/Screenshots.h"
#include "support/SecondProgram.h"

using namespace inspection_tests;

namespace {

struct ZJJHCheckTest : InspectionFixture {
    void SetUp() override
    {
        InspectionFixture::SetUp();
        order(QStringLiteral("JH1"));
        // Lines that wait: 10 of G1 in full, 50 of G2 by sample; lines that do not.
        line("JH1", 1, "G1", 10, "全检");
        line("JH1", 2, "G2", 50, "抽检");
        line("JH1", 3, "G3", 5, "免检");
        line("JH1", 4, "G1", 8, "全检", ", HasChQty", ",8");                       // all sent for inspection
        line("JH1", 5, "G1", 8, "全检", ", QtyCheckOK", ",0");                     // needs none
        line("JH1", 6, "G1", 8, "全检", ", InStoreQty", ",8");                     // received in full
        line("JH1", 7, "G1", 9, "全检", ", HasChQty, HGQty", ",4,4");               // 5 still to inspect
        order(QStringLiteral("JH2"));
        line("JH2", 1, "G2", 20, "全检");
    }

    void order(const QString& number)
    {
        account.exec(QStringLiteral("Insert Into JHOrder(OrderNo,OrderDate,CheckFlag,QtyCheckFlag,ChFinishFlag,FinishFlag,StopFlag) "
                                    "Values('%1','2024-03-01',1,1,0,0,0)")
                         .arg(number));
    }
    void line(const char* order, int serial, const char* goods, double quantity, const char* kind, const char* columns = "",
              const char* values = "")
    {
        // QtyCheckOK given by a line's own columns wins over the default 1.
        const bool ownCheck = QString::fromLatin1(columns).contains(QStringLiteral("QtyCheckOK"));
        account.exec(QStringLiteral("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BaseUnit,Quantity,CGQtyCheck%1%2) "
                                    "Select '%3',%4,GoodsNo,GoodsCode,GoodsName,BaseUnit,%6,'%7'%8%9 From JBGoods Where GoodsNo='%5'")
                         .arg(ownCheck ? QString() : QStringLiteral(",QtyCheckOK"), QString::fromLatin1(columns),
                              QString::fromLatin1(order))
                         .arg(serial)
                         .arg(QString::fromLatin1(goods))
                         .arg(quantity)
                         .arg(QString::fromUtf8(kind), ownCheck ? QString() : QStringLiteral(",1"), QString::fromLatin1(values)));
    }
    double orderLine(const char* column, int serial, const char* order = "JH1")
    {
        return account
            .scalar(QStringLiteral("Select %1 From JHOrderDetail Where OrderNo='%2' And SerialNo=%3")
                        .arg(QString::fromLatin1(column), QString::fromLatin1(order))
                        .arg(serial))
            .toDouble();
    }

    // A new inspection of JH1 with its lines.
    inspection::TfrmZJCheck* filled()
    {
        inspection::TfrmZJCheck* form = openByName<inspection::TfrmZJCheck>("TfrmZJJHCheck");
        form->bAdd->trigger();
        form->FillInspectionLines(QStringLiteral("JH1"));
        return form;
    }
};

TEST_F(ZJJHCheckTest, AnOrderFillsTheLinesThatStillWaitAndASecondOrderReplacesThem)
{
    inspection::TfrmZJCheck* form = openByName<inspection::TfrmZJCheck>("TfrmZJJHCheck");
    form->bAdd->trigger();
    answerFinder(QStringLiteral("frmSelectBOrder"), QStringLiteral("JH1"));
    form->btBB->click();
    ASSERT_EQ(goodsLines(form), 3) << "exempt, fully sent, not to be inspected and fully received lines stay out";
    EXPECT_EQ(header(form, "JHOrderNo"), QStringLiteral("JH1"));
    EXPECT_EQ(header(form, "Memo"), u("由进货订单《JH1》生成"));
    struct Expected {
        const char* kind;
        double quantity, sample, ys, js;
        int serial;
    };
    const Expected expected[] = {{"全检", 10, 0, 0, 0, 1}, {"抽检", 50, 50, 10, 20, 2}, {"全检", 5, 0, 0, 0, 7}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const Expected& e = expected[row];
        EXPECT_EQ(at(form, row, "CGQtycheck"), u(e.kind));
        EXPECT_EQ(number(form, row, "Quantity"), e.quantity);
        EXPECT_EQ(number(form, row, "OldQty"), e.quantity);
        EXPECT_EQ(number(form, row, "UnQualifiedQty"), e.quantity);
        EXPECT_EQ(number(form, row, "QualifiedQty"), 0);
        EXPECT_EQ(isNull(form, row, "CJQuantity"), e.sample == 0);
        EXPECT_EQ(number(form, row, "CJQuantity"), e.sample);
        EXPECT_EQ(number(form, row, "CGYSRate"), e.ys);
        EXPECT_EQ(number(form, row, "CGJSRate"), e.js);
        EXPECT_EQ(number(form, row, "QtyCheckOK"), 0);
        EXPECT_EQ(number(form, row, "IsLose"), 1);
        EXPECT_EQ(at(form, row, "LoseName"), u("让步接收"));
        EXPECT_EQ(number(form, row, "JHOrderSerialNo"), e.serial);
        EXPECT_EQ(number(form, row, "SerialNo"), row + 1);
    }
    EXPECT_EQ(form->dtsDetail->rowCount(), 20) << "padded to 20 rows";

    // The same order again is refused; another one replaces every line.
    answerFinder(QStringLiteral("frmSelectBOrder"), QStringLiteral("JH1"));
    script.answer(ui::Answer::Ok, u("该单已选过！"));
    form->btBB->click();
    EXPECT_EQ(goodsLines(form), 3);
    answerFinder(QStringLiteral("frmSelectBOrder"), QStringLiteral("JH2"));
    form->btBB->click();
    EXPECT_TRUE(script.allUsed());
    ASSERT_EQ(goodsLines(form), 1);
    EXPECT_EQ(at(form, 0, "JHOrderNo"), QStringLiteral("JH2"));
    EXPECT_EQ(number(form, 0, "SerialNo"), 1) << "numbered from 1 again";
    EXPECT_EQ(header(form, "JHOrderNo"), QStringLiteral("JH2"));
    EXPECT_EQ(header(form, "Memo"), u("由进货订单《JH2》生成"));

    // Outside adding and editing the button does nothing.
    form->bCancel->trigger();
    form->btBB->click();
    EXPECT_TRUE(script.allUsed());
}

TEST_F(ZJJHCheckTest, TheInspectorsEntriesFollowTheRulesAndTheSampleVerdict)
{
    inspection::TfrmZJCheck* form = filled();
    // Full inspection: 12 sent of 10 is put back with its text; 6 qualified.
    script.answer(ui::Answer::Ok, u("合计送检数量不能大于订单数量"));
    type(form, 0, "Quantity", QStringLiteral("12"));
    EXPECT_EQ(number(form, 0, "Quantity"), 10);
    type(form, 0, "QualifiedQty", QStringLiteral("6"));
    EXPECT_EQ(number(form, 0, "UnQualifiedQty"), 4);
    type(form, 0, "QtyCheckOK", QStringLiteral("1"));
    EXPECT_EQ(number(form, 0, "QtyCheckOK"), 0) << "a full inspection has no sample verdict";
    type(form, 0, "LoseName", u("拒收"));
    EXPECT_EQ(number(form, 0, "IsLose"), 2);

    // The sample of 50 at 10 % / 20 %: 5 defectives pass, 7 keep, 10 fail.
    type(form, 1, "badQty", QStringLiteral("5"));
    EXPECT_EQ(number(form, 1, "QtyCheckOK"), 1);
    type(form, 1, "badQty", QStringLiteral("7"));
    EXPECT_EQ(number(form, 1, "QtyCheckOK"), 1);
    type(form, 1, "badQty", QStringLiteral("10"));
    EXPECT_EQ(number(form, 1, "QtyCheckOK"), 0);
    EXPECT_EQ(number(form, 1, "UnQualifiedQty"), 50);
    // A smaller sample bounds the defectives by itself.
    type(form, 1, "CJQuantity", QStringLiteral("8"));
    EXPECT_EQ(number(form, 1, "badQty"), 8);
    EXPECT_EQ(number(form, 1, "UnQualifiedQty"), 8);
    // To 全检: sample, rates and defectives cleared.
    type(form, 1, "CGQtycheck", u("全检"));
    EXPECT_TRUE(isNull(form, 1, "CJQuantity"));
    EXPECT_TRUE(isNull(form, 1, "CGYSRate"));
    EXPECT_TRUE(isNull(form, 1, "badQty"));
    EXPECT_TRUE(script.allUsed());

    // A document without lines is not saved.
    form->bCancel->trigger();
    form->bAdd->trigger();
    script.answer(ui::Answer::Ok, u("单据明细不能为空！"));
    save(form);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(account.scalar("Select Count(*) From ZJJHCheck").toInt(), 0);
}

TEST_F(ZJJHCheckTest, TheAuditWritesInspectedAndPassedQuantitiesBackAndTheUnauditTakesThemBack)
{
    inspection::TfrmZJCheck* form = filled();
    type(form, 0, "QualifiedQty", QStringLiteral("6"));
    type(form, 0, "LoseName", u("拒收"));
    type(form, 1, "badQty", QStringLiteral("5"));   // the sample passes: all 50 count
    form->dtsDetail->setRecNo(3);                   // no line 7 on this inspection
    form->dtsDetail->deleteRecord();
    save(form);
    const QString number = header(form, "OrderNo");
    ASSERT_EQ(account.scalar(QStringLiteral("Select Count(*) From ZJJHCheckDetail Where OrderNo='%1'").arg(number)).toInt(), 2);

    expectAuditRoundTrips(form);

    const auto before = testing_support::Ledger::snapshot(account.connection());
    audit(form);
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(account.connection())).join('\n').toStdString(),
              QStringList({"JHOrderDetail|JH1,1|HGQty: - -> 6.000", "JHOrderDetail|JH1,1|HasChQty: - -> 10.000",
                           "JHOrderDetail|JH1,2|HGQty: - -> 50.000", "JHOrderDetail|JH1,2|HasChQty: - -> 50.000"})
                  .join('\n')
                  .toStdString());
    // The stock-in may now receive 6 of line 1: its qualified quantity less what came in.
    EXPECT_EQ(orderLine("HGQty", 1) - orderLine("InStoreQty", 1), 6);
    EXPECT_EQ(account.scalar(QStringLiteral("Select CostPrice From ZJJHCheckDetail Where OrderNo='%1' And GoodsNo='G2'").arg(number))
                  .toDouble(),
              3)
        << "the audit's record";
    EXPECT_EQ(account.scalar("Select ChFinishFlag From JHOrder Where OrderNo='JH1'").toInt(), 0) << "line 7 still waits";

    // Audited: neither edited, deleted nor audited again.
    EXPECT_FALSE(form->bEdit->isEnabled());
    EXPECT_FALSE(form->bDeleteOrder->isEnabled());
    EXPECT_FALSE(form->bCheck->isEnabled());
}

// A failed sample accepted on concession passes its sample only; rejected, nothing.
TEST_F(ZJJHCheckTest, AFailedSampleAcceptedOnConcessionPassesOnlyTheSample)
{
    for (const bool rejected : {false, true}) {
        SCOPED_TRACE(rejected ? "rejected" : "accepted on concession");
        account.exec("Update JHOrderDetail Set HasChQty=0, HGQty=0 Where OrderNo='JH1' And SerialNo=2");
        inspection::TfrmZJCheck* form = filled();
        type(form, 1, "CJQuantity", QStringLiteral("20"));
        type(form, 1, "badQty", QStringLiteral("4"));   // 4 of 20 reaches 20 %: fails
        ASSERT_EQ(number(form, 1, "QtyCheckOK"), 0);
        if (rejected)
            type(form, 1, "LoseName", u("拒收"));
        form->dtsDetail->setRecNo(3);
        form->bDeleteLine->trigger();
        form->dtsDetail->setRecNo(1);
        form->bDeleteLine->trigger();
        save(form);
        audit(form);
        EXPECT_EQ(orderLine("HasChQty", 2), 50);
        EXPECT_EQ(orderLine("HGQty", 2), rejected ? 0 : 20);
    }
}

TEST_F(ZJJHCheckTest, TheUnauditIsRefusedOnceTheStockInReceivedWhatItPassedOrTheOrderIsFinished)
{
    inspection::TfrmZJCheck* form = filled();
    type(form, 0, "QualifiedQty", QStringLiteral("6"));
    type(form, 0, "LoseName", u("拒收"));
    save(form);
    audit(form);
    ASSERT_EQ(orderLine("HasChQty", 1), 10);
    ASSERT_EQ(orderLine("HGQty", 1), 6);

    // The stock-in receives the 6 passed.
    account.exec("Exec P_UpdateJXOrderFinishi 'JH1','1',6,0,0");
    const auto received = testing_support::Ledger::snapshot(account.connection());
    script.answer(ui::Answer::Ok, u("该单引用的订单已入库，不能反审核！"));
    unaudit(form);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(received.differencesTo(testing_support::Ledger::snapshot(account.connection())), QStringList());
    EXPECT_EQ(account.scalar("Select CheckFlag From ZJJHCheck").toInt(), 1);

    // The receipt taken back: the un-audit may go, unless the order is finished.
    account.exec("Exec P_UpdateJXOrderFinishi 'JH1','1',6,1,0");
    account.exec("Update JHOrder Set FinishFlag=1 Where OrderNo='JH1'");
    script.answer(ui::Answer::Ok, u("该单引用的订单已完成，不能反审核！"));
    unaudit(form);
    EXPECT_TRUE(script.allUsed());
    account.exec("Update JHOrder Set FinishFlag=0 Where OrderNo='JH1'");
    unaudit(form);
    EXPECT_EQ(account.scalar("Select CheckFlag From ZJJHCheck").toInt(), 0);
    EXPECT_EQ(orderLine("HasChQty", 1), 0);
    EXPECT_EQ(orderLine("HGQty", 1), 0);
}

TEST_F(ZJJHCheckTest, TheWindowWithItsVerdicts)
{
    inspection::TfrmZJCheck* form = filled();
    type(form, 0, "QualifiedQty", QStringLiteral("6"));
    type(form, 0, "LoseName", u("拒收"));
    type(form, 1, "badQty", QStringLiteral("5"));
    type(form, 2, "QualifiedQty", QStringLiteral("5"));
    form->dtsDetail->first();
    EXPECT_TRUE(form->btBB->isVisible());
    EXPECT_EQ(form->btBB->text(), u("选订单"));
    EXPECT_FALSE(form->toolButton(form->bRed)->isVisible()) << "no red reversal";
    area.resize(1400, 700);
    if (QWidget* frame = form->parentWidget(); frame && frame != &area)
        frame->setGeometry(10, 10, 1370, 600);
    testing_support::settle();
    testing_support::saveScreenshot(form, QStringLiteral("frmZJJHCheck"));
}

// ---- Another program receives the order while this one un-audits ----------------------------------------------

const char* StatementVariable = "KORVEX_INSPECTION_CHILD_SQL";

// The other program: its stock-in receives on the order line, in one transaction.
TEST(InspectionConcurrencyChild, ReceivesTheOrder)
{
    testing_support::changeAsSecondProgram(StatementVariable);
}

TEST_F(ZJJHCheckTest, AReceiptByAnotherProgramDuringTheUnauditRefusesIt)
{
    auto* form = show(new testing_support::ReloadProbed<inspection::TfrmZJCheck>(inspection::zjJHCheckSetup()));
    form->bAdd->trigger();
    form->FillInspectionLines(QStringLiteral("JH1"));
    type(form, 0, "QualifiedQty", QStringLiteral("6"));
    type(form, 0, "LoseName", u("拒收"));
    save(form);
    audit(form);
    ASSERT_EQ(orderLine("HGQty", 1), 6);

    // The un-audit's refusals found nothing received; then the stock-in of
    // another program receives the 6 passed before the un-audit's transaction.
    form->afterReload = [&] {
        testing_support::SecondProgram child(
            account, "InspectionConcurrencyChild.ReceivesTheOrder",
            {{StatementVariable, QStringLiteral("Update JHOrderDetail Set InStoreQty=6 Where OrderNo='JH1' And SerialNo=1")}});
        ASSERT_TRUE(child.finished(60000));
    };
    script.answer(ui::Answer::Ok, u("该单引用的订单已入库，不能反审核！"));
    unaudit(form);
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(orderLine("InStoreQty", 1), 6);
    EXPECT_EQ(orderLine("HGQty", 1), 6) << "what was received stays passed";
    EXPECT_EQ(account.scalar("Select CheckFlag From ZJJHCheck").toInt(), 1);
}

// A clerk's morning: the inspection opened as the menu opens it, an order
// inspected and audited, found again with 查询单, taken back, corrected and
// audited again; the order line follows each step.
TEST_F(ZJJHCheckTest, AClerkInspectsAnOrderFindsTheInspectionAgainAndCorrectsIt)
{
    // Each inspection opens by its type name, as the reports' drill-down and
    // the all-documents list name it.
    for (const char* type : {"采购质检单", "销售质检单", "生产质检单", "库存产品质检单", "委外质检单"}) {
        const QString name = forms::documentFormOf(u(type));
        const forms::FormClass* form = forms::findFormClass(name);
        ASSERT_NE(form, nullptr) << type;
        EXPECT_TRUE(bool(form->create)) << type << " is built";
    }
    for (const char* finder : {"frmSelectZJJHOrder", "frmSelectZJXSCheck", "frmSelectZJSCCheck", "frmSelectZJCKOrder",
                               "frmSelectZJWWOrder", "frmSelectZJXSOrder", "frmSelectSCOrder", "frmSelectWWOrder"})
        EXPECT_TRUE(framework::isFinderRegistered(QString::fromLatin1(finder))) << finder;

    auto* form = qobject_cast<inspection::TfrmZJCheck*>(forms::createForm(QStringLiteral("TfrmZJJHCheck")));
    ASSERT_NE(form, nullptr);
    forms.emplace_back(form);
    form->Open();
    testing_support::settle();
    EXPECT_EQ(form->windowTitle(), u("采购质检单"));

    form->bAdd->trigger();
    answerFinder(QStringLiteral("frmSelectBOrder"), QStringLiteral("JH1"));
    form->btBB->click();
    type(form, 0, "QualifiedQty", QStringLiteral("8"));
    type(form, 2, "QualifiedQty", QStringLiteral("5"));
    form->dtsDetail->setRecNo(2);
    form->bDeleteLine->trigger();   // the sample waits for another day
    save(form);
    const QString number = header(form, "OrderNo");
    audit(form);
    EXPECT_EQ(orderLine("HasChQty", 1), 10);
    EXPECT_EQ(orderLine("HGQty", 1), 10) << "accepted on concession: qualified and unqualified pass";
    EXPECT_EQ(orderLine("HasChQty", 2), 0);
    EXPECT_EQ(orderLine("HGQty", 7), 9);

    // A new inspection started and dropped, then the audited one found again.
    form->bAdd->trigger();
    form->bCancel->trigger();
    script.modal([number](QDialog& frame) {
        frame.show();
        auto* finder = qobject_cast<framework::TfrmRootSelectOrder*>(&frame);
        if (!finder)
            finder = frame.findChild<framework::TfrmRootSelectOrder*>();
        EXPECT_NE(finder, nullptr);
        if (finder) {
            EXPECT_EQ(finder->windowTitle(), u("选择采购质检单"));
            finder->SelectedOrderNo = number;
        }
        return 1;
    });
    form->bQuery->trigger();
    ASSERT_EQ(header(form, "OrderNo"), number);
    EXPECT_EQ(goodsLines(form), 2);

    // Taken back, the 2 unqualified goods rejected, audited again.
    unaudit(form);
    EXPECT_EQ(orderLine("HGQty", 1), 0);
    form->bEdit->trigger();
    type(form, 0, "LoseName", u("拒收"));
    save(form);
    audit(form);
    EXPECT_EQ(orderLine("HasChQty", 1), 10);
    EXPECT_EQ(orderLine("HGQty", 1), 8);
    EXPECT_EQ(account.scalar(QStringLiteral("Select CheckFlag From ZJJHCheck Where OrderNo='%1'").arg(number)).toInt(), 1);
    EXPECT_EQ(account.scalar(QStringLiteral("Select OrderType From V_JXCAllOrder Where OrderNo='%1'").arg(number)).toString(),
              u("采购质检单"));
}

} // namespace

// An inspection, audited or not, that names a purchase order keeps the order
// audited (the guard the inspection registers with purchasing).
TEST_F(ZJJHCheckTest, ThePurchaseOrderAnInspectionNamesIsNotUnaudited)
{
    account.exec(QStringLiteral("Insert Into ZJJHCheck(OrderNo,JHOrderNo) Values('ZJ1','JH2')"));
    auto* order = qobject_cast<forms::TfrmRootMDI*>(forms::createForm(QStringLiteral("TfrmBuyOrder"), {.orderNo = QStringLiteral("JH2")}));
    ASSERT_NE(order, nullptr);
    forms.emplace_back(order);
    order->Open();
    testing_support::settle();
    script.answer(ui::Answer::Ok, u("该单已采购质检，不能反审核！"));
    order->findChild<QAction*>(QStringLiteral("bUnCheck"))->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(account.scalar(QStringLiteral("Select CheckFlag From JHOrder Where OrderNo='JH2'")).toInt(), 1);
}
