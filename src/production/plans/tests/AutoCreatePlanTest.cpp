// 销售订单直接转生产 on a real account: one plan per ticked sales order, with
// the option approved and released into an exploded production order; the
// sales lines booked as a saved plan books them; a failed click leaves
// nothing behind.
#include "production/bom/tests/BomFixture.h"
#include "production/plans/AutoCreatePlan.h"
#include "production/plans/SCMPlan.h"

#include "common/DocumentNumbers.h"
#include "common/ProcessValues.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DateEdit.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "support/Text.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

using plans::TfrmAutoCreatePlan;
using testing_support::u;
using namespace bomfixture;

// The shared start of these tests: a pinned clock, the fixture's goods and bills, and four sales
// orders in different states. Expected numbers such as XS1/3 or 8.0000 derive from the seed in
// SetUp, so a change to one sales line moves the expectations in several tests at once.
struct AutoCreatePlanTest : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The clock is set before a test opens the dialog, because the default date ranges and the
        // plans' dates are expected relative to this day. Plans made by the click must carry
        // 2024-03-10.
        account.setClock(QDateTime(QDate(2024, 3, 10), QTime(9, 30)));
        addGoods(account);
        storeBicycle(account, true);
        // XS1: bicycles partly shipped, tubes bought (not planned), frames,
        // tricycles without a bill. XS2: frames. XS3: everything shipped.
        // XS4: not approved.
        salesOrder("XS1", "2024-04-10", 1, {{Bicycle, 10, 2}, {Tube, 5, 0}, {Frame, 4, 0}, {Tricycle, 1, 0}});
        salesOrder("XS2", "2024-04-20", 1, {{Frame, 3, 0}});
        // Ordered 2 and shipped 2 leaves 0 to plan, yet the order is expected in the dialog's
        // list. The tests use it as the listed order that shows no lines.
        salesOrder("XS3", "2024-04-25", 1, {{Bicycle, 2, 2}});
        salesOrder("XS4", "2024-04-25", 0, {{Bicycle, 7, 0}});
    }

    struct SalesLine {
        QString goodsNo;
        double quantity;
        double shipped;
    };
    void salesOrder(const char* orderNo, const char* delivery, int checkFlag, const std::vector<SalesLine>& lines)
    {
        // The fixed order date 2024-03-05 lies within the default order range of 2024-03-01 to
        // 2024-03-31 that the first test expects from the dialog.
        account.exec(u("Insert Into XSOrder(OrderNo,OrderDate,DeliveryDate,Operator,CheckFlag,CheckMan,PlanFlag) "
                       "Values('%1','2024-03-05','%2','销售甲',%3,'审核乙',0)")
                         .arg(QLatin1String(orderNo), QLatin1String(delivery))
                         .arg(checkFlag));
        int serial = 0;
        for (const SalesLine& l : lines)
            account.exec(u("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Unit,UnitRate,MixUnit,Quantity,Price,Amount,"
                           "OutStoreQty,HasPlanQty) Values('%1',%2,'%3','台',1,'1台',%4,100,%5,%6,0)")
                             .arg(QLatin1String(orderNo))
                             .arg(++serial)
                             .arg(l.goodsNo)
                             .arg(l.quantity)
                             .arg(l.quantity * 100)
                             .arg(l.shipped));
    }

    std::unique_ptr<TfrmAutoCreatePlan> openDialog()
    {
        auto form = std::make_unique<TfrmAutoCreatePlan>();
        form->show();
        testing_support::settle();
        return form;
    }

    // Reads by row and field index instead of stepping through the records. Which order is current
    // matters to the tests, since dtsAutoPlan shows that order's lines and the click depends on
    // them.
    static QStringList listed(TfrmAutoCreatePlan& form)
    {
        QStringList orders;
        for (int row = 0; row < form.dtsMain->rowCount(); ++row)
            orders << form.dtsMain->value(row, form.dtsMain->fieldIndex(QStringLiteral("OrderNo"))).toString();
        return orders;
    }

    // Leaves the last ticked order as the current one. The assertion sits in a helper returning
    // void, so a missing order ends only this helper and the calling test goes on with fewer
    // ticks.
    static void tick(TfrmAutoCreatePlan& form, const QStringList& orders)
    {
        for (const QString& order : orders) {
            ASSERT_TRUE(form.dtsMain->locate(QStringLiteral("OrderNo"), db::Value(order)));
            form.dtsMain->fieldByName(QStringLiteral("btSelect")).setAsBoolean(true);
            form.dtsMain->post();
        }
    }

    // Each sales line's planned quantity, and each order's mark.
    QStringList booked()
    {
        // Gives texts such as "XS1/1 8.0000 1 " followed by the plan's number. The IsNull calls
        // are needed because one null would turn the whole concatenated text null. Flag and plan
        // number belong to the order, so they repeat on every line of it.
        return account.column("Select a.OrderNo+'/'+Cast(a.SerialNo As varchar(5))+' '+Cast(IsNull(a.HasPlanQty,0) As varchar(20))"
                              "+' '+Cast(IsNull(b.PlanFlag,0) As varchar(1))+' '+IsNull(b.SCMPlanOrderBill,'') "
                              "From XSOrderDetail a Join XSOrder b On b.OrderNo=a.OrderNo "
                              "Where a.OrderNo In ('XS1','XS2') Order By a.OrderNo,a.SerialNo");
    }

    // The tests rely on this call not using the number up: it is read before the click, and the
    // click must then hand out that same number.
    QString previewNumber(const char* billName) { return common::NextDocumentNumber(c(), QString::fromLatin1(billName), 0); }
};

// Runs the same click with the parameter false and true. With false the plans must stay unaudited
// and unreleased, with true both steps follow in the same click.
struct AutoCreatePlanOption : AutoCreatePlanTest, ::testing::WithParamInterface<bool> {};

} // namespace

TEST_P(AutoCreatePlanOption, TwoTickedOrdersBecomeTwoPlansAndWithTheOptionTwoProductionOrders)
{
    const bool release = GetParam();
    // Both numbers are read before the click, so they prove that the first plan and the first
    // production order take the next free number of their own counter.
    const QString plan1 = previewNumber("SCMPlan");
    const QString order1 = previewNumber("SCOrder");
    auto form = openDialog();
    // These defaults follow from the pinned clock: delivery dates from today to 360 days later
    // (2024-03-10 plus 360 days is 2025-03-05), order dates from the first to the last day of the
    // current month.
    EXPECT_EQ(form->dtpSendBegin->dateOrNull(), QDate(2024, 3, 10));
    EXPECT_EQ(form->dtpSendEnd->dateOrNull(), QDate(2025, 3, 5));
    EXPECT_EQ(form->dtpOrderBegin->dateOrNull(), QDate(2024, 3, 1));
    EXPECT_EQ(form->dtpOrderEnd->dateOrNull(), QDate(2024, 3, 31));
    EXPECT_FALSE(form->chkToSCOrder->isChecked());
    // XS4 is missing because its CheckFlag is 0. XS3 is listed although nothing of it is left to
    // ship.
    EXPECT_EQ(listed(*form), (QStringList{"XS1", "XS2", "XS3"}));
    // The current order's lines: self-made, not shipped, with what is left to ship.
    EXPECT_EQ(form->dtsAutoPlan->recordCount(), 3);
    // The current order is XS1, whose bicycles were ordered 10 and shipped 2, so 8 remain. Its
    // bought tubes are the line missing from the count of 3.
    EXPECT_DOUBLE_EQ(form->dtsAutoPlan->fieldByName(QStringLiteral("PQuantity")).asFloat(), 8);
    if (!release) {
        testing_support::ProgramSkin skin;
        testing_support::saveScreenshot(form.get(), QStringLiteral("frmAutoCreatePlan"));
    }

    tick(*form, {"XS1", "XS2"});
    form->chkToSCOrder->setChecked(release);
    // The answer has to be queued before the click, since the message box opens while the click is
    // still running. The later allUsed check proves that the box really came.
    script.answer(ui::Answer::Ok, u("成功生成单据"));
    form->suiButton2->click();
    EXPECT_TRUE(script.allUsed());
    EXPECT_EQ(listed(*form), QStringList{"XS3"}) << "the list is queried again";

    const QStringList plans = account.column("Select OrderNo From SCMPlan Order By OrderNo");
    ASSERT_EQ(plans.size(), 2);
    EXPECT_EQ(plans[0], plan1);
    // The plan is audited under the current user only when it is also released, as a release needs
    // an audited plan. Without the option the flag is 0 and the null CheckMan shows as "-".
    EXPECT_EQ(account.column("Select SaleORder+' '+Memo+' '+Convert(varchar(10),OrderDate,120)+' '+Cast(IsNull(CheckFlag,0) As varchar(1))"
                             "+' '+IsNull(CheckMan,'-') From SCMPlan Order By OrderNo"),
              (QStringList{u("XS1 由销售订单《XS1》转主生产计划单生成 2024-03-10 %1").arg(release ? "1 " + common::CurrentUserName : "0 -"),
                           u("XS2 由销售订单《XS2》转主生产计划单生成 2024-03-10 %1").arg(release ? "1 " + common::CurrentUserName : "0 -")}));
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(SerialNo As varchar(5))+' '+GoodsCode+' '+Cast(Quantity As varchar(20))+' '"
                                            "+Convert(varchar(10),BeginDate,120)+' '+Convert(varchar(10),EndDate,120)+' '+SOrderNo+'/'"
                                            "+Cast(SOrderSerialNo As varchar(5)) From SCMPlanDetail Where OrderNo='%1' Order By SerialNo")
                                 .arg(plan1)),
              (QStringList{"1 CP01 8.0000 2024-03-10 2024-04-10 XS1/1", "2 BJ01 4.0000 2024-03-10 2024-04-10 XS1/3",
                           "3 CP02 1.0000 2024-03-10 2024-04-10 XS1/4"}));
    // XS1/2, the bought tubes, stays at 0 but still shows flag 1 and the plan number, because
    // those two columns come from the order and not from the line.
    EXPECT_EQ(booked(), (QStringList{"XS1/1 8.0000 1 " + plans[0], "XS1/2 0.0000 1 " + plans[0], "XS1/3 4.0000 1 " + plans[0],
                                     "XS1/4 1.0000 1 " + plans[0], "XS2/1 3.0000 1 " + plans[1]}));

    if (!release) {
        EXPECT_EQ(account.scalar("Select Count(*) From SCOrder").toInt(), 0);
        return;
    }
    const QStringList orders = account.column("Select OrderNo From SCOrder Order By OrderNo");
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0], order1);
    // Sorting the plans by the order they name must give the same sequence as sorting them by
    // their own number, which shows that the plans were released in the order they were made.
    EXPECT_EQ(account.column("Select OrderNo From SCMPlan Order By SCOrderBill"), plans);
    EXPECT_EQ(account.scalar(QStringLiteral("Select SCOrderBill From SCMPlan Where OrderNo='%1'").arg(plans[0])).toString(), orders[0]);
    // The operator is the one of the sales order, not the logged-in user. The production order
    // itself stays unaudited (CheckFlag 0), and no department is filled in.
    EXPECT_EQ(account.column("Select OrderType+' '+Operator+' '+Cast(CheckFlag As varchar(1))+' '+MPlanOrderNo+' '+Memo+' '"
                             "+Convert(varchar(10),OrderDate,120)+' '+IsNull(DepartmentNo,'-') From SCOrder Order By OrderNo"),
              (QStringList{u("普通订单 销售甲 0 %1 由主生产计划单《%1》生成 2024-03-10 -").arg(plans[0]),
                           u("普通订单 销售甲 0 %1 由主生产计划单《%1》生成 2024-03-10 -").arg(plans[1])}));
    // Each line's materials and steps come from its own goods, numbered
    // across the order and afresh in the next one.
    const auto rows = [&](const char* table, const QString& order) {
        // A material row is named by its own goods, a step row by the product it belongs to
        // (FGoodsNo). Replacing the order number with "O" afterwards lets the expectations show
        // just the line and running number of AutoOrderNo.
        QStringList out = account.column(QStringLiteral("Select a.AutoOrderNo+' '+g.GoodsCode+' '+Cast(a.Quantity As varchar(20)) "
                                                        "From %1 a Join JBGoods g On g.GoodsNo=%2 Where a.OrderNo='%3' Order By a.SerialNo")
                                             .arg(QLatin1String(table),
                                                  QLatin1String(QByteArray(table) == "SCOrderMaterial" ? "a.GoodsNo" : "a.FGoodsNo"), order));
        return out.replaceInStrings(order, QStringLiteral("O"));
    };
    EXPECT_EQ(rows("SCOrderMaterial", orders[0]),
              (QStringList{"O-1-1 BJ01 8.0000", "O-1-2 BJ02 16.0000", "O-2-3 YL01 12.0000", "O-2-4 YL04 24.0000"}));
    EXPECT_EQ(rows("SCOrderProcess", orders[0]), (QStringList{"O-1-1 CP01 8.0000", "O-2-2 BJ01 4.0000", "O-2-3 BJ01 4.0000"}));
    // The second order holds 3 frames, so 9 and 18, and its running number starts at 1 again
    // instead of continuing from the first order.
    EXPECT_EQ(rows("SCOrderMaterial", orders[1]), (QStringList{"O-1-1 YL01 9.0000", "O-1-2 YL04 18.0000"}));
    EXPECT_EQ(rows("SCOrderProcess", orders[1]), (QStringList{"O-1-1 BJ01 3.0000", "O-1-2 BJ01 3.0000"}));
    EXPECT_EQ(account.column(QStringLiteral("Select Cast(SerialNo As varchar(5))+' '+GoodsNo+' '+Cast(Quantity As varchar(20))+' '"
                                            "+Cast(MPlanSerialNo As varchar(5))+' '+IsNull(SCQtyCheck,'') From SCOrderDetail "
                                            "Where OrderNo='%1' Order By SerialNo").arg(orders[0])),
              (QStringList{"1 " + Bicycle + u(" 8.0000 1 免检"), "2 " + Frame + u(" 4.0000 2 免检"),
                           "3 " + Tricycle + u(" 1.0000 3 免检")}));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutRelease, AutoCreatePlanOption, ::testing::Bool());

TEST_F(AutoCreatePlanTest, AnOrderWithEveryLineShippedGetsAPlanWithoutLinesWhenTheCurrentOrderHasLines)
{
    auto form = openDialog();
    tick(*form, {"XS3"});
    form->chkToSCOrder->setChecked(true);
    // The current order (XS3) shows no line: the click does nothing.
    form->suiButton2->click();
    // No answer was queued for this click, as no message is expected. The guard looks at the lines
    // of the current order, not at those of the ticked one.
    EXPECT_EQ(account.scalar("Select Count(*) From SCMPlan").toInt(), 0);

    // Moving to XS1 without ticking it is enough to get past the guard. The conversion still takes
    // just the ticked XS3.
    ASSERT_TRUE(form->dtsMain->locate(QStringLiteral("OrderNo"), db::Value(QStringLiteral("XS1"))));
    script.answer(ui::Answer::Ok, u("成功生成单据"));
    form->suiButton2->click();
    EXPECT_EQ(account.column("Select SaleORder From SCMPlan"), QStringList{"XS3"});
    // The one line of XS3 has 2 - 2 = 0 left, so the plan gets a head and no lines. The release
    // likewise writes an order head without lines.
    EXPECT_EQ(account.scalar("Select Count(*) From SCMPlanDetail").toInt(), 0);
    EXPECT_EQ(account.scalar("Select Count(*) From SCOrder").toInt(), 1);
    EXPECT_EQ(account.scalar("Select Count(*) From SCOrderDetail").toInt(), 0);
    EXPECT_EQ(listed(*form), (QStringList{"XS1", "XS2"}));
}

TEST_F(AutoCreatePlanTest, AFailedConversionLeavesNoPlanAndTheCountersWhereTheyWere)
{
    const QString plan = previewNumber("SCMPlan");
    const QString order = previewNumber("SCOrder");
    // Another desk stored a production order under the number the first release takes.
    account.exec(QStringLiteral("Insert Into SCOrder(OrderNo,OrderDate) Values('%1','2024-03-09')").arg(order));
    auto form = openDialog();
    // The first plan is already written when its release meets the taken order number, so the
    // checks below show that finished work is rolled back too, not merely that the later order is
    // skipped.
    tick(*form, {"XS1", "XS2"});
    form->chkToSCOrder->setChecked(true);
    script.answer(ui::Answer::Ok, u("生成主生产计划单失败！原因："));
    form->suiButton2->click();
    EXPECT_TRUE(script.allUsed()) << "the failure box and no success message";
    EXPECT_EQ(account.scalar("Select Count(*) From SCMPlan").toInt(), 0);
    EXPECT_EQ(account.scalar("Select Count(*) From SCMPlanDetail").toInt(), 0);
    // The one remaining order is the row seeded above.
    EXPECT_EQ(account.scalar("Select Count(*) From SCOrder").toInt(), 1);
    // Equal previews mean that the numbers drawn during the failed click went back with the
    // transaction, so no gap appears in either sequence.
    EXPECT_EQ(previewNumber("SCMPlan"), plan);
    EXPECT_EQ(previewNumber("SCOrder"), order);
    EXPECT_EQ(booked(), (QStringList{"XS1/1 0.0000 0 ", "XS1/2 0.0000 0 ", "XS1/3 0.0000 0 ", "XS1/4 0.0000 0 ", "XS2/1 0.0000 0 "}));
    EXPECT_EQ(listed(*form), (QStringList{"XS1", "XS2", "XS3"}));
}

TEST_F(AutoCreatePlanTest, APlanMadeHereIsTakenBackByItsEditAndDeleteWithoutGoingBelowZero)
{
    QString plan;
    {
        // The dialog lives only within these braces, so it is closed before the plan's own window
        // opens. Just the plan's number is carried on.
        auto form = openDialog();
        tick(*form, {"XS2"});
        script.answer(ui::Answer::Ok, u("成功生成单据"));
        form->suiButton2->click();
        plan = account.scalar("Select OrderNo From SCMPlan").toString();
        ASSERT_FALSE(plan.isEmpty());
        EXPECT_EQ(booked().last(), "XS2/1 3.0000 1 " + plan);
    }
    plans::TfrmSCMPlan* window = open<plans::TfrmSCMPlan>(plan);
    window->bEdit->trigger();
    db::DataSet& lines = window->document->detail(0);
    lines.first();
    lines.fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("2"));
    window->bSave->trigger();
    // The save takes the old 3 back before it books the new 2, so 3 - 3 + 2 = 2. Booking without
    // taking back would show 5.
    EXPECT_EQ(booked().last(), "XS2/1 2.0000 1 " + plan);
    script.answer(ui::Answer::Yes, u("确认要删除该单吗？"));
    window->bDeleteOrder->trigger();
    // Deleting takes back the 2 stored by the edit, not the 3 first planned, so the line ends at 0
    // instead of -1. The order also loses its mark and the plan's number.
    EXPECT_EQ(booked().last(), QStringLiteral("XS2/1 0.0000 0 "));
    EXPECT_TRUE(script.allUsed());
}
