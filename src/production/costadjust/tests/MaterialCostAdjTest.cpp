// P_MaterialCostAdj on a real account: the cost prices of bought goods
// replayed from their audited stock documents in date and number order, the
// sales stock-out lines at the cost of their moment and the till sale lines
// at the latest cost, the purchase lines at their price, the stock-outs'
// cost totals; goods made in-house, unaudited and reversed documents left
// out; the stock itself untouched.

#include "platform/db/Connection.h"
#include "platform/db/Value.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

using testing_support::AccountFixture;

namespace {

struct MaterialCostAdjTest : ::testing::Test {
    AccountFixture account;

    void SetUp() override
    {
        account.exec({
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','原料仓')",
            // M1..M4 bought, P1 made in-house
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M1','M1','钢板',1,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M2','M2','螺丝',1,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M3','M3','油漆',1,Null)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M4','M4','包装箱',3,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('P1','P1','机柜',50,1)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity,WillOutQty) Values('M1','S1',15,2)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) Values('M1','S1','无','1999-01-01',15,1)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) Values('P1','S1','无','1999-01-01',3,50)",

            // M1: opening 10 @ 5
            "Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,CheckFlag) Values('QC1','2024-01-05','S1',1)",
            "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QC1',1,'M1',10,5)",
            // 01-10: the return JH2 is stored first but numbered after the receipt JH1
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('JH2','2024-01-10','S1',2,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice) Values('JH2',1,'M1',10,8,8)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('JH1','2024-01-10','S1',1,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice) Values('JH1',1,'M1',10,8,8)",
            // 01-15: 4 sold (with a line of the product made in-house)
            "Insert Into CKXSCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,Amount,CKAmount) Values('XS1','2024-01-15','S1',1,1,160,44)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,SaleAmount,CKPrice,CKAmount) "
            "Values('XS1',1,'M1',4,30,120,120,1,4)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,SaleAmount,CKPrice,CKAmount) "
            "Values('XS1',2,'P1',1,40,40,40,40,40)",
            // 01-20: other receipt 4, its CKPrice 10 typed: it comes in at cost
            "Insert Into CKOtherInOut(OrderNo,OrderDate,StoreNo,InOutFlag,CheckFlag) Values('QT1','2024-01-20','S1',0,1)",
            "Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QT1',1,'M1',4,10)",
            // 01-25: outsourcing receipt 10 @ 9
            "Insert Into WWInStoreOrder(OrderNo,OrderDate,StoreNo,CheckFlag) Values('WI1','2024-01-25','S1',1)",
            "Insert Into WWInStoreOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice) Values('WI1',1,'M1',10,9,9)",
            // not audited, and reversed with its red copy: none counts
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('JH3','2024-01-26','S1',1,0)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH3',1,'M1',10,100)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,HasRed) Values('JH4','2024-01-26','S1',1,1,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH4',1,'M1',10,50)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,RedFlag) Values('JH5','2024-01-27','S1',1,1,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH5',1,'M1',-10,50)",
            // 01-28: 5 issued to production, and 1 M4
            "Insert Into SCTakeMaterial(OrderNo,OrderDate,StoreNo,CheckFlag) Values('LL1','2024-01-28','S1',1)",
            "Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('LL1',1,'M1',5)",
            "Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('LL1',2,'M4',1)",
            // 02-01: 5 @ 12
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('JH6','2024-02-01','S1',1,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH6',1,'M1',5,12)",

            // M2: 3 @ 1, then 4 @ 2
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('JH7','2024-01-05','S1',1,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH7',1,'M2',3,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH7',2,'M2',4,2)",

            // M3: opening 5 @ 4, all sold, 2 @ 6, 2 back from a client, 4 @ 3
            "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QC1',2,'M3',5,4)",
            "Insert Into CKXSCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('XS2','2024-01-06','S1',1,1)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,SaleAmount,CKPrice,CKAmount) "
            "Values('XS2',1,'M3',5,10,50,50,4,20)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('JH8','2024-01-07','S1',1,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH8',1,'M3',2,6)",
            "Insert Into CKXSCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('XS3','2024-01-08','S1',2,1)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,SaleAmount,CKPrice,CKAmount) "
            "Values('XS3',1,'M3',2,10,20,20,4,8)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) Values('JH9','2024-01-09','S1',1,1)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH9',1,'M3',4,3)",

            // P1 made in-house: bought once, yet its cost stays
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH9',2,'P1',1,1)",

            // till sales, one with goods taken back
            "Insert Into QTSaleORder(OrderNo,OrderDate,StoreNo) Values('LS1','2024-02-02','S1')",
            "Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,CKPrice,CKAmount) Values('LS1',1,'M1',2,30,60,1,2)",
            "Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,CKPrice,CKAmount) Values('LS1',2,'M1',-1,30,-30,1,-1)",
            "Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,CKPrice,CKAmount) Values('LS1',3,'M4',1,8,8,0,0)",
            "Insert Into QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,CKPrice,CKAmount) Values('LS1',4,'P1',1,80,80,45,45)",
        });
    }

    double number(const QString& sql) { return account.scalar(sql).toDouble(); }

    // A stock line's cost price and cost amount as expected.
    struct Line { const char* table; const char* orderNo; int serialNo; double ckPrice; double ckAmount; };
    void expectLines(std::initializer_list<Line> lines)
    {
        for (const Line& l : lines) {
            SCOPED_TRACE(QStringLiteral("%1 %2/%3").arg(QLatin1String(l.table), QLatin1String(l.orderNo)).arg(l.serialNo).toStdString());
            const QString where = QStringLiteral(" From %1 Where OrderNo='%2' And SerialNo=%3")
                                      .arg(QLatin1String(l.table), QLatin1String(l.orderNo)).arg(l.serialNo);
            EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKPrice") + where), l.ckPrice);
            EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount") + where), l.ckAmount);
        }
    }
    QStringList stockLedger()
    {
        QStringList rows = account.column(QStringLiteral(
            "Select GoodsNo+' '+StoreNo+' '+Cast(Cast(Quantity*1000 As int) As varchar)+' '+Cast(Cast(WillOutQty*1000 As int) As varchar)"
            " From CKCurrStore Union All Select GoodsNo+' '+LotNo+' '+Cast(Cast(Quantity*1000 As int) As varchar) From CKCurrStoreDetail"));
        rows.sort();
        return rows;
    }
};

} // namespace

TEST_F(MaterialCostAdjTest, ReplaysTheAuditedStockDocumentsAndPricesTheSalesLines)
{
    const QStringList stockBefore = stockLedger();
    account.exec("  Exec P_MaterialCostAdj");

    // M1: 10@5; +10@8 → 6.5 (20); JH2 returns 10@8 → 5 (10); sold 4 (6); the other
    //     receipt of 4 at cost, as its audit moved it → 5 (10); +10@9 → 7 (20);
    //     issued 5 (15); +5@12 → 165/20 = 8.25 (20)
    // M2: 3@1, +4@2 → 11/7 = 1.5714 (four places)
    // M3: 5@4, sold 5 (0); +2@6 → 6 (2); 2 back at cost (4); +4@3 → 36/8 = 4.5
    // M4: no receipt, keeps 3; P1 made in-house keeps 50
    struct Case { const char* goods; double cost; };
    for (const Case& c : {Case{"M1", 8.25}, Case{"M2", 1.5714}, Case{"M3", 4.5}, Case{"M4", 3}, Case{"P1", 50}}) {
        SCOPED_TRACE(c.goods);
        EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(QLatin1String(c.goods))), c.cost);
    }

    // the sales at the cost of their moment: M1 stood at 5 when XS1 sold it,
    // M3 at 4 when XS2 did; the return XS3 came back at the 4 typed on it;
    // P1, made in-house, keeps its line; the till sales take the latest cost
    expectLines({{"CKXSCheckDetail", "XS1", 1, 5, 20}, {"CKXSCheckDetail", "XS1", 2, 40, 40},
                 {"CKXSCheckDetail", "XS2", 1, 4, 20}, {"CKXSCheckDetail", "XS3", 1, 4, 8},
                 {"QTSaleORderDetail", "LS1", 1, 8.25, 16.5}, {"QTSaleORderDetail", "LS1", 2, 8.25, -8.25},
                 {"QTSaleORderDetail", "LS1", 3, 3, 3}, {"QTSaleORderDetail", "LS1", 4, 45, 45}});
    // the issue at the cost of its moment: M1 stood at 7 when it went, M4 at its own 3
    expectLines({{"SCTakeMaterialDetail", "LL1", 1, 7, 35}, {"SCTakeMaterialDetail", "LL1", 2, 3, 3}});

    // the stock-outs' cost, which the margin reports subtract from the sales
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From CKXSCheck Where OrderNo='XS1'")), 60);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From CKXSCheck Where OrderNo='XS2'")), 20);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From CKXSCheck Where OrderNo='XS3'")), 8);
    // a purchase line is worth its price
    expectLines({{"CKJHCheckDetail", "JH1", 1, 8, 80}, {"CKJHCheckDetail", "JH6", 1, 12, 60}});
    // the lots follow their goods' cost; the stock stays as it was
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From CKCurrStoreDetail Where GoodsNo='M1'")), 8.25);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From CKCurrStoreDetail Where GoodsNo='P1'")), 50);
    EXPECT_EQ(stockLedger(), stockBefore);

    // run again, nothing moves
    account.exec("Exec P_MaterialCostAdj");
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='M1'")), 8.25);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From CKXSCheck Where OrderNo='XS1'")), 60);
}

// A production day replayed in the order its stock moved. 车轮 W: the
// opening stock QC2 (50 @ 20) and the issue LL2 (30) of the same day, the
// issue numbered first: the receipt counts first, 20 (read by number the
// issue would run the stock to -30 and the opening stock would be averaged
// over what is left, 1000 / 20 = 50). 钢管 T moves as audited, whatever
// the documents' dates: LL2 (03-03) issues 10 of a stock of nothing; JH12,
// dated 03-05 and audited then, brings 20 @ 20 into -10 and is not averaged
// with what was missing, 20 (10 left); JH11, dated 03-01 but audited on
// 03-10, 30 @ 10: (10 x 20 + 300) / 40 = 12.5. The issue's lines take the
// cost of their moment, not the final one: W 30 x 20 = 600, and T, issued
// before any T had a cost, the 20 of the receipt that covered it: 10 x 20
// = 200; its total 800 (it said 895); the return TL2 of 2 W (40) its
// total 40 (it said 7).
TEST_F(MaterialCostAdjTest, ReplaysTheStockInTheOrderItMovedAndTotalsTheRepricedIssues)
{
    account.exec({
        "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('W','W','车轮',1,0)",
        "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('T','T','钢管',1,0)",
        "Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,CheckFlag,CheckDate) Values('QC2','2024-03-03','S1',1,'2024-03-03')",
        "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice) Values('QC2',1,'W',50,20)",
        "Insert Into SCTakeMaterial(OrderNo,OrderDate,StoreNo,CheckFlag,CheckDate,CKAmount) Values('LL2','2024-03-03','S1',1,'2024-03-03',895)",
        "Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) Values('LL2',1,'W',30,1,30)",
        "Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) Values('LL2',2,'T',10,86.5,865)",
        "Insert Into SCReturnMaterial(OrderNo,OrderDate,StoreNo,CheckFlag,CKAmount) Values('TL2','2024-03-04','S1',1,7)",
        "Insert Into SCReturnMaterialDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) Values('TL2',1,'W',2,3.5,7)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate) Values('JH11','2024-03-01','S1',1,1,'2024-03-10')",
        "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH11',1,'T',30,10)",
        "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate) Values('JH12','2024-03-05','S1',1,1,'2024-03-05')",
        "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price) Values('JH12',1,'T',20,20)",
    });
    account.exec("  Exec P_MaterialCostAdj");

    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='W'")), 20);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='T'")), 12.5);
    expectLines({{"SCTakeMaterialDetail", "LL2", 1, 20, 600}, {"SCTakeMaterialDetail", "LL2", 2, 20, 200},
                 {"SCReturnMaterialDetail", "TL2", 1, 20, 40}});
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From SCTakeMaterial Where OrderNo='LL2'")), 800);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("Select CKAmount From SCReturnMaterial Where OrderNo='TL2'")), 40);
}
