// A report that reads for a long time in one program holds back nothing
// another program saves or audits meanwhile: each save and audit commits at
// once, without waiting and without the "waiting for another user" notice,
// while the report is still reading.
#include "MovementFixture.h"

#include "framework/documents/DocumentFlags.h"
#include "platform/db/LockWaitNotice.h"
#include "shell/ModuleRegistry.h"
#include "support/SecondProgram.h"
#include "warehouse/movement/StockDocuments.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace movementtest {
namespace {

constexpr int kDocuments = 8;
const char* StopVariable = "KORVEX_LONG_READ_STOP";

// Run by ALongReadInAnotherProgramHoldsBackNoSaveOrAudit in a second process:
// a report whose rows are taken slowly (20 ms each) until the first program
// has done its work, so that its statement reads for seconds, at most a
// minute.
TEST(MovementLongRead, ChildReadsForSeconds)
{
    const auto c = testing_support::secondProgramConnection();
    if (!c)
        GTEST_SKIP() << "run by the long-read test";
    const QString stop = QString::fromLocal8Bit(qgetenv(StopVariable));
    int rows = 0;
    db::RowReader slow(
        [&](const db::Row&) {
            if (rows++ == 0) {
                printf("reading\n");
                fflush(stdout);
            }
            if (!QFile::exists(stop))
                QThread::msleep(20);
        },
        [](const std::vector<db::ColumnInfo>&) {});
    c->execute(QStringLiteral("Select Top 3000 a.ModuleNo From XTModule a, XTModule b"), nullptr, &slow);
    printf("read %d rows\n", rows);
    fflush(stdout);
}

TEST_F(MovementFixture, ALongReadInAnotherProgramHoldsBackNoSaveOrAudit)
{
    movement::StockPostings postings(movement::transferSetup().schedule);
    QTemporaryDir scratch;
    const QString stop = scratch.filePath(QStringLiteral("stop"));
    testing_support::SecondProgram child(account, "MovementLongRead.ChildReadsForSeconds", {{StopVariable, stop}});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.says("reading", 60000)) << "the report did not begin";

    int waits = 0;
    db::setLockWaitObserver([&](bool waiting) { waits += waiting ? 1 : 0; });
    // A save or audit that waited for the report would fail after this.
    const int timeout = c().commandTimeout();
    c().setCommandTimeout(2);
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; n <= kDocuments; ++n) {
        const QString number = QStringLiteral("DBL-%1").arg(n);
        SCOPED_TRACE(number.toStdString());
        try {
            inTransaction([&] {
                store("CKMove", number, {{"OutStoreNo", "S1"}, {"InStoreNo", "S2"}}, {{"G1", 2, 2}});
                postings.saved(c(), number);
            });
            inTransaction([&] {
                postings.audit(c(), number);
                framework::MarkAudited(c(), QStringLiteral("CKMove"), number, QStringLiteral("测试"), QDateTime());
            });
        } catch (const db::Error& e) {
            ADD_FAILURE() << "held back by the report: " << e.message().toStdString();
            break;
        }
    }
    const qint64 took = clock.elapsed();
    c().setCommandTimeout(timeout);
    db::setLockWaitObserver({});

    EXPECT_EQ(waits, 0) << "no save or audit waited for another user";
    EXPECT_FALSE(child.says("read ", 0)) << "the report was still reading when the last audit was done (" << took << " ms)";
    QFile(stop).open(QIODevice::WriteOnly);
    ASSERT_TRUE(child.finished(120000));
    EXPECT_TRUE(QString::fromUtf8(child.output()).contains(QStringLiteral("read 3000 rows"))) << child.output().toStdString();
    EXPECT_EQ(figure("Select Count(*) From CKMove Where CheckFlag=1"), kDocuments);
    EXPECT_DOUBLE_EQ(quantityOf("G1", "S2"), 2 * kDocuments);
}

} // namespace
} // namespace movementtest
