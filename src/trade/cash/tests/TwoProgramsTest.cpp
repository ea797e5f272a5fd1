// Two programs auditing payments that settle the same stock-in at the same
// time: every payment's amounts reach the stock-in, the supplier and the
// account, as the postings add to them instead of writing them.

#include "platform/db/Connection.h"
#include "support/AccountFixture.h"
#include "support/SecondProgram.h"
#include "trade/cash/CashPostings.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPayments = 12;   // per program

// Both processes build the numbers from the same rule, so nothing has to be handed to the child:
// program 2, payment 3 is FK2-3. The program part keeps the two sets apart.
QString paymentNo(int program, int n)
{
    return QStringLiteral("FK%1-%2").arg(program).arg(n);
}

// Each payment gets its own transaction, which lets the two programs alternate on the RK1 row
// instead of one holding it for the whole run.
void auditAll(db::Connection& c, int program)
{
    cash::PaymentPostings postings(cash::purchaseSide());
    for (int n = 1; n <= kPayments; ++n)
        testing_support::inTransaction(c, [&] { postings.audit(c, paymentNo(program, n)); });
}

// Run by TwoProgramsPayingTheSameStockInLoseNoAmount in a second process.
TEST(CashTwoPrograms, ChildAuditsItsPayments)
{
    testing_support::auditAsSecondProgram([](db::Connection& c) { auditAll(c, 2); });
}

TEST(CashTwoPrograms, TwoProgramsPayingTheSameStockInLoseNoAmount)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('SP1','S01','S')");
    account.exec("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectName,Amount) Values('K1','K',0)");
    account.exec("Insert Into CKJHCheck(OrderNo,SupplierNo,Amount,CheckFlag) Values('RK1','SP1',1000,1)");
    // Both programs' payments are stored before the child starts, so it finds its own set
    // complete. Each is 3 in all: 2 paid and 1 adjusted.
    for (int program : {1, 2})
        for (int n = 1; n <= kPayments; ++n) {
            const QString no = paymentNo(program, n);
            account.exec("Insert Into JHPay(OrderNo,SupplierNo,PayType,RePayType,Amount,TAdjustAmount) Values('" + no
                         + "','SP1',1,'K1',3,1)");
            account.exec("Insert Into JHPayDetail(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated,Adjust,Amount) Values('" + no
                         + "',1,'RK1',1,2,1,3)");
        }
    testing_support::SecondProgram child(account, "CashTwoPrograms.ChildAuditsItsPayments");
    // The child must be running before this program begins its own audits, or the two runs would
    // not overlap.
    ASSERT_TRUE(child.started());
    auditAll(account.connection(), 1);
    ASSERT_TRUE(child.finished(120000));
    ASSERT_TRUE(child.output().contains("audited")) << child.output().toStdString();

    // With 24 payments, RK1 should show 48 paid and 24 adjusted, the supplier -72 and the account
    // -48, since the adjustment moves no money. An overwritten addition would leave a total short.
    const int payments = 2 * kPayments;
    EXPECT_EQ(account.scalar("Select PayAmount From CKJHCheck").toDouble(), 2 * payments);
    EXPECT_EQ(account.scalar("Select AdjustAmount From CKJHCheck").toDouble(), payments);
    EXPECT_EQ(account.scalar("Select NeedPay From JBSupplier").toDouble(), -3 * payments);
    EXPECT_EQ(account.scalar("Select Amount From JBAccountDetail Where AccSubjectNo='K1'").toDouble(), -2 * payments);
}

} // namespace
