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

// Many rows of one insert (on PostgreSQL they go out a few dozen to an
// INSERT): a failing row anywhere in them raises its own error, the rows
// before it stay and none after it is written, and the transaction goes on.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, LongRunOfInsertsFailsAtItsOwnRow)
{
    onEachBackEnd([&](db::Connection& c, db::Connection&) {
        const db::Error alone = errorOf([&] { c.execute(QStringLiteral("Insert Into T(K,V) Values(2,'dup')")); });
        // where the existing key 2 comes among the keys 10, 11, … inserted
        for (const int place : {0, 30, 64, 65, 149}) {
            SCOPED_TRACE(place);
            std::vector<int> keys;
            for (int k = 0; k < 150; ++k)
                keys.push_back(k == place ? 2 : 10 + k);
            c.beginTrans();
            expectSameError(errorOf([&] {
                                db::Connection::Batch batch(c);
                                batch.add(QStringLiteral("Update T Set V='upd' Where K=2"));
                                insertEach(batch, keys);
                                batch.run();
                            }),
                            alone);
            c.execute(QStringLiteral("Insert Into T(K,V) Values(1,'after')"));
            c.commitTrans();
            const auto count = query(c, QStringLiteral("Select Count(*), IsNull(Min(K),0), IsNull(Max(K),0) From T Where K>=10"));
            EXPECT_EQ(count.rows.front()[0].toInt(), place);
            EXPECT_EQ(count.rows.front()[2].toInt(), place == 0 ? 0 : 9 + place);
            EXPECT_EQ(rows(c).mid(0, 2), (QStringList{"1=after", "2=upd"}));
            c.execute(QStringLiteral("Delete From T Where K<>2"));
        }
    });
}

// A row that refers to a row of its own table written by a later insert of
// the same run is refused as it is when the inserts run one by one.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, RowReferringToALaterRowOfItsRunIsRefused)
{
    onEachBackEnd([&](db::Connection& c, db::Connection&) {
        c.execute(QStringLiteral("Create Table P(ID int Not Null Primary Key, Parent int Null References P(ID))"));
        const auto insertAll = [&](std::vector<std::pair<int, int>> rows) {
            db::Connection::Batch batch(c);
            db::Parameters p;
            std::size_t next = 0;
            batch.addEach(QStringLiteral("Insert Into P(ID,Parent) Values(:ID,:Parent)"), p, [&] {
                if (next == rows.size())
                    return false;
                p.set(QStringLiteral("ID"), rows[next].first);
                p.set(QStringLiteral("Parent"), rows[next].second ? db::Value(rows[next].second) : db::Value());
                ++next;
                return true;
            });
            batch.run();
        };
        const db::Error alone = errorOf([&] { c.execute(QStringLiteral("Insert Into P(ID,Parent) Values(1,2)")); });
        ASSERT_EQ(alone.code(), db::ErrorCode::ForeignKey);
        expectSameError(errorOf([&] { insertAll({{5, 0}, {1, 2}, {2, 0}}); }), alone);
        EXPECT_EQ(query(c, QStringLiteral("Select ID From P Order By ID")).rows.size(), 1u);
        insertAll({{2, 0}, {1, 2}, {3, 1}});   // each refers to one before it
        EXPECT_EQ(query(c, QStringLiteral("Select ID From P")).rows.size(), 4u);
    });
}

// A row of a run that waits past the time-out for a key another session
// holds fails the batch with the time-out error; the writes before the run
// stay and the transaction goes on. (The embedded server locks the whole
// database: LockTimeOutFailsTheBatchAsItFailsTheWrite.)
TEST_F(BatchedWritesOnEmbeddedAndPostgres, LockTimeOutInARunOfInsertsKeepsWhatCameBeforeTheRun)
{
    onEachBackEnd([&](db::Connection& c, db::Connection& other) {
        if (!c.onPostgres())
            return;
        // A transaction takes its own database's write lock: the row is held
        // by one begun on another database that names this one's table.
        other.use(QStringLiteral("MSDB"));
        other.beginTrans();
        other.execute(QStringLiteral("Insert Into BatchAcc.dbo.T(K,V) Values(50,'held')"));
        c.setCommandTimeout(1);
        std::vector<int> keys;
        for (int k = 40; k < 60; ++k)
            keys.push_back(k);
        c.beginTrans();
        const db::Error timedOut = errorOf([&] {
            db::Connection::Batch batch(c);
            batch.add(QStringLiteral("Update T Set V='upd' Where K=2"));
            insertEach(batch, keys);
            batch.run();
        });
        EXPECT_EQ(timedOut.code(), db::ErrorCode::Timeout) << timedOut.message().toStdString();
        other.rollbackTrans();
        c.execute(QStringLiteral("Insert Into T(K,V) Values(1,'after')"));
        c.commitTrans();
        EXPECT_EQ(rows(c), (QStringList{"1=after", "2=upd"}));
    });
}

// Updates declared to change rows apart (on PostgreSQL one UPDATE of all
// their rows) end as the same updates run one by one: two that reach the
// same row by keys the collation takes as equal both change it, and a
// failing one raises its own error with those before it kept.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, UpdatesOfRowsApartEndAsOneByOne)
{
    onEachBackEnd([&](db::Connection& c, db::Connection&) {
        c.execute(QStringLiteral("Create Table S(G varchar(10) Not Null Primary Key, Q numeric(18,4) Null, N varchar(4) Null)"));
        for (const char* g : {"a", "b", "c", "d"})
            c.execute(QStringLiteral("Insert Into S(G,Q) Values('%1',1)").arg(QLatin1String(g)));
        struct Change {
            QString goods;
            double delta;
            QString note;
        };
        const auto update = [&](const std::vector<Change>& changes) {
            db::Connection::Batch batch(c);
            db::Parameters p;
            std::size_t next = 0;
            batch.addEachApart(QStringLiteral("Update S Set Q=IsNull(Q,0)+:Delta, N=:Note Where G=:G"), p, [&] {
                if (next == changes.size())
                    return false;
                p.set(QStringLiteral("G"), changes[next].goods);
                p.set(QStringLiteral("Delta"), changes[next].delta);
                p.set(QStringLiteral("Note"), changes[next].note);
                ++next;
                return true;
            });
            batch.run();
        };
        const auto stock = [&] {
            QStringList out;
            for (const auto& row : query(c, QStringLiteral("Select G, Q, IsNull(N,'') From S Order By G")).rows)
                out << row[0].toString() + QLatin1Char('=') + QString::number(row[1].toDouble()) + row[2].toString();
            return out;
        };
        update({{"a", 1.5, "x"}, {"b", 2, "y"}, {"c", -1, "z"}});
        EXPECT_EQ(stock(), (QStringList{"a=2.5x", "b=3y", "c=0z", "d=1"}));
        update({{"d", 1, ""}, {"A ", 2, "p"}, {"a", 0.25, "q"}});   // "A " is "a": both reach it
        EXPECT_EQ(stock(), (QStringList{"a=4.75q", "b=3y", "c=0z", "d=2"}));

        const db::Error alone = errorOf([&] { c.execute(QStringLiteral("Update S Set N='too long' Where G='b'")); });
        c.beginTrans();
        expectSameError(errorOf([&] { update({{"a", 1, "k"}, {"b", 1, "too long"}, {"c", 1, "m"}}); }), alone);
        c.execute(QStringLiteral("Update S Set Q=0 Where G='d'"));
        c.commitTrans();
        EXPECT_EQ(stock(), (QStringList{"a=5.75k", "b=3y", "c=0z", "d=0"}));

        // Each text added on its own counts the rows it changed.
        db::Connection::Batch batch(c);
        std::vector<std::int64_t> changed(4, -1);
        const QStringList goods{"b", "none", "C", "a"};
        for (qsizetype i = 0; i < goods.size(); ++i) {
            db::Parameters p;
            p.set(QStringLiteral("G"), goods[i]);
            batch.addApart(QStringLiteral("Update S Set Q=IsNull(Q,0)+1 Where G=:G"), &p, &changed[std::size_t(i)]);
        }
        EXPECT_EQ(batch.run(), 3);
        EXPECT_EQ(changed, (std::vector<std::int64_t>{1, 0, 1, 1}));
        EXPECT_EQ(stock(), (QStringList{"a=6.75k", "b=4y", "c=1z", "d=0"}));

        // So does each run of one text run again and again.
        db::Connection::Batch runs(c);
        std::vector<std::int64_t> byRun(4, -1);
        db::Parameters each;
        qsizetype next = 0;
        runs.addEachApart(QStringLiteral("Update S Set Q=IsNull(Q,0)+1 Where G=:G"), each, [&] {
            if (next == goods.size())
                return false;
            each.set(QStringLiteral("G"), goods[next++]);
            return true;
        }, byRun.data());
        runs.run();
        EXPECT_EQ(byRun, (std::vector<std::int64_t>{1, 0, 1, 1}));
        EXPECT_EQ(stock(), (QStringList{"a=7.75k", "b=5y", "c=2z", "d=0"}));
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

// Writes left waiting (a batch not run, executeWrite in a transaction) go
// with the commit on PostgreSQL. The commit then fails where one of them
// fails, with that write's error: the writes before it stay, and the
// transaction goes on until it is rolled back, as on the embedded server,
// where the write itself fails.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, WritesLeftWaitingGoWithTheCommitOrFailIt)
{
    onEachBackEnd([&](db::Connection& c, db::Connection& other) {
        c.beginTrans();
        c.executeWrite(QStringLiteral("Update T Set V='w' Where K=2"));
        {
            db::Connection::Batch batch(c);
            insertEach(batch, {1, 3});
        }
        c.commitTrans();
        EXPECT_FALSE(c.inTransaction());
        EXPECT_EQ(rows(other), (QStringList{"1=new", "2=w", "3=new"}));

        const db::Error alone = errorOf([&] { c.execute(QStringLiteral("Insert Into T(K,V) Values(2,'dup')")); });
        c.beginTrans();
        expectSameError(errorOf([&] {
                            c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(4,'x')"));
                            c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(2,'dup')"));
                            c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(5,'y')"));
                            c.commitTrans();
                        }),
                        alone);
        ASSERT_TRUE(c.inTransaction());
        EXPECT_EQ(rows(c), (QStringList{"1=new", "2=w", "3=new", "4=x"}));
        c.rollbackTrans();
        EXPECT_EQ(rows(other), (QStringList{"1=new", "2=w", "3=new"}));

        // Outside a transaction a write goes at once (on PostgreSQL its
        // answer is read with the next call).
        c.executeWrite(QStringLiteral("Delete From T Where K=3"));
        EXPECT_EQ(rows(c), (QStringList{"1=new", "2=w"}));
        EXPECT_EQ(rows(other), (QStringList{"1=new", "2=w"}));
    });
}

// A write whose answer is not waited for (executeWrite) that fails fails
// the connection's next call with its own error, naming its text; on the
// embedded server it fails at once and names nothing. The same holds for one
// that waits for a commit, while a batch's own failure in its run() is
// its own call's and names nothing.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, AWriteNotWaitedForFailsTheNextCallNamingItself)
{
    onEachBackEnd([&](db::Connection& c, db::Connection&) {
        const QString duplicate = QStringLiteral("Insert Into T(K,V) Values(2,'dup')");
        const db::Error alone = errorOf([&] { c.execute(duplicate); });
        const auto expectNamed = [&](const db::Error& got) {
            expectSameError(got, alone);
            EXPECT_EQ(got.statement(), c.onPostgres() ? duplicate : QString());
            EXPECT_EQ(db::messageOf(got).contains(duplicate), c.onPostgres()) << db::messageOf(got).toStdString();
        };
        // the write itself on the embedded server, the read after it on PostgreSQL
        bool written = false;
        expectNamed(errorOf([&] {
            c.executeWrite(duplicate);
            written = true;
            query(c, QStringLiteral("Select Count(*) From T"));
        }));
        EXPECT_EQ(written, c.onPostgres());
        EXPECT_EQ(rows(c), (QStringList{"2=old"}));   // the call after it goes on

        // an insert with parameters, whose failure the commit of a transaction begun after it reports
        db::Parameters p;
        p.set(QStringLiteral("K"), 2);
        p.set(QStringLiteral("V"), QStringLiteral("dup"));
        const QString withParameters = QStringLiteral("Insert Into T(K,V) Values(:K,:V)");
        const db::Error failed = errorOf([&] {
            c.executeWrite(withParameters, &p);
            c.beginTrans();
        });
        EXPECT_EQ(failed.code(), alone.code());
        EXPECT_EQ(failed.statement(), c.onPostgres() ? withParameters : QString());
        EXPECT_FALSE(c.inTransaction());

        c.beginTrans();
        expectNamed(errorOf([&] {
            c.executeWrite(duplicate);
            c.commitTrans();
        }));
        c.rollbackTrans();

        const db::Error own = errorOf([&] {
            db::Connection::Batch batch(c);
            batch.add(duplicate);
            batch.run();
        });
        expectSameError(own, alone);
        EXPECT_TRUE(own.statement().isEmpty());
        EXPECT_EQ(rows(c), (QStringList{"2=old"}));
    });
}

// Outside a transaction each write not waited for commits or fails on its
// own, as execute() runs it: one failing among them takes none of the
// others along, those after it are written too, and its failure comes with
// the next call, once.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, OutsideATransactionEachWriteNotWaitedForCommitsOrFailsAlone)
{
    onEachBackEnd([&](db::Connection& c, db::Connection& other) {
        QStringList failures;
        for (const char* text : {"Insert Into T(K,V) Values(1,'a')", "Insert Into T(K,V) Values(2,'dup')",
                                 "Update T Set V='b' Where K=2", "Insert Into T(K,V) Values(3,'c')"}) {
            try {
                c.executeWrite(QString::fromLatin1(text));
            } catch (const db::Error& e) {
                EXPECT_FALSE(c.onPostgres()) << "PostgreSQL waited for " << text;
                failures << e.message();
            }
        }
        EXPECT_EQ(failures.size(), c.onPostgres() ? 0 : 1);
        try {
            c.execute(QStringLiteral("Update T Set V=V Where K=-1"));
        } catch (const db::Error& e) {
            EXPECT_TRUE(c.onPostgres());
            EXPECT_EQ(e.statement(), QStringLiteral("Insert Into T(K,V) Values(2,'dup')"));
            failures << e.message();
        }
        ASSERT_EQ(failures.size(), 1);
        EXPECT_FALSE(c.inTransaction());
        EXPECT_EQ(rows(other), (QStringList{"1=a", "2=b", "3=c"}));
        EXPECT_EQ(rows(c), (QStringList{"1=a", "2=b", "3=c"}));

        // A write another session's lock holds past the time-out fails on
        // its own too, after the writes before it committed.
        other.beginTrans();
        other.execute(QStringLiteral("Update T Set V='held' Where K=2"));
        c.setCommandTimeout(1);
        const db::Error timedOut = errorOf([&] {
            c.executeWrite(QStringLiteral("Update T Set V='x' Where K=1"));
            c.executeWrite(QStringLiteral("Update T Set V='y' Where K=2"));
            rows(c);
        });
        EXPECT_EQ(timedOut.code(), db::ErrorCode::Timeout) << timedOut.message().toStdString();
        other.rollbackTrans();
        // The embedded server locks the whole database, PostgreSQL the row:
        // the update before is written there only.
        if (c.onPostgres()) {
            EXPECT_EQ(timedOut.statement(), QStringLiteral("Update T Set V='y' Where K=2"));
            EXPECT_EQ(rows(other), (QStringList{"1=x", "2=b", "3=c"}));
        } else {
            EXPECT_EQ(rows(other), (QStringList{"1=a", "2=b", "3=c"}));
        }
    });
}

// Writes not waited for take effect in the order of the connection's
// calls, with reads, counted writes and batches in between, however many
// go before an answer is read.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, WritesNotWaitedForKeepTheOrderOfTheCalls)
{
    onEachBackEnd([&](db::Connection& c, db::Connection& other) {
        db::Parameters p;
        for (int n = 1; n <= 600; ++n) {
            p.set(QStringLiteral("V"), QString::number(n));
            c.executeWrite(QStringLiteral("Update T Set V=:V Where K=2"), &p);
            if (n % 150 == 0)   // a read sees every write before it
                EXPECT_EQ(query(c, QStringLiteral("Select V From T Where K=2")).rows.front().front().toString(),
                          QString::number(n));
        }
        // each step changes the row only after the one before it
        c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(5,'a')"));
        EXPECT_EQ(c.execute(QStringLiteral("Update T Set V='ab' Where K=5 And V='a'")), 1);
        c.executeWrite(QStringLiteral("Update T Set V='abc' Where K=5 And V='ab'"));
        {
            db::Connection::Batch batch(c);
            batch.add(QStringLiteral("Update T Set V='abcd' Where K=5 And V='abc'"));
            EXPECT_EQ(batch.run(), 1);
        }
        c.executeWrite(QStringLiteral("Update T Set V='abcde' Where K=5 And V='abcd'"));
        c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(6,'f')"));
        c.executeWrite(QStringLiteral("Delete From T Where K=6"));
        c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(6,'g')"));
        EXPECT_EQ(rows(c), (QStringList{"2=600", "5=abcde", "6=g"}));
        EXPECT_EQ(rows(other), (QStringList{"2=600", "5=abcde", "6=g"}));
    });
}

// A read after writes left waiting in a transaction sees them (on
// PostgreSQL they go out with it, in one message). A write among them that
// fails fails the read with that write's error: the writes before it stay,
// none after it and not the read runs, and the transaction goes on. A read
// that fails itself raises its own error and keeps the writes before it.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, ReadAfterWritesLeftWaitingSeesThemOrFailsWithTheirFailure)
{
    onEachBackEnd([&](db::Connection& c, db::Connection& other) {
        c.beginTrans();
        for (int n = 1; n <= 3; ++n) {   // the same read again: prepared on the connection the second time
            SCOPED_TRACE(n);
            c.executeWrite(QStringLiteral("Update T Set V='w%1' Where K=2").arg(n));
            c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(%1,'n')").arg(10 + n));
            EXPECT_EQ(query(c, QStringLiteral("Select V From T Where K=2")).rows.front().front().toString(),
                      QStringLiteral("w%1").arg(n));
        }
        EXPECT_EQ(rows(c), (QStringList{"2=w3", "11=n", "12=n", "13=n"}));

        const auto dup = [&] { c.execute(QStringLiteral("Insert Into T(K,V) Values(2,'dup')")); };
        const db::Error duplicate = errorOf(dup);
        ASSERT_TRUE(c.inTransaction());
        const db::Error failed = errorOf([&] {
            c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(4,'x')"));
            c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(2,'dup')"));
            c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(5,'y')"));
            query(c, QStringLiteral("Select Count(*) From T"));
        });
        expectSameError(failed, duplicate);
        ASSERT_TRUE(c.inTransaction());
        EXPECT_EQ(rows(c), (QStringList{"2=w3", "4=x", "11=n", "12=n", "13=n"}));

        const auto divide = [&] { query(c, QStringLiteral("Select 1/(K-2) From T Where K=2")); };
        const db::Error byZero = errorOf(divide);
        c.executeWrite(QStringLiteral("Update T Set V='z' Where K=4"));
        expectSameError(errorOf(divide), byZero);
        ASSERT_TRUE(c.inTransaction());
        EXPECT_EQ(rows(c), (QStringList{"2=w3", "4=z", "11=n", "12=n", "13=n"}));
        c.commitTrans();
        EXPECT_EQ(rows(other), (QStringList{"2=w3", "4=z", "11=n", "12=n", "13=n"}));
    });
}

// A write waiting for the commit that waits for another session's lock past
// the command time-out fails the commit with the time-out error; the
// transaction goes on, nothing is committed.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, LockTimeOutOfAWriteWaitingForTheCommitLeavesItUncommitted)
{
    onEachBackEnd([&](db::Connection& c, db::Connection& other) {
        if (!c.onPostgres())
            return;   // the embedded server's writes never wait for the commit
        // As above: the row held by a transaction of another database.
        other.use(QStringLiteral("MSDB"));
        other.beginTrans();
        other.execute(QStringLiteral("Update BatchAcc.dbo.T Set V='held' Where K=2"));
        c.setCommandTimeout(1);
        c.beginTrans();
        const db::Error timedOut = errorOf([&] {
            c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(1,'a')"));
            c.executeWrite(QStringLiteral("Update T Set V='b' Where K=2"));
            c.executeWrite(QStringLiteral("Insert Into T(K,V) Values(3,'c')"));
            c.commitTrans();
        });
        EXPECT_EQ(timedOut.code(), db::ErrorCode::Timeout) << timedOut.message().toStdString();
        ASSERT_TRUE(c.inTransaction());
        other.rollbackTrans();
        other.use(QStringLiteral("BatchAcc"));
        EXPECT_EQ(rows(c), (QStringList{"1=a", "2=old"}));
        c.rollbackTrans();
        EXPECT_EQ(rows(other), (QStringList{"2=old"}));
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

// A run of writes is prepared once on a PostgreSQL connection and kept for
// the batches after it: one whose batch failed before the server got to it
// is prepared again, and after Use the same run writes into the other
// database's table.
TEST_F(BatchedWritesOnEmbeddedAndPostgres, RunsComeAgainAfterAFailureAndInAnotherDatabase)
{
    onEachBackEnd([&](db::Connection& c, db::Connection&) {
        const QString first = c.onPostgres() ? QStringLiteral("BatchAcc") : QStringLiteral("Acc1");
        const QString second = c.onPostgres() ? QStringLiteral("BatchAcc2") : QStringLiteral("Acc2");
        if (c.onPostgres()) {
            testsupport::pgTestSession()->execute("DROP SCHEMA IF EXISTS batchacc2 CASCADE");
            c.execute(QStringLiteral("Create Database BatchAcc2"));
        }
        std::vector<int> keys;
        for (int k = 10; k < 110; ++k)
            keys.push_back(k);
        const auto stored = [&] {
            return query(c, QStringLiteral("Select Count(*) From T Where K>=10")).rows.front().front().toInt();
        };
        EXPECT_EQ(errorOf([&] {
                      db::Connection::Batch batch(c);
                      batch.add(QStringLiteral("Insert Into T(K,V) Values(2,'dup')"));
                      insertEach(batch, keys);
                      batch.run();
                  }).code(),
                  db::ErrorCode::DuplicateKey);
        EXPECT_EQ(stored(), 0);
        for (const QString& database : {first, second}) {
            SCOPED_TRACE(database.toStdString());
            c.execute(QStringLiteral("Use %1").arg(database));
            if (database == second)
                c.execute(QStringLiteral("Create Table T(K int Not Null Primary Key, V varchar(10) Null)"));
            db::Connection::Batch batch(c);
            insertEach(batch, keys);
            batch.run();
            EXPECT_EQ(stored(), 100);
        }
        c.execute(QStringLiteral("Use %1").arg(first));
        EXPECT_EQ(stored(), 100);
    });
}

} // namespace
