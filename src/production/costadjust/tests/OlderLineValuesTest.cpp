// An account whose month an older release wrote: its documents audited
// without a record of when their stock moved, their lines valued by
// whatever the window filled in. 重算材料成本, run through its window,
// values every line by its kind's rule; a second run changes nothing, and
// the stock check finds the book and the lines as the documents give them.
//
// Goods 钢板 M1 (its cost 5 left behind), 螺丝 M2 (no cost yet), 油漆 M3.
//
// 2 Jan  opening stock QC1: M1 10 @ 5 = 50.00 (stored 40.00);
//        M3 3 @ 1.235 = 3.705, 3.71 (stored 0.00); total 53.71
// 3 Jan  stock-in JH1: M1 10 @ 8 = 80.00, stored at M1's old 5 (50.00);
//        M2 3 @ 0.355, 1.07 paid, stored with no value at all: M1 (50 +
//        80) / 20 = 6.5, M2 0.355; total 81.07
// 4 Jan  return JH2 of M1 2 @ 8 = 16.00, stored at 6.5 (13.00): M1 (130 -
//        16) / 18 = 6.3333
// 5 Jan  stock-in JH3 written by a settlement: M2 300 at 1,000.00 paid,
//        its price 3.3333 (300 × 3.3333 would be 999.99: the line is
//        worth what is owed for it, 1,000.00), stored with no value: M2
//        (1.065 + 999.99) / 303 = 3.3038
// 6 Jan  other receipt QT1: M1 5 at a typed 成本价 2 = 10.00 (stored
//        54.29); it moves no cost price
// 7 Jan  stock-out XS1: M1 4 at 6.3333 = 25.33 (stored at 5, 20.00)
// The lot rows follow the goods: M1 19 at 6.3333, M2 303 at 3.3038, M3 3
// at 1.235.

#include "platform/db/Connection.h"
#include "platform/db/Value.h"
#include "support/AccountFixture.h"
#include "support/CostingDocuments.h"
#include "support/FormFixture.h"
#include "support/LedgerCheck.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

using testing_support::AccountFixture;
using testing_support::ScriptedDialogs;

namespace {

struct OlderLineValues : ::testing::Test {
    AccountFixture account;
    ScriptedDialogs script;

    void SetUp() override
    {
        account.exec({
            "Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','原料仓')",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M1','M1','钢板',5,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M2','M2','螺丝',0,0)",
            "Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork) Values('M3','M3','油漆',1.235,0)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('M1','S1',19)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('M2','S1',303)",
            "Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('M3','S1',3)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) Values('M1','S1','无','1999-01-01',19,5)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) Values('M2','S1','无','1999-01-01',303,0)",
            "Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity,CostPrice) Values('M3','S1','无','1999-01-01',3,1)",

            "Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,CheckFlag,CheckDate,CKAmount) "
            "Values('QC1','2024-01-02','S1',1,'2024-01-02',40)",
            "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) Values('QC1',1,'M1',10,5,40)",
            "Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) Values('QC1',2,'M3',3,1.235,0)",

            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate,CKAmount) "
            "Values('JH1','2024-01-03','S1',1,1,'2024-01-03',50)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,BuyAmount,Amount,CKPrice,CKAmount) "
            "Values('JH1',1,'M1',10,8,80,80,5,50)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,BuyAmount,Amount,CKPrice,CKAmount) "
            "Values('JH1',2,'M2',3,0.355,1.07,1.07,0,0)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate,CKAmount) "
            "Values('JH2','2024-01-04','S1',2,1,'2024-01-04',13)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,BuyAmount,Amount,CKPrice,CKAmount) "
            "Values('JH2',1,'M1',2,8,16,16,6.5,13)",
            "Insert Into CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate,CKAmount) "
            "Values('JH3','2024-01-05','S1',1,1,'2024-01-05',0)",
            "Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,BuyAmount,Amount,CKPrice,CKAmount,RelatedOrderNo) "
            "Values('JH3',1,'M2',300,3.3333,1000,1000,0,0,'PO1')",

            "Insert Into CKOtherInOut(OrderNo,OrderDate,StoreNo,InOutFlag,CheckFlag,CheckDate,CKAmount) "
            "Values('QT1','2024-01-06','S1',0,1,'2024-01-06',54.29)",
            "Insert Into CKOtherInOutDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) Values('QT1',1,'M1',5,2,54.29)",

            "Insert Into CKXSCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag,CheckDate,CKAmount) "
            "Values('XS1','2024-01-07','S1',1,1,'2024-01-07',20)",
            "Insert Into CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,SaleAmount,CKPrice,CKAmount) "
            "Values('XS1',1,'M1',4,30,120,120,5,20)",
        });
    }

    double number(const QString& sql) { return account.scalar(sql).toDouble(); }

    void recalculate() { testing_support::recalculateMaterialCosts(script); }

    void expectMonth(const char* after)
    {
        SCOPED_TRACE(after);
        struct Line { const char* table; const char* orderNo; int serial; double ckPrice, ckAmount; };
        const Line lines[] = {
            {"CKInitStoreDetail", "QC1", 1, 5, 50},          {"CKInitStoreDetail", "QC1", 2, 1.235, 3.71},
            {"CKJHCheckDetail", "JH1", 1, 8, 80},            {"CKJHCheckDetail", "JH1", 2, 0.355, 1.07},
            {"CKJHCheckDetail", "JH2", 1, 8, 16},            {"CKJHCheckDetail", "JH3", 1, 3.3333, 1000},
            {"CKOtherInOutDetail", "QT1", 1, 2, 10},         {"CKXSCheckDetail", "XS1", 1, 6.3333, 25.33},
        };
        for (const Line& l : lines) {
            const QString where = QStringLiteral(" From %1 Where OrderNo='%2' And SerialNo=%3")
                                      .arg(QLatin1String(l.table), QLatin1String(l.orderNo))
                                      .arg(l.serial);
            EXPECT_NEAR(number(QStringLiteral("Select CKPrice") + where), l.ckPrice, 1e-9) << l.orderNo << '/' << l.serial;
            EXPECT_NEAR(number(QStringLiteral("Select CKAmount") + where), l.ckAmount, 1e-9) << l.orderNo << '/' << l.serial;
        }
        struct Total { const char* table; const char* orderNo; double ckAmount; };
        for (const Total& t : {Total{"CKInitStore", "QC1", 53.71}, Total{"CKJHCheck", "JH1", 81.07}, Total{"CKJHCheck", "JH2", 16},
                               Total{"CKJHCheck", "JH3", 1000}, Total{"CKOtherInOut", "QT1", 10}, Total{"CKXSCheck", "XS1", 25.33}})
            EXPECT_NEAR(number(QStringLiteral("Select CKAmount From %1 Where OrderNo='%2'")
                                   .arg(QLatin1String(t.table), QLatin1String(t.orderNo))),
                        t.ckAmount, 1e-9)
                << t.orderNo;
        struct Cost { const char* goods; double cost; };
        for (const Cost& c : {Cost{"M1", 6.3333}, Cost{"M2", 3.3038}, Cost{"M3", 1.235}}) {
            EXPECT_NEAR(number(QStringLiteral("Select CostPrice From JBGoods Where GoodsNo='%1'").arg(QLatin1String(c.goods))), c.cost,
                        1e-9)
                << c.goods;
            EXPECT_NEAR(number(QStringLiteral("Select CostPrice From CKCurrStoreDetail Where GoodsNo='%1'").arg(QLatin1String(c.goods))),
                        c.cost, 1e-9)
                << c.goods << "'s lot row";
        }
        testing_support::expectStockAsDocuments(account.connection(), after);
    }
};

} // namespace

TEST_F(OlderLineValues, OneRunValuesEveryLineByItsKindsRuleAndASecondChangesNothing)
{
    recalculate();
    expectMonth("the recalculation");
    recalculate();
    expectMonth("a second run");
}

