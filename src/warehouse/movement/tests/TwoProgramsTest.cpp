// Two programs audit transfers out of the same store at once: every audit
// is one transaction, so neither loses the other's movement and together
// they never take the store below zero; the transfers that would have are
// refused and stay unaudited.
#include "MovementFixture.h"

#include "framework/documents/DocumentFlags.h"
#include "shell/ModuleRegistry.h"
#include "support/SecondProgram.h"
#include "warehouse/movement/StockDocuments.h"

#include <gtest/gtest.h>

namespace movementtest {
namespace {

constexpr int kTransfers = 10;   // per program, 6 screws each: 120 asked of 100

// Audits the program's transfers DB<program>-<n>, each in its own
// transaction as the audit frame runs it; returns how many were refused.
int auditAll(db::Connection& c, int program)
{
    movement::StockPostings postings(movement::transferSetup().schedule);
    int refused = 0;
    for (int n = 1; n <= kTransfers; ++n) {
        const QString number = QStringLiteral("DB%1-%2").arg(program).arg(n);
        c.beginTrans();
        try {
            postings.audit(c, number);
            framework::MarkAudited(c, QStringLiteral("CKMove"), number, QStringLiteral("测试"), QDateTime());
            c.commitTrans();
        } catch (const posting::StockRefusal&) {
            c.rollbackTrans();
            ++refused;
        }
    }
    return refused;
}

// Run by TwoProgramsTransferingTheLastStockNeverGoBelowZero in a second process.
TEST(MovementTwoPrograms, ChildAuditsItsTransfers)
{
    const auto c = testing_support::secondProgramConnection();
    if (!c)
        GTEST_SKIP() << "run by the two-program test";
    shell::registerModules();
    printf("refused %d\n", auditAll(*c, 2));
    fflush(stdout);
}

TEST_F(MovementFixture, TwoProgramsTransferingTheLastStockNeverGoBelowZero)
{
    movement::StockPostings postings(movement::transferSetup().schedule);
    for (int program : {1, 2})
        for (int n = 1; n <= kTransfers; ++n) {
            const QString number = QStringLiteral("DB%1-%2").arg(program).arg(n);
            inTransaction([&] {
                store("CKMove", number, {{"OutStoreNo", "S1"}, {"InStoreNo", "S2"}}, {{"G1", 6, 2}});
                postings.saved(c(), number);
            });
        }
    testing_support::SecondProgram child(account, "MovementTwoPrograms.ChildAuditsItsTransfers");
    ASSERT_TRUE(child.started());
    const int refusedHere = auditAll(c(), 1);
    ASSERT_TRUE(child.finished(120000));
    const QString output = QString::fromUtf8(child.output());
    const qsizetype at = output.indexOf("refused ");
    ASSERT_GE(at, 0) << output.toStdString();
    const int refusedThere = output.mid(at + 8).section('\n', 0, 0).trimmed().toInt();

    const int audited = 2 * kTransfers - refusedHere - refusedThere;
    EXPECT_EQ(audited, 16) << "as many as the 100 screws allow";
    EXPECT_EQ(figure("Select Count(*) From CKMove Where CheckFlag=1"), audited);
    EXPECT_DOUBLE_EQ(quantityOf("G1", "S1"), 100 - 6 * audited);
    EXPECT_DOUBLE_EQ(quantityOf("G1", "S2"), 6 * audited);
    EXPECT_DOUBLE_EQ(quantityOf("G1", "S2", "WillInQty"), 6 * (2 * kTransfers - audited))
        << "the refused keep their reservations";
    EXPECT_DOUBLE_EQ(figure("Select Sum(Quantity) From CKCurrStoreDetail Where GoodsNo='G1'"), 100)
        << "the lots moved with the stores";
}

} // namespace
} // namespace movementtest
