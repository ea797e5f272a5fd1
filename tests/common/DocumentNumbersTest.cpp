// Sequential and dated document numbers from JBBill on the fixture account
// (server clock pinned to 2024-03-05).

#include "common/DocumentNumbers.h"
#include "common/ProcessValues.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include "common/ServerAccess.h"
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Numbers are taken for a bill type from its JBBill row, and the tests check the text returned and
// the counter or date stored. Sequential numbers count in OrderNo, dated ones in BillLine together
// with BillDate; NumberingMode picks between them, 1 for sequential and 0 for dated. setBill puts
// the row into a known state first. Mode, serial length and organisation mark are shared by the
// whole process, so tests set those they depend on. The last test starts this same program several
// times to take numbers concurrently.
class DocumentNumbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The mark leads sequential numbers, as in 1111JH0001, but does not appear in dated ones
        // such as JH20240305-0001.
        common::OrganisationMark = QStringLiteral("1111");
        setBill(0, 0, QString());
    }
    // The test type "TBill" with prefix JH and the given counters.
    void setBill(int orderNo, int billLine, const QString& billDate)
    {
        // Deleting first lets a test call this repeatedly and still have a single TBill row.
        account.exec(QStringLiteral("Delete From JBBill Where BillName='TBill'"));
        account.exec(QStringLiteral("Insert Into JBBill(BillName,PreNo,OrderNo,BillLine,BillDate) Values('TBill','JH',%1,%2,%3)")
                         .arg(orderNo)
                         .arg(billLine)
                         .arg(billDate.isEmpty() ? QStringLiteral("Null") : QLatin1Char('\'') + billDate + QLatin1Char('\'')));
    }
    QString billDate()
    {
        return account.scalar(QStringLiteral("Select BillDate From JBBill Where BillName='TBill'")).toDateTime().date().toString(Qt::ISODate);
    }
    testing_support::AccountFixture account;
};

TEST_F(DocumentNumbers, SequentialNumbersPadTheCounterToTheSerialLength)
{
    struct Case {
        int length;
        int stored;
        const char* expected;
    };
    // The row stores the last number taken, so the next one is one higher: 41 becomes 42, padded
    // to six digits as 000042.
    const Case cases[] = {
        {6, 41, "1111JH000042"},
        {4, 0, "1111JH0001"},
        {4, 12345, "1111JH12346"},   // wider than the length: written in full
        {12, 7, "1111JH000000000008"},
    };
    for (const Case& c : cases) {
        common::SerialNoLength = c.length;
        setBill(c.stored, 0, QString());
        EXPECT_EQ(common::NextSequentialNumber(account.connection(), QStringLiteral("TBill"), 0), QString::fromLatin1(c.expected));
    }
}

TEST_F(DocumentNumbers, PreviewDoesNotTakeTheNumberAndTakingMovesOn)
{
    for (int mode : {1, 0}) {
        common::NumberingMode = mode;
        common::SerialNoLength = 4;
        setBill(0, 0, QString());
        const QString first = common::NextDocumentNumber(account.connection(), QStringLiteral("TBill"), 0);
        // With 0 as the last argument the number is only previewed, so asking again gives the same
        // one. With 1 it is taken: the call returns that same number and moves the counter, and
        // the next preview shows 0002.
        EXPECT_EQ(common::NextDocumentNumber(account.connection(), QStringLiteral("TBill"), 0), first) << "mode " << mode;
        EXPECT_EQ(common::NextDocumentNumber(account.connection(), QStringLiteral("TBill"), 1), first) << "mode " << mode;
        const QString second = common::NextDocumentNumber(account.connection(), QStringLiteral("TBill"), 0);
        EXPECT_EQ(second, mode == 1 ? QStringLiteral("1111JH0002") : QStringLiteral("JH20240305-0002"));
    }
}

TEST_F(DocumentNumbers, DatedNumbersRestartEachDayAndKeepALaterBillDate)
{
    struct Case {
        int line;
        const char* date;
        const char* expected;
        const char* storedDate;   // BillDate after taking the number
    };
    // With no date stored, the serial starts at 1 under the server's day. When the stored day
    // equals the server's, the serial goes on, so 6 gives 0007. Serials are padded to four digits,
    // and 10000 is written in full.
    const Case cases[] = {
        {0, "", "JH20240305-0001", "2024-03-05"},
        {6, "2024-03-05", "JH20240305-0007", "2024-03-05"},
        {9876, "2024-03-04", "JH20240305-0001", "2024-03-05"},   // yesterday's serial does not carry over
        {2, "2024-03-07", "JH20240307-0003", "2024-03-07"},      // a later day is kept
        {9999, "2024-03-05", "JH20240305-10000", "2024-03-05"},
    };
    for (const Case& c : cases) {
        setBill(0, c.line, QString::fromLatin1(c.date));
        // The number is taken, not previewed, because the stored date is checked next.
        EXPECT_EQ(common::NextDatedNumber(account.connection(), QStringLiteral("TBill"), 1), QString::fromLatin1(c.expected)) << c.date;
        EXPECT_EQ(billDate(), QString::fromLatin1(c.storedDate));
    }
}

TEST_F(DocumentNumbers, TheNextDayStartsAgainAtOne)
{
    setBill(0, 41, QStringLiteral("2024-03-05"));
    EXPECT_EQ(common::NextDatedNumber(account.connection(), QStringLiteral("TBill"), 1), QStringLiteral("JH20240305-0042"));
    // One second past midnight is enough: the 42 reached the day before is dropped and counting
    // restarts at 0001. The preview after it shows 0002, so the restarted counter was stored.
    account.setClock(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)));
    EXPECT_EQ(common::NextDatedNumber(account.connection(), QStringLiteral("TBill"), 1), QStringLiteral("JH20240306-0001"));
    EXPECT_EQ(common::NextDatedNumber(account.connection(), QStringLiteral("TBill"), 0), QStringLiteral("JH20240306-0002"));
}

TEST_F(DocumentNumbers, AnUnknownTypeIsToldAndGetsNoNumber)
{
    testing_support::ScriptedDialogs dialogs;
    // Two answers are scripted because both calls below report the unknown type, one message per
    // call. An empty string comes back in place of a number.
    dialogs.answer(ui::Answer::Ok, QStringLiteral("未找到该表相关单类型名"))
        .answer(ui::Answer::Ok, QStringLiteral("未找到该表相关单类型名"));
    EXPECT_EQ(common::NextSequentialNumber(account.connection(), QStringLiteral("NoSuchBill"), 1), QString());
    EXPECT_EQ(common::NextDatedNumber(account.connection(), QStringLiteral("NoSuchBill"), 1), QString());
}

// Another program taking numbers of TBill on the fixture's server and
// storing each under the number as key, as a save does; it prints the count
// of refused rows. Run by the test below.
TEST(DocumentNumbersChild, TakesNumbersAndStoresThem)
{
    // The variable is set by the parent test when it starts a child; in an ordinary run it is
    // empty and the test is skipped.
    const QString server = QString::fromLocal8Bit(qgetenv("KORVEX_NUMBERS_SERVER"));
    if (server.isEmpty())
        GTEST_SKIP() << "runs only as a child of TakingNumbersInSeveralProgramsAtOnceNeverGivesOneTwice";
    // A child is a separate process and does not share the parent's settings, so the mode arrives
    // through the environment and the mark is set again here.
    common::NumberingMode = qEnvironmentVariableIntValue("KORVEX_NUMBERS_MODE");
    common::OrganisationMark = QStringLiteral("1111");
    db::Connection connection;
    connection.setConnectionString(common::BuildConnectionString(server, QStringLiteral("sa"), QString(), QStringLiteral("KvTest")));
    connection.setCommandTimeout(60);
    connection.open();
    int refused = 0;
    for (int i = 0; i < qEnvironmentVariableIntValue("KORVEX_NUMBERS_COUNT"); ++i) {
        db::Parameters params;
        params.set(QStringLiteral("OrderNo"), common::NextDocumentNumber(connection, QStringLiteral("TBill"), 1));
        try {
            // OrderNo is the primary key of TNumbered, so a number given twice makes the insert
            // fail and is counted as refused. Taking the number happens outside the try block, so
            // an error there is not counted as a refusal but fails the test.
            connection.execute(QStringLiteral("Insert Into TNumbered(OrderNo) Values(:OrderNo)"), &params);
        } catch (const db::Error&) {
            ++refused;
        }
    }
    // The parent searches the output for this line. REFUSED 0 can match only a count of zero,
    // since the number is printed without leading zeros.
    printf("REFUSED %d\n", refused);
}

TEST_F(DocumentNumbers, TakingNumbersInSeveralProgramsAtOnceNeverGivesOneTwice)
{
    account.exec(QStringLiteral("Create Table TNumbered (OrderNo varchar(30) Not Null Primary Key)"));
    // Three programs taking 60 numbers make 180 rows in a mode.
    constexpr int programs = 3, numbers = 60;
    for (int mode : {0, 1}) {
        setBill(0, 0, QString());
        account.exec(QStringLiteral("Delete From TNumbered"));
        std::vector<std::unique_ptr<QProcess>> children;
        // All children are started before the first is waited for, so that their work can overlap.
        for (int p = 0; p < programs; ++p) {
            auto child = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KORVEX_NUMBERS_SERVER"), account.serverName());
            env.insert(QStringLiteral("KORVEX_NUMBERS_MODE"), QString::number(mode));
            env.insert(QStringLiteral("KORVEX_NUMBERS_COUNT"), QString::number(numbers));
            // The children would otherwise inherit this variable from the parent's environment.
            env.remove(QStringLiteral("KORVEX_STATEMENT_LOG"));
            child->setProcessEnvironment(env);
            // The program starts itself again, with a filter that limits the child to the one test
            // that takes and stores numbers.
            child->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--gtest_filter=DocumentNumbersChild.TakesNumbersAndStoresThem")});
            children.push_back(std::move(child));
        }
        for (auto& child : children) {
            // A child that does not finish within two minutes ends the test at once; destroying
            // the QProcess objects then kills those still running.
            ASSERT_TRUE(child->waitForFinished(120000));
            EXPECT_TRUE(child->readAllStandardOutput().contains("REFUSED 0")) << "mode " << mode;
        }
        // The key allows no repeats, so 180 rows mean 180 different numbers.
        EXPECT_EQ(account.scalar(QStringLiteral("Select Count(*) From TNumbered")).toInt(), programs * numbers) << "mode " << mode;
        const QString counter = mode == 0 ? QStringLiteral("BillLine") : QStringLiteral("OrderNo");
        // The counter must also stand at exactly 180. A higher value would mean that numbers were
        // skipped, which the row count alone would not show.
        EXPECT_EQ(account.scalar(QStringLiteral("Select %1 From JBBill Where BillName='TBill'").arg(counter)).toInt(), programs * numbers)
            << "mode " << mode;
    }
}

} // namespace
