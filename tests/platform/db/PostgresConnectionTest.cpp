// db::Connection on a PostgreSQL server: the same T-SQL as on the embedded
// server, through the connection string's Data Source host:port/database.
// Needs KORVEX_TEST_PGSERVER.

#include "DbFixture.h"
#include "support/PgTestServer.h"

#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"
#include "platform/db/SearchIndex.h"
#include "platform/db/ServerMessages.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/tsql/Batch.h"
#include "platform/db/tsql/TrigramSearch.h"
#include "platform/db/pg/PgServerCommands.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Flattens a result so a test can compare all of it with one QStringList: one string per row,
// cells joined by '|'. A null cell becomes "<null>", which keeps it apart from empty text, so the
// row g4 without a price reads "g4|<null>".
QStringList joined(const db::Result& result)
{
    QStringList out;
    for (const auto& row : result.rows) {
        QStringList cells;
        for (const auto& v : row)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Opens a session of its own on each call and hands it to the caller, whose unique_ptr ends it. An
// empty database name leaves Initial Catalog blank, for work done before PgAcc exists or from
// outside it. Errors of open() pass through, which the refused login test relies on. The test
// server must be configured, since pgTestDatabase() is dereferenced unchecked.
std::unique_ptr<db::Connection> connectTo(const QString& database, const QString& user = QStringLiteral("sa"))
{
    auto c = std::make_unique<db::Connection>();
    c->setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;User ID=%1;Password=;Initial Catalog=%2;Data Source=%3")
                               .arg(user, database, testsupport::pgTestDatabase()->text()));
    c->open();
    return c;
}

// Gives each test a PgAcc database made anew, with three Goods rows and an open connection to it
// in c. Tests may change or drop the table freely, because nothing is carried over: the next SetUp
// drops both pgacc and pgcopy before it starts.
class PostgresConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stands first because every line after it talks to the test server.
        KORVEX_REQUIRE_PGSERVER();
        // The last test's sessions may still be ending: its database goes without waiting for them.
        testsupport::pgTestSession()->execute("DROP SCHEMA IF EXISTS pgacc, pgcopy CASCADE");
        // A T-SQL database is a schema on the PostgreSQL side, here pgacc, which is why the
        // cleanup above drops schemas. It is created over a passing connection without a catalog,
        // since c can name PgAcc only once it exists.
        connectTo(QString())->execute(QStringLiteral("Create Database PgAcc"));
        c = connectTo(QStringLiteral("PgAcc"));
        c->execute(QStringLiteral(
            "Create Table Goods(GoodsNo varchar(20) Not Null Primary Key, GoodsName varchar(40) Null,"
            " Price numeric(18,2) Null, InDate datetime Null, StopFlag bit Null Default 0)"));
        // The rows are chosen for their differences: keys in mixed case, "Apple" beside "apple"
        // with two trailing blanks, a Chinese name, and dates with and without a time. Many
        // expectations below depend on these exact values.
        const char* const rows[][4] = {{"g1", "Apple", "1.5", "2024-03-01"}, {"G2", "apple  ", "2", "2024-03-02 10:30:00"},
                                       {"g3", "苹果", "12.25", "2024-04-01"}};
        // Price goes in as a double and InDate as text, so the insert also shows that each
        // parameter is converted to its column's type. StopFlag is left out and takes its default
        // of 0.
        for (const auto& r : rows) {
            db::Parameters p;
            p.set(QStringLiteral("No"), QString::fromUtf8(r[0]));
            p.set(QStringLiteral("Name"), QString::fromUtf8(r[1]));
            p.set(QStringLiteral("Price"), QString::fromUtf8(r[2]).toDouble());
            p.set(QStringLiteral("InDate"), QString::fromUtf8(r[3]));
            c->execute(QStringLiteral("Insert Into Goods(GoodsNo,GoodsName,Price,InDate) Values(:No,:Name,:Price,:InDate)"), &p);
        }
    }

    std::unique_ptr<db::Connection> c;
};

TEST_F(PostgresConnection, RunsTsqlWithTypedValuesAndTheTextsNames)
{
    EXPECT_TRUE(c->onPostgres());
    EXPECT_EQ(c->currentDatabase(), QStringLiteral("PgAcc"));
    // 'APPLE' has to match both "Apple" and "apple  ", as comparison ignores case and trailing
    // blanks. The order ignores case too: by character code "G2" would come before "g1".
    const auto result = db::query(*c, QStringLiteral("Select GoodsNo, GoodsName, Price, InDate, IsNull(StopFlag,0) As Stop "
                                                     "From Goods Where GoodsName = 'APPLE' Order By GoodsNo"));
    ASSERT_TRUE(result);
    // Values are compared as they print: 1.50 as "1.5", a date at midnight without its time, and
    // the stored trailing blanks of "apple  " kept although the comparison ignored them.
    EXPECT_EQ(joined(*result), (QStringList{"g1|Apple|1.5|2024-03-01|0", "G2|apple  |2|2024-03-02 10:30:00|0"}));
    ASSERT_EQ(result->columns.size(), 5u);
    // Column names, the source table and the key flag must come back in the spelling of the T-SQL.
    // A numeric(18,2) column is reported as Float with its scale of 2.
    EXPECT_EQ(result->columns[0].name, QStringLiteral("GoodsNo"));
    EXPECT_EQ(result->columns[0].table, QStringLiteral("Goods"));
    EXPECT_EQ(result->columns[0].origin, QStringLiteral("GoodsNo"));
    EXPECT_TRUE(result->columns[0].primaryKey);
    EXPECT_EQ(result->columns[2].type, db::FieldType::Float);
    EXPECT_EQ(result->columns[2].scale, 2);
    EXPECT_EQ(result->columns[3].type, db::FieldType::DateTime);
    EXPECT_EQ(result->columns[4].name, QStringLiteral("Stop"));

    // Written all in lower case, the statement still yields the column names as the table declared
    // them, and 'G3' finds the key g3.
    const auto star = db::query(*c, QStringLiteral("select * from goods where goodsno='G3'"));
    ASSERT_TRUE(star);
    EXPECT_EQ(star->columns[1].name, QStringLiteral("GoodsName"));
    EXPECT_EQ(star->value(0, QStringLiteral("GoodsName")).toString(), QStringLiteral("苹果"));

    // parameters: text takes its place's collation, dates and numbers compare as such
    db::Parameters p;
    // Only G2 passes all three conditions. g1 has the right name but its date is a day early and
    // its price of 1.5 is under 1.75; g3 has another name. The blank at the end of "APPLE " must
    // not matter.
    p.set(QStringLiteral("Name"), QStringLiteral("APPLE "));
    p.set(QStringLiteral("From"), QStringLiteral("2024-03-02"));
    p.set(QStringLiteral("Min"), 1.75);
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select GoodsNo From Goods Where GoodsName=:Name And InDate>=:From "
                                                   "And Price>:Min"), &p)),
              QStringList{"G2"});
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Count(*) From Goods Where GoodsName Like 'ap%'"))), QStringList{"2"});
    // Here no column gives the parameter a type, so it has to come back as plain text with its
    // trailing blank intact.
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select :Name As Echo"), &p)), QStringList{"APPLE "});
    // Update and If Exists ... Else
    EXPECT_EQ(c->execute(QStringLiteral("Update Goods Set Price=IsNull(Price,0)+1 Where GoodsName='apple'")), 2);
    // g4 is not there yet, so only the insert may run. Its price stays Null, which the Top 2 query
    // below shows as "g4|<null>".
    c->execute(QStringLiteral("If Not Exists(Select GoodsNo From Goods Where GoodsNo='g4') "
                              "Insert Into Goods(GoodsNo,GoodsName) Values('g4','Pear') Else Update Goods Set GoodsName='x'"));
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Top 2 GoodsNo, Price From Goods Order By GoodsNo Desc"))),
              (QStringList{"g4|<null>", "g3|12.25"}));
}

// A report's optional filter: a parameter tested for Null before the place
// that types it (a date, a number, a text column), given or Null, in and out
// of a transaction.
TEST_F(PostgresConnection, AParameterTestedForNullFirstTakesTheTypeOfItsLaterPlace)
{
    // A Null parameter switches its condition off. And binds tighter than Or, so the :Min part
    // reads as (given and reached) or not given. With :From at 2024-03-02, DateDiff counts -1 day
    // for g1, 0 for G2 despite its 10:30, and 30 for g3, which leaves G2 and g3.
    const QString filter = QStringLiteral(
        "Select GoodsNo From Goods Where (:From Is Null Or DateDiff(day,:From,InDate)>=0)"
        " And (:Min Is Not Null And Price>=:Min Or :Min Is Null) And (:Name Is Null Or GoodsName=:Name) Order By GoodsNo");
    // An empty db::Value stands for Null. Min is given once as text and once as a double, since
    // the type has to come from the comparison with Price and not from the value passed in.
    struct Case {
        db::Value from, min, name;
        QStringList rows;
    } const cases[] = {
        {{}, {}, {}, {"g1", "G2", "g3"}},
        {QStringLiteral("2024-03-02"), {}, {}, {"G2", "g3"}},
        {{}, QStringLiteral("2"), {}, {"G2", "g3"}},
        {{}, 2.0, QStringLiteral("APPLE"), {"G2"}},
        {QStringLiteral("2024-03-02"), {}, QStringLiteral("苹果"), {"g3"}},
    };
    // The same statement text runs with changing mixtures of Null and given values, first outside
    // a transaction and then inside one, where an error left behind by a first attempt would spoil
    // what follows.
    for (const bool inTransaction : {false, true}) {
        if (inTransaction)
            c->beginTrans();
        for (const Case& k : cases) {
            db::Parameters p;
            p.set(QStringLiteral("From"), k.from);
            p.set(QStringLiteral("Min"), k.min);
            p.set(QStringLiteral("Name"), k.name);
            const auto result = db::query(*c, filter, &p);
            ASSERT_TRUE(result);
            EXPECT_EQ(joined(*result), k.rows) << k.from.toString().toStdString() << " " << k.min.toString().toStdString();
        }
        // A write and a commit after the queries prove that none of them left the transaction in a
        // failed state; the price of 3 is read back after the loop.
        if (inTransaction) {
            c->execute(QStringLiteral("Update Goods Set Price=3 Where GoodsNo='g1'"));
            c->commitTrans();
        }
    }
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Price From Goods Where GoodsNo='g1'"))), QStringList{"3"});
}

// IsNull takes its first argument's type: a text flag with a number for
// Null is text; text compares with numbers as the server converts it; an
// unnamed text expression groups as its GROUP BY item.
TEST_F(PostgresConnection, TextFlagsMeetNumbersAndGroupAsOnTheServer)
{
    // Only g1 gets a flag; G2 and g3 keep Null, so the cases below meet both a text '1' compared
    // with a number and a Null replaced by one.
    c->execute(QStringLiteral("Alter Table Goods Add Hidden varchar(1) Null"));
    c->execute(QStringLiteral("Update Goods Set Hidden='1' Where GoodsNo='g1'"));
    // The replacement value takes the flag's text type: IsNull(Hidden,0) is '0' for G2, so it can
    // be joined to a string and still equals the number 0. With StopFlag as the replacement, the
    // bit arrives as "0". In the last case Order By 2 sorts by the count, which puts "1|1" before
    // "-|2".
    const struct {
        const char* tsql;
        QStringList rows;
    } cases[] = {
        {"Select GoodsNo From Goods Where IsNull(Hidden,0)=1", {"g1"}},
        {"Select GoodsNo From Goods Where IsNull(Hidden,0)=0 Order By GoodsNo", {"G2", "g3"}},
        {"Select GoodsNo+'='+Cast(IsNull(Hidden,0) As varchar(1)) From Goods Order By GoodsNo", {"g1=1", "G2=0", "g3=0"}},
        {"Select IsNull(Hidden,StopFlag) From Goods Order By GoodsNo", {"1", "0", "0"}},
        {"Select GoodsNo From Goods Where Hidden=1", {"g1"}},
        {"Select GoodsNo From Goods Where 1<>Hidden Or Hidden Is Null Order By GoodsNo", {"G2", "g3"}},
        {"Select IsNull(Hidden,'-'), Count(*) From Goods Group By IsNull(Hidden,'-') Order By 2", {"1|1", "-|2"}},
    };
    for (const auto& k : cases) {
        const auto result = db::query(*c, QString::fromUtf8(k.tsql));
        ASSERT_TRUE(result) << k.tsql;
        EXPECT_EQ(joined(*result), k.rows) << k.tsql;
    }
}

// A SELECT of one table without an order gives its rows in key order, also
// when its select list reads another table in a subquery.
TEST_F(PostgresConnection, AnUnorderedSelectWithASubqueryInItsListComesInKeyOrder)
{
    c->execute(QStringLiteral("Update Goods Set GoodsName='Zed' Where GoodsNo='g1'"));   // moves the row in the heap
    // The subquery reads Goods again under another alias, so two references to the table are in
    // play and only the outer one decides the order of the rows.
    const auto result = db::query(*c, QStringLiteral("Select g.GoodsNo,(Select x.Price From Goods x Where x.GoodsNo=g.GoodsNo) "
                                                     "As Price From Goods g"));
    ASSERT_TRUE(result);
    EXPECT_EQ(joined(*result), (QStringList{"g1|1.5", "G2|2", "g3|12.25"}));
}

// PostgreSQL refuses all further statements in a transaction once one has failed, unless the work
// goes back to a savepoint. The T-SQL behaviour wanted here is that only the failed statement is
// undone, so n1 survives and n2 can still be inserted.
TEST_F(PostgresConnection, FailedStatementKeepsTheTransactionAndRollbackUndoesIt)
{
    c->beginTrans();
    c->execute(QStringLiteral("Insert Into Goods(GoodsNo) Values('n1')"));
    try {
        // 'G1' collides with the existing key g1 because keys are compared without regard to case.
        c->execute(QStringLiteral("Insert Into Goods(GoodsNo) Values('G1')"));
        ADD_FAILURE() << "a duplicate key was taken";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), db::ErrorCode::DuplicateKey);
    }
    EXPECT_TRUE(c->inTransaction());
    c->execute(QStringLiteral("Insert Into Goods(GoodsNo) Values('n2')"));
    c->commitTrans();
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Count(*) From Goods Where GoodsNo Like 'n%'"))), QStringList{"2"});

    c->beginTrans();
    c->execute(QStringLiteral("Delete From Goods"));
    c->rollbackTrans();
    EXPECT_FALSE(c->inTransaction());
    // The delete is undone: three rows from SetUp plus n1 and n2 make five.
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Count(*) From Goods"))), QStringList{"5"});
    // The rollback ended the transaction, so a commit after it has nothing to close and must
    // throw.
    EXPECT_THROW(c->commitTrans(), db::Error);
    EXPECT_FALSE(c->othersCommitMark()) << "the server keeps no count of other sessions' commits";
}

// A large result reaches its reader a chunk at a time as the server sends
// it. A reader that runs statements of its own on the connection meanwhile
// (one of them failing, in a transaction) still gets every row in order,
// and a failure half-way through the result leaves the transaction usable.
TEST_F(PostgresConnection, RowsComeAsTheServerSendsThemAndTheReaderMayUseTheConnection)
{
    c->execute(QStringLiteral("Create Table Many(N int Not Null Primary Key, Note varchar(10) Null)"));
    db::Parameters p;
    int next = 0;
    // The callback fills N before each run and its return value decides whether that run happens.
    // When next reaches 3001 it returns false, so exactly the keys 1 to 3000 are written.
    c->executeEach(QStringLiteral("Insert Into Many(N,Note) Values(:N,'x')"), p, [&] {
        p.set(QStringLiteral("N"), ++next);
        return next <= 3000;
    });
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside one");
        if (inTransaction)
            c->beginTrans();
        std::vector<std::int64_t> seen;
        std::int64_t counted = 0;
        // The statements inside run once, at row 300, while most of the outer result is still to
        // come. They cover three cases: a write, a statement that fails on the duplicate key 1,
        // and a second query read through to its end. None of them may lose, repeat or reorder the
        // outer rows.
        db::forEachRow(*c, QStringLiteral("Select N From Many Order By N"), [&](const db::Row& row) {
            seen.push_back(row.toInt(0));
            if (seen.size() != 300)
                return;
            c->execute(QStringLiteral("Update Many Set Note='y' Where N=1"));
            EXPECT_THROW(c->execute(QStringLiteral("Insert Into Many(N) Values(1)")), db::Error);
            db::forEachRow(*c, QStringLiteral("Select Count(*) From Many"), [&](const db::Row& r) { counted = r.toInt(0); });
        });
        ASSERT_EQ(seen.size(), 3000u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.front(), 1);
        EXPECT_EQ(counted, 3000);
        if (!inTransaction)
            continue;
        std::int64_t before = 0;
        // Integer division fails when N is 2000, so at most 1999 rows can reach the reader before
        // the error. How many do depends on the chunks, hence the upper bound instead of an exact
        // count.
        EXPECT_THROW(db::forEachRow(*c, QStringLiteral("Select N, 1/(N-2000) From Many Order By N"),
                                    [&](const db::Row&) { ++before; }),
                     db::Error);
        EXPECT_LT(before, 2000);
        EXPECT_TRUE(c->inTransaction());
        // The failed query must have cost the transaction nothing: this write and the commit still
        // go through, and 'z' is read back at the end beside the 'y' written from inside the
        // reader.
        c->execute(QStringLiteral("Update Many Set Note='z' Where N=2"));
        c->commitTrans();
    }
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Note From Many Where N In (1,2) Order By N"))),
              (QStringList{"y", "z"}));
}

TEST_F(PostgresConnection, TempTablesSelectIntoAndIdentity)
{
    // Old clients guard a temp table in this way: drop it if tempdb lists it, then create it. Only
    // the Drop belongs to the If; the Create runs in either case.
    c->execute(QStringLiteral("If exists (select * from tempdb.dbo.sysobjects where id = object_id('tempdb.dbo.#TUnit')) "
                              "Drop table #TUnit Create Table #TUnit (UnitName varchar(20), InitPrice Numeric(18,3))"));
    c->execute(QStringLiteral("Insert Into #TUnit Values('Box', 1.2345)"));
    // The column keeps three decimals, so 1.2345 is stored as 1.235, and 'BOX' finds 'Box' because
    // temp tables compare text like the others.
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select UnitName, InitPrice From #TUnit Where UnitName='BOX'"))),
              QStringList{"Box|1.235"});
    c->execute(QStringLiteral("Select GoodsNo, Price Into #Cheap From Goods Where Price < 5"));
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select GoodsNo From #Cheap Order By GoodsNo"))), (QStringList{"g1", "G2"}));
    c->execute(QStringLiteral("Drop Table #Cheap"));
    // Once dropped, the name has to be unknown again and raise an error, not give an empty result.
    EXPECT_THROW(c->execute(QStringLiteral("Select * From #Cheap")), db::Error);

    // a temp table is the session's own
    auto other = connectTo(QStringLiteral("PgAcc"));
    EXPECT_THROW(other->execute(QStringLiteral("Select * From #TUnit")), db::Error);

    c->execute(QStringLiteral("Create Table Lines(Id int Identity(1,1) Not Null Primary Key, Note varchar(10))"));
    c->execute(QStringLiteral("Insert Into Lines(Note) Values('a')"));
    // An explicit value for the identity column also moves the counter on, so the next row without
    // an Id becomes 11 and not 2.
    c->execute(QStringLiteral("Insert Into Lines(Id, Note) Values(10, 'b')"));
    c->execute(QStringLiteral("Insert Into Lines(Note) Values('c')"));
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Id, Note From Lines Order By Id"))), (QStringList{"1|a", "10|b", "11|c"}));
}

// A procedure runs on the caller's connection and transaction: its writes
// go back to its savepoint when it fails, the caller's stay.
TEST_F(PostgresConnection, ProceduresRunInTheCallersTransaction)
{
    // The procedure reads the old price before the update, so @Old reports the value it replaced.
    // A negative price makes it fail on purpose after the update has run, by inserting the key
    // again, so the test can see whether that update is taken back.
    db::ProcedureRegistry::add("P_TestPgPrice", {{"@GoodsNo"}, {"@Price"}, {"@Old", true}}, [](db::ProcedureCall& call) {
        db::Parameters p;
        p.set(QStringLiteral("No"), call.in("GoodsNo"));
        p.set(QStringLiteral("Price"), call.in("Price"));
        const auto old = db::query(call.connection(), QStringLiteral("Select Price From Goods Where GoodsNo=:No"), &p);
        call.setOut("Old", old && !old->rows.empty() ? old->rows.front().front() : db::Value());
        call.connection().execute(QStringLiteral("Update Goods Set Price=:Price Where GoodsNo=:No"), &p);
        if (call.in("Price").toDouble() < 0)
            call.connection().execute(QStringLiteral("Insert Into Goods(GoodsNo) Values(:No)"), &p);   // a duplicate
        call.returnQueryRows(QStringLiteral("Select GoodsNo, Price From Goods Where GoodsNo=:No"), &p);
    });
    c->beginTrans();
    c->execute(QStringLiteral("Update Goods Set GoodsName='kept' Where GoodsNo='g3'"));
    db::Parameters p;
    p.set(QStringLiteral("Price"), 9.5);
    // The parameter has to be marked as output as well as written with Output in the Exec text;
    // the value set by the procedure then comes back in p.
    p[QStringLiteral("Old")].output = true;
    const auto rows = db::query(*c, QStringLiteral("Exec P_TestPgPrice 'G1', :Price, :Old Output"), &p);
    ASSERT_TRUE(rows);
    EXPECT_EQ(joined(*rows), QStringList{"g1|9.5"});
    EXPECT_DOUBLE_EQ(p.find(QStringLiteral("Old"))->value.toDouble(), 1.5);
    p.set(QStringLiteral("Price"), -1.0);
    // Within this call g3's price becomes -1 before the duplicate insert fails. Going back to the
    // savepoint restores 12.25, while the name 'kept', written by the caller before, and g1's 9.5
    // from the first call stay and are committed.
    EXPECT_THROW(c->execute(QStringLiteral("Exec P_TestPgPrice 'g3', :Price, :Old Output"), &p), db::Error);
    c->commitTrans();
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select GoodsNo, GoodsName, Price From Goods Where GoodsNo In ('g1','g3') "
                                                   "Order By GoodsNo"))),
              (QStringList{"g1|Apple|9.5", "g3|kept|12.25"}));
}

// A backup holds the views' T-SQL, so a restore makes them again: on this
// server or on the other back end.
TEST_F(PostgresConnection, ViewsTravelWithABackup)
{
    c->execute(QStringLiteral("Create View V_Cheap As Select GoodsNo, Price From Goods Where Price < 5"));
    // This table is made and dropped again before the backup, so that the object count below would
    // show any trace of it carried into the copy.
    c->execute(QStringLiteral("Create Table Unused (Id int Not Null Primary Key)"));
    c->execute(QStringLiteral("Drop Table Unused"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("PgAcc.bak"));
    c->execute(QStringLiteral("Backup Database PgAcc To Disk='%1'").arg(file));
    dbtest::takeAsAccountTemplate(file);
    // The restore goes to another name, so the view is read through PgCopy's own objects with a
    // three-part name while c stays in PgAcc.
    c->execute(QStringLiteral("Restore Database PgCopy From Disk='%1'").arg(file));
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select GoodsNo From PgCopy.dbo.V_Cheap Order By GoodsNo"))),
              (QStringList{"g1", "G2"}));
    // Three names are asked for and two may be found, Goods and V_Cheap, since Unused was dropped.
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Count(*) From PgCopy.dbo.SysObjects Where Name In ('Goods','V_Cheap','Unused')"))),
              QStringList{"2"});
    c->execute(QStringLiteral("Drop Database PgCopy"));
}

TEST_F(PostgresConnection, ABackupReplacesOnlyABackupAndAReadingScopeWritesNothing)
{
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        // The file lives in a block of its own so that it is flushed and closed before the backup
        // statement looks at it.
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the operator's notes\n");
    }
    EXPECT_THROW(c->execute(QStringLiteral("Backup Database PgAcc To Disk='%1'").arg(notes)), db::Error);
    // The refusal alone is not enough: the file is read back to show that its contents were not
    // touched before the error was raised.
    QFile kept(notes);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the operator's notes\n"));
    const QString backup = dir.filePath(QStringLiteral("PgAcc.bak"));
    c->execute(QStringLiteral("Backup Database PgAcc To Disk='%1'").arg(backup));
    EXPECT_NO_THROW(c->execute(QStringLiteral("Backup Database PgAcc To Disk='%1'").arg(backup))) << "a backup goes over a backup";

    {
        // The scope is bound to this object: writes are refused from its construction until the
        // closing brace destroys it. The count of 3 shows that the refused update set no price to
        // 0.
        db::Connection::ReadingOnly reading(*c);
        EXPECT_THROW(c->execute(QStringLiteral("Update Goods Set Price=0")), db::Error);
        EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Count(*) From Goods Where Price > 0"))), QStringList{"3"});
    }
    c->execute(QStringLiteral("Update Goods Set Price=Price+1 Where GoodsNo='g1'"));
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Price From Goods Where GoodsNo='g1'"))), QStringList{"2.5"})
        << "the session writes again after the scope";
}

// A reading scope inside a transaction (a save reading its document's
// templates again): the writes waiting go out before it and are seen in it,
// a write in it is refused by its words and number, be it a statement, a
// write put off or the server's text moving a sequence (which no rollback
// takes back), and the
// transaction writes and commits as before once the scope ends.
TEST_F(PostgresConnection, AReadingScopeInsideATransactionWritesNothingAndTheTransactionGoesOn)
{
    c->execute(QStringLiteral("Create Table Numbered(ID int Identity(1,1) Not Null Primary Key, Note varchar(20) Null)"));
    // Accepts only the refusal meant for a reading scope, by its number and by the start of its
    // message. A write that goes through, or one that fails for another reason, fails the test
    // with the name given in what.
    const auto refused = [&](const std::function<void()>& write, const char* what) {
        try {
            write();
            ADD_FAILURE() << what << " was written";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.nativeError(), db::ServerError::ReadingOnly) << what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("这里只能执行查询，不能修改数据："))) << e.message().toStdString();
        }
    };
    c->beginTrans();
    c->executeWrite(QStringLiteral("Update Goods Set Price=Price+1 Where GoodsNo='g1'"));
    {
        db::Connection::ReadingOnly reading(*c);
        // The write put off before the scope has to be visible here: 1.5 plus 1 gives 2.5.
        EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Price From Goods Where GoodsNo='g1'"))), QStringList{"2.5"});
        refused([&] { c->execute(QStringLiteral("Update Goods Set Price=0")); }, "an update");
        refused([&] { c->executeWrite(QStringLiteral("Update Goods Set Price=0")); }, "a write put off");
        // This goes to the server in its own SQL, past the T-SQL translation, and calls a function
        // from a SELECT, so the refusal cannot rest on the kind of statement alone.
        refused([&] { c->executeSqlite("SELECT setval(pg_get_serial_sequence('numbered','id'), 900000)"); }, "a sequence moved");
        EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select Count(*) From Goods Where Price > 0"))), QStringList{"3"})
            << "the transaction reads on after a refusal";
    }
    c->execute(QStringLiteral("Update Goods Set Price=Price+1 Where GoodsNo='G2'"));
    c->execute(QStringLiteral("Insert Into Numbered(Note) Values('after')"));
    c->commitTrans();
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select GoodsNo, Price From Goods Order By GoodsNo"))),
              (QStringList{"g1|2.5", "G2|3", "g3|12.25"}));
    // The first identity value is still 1. Had the refused setval taken effect, the row would have
    // got 900001.
    EXPECT_EQ(joined(*db::query(*c, QStringLiteral("Select ID From Numbered"))), QStringList{"1"});
}

TEST_F(PostgresConnection, LoginsAndLostSessionsAreToldApart)
{
    auto wrong = std::make_unique<db::Connection>();
    wrong->setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;User ID=nobody;Password=x;Data Source=%1")
                                   .arg(testsupport::pgTestDatabase()->text()));
    try {
        wrong->open();
        ADD_FAILURE() << "a wrong login was let in";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), db::ErrorCode::LoginFailed);
    }
    auto nowhere = std::make_unique<db::Connection>();
    // Port 1 on the loopback stands for a server that does not answer. The caller must be able to
    // tell this from a wrong password, so the code may not be LoginFailed and the number is 17.
    nowhere->setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;User ID=sa;Password=;Data Source=127.0.0.1:1"));
    try {
        nowhere->open();
        ADD_FAILURE() << "an unreachable server was opened";
    } catch (const db::Error& e) {
        EXPECT_NE(e.code(), db::ErrorCode::LoginFailed);
        EXPECT_EQ(e.nativeError(), 17);
    }

    auto other = connectTo(QStringLiteral("PgAcc"));
    // Ends the other session from outside, without its connection being told. That connection
    // learns of it at its next statement, which has to report ConnectionLost and not some general
    // error.
    c->execute(QStringLiteral("Kill %1").arg(other->sessionId()));
    try {
        db::query(*other, QStringLiteral("Select Count(*) From Goods"));
        ADD_FAILURE() << "a killed session still ran";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), db::ErrorCode::ConnectionLost);
    }
    // Its clock is the server's once it is opened again, never this machine's meanwhile.
    try {
        other->serverTime();
        ADD_FAILURE() << "a lost session told the time";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), db::ErrorCode::ConnectionLost);
    }
    // The same object is opened again after its loss, with no new connection string. Both clocks
    // are then read from the same server, so they may differ only by the time between the two
    // calls; a minute is ample.
    other->open();
    EXPECT_LT(std::abs(other->serverTime().secsTo(c->serverTime())), 60);
}

// Hands the shared check two sessions on the same database. The victim is opened here so that the
// fixture's own connection is not the one given up.
TEST_F(PostgresConnection, AnEndedSessionIsKnownWithoutAStatementOnceItsTransactionIsOver)
{
    auto victim = connectTo(QStringLiteral("PgAcc"));
    dbtest::expectEndedSessionsKnown(*victim, *c);
}

TEST_F(PostgresConnection, OneActionReadsTheServersClockOnce)
{
    dbtest::expectOneInstantPerAction(*c);
}

// What PostgreSQL refuses reaches the caller in the server's words, under
// the server's number, as on the embedded server.
TEST_F(PostgresConnection, RefusalsComeInTheServersWords)
{
    // Returns message and number as a pair so that one comparison checks both. If nothing is
    // thrown the result is "accepted" with 0, which equals none of the expected refusals and so
    // shows up in the failure text.
    const auto refusal = [](const std::function<void()>& run) -> std::pair<QString, int> {
        try {
            run();
        } catch (const db::Error& e) {
            return {e.message(), e.nativeError()};
        }
        return {QStringLiteral("accepted"), 0};
    };
    using Refusal = std::pair<QString, int>;
    db::Parameters memo;
    // 10000 characters are far beyond the 40 that GoodsName holds.
    memo.set(QStringLiteral("Name"), QString(10000, QLatin1Char('x')));
    EXPECT_EQ(refusal([&] { c->execute(QStringLiteral("Update Goods Set GoodsName=:Name Where GoodsNo='g1'"), &memo); }),
              Refusal(QStringLiteral("将截断字符串或二进制数据。"), 8152));
    EXPECT_EQ(refusal([&] { c->execute(QStringLiteral("Select 1/0")); }), Refusal(QStringLiteral("遇到以零作除数错误。"), 8134));
    EXPECT_EQ(refusal([&] { c->execute(QStringLiteral("Use NoSuch")); }),
              Refusal(QStringLiteral("数据库 'NoSuch' 不存在。请确保正确地输入了该名称。"), 911));
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.bak"));
    EXPECT_EQ(refusal([&] { c->execute(QStringLiteral("Restore Database PgCopy From Disk='%1'").arg(missing)); }),
              Refusal(QStringLiteral("无法打开备份设备 '%1'。该文件不存在。").arg(missing), 3201));
    EXPECT_EQ(refusal([] { connectTo(QStringLiteral("PgAcc"), QStringLiteral("nobody")); }),
              Refusal(QStringLiteral("用户 'nobody' 登录失败。"), 18456));

    auto other = connectTo(QStringLiteral("PgAcc"));
    // The other session changes g1 and does not commit, so it keeps the row locked. The update
    // from c then has to wait, and its short command timeout turns the wait into the lock timeout
    // 1222.
    other->beginTrans();
    other->execute(QStringLiteral("Update Goods Set Price=3 Where GoodsNo='g1'"));
    c->setCommandTimeout(1);
    EXPECT_EQ(refusal([&] { c->execute(QStringLiteral("Update Goods Set Price=4 Where GoodsNo='g1'")); }),
              Refusal(QStringLiteral("已超过了锁请求超时时段。"), 1222));
    // The drop is tried from a third connection that has no database of its own, while c and the
    // other session are both still in PgAcc.
    EXPECT_EQ(refusal([&] { connectTo(QString())->execute(QStringLiteral("Drop Database PgAcc")); }),
              Refusal(QStringLiteral("无法删除数据库 \"PgAcc\"，因为该数据库当前正在使用。"), 3702));
    // Killing the session also gives up its row lock, so this has to stay after the lock timeout
    // case. The lost session is then reported as a network error, the way clients of the original
    // driver know it.
    c->execute(QStringLiteral("Kill %1").arg(other->sessionId()));
    EXPECT_EQ(refusal([&] { other->execute(QStringLiteral("Select Count(*) From Goods")); }),
              Refusal(QStringLiteral("[DBNETLIB][ConnectionWrite (send()).]一般性网络错误。请检查网络文档。"), 10054));
}

// A column added to a table, or given another length, holds its text to its
// length as a column of a new table does.
TEST_F(PostgresConnection, AColumnAddedOrWidenedKeepsItsTextToItsLength)
{
    // Tries to store a text of the given length and tells whether it was taken. A refusal counts
    // only with number 8152, so a failure of another kind does not pass for a length check.
    const auto fits = [&](int length) {
        db::Parameters memo;
        memo.set(QStringLiteral("Memo"), QString(length, QLatin1Char('x')));
        try {
            c->execute(QStringLiteral("Update Goods Set Memo=:Memo Where GoodsNo='g1'"), &memo);
            return true;
        } catch (const db::Error& e) {
            EXPECT_EQ(e.nativeError(), 8152) << e.message().toStdString();
            return false;
        }
    };
    // Each limit is tried at its edge: 10 fits and 11 does not, then after the change 20 fits and
    // 21 does not. The second pair shows both that the old limit is gone and that the new one
    // holds.
    c->execute(QStringLiteral("Alter Table Goods Add Memo varchar(10) Null"));
    EXPECT_TRUE(fits(10));
    EXPECT_FALSE(fits(11));
    c->execute(QStringLiteral("Alter Table Goods Alter Column Memo varchar(20) Null"));
    EXPECT_TRUE(fits(20));
    EXPECT_FALSE(fits(21));
    // Row g1 still holds twenty letters, which no conversion to int could take, so every row gets
    // digits before the column changes its type.
    c->execute(QStringLiteral("Update Goods Set Memo='12'"));
    c->execute(QStringLiteral("Alter Table Goods Alter Column Memo int Null"));
    EXPECT_NO_THROW(c->execute(QStringLiteral("Update Goods Set Memo=123456789012 Where GoodsNo='g1'")));
}

// PostgreSQL's own catalogue and functions are not T-SQL's to reach, as
// SQLite's are not on the embedded server: whoever asks, the name is no
// object of the server's.
TEST_F(PostgresConnection, ThePostgresCatalogueIsNoObjectOfTheServers)
{
    // The names are tried wherever T-SQL can put one: as a table, behind a database or schema
    // prefix, in brackets, in capitals, as the target of an update, as a function and inside a
    // subquery.
    for (const char* text : {"Select * From pg_authid", "Select rolpassword From pg_catalog..pg_authid",
                             "Update pg_catalog.dbo.pg_authid Set rolsuper=1", "Select * From PG_SHADOW",
                             "Select * From information_schema.tables", "Select * From [information_schema]..[columns]",
                             "Select pg_read_file('postgresql.conf')", "Select * From pg_stat_activity",
                             "Select * From pg_temp.T", "Select 1 Where Exists (Select * From pg_class)"}) {
        SCOPED_TRACE(text);
        try {
            c->execute(QString::fromUtf8(text));
            ADD_FAILURE() << "ran";
        } catch (const db::Error& e) {
            // The number must be 208 each time, for the function call too. An error from the
            // server itself, for example over missing rights, would mean that the name had been
            // let through.
            EXPECT_EQ(e.nativeError(), 208) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("对象名 '"))) << e.message().toStdString();
        }
    }
}

// A contains-search of an indexed column reads the trigram index where the
// typed text lets it, and finds the rows the plain LIKE finds.
TEST_F(PostgresConnection, ContainsSearchesReadTheTrigramIndexAndFindThePlainLikesRows)
{
    // The columns are declared as searchable before the table is created, because creating the
    // table is what brings the indexes; they are named after the table and column, as in
    // __trgm_pgsearch_name.
    db::SearchIndex::declare(QStringLiteral("PgSearch"), {QStringLiteral("Code"), QStringLiteral("Name")});
    c->execute(QStringLiteral("Create Table PgSearch(Id int Not Null Primary Key, Code varchar(20) Null, Name varchar(40) Null)"));
    // Each row serves a case: mixed case, Chinese text, a percent sign that is part of the name,
    // and a Null name that no search may trip over. Ids follow the position, starting at 1.
    const char* const rows[][2] = {{"A1", "Abcdef"}, {"a2", "xxABCDyy  "}, {"A3", "六角螺栓"}, {"A4", "ab%cd"}, {"B5", nullptr}};
    for (int i = 0; i < int(std::size(rows)); ++i)
        c->execute(QStringLiteral("Insert Into PgSearch(Id, Code, Name) Values(%1, N'%2', %3)")
                       .arg(i + 1)
                       .arg(QString::fromUtf8(rows[i][0]))
                       .arg(rows[i][1] ? "N'" + QString::fromUtf8(rows[i][1]) + "'" : QStringLiteral("Null")));
    const QString search = QStringLiteral("Select Id From PgSearch Where Code like :Code Or Name like :Name Order By Id");
    // The translated statement carries more than one form of the search. Which form runs depends
    // on the values, so the loop below makes that choice again on this text to look at its plan.
    const auto batch = c->translate(search);
    ASSERT_TRUE(db::tsql::hasSearchForms(batch->steps.front().sql.sql)) << batch->steps.front().sql.sql;

    struct Case { const char* typed; QStringList ids; bool indexed; };
    const Case cases[] = {
        {"bcd", {"1", "2"}, true},          // case ignored
        {"BCD", {"1", "2"}, true},
        {"角螺栓", {"3"}, true},
        {"ab", {"1", "2", "4"}, false},     // two characters: the plain LIKE
        {"%cd", {"4"}, true},               // a typed wildcard is a character
        {"b%c", {"4"}, true},
        {"a2", {"2"}, false},
    };
    // Plans are read on a session of the test's own. It needs the path to pgacc because the
    // translated text names tables without a schema, and sequential scans are turned off because
    // for five rows the planner would prefer them to any index.
    auto session = testsupport::pgTestSession();
    session->execute("SET search_path = pgacc, public");
    session->execute("SET enable_seqscan = off");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        db::Parameters p;
        // likeContains escapes what was typed, so "b%c" finds only "ab%cd". As a wildcard, the
        // percent sign would also have matched "Abcdef" and "xxABCDyy".
        p.set(QStringLiteral("Code"), db::likeContains(QString::fromUtf8(k.typed)));
        p.set(QStringLiteral("Name"), db::likeContains(QString::fromUtf8(k.typed)));
        QStringList ids;
        const auto found = db::query(*c, search, &p);
        for (const auto& row : found->rows)
            ids << row.front().toString();
        EXPECT_EQ(ids, k.ids);
        // the text run: through the index where the value lets it serve
        const db::tsql::SqlStep& step = batch->steps.front().sql;
        // Answers for each parameter whether its value yields a phrase the trigram index can look
        // up. "bcd" has three characters and does; "ab" and "a2" are too short, and the plain LIKE
        // is chosen.
        const std::string chosen = db::tsql::chooseSearchForms(step.sql, [&](const QString& name) {
            return db::tsql::trigramPhrase(p.find(name)->value).has_value();
        });
        std::vector<db::Value> values;
        // The values are bound by position, so they must follow the order of parameterNames and
        // not the order in which p was filled.
        for (const QString& name : step.parameterNames)
            values.push_back(p.find(name)->value);
        QString plan;
        for (const auto& line : session->execute("EXPLAIN " + chosen, values).rows)
            plan += line.front().toString() + QLatin1Char('\n');
        EXPECT_EQ(plan.contains(QLatin1String("__trgm_pgsearch_name")), k.indexed) << plan.toStdString();
    }
}

// A statement that comes again is prepared once for the session; its table
// changed since (a column added, the table made anew) gives it the new
// columns, not an error.
TEST_F(PostgresConnection, AStatementThatComesAgainReadsItsTableAsItIsNow)
{
    const QString read = QStringLiteral("Select * From Goods Where GoodsNo = :No");
    db::Parameters p;
    p.set(QStringLiteral("No"), QStringLiteral("g1"));
    // Runs the same text with the same parameter each time, which is what makes it a repeated
    // statement, and returns the column names. It also checks that one row came back, so correct
    // names over an empty result do not pass.
    const auto columns = [&] {
        const auto found = db::query(*c, read, &p);
        EXPECT_EQ(found->rows.size(), 1u);
        QStringList names;
        for (const auto& column : found->columns)
            names << column.name;
        return names.join(QLatin1Char(','));
    };
    // Three runs make sure the statement is already known to the session before the table changes
    // beneath it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(columns(), QStringLiteral("GoodsNo,GoodsName,Price,InDate,StopFlag"));
    c->execute(QStringLiteral("Alter Table Goods Add Memo varchar(10) Null"));
    EXPECT_EQ(columns(), QStringLiteral("GoodsNo,GoodsName,Price,InDate,StopFlag,Memo"));
    c->beginTrans();
    // Inside a transaction the stakes are higher: if the server rejects the statement prepared for
    // the old table, that error must be undone before the statement is tried again, or the commit
    // below would fail.
    c->execute(QStringLiteral("Drop Table Goods"));
    c->execute(QStringLiteral("Create Table Goods(GoodsNo varchar(20) Not Null Primary Key, Qty int Null)"));
    c->execute(QStringLiteral("Insert Into Goods(GoodsNo, Qty) Values('g1', 3)"));
    EXPECT_EQ(columns(), QStringLiteral("GoodsNo,Qty"));
    c->commitTrans();   // the transaction went on past the statement's first try
    EXPECT_EQ(db::query(*c, QStringLiteral("Select Qty From Goods"))->rows.at(0).at(0).toInt(), 3);
}

// A trigram index keeps the rows written to it waiting in a short list, which
// every search reads whole: one made with the server's long list (a database
// of an earlier version) is shortened when the database is opened, and what
// waits in it goes into the index then.
TEST_F(PostgresConnection, TrigramIndexKeepsTheRowsWaitingForItFew)
{
    db::SearchIndex::declare(QStringLiteral("PgSearch"), {QStringLiteral("Code"), QStringLiteral("Name")});
    c->execute(QStringLiteral("Create Table PgSearch(Id int Not Null Primary Key, Code varchar(20) Null, Name varchar(40) Null)"));
    auto session = testsupport::pgTestSession();
    // Reads the storage options of both indexes straight from the server's catalogue. An index
    // without options gives an empty string, so a missing setting shows as a difference and not as
    // a Null.
    const auto options = [&] {
        QStringList out;
        for (const char* index : {"__trgm_pgsearch_code", "__trgm_pgsearch_name"})
            out << session->execute("SELECT coalesce(array_to_string(reloptions, ','), '') FROM pg_class WHERE oid = $1::text::regclass",
                                    {QStringLiteral("pgacc.") + QLatin1String(index)})
                       .rows.at(0).at(0).toString();
        return out;
    };
    const QStringList shortList{QStringLiteral("gin_pending_list_limit=64"), QStringLiteral("gin_pending_list_limit=64")};
    EXPECT_EQ(options(), shortList);

    // Removing the option leaves the indexes as they would be without the short list, so the rows
    // inserted next can pile up under the server's own, longer limit.
    for (const char* index : {"__trgm_pgsearch_code", "__trgm_pgsearch_name"})
        session->execute(std::string("ALTER INDEX pgacc.") + index + " RESET (gin_pending_list_limit)");
    c->execute(QStringLiteral("Insert Into PgSearch(Id, Code, Name) Select Id, 'K' + Cast(Id As varchar(10)), N'六角螺栓' "
                              "From (Select 1 As Id Union All Select 2 Union All Select 3) t"));
    // Opening the database is the step under test: it has to set the limit again and empty the
    // list. The new connection is open before the assignment lets go of the old one.
    c = connectTo(QStringLiteral("PgAcc"));
    EXPECT_EQ(options(), shortList);
    // nothing left waiting: the rows were moved into the index as it was opened
    EXPECT_EQ(session->execute("SELECT gin_clean_pending_list('pgacc.__trgm_pgsearch_code'::regclass)").rows.at(0).at(0).toInt(), 0);
    db::Parameters p;
    // A last search shows that the moved rows can still be found: "k2" matches the code 'K2' of
    // the second row, without regard to case.
    p.set(QStringLiteral("Code"), db::likeContains(QStringLiteral("k2")));
    const auto found = db::query(*c, QStringLiteral("Select Id From PgSearch Where Code like :Code"), &p);
    EXPECT_EQ(joined(*found), QStringList{QStringLiteral("2")});
}

} // namespace
