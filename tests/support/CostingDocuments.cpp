/*
 * Fills an account with master data and a month's checked production documents by direct SQL, then
 * drives the real costing form over them as a clerk would. The rows are tied together by the
 * numbers written in them, so a changed number has to be changed in each statement that uses it.
 * Dialog answers are scripted before the click that raises the dialog, because the click does not
 * return until the dialog is answered. The second function drives the recalculation window in the
 * same way and seeds nothing itself.
 */
#include "support/CostingDocuments.h"

#include "forms/registry/FormRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/ui/FormHost.h"
#include "production/costing/CBCalcOrder.h"
#include "production/costing/tests/CostingFixture.h"
#include "support/AccountFixture.h"
#include "support/FormFixture.h"
#include "support/ScriptedDialogs.h"
#include "support/Text.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace testing_support {

QString addApprovedCostCalculation(AccountFixture& account, ScriptedDialogs& script)
{
    // Master data comes first, as the documents below refer to it by number. IsSelfWork is 1 for
    // the two products and 0 for the board CBM1, and the three expenses differ in CostType, so
    // each amount falls under a cost heading of its own.
    account.exec({
        "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,StopFlag,CombineFlag,IsSelfWork) "
        "Values('CBP1','CP-CB1','折叠桌','ZD-1','张',0,1,1)",
        "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,StopFlag,CombineFlag,IsSelfWork) "
        "Values('CBP2','CP-CB2','折叠椅','ZY-1','把',0,1,1)",
        "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,StopFlag,CombineFlag,IsSelfWork) "
        "Values('CBM1','YL-CB1','木板','18mm','块',0,0,0)",
        "Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('CBD1','CBD1','木工车间')",
        "Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('CBX1','CBX1','辅料',1)",
        "Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('CBX2','CBX2','管理工资',2)",
        "Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('CBX3','CBX3','水电费',3)",
        "Insert Into JBWCenter(WCenterNo,WCenterCode,WCenterName) Values('CBW1','CBW1','木工中心')",
        "Insert Into JBProcess(ProcessNo,ProcessCode,ProcessName,LabourRate,WorkTime,WCenterNo,StopFlag) "
        "Values('CBR1','CBR1','组装',5,1,'CBW1',0)",
    });
    // quantity serves the order line, its material line and its process line alike; routingTime
    // goes into the process line's BWorkTime.
    struct Order {
        const char* orderNo;
        const char* goodsNo;
        double quantity, routingTime;
    };
    for (const Order& o : {Order{"SC-CB1", "CBP1", 10, 2}, Order{"SC-CB2", "CBP2", 10, 1}}) {
        const QString no = QString::fromLatin1(o.orderNo);
        const QString goods = QString::fromLatin1(o.goodsNo);
        account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,DepartmentNo,DepartmentName,CheckFlag) "
                       "Values('%1','2024-03-02','CBD1','木工车间',1)").arg(no));
        account.exec(QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('%1',1,'%2',%3)")
                         .arg(no, goods).arg(o.quantity));
        // AutoOrderNo is built from the order number: SC-CB1 gives SC-CB1-1-1 here and SC-CB1-1-P
        // for the process, and the issue lines and work reports below name those same strings. The
        // two-argument arg call fills %1 wherever it stands and leaves %3 for the next call.
        account.exec(QStringLiteral("Insert Into SCOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,GoodsNo,"
                                    "Quantity) Values('%1','%1-1-1',1,1,'%2','CBM1',%3)")
                         .arg(no, goods).arg(o.quantity));
        account.exec(QStringLiteral("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,PrcessSerial,"
                                    "ProcessNo,Quantity,BWorkTime) Values('%1','%1-1-P',1,1,'%2',10,'CBR1',%3,%4)")
                         .arg(no, goods).arg(o.quantity).arg(o.routingTime));
    }
    // What was done differs from what was ordered: SC-CB2 asks for 10 boards and 10 chairs, but 5
    // boards are issued and 5 chairs received, so its unit cost divides by 5 and not by 10.
    account.exec({
        "Insert Into SCTakeMaterial(OrderNo,OrderDate,DepartmentNo,CheckFlag) Values('LL-CB1','2024-03-02','CBD1',1)",
        "Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount,AutoOrderNo) "
        "Values('LL-CB1',1,'CBM1',10,8,80,'SC-CB1-1-1')",
        "Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount,AutoOrderNo) "
        "Values('LL-CB1',2,'CBM1',5,8,40,'SC-CB2-1-1')",
        "Insert Into SCHB(OrderNo,OrderDate,AutoOrder,TQuantity,TQualifiedQty,TWorkTime,CheckFlag) "
        "Values('HB-CB1','2024-03-03','SC-CB1-1-P',10,10,4,1)",
        "Insert Into SCHBDetail(OrderNo,SerialNo,Quantity,QualifiedQty,WorkTime,LabourRate,OnePrice) "
        "Values('HB-CB1',1,10,10,4,5,3)",
        "Insert Into SCHB(OrderNo,OrderDate,AutoOrder,TQuantity,TQualifiedQty,TWorkTime,CheckFlag) "
        "Values('HB-CB2','2024-03-03','SC-CB2-1-P',10,10,2,1)",
        "Insert Into SCHBDetail(OrderNo,SerialNo,Quantity,QualifiedQty,WorkTime,LabourRate,OnePrice) "
        "Values('HB-CB2',1,10,10,2,5,2)",
        "Insert Into CWExpense(OrderNo,OrderDate,DepartmentNo,CheckFlag) Values('FY-CB1','2024-03-03','CBD1',1)",
        "Insert Into CWExpenseDetail(OrderNo,SerialNo,ExpenseNo,Amount) Values('FY-CB1',1,'CBX1',60)",
        "Insert Into CWExpenseDetail(OrderNo,SerialNo,ExpenseNo,Amount) Values('FY-CB1',2,'CBX2',100)",
        "Insert Into CWExpenseDetail(OrderNo,SerialNo,ExpenseNo,Amount) Values('FY-CB1',3,'CBX3',300)",
        "Insert Into SCInStoreOrder(OrderNo,OrderDate,DepartmentNo,CheckFlag) Values('RK-CB1','2024-03-04','CBD1',1)",
        "Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,RelatedOrderNo,OrderSerialNo) "
        "Values('RK-CB1',1,'CBP1',10,'SC-CB1',1)",
        "Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,RelatedOrderNo,OrderSerialNo) "
        "Values('RK-CB1',2,'CBP2',5,'SC-CB2',1)",
    });

    // The clerk's way: 新增 walks the wizard to the store, 审核 approves.
    auto* form = dynamic_cast<costing::TfrmCBCalcOrder*>(forms::createForm(QStringLiteral("TfrmCBCalcOrder")));
    // gtest's ASSERT macros need a function returning void, so this expects and then returns an
    // empty number by hand.
    EXPECT_NE(form, nullptr);
    if (!form)
        return {};
    ui::showMdi(form);
    settle();
    // The wizard runs inside the trigger below, so its answers are queued first.
    costingtest::scriptWizard(script);
    form->bAdd->trigger();
    // Read while the form is open, since form is not used again after closeForm.
    const QString number = form->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
    script.answer(ui::Answer::No, u("是否需要系统自动重新计算半成品成本？"));
    form->bCheck->trigger();
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("CheckFlag")).asInteger(), 1) << "the cost document is approved";
    EXPECT_TRUE(script.allUsed());
    ui::closeForm(form);
    settle();
    return number;
}

// The body runs while the window is shown modally, and the form is destroyed when
// runModalFormByName returns, so everything that touches it stays inside the lambda.
void recalculateMaterialCosts(ScriptedDialogs& script)
{
    runModalFormByName(script, QStringLiteral("TfrmAdjCostPrice"), [&](forms::TfrmRootDialog& form) {
        script.answer(ui::Answer::Yes, QStringLiteral("重算成本后将更新为最新成本，旧成本将无法恢复！是否需要重算？"));
        script.answer(ui::Answer::Ok, QStringLiteral("重算完成!"));
        form.findChild<QPushButton*>(QStringLiteral("suiButton1"))->click();
    });
    EXPECT_TRUE(script.allUsed()) << "重算材料成本 asked what was expected";
}

} // namespace testing_support
