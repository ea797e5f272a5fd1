// A month of a two-level product, every cost reckoned by hand: 自行车 P1 is
// made of the self-made 车架 S1 (1 a piece), 辐条 M3 (1) and 螺栓 M2 (2);
// 车架 of 钢管 M1 (2) and 螺栓 M2 (4). One production order SC1 makes 10 S1
// (line 1) and 10 P1 (line 2) in 装配车间 D1; negative stock is allowed.
// Each stock document is stored and audited through its own postings; the
// material came in through purchase stock-ins at different prices around
// the issues:
//
//   03-01  stock-ins QR1: M1 10 @ 10, M2 100 @ 1, M3 10 @ 9
//   03-03  issue LL1 to S1's line: M1 20, M2 40    M1 10 -> -10 (cost 10)
//   03-04  stock-in QR2: M1 30 @ 12                 into -10: M1 takes 12
//                                                  (averaged over the
//                                                  missing 10 it was 13)
//   03-06  stock-in RK1: 10 S1 at a planned 20     S1's cost price 20
//   03-07  issue LL2 to P1's line: S1 10 (typed at 20, S1's price then),
//          M3 10, M2 20
//   03-08  stock-ins QR3: M1 20 @ 15, M2 50 @ 2, M3 10 @ 11
//   03-09  stock-in RK2: 10 P1 at a planned 40
//   03-15  expense FY1: 水电费 100 of D1 (overhead, shared evenly)
//
// The recalculation replays each bought goods in that order:
//   M1 10 @ 10; -20 at 10 (LL1: 200.00); +30 @ 12 into -10: 12;
//      +20 @ 15: (20 x 12 + 20 x 15) / 40 = 13.50
//   M2 100 @ 1; -40 at 1 (LL1: 40.00); -20 at 1 (LL2: 20.00);
//      +50 @ 2: (40 x 1 + 50 x 2) / 90 = 1.5556
//   M3 10 @ 9; -10 at 9 (LL2: 90.00); +10 @ 11 into 0: 11
// Each issue line keeps the cost of its moment, not the final cost.
// The wizard then costs the part before the product made from it:
//   S1  M1 200 + M2 40 + overhead 50 = 290 for 10 received: 29.00
//   P1  S1 10 x 29 = 290 + M3 90 + M2 20 + overhead 50 = 450 for 10: 45.00
// and LL2's S1 line takes 29.00 (290.00), overwriting the 20 typed.
#include "common/ProcessValues.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "production/bom/tests/BomFixture.h"
#include "production/costing/CBCalcOrder.h"
#include "production/materials/MaterialDocument.h"
#include "production/materials/MaterialPostings.h"
#include "production/orders/SCOrder.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/Text.h"
#include "trade/cash/CashPostings.h"
#include "trade/purchase/StockInPostings.h"

#include "CostingFixture.h"

#include <gtest/gtest.h>

namespace costingtest {
namespace {

using testing_support::u;

const QString M1 = bomfixture::Tube;
const QString M2 = bomfixture::Bolt;
const QString M3 = bomfixture::Spoke;
const QString S1 = bomfixture::Frame;
const QString P1 = bomfixture::Bicycle;

struct SelfMadePartCost : testing_support::WindowFixture {
    void SetUp() override
    {
        WindowFixture::SetUp();
        common::AllowNegativeStock = true;
        bomfixture::addGoods(account);
        account.exec(QStringLiteral("Update JBGoods Set CostPrice=0"));
        bomfixture::storeBill(account, QStringLiteral("BM-S1"), S1, {{M1, 2}, {M2, 4}}, {}, true);
        bomfixture::storeBill(account, QStringLiteral("BM-P1"), P1, {{S1, 1}, {M3, 1}, {M2, 2}}, {}, true);
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','成品库')"));
        account.exec(u("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','原料库')"));
        account.exec(u("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','装配车间')"));
        account.exec(u("Insert Into JBExpense(ExpenseNo,ExpenseCode,ExpenseName,CostType) Values('X3','X3','水电费',3)"));
        account.exec(u("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,NeedPay,AdvanceAmount,StopFlag) "
                       "Values('SP1','SP1','华东钢材',0,0,0)"));
    }

    void TearDown() override
    {
        common::AllowNegativeStock = false;
        WindowFixture::TearDown();
    }

    void audit(framework::DocumentPostings& postings, const QString& table, const QString& orderNo)
    {
        testing_support::inTransaction(c(), [&] { postings.saved(c(), orderNo); });
        testing_support::auditThroughPostings(c(), postings, table, orderNo, true);
    }

    // Purchase stock-ins into 原料库, owed to the supplier: goods, quantity, price.
    void receipt(const QString& orderNo, const QString& date, const std::vector<std::tuple<QString, double, double>>& lines)
    {
        account.exec(QStringLiteral("Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,SupplierNo,InOutTypeNo,CollateType,CheckFlag) "
                                    "Values('%1','%2','S2','SP1',1,0,0)")
                         .arg(orderNo, date));
        int serial = 0;
        for (const auto& [goodsNo, quantity, price] : lines)
            account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,"
                                        "Price,CKPrice,BuyAmount,Amount) Select '%1',%2,GoodsNo,GoodsCode,GoodsName,%3,%4,%4,"
                                        "%3*%4,%3*%4 From JBGoods Where GoodsNo='%5'")
                             .arg(orderNo)
                             .arg(++serial)
                             .arg(quantity)
                             .arg(price)
                             .arg(goodsNo));
        account.exec(QStringLiteral("Update CKJHCheck Set Amount=(Select Sum(Amount) From CKJHCheckDetail d Where "
                                    "d.OrderNo=CKJHCheck.OrderNo) Where OrderNo='%1'")
                         .arg(orderNo));
        purchase::StockInPostings postings;
        audit(postings, QStringLiteral("CKJHCheck"), orderNo);
    }

    // An issue from 原料库 against the order's material rows of a line,
    // each line priced at its goods' cost price, as the window fills it.
    void issue(const QString& orderNo, const QString& date, int orderLine, const std::vector<std::pair<QString, double>>& lines)
    {
        account.exec(QStringLiteral("Insert Into SCTakeMaterial(OrderNo,OrderDate,DepartmentNo,StoreNo,SCOrderNo,CheckFlag) "
                                    "Values('%1','%2','D1','S2','SC1',0)")
                         .arg(orderNo, date));
        int serial = 0;
        for (const auto& [goodsNo, quantity] : lines)
            account.exec(QStringLiteral("Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,"
                                        "CKPrice,CKAmount,AutoOrderNo) Select '%1',%2,g.GoodsNo,g.GoodsCode,g.GoodsName,%3,"
                                        "g.CostPrice,g.CostPrice*%3,m.AutoOrderNo From JBGoods g Join SCOrderMaterial m On "
                                        "m.GoodsNo=g.GoodsNo And m.OrderNo='SC1' And m.GSerialNo=%4 Where g.GoodsNo='%5'")
                             .arg(orderNo)
                             .arg(++serial)
                             .arg(quantity)
                             .arg(orderLine)
                             .arg(goodsNo));
        materials::MaterialPostings postings(materials::takeMaterialSetup().schedule);
        audit(postings, QStringLiteral("SCTakeMaterial"), orderNo);
    }

    void stockIn(const QString& orderNo, const QString& date, int orderLine, const QString& goodsNo, double planned)
    {
        account.exec(QStringLiteral("Insert Into SCInStoreOrder(OrderNo,OrderDate,DepartmentNo,StoreNo,CheckFlag) "
                                    "Values('%1','%2','D1','S1',0)")
                         .arg(orderNo, date));
        account.exec(QStringLiteral("Insert Into SCInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,"
                                    "CKPrice,CKAmount,RelatedOrderNo,OrderSerialNo) Select '%1',1,GoodsNo,GoodsCode,GoodsName,"
                                    "10,%2,10*%2,'SC1',%3 From JBGoods Where GoodsNo='%4'")
                         .arg(orderNo)
                         .arg(planned)
                         .arg(orderLine)
                         .arg(goodsNo));
        materials::MaterialPostings postings(materials::inStoreSetup().schedule);
        audit(postings, QStringLiteral("SCInStoreOrder"), orderNo);
    }

    double goodsCost(const QString& goodsNo)
    {
        return number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(goodsNo));
    }
};

TEST_F(SelfMadePartCost, PartsAreCostedBeforeTheirProductsAndIssuesAtTheCostOfTheirMoment)
{
    account.exec(u("Insert Into SCOrder(OrderNo,OrderDate,OrderType,StoreNo,DepartmentNo,DepartmentName,CheckFlag) "
                   "Values('SC1','2024-03-02','普通订单','S1','D1','装配车间',0)"));
    for (const auto& [line, goodsNo] : {std::pair{1, S1}, std::pair{2, P1}})
        account.exec(QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,BeginDate,"
                                    "EndDate) Select 'SC1',%1,GoodsNo,GoodsCode,GoodsName,10,'2024-03-02','2024-03-25' "
                                    "From JBGoods Where GoodsNo='%2'")
                         .arg(line)
                         .arg(goodsNo));
    orders::SCOrderPostings order;
    audit(order, QStringLiteral("SCOrder"), QStringLiteral("SC1"));
    ASSERT_EQ(number("Select Count(*) From SCOrderMaterial Where OrderNo='SC1' And GSerialNo=2 And GoodsNo='" + S1 + "'"), 1)
        << "the product's order takes the part itself";

    receipt(QStringLiteral("QR1"), QStringLiteral("2024-03-01"), {{M1, 10, 10}, {M2, 100, 1}, {M3, 10, 9}});
    issue(QStringLiteral("LL1"), QStringLiteral("2024-03-03"), 1, {{M1, 20}, {M2, 40}});
    EXPECT_DOUBLE_EQ(number("Select Sum(Quantity) From CKCurrStore Where GoodsNo='" + M1 + "'"), -10);
    receipt(QStringLiteral("QR2"), QStringLiteral("2024-03-04"), {{M1, 30, 12}});
    EXPECT_DOUBLE_EQ(goodsCost(M1), 12) << "a receipt into negative stock takes its own price as it posts";
    stockIn(QStringLiteral("RK1"), QStringLiteral("2024-03-06"), 1, S1, 20);
    ASSERT_DOUBLE_EQ(goodsCost(S1), 20);
    issue(QStringLiteral("LL2"), QStringLiteral("2024-03-07"), 2, {{S1, 10}, {M3, 10}, {M2, 20}});
    receipt(QStringLiteral("QR3"), QStringLiteral("2024-03-08"), {{M1, 20, 15}, {M2, 50, 2}, {M3, 10, 11}});
    stockIn(QStringLiteral("RK2"), QStringLiteral("2024-03-09"), 2, P1, 40);
    account.exec(QStringLiteral("Insert Into CWExpense(OrderNo,OrderDate,DepartmentNo,Amount,CheckFlag) "
                                "Values('FY1','2024-03-15','D1',100,0)"));
    account.exec(QStringLiteral("Insert Into CWExpenseDetail(OrderNo,SerialNo,ExpenseNo,Amount) Values('FY1',1,'X3',100)"));
    cash::AccountPostings expense(cash::AccountPostings::Expense, QStringLiteral("CWExpense"), QStringLiteral("CWExpenseDetail"));
    audit(expense, QStringLiteral("CWExpense"), QStringLiteral("FY1"));

    // The cost document at the end of the month, the wizard walked with the recalculation.
    account.setClock(QDateTime(QDate(2024, 3, 31), QTime(18, 0)));
    auto* form = openByName<costing::TfrmCBCalcOrder>(QStringLiteral("TfrmCBCalcOrder"));
    ASSERT_NE(form, nullptr);
    scriptWizard(script, {}, {}, true);
    form->bAdd->trigger();
    EXPECT_TRUE(script.allUsed());

    EXPECT_DOUBLE_EQ(goodsCost(M1), 13.5);
    EXPECT_DOUBLE_EQ(goodsCost(M2), 1.5556);
    EXPECT_DOUBLE_EQ(goodsCost(M3), 11);
    EXPECT_EQ(account.column("Select OrderNo+' '+GoodsCode+' '+Cast(CKPrice As varchar(20))+' '+Cast(CKAmount As varchar(20)) "
                             "From SCTakeMaterialDetail Order By OrderNo,SerialNo"),
              (QStringList{"LL1 YL01 10.0000 200.00", "LL1 YL04 1.0000 40.00", "LL2 BJ01 29.0000 290.00",
                           "LL2 YL02 9.0000 90.00", "LL2 YL04 1.0000 20.00"}));
    EXPECT_EQ(account.column("Select OrderNo+' '+Cast(CKAmount As varchar(20)) From SCTakeMaterial Order By OrderNo"),
              (QStringList{"LL1 240.00", "LL2 400.00"}));
    const QString calculation = form->dtsMain->fieldByName(QStringLiteral("OrderNo")).asString();
    EXPECT_EQ(account.column("Select g.GoodsCode+' '+Cast(d.TotalAmount As varchar(20))+' '+Cast(d.CostPrice As varchar(20)) "
                             "From CBDetail d Join JBGoods g On g.GoodsNo=d.GoodsNo Where d.OrderNo='" + calculation +
                             "' Order By g.GoodsCode"),
              (QStringList{"BJ01 290.00 29.0000", "CP01 450.00 45.0000"}));
    EXPECT_EQ(number("Select Count(*) From CBDetail Where OrderNo Not In (Select OrderNo From CBMain)"), 0)
        << "the parts' own calculation leaves nothing behind";
}

} // namespace
} // namespace costingtest
