// Two programs audit purchase orders settled by 清货 on the same goods and
// store at once: every generated stock-in takes its own number, and no
// movement of stock, cost, progress or payable is lost.
#include "PurchaseFixture.h"

#include "framework/documents/DocumentFlags.h"
#include "support/SecondProgram.h"
#include "trade/purchase/SettledOrderPostings.h"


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
