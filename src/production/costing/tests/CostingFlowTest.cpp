// A month of production as a clerk runs it, each document stored and
// audited by its own module's postings: a production order of 自行车 and
// 童车, the issue of their 钢管 and a return, two work reports, the month's
// other expenses and a partial stock-in; then the cost document through its
// window, its approval (the stock-in's lines repriced at the products' unit
// costs, their lot rows following), and its withdrawal.
//
// 钢管 came in as the opening stock QC1, 100 at 2.50, on the day of the
// issue LL1, which is numbered before it: the wizard's recalculation of the
// bought goods counts the opening stock first and leaves 钢管 at 2.50 (read
// by number, the issue would take the stock to -30 and the opening stock
// would be averaged over the 70 left, 250 / 70 = 3.5714).
//
// By hand (every allocation even, no work-in-progress cost), 钢管 at 2.50:
//   自行车 10 钢管 25 + 辅料 200/2 + 10 x 3 + 6 h x 5 + 管理工资 400/2
//          + 水电费 1000/2 = 885 for the 8 received: 110.625 a piece
//   童车   18 钢管 45 + 100 + 20 x 1 + 18 h x 5 + 200 + 500 = 955 for 12
#include "common/ProcessValues.h"
#include "support/LedgerCheck.h"
#include "framework/documents/DocumentController.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "production/bom/tests/BomFixture.h"
#include "production/costing/CBCalcOrder.h"
#include "production/materials/MaterialDocument.h"
#include "production/materials/MaterialPostings.h"
#include "production/orders/SCOrder.h"
#include "production/shopfloor/ShopfloorPostings.h"
#include "support/FormFixture.h"
#include "support/Screenshots.h"
#include "support/Text.h"
#include "trade/cash/CashPostings.h"

#include "CostingFixture.h"

#include <gtest/gtest.h>

namespace costingtest {
namespace {

using testing_support::u;

struct CostingFlow : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        // The shop floor reports its pieces without dispatches or handovers.
        common::ReportOverDispatchQty = common::ReportOverReceivedQty = true;
        bomfixture::addGoods(account);
        bomfixture::storeBill(account, QStringLiteral("BM-A"), ProductA, {{bomfixture::Tube, 1}},
                              {{bomfixture::Assembly}}, true);
        bomfixture::storeBill(account, QStringLiteral("BM-B"), ProductB, {{bomfixture::Tube, 1}},
                              {{bomfixture::Assembly}}, true);
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')"));
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','原料库')"));
        account.exec(u("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','装配车间')"));
        account.exec(u("Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('X1','X1','辅料',1)"));
        account.exec(u("Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('X2','X2','管理工资',2)"));
        account.exec(u("Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('X3','X3','水电费',3)"));
        account.exec(u("Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,CheckFlag,CheckMan) Values('QC1','2024-03-03','S2',1,'Admin')"));
        account.exec(QStringLiteral("Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) "
                                    "Values('QC1',1,'%1',100,2.5,250)")
                         .arg(bomfixture::Tube));
        double ignored = 0;
        posting::callInOutCurrStock(c(), bomfixture::Tube, QStringLiteral("S2"), 100, 2.5, posting::Receipt,
                                    posting::Quantity, ignored);
        posting::callInOutCurrStockDetail(c(), bomfixture::Tube, QStringLiteral("S2"), {}, {}, 0, 100, 2.5,
                                          posting::Receipt, posting::Quantity, ignored);
    }

    void TearDown() override
    {
        common::ReportOverDispatchQty = common::ReportOverReceivedQty = false;
        WindowFixture::TearDown();
    }

    // The save's postings, then the audit's, in one transaction each, as the
    // document's frames run them.
    void saveAndAudit(framework::DocumentPostings& postings, const QString& table, const QString& orderNo)
    {
        for (const bool audit : {false, true}) {
            c().beginTrans();
            try {
                if (audit) {
                    postings.audit(c(), orderNo);
                    c().execute(QStringLiteral("Update %1 Set CheckFlag=1,CheckMan='Admin' Where OrderNo='%2'").arg(table, orderNo));
                } else {
                    postings.saved(c(), orderNo);
                }
            } catch (...) {
                c().rollbackTrans();
                throw;
            }
            c().commitTrans();
        }
    }

    // Material lines from the order's material rows, linked to them as the line picker
    // links them, priced at cost as the save prices them.
    void material(const QString& table, const QString& orderNo, const QString& date,
                  const std::vector<std::pair<QString, double>>& rows, const materials::MaterialDocumentSetup& setup)
    {
        account.exec(QStringLiteral("Insert Into %1(OrderNo,OrderDate,DepartmentNo,StoreNo,SCOrderNo,Operator,CheckFlag) "
                                    "Values('%2','%3','D1','S2','SC1','Admin',0)")
                         .arg(table, orderNo, date));
        int serial = 0;
        for (const auto& [autoOrderNo, quantity] : rows)
            account.exec(QStringLiteral("Insert Into %1Detail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount,"
                                        "AutoOrderNo,RelatedOrderNo,OrderSerialNo) Select '%2',%3,g.GoodsNo,g.GoodsCode,g.GoodsName,%4,"
                                        "g.CostPrice,g.CostPrice*%4,m.AutoOrderNo,m.OrderNo,m.SerialNo From JBGoods g, SCOrderMaterial m "
                                        "Where g.GoodsNo='%6' And m.AutoOrderNo='%5'")
                             .arg(table, orderNo)
                             .arg(++serial)
                             .arg(quantity)
                             .arg(autoOrderNo, bomfixture::Tube));
        materials::MaterialPostings postings(setup.schedule);
        saveAndAudit(postings, table, orderNo);
    }

    void report(const QString& orderNo, const QString& step, double qualified, double onePrice, double workTime)
    {
        account.exec(QStringLiteral("Insert Into SCHB(OrderNo,OrderDate,AutoOrder,TQuantity,TQualifiedQty,TWorkTime,Operator,"
                                    "CheckFlag) Values('%1','2024-03-10','%2',%3,%3,%4,'Admin',0)")
                         .arg(orderNo, step)
                         .arg(qualified)
                         .arg(workTime));
        account.exec(QStringLiteral("Insert Into SCHBDetail(OrderNo,SerialNo,Quantity,QualifiedQty,WorkTime,LabourRate,OnePrice) "
                                    "Values('%1',1,%2,%2,%3,5,%4)")
                         .arg(orderNo)
                         .arg(qualified)
                         .arg(workTime)
                         .arg(onePrice));
        shopfloor::WorkReportPostings postings;
        saveAndAudit(postings, QStringLiteral("SCHB"), orderNo);
    }

    QString stepOf(int line)
    {
        return text(QStringLiteral("Select AutoOrderNo From SCOrderProcess Where OrderNo='SC1' And GSerialNo=%1").arg(line));
    }
    QString materialOf(int line)
    {
        return text(QStringLiteral("Select AutoOrderNo From SCOrderMaterial Where OrderNo='SC1' And GSerialNo=%1").arg(line));
    }
    double goodsCost(const QString& goodsNo)
    {
        return number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(goodsNo));
    }
    // The stock-in's lines and total, "line CKPrice CKAmount", the total last.
    QStringList stockInValues()
    {
        QStringList values = account.column(
            "Select Cast(SerialNo As varchar(10))+' '+Cast(CKPrice As varchar(20))+' '+Cast(CKAmount As varchar(20)) "
            "From SCInStoreOrderDetail Where OrderNo='RK1' Order By SerialNo");
        values << account.scalar("Select Cast(CKAmount As varchar(20)) From SCInStoreOrder Where OrderNo='RK1'").toString();
        return values;
    }
    // The products' lot rows: "code quantity cost price".
    QStringList productLots()
    {
        return account.column("Select g.GoodsCode+' '+Cast(Cast(d.Quantity As int) As varchar(10))+' '+"
                              "Cast(d.CostPrice As varchar(20)) From CKCurrStoreDetail d "
                              "Join JBGoods g On g.GoodsNo=d.GoodsNo Where g.IsSelfWork=1 Order By g.GoodsCode");
    }
};

TEST_F(CostingFlow, AMonthOfProductionGivesTheProductsTheCostAClerkReckons)
{
    // The order: 10 自行车 and 20 童车 in 装配车间, exploded through their bills.
    account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,OrderType,StoreNo,DepartmentNo,DepartmentName,Operator,CheckFlag) "
                   "Values('SC1','2024-03-02','普通订单','S1','D1','装配车间','Admin',0)"));
    for (const auto& [line, goodsNo, quantity] : {std::tuple{1, ProductA, 10}, std::tuple{2, ProductB, 20}})
        account.exec(QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,BeginDate,"
                                    "EndDate) Select 'SC1',%1,GoodsNo,GoodsCode,GoodsName,%2,'2024-03-05','2024-03-25' "
                                    "From JBGoods Where GoodsNo='%3'")
                         .arg(line)
                         .arg(quantity)
                         .arg(goodsNo));
    orders::SCOrderPostings order;
    saveAndAudit(order, QStringLiteral("SCOrder"), QStringLiteral("SC1"));
    ASSERT_FALSE(materialOf(2).isEmpty());
    ASSERT_FALSE(stepOf(2).isEmpty());

    material(QStringLiteral("SCTakeMaterial"), QStringLiteral("LL1"), QStringLiteral("2024-03-03"),
             {{materialOf(1), 10}, {materialOf(2), 20}}, materials::takeMaterialSetup());
    material(QStringLiteral("SCReturnMaterial"), QStringLiteral("TL1"), QStringLiteral("2024-03-04"), {{materialOf(2), 2}},
             materials::returnMaterialSetup());
    report(QStringLiteral("HB1"), stepOf(1), 10, 3, 6);
    report(QStringLiteral("HB2"), stepOf(2), 20, 1, 18);

    account.exec(QStringLiteral("Insert Into CWExpense(OrderNo,OrderDate,DepartmentNo,Amount,Operator,CheckFlag) "
                                "Values('FY1','2024-03-15','D1',1600,'Admin',0)"));
    int serial = 0;
    for (const auto& [item, amount] : {std::pair{"X1", 200}, std::pair{"X2", 400}, std::pair{"X3", 1000}})
        account.exec(QStringLiteral("Insert Into CWExpenseDetail(OrderNo,SerialNo,ExpenseNo,Amount) Values('FY1',%1,'%2',%3)")
                         .arg(++serial)
                         .arg(QLatin1StringView(item))
                         .arg(amount));
    cash::AccountPostings expense(cash::AccountPostings::Expense, QStringLiteral("CWExpense"), QStringLiteral("CWExpenseDetail"));
    saveAndAudit(expense, QStringLiteral("CWExpense"), QStringLiteral("FY1"));

    account.exec(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,DepartmentNo,StoreNo,Operator,CheckFlag) "
                                "Values('RK1','2024-03-20','D1','S1','Admin',0)"));
    // Received at the planned costs, 100 and 70, which the goods take until the month is costed.
    for (const auto& [line, goodsNo, quantity, planned] :
         {std::tuple{1, ProductA, 8, 100}, std::tuple{2, ProductB, 12, 70}})
        account.exec(QStringLiteral("Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,"
                                    "CKPrice,CKAmount,RelatedOrderNo,OrderSerialNo) Select 'RK1',%1,GoodsNo,GoodsCode,"
                                    "GoodsName,%3,%4,%3*%4,'SC1',%1 From JBGoods Where GoodsNo='%2'")
                         .arg(line)
                         .arg(goodsNo)
                         .arg(quantity)
                         .arg(planned));
    // The total as the window's save copies it from the lines.
    account.exec(QStringLiteral("Update SCInStoreOrder Set CKAmount=(Select Sum(CKAmount) From SCInStoreOrderDetail d "
                                "Where d.OrderNo=SCInStoreOrder.OrderNo) Where OrderNo='RK1'"));
    materials::MaterialPostings stockIn(materials::inStoreSetup().schedule);
    saveAndAudit(stockIn, QStringLiteral("SCInStoreOrder"), QStringLiteral("RK1"));
    // What the documents moved: 钢管 100 - 30 + 2 in the material store, the products received.
    const auto stock = [&](const QString& goodsNo, const char* store) {
        return number(QStringLiteral("Select Quantity From CKCurrStore Where GoodsNo='%1' And StoreNo='%2'")
                          .arg(goodsNo, QLatin1StringView(store)));
    };
    EXPECT_DOUBLE_EQ(stock(bomfixture::Tube, "S2"), 72);
    EXPECT_DOUBLE_EQ(stock(ProductA, "S1"), 8);
    EXPECT_DOUBLE_EQ(stock(ProductB, "S1"), 12);

    // The cost document at the end of the month: 新增, the wizard walked, 开始计算成本.
    account.setClock(QDateTime(QDate(2024, 3, 31), QTime(18, 0)));
    auto* form = openByName<costing::TfrmCBCalcOrder>(QStringLiteral("TfrmCBCalcOrder"));
    ASSERT_NE(form, nullptr);
    scriptWizard(script, {}, {}, true);
    form->bAdd->trigger();
    EXPECT_DOUBLE_EQ(goodsCost(bomfixture::Tube), 2.5) << "the opening stock counted before the issue of its day";
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From SCTakeMaterial Where OrderNo='LL1'")), 75)
        << "the issue's total follows its lines, 30 at 2.50";
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From SCReturnMaterial Where OrderNo='TL1'")), 5);
    ASSERT_EQ(form->dtsDetail->recordCount(), 2);
    EXPECT_DOUBLE_EQ(goodsCost(ProductA), 100) << "a calculation alone moves no cost";
    const QStringList planned{"1 100.0000 800.00", "2 70.0000 840.00", "1640.00"};
    EXPECT_EQ(stockInValues(), planned);
    EXPECT_EQ(productLots(), (QStringList{"CP01 8 100.0000", "CP02 12 70.0000"}));

    script.answer(ui::Answer::No, u("是否需要系统自动重新计算半成品成本？"));
    form->bCheck->trigger();
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("CheckFlag")).asInteger(), 1);
    EXPECT_FALSE(form->bCheck->isEnabled());
    EXPECT_NEAR(goodsCost(ProductA), 110.625, 0.00005);
    EXPECT_NEAR(goodsCost(ProductB), 955.0 / 12, 0.00005);
    // The products entered stock worth what they cost: 8 at 110.625, 12 at
    // 79.5833 (954.9996 to the cent), and the lot rows hold the new prices.
    EXPECT_EQ(stockInValues(), (QStringList{"1 110.6250 885.00", "2 79.5833 955.00", "1840.00"}));
    EXPECT_EQ(productLots(), (QStringList{"CP01 8 110.6250", "CP02 12 79.5833"}));
    {
        testing_support::ProgramSkin skin;
        testing_support::saveScreenshot(form, QStringLiteral("frmCBCalcOrder"));
        form->showDetail(1);
        testing_support::saveScreenshot(form, QStringLiteral("frmCBCalcOrder-material"));
        form->showDetail(0);
    }

    form->bUnCheck->trigger();
    EXPECT_EQ(form->dtsMain->fieldByName(QStringLiteral("CheckFlag")).asInteger(), 0);
    EXPECT_DOUBLE_EQ(goodsCost(ProductA), 100) << "the price before the approval";
    EXPECT_DOUBLE_EQ(goodsCost(ProductB), 70);
    EXPECT_EQ(stockInValues(), planned) << "the values before the approval";
    EXPECT_EQ(productLots(), (QStringList{"CP01 8 100.0000", "CP02 12 70.0000"}));
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From CBInStoreValue")), 0);
    EXPECT_TRUE(script.allUsed());
    testing_support::expectReservationsAsRuled(account.connection());
}

} // namespace
} // namespace costingtest
