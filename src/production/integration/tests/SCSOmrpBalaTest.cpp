// The integration of sales orders into one master plan, on the bicycle
// goods (production/bom's fixture) with the server's today 2024-03-05.
// Orders listed (by order date): XS1 (bicycle 10 and tricycle 4 due 03-15),
// XS2 (bicycle 6 due 03-25), XS3 (bicycle 100 due 04-30, of 二车间), XS1
// and XS2 ticked. The bicycle takes 5 days to make, the tricycle has no
// lead time (a day); a new account's MRP switches leave the stock out. By
// hand:
//   bicycle  03-15 needs 10 → suggest 10; 03-25 needs 6 → suggest 6
//   tricycle 03-15 needs 4 → suggest 4
// and the plan's lines, by date and code: bicycle 10 03-11 → 03-16,
// tricycle 4 03-15 → 03-16, bicycle 6 03-21 → 03-26.
#include "production/bom/tests/BomFixture.h"
#include "production/integration/SCSOmrpBala.h"
#include "production/mrp/QrySCRequery.h"
#include "production/plans/SCMPlan.h"
#include "support/ScriptedDialogs.h"
#include "support/Screenshots.h"

#include "common/DocumentNumbers.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/DateEdit.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace bomfixture;
using integration::TfrmSCSOmrpBala;

QStringList rows(testing_support::AccountFixture& account, const QString& sql)
{
    QStringList list;
    db::forEachRow(account.connection(), sql, [&](const db::Row& row) {
        QStringList cells;
        for (int i = 0; i < row.size(); ++i)
        {
            // Numbers as they read (8, not 8.0000).
            bool number = false;
            const double value = row.value(i).toString().toDouble(&number);
            cells << (number ? QString::number(value, 'g', 15) : row.value(i).toString());
        }
        list << cells.join(QLatin1Char(' '));
    });
    return list;
}

class SCSOmrpBala : public ::testing::Test {
protected:
    void SetUp() override
    {
        account.login();
        addGoods(account);
        account.exec(QStringLiteral("Update JBGoods Set SCLateDate=5 Where GoodsNo='%1'").arg(Bicycle));
        account.exec(QString::fromUtf8("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')"));
        account.exec(QString::fromUtf8("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','一车间')"));
        account.exec(QString::fromUtf8("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D2','D2','二车间')"));
        order("XS1", "2024-03-01", "2024-03-15", "D1", {{Bicycle, 10}, {Tricycle, 4}});
        order("XS2", "2024-03-02", "2024-03-25", "D1", {{Bicycle, 6}});
        order("XS3", "2024-03-03", "2024-04-30", "D2", {{Bicycle, 100}});
    }
    // An approved order of (goods, quantity) lines.
    void order(const char* no, const char* date, const char* due, const char* department,
               const std::vector<std::pair<QString, double>>& lines)
    {
        account.exec(QStringLiteral("Insert Into XSOrder(OrderNo,OrderDate,DeliveryDate,DepartmentNo,StoreNo,CheckFlag,FinishFlag) "
                                    "Values('%1','%2','%3','%4','S1',1,0)")
                         .arg(QLatin1String(no), QLatin1String(date), QLatin1String(due), QLatin1String(department)));
        int serial = 0;
        for (const auto& [goods, quantity] : lines)
            account.exec(QStringLiteral("Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,OutStoreQty) "
                                        "Values('%1',%2,'%3',%4,0)")
                             .arg(QLatin1String(no)).arg(++serial).arg(goods).arg(quantity));
    }
    std::unique_ptr<TfrmSCSOmrpBala> open()
    {
        std::unique_ptr<TfrmSCSOmrpBala> form(dynamic_cast<TfrmSCSOmrpBala*>(forms::createForm(QStringLiteral("TfrmSCSOmrpBala"))));
        form->show();
        return form;
    }
    // Ticks the orders named, then 下一步.
    void compute(TfrmSCSOmrpBala& form, const QStringList& ticked)
    {
        db::DataSet& list = *form.dtsAutoPlan;
        for (list.first(); !list.eof(); list.next())
            if (ticked.contains(list.fieldByName("OrderNo").asString())) {
                list.edit();
                list.fieldByName("btSelect").setAsBoolean(true);
                list.post();
            }
        form.suiBtNext->click();
    }
    testing_support::AccountFixture account;
};

TEST_F(SCSOmrpBala, IntegratesTheTickedOrdersIntoOnePlan)
{
    auto form = open();
    ASSERT_EQ(form->dtsAutoPlan->recordCount(), 3);
    testing_support::saveScreenshot(form.get(), QStringLiteral("frmSCSOmrpBala-orders"));
    compute(*form, {"XS1", "XS2"});
    ASSERT_EQ(form->pgcWizard->currentIndex(), 1);
    EXPECT_EQ(rows(account, "Select OrderNo From SCMrpOrder_Temp"), QStringList{"XS3"});
    // The suggestions, and the balances the unticked order stays out of.
    QStringList shown;
    for (form->dtsSuggest->first(); !form->dtsSuggest->eof(); form->dtsSuggest->next())
        shown << form->dtsSuggest->fieldByName("WorkDate").asString() + " " + form->dtsSuggest->fieldByName("GoodsCode").asString()
                     + " " + QString::number(form->dtsSuggest->fieldByName("Quantity").asFloat());
    EXPECT_EQ(shown, (QStringList{"2024-03-15 CP01 10", "2024-03-15 CP02 4", "2024-03-25 CP01 6"}));
    EXPECT_EQ(rows(account, QStringLiteral("Select Convert(varchar(10),WorkDate,120), OrderName, IsNull(OrderNo,''), Quantity, InOutFlag "
                                           "From SCMrpPlanBala Where GoodsNo='%1' And IsZhengHe=0 Order By WorkDate, ID").arg(Bicycle)),
              (QStringList{QString::fromUtf8("2024-03-05 当前库存  0 0"), QString::fromUtf8("2024-03-15 销售订单 XS1 10 1"),
                           QString::fromUtf8("2024-03-15 建议生产  10 0"), QString::fromUtf8("2024-03-25 销售订单 XS2 6 1"),
                           QString::fromUtf8("2024-03-25 建议生产  6 0")}));
    form->dtsSuggest->first();
    testing_support::saveScreenshot(form.get(), QStringLiteral("frmSCSOmrpBala-suggestions"));

    // 整合查询 projects the current suggestion's goods from the fresh balances.
    {
        testing_support::ScriptedDialogs dialogs;
        double planDateStock = -1;
        dialogs.modal([&](QDialog& dialog) {
            dialog.show();   // the window opens on the goods and queries at once
            auto* query = dialog.findChild<mrp::TfrmQrySCRequery*>();
            if (query && query->BalanceKind == 0 && query->dtsProjection->recordCount() > 1) {
                query->dtsProjection->setRecNo(2);
                planDateStock = query->dtsProjection->fieldByName("TuiSuanQty").asFloat();
            }
            return 0;
        });
        form->suiButton4->click();
        EXPECT_DOUBLE_EQ(planDateStock, 0);   // the bicycle on the plan date: nothing yet
    }

    form->suiBtMrpNext->click();
    ASSERT_EQ(form->pgcWizard->currentIndex(), 2);
    const QString planNo = common::NextDocumentNumber(account.connection(), QStringLiteral("SCMPlan"), 0);
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::Ok, QStringLiteral("整合成功！"));
        form->suiButton1->click();
    }
    // The plan takes the department of the last listed order, ticked or not.
    EXPECT_EQ(rows(account, QStringLiteral("Select OrderNo, IsNull(CheckFlag,0), IsZhengHe, DepartmentNo, Memo From SCMPlan")),
              QStringList{planNo + QString::fromUtf8(" 0 1 D2 由销售订单[XS1XS2]需求整合生成")});
    EXPECT_EQ(rows(account, "Select SerialNo, GoodsCode, Quantity, UnitQuantity, Convert(varchar(10),BeginDate,120), "
                            "Convert(varchar(10),EndDate,120) From SCMPlanDetail Order By SerialNo"),
              (QStringList{"1 CP01 10 10 2024-03-11 2024-03-16", "2 CP02 4 4 2024-03-15 2024-03-16",
                           "3 CP01 6 6 2024-03-21 2024-03-26"}));
    EXPECT_EQ(rows(account, "Select OrderNo, IsNull(PlanFlag,0), IsNull(SCMPlanOrderBill,'') From XSOrder Order By OrderNo"),
              (QStringList{"XS1 1 " + planNo, "XS2 1 " + planNo, "XS3 0 "}));
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpPlanBala Where IsNull(IsZhengHe,0)=0").toInt(), 0);
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpPlanBala Where IsZhengHe=1").toInt(), 8);

    // The integrated orders leave the list while the plan exists.
    auto again = open();
    EXPECT_EQ(again->dtsAutoPlan->recordCount(), 1);
}

TEST_F(SCSOmrpBala, ANewIntegrationReplacesTheIntegratedBalancesOfItsGoods)
{
    auto first = open();
    compute(*first, {"XS1"});
    first->suiBtMrpNext->click();
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::Ok, QStringLiteral("整合成功！"));
        first->suiButton1->click();
    }
    const QString planNo = account.scalar("Select OrderNo From SCMPlan").toString();
    // XS1, planned, still needs its 10 bicycles, which its plan's 10 (ending
    // 03-16) meet; XS2 wants 6 more.
    auto second = open();
    compute(*second, {"XS2"});
    second->suiBtMrpNext->click();
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::Ok, QStringLiteral("整合成功！"));
        second->suiButton1->click();
    }
    EXPECT_EQ(rows(account, QStringLiteral("Select OrderName, IsNull(OrderNo,''), Quantity From SCMrpPlanBala Where GoodsNo='%1' "
                                           "And IsZhengHe=1 Order By WorkDate, ID").arg(Bicycle)),
              (QStringList{QString::fromUtf8("当前库存  0"), QString::fromUtf8("主生产计划 ") + planNo + " 10",
                           QString::fromUtf8("销售订单 XS1 10"), QString::fromUtf8("销售订单 XS2 6"), QString::fromUtf8("建议生产  6")}));
    // The tricycle was not integrated again: its balance of XS1 stays.
    EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From SCMrpPlanBala Where GoodsNo='%1' And IsZhengHe=1").arg(Tricycle))
                  .toInt(),
              3);
}

TEST_F(SCSOmrpBala, RefusesWhatCannotBeIntegrated)
{
    auto form = open();
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("请选择送货日期！"));
    form->dtpDeliveryTo->setNull();
    form->suiButton5->click();
    EXPECT_EQ(form->dtsAutoPlan->recordCount(), 3);
    // The typed number is found as text within the numbers, quotes and all.
    form->dtpDeliveryTo->setDateOrNull(QDate(2024, 12, 31));
    for (const auto& [typed, found] : {std::pair{"S2", 1}, {"X'S", 0}, {"_", 0}, {"", 3}}) {
        form->edtOrderNo->setText(QString::fromLatin1(typed));
        form->suiButton5->click();
        EXPECT_EQ(form->dtsAutoPlan->recordCount(), found) << typed;
    }

    // Nothing ticked: no balance, no suggestion.
    compute(*form, {});
    EXPECT_EQ(form->pgcWizard->currentIndex(), 1);
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpPlanBala").toInt(), 0);
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpOrder_Temp").toInt(), 3);
    dialogs.answer(ui::Answer::Ok, QStringLiteral("无生产建议，不能整合！"));
    form->suiBtMrpNext->click();
    EXPECT_EQ(form->pgcWizard->currentIndex(), 1);
}

TEST_F(SCSOmrpBala, AFailedConfirmationLeavesNoPlanAndGivesItsNumberBack)
{
    auto form = open();
    compute(*form, {"XS1"});
    form->suiBtMrpNext->click();
    const QString planNo = common::NextDocumentNumber(account.connection(), QStringLiteral("SCMPlan"), 0);
    // Another desk holds a plan under the number this one will take.
    account.exec(QStringLiteral("Insert Into SCMPlan(OrderNo) Values('%1')").arg(planNo));
    testing_support::ScriptedDialogs dialogs;
    dialogs.answer(ui::Answer::Ok, QStringLiteral("整合失败！原因："));
    form->suiButton1->click();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].caption, QStringLiteral("错误"));
    EXPECT_EQ(form->pgcWizard->currentIndex(), 2);
    EXPECT_EQ(account.scalar("Select Count(*) From SCMPlanDetail").toInt(), 0);
    EXPECT_EQ(account.scalar("Select Count(*) From XSOrder Where IsNull(PlanFlag,0)=1").toInt(), 0);
    EXPECT_EQ(account.scalar("Select Count(*) From SCMrpPlanBala Where IsZhengHe=1").toInt(), 0);
    EXPECT_EQ(common::NextDocumentNumber(account.connection(), QStringLiteral("SCMPlan"), 0), planNo);
}

// A plan made by integration names no sales order on its lines: its
// un-approval frees the orders' plan mark and its approval sets it again.
TEST_F(SCSOmrpBala, UnapprovingTheIntegratedPlanClearsTheOrdersPlanMark)
{
    auto form = open();
    compute(*form, {"XS1", "XS2"});
    form->suiBtMrpNext->click();
    {
        testing_support::ScriptedDialogs dialogs;
        dialogs.answer(ui::Answer::Ok, QStringLiteral("整合成功！"));
        form->suiButton1->click();
    }
    const QString planNo = account.scalar("Select OrderNo From SCMPlan").toString();
    const auto marks = [&] { return rows(account, "Select OrderNo, IsNull(PlanFlag,0) From XSOrder Where OrderNo<>'XS3' Order By OrderNo"); };
    plans::SCMPlanPostings postings;
    account.exec(QStringLiteral("Update SCMPlan Set CheckFlag=1 Where OrderNo='%1'").arg(planNo));
    postings.audit(account.connection(), planNo);
    EXPECT_EQ(marks(), (QStringList{"XS1 1", "XS2 1"}));
    postings.unaudit(account.connection(), planNo);
    EXPECT_EQ(marks(), (QStringList{"XS1 0", "XS2 0"}));
    // Still the plan's: they stay out of the next integration.
    EXPECT_EQ(open()->dtsAutoPlan->recordCount(), 1);
    postings.audit(account.connection(), planNo);
    EXPECT_EQ(marks(), (QStringList{"XS1 1", "XS2 1"}));
}

} // namespace
