// Two programs audit purchase orders settled by 清货 on the same goods and
// store at once: every generated stock-in takes its own number, and no
// movement of stock, cost, progress or payable is lost. Two stock-ins of a
// new lot audited at the same moment both post.
#include "PurchaseFixture.h"

#include "framework/documents/DocumentFlags.h"
#include "support/SecondProgram.h"
#include "trade/purchase/SettledOrderPostings.h"
#include "trade/purchase/StockInPostings.h"


using namespace purchasetest;

namespace {

constexpr int Orders = 12;   // per program

// The orders of one program, JH<program>-<n>: n of G1 at 12 each.
void auditAll(db::Connection& c, int program)
{
    purchase::SettledOrderPostings postings(false);
    for (int n = 1; n <= Orders; ++n) {
        const QString orderNo = QStringLiteral("JH%1-%2").arg(program).arg(n);
        testing_support::inTransaction(c, [&] {
            postings.audit(c, orderNo);
            framework::MarkAudited(c, QStringLiteral("JHOrder"), orderNo, QStringLiteral("op"), QDateTime(QDate(2024, 3, 5), QTime()));
        });
    }
}

} // namespace

// Run by TwoProgramsAuditingOrdersLoseNoMovement in a second process.
TEST(PurchaseTwoPrograms, ChildAuditsItsOrders)
{
    testing_support::auditAsSecondProgram([](db::Connection& c) { auditAll(c, 2); });
}

TEST_F(PurchaseFixture, TwoProgramsAuditingOrdersLoseNoMovement)
{
    double total = 0;
    for (int program : {1, 2})
        for (int n = 1; n <= Orders; ++n) {
            const QString no = QStringLiteral("JH%1-%2").arg(program).arg(n);
            account.exec(QStringLiteral("Insert Into JHOrder(OrderNo,OrderDate,SupplierNo,StoreNo,SettleTypeFlag,BuyAmount,Amount,"
                                        "CheckFlag) Values('%1','2024-03-05','SP1','S1',1,%2,%2,0)")
                             .arg(no)
                             .arg(12 * n));
            account.exec(QStringLiteral("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,"
                                        "BuyAmount,Amount) Values('%1',1,'G1','G1','G1',%2,12,%3,%3)")
                             .arg(no)
                             .arg(n)
                             .arg(12 * n));
            total += n;
        }
    testing_support::SecondProgram child(account, "PurchaseTwoPrograms.ChildAuditsItsOrders");
    ASSERT_TRUE(child.started());
    auditAll(c(), 1);
    ASSERT_TRUE(child.finished(120000));
    ASSERT_TRUE(child.output().contains("audited")) << child.output().toStdString();

    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G1' And StoreNo='S1'"), 10 + total);
    EXPECT_EQ(number("Select Sum(Quantity) From CKCurrStoreDetail Where GoodsNo='G1' And StoreNo='S1'"), 10 + total);
    EXPECT_EQ(number("Select IsNull(Sum(WillInQty),0) From CKCurrStore"), 0);
    EXPECT_EQ(number("Select NeedPay From JBSupplier"), 100 + 12 * total);
    EXPECT_NEAR(number("Select CostPrice From JBGoods Where GoodsNo='G1'"), (100 + 12 * total) / (10 + total), 1e-3);
    EXPECT_EQ(number("Select Count(Distinct OrderNo) From CKJHCheck"), 2 * Orders);
    EXPECT_EQ(number("Select Count(Distinct CKJHCheckOrderNO) From JHOrder"), 2 * Orders);
    EXPECT_EQ(number("Select Sum(InStoreQty) From JHOrderDetail"), total);
}

namespace {

const char* StockInVariable = "KORVEX_PURCHASE_CHILD_STOCKIN";

// Audits the stock-in in one transaction, as the audit frame does; `meanwhile` runs before it commits.
void auditStockIn(db::Connection& c, const QString& number, const std::function<void()>& meanwhile = {})
{
    testing_support::inTransaction(c, [&] {
        purchase::StockInPostings().audit(c, number);
        framework::MarkAudited(c, QStringLiteral("CKJHCheck"), number, QStringLiteral("op"), QDateTime(QDate(2024, 3, 5), QTime()));
        if (meanwhile)
            meanwhile();
    });
}

} // namespace

// Run by TwoStockInsOfANewLotAuditedAtOnceBothPost in a second process.
TEST(PurchaseTwoPrograms, ChildAuditsTheStockIn)
{
    testing_support::auditAsSecondProgram(
        [](db::Connection& c) { auditStockIn(c, QString::fromUtf8(qgetenv(StockInVariable))); });
}

// G2 has no stock, in no lot: each audit finds no row of the goods' store and
// lot to add to, and the one that waited for the other adds to the rows the
// other made.
TEST_F(PurchaseFixture, TwoStockInsOfANewLotAuditedAtOnceBothPost)
{
    for (const auto& [no, quantity] : {std::pair{"RK1", 5}, std::pair{"RK2", 7}}) {
        account.exec(QStringLiteral("Insert Into CKJHCheck(OrderNo,OrderDate,SupplierNo,StoreNo,StoreName,InOutTypeNo,CollateType,"
                                    "Amount,CheckFlag) Values('%1','2024-03-05','SP1','S1','S1',1,0,%2,0)")
                         .arg(QLatin1String(no))
                         .arg(4 * quantity));
        account.exec(QStringLiteral("Insert Into CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,"
                                    "OrigPrice,BuyAmount,Amount,UnitRate,Unit,UnitQuantity,UnitPrice,LotNo,InDate) "
                                    "Values('%1',1,'G2','G2','G2',%2,4,4,%3,%3,1,'pc',%2,4,'L1','2024-03-01')")
                         .arg(QLatin1String(no))
                         .arg(quantity)
                         .arg(4 * quantity));
    }
    testing_support::SecondProgram child(account, "PurchaseTwoPrograms.ChildAuditsTheStockIn", {{StockInVariable, "RK2"}});
    ASSERT_TRUE(child.started());
    auditStockIn(c(), QStringLiteral("RK1"), [&] { EXPECT_TRUE(child.waitsFor(c())) << "the other program waits for this one's audit"; });
    ASSERT_TRUE(child.finished(120000));
    EXPECT_TRUE(child.output().contains("audited")) << child.output().toStdString();

    EXPECT_EQ(number("Select Quantity From CKCurrStore Where GoodsNo='G2' And StoreNo='S1'"), 12);
    EXPECT_EQ(number("Select Quantity From CKCurrStoreDetail Where GoodsNo='G2' And StoreNo='S1' And LotNo='L1'"), 12);
    EXPECT_EQ(number("Select Count(*) From CKJHCheck Where CheckFlag=1"), 2);
    EXPECT_EQ(number("Select NeedPay From JBSupplier"), 100 + 4 * 12);
    EXPECT_NEAR(number("Select CostPrice From JBGoods Where GoodsNo='G2'"), 4, 1e-9);
}
