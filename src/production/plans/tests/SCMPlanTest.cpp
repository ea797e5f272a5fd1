// The master plan on a real account: the sales order it books while it
// exists (an integration plan's sales orders kept through an edit), the MRP
// suggestions its audit books, the un-audit's refusals in their order, the
// release into one exploded production order and the plan lines that
// audited production orders book.

#include "production/bom/tests/BomFixture.h"
#include "common/ServerAccess.h"
#include "common/SqlTemplates.h"
#include "production/orders/SCOrder.h"
#include "production/plans/SCMPlan.h"

#include "common/ProcessValues.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/ReloadProbe.h"
#include "support/Screenshots.h"
#include "support/SecondProgram.h"
#include "support/Text.h"

#include <QApplication>
#include <QDate>
#include <QPushButton>
#include <gtest/gtest.h>

using plans::TfrmSCMPlan;

namespace {

using testing_support::u;

// Plans are seeded by SQL and then handled through the real window or the postings. Department D1
// has to exist because the stored plans name it.
struct SCMPlanTest : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        bomfixture::addGoods(account);
        bomfixture::storeBicycle(account, true);
        account.exec(u("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','计划科')"));
    }

    // Hides the base class's template of the same name, hence the qualified call. Without a number
    // the window opens with no plan loaded, ready for an add.
    TfrmSCMPlan* open(const QString& orderNo = {}) { return WindowFixture::open<TfrmSCMPlan>(orderNo); }

    struct PlanLine {
        QString goodsNo;
        double quantity;
        QString salesOrder = {};   // with line SerialNo as its sales-order line
        QString run = {};          // the MRP run, line SerialNo as its suggestion
    };
    void store(const QString& orderNo, const std::vector<PlanLine>& lines, int checkFlag = 0, const QString& saleOrder = {})
    {
        account.exec(u("Insert Into SCMPlan(OrderNo,OrderDate,Operator,DepartmentNo,DepartmentName,SaleORder,CheckFlag) "
                       "Values('%1','2024-03-01','计划员','D1','计划科','%2',%3)")
                         .arg(orderNo, saleOrder)
                         .arg(checkFlag));
        int serial = 0;
        for (const PlanLine& l : lines) {
            ++serial;
            // Codes and names are placeholders built from the goods number ("C" and "N" in front
            // of it). Tests that show or compare real names have to fill them in first.
            account.exec(QStringLiteral("Insert Into SCMPlanDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,BeginDate,"
                                        "EndDate,SCQtyCheck,QtyCheckOK,SOrderNo,SOrderSerialNo,RelatedOrderNo,RelatedSerialNo) "
                                        "Values('%1',%2,'%3','C%3','N%3',%4,'2024-03-06','2024-03-10','%5',1,'%6',%7,'%8',%9)")
                             .arg(orderNo)
                             .arg(serial)
                             .arg(l.goodsNo)
                             .arg(l.quantity)
                             .arg(u("全检"), l.salesOrder)
                             .arg(l.salesOrder.isEmpty() ? 0 : serial)
                             .arg(l.run)
                             .arg(l.run.isEmpty() ? 0 : serial));
        }
    }

    QStringList rows(const QString& sql) { return account.column(sql); }
    double number(const QString& sql) { return account.scalar(sql).toDouble(); }
};

} // namespace

TEST_F(SCMPlanTest, APlanForASalesOrderBooksItsLinesWhileItExists)
{
    account.exec("Insert Into XSOrder(OrderNo,OrderDate,CheckFlag,PlanFlag) Values('XS1','2024-03-01',1,0)");
    account.exec("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('XS1',1,'1111000001',10)");
    account.exec("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('XS1',2,'1111000008',4)");
    // Two lines of the sales order and one typed by hand, which books nothing.
    store(QStringLiteral("MP1"),
          {{bomfixture::Bicycle, 6, QStringLiteral("XS1")}, {bomfixture::Tricycle, 4, QStringLiteral("XS1")}, {bomfixture::Frame, 9}}, 0,
          QStringLiteral("XS1"));
    plans::SCMPlanPostings postings;
    const auto booked = [&] {
        // Puts both quantities and the order's mark into one text, so a single comparison catches
        // a booking that changes one and forgets the other.
        return rows("Select Cast(IsNull(HasPlanQty,0) As varchar(20)) From XSOrderDetail Order By SerialNo").join(QLatin1Char(' '))
               + QStringLiteral(" flag ") + account.scalar("Select Cast(PlanFlag As int) From XSOrder").toString();
    };
    // Called directly because the plan was seeded by SQL. It sets up the booking that the edit
    // below has to take back; without it that edit would start from 0.
    postings.saved(c(), QStringLiteral("MP1"));
    EXPECT_EQ(booked(), QStringLiteral("6.0000 4.0000 flag 1"));

    // Edited in the window: the old quantities go, the new ones come.
    TfrmSCMPlan* form = open(QStringLiteral("MP1"));
    form->bEdit->trigger();
    db::DataSet& lines = form->document->detail(0);
    lines.setRecNo(1);
    lines.fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("8"));
    form->bSave->trigger();
    EXPECT_EQ(booked(), QStringLiteral("8.0000 4.0000 flag 1"));
    EXPECT_EQ(number("Select CKAmount From SCMPlan"), 0);

    script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
    form->bDeleteOrder->trigger();
    // With the plan gone nothing is booked any more, and the mark is cleared so that the sales
    // order can be planned again.
    EXPECT_EQ(booked(), QStringLiteral("0.0000 0.0000 flag 0"));
    EXPECT_TRUE(script.allUsed());
}

TEST_F(SCMPlanTest, AnIntegrationPlanKeepsItsSalesOrdersThroughAnEditAndFreesThemWhenDeleted)
{
    // The link is seeded on the sales orders alone: each names MP1 in SCMPlanOrderBill, while the
    // plan has no SaleORder and its line names no sales line.
    for (const char* order : {"XS1", "XS2"})
        account.exec(QStringLiteral("Insert Into XSOrder(OrderNo,OrderDate,CheckFlag,PlanFlag,SCMPlanOrderBill) "
                                    "Values('%1','2024-03-01',1,1,'MP1')").arg(QLatin1String(order)));
    store(QStringLiteral("MP1"), {{bomfixture::Bicycle, 6}});
    // IsZhengHe marks the plan as one made of several sales orders. No condition is needed, as MP1
    // is the only plan in the account.
    account.exec("Update SCMPlan Set IsZhengHe=1");
    const auto linked = [&] {
        return rows("Select OrderNo+':'+Cast(PlanFlag As varchar(1))+':'+IsNull(SCMPlanOrderBill,'') From XSOrder Order By OrderNo");
    };
    TfrmSCMPlan* form = open(QStringLiteral("MP1"));
    form->bEdit->trigger();
    form->dtsMain->fieldByName(QStringLiteral("Memo")).setAsString(u("改期"));
    form->bSave->trigger();
    // A save deletes the stored rows before writing them again. If that inner delete freed the
    // sales orders, they would show flag 0 here and nothing would link them back, since the plan
    // does not name them.
    EXPECT_EQ(linked(), (QStringList{QStringLiteral("XS1:1:MP1"), QStringLiteral("XS2:1:MP1")}));
    script.answer(ui::Answer::Yes, u("删除改但不能恢复，确认要删除该单吗？"));
    form->bDeleteOrder->trigger();
    // A real delete frees both orders: the flag falls to 0 and the plan's number is emptied.
    EXPECT_EQ(linked(), (QStringList{QStringLiteral("XS1:0:"), QStringLiteral("XS2:0:")}));
}

TEST_F(SCMPlanTest, ItsAuditBooksTheMrpSuggestionsOfItsLines)
{
    account.exec("Insert Into SCMrp(OrderNo,OrderDate) Values('MRP1','2024-03-01')");
    // Three equal suggestions, so a quantity booked on the wrong serial number would show up in
    // the comparison.
    for (int serial : {1, 2, 3})
        account.exec(QStringLiteral("Insert Into SCMrpManufacture(OrderNo,SerialNo,GoodsNo,Quantity) Values('MRP1',%1,'1111000001',10)")
                         .arg(serial));
    store(QStringLiteral("MP1"), {{bomfixture::Bicycle, 4, {}, QStringLiteral("MRP1")}, {bomfixture::Bicycle, 6, {}, QStringLiteral("MRP1")},
                                  {bomfixture::Frame, 3}});
    const auto taken = [&] {
        return rows("Select Cast(IsNull(OrderQty,0) As varchar(20)) From SCMrpManufacture Order By SerialNo").join(QLatin1Char(' '));
    };
    TfrmSCMPlan* form = open(QStringLiteral("MP1"));
    form->bCheck->trigger();
    EXPECT_EQ(taken(), QStringLiteral("4.0000 6.0000 0.0000")) << "the typed line books nothing";
    form->bUnCheck->trigger();
    // The un-audit subtracts what the audit added, 4 - 4 and 6 - 6, so the suggestions are open
    // for another plan.
    EXPECT_EQ(taken(), QStringLiteral("0.0000 0.0000 0.0000"));
}

TEST_F(SCMPlanTest, TheUnauditIsRefusedInItsOrder)
{
    store(QStringLiteral("MP1"), {{bomfixture::Bicycle, 4}}, 0);
    struct Case {
        const char* seed;
        const char* refusal;
    };
    // The cases build on each other, so their order matters. In the second the plan is still
    // unaudited from the first and now has produced goods too: both refusals apply, and the
    // produced one must win. The third removes the produced quantity, and the last audits the plan
    // and gives it an existing order.
    const Case cases[] = {
        {"Update SCMPlan Set CheckFlag=0", "该单未审核，不能反审核。"},
        {"Update SCMPlanDetail Set ManuQuantity=1", "该单已加工，不能反审核！"},   // before the audit test
        {"Update SCMPlanDetail Set ManuQuantity=0", "该单未审核，不能反审核。"},
        {"Update SCMPlan Set CheckFlag=1, SCOrderBill='SC9'; Insert Into SCOrder(OrderNo) Values('SC9')",
         "该单已生成生产订单，不能反审核！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        // A seed may hold two statements, which are run one by one. The split is by plain
        // semicolon, so a seed must not contain one inside a text value.
        for (const QString& sql : QString::fromUtf8(c.seed).split(QLatin1Char(';')))
            account.exec(sql);
        // The window is opened anew for each case so that it reads the state just seeded.
        TfrmSCMPlan* form = open(QStringLiteral("MP1"));
        script.answer(ui::Answer::Ok, u(c.refusal));
        EXPECT_FALSE(form->document->unauditAction());
        EXPECT_TRUE(script.allUsed());
    }
    // Only the order is deleted; the plan still names SC9 in SCOrderBill. The refusal must
    // therefore depend on the order being there, not on the field being filled.
    account.exec("Delete From SCOrder");
    TfrmSCMPlan* form = open(QStringLiteral("MP1"));
    EXPECT_TRUE(form->document->unauditAction()) << "the released order is gone";
}

// A production order booked on the plan after the window read it (another
// program, between the window's read and its transaction) holds the plan.
TEST_F(SCMPlanTest, TheUnauditReadsWhatIsInProductionAgainUnderTheWriteLock)
{
    store(QStringLiteral("MP1"), {{bomfixture::Bicycle, 4}}, 1);
    auto* form = new testing_support::ReloadProbed<TfrmSCMPlan>;
    form->setRequest({.orderNo = QStringLiteral("MP1")});
    show(form);
    // Runs after the window has reloaded the plan, so the values the window holds still show
    // nothing produced. Only a second read inside the transaction can notice the change and
    // refuse.
    form->afterReload = [&] { account.exec("Update SCMPlanDetail Set ManuQuantity=1"); };
    script.answer(ui::Answer::Ok, u("该单已加工，不能反审核！"));
    EXPECT_FALSE(form->document->unauditAction());
    EXPECT_TRUE(script.allUsed());
    // The refusal came from within the transaction, and the plan must still be audited afterwards.
    EXPECT_EQ(number(QStringLiteral("Select CheckFlag From SCMPlan")), 1);
}

TEST_F(SCMPlanTest, AnAuditedPlanIsReleasedIntoOneExplodedOrderOnce)
{
    // Two products with different bills: the frame brings two materials and two steps, the wheel
    // three materials and one step. The numbering checks below depend on these counts.
    store(QStringLiteral("MP1"), {{bomfixture::Frame, 5}, {bomfixture::Wheel, 2}}, 1);
    account.exec(u("Update JBBill Set PreNo='SC' Where BillName='SCOrder'"));
    // Part of the frame line is in production already, from an order filled line by line.
    account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,DepartmentNo) Values('SC-A','2024-03-02','D1')"));
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,MPlanOrderNo,MPlanSerialNo) Values('SC-A',1,'1111000002',3,'MP1',1)");
    TfrmSCMPlan* form = open(QStringLiteral("MP1"));
    script.answer(ui::Answer::Ok, u("成功生成生产订单！"));
    form->btBB->click();
    EXPECT_TRUE(script.allUsed());
    const QString released = account.scalar("Select SCOrderBill From SCMPlan").toString();
    // The later queries and deletes all use this number. With an empty one they would match
    // nothing and say little about the release.
    ASSERT_FALSE(released.isEmpty());
    // The operator comes from the plan, the order starts unaudited, and the store stays null ("-")
    // for someone to set later.
    EXPECT_EQ(rows(QStringLiteral("Select IsNull(StoreNo,'-')+'|'+OrderType+'|'+Operator+'|'+MPlanOrderNo+'|'+Cast(CheckFlag As varchar(1))"
                                  "+'|'+Memo From SCOrder Where OrderNo='%1'").arg(released)),
              QStringList{u("-|普通订单|计划员|MP1|0|由主生产计划单《MP1》生成")});
    EXPECT_EQ(rows(QStringLiteral("Select Cast(SerialNo As varchar(5))+' '+GoodsNo+' '+Cast(Quantity As varchar(20))+' '+"
                                  "IsNull(SCQtyCheck,'-')+' '+Cast(MPlanSerialNo As varchar(5)) From SCOrderDetail Where OrderNo='%1' "
                                  "Order By SerialNo").arg(released)),
              (QStringList{QStringLiteral("1 1111000002 2.0000 - 1"), QStringLiteral("2 1111000003 2.0000 - 2")}))
        << "what the plan line still lacks, not its full quantity";
    // The middle number is the order line, and the last one runs across the whole order: the
    // wheel's materials continue with 3, 4 and 5 after the frame's two. Steps are counted
    // separately and start at 1 again.
    EXPECT_EQ(rows(QStringLiteral("Select AutoOrderNo From SCOrderMaterial Where OrderNo='%1' Order By SerialNo").arg(released)),
              (QStringList{released + "-1-1", released + "-1-2", released + "-2-3", released + "-2-4", released + "-2-5"}));
    EXPECT_EQ(rows(QStringLiteral("Select AutoOrderNo From SCOrderProcess Where OrderNo='%1' Order By SerialNo").arg(released)),
              (QStringList{released + "-1-1", released + "-1-2", released + "-2-3"}));

    // The first release left the plan naming an order that exists, and this alone refuses the
    // second click.
    script.answer(ui::Answer::Ok, u("该单已生成生产订单，不能再次生成"));
    form->btBB->click();
    EXPECT_TRUE(script.allUsed());
    // Once the order is gone the plan is released again.
    account.exec(QStringLiteral("Delete From SCOrderMaterial Where OrderNo='%1'").arg(released));
    account.exec(QStringLiteral("Delete From SCOrderProcess Where OrderNo='%1'").arg(released));
    account.exec(QStringLiteral("Delete From SCOrderDetail Where OrderNo='%1'").arg(released));
    // With its head gone the named order no longer counts, although the plan still holds its
    // number. The lines had to go as well, since the quantity left to release is worked out from
    // order lines.
    account.exec(QStringLiteral("Delete From SCOrder Where OrderNo='%1'").arg(released));
    script.answer(ui::Answer::Ok, u("成功生成生产订单！"));
    form->btBB->click();
    // The new order must take a fresh number, and the plan's old reference is overwritten with it.
    EXPECT_NE(account.scalar("Select SCOrderBill From SCMPlan").toString(), released);
    EXPECT_TRUE(script.allUsed());

    // An unaudited plan is not released.
    store(QStringLiteral("MP2"), {{bomfixture::Frame, 1}});
    // MP2 is stored only at this point because the queries above read SCMPlan without naming a
    // plan and would otherwise meet two rows.
    TfrmSCMPlan* draft = open(QStringLiteral("MP2"));
    script.answer(ui::Answer::Ok, u("该单未审核，不能生成生产订单"));
    draft->btBB->click();
    EXPECT_TRUE(script.allUsed());
}

// A plan line production orders already order in full gets no order line
// (it would explode into negative material); a plan with nothing left is
// refused as released.
TEST_F(SCMPlanTest, TheReleaseLeavesOutWhatOrdersCoverAndRefusesAPlanWithNothingLeft)
{
    store(QStringLiteral("MP1"), {{bomfixture::Frame, 5}, {bomfixture::Wheel, 2}, {bomfixture::Wheel, 3}}, 1);
    account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,DepartmentNo) Values('SC-A','2024-03-02','D1')"));
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,MPlanOrderNo,MPlanSerialNo) Values('SC-A',1,'1111000002',5,'MP1',1)");
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,MPlanOrderNo,MPlanSerialNo) Values('SC-A',2,'1111000003',4,'MP1',3)");
    TfrmSCMPlan* form = open(QStringLiteral("MP1"));
    script.answer(ui::Answer::Ok, u("成功生成生产订单！"));
    form->btBB->click();
    EXPECT_TRUE(script.allUsed());
    const QString released = account.scalar("Select SCOrderBill From SCMPlan Where OrderNo='MP1'").toString();
    EXPECT_EQ(rows(QStringLiteral("Select Cast(SerialNo As varchar(5))+' '+GoodsNo+' '+Cast(Quantity As varchar(20))+' '+"
                                  "Cast(MPlanSerialNo As varchar(5)) From SCOrderDetail Where OrderNo='%1' Order By SerialNo")
                       .arg(released)),
              QStringList{QStringLiteral("1 1111000003 2.0000 2")});
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From SCOrderMaterial Where IsNull(Quantity,0)<=0")), 0);

    store(QStringLiteral("MP2"), {{bomfixture::Frame, 5}}, 1);
    // 6 ordered against 5 planned. MP2 names no order itself, so the refusal has to come from the
    // quantities on the order lines.
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,MPlanOrderNo,MPlanSerialNo) Values('SC-A',3,'1111000002',6,'MP2',1)");
    const double orders = number(QStringLiteral("Select Count(*) From SCOrder"));
    TfrmSCMPlan* covered = open(QStringLiteral("MP2"));
    script.answer(ui::Answer::Ok, u("该单已生成生产订单，不能再次生成"));
    covered->btBB->click();
    EXPECT_TRUE(script.allUsed());
    // The refusal must come before anything is written, so not even an order head without lines
    // may appear.
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From SCOrder")), orders);
}

namespace {

// Both programs run through the same plan numbers, MP1 to MP8, and the expected totals are worked
// out from this value.
constexpr int Plans = 8;

// Each plan released by this program unless another did first.
void releaseAll(db::Connection& c, int program)
{
    // The try block is inside the loop, so a plan the other program took first is skipped and the
    // next one is still tried. Other exceptions are not caught and fail the run.
    for (int n = 1; n <= Plans; ++n)
        try {
            testing_support::inTransaction(c, [&] {
                // The program's number is part of the order number, SC1-3 against SC2-3, so the
                // two never clash on a key. A plan released twice would really leave two orders,
                // which the parent test can then count.
                plans::ReleasePlanOnce(c, QStringLiteral("MP%1").arg(n), QStringLiteral("SC%1-%2").arg(program).arg(n),
                                       QDate(2024, 3, 5));
            });
        } catch (const framework::DocumentRefusal&) {
        }
}

} // namespace

// Run by TwoProgramsReleaseEachPlanOnce in a second program.
TEST(PlanTwoPrograms, ChildReleasesThePlans)
{
    // Works as program 2, so its order numbers differ from the parent's. The parent starts this
    // test by its full name, which must be changed in both places together.
    testing_support::auditAsSecondProgram([](db::Connection& c) { releaseAll(c, 2); });
}

TEST_F(SCMPlanTest, TwoProgramsReleaseEachPlanOnce)
{
    // Plan n holds n frames, so the sum over the order lines reveals a plan that was missed or
    // released twice.
    for (int n = 1; n <= Plans; ++n)
        store(QStringLiteral("MP%1").arg(n), {{bomfixture::Frame, double(n)}}, 1);
    testing_support::SecondProgram child(account, "PlanTwoPrograms.ChildReleasesThePlans");
    ASSERT_TRUE(child.started());
    // The parent releases while the child is running, so both go for the same plans. Waiting for
    // the child comes afterwards, as waiting first would remove the contest.
    releaseAll(c(), 1);
    ASSERT_TRUE(child.finished(120000));
    // Makes sure the child did its work. If it had failed early, the parent alone could release
    // the eight plans and the checks below would pass without any contest.
    ASSERT_TRUE(child.output().contains("audited")) << child.output().toStdString();
    // Finds plans with more than one order. A plan with no order forms no group and goes unnoticed
    // here, which is why the total of 8 is checked as well.
    EXPECT_EQ(rows(QStringLiteral("Select MPlanOrderNo+' '+Cast(Count(*) As varchar(5)) From SCOrder Group By MPlanOrderNo "
                                  "Having Count(*)<>1")),
              QStringList{});
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From SCOrder")), Plans);
    // 1 + 2 + ... + 8 = 8 x 9 / 2 = 36.
    EXPECT_EQ(number(QStringLiteral("Select Sum(Quantity) From SCOrderDetail")), Plans * (Plans + 1) / 2);
}

TEST_F(SCMPlanTest, AnAuditedProductionOrderBooksThePlanLinesItCameFrom)
{
    store(QStringLiteral("MP1"), {{bomfixture::Wheel, 10}}, 1);
    account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,DepartmentNo) Values('SC1','2024-03-02','D1')"));
    // Orders the full 10 of the plan line. The order is seeded without materials or a store, so
    // the plan's own rows are the only ones expected to change.
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,Quantity,MPlanOrderNo,MPlanSerialNo) "
                 "Values('SC1',1,'1111000003','BJ02',10,'MP1',1)");
    orders::SCOrderPostings postings;
    const testing_support::Ledger before = testing_support::Ledger::snapshot(c());
    postings.audit(c(), QStringLiteral("SC1"));
    // 10 of 10 are now in production, so the line's quantity rises and the plan is marked finished
    // in the same audit.
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(c())),
              (QStringList{QStringLiteral("SCMPlanDetail|MP1,1|ManuQuantity: - -> 10.000"), QStringLiteral("SCMPlan|MP1|FinishFlag: - -> 1.000")}));
    postings.unaudit(c(), QStringLiteral("SC1"));
    // The un-audit has to undo both changes; a finish flag left behind would show up as a
    // difference.
    EXPECT_TRUE(before.differencesTo(testing_support::Ledger::snapshot(c())).isEmpty());
}

// 终止计划 stands where the red action is: on the audited plan it asks the
// base's question and writes its log line, and changes nothing.
TEST_F(SCMPlanTest, TerminatingAPlanAsksLogsAndChangesNothing)
{
    store(QStringLiteral("MP1"), {{bomfixture::Frame, 5}}, 1);
    TfrmSCMPlan* form = open(QStringLiteral("MP1"));
    // The window reuses the base's red button under another caption, so the state that enables it
    // is the base's too: an audited plan.
    EXPECT_EQ(form->toolButton(form->bRed)->text(), u("终止计划"));
    ASSERT_TRUE(form->bRed->isEnabled());
    const double logLines = number(QStringLiteral("Select Count(*) From XTUserLog"));
    // The question is the base's text about a red copy, although no such copy is made here.
    script.answer(ui::Answer::Yes, u("冲红后红单将保存，确认要冲红该单吗？"));
    form->bRed->trigger();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From XTUserLog")), logLines + 1);
    // One row, still audited: neither a second plan was stored nor the flag changed. The log line
    // counted above is the only trace.
    EXPECT_EQ(rows(QStringLiteral("Select OrderNo+' '+Cast(CheckFlag As varchar(1)) From SCMPlan")), QStringList{QStringLiteral("MP1 1")});
}

TEST_F(SCMPlanTest, ThePlanWithItsLines)
{
    testing_support::ProgramSkin skin;
    store(QStringLiteral("MP1"), {{bomfixture::Bicycle, 20}, {bomfixture::Tricycle, 5}}, 1);
    // Replaces the placeholder codes and names with those of the goods, so that the screenshot
    // shows a realistic plan.
    account.exec(u("Update SCMPlanDetail Set GoodsCode=(Select GoodsCode From JBGoods g Where g.GoodsNo=SCMPlanDetail.GoodsNo), "
                   "GoodsName=(Select GoodsName From JBGoods g Where g.GoodsNo=SCMPlanDetail.GoodsNo), Unit='台'"));
    TfrmSCMPlan* form = open(QStringLiteral("MP1"));
    testing_support::settle();
    EXPECT_EQ(form->btBB->text(), u("下达生产"));
    testing_support::saveScreenshot(form, QStringLiteral("frmSCMPlan"));
}

TEST_F(SCMPlanTest, AProductionOrderIsFilledFromAnAuditedPlanWithWhatItsLinesStillLack)
{
    store(QStringLiteral("MP1"), {{bomfixture::Frame, 5}, {bomfixture::Wheel, 2}}, 1);
    // The finder lists the plans of the last days by the server's date.
    account.exec(QStringLiteral("Update SCMPlan Set OrderDate='%1'").arg(common::GetServerTime(account.connection()).date().toString(Qt::ISODate)));
    account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,DepartmentNo) Values('SC-A','2024-03-02','D1')"));
    account.exec("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,MPlanOrderNo,MPlanSerialNo) Values('SC-A',1,'1111000002',5,'MP1',1)");
    auto* form = openByName<orders::TfrmSCOrder>(QStringLiteral("TfrmSCOrder"), QStringLiteral("SC-A"));
    auto* bt = form->findChild<QPushButton*>(QStringLiteral("bt"));
    ASSERT_NE(bt, nullptr);
    // The window shows the stored order SC-A and is not adding one, so picking a plan is refused
    // before any finder opens.
    script.answer(ui::Answer::Ok, u("单据不是新增单据，不能选单号"));
    bt->click();
    EXPECT_TRUE(script.allUsed());

    form->bAdd->trigger();
    // Queued before the click because the finder is modal: the click does not return until the
    // finder closes, so this handler has to act as the user. Events are processed first to let the
    // finder come up before its button is pressed.
    script.modal([](QDialog& finder) {
        finder.show();
        QApplication::processEvents();
        if (auto* select = finder.findChild<QPushButton*>(QStringLiteral("btSelect")))
            select->click();
        return 0;
    });
    bt->click();
    EXPECT_TRUE(script.allUsed());
    db::DataSet& lines = form->document->detail(0);
    const auto at = [&](int row, const char* field) { return lines.value(row, lines.fieldIndex(QString::fromLatin1(field))).toString(); };
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("MPlanOrderNo")).asString(), QStringLiteral("MP1"));
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("DepartmentName")).asString(), u("计划科"));
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("Memo")).asString(), u("由主生产计划单《MP1》生成"));
    // The grid is padded with blank lines to 20, so the row count does not tell how many lines
    // were filled.
    EXPECT_EQ(lines.rowCount(), 20);
    EXPECT_EQ(at(0, "Quantity").toDouble(), 0) << "fully ordered already";
    EXPECT_EQ(at(1, "Quantity").toDouble(), 2);
    EXPECT_EQ(at(1, "MPlanSerialNo"), QStringLiteral("2"));
    EXPECT_EQ(at(1, "SerialNo"), QStringLiteral("2"));
    EXPECT_EQ(at(1, "SCQtyCheck"), u("全检"));
}

TEST_F(SCMPlanTest, AClerkPlansTwoSuggestionsReleasesThemAndTheOrdersAuditReservesTheStore)
{
    account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')"));
    // An approved run of today (the picker shows the last days' runs) with two production suggestions.
    account.exec(QStringLiteral("Insert Into SCMrp(OrderNo,OrderDate,MrpSCCheckFlag,SCFinishFlag) Values('MRP1','%1',1,0)")
                     .arg(common::GetServerTime(account.connection()).date().toString(Qt::ISODate)));
    // 4 bicycles and, below, 6 wheels. The bicycles need wheels themselves, so the final audit
    // shows wheels coming in from one line and going out for the other.
    account.exec(u("Insert Into SCMrpManufacture(OrderNo,SerialNo,GoodsNo,Quantity,UnitQuantity,SCQtyCheck,QtyCheckOK,SuggestDate,FinishDate) "
                   "Values('MRP1',1,'1111000001',4,4,'免检',0,'2024-03-06','2024-03-12')"));
    account.exec(u("Insert Into SCMrpManufacture(OrderNo,SerialNo,GoodsNo,Quantity,UnitQuantity,SCQtyCheck,QtyCheckOK,SuggestDate,FinishDate) "
                   "Values('MRP1',2,'1111000003',6,6,'免检',0,'2024-03-06','2024-03-09')"));
    // Queues the handling of one picker, so it must be called again before every click that opens
    // one.
    const auto pickAll = [this] {
        script.modal([](QDialog& picker) {
            picker.show();
            QApplication::processEvents();
            picker.findChild<QPushButton*>(QStringLiteral("suiButton1"))->click();
            testing_support::ProgramSkin skin;
            QApplication::processEvents();
            testing_support::saveScreenshot(&picker, QStringLiteral("frmSelectMRPSCMPlan"));
            picker.findChild<QPushButton*>(QStringLiteral("btSelect"))->click();
            return 0;
        });
    };

    TfrmSCMPlan* plan = open();
    plan->bAdd->trigger();
    {
        // Keeps the DepartmentName handler off until the braces close, so the name can be set as
        // plain data next to its number without the lookup a user's typing would start.
        framework::FieldHandlers::Detached quiet(*plan->masterHandlers, {QStringLiteral("DepartmentName")});
        plan->dtsMain->fieldByName(QStringLiteral("DepartmentNo")).setAsString(QStringLiteral("D1"));
        plan->dtsMain->fieldByName(QStringLiteral("DepartmentName")).setAsString(u("计划科"));
    }
    pickAll();
    plan->suitbCheck->click();
    db::DataSet& lines = plan->document->detail(0);
    const auto at = [&](int row, const char* field) { return lines.value(row, lines.fieldIndex(QString::fromLatin1(field))).toString(); };
    EXPECT_EQ(at(0, "GoodsNo"), bomfixture::Bicycle);
    EXPECT_EQ(at(1, "GoodsNo"), bomfixture::Wheel);
    EXPECT_EQ(at(1, "Unit"), QStringLiteral("台"));
    EXPECT_EQ(at(1, "MixUnit"), QStringLiteral("1台"));
    EXPECT_EQ(at(1, "EndDate").left(10), QStringLiteral("2024-03-09"));
    EXPECT_EQ(at(1, "RelatedSerialNo"), QStringLiteral("2"));
    EXPECT_EQ(plan->dtsMain->fieldByName(QStringLiteral("Memo")).asString(), u("由MRP运算单[MRP1]生成！"));
    // The same suggestions again: refused one by one, nothing added.
    pickAll();
    // One message for each suggestion already taken, in the suggestions' order. Both are queued
    // because one click raises them one after the other.
    script.answer(ui::Answer::Ok, u("(自行车)已经选择，不能再选"));
    script.answer(ui::Answer::Ok, u("(车轮)已经选择，不能再选"));
    plan->suitbCheck->click();
    // The third line is still blank, so the repeated pick added nothing behind the first two.
    EXPECT_TRUE(at(2, "GoodsNo").isEmpty());
    plan->bSave->trigger();
    plan->bCheck->trigger();
    // The suggestions are booked by the audit, 4 and 6, which makes the check come after both the
    // save and the audit.
    EXPECT_EQ(rows("Select Cast(OrderQty As varchar(20)) From SCMrpManufacture Order By SerialNo"),
              (QStringList{QStringLiteral("4.0000"), QStringLiteral("6.0000")}));
    script.answer(ui::Answer::Ok, u("成功生成生产订单！"));
    plan->btBB->click();
    const QString number = account.scalar("Select SCOrderBill From SCMPlan").toString();

    // The clerk sets 预入仓库 on the released order and audits it.
    auto* order = openByName<orders::TfrmSCOrder>(QStringLiteral("TfrmSCOrder"), number);
    order->bEdit->trigger();
    {
        framework::FieldHandlers::Detached quiet(*order->masterHandlers, {QStringLiteral("StoreName")});
        order->dtsMain->fieldByName(QStringLiteral("StoreNo")).setAsString(QStringLiteral("S1"));
        order->dtsMain->fieldByName(QStringLiteral("StoreName")).setAsString(u("成品库"));
    }
    order->bSave->trigger();
    // Taken after the store was saved on the order, so the differences below are those of the
    // audit alone.
    const testing_support::Ledger before = testing_support::Ledger::snapshot(c());
    order->bCheck->trigger();
    // 4 bicycles take 4 x 1 frames and 4 x 2 = 8 wheels, while the second line brings in 6 wheels
    // made from 6 x 36 = 216, 6 x 1 = 6 and 6 x 2 = 12 of its three materials. The frames are not
    // broken down further. Both plan lines are fully ordered, 4 of 4 and 6 of 6, so the plan is
    // finished.
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(c())),
              (QStringList{QStringLiteral("CKCurrStore|1111000001,S1|WillInQty: - -> 4.000"),
                           QStringLiteral("CKCurrStore|1111000002,S1|WillOutQty: - -> 4.000"),
                           QStringLiteral("CKCurrStore|1111000002,S1|WillTakeQty: - -> 4.000"),
                           QStringLiteral("CKCurrStore|1111000003,S1|WillInQty: - -> 6.000"),
                           QStringLiteral("CKCurrStore|1111000003,S1|WillOutQty: - -> 8.000"),
                           QStringLiteral("CKCurrStore|1111000003,S1|WillTakeQty: - -> 8.000"),
                           QStringLiteral("CKCurrStore|1111000005,S1|WillOutQty: - -> 216.000"),
                           QStringLiteral("CKCurrStore|1111000005,S1|WillTakeQty: - -> 216.000"),
                           QStringLiteral("CKCurrStore|1111000006,S1|WillOutQty: - -> 6.000"),
                           QStringLiteral("CKCurrStore|1111000006,S1|WillTakeQty: - -> 6.000"),
                           QStringLiteral("CKCurrStore|1111000007,S1|WillOutQty: - -> 12.000"),
                           QStringLiteral("CKCurrStore|1111000007,S1|WillTakeQty: - -> 12.000"),
                           QStringLiteral("SCMPlanDetail|") + account.scalar("Select OrderNo From SCMPlan").toString()
                               + QStringLiteral(",1|ManuQuantity: - -> 4.000"),
                           QStringLiteral("SCMPlanDetail|") + account.scalar("Select OrderNo From SCMPlan").toString()
                               + QStringLiteral(",2|ManuQuantity: - -> 6.000"),
                           QStringLiteral("SCMPlan|") + account.scalar("Select OrderNo From SCMPlan").toString()
                               + QStringLiteral("|FinishFlag: - -> 1.000")}));
    EXPECT_TRUE(script.allUsed());
    testing_support::ProgramSkin skin;
    testing_support::saveScreenshot(order, QStringLiteral("frmSCOrder-released"));
}

// The plan takes the picked production suggestions of a run: a line each in
// the goods' base unit naming its suggestion, with its dates; one taken
// already is named and left out.
TEST_F(SCMPlanTest, ItTakesTheMrpSuggestionsOnceEach)
{
    account.exec("Insert Into SCMrp(OrderNo,OrderDate,MrpSCCheckFlag) Values('MRP1','2024-03-01',1)");
    account.exec(u("Insert Into SCMrpManufacture(OrderNo,SerialNo,GoodsNo,Quantity,UnitQuantity,SuggestDate,FinishDate,SCQtyCheck,"
                   "QtyCheckOK) Values('MRP1',1,'%1',40,40,'2024-03-06','2024-03-20','全检',1)").arg(bomfixture::Frame));
    TfrmSCMPlan* form = open();
    form->bAdd->trigger();
    db::DataSet suggestions(&account.connection());
    // Uses the program's stored query for suggestions, narrowed to this run, so the lines are
    // built from the fields that query delivers. If no text were found, only the condition would
    // remain and the open could not succeed.
    suggestions.setCommandText(common::GetModuleSql(account.connection(), QStringLiteral("SQLSelectSCMrpSC")).value_or(QString())
                               + " Where a.OrderNo='MRP1'");
    suggestions.open();
    form->AddSuggestionLines(QStringLiteral("MRP1"), suggestions);
    // Queued between the two calls, because the first must pass without a message and only the
    // repeat may raise one.
    script.answer(ui::Answer::Ok, u("已经选择，不能再选"));
    form->AddSuggestionLines(QStringLiteral("MRP1"), suggestions);
    EXPECT_TRUE(script.allUsed());

    db::DataSet& lines = form->document->detail(0);
    EXPECT_EQ(lines.rowCount(), 20);
    lines.first();
    const auto text = [&](const char* field) { return lines.fieldByName(QString::fromLatin1(field)).asString(); };
    EXPECT_EQ(text("GoodsNo"), bomfixture::Frame);
    EXPECT_DOUBLE_EQ(lines.fieldByName(QStringLiteral("Quantity")).asFloat(), 40);
    EXPECT_EQ(text("RelatedOrderNo") + QLatin1Char('/') + text("RelatedSerialNo"), QStringLiteral("MRP1/1"));
    EXPECT_EQ(text("SCQtyCheck"), u("全检"));
    // The suggestion's SuggestDate becomes the line's start and its FinishDate the line's end.
    EXPECT_EQ(lines.fieldByName(QStringLiteral("BeginDate")).asDateTime().date(), QDate(2024, 3, 6));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("EndDate")).asDateTime().date(), QDate(2024, 3, 20));
    EXPECT_EQ(text("MixUnit"), QLatin1Char('1') + text("Unit"));
    lines.next();
    // The row count is 20 with or without a second line, so an empty goods number in the next row
    // is what proves that the repeat added nothing.
    EXPECT_TRUE(text("GoodsNo").isEmpty()) << "one line for the one suggestion";
}
