// Two programs audit transfers out of the same store at once: every audit
// is one transaction, so neither loses the other's movement and together
// they never take the store below zero; the transfers that would have are
// refused and stay unaudited.
#include "MovementFixture.h"

#include "framework/documents/DocumentFlags.h"
#include "shell/ModuleRegistry.h"
#include "support/SecondProgram.h"
#include "warehouse/movement/StockDocuments.h"

#include <QThread>
#include <algorithm>
#include <utility>
#include <vector>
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

constexpr int kTakingTurns = 12;   // transfers per program, taking turns

// How many of the other program's turns stand audited.
int turnsOf(db::Connection& c, int program)
{
    int audited = 0;
    db::forEachRow(c, QStringLiteral("Select Count(*) From CKMove Where CheckFlag=1 And OrderNo Like 'MT%1-%%'").arg(program),
                   [&](const db::Row& row) { audited = int(row.toDouble(0)); });
    return audited;
}

// Audits the program's transfers MT<program>-<n> turn about with the other
// program: each waits until the other audited its transfer of the turn
// before (program 1 goes first). Each audit notes in its memo how many
// transfers stood audited as it committed: the order the audits committed
// in. False when the other program did not take its turn in time.
bool auditTakingTurns(db::Connection& c, int program)
{
    movement::StockPostings postings(movement::transferSetup().schedule);
    const int other = 3 - program;
    for (int n = 1; n <= kTakingTurns; ++n) {
        for (int waited = 0; turnsOf(c, other) < (program == 1 ? n - 1 : n); ++waited) {
            if (waited == 6000)
                return false;
            QThread::msleep(10);
        }
        const QString number = QStringLiteral("MT%1-%2").arg(program).arg(n);
        c.beginTrans();
        postings.audit(c, number);
        framework::MarkAudited(c, QStringLiteral("CKMove"), number, QStringLiteral("测试"), QDateTime());
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), number);
        c.execute(QStringLiteral("Update CKMove Set Memo=Convert(varchar(10),(Select Count(*) From CKMove m "
                                 "Where m.CheckFlag=1 And m.OrderNo Like 'MT%')) Where OrderNo=:OrderNo"),
                  &p);
        c.commitTrans();
    }
    return true;
}

// Run by TwoProgramsStampTheirMovesInTheOrderTheyCommitted in a second process.
TEST(MovementTwoPrograms, ChildTakesItsTurns)
{
    const auto c = testing_support::secondProgramConnection();
    if (!c)
        GTEST_SKIP() << "run by the two-program test";
    shell::registerModules();
    printf("took turns %d\n", auditTakingTurns(*c, 2) ? 1 : 0);
    fflush(stdout);
}

// A program keeps the moment it stamped last between its audits; another
// program's audits in between come first all the same: every move stands
// after those committed before it.
TEST_F(MovementFixture, TwoProgramsStampTheirMovesInTheOrderTheyCommitted)
{
    for (int program : {1, 2})
        for (int n = 1; n <= kTakingTurns; ++n) {
            const QString number = QStringLiteral("MT%1-%2").arg(program).arg(n);
            inTransaction([&] {
                store("CKMove", number, {{"OutStoreNo", "S1"}, {"InStoreNo", "S2"}}, {{"G1", 1, 2}});
                movement::StockPostings(movement::transferSetup().schedule).saved(c(), number);
            });
        }
    // This program's last stamp is kept from a move before the other starts.
    inTransaction([&] {
        store("CKMove", "MT0", {{"OutStoreNo", "S1"}, {"InStoreNo", "S2"}}, {{"G2", 1, 1}});
    });
    inTransaction([&] { movement::StockPostings(movement::transferSetup().schedule).audit(c(), "MT0"); });
    testing_support::SecondProgram child(account, "MovementTwoPrograms.ChildTakesItsTurns");
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(auditTakingTurns(c(), 1));
    ASSERT_TRUE(child.finished(120000));
    EXPECT_TRUE(child.output().contains("took turns 1")) << child.output().toStdString();

    std::vector<std::pair<int, QString>> moves;   // by the order they committed in
    db::forEachRow(c(), QStringLiteral("Select Memo,StockMoved From CKMove Where OrderNo Like 'MT_-%' And CheckFlag=1"),
                   [&](const db::Row& row) { moves.emplace_back(row.toString(0).toInt(), row.toString(1).trimmed()); });
    ASSERT_EQ(moves.size(), std::size_t(2 * kTakingTurns));
    std::sort(moves.begin(), moves.end());
    QString before = account.scalar("Select StockMoved From CKMove Where OrderNo='MT0'").toString().trimmed();
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].first, int(i) + 1);
        EXPECT_GT(moves[i].second, before) << "the move committed as number " << i + 1;
        before = moves[i].second;
    }
    EXPECT_DOUBLE_EQ(quantityOf("G1", "S2"), 2 * kTakingTurns);
}

} // namespace
} // namespace movementtest
