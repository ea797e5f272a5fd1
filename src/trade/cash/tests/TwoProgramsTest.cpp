// Two programs auditing payments that settle the same stock-in at the same
// time: every payment's amounts reach the stock-in, the supplier and the
// account, as the postings add to them instead of writing them.

#include "common/ServerAccess.h"
#include "platform/db/Connection.h"
#include "shell/ModuleRegistry.h"
#include "support/AccountFixture.h"
#include "trade/cash/CashPostings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

const char* kFolderVariable = "KORVEX_CASH_CHILD_FOLDER";
constexpr int kPayments = 12;   // per program

QString paymentNo(int program, int n)
{
    return QStringLiteral("FK%1-%2").arg(program).arg(n);
}

void auditAll(db::Connection& c, int program)
{
    cash::PaymentPostings postings(cash::purchaseSide());
    for (int n = 1; n <= kPayments; ++n) {
        c.beginTrans();
        try {
            postings.audit(c, paymentNo(program, n));
            c.commitTrans();
        } catch (...) {
            c.rollbackTrans();
            throw;
        }
    }
}

// Run by TwoProgramsPayingTheSameStockInLoseNoAmount in a second process.
TEST(CashTwoPrograms, ChildAuditsItsPayments)
{
    const QString folder = QString::fromLocal8Bit(qgetenv(kFolderVariable));
    if (folder.isEmpty())
        GTEST_SKIP() << "run by the two-program test";
    shell::registerModules();
    db::Connection c;
    c.setConnectionString(common::BuildConnectionString(folder, "sa", QString(), "KvTest"));
    c.open();
    auditAll(c, 2);
    printf("audited\n");
    fflush(stdout);
}

TEST(CashTwoPrograms, TwoProgramsPayingTheSameStockInLoseNoAmount)
{
    testing_support::AccountFixture account;
    account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('SP1','S01','S')");
    account.exec("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectName,Amount) Values('K1','K',0)");
    account.exec("Insert Into CKJHCheck(OrderNo,SupplierNo,Amount,CheckFlag) Values('RK1','SP1',1000,1)");
    for (int program : {1, 2})
        for (int n = 1; n <= kPayments; ++n) {
            const QString no = paymentNo(program, n);
            account.exec("Insert Into JHPay(OrderNo,SupplierNo,PayType,RePayType,Amount,TAdjustAmount) Values('" + no
                         + "','SP1',1,'K1',3,1)");
            account.exec("Insert Into JHPayDetail(OrderNo,SerialNo,PayOrderNo,TableType,NowCollated,Adjust,Amount) Values('" + no
                         + "',1,'RK1',1,2,1,3)");
        }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kFolderVariable, account.folder().file("Server"));
    env.remove("KORVEX_STATEMENT_LOG");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CashTwoPrograms.ChildAuditsItsPayments"});
    ASSERT_TRUE(child.waitForStarted());
    auditAll(account.connection(), 1);
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("audited")) << output.toStdString();

    const int payments = 2 * kPayments;
    EXPECT_EQ(account.scalar("Select PayAmount From CKJHCheck").toDouble(), 2 * payments);
    EXPECT_EQ(account.scalar("Select AdjustAmount From CKJHCheck").toDouble(), payments);
    EXPECT_EQ(account.scalar("Select NeedPay From JBSupplier").toDouble(), -3 * payments);
    EXPECT_EQ(account.scalar("Select Amount From JBAccountDetail Where AccSubjectNo='K1'").toDouble(), -2 * payments);
}

} // namespace
