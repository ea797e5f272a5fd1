// A stock document audited with stock, lot, cost, progress and balance
// postings, un-audited and red-reversed, keeps the ledger; a refusal halfway
// leaves every figure as it was; two programs auditing documents of the same
// goods and store lose no movement.
#include "FixtureStockIn.h"

#include "common/ProcessValues.h"
#include "support/LedgerCheck.h"
#include "support/SecondProgram.h"

#include <gtest/gtest.h>

namespace postingtest {
namespace {

const std::vector<FixtureLine> kLines = {
    {"G1", 5, 13, "L1", "JH1", 1},
    {"G2", 2, 20},
};

class PostingLedger : public ::testing::Test {
protected:
    void SetUp() override
    {
        createFixtureTables(account);
        account.exec("Insert Into JHOrder(OrderNo) Values('JH1')");
        account.exec("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('JH1',1,'G1',5)");
    }
    db::Connection& c() { return account.connection(); }
    StockedAccount account;
};

TEST_F(PostingLedger, AuditUnauditAndRedReversalKeepTheLedger)
{
    FixtureStockInPostings postings;
    testing_support::LedgerSteps steps;
    steps.save = [&] {
        inTransaction(c(), [&] {
            storeFixtureDocument(c(), "RK1", kLines);
            postings.saved(c(), "RK1");
        });
    };
    steps.audit = [&] { inTransaction(c(), [&] { postings.audit(c(), "RK1"); }); };
    steps.unaudit = [&] { inTransaction(c(), [&] { postings.unaudit(c(), "RK1"); }); };
    steps.reverse = [&] {
        inTransaction(c(), [&] {
            storeFixtureDocument(c(), "RK1-R", kLines, -1);
            postings.reverse(c(), framework::RedCopy{.orderNo = "RK1", .redNo = "RK1-R"});
        });
    };
    steps.ruled = false;   // a document of the test, reserving by hand
    steps.marked = false;  // and posting without the audit mark
    // The red copy leaves the reservation released: the document is done.
    testing_support::expectLedgerRoundTrips(c(), steps, {}, {"CKCurrStore|G2,S1|WillInQty"});

}

TEST_F(PostingLedger, TheAuditMovesStockLotsCostProgressAndBalances)
{
    FixtureStockInPostings postings;
    inTransaction(c(), [&] {
        storeFixtureDocument(c(), "RK1", kLines);
        postings.saved(c(), "RK1");
    });
    const auto saved = testing_support::Ledger::snapshot(c());
    inTransaction(c(), [&] { postings.audit(c(), "RK1"); });
    EXPECT_EQ(saved.differencesTo(testing_support::Ledger::snapshot(c())).join('\n').toStdString(),
              QStringList({"CKCurrStoreDetail|G1,S1,L1,2024-03-01|Quantity: - -> 5.000",
                           "CKCurrStoreDetail|G2,S1,无,1999-01-01|Quantity: - -> 2.000",
                           "CKCurrStore|G1,S1|Quantity: 10.000 -> 15.000",
                           "CKCurrStore|G2,S1|Quantity: - -> 2.000",
                           "CKCurrStore|G2,S1|WillInQty: 2.000 -> -",
                           "JBAccountDetail|AC1|Amount: 1000.000 -> 895.000",
                           "JBGoods|G1|CostPrice: 10.000 -> 11.000",
                           "JBGoods|G2|CostPrice: - -> 20.000",
                           "JBSupplier|SP1|NeedPay: 100.000 -> 205.000",
                           "JHOrderDetail|JH1,1|InStoreQty: - -> 5.000",
                           "JHOrder|JH1|FinishFlag: - -> 1.000"})
                  .join('\n')
                  .toStdString());
}

TEST_F(PostingLedger, ARefusalHalfwayLeavesEveryFigureAsBefore)
{
    FixtureStockInPostings stockOut(posting::Issue);
    // G1 first (enough stock), then G2, of which there is none.
    inTransaction(c(), [&] { storeFixtureDocument(c(), "CK1", {{"G1", 4, 13, {}, "JH1", 1}, {"G2", 3, 20}}); });
    const auto before = testing_support::Ledger::snapshot(c());
    common::AllowNegativeStock = false;
    try {
        inTransaction(c(), [&] { stockOut.audit(c(), "CK1"); });
        ADD_FAILURE() << "the audit went through";
    } catch (const posting::StockRefusal& e) {
        EXPECT_EQ(e.text(), "商品\"螺母\" 的出库数量可能使库存变为负数！该商品当前库存为0\r\n\r\n如果允许负库存，请在帐套参数中设置。");
    }
    EXPECT_EQ(before.differencesTo(testing_support::Ledger::snapshot(c())).join('\n').toStdString(), "");

    // With negative stock allowed the same audit goes through, book and lot alike.
    common::AllowNegativeStock = true;
    inTransaction(c(), [&] { stockOut.audit(c(), "CK1"); });
    common::AllowNegativeStock = false;
    EXPECT_DOUBLE_EQ(account.stock("G2"), -3);
    EXPECT_DOUBLE_EQ(account.lotStock("无", "G2"), -3);
}

// ---- two programs

constexpr int kDocuments = 15;   // per program

// Audits the documents of one program: RK<program>-<n>, each in its own transaction.
void auditAll(db::Connection& c, int program)
{
    FixtureStockInPostings postings;
    for (int n = 1; n <= kDocuments; ++n)
        inTransaction(c, [&] { postings.audit(c, QStringLiteral("RK%1-%2").arg(program).arg(n)); });
}

// Run by TwoProgramsAuditingTheSameGoodsLoseNoMovement in a second process.
TEST(PostingTwoPrograms, ChildAuditsItsDocuments)
{
    testing_support::auditAsSecondProgram([](db::Connection& c) { auditAll(c, 2); });
}

TEST_F(PostingLedger, TwoProgramsAuditingTheSameGoodsLoseNoMovement)
{
    double total = 0;
    for (int program : {1, 2})
        for (int n = 1; n <= kDocuments; ++n) {
            storeFixtureDocument(c(), QStringLiteral("RK%1-%2").arg(program).arg(n), {{"G1", double(n), 10}, {"G2", 1, 5}});
            total += n;
        }
    testing_support::SecondProgram child(account, "PostingTwoPrograms.ChildAuditsItsDocuments");
    ASSERT_TRUE(child.started());
    auditAll(c(), 1);
    ASSERT_TRUE(child.finished(120000));
    ASSERT_TRUE(child.output().contains("audited")) << child.output().toStdString();

    EXPECT_DOUBLE_EQ(account.stock("G1"), 10 + total);
    EXPECT_DOUBLE_EQ(account.stock("G2"), 2 * kDocuments);
    EXPECT_DOUBLE_EQ(account.lotStock("无", "G1"), 10 + total);
    EXPECT_DOUBLE_EQ(account.number("Select NeedPay From JBSupplier Where SupplierNo='SP1'"), 100 + 10 * total + 5 * 2 * kDocuments);
}

} // namespace
} // namespace postingtest
