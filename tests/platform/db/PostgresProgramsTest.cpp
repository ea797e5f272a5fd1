// Two programs on one PostgreSQL database: a deadlock between them gives
// 1205 to exactly one, and Kill from one ends the other's session. The
// other program is this test program run again as a child (ChildProcess.h)
// on the parent's database. Needs KORVEX_TEST_PGSERVER.

#include "support/PgTestServer.h"

#include "platform/db/ServerMessages.h"

#include "ChildProcess.h"
#include "DbFixture.h"

#include "platform/db/pg/PgServerCommands.h"
#include "platform/db/pg/PgSession.h"

namespace {

// The parent's database, for a child (KORVEX_DB_CHILD_FOLDER names it).
std::unique_ptr<db::pg::Session> childSession()
{
    // The variable has to hold a name that networkedServer takes for a networked server, since the
    // result is dereferenced at once. Whatever database that name carried is then replaced by the
    // parent's.
    auto at = db::pg::networkedServer(qEnvironmentVariable("KORVEX_TEST_PGSERVER"));
    at->database = qEnvironmentVariable("KORVEX_DB_CHILD_FOLDER");
    auto s = std::make_unique<db::pg::Session>(*at, QStringLiteral("sa"), QString());
    db::pg::use(*s, QStringLiteral("Programs"));
    return s;
}

// Puts a step's result into one word that can be compared here or sent through the child's output.
// Only db::Error is caught; another exception goes on to the test framework.
QString outcomeOf(const std::function<void()>& step)
{
    try {
        step();
        return QStringLiteral("ok");
    } catch (const db::Error& e) {
        // A native number of 0 says nothing, so the layer's own code stands in for it; a deadlock
        // with native number 1205 gives "1205".
        return QString::number(e.nativeError() ? e.nativeError() : static_cast<int>(e.code()));
    }
}

TEST(PostgresProgramsChild, HoldsOneRowAndWantsTheOther)
{
    if (qEnvironmentVariableIsEmpty("KORVEX_DB_CHILD_FOLDER"))
        GTEST_SKIP() << "run by PostgresPrograms.DeadlockGives1205ToOne";
    auto s = childSession();
    s->beginTransaction();
    s->execute("UPDATE t SET v = 1 WHERE k = 1");
    // Sent only once row 1 is locked. The parent asks for row 1 after this line, so the circle
    // closes: the parent holds 2 and wants 1, the child holds 1 and wants 2.
    dbtest::report(QStringLiteral("holding"));
    const QString outcome = outcomeOf([&] { s->execute("UPDATE t SET v = 1 WHERE k = 2"); });
    dbtest::report(QStringLiteral("outcome ") + outcome);
    s->rollback();
}

TEST(PostgresProgramsChild, WaitsUntilItsSessionEnds)
{
    if (qEnvironmentVariableIsEmpty("KORVEX_DB_CHILD_FOLDER"))
        GTEST_SKIP() << "run by PostgresPrograms.KillEndsTheOthersSession";
    auto s = childSession();
    dbtest::report(QStringLiteral("session ") + QString::number(s->processId()));
    const QString outcome = outcomeOf([&] {
        // At most 300 sleeps of 0.1 s, about 30 s: a child that nobody kills ends by itself and
        // reports "ok".
        for (int i = 0; i < 300; ++i)
            s->execute("SELECT pg_sleep(0.1)");
    });
    dbtest::report(QStringLiteral("ended ") + outcome);
}

class PostgresPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVEX_REQUIRE_PGSERVER();
        s = testsupport::pgTestSession();
        // Both tests use this name and creating a database that exists fails, so one left by an
        // earlier test goes first.
        if (db::pg::databaseExists(*s, QStringLiteral("Programs")))
            db::pg::dropDatabase(*s, QStringLiteral("Programs"));
        db::pg::createDatabase(*s, QStringLiteral("Programs"));
        db::pg::use(*s, QStringLiteral("Programs"));
        s->execute("CREATE TABLE t (k integer PRIMARY KEY, v integer)");
        s->execute("INSERT INTO t VALUES (1, 0), (2, 0)");
    }
    std::unique_ptr<QProcess> child(const char* test)
    {
        return dbtest::startChild(QStringLiteral("PostgresProgramsChild.") + QLatin1String(test),
                                  testsupport::pgTestDatabase()->database);
    }
    std::unique_ptr<db::pg::Session> s;
};

TEST_F(PostgresPrograms, DeadlockGives1205ToOne)
{
    s->beginTransaction();
    // Row 2 is locked before the child starts, so the child cannot get both rows.
    s->execute("UPDATE t SET v = 2 WHERE k = 2");
    auto other = child("HoldsOneRowAndWantsTheOther");
    ASSERT_TRUE(dbtest::waitForLine(*other, "holding"));
    const QString mine = outcomeOf([&] { s->execute("UPDATE t SET v = 2 WHERE k = 1"); });
    // Comes before the wait for the child's outcome: if this side lost, the child may still need
    // row 2 freed to finish its update.
    s->rollback();
    const auto theirs = dbtest::waitForLine(*other, "outcome");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(QStringList({mine, *theirs}).count(QStringLiteral("1205")), 1) << mine.toStdString() << " " << theirs->toStdString();
    // The count alone would let 1205 beside some other error pass; one side must really have got
    // its row.
    EXPECT_TRUE(mine == QLatin1String("ok") || *theirs == QLatin1String("ok"));
    other->waitForFinished();
}

TEST_F(PostgresPrograms, KillEndsTheOthersSession)
{
    auto other = child("WaitsUntilItsSessionEnds");
    const auto session = dbtest::waitForLine(*other, "session");
    ASSERT_TRUE(session);
    // In a row of who, column 0 is the process id and column 6 the database, listed in lower case
    // though it was created as "Programs".
    const bool listed = [&] {
        for (const auto& row : db::pg::who(*s).rows)
            if (row[0].toInt() == session->toLongLong() && row[6].toString() == QLatin1String("programs"))
                return true;
        return false;
    }();
    EXPECT_TRUE(listed);
    db::pg::kill(*s, session->toLongLong());
    EXPECT_EQ(dbtest::waitForLine(*other, "ended"), QString::number(db::ServerError::SessionEnded));
    other->waitForFinished();
}

} // namespace
