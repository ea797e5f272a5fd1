// The stock check on a real account: the book stock of store and lot rows
// and the audited lines' values recomputed from the documents, each row and
// line that differs reported (and counted by P_CheckStock), nothing
// repaired; a red copy's negated lines take back what the reversed
// document moved.

#include "framework/posting/DeclaredStock.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"
#include "support/AccountFixture.h"
#include "warehouse/stock/StockCheck.h"

#include <gtest/gtest.h>

using testing_support::AccountFixture;

namespace {

struct StockCheckTest : ::testing::Test {
    AccountFixture account;

    void SetUp() override
    {
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','原料仓')");
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G1','G1','钢板',0)");
        account.exec("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('G2','G2','螺丝',0)");
    }

    // An opening stock document audited as its audit posts it.
    void openingStock(const QString& orderNo, const QStringList& lines, bool red = false)
    {
        account.exec(QStringLiteral("Insert Into CKInitStore(OrderNo,OrderDate,StoreNo,CheckFlag,RedFlag) "
                                    "Values('%1','2024-03-01','S1',0,%2)")
                         .arg(orderNo)
                         .arg(red ? 1 : 0));
        for (const QString& line : lines)
            account.exec(QStringLiteral("Insert Into CKInitStoreDetail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount,LotNo,InDate) "
                                        "Values('%1',%2)")
                             .arg(orderNo, line));
        testing_support::inTransaction(account.connection(), [&] {
            posting::Posted audit;
            audit.orderNo = orderNo;
            posting::postDeclaredStock(account.connection(), audit,
                                       {.document = QStringLiteral("CKInitStore"), .moduleNo = QStringLiteral("frmInitStoreGoods")});
            account.exec(QStringLiteral("Update CKInitStore Set CheckFlag=1 Where OrderNo='%1'").arg(orderNo));
        });
    }

    QString report() { return stock::describe(stock::stockDifferences(account.connection())); }
};

TEST_F(StockCheckTest, ReportsEachStoreRowLotRowAndLineValueThatDiffersFromTheDocuments)
{
    openingStock("QC1", {"1,'G1',10,5,50,'L1','2024-02-01'", "2,'G1',4,5,20,Null,Null", "3,'G2',3,1.25,3.75,Null,Null"});
    // A second document of the same goods and lot, taken back by its red copy.
    openingStock("QC2", {"1,'G1',6,5,30,'L1','2024-02-01'"});
    account.exec("Update CKInitStore Set HasRed=1 Where OrderNo='QC2'");
    openingStock("QC3", {"1,'G1',-6,5,-30,'L1','2024-02-01'"}, true);
    ASSERT_EQ(report(), QString()) << "the book as the documents moved it";
    EXPECT_DOUBLE_EQ(account.scalar("Select Quantity From CKCurrStore Where GoodsNo='G1'").toDouble(), 14);

    // One store row, one lot row and one line value broken (and so its
    // document's total, which no longer sums its lines), and a lot row's
    // cost price that left its goods'.
    account.exec("Update CKCurrStore Set Quantity=Quantity+1 Where GoodsNo='G2' And StoreNo='S1'");
    account.exec("Update CKCurrStoreDetail Set Quantity=Quantity-2 Where GoodsNo='G1' And LotNo='L1'");
    account.exec("Update CKInitStoreDetail Set CKAmount=19.99 Where OrderNo='QC1' And SerialNo=2");
    account.exec("Update CKCurrStoreDetail Set CostPrice=4 Where GoodsNo='G2'");
    EXPECT_EQ(report(), QStringLiteral("CKCurrStore|G2,S1|Quantity: 4.0000, documents 3.0000\n"
                                       "CKCurrStoreDetail|G1,S1,L1,2024-02-01|Quantity: 8.0000, documents 10.0000\n"
                                       "CKInitStoreDetail|QC1,2|CKAmount: 19.9900, documents 20.0000\n"
                                       "CKInitStore|QC1|CKAmount: 73.7500, documents 73.7400\n"
                                       "CKCurrStoreDetail|G2,S1,无,1999-01-01|CostPrice: 4.0000, documents 1.2500"));

    // The procedure reports the same and repairs nothing.
    db::Parameters params;
    params.set("Differences", 0);
    params.set("Report", QString());
    account.connection().execute("Exec P_CheckStock :Differences output,:Report output", &params);
    EXPECT_EQ(params.find("Differences")->value.toInt(), 5);
    EXPECT_EQ(params.find("Report")->value.toString(), report());
    EXPECT_DOUBLE_EQ(account.scalar("Select Quantity From CKCurrStore Where GoodsNo='G2'").toDouble(), 4);
}

} // namespace
