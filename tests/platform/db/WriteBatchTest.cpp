// Writes handed over as one batch (db::Connection::Batch) end as the same
// writes run one by one would, on both back ends: the first failure raises
// that write's error (from the batch's run on PostgreSQL, from the write's
// add on the embedded server), the writes before it stay, none after it is
// written, and a transaction goes on. On PostgreSQL the writes wait and go out
// together; a read on the connection still sees them. The PostgreSQL half
// needs KORVEX_TEST_PGSERVER.

#include "DbFixture.h"
#include "support/PgTestServer.h"

#include <functional>

namespace {

using dbtest::DbFixture;

class BatchedWritesOnEmbeddedAndPostgres : public DbFixture {
protected:
    // A connection on each back end there is, its table T(K key, V) holding K=2.
    void onEachBackEnd(const std::function<void(db::Connection&, db::Connection&)>& test)
    {
        for (const bool postgres : {false, true}) {
            if (postgres && !testsupport::pgTestDatabase())
                continue;
            SCOPED_TRACE(postgres ? "PostgreSQL" : "embedded");
            auto c = postgres ? pgConnection() : connect();
            auto other = postgres ? pgConnection(false) : connect();
            c->execute(QStringLiteral("Create Table T(K int Not Null Primary Key, V varchar(10) Null)"));
            c->execute(QStringLiteral("Insert Into T(K,V) Values(2,'old')"));
            test(*c, *other);
        }
    }

    std::unique_ptr<db::Connection> pgConnection(bool fresh = true)
    {
        const QString server = testsupport::pgTestDatabase()->text();
        const auto at = [&](const QString& catalog) {
            auto c = std::make_unique<db::Connection>();
            c->setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=;Initial Catalog=%1;Data Source=%2")
                                       .arg(catalog, server));
            c->setCommandTimeout(5);
            c->open();
            return c;
        };
        if (fresh) {
            testsupport::pgTestSession()->execute("DROP SCHEMA IF EXISTS batchacc CASCADE");
            at(QString())->execute(QStringLiteral("Create Database BatchAcc"));
        }
        return at(QStringLiteral("BatchAcc"));
    }

    QStringList rows(db::Connection& c)
    {
        QStringList out;
        for (const auto& row : query(c, QStringLiteral("Select K, V From T Order By K")).rows)
            out << row[0].toString() + QLatin1Char('=') + row[1].toString();
        return out;
    }

    // Inserts K=v for each key, one text run for every key.
    static void insertEach(db::Connection::Batch& batch, std::vector<int> keys)
    {
        db::Parameters p;
        std::size_t next = 0;
        batch.addEach(QStringLiteral("Insert Into T(K,V) Values(:K,:V)"), p, [&] {
            if (next == keys.size())
                return false;
            p.set(QStringLiteral("K"), keys[next]);
            p.set(QStringLiteral("V"), QStringLiteral("new"));
            ++next;
            return true;
        });
    }
};

db::Error errorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const db::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return db::Error(db::ErrorCode::General, QString());
}

void expectSameError(const db::Error& got, const db::Error& alone)
{
    EXPECT_EQ(got.code(), alone.code());
    EXPECT_EQ(got.nativeError(), alone.nativeError());
    EXPECT_EQ(got.message(), alone.message());
}

TEST_F(BatchedWritesOnEmbeddedAndPostgres, MiddleFailureRaisesItsErrorKeepsWhatCameBeforeAndWritesNothingAfter)
{
    onEachBackEnd([&](db::Connection& c, db::Connection&) {
        const db::Error alone = errorOf([&] { c.execute(QStringLiteral("Insert Into T(K,V) Values(2,'dup')")); });
        ASSERT_EQ(alone.code(), db::ErrorCode::DuplicateKey);

        // In a transaction: it goes on after the failure and commits.
        c.beginTrans();
        expectSameError(errorOf([&] {
                            db::Connection::Batch batch(c);
                            batch.add(QStringLiteral("Update T Set V='upd' Where K=2"));
                            insertEach(batch, {1, 2, 3});
                            batch.add(QStringLiteral("Insert Into T(K,V) Values(4,'new')"));
                            batch.run();
                        }),
                        alone);
        c.execute(QStringLiteral("Insert Into T(K,V) Values(5,'after')"));
        c.commitTrans();
        EXPECT_EQ(rows(c), (QStringList{"1=new", "2=upd", "5=after"}));

        // Outside one: the writes before the failure are there to stay.
        c.execute(QStringLiteral("Delete From T Where K<>2"));
        expectSameError(errorOf([&] {
                            db::Connection::Batch batch(c);
                            insertEach(batch, {6, 2, 7});
                            batch.run();
                        }),
                        alone);
        EXPECT_EQ(rows(c), (QStringList{"2=upd", "6=new"}));
    });
}

// What the batch changed is counted; a read on the connection, an If Exists
// or a procedure call among the writes sees the writes handed over before it.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, WritesAreSeenByWhatComesAfterThemAndCounted)
{
    onEachBackEnd([&](db::Connection& c, db::Connection&) {
        db::Connection::Batch batch(c);
        batch.add(QStringLiteral("Insert Into T(K,V) Values(1,'a')"));
        batch.add(QStringLiteral("Update T Set V='b' Where K In (1,2)"));
        EXPECT_EQ(query(c, QStringLiteral("Select Count(*) From T Where V='b'")).rows.front().front().toInt(), 2);
        batch.add(QStringLiteral("If Exists(Select * From T Where K=1 And V='b') Insert Into T(K,V) Values(3,'seen')"));
        batch.add(QStringLiteral("Set NoCount On"));
        insertEach(batch, {4, 5});
        batch.add(QStringLiteral("Delete From T Where K=5"));
        EXPECT_EQ(batch.run(), 5);   // 1 + 2 + the If's insert + 1: addEach's runs are not counted
        EXPECT_EQ(rows(c), (QStringList{"1=b", "2=b", "3=seen", "4=new"}));
    });
}

// A rollback drops the writes still waiting: none of them reaches the
// database later, with the next statement.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, RollbackTakesTheWritesStillWaiting)
{
    onEachBackEnd([&](db::Connection& c, db::Connection&) {
        c.beginTrans();
        {
            db::Connection::Batch batch(c);
            insertEach(batch, {1, 3});
        }
        c.rollbackTrans();
        c.execute(QStringLiteral("Insert Into T(K,V) Values(9,'z')"));
        EXPECT_EQ(rows(c), (QStringList{"2=old", "9=z"}));
    });
}

// A write that waits for another session's lock past the command time-out
// fails the batch with the time-out error, as on its own, and nothing after
// it is written.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, LockTimeOutFailsTheBatchAsItFailsTheWrite)
{
    onEachBackEnd([&](db::Connection& c, db::Connection& other) {
        other.beginTrans();
        other.execute(QStringLiteral("Update T Set V='held' Where K=2"));
        c.setCommandTimeout(1);
        const db::Error timedOut = errorOf([&] {
            db::Connection::Batch batch(c);
            batch.add(QStringLiteral("Insert Into T(K,V) Values(1,'a')"));
            batch.add(QStringLiteral("Update T Set V='b' Where K=2"));
            batch.add(QStringLiteral("Insert Into T(K,V) Values(3,'c')"));
            batch.run();
        });
        EXPECT_EQ(timedOut.code(), db::ErrorCode::Timeout) << timedOut.message().toStdString();
        other.rollbackTrans();
        // The embedded server locks the whole database, PostgreSQL the row:
        // the insert before the update is written there only.
        const QStringList left = c.onPostgres() ? QStringList{"1=a", "2=old"} : QStringList{"2=old"};
        EXPECT_EQ(rows(c), left);
    });
}

// Identity values a batch wrote before its failure are caught up with: the
// next value generated does not collide with them.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, IdentitiesWrittenBeforeAFailureAreCaughtUp)
{
    onEachBackEnd([&](db::Connection& c, db::Connection&) {
        c.execute(QStringLiteral("Create Table N(ID int Identity(1,1) Not Null Primary Key, Note varchar(10) Null)"));
        EXPECT_EQ(errorOf([&] {
                      db::Connection::Batch batch(c);
                      for (const int id : {7, 8, 8})
                          batch.add(QStringLiteral("Insert Into N(ID,Note) Values(%1,'given')").arg(id));
                      batch.run();
                  }).code(),
                  db::ErrorCode::DuplicateKey);
        c.execute(QStringLiteral("Insert Into N(Note) Values('generated')"));
        EXPECT_EQ(query(c, QStringLiteral("Select ID From N Where Note='generated'")).rows.front().front().toInt(), 9);
    });
}

} // namespace
