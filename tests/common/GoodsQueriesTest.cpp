// Goods prices, stock quantities, goods flags, bills of materials and
// process steps, on rows of the fixture account.

#include "common/GoodsQueries.h"
#include "support/AccountFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {

class GoodsQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The five flags are 1, 0, 1, 0 and Null in column order, the same pattern as the g1 array
        // in the flag test. The two prices differ so that mixing up the price kinds shows.
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,MaxBPrice,StopFlag,DiscountFlag,"
                                    "StoreFlag,CombineFlag,NewFlag) Values('G1','G1','螺丝',2.5,3.75,1,0,1,0,Null)"));
        // G2 is given no prices, which is what makes its cost price of 0 in the price cases
        // meaningful.
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G2','G2','螺母')"));
        // QString::arg replaces each occurrence of %1, so one argument fills the number, the code
        // and the name.
        for (const char* supplier : {"S1", "S2", "S3"})
            account.exec(QStringLiteral("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('%1','%1','%1')")
                             .arg(QString::fromLatin1(supplier)));
        for (const char* store : {"W1", "W2"})
            account.exec(QStringLiteral("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('%1','%1','%1')")
                             .arg(QString::fromLatin1(store)));
        account.exec(QStringLiteral("Insert Into JBProcess(ProcessNo,ProcessName) Values('PR1','冲压')"));
        // Receipts of G1: from S1 on 03-01 at 2.10 and on 03-04 at 2.40; from S2 on 03-03 at 2.90.
        receipt(QStringLiteral("R1"), QStringLiteral("2024-03-01"), QStringLiteral("S1"), 2.10);
        receipt(QStringLiteral("R2"), QStringLiteral("2024-03-04"), QStringLiteral("S1"), 2.40);
        // Inserted last and the dearest, yet dated before R2. Picking the last row written or the
        // highest price would therefore give 2.90 where 2.40 is expected.
        receipt(QStringLiteral("R3"), QStringLiteral("2024-03-03"), QStringLiteral("S2"), 2.90);
    }
    // Writes a receipt head and a single line for it. The goods number is fixed to G1, so a test
    // that needs another goods item has to insert its own rows.
    void receipt(const QString& orderNo, const QString& date, const QString& supplier, double price)
    {
        account.exec(QStringLiteral("Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo) Values('%1','%2','%3')")
                         .arg(orderNo, date, supplier));
        // The chained arg calls fill %1 and then %2; this works because the order numbers hold no
        // % marker themselves.
        account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Price) Values('%1',1,'G1',%2)")
                         .arg(orderNo)
                         .arg(price));
    }
    testing_support::AccountFixture account;
};

TEST_F(GoodsQueries, PricesOfEachKind)
{
    struct Case {
        const char* partner;
        const char* goods;
        int kind;
        double expected;
    };
    // An empty partner means no supplier restriction: G1 then costs 2.40 from the receipt of
    // 03-04, while S2 gives its own 2.90. A supplier without receipts, an unknown goods number and
    // a missing price each give 0, not an error. The goods number with quotes is looked up as it
    // stands and matches nothing; pasted into the SQL it would turn into a condition true for each
    // row.
    const Case cases[] = {
        {"", "G1", common::CostPriceKind, 2.5},
        {"", "G1", common::HighestPurchasePriceKind, 3.75},
        {"", "G1", common::LastPurchasePriceKind, 2.40},
        {"S2", "G1", common::LastPurchasePriceKind, 2.90},
        {"S3", "G1", common::LastPurchasePriceKind, 0},
        {"", "G2", common::LastPurchasePriceKind, 0},   // never received
        {"", "G2", common::CostPriceKind, 0},           // no cost price yet
        {"", "NoSuchGoods", common::CostPriceKind, 0},
        {"", "G1' Or '1'='1", common::CostPriceKind, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(common::GetGoodsPrice(account.connection(), QString::fromUtf8(c.partner), QString::fromUtf8(c.goods), c.kind), c.expected)
            << c.partner << "/" << c.goods << " kind " << c.kind;
}

// Stock-ins of one date: the latest document's price; one without a date
// never counts as the latest.
TEST_F(GoodsQueries, LastPurchasePriceOfOneDateIsTheLatestDocuments)
{
    // R5, R4 and R2 now share the date 03-04. R5 is written before R4, so the price 2.55 has to
    // come from the higher order number and not from the order of insertion.
    receipt(QStringLiteral("R5"), QStringLiteral("2024-03-04"), QStringLiteral("S1"), 2.55);
    receipt(QStringLiteral("R4"), QStringLiteral("2024-03-04"), QStringLiteral("S1"), 2.45);
    // Written by hand because receipt() sets a date. R9 has the highest order number, and
    // PostgreSQL puts nulls first in a descending sort, so a query that ignores missing dates
    // would answer 9.99.
    account.exec(QStringLiteral("Insert Into CKJHCheck(OrderNo,SupplierNo) Values('R9','S1')"));
    account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Price) Values('R9',1,'G1',9.99)"));
    // The receipts of 03-04 are from S1, so naming that supplier must not change the answer.
    for (const char* supplier : {"", "S1"})
        EXPECT_DOUBLE_EQ(common::GetGoodsPrice(account.connection(), QString::fromLatin1(supplier), QStringLiteral("G1"),
                                               common::LastPurchasePriceKind),
                         2.55)
            << supplier;
}

TEST_F(GoodsQueries, StockQuantitiesAndFlags)
{
    // Clears the stock first so that the unrestricted total comes from the three rows below alone.
    account.exec(QStringLiteral("Delete From CKCurrStore"));
    account.exec(QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity) Values('W1','G1',10)"));
    account.exec(QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity) Values('W2','G1',2.5)"));
    account.exec(QStringLiteral("Insert Into CKCurrStore(StoreNo,GoodsNo,Quantity) Values('W1','G2',4)"));
    // An empty store or goods number leaves that side open: 10 + 2.5 + 4 = 16.5 overall, 10 + 4 =
    // 14 for W1 and 10 + 2.5 = 12.5 for G1. W2 has no row for G2, and that reads as 0.
    EXPECT_DOUBLE_EQ(common::GetStockQty(account.connection(), QString(), QString()), 16.5);
    EXPECT_DOUBLE_EQ(common::GetStockQty(account.connection(), QStringLiteral("W1"), QString()), 14);
    EXPECT_DOUBLE_EQ(common::GetStockQty(account.connection(), QString(), QStringLiteral("G1")), 12.5);
    EXPECT_DOUBLE_EQ(common::GetStockQty(account.connection(), QStringLiteral("W2"), QStringLiteral("G1")), 2.5);
    EXPECT_DOUBLE_EQ(common::GetStockQty(account.connection(), QStringLiteral("W2"), QStringLiteral("G2")), 0);

    // Indexed by kind - 1, as the kinds run from 1 to 5. The last entry stands for the Null flag,
    // which must read as false.
    const bool g1[] = {true, false, true, false, false};
    for (int kind = 1; kind <= 5; ++kind) {
        EXPECT_EQ(common::GetGoodsFlag(account.connection(), QStringLiteral("G1"), kind), g1[kind - 1]) << kind;
        EXPECT_FALSE(common::GetGoodsFlag(account.connection(), QStringLiteral("NoSuchGoods"), kind)) << kind;
    }
}

TEST_F(GoodsQueries, BillsOfMaterialsAndProcessSteps)
{
    // B1 is audited (CheckFlag 1) and B2 is not. Each gets one G2 line, so the line count shows
    // whether an unaudited bill slipped in.
    account.exec(QStringLiteral("Insert Into JBBOM(OrderNo,GoodsNo,VersionNo,CheckFlag) Values('B1','G1','V1',1)"));
    account.exec(QStringLiteral("Insert Into JBBOM(OrderNo,GoodsNo,VersionNo,CheckFlag) Values('B2','G1','V2',0)"));
    account.exec(QStringLiteral("Insert Into JBBOMGoods(OrderNo,SerialNo,GoodsNo) Values('B1',1,'G2')"));
    account.exec(QStringLiteral("Insert Into JBBOMGoods(OrderNo,SerialNo,GoodsNo) Values('B2',1,'G2')"));
    // One data set serves each query in this test, so a call has to replace what the previous one
    // left: the count goes from 1 to 0 for version V2.
    db::DataSet lines;
    common::GetBomGoods(account.connection(), lines, QStringLiteral("G1"), QString());
    EXPECT_EQ(lines.recordCount(), 1);   // only the audited bill
    common::GetBomGoods(account.connection(), lines, QStringLiteral("G1"), QStringLiteral("V2"));
    EXPECT_EQ(lines.recordCount(), 0);

    // Process lines: the audited bill B1 of G1 (two steps) and the unaudited B2
    // of G1, plus the audited bill B3 of G2 under the same version name.
    account.exec(QStringLiteral("Insert Into JBBOM(OrderNo,GoodsNo,VersionNo,CheckFlag) Values('B3','G2','V1',1)"));
    for (const char* line : {"'B1',1,'PR1',1", "'B1',2,'PR1',2", "'B2',1,'PR1',1", "'B3',1,'PR1',1"})
        account.exec(QStringLiteral("Insert Into JBBOMProcess(OrderNo,SerialNo,ProcessNo,PrcessSerial) Values(%1)")
                         .arg(QString::fromLatin1(line)));
    struct BomCase {
        const char* goods;
        const char* version;
        QStringList orders;   // OrderNo of each returned process line
    };
    // G1 with V1 must leave out B3, which has the same version name but belongs to G2. With both
    // arguments empty the audited bills remain, two lines from B1 and one from B3.
    const BomCase bomCases[] = {
        {"G1", "", {"B1", "B1"}},
        {"G1", "V1", {"B1", "B1"}},
        {"G1", "V2", {}},               // that version's bill is not audited
        {"", "V1", {"B1", "B1", "B3"}},  // no goods given: every audited bill of the version
        {"", "", {"B1", "B1", "B3"}},
        {"G2", "V2", {}},
        {"G1' Or '1'='1", "", {}},
    };
    for (const BomCase& c : bomCases) {
        common::GetBomProcess(account.connection(), lines, QString::fromUtf8(c.goods), QString::fromUtf8(c.version));
        QStringList orders;
        for (lines.first(); !lines.eof(); lines.next())
            orders << lines.fieldByName(QStringLiteral("OrderNo")).asString();
        // Sorted because the expectation is about which lines come back, not their order.
        orders.sort();
        EXPECT_EQ(orders, c.orders) << c.goods << "/" << c.version;
    }

    // P1's first line runs steps 1-3; its second line a step 2 alone, judged within its own line.
    account.exec(QStringLiteral("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,ProcessNo,PrcessSerial) Values('P1','P1-1',1,'PR1',1)"));
    account.exec(QStringLiteral("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,ProcessNo,PrcessSerial) Values('P1','P1-2',1,'PR1',2)"));
    account.exec(QStringLiteral("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,ProcessNo,PrcessSerial) Values('P1','P1-3',1,'PR1',3)"));
    // GSerialNo 2 puts this step on a line of its own. Judged over the whole order, its serial 2
    // would lie between 1 and 3 and be neither first nor last.
    account.exec(QStringLiteral("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,ProcessNo,PrcessSerial) Values('P1','P1-4',2,'PR1',2)"));
    account.exec(QStringLiteral("Insert Into SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,ProcessNo,PrcessSerial) Values('P2','P2-1',1,'PR1',1)"));
    struct Case {
        const char* step;
        const char* order;
        bool first, last;
    };
    // A step is first or last by its PrcessSerial among the steps with the same order and
    // GSerialNo. A step alone on its line, such as P1-4 or P2-1, is both.
    const Case cases[] = {
        {"P1-1", "P1", true, false}, {"P1-2", "P1", false, false}, {"P1-3", "P1", false, true}, {"P1-4", "P1", true, true},
        {"P2-1", "P2", true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(common::IsFirstProcess(account.connection(), QString::fromLatin1(c.step), QString::fromLatin1(c.order)), c.first) << c.step;
        EXPECT_EQ(common::IsLastProcess(account.connection(), QString::fromLatin1(c.step), QString::fromLatin1(c.order)), c.last) << c.step;
    }
}

} // namespace
