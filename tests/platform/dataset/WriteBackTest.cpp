// Datasets over a real server folder: opening queries and writing changes
// back to the base table.

#include "platform/db/DataSet.h"
#include "support/NewDatabase.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using db::DataSet;
using db::LockType;
using db::Value;

namespace {

// Each test starts on its own new database in a temporary folder, with two units and three goods:
// G1 and G2 have a unit and a price, G3 has nulls in every column that takes them. The tests
// change a DataSet and then read the table through scalar(), so what the set holds in memory and
// what the database stores are checked apart.
class WriteBack : public ::testing::Test {
protected:
    // A failed ASSERT here returns before the connection is opened, and GoogleTest then skips the
    // test body. An error thrown by one of the statements also keeps the body from running.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::openNewDatabase(connection, dir.path());
        // The order matters to the tests: the goods go in as G1, G2, G3, so the identity gives
        // them GoodsID 1, 2 and 3 and the next insert gets 4. G3's null unit is what leaves a row
        // without a match in the left join.
        for (const char* sql : {
                 "Create Table Unit(UnitNo varchar(10) Not Null Primary Key, UnitName varchar(20) Null)",
                 "Create Table Goods(GoodsID int Identity(1,1) Primary Key, GoodsNo varchar(20) Not Null Unique,"
                 " GoodsName varchar(40) Null, UnitNo varchar(10) Null, Price numeric(18,2) Null)",
                 "Insert Into Unit(UnitNo, UnitName) Values('PCS', '个')",
                 "Insert Into Unit(UnitNo, UnitName) Values('BOX', '箱')",
                 "Insert Into Goods(GoodsNo, GoodsName, UnitNo, Price) Values('G1', '螺丝', 'PCS', 1.5)",
                 "Insert Into Goods(GoodsNo, GoodsName, UnitNo, Price) Values('G2', '螺母', 'BOX', 2.25)",
                 "Insert Into Goods(GoodsNo, GoodsName, UnitNo, Price) Values('G3', Null, Null, Null)"}) {
            SCOPED_TRACE(sql);
            connection.execute(QString::fromUtf8(sql));
        }
    }

    QString scalar(const QString& sql)
    {
        DataSet probe(&connection);
        probe.setLockType(LockType::ReadOnly);
        probe.setCommandText(sql);
        probe.open();
        return probe.isEmpty() ? QStringLiteral("<none>") : probe.field(0).asString();
    }

    // Tests address these columns by position: 3 is the UnitNo of Goods, 4 the UnitNo of Unit, 5
    // UnitName and 7 the expression. Adding or moving a column shifts those numbers.
    static constexpr const char* joined =
        "Select a.GoodsID, a.GoodsNo, a.GoodsName, a.UnitNo, b.UnitNo, b.UnitName, a.Price, a.Price * 2 As Twice"
        " From Goods a Left Join Unit b On a.UnitNo=b.UnitNo Order By a.GoodsNo";

    // Declared before the connection on purpose to be kept so: members are destroyed in reverse
    // order, so the connection goes first and the folder under its database is removed after it.
    QTemporaryDir dir;
    db::Connection connection;
};

} // namespace

// A decimal column shows the decimal places the account gives it (its
// scale); an expression over it and a column of another type keep the
// general form.
TEST_F(WriteBack, ADecimalColumnShowsItsDecimalPlaces)
{
    // A second scale beside Price's two places: the same kind of number must show as 3.0000 here
    // and as 1.50 there, so the places have to come from the column and not from one fixed format.
    connection.execute(QStringLiteral("Alter Table Goods Add Qty numeric(18,4) Null"));
    connection.execute(QStringLiteral("Update Goods Set Qty=3 Where GoodsNo='G1'"));
    DataSet set(&connection);
    set.setCommandText(QStringLiteral("Select Price, Qty, GoodsID, Price * 2 As Twice From Goods Order By GoodsNo"));
    set.open();
    EXPECT_EQ(set.displayText(0, 0), QStringLiteral("1.50"));
    EXPECT_EQ(set.displayText(1, 0), QStringLiteral("2.25"));
    EXPECT_EQ(set.displayText(0, 1), QStringLiteral("3.0000"));
    EXPECT_EQ(set.displayText(0, 2), QStringLiteral("1"));
    // 1.5 * 2 is 3, and it shows as "3", not "3.00": the expression doesn't take over the scale of
    // the Price column it is made from.
    EXPECT_EQ(set.displayText(0, 3), QStringLiteral("3"));
    EXPECT_EQ(set.displayText(2, 0), QString()) << "a null shows nothing";
    EXPECT_EQ(set.field(0).displayText(), QStringLiteral("1.50"));
    EXPECT_EQ(set.field(0).asString(), QStringLiteral("1.5")) << "the value itself is unchanged";
}

TEST_F(WriteBack, OpensAQueryWithItsFieldsAndRows)
{
    DataSet set(&connection);
    set.setCommandText(QString::fromUtf8(joined));
    set.open();
    // Both UnitNo columns count, so the join gives eight fields. The lookup by "unitno" below also
    // shows that names are matched without regard to case.
    ASSERT_EQ(set.fieldCount(), 8);
    EXPECT_EQ(set.recordCount(), 3);
    EXPECT_EQ(set.fieldByName(QStringLiteral("unitno")).index(), 3);   // the first of the two
    EXPECT_EQ(set.field(4).name(), QStringLiteral("UnitNo"));
    // Each field knows the table it came from, which is what tells the two UnitNo columns apart;
    // the expression in field 7 belongs to no table and gives an empty name.
    EXPECT_EQ(set.field(4).info().table, QStringLiteral("Unit"));
    EXPECT_EQ(set.field(3).info().table, QStringLiteral("Goods"));
    EXPECT_TRUE(set.field(7).info().table.isEmpty());
    EXPECT_EQ(set.fieldByName(QStringLiteral("GoodsName")).asString(), QStringLiteral("螺丝"));
    EXPECT_EQ(set.fieldByName(QStringLiteral("Price")).type(), db::FieldType::Float);
    EXPECT_EQ(set.field(5).asString(), QStringLiteral("个"));
    set.last();
    EXPECT_TRUE(set.fieldByName(QStringLiteral("GoodsName")).isNull());
    // G3 has no price, so Twice is null as well, and a null read as an integer gives 0. Code that
    // must tell the two apart has to ask isNull().
    EXPECT_EQ(set.fieldByName(QStringLiteral("Twice")).asInteger(), 0);
    // The join reads two tables, yet only Goods is the one written back to; having such a table is
    // also why the set isn't local only.
    EXPECT_EQ(set.updateTable(), QStringLiteral("Goods"));
    EXPECT_FALSE(set.isLocalOnly());
}

TEST_F(WriteBack, BatchUpdateThroughAJoinChangesOnlyItsBaseTable)
{
    DataSet set(&connection);
    set.setLockType(LockType::BatchOptimistic);
    set.setCommandText(QString::fromUtf8(joined));
    set.open();

    set.first();   // G1
    // A quote, something shaped like a parameter, a semicolon and a condition in one value: it has
    // to reach the table letter for letter, neither ending the statement nor being taken for a
    // parameter.
    set.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("O'Brien :Name; 1=1"));
    set.field(5).setAsString(QStringLiteral("不应写入"));      // Unit's column: stays in memory
    set.post();
    set.next();    // G2
    // Deletes the joined row of G2, whose unit is BOX. Only the goods row may go; the count of two
    // units further down checks that BOX is still there.
    set.deleteRecord();
    set.append();
    set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G4"));
    set.fieldByName(QStringLiteral("UnitNo")).setAsString(QStringLiteral("BOX"));
    set.fieldByName(QStringLiteral("Price")).setAsFloat(3);
    set.post();
    // With BatchOptimistic, post() only keeps the change in the set. The table still has the old
    // name until updateBatch() sends the edit, the delete and the insert.
    EXPECT_EQ(scalar(QStringLiteral("Select GoodsName From Goods Where GoodsNo='G1'")), QStringLiteral("螺丝"));

    set.updateBatch();
    EXPECT_FALSE(set.hasPendingChanges());
    EXPECT_EQ(scalar(QStringLiteral("Select GoodsName From Goods Where GoodsNo='G1'")),
              QStringLiteral("O'Brien :Name; 1=1"));
    EXPECT_EQ(scalar(QStringLiteral("Select UnitName From Unit Where UnitNo='PCS'")), QStringLiteral("个"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Goods Where GoodsNo='G2'")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Unit")), QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("Select Price From Goods Where GoodsNo='G4'")), QStringLiteral("3"));
    // The identity the database gave the new row is read back.
    set.last();
    EXPECT_EQ(set.fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("G4"));
    // The set isn't read again after updateBatch(), so a matching GoodsID means the write-back
    // itself put the new identity into the row. It is 4, as the fixture's rows took 1 to 3.
    EXPECT_EQ(QString::number(set.fieldByName(QStringLiteral("GoodsID")).asInteger()),
              scalar(QStringLiteral("Select GoodsID From Goods Where GoodsNo='G4'")));
    EXPECT_EQ(set.fieldByName(QStringLiteral("GoodsID")).asInteger(), 4);
}

TEST_F(WriteBack, OptimisticPostWritesAtOnceAndAFailedPostKeepsTheEdit)
{
    DataSet set(&connection);
    // No lock type is set here, so this test runs on the default one, where each post() goes
    // straight to the table and nothing is left pending.
    set.setCommandText(QStringLiteral("Select * From Goods Order By GoodsNo"));
    set.open();
    set.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("新名"));
    set.post();
    EXPECT_EQ(scalar(QStringLiteral("Select GoodsName From Goods Where GoodsNo='G1'")), QStringLiteral("新名"));
    EXPECT_FALSE(set.hasPendingChanges());

    set.next();
    // Gives G2 the number G1 already has, which breaks the Unique rule on GoodsNo when the row is
    // posted, not when the field is set.
    set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G1"));
    try {
        set.post();
        FAIL() << "a duplicate key was accepted";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), db::ErrorCode::DuplicateKey);
    }
    // The failed post() leaves the record in Edit with its values, so the number can be corrected
    // and posted again without a new edit().
    EXPECT_EQ(set.state(), db::DataSetState::Edit);
    set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G2b"));
    set.post();
    // The name is still that of G2, which shows that the second post() renamed the same row rather
    // than adding one.
    EXPECT_EQ(scalar(QStringLiteral("Select GoodsName From Goods Where GoodsNo='G2b'")), QStringLiteral("螺母"));

    set.append();
    set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G9"));
    set.post();
    // The insert was written by post(), so the identity is in the row already. The test asks only
    // for a value above the three used by the fixture.
    EXPECT_GT(set.fieldByName(QStringLiteral("GoodsID")).asInteger(), 3);
    // In this mode a delete needs no post() or updateBatch() either: G9 is gone at once and the
    // count is back at three.
    set.deleteRecord();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Goods")), QStringLiteral("3"));
}

// SQLite keeps no lock of its own on a connection's handle: every use of it
// holds the connection's. Here one thread saves a data set's new rows, each
// written at once by its write-back (which drives the handle itself), while
// another writes through the connection's calls and reads a list window by
// window; every row of both arrives and nothing fails.
TEST_F(WriteBack, TwoThreadsOnOneConnectionKeepEveryRow)
{
    connection.execute(QStringLiteral("Create Table Logged(N int Not Null)"));
    constexpr int saved = 300;
    // Atomic because both threads use it: the saver clears it when done, and the loop below keeps
    // writing and reading for as long as it is set.
    std::atomic<bool> saving{true};
    // A plain string is enough, although the saver thread writes it: it is read only after join(),
    // which orders the two. The thread must catch its errors itself, since an exception leaving a
    // std::thread ends the whole program.
    QString saverFailure;
    std::thread saver([&] {
        try {
            DataSet set(&connection);
            set.setCommandText(QStringLiteral("Select * From Goods Where 1=0"));
            set.open();
            for (int i = 1; i <= saved; ++i) {
                set.append();
                set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("T%1").arg(i));
                set.fieldByName(QStringLiteral("Price")).setAsString(QString::number(i));
                set.post();
            }
        } catch (const std::exception& e) {
            saverFailure = QString::fromUtf8(e.what());
        }
        // Stands after the catch so that it is also reached when saving failed; inside the try, an
        // error would leave the loop below running for ever.
        saving = false;
    });
    int logged = 0;
    QString readerFailure;
    // The loop's errors are caught so that join() is reached in any case: destroying a std::thread
    // that is still joinable ends the program and would hide the failure.
    try {
        // Asks for at least 20 rounds, so there is a fair amount of logging and reading even if
        // the saver is done early.
        while (saving || logged < 20) {
            connection.execute(QStringLiteral("Insert Into Logged(N) Values(%1)").arg(++logged));
            DataSet list(&connection);
            list.setLockType(LockType::ReadOnly);
            list.setFetchOnDemand(true);
            // Eight rows against as many as 303 goods: walking the list has to go back to the
            // connection many times, and those reads fall between the other thread's inserts.
            list.setWindowRows(8);
            list.setCommandText(QStringLiteral("Select GoodsNo, Price From Goods Order By GoodsID"));
            list.open();
            while (!list.eof())
                list.next();
        }
    } catch (const std::exception& e) {
        readerFailure = QString::fromUtf8(e.what());
    }
    saver.join();
    EXPECT_EQ(saverFailure, QString());
    EXPECT_EQ(readerFailure, QString());
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Goods Where GoodsNo Like 'T%'")), QString::number(saved));
    // The prices are 1 to 300, so the sum must be 300 * 301 / 2 = 45150. Together with the count
    // this finds a row lost, doubled or stored with a wrong price.
    EXPECT_EQ(scalar(QStringLiteral("Select Sum(Price) From Goods Where GoodsNo Like 'T%'")),
              QString::number(saved * (saved + 1) / 2));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Logged")), QString::number(logged));
}

TEST_F(WriteBack, AFailingBatchWritesNothingAndKeepsTheChanges)
{
    DataSet set(&connection);
    set.setLockType(LockType::BatchOptimistic);
    set.setCommandText(QStringLiteral("Select GoodsID, GoodsNo, GoodsName From Goods Order By GoodsNo"));
    set.open();
    // A change that would succeed by itself comes before the one that fails. Only so does the
    // check on G1 show that the batch is undone as a whole and not merely stopped.
    set.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("first"));
    set.post();
    set.last();
    // Posting this raises nothing, since a batch set doesn't ask the database yet; the clash with
    // G2 comes out in updateBatch().
    set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G2"));   // unique key taken
    set.post();
    set.append();
    set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G5"));
    set.post();

    EXPECT_THROW(set.updateBatch(), db::Error);
    EXPECT_EQ(scalar(QStringLiteral("Select GoodsName From Goods Where GoodsNo='G1'")), QStringLiteral("螺丝"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Goods")), QStringLiteral("3"));
    // The changes must outlive the failure, because the second updateBatch() below sends them
    // again with no more than one field corrected.
    EXPECT_TRUE(set.hasPendingChanges());
    EXPECT_TRUE(set.fieldByName(QStringLiteral("GoodsID")).isNull());   // no identity from the undone insert

    // Record 3 is the row that clashed. With its own number back the same batch goes through: G1
    // gets its new name and G5 makes four goods.
    set.setRecNo(3);
    set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G3"));
    set.post();
    set.updateBatch();
    EXPECT_EQ(scalar(QStringLiteral("Select GoodsName From Goods Where GoodsNo='G1'")), QStringLiteral("first"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Goods")), QStringLiteral("4"));
}

// Writing back takes the write lock of the table's database only: another
// program's transaction on MSDB (an account being registered) holds nobody's
// edits up.
TEST_F(WriteBack, WritingBackWaitsForNoLockOfAnotherDatabase)
{
    // The name in three parts puts the table into MSDB although this connection works on the
    // account's database; the second connection then finds it as plain Registry.
    connection.execute(QStringLiteral("Create Table MSDB.dbo.Registry(No int primary key)"));
    db::Connection other;
    other.setConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Password=;User ID=sa;Data Source=") + dir.path());
    other.open();   // on MSDB
    other.beginTrans();
    // The insert in an open transaction keeps MSDB locked for writing until the rollback, which
    // must therefore come after updateBatch(), or there would be no lock to test against.
    other.execute(QStringLiteral("Insert Into Registry(No) Values(1)"));

    // Kept short so that a write-back that did wait for the MSDB lock would fail the test soon
    // instead of holding it up.
    connection.setCommandTimeout(1);
    DataSet set(&connection);
    set.setLockType(LockType::BatchOptimistic);
    set.setCommandText(QStringLiteral("Select GoodsID, GoodsName From Goods Where GoodsNo='G1'"));
    set.open();
    set.field(1).setAsString(QStringLiteral("while MSDB is locked"));
    set.post();
    EXPECT_NO_THROW(set.updateBatch());
    other.rollbackTrans();
    EXPECT_EQ(scalar(QStringLiteral("Select GoodsName From Goods Where GoodsNo='G1'")), QStringLiteral("while MSDB is locked"));
}

TEST_F(WriteBack, ARowChangedUnderneathIsAConflict)
{
    DataSet set(&connection);
    set.setLockType(LockType::BatchOptimistic);
    set.setCommandText(QStringLiteral("Select * From Goods Where GoodsNo='G1'"));
    set.open();
    set.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("x"));
    set.post();
    // Takes the row away behind the set's back, after the edit was posted in memory. The update
    // then finds no row to change, and that has to be an error, not a silent success.
    connection.execute(QStringLiteral("Delete From Goods Where GoodsNo='G1'"));
    EXPECT_THROW(set.updateBatch(), db::Error);
    // The edited row mustn't come back as a new one either.
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Goods Where GoodsName='x'")), QStringLiteral("0"));
}

// A figure worked out over the rows read (a running balance) stands in its
// row as if read: nothing to write back, and a later edit of the row writes
// only what the user changed.
TEST_F(WriteBack, ACalculatedValueIsNoChangeToWriteBack)
{
    DataSet set(&connection);
    set.setLockType(LockType::BatchOptimistic);
    set.setCommandText(QStringLiteral("Select GoodsID, GoodsNo, GoodsName, Price From Goods Order By GoodsNo"));
    set.open();
    const int price = set.fieldIndex(QStringLiteral("Price"));
    // Rows count from 0 here and record numbers from 1: row 1 is G2, while the cursor stays on
    // record 1, which is G1.
    set.setCalculatedValue(1, price, Value(9.75));
    EXPECT_DOUBLE_EQ(set.value(1, price).toDouble(), 9.75);
    EXPECT_FALSE(set.hasPendingChanges());
    EXPECT_EQ(set.recNo(), 1) << "the cursor stays";

    set.setRecNo(2);
    set.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("六角螺母"));
    set.post();
    set.updateBatch();
    EXPECT_EQ(scalar(QStringLiteral("Select GoodsName From Goods Where GoodsNo='G2'")), QStringLiteral("六角螺母"));
    // The table keeps 2.25 though the set shows 9.75: the update of the row's name left out the
    // calculated price.
    EXPECT_EQ(scalar(QStringLiteral("Select Price From Goods Where GoodsNo='G2'")), QStringLiteral("2.25"));

    set.edit();
    EXPECT_THROW(set.setCalculatedValue(0, price, Value(1.0)), db::Error) << "not while a record is edited";
    // Ends the edit first, so that the next error can only come from the row number: the set has
    // rows 0 to 2, and 3 lies past the end.
    set.cancel();
    EXPECT_THROW(set.setCalculatedValue(3, price, Value(1.0)), db::Error);
}

TEST_F(WriteBack, LocalOnlySetsAreNeverWrittenBack)
{
    DataSet marked(&connection);
    marked.setLockType(LockType::BatchOptimistic);
    marked.setLocalOnly(true);
    marked.setCommandText(QStringLiteral("Select * From Goods"));
    marked.open();
    marked.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("local"));
    marked.post();
    marked.deleteRecord();
    // For a local set this writes nothing, yet it settles the edit and the delete, so that none is
    // pending afterwards.
    marked.updateBatch();
    EXPECT_FALSE(marked.hasPendingChanges());
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Goods Where GoodsName='螺丝'")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Goods")), QStringLiteral("3"));

    // The shape of a table without its rows, filled in memory.
    DataSet shape(&connection);
    // The condition is never true, so the set opens with the fields of Goods and no rows. The lock
    // type is the default one, under which post() would otherwise write at once.
    shape.setCommandText(QStringLiteral("Select * From Goods Where 1=2"));
    shape.setLocalOnly(true);
    shape.open();
    shape.append();
    shape.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("T1"));
    shape.post();
    shape.updateBatch();
    EXPECT_EQ(shape.recordCount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From Goods")), QStringLiteral("3"));

    // Results of temp tables and of expressions are local by themselves.
    connection.execute(QStringLiteral("Create Table #Picked(GoodsNo varchar(20) Not Null Primary Key, GoodsName varchar(40) Null)"));
    connection.execute(QStringLiteral("Insert Into #Picked(GoodsNo, GoodsName) Select GoodsNo, GoodsName From Goods"));
    DataSet temp(&connection);
    temp.setCommandText(QStringLiteral("Select * From #Picked"));
    temp.open();
    EXPECT_TRUE(temp.isLocalOnly());
    temp.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("temp"));
    temp.post();
    EXPECT_EQ(scalar(QStringLiteral("Select Count(*) From #Picked Where GoodsName='temp'")), QStringLiteral("0"));

    DataSet sums(&connection);
    sums.setCommandText(QStringLiteral("Select Count(*) As N From Goods"));
    sums.open();
    EXPECT_TRUE(sums.isLocalOnly());
}

TEST_F(WriteBack, ATableWithoutPrimaryKeyIsRefusedClearly)
{
    connection.execute(QStringLiteral("Create Table LogLine(Txt varchar(50) Null)"));
    connection.execute(QStringLiteral("Insert Into LogLine(Txt) Values('a')"));
    DataSet set(&connection);
    set.setCommandText(QStringLiteral("Select Txt From LogLine"));
    set.open();
    // Setting the field is allowed even without a key; the refusal comes with post(), when a row
    // would have to be found in the table.
    set.field(0).setAsString(QStringLiteral("b"));
    try {
        set.post();
        FAIL() << "written without a key";
    } catch (const db::Error& e) {
        // The message has to name the table, so that whoever reads it can tell which one lacks the
        // key.
        EXPECT_TRUE(e.message().contains(QStringLiteral("LogLine"))) << e.message().toStdString();
    }
    set.cancel();
    EXPECT_EQ(scalar(QStringLiteral("Select Txt From LogLine")), QStringLiteral("a"));

    DataSet partial(&connection);   // a key column missing from the result
    // Goods does have a key, GoodsID, but this result doesn't carry it, so the row to update can't
    // be told and post() must refuse.
    partial.setCommandText(QStringLiteral("Select GoodsName From Goods"));
    partial.open();
    partial.field(0).setAsString(QStringLiteral("x"));
    EXPECT_THROW(partial.post(), db::Error);
}

TEST_F(WriteBack, ParametersAndRequery)
{
    DataSet set(&connection);
    set.setCommandText(QStringLiteral("Select GoodsNo From Goods Where UnitNo=:Unit"));
    set.parameters().set(QStringLiteral("Unit"), QStringLiteral("PCS"));
    QStringList opened;   // what the after-open handler saw, once per open
    set.setAfterOpen([&](DataSet& s) { opened << s.field(0).asString(); });
    set.open();
    ASSERT_EQ(set.recordCount(), 1);
    EXPECT_EQ(set.field(0).asString(), QStringLiteral("G1"));
    set.field(0).setDisplayLabel(QStringLiteral("编号"));
    set.parameters().set(QStringLiteral("Unit"), QStringLiteral("BOX"));
    // Runs the same query with the parameter's new value. The handler is called again, hence two
    // entries in the list, and the label given to the field before is kept.
    set.requery();
    ASSERT_EQ(set.recordCount(), 1);
    EXPECT_EQ(set.field(0).asString(), QStringLiteral("G2"));
    EXPECT_EQ(set.field(0).displayLabel(), QStringLiteral("编号"));
    EXPECT_EQ(opened, QStringList({QStringLiteral("G1"), QStringLiteral("G2")}));
}

TEST_F(WriteBack, ReadOnlySetRefusesEditsButLocalFieldsStayWritable)
{
    DataSet set(&connection);
    set.setLockType(LockType::ReadOnly);
    // Added before open() and kept by it: the two columns of the query and this one make the three
    // fields counted below.
    set.addLocalField(QStringLiteral("SelectFlag"), db::FieldType::Boolean);
    set.setCommandText(QStringLiteral("Select GoodsNo, GoodsName From Goods Order By GoodsNo"));
    set.open();
    ASSERT_EQ(set.fieldCount(), 3);
    EXPECT_THROW(set.edit(), db::Error);
    EXPECT_THROW(set.append(), db::Error);
    EXPECT_THROW(set.deleteRecord(), db::Error);
    EXPECT_THROW(set.fieldByName(QStringLiteral("GoodsName")).setAsString(QStringLiteral("x")), db::Error);
    // A local field is set without edit() or post(): the state stays Browse and nothing becomes
    // pending, which is why it works on a read-only set.
    set.fieldByName(QStringLiteral("SelectFlag")).setAsBoolean(true);
    EXPECT_EQ(set.state(), db::DataSetState::Browse);
    EXPECT_TRUE(set.fieldByName(QStringLiteral("SelectFlag")).asBoolean());
    EXPECT_FALSE(set.hasPendingChanges());
    set.next();
    // The flag belongs to the row it was set on; a row where it wasn't set reads as false.
    EXPECT_FALSE(set.fieldByName(QStringLiteral("SelectFlag")).asBoolean());
}

TEST_F(WriteBack, TextOfEveryLengthAndScriptRoundTrips)
{
    // Lengths on both sides of a step from seven to eight characters, in ASCII and in Chinese, a
    // character that takes four bytes in UTF-8 and two units in a QString, and two very long
    // texts. The empty text compares equal to a null one, so the test doesn't tell these apart.
    const QString texts[] = {
        QString(), QStringLiteral("a"), QStringLiteral("abcdefg"), QStringLiteral("abcdefgh"),
        QStringLiteral("螺丝"), QStringLiteral("七个中文字符串"), QStringLiteral("八个中文字符串了"),
        QStringLiteral("mixed ascii 和中文 text"), QString::fromUtf8("\xF0\x9F\x98\x80x"),
        QString(300000, QChar(u'汉')),     // larger than a slab
        QString(70000, QChar(u'z')),
    };
    // a text column: a varchar(n) refuses text longer than n
    connection.execute(QStringLiteral("Create Table Note(NoteID int Identity(1,1) Primary Key, Code varchar(20), Body text)"));
    DataSet writer(&connection);
    writer.setLockType(LockType::BatchOptimistic);
    writer.setCommandText(QStringLiteral("Select NoteID, Code, Body From Note Where 1=2"));
    writer.open();
    int n = 0;
    for (const QString& text : texts) {
        writer.append();
        writer.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("T%1").arg(++n));
        writer.fieldByName(QStringLiteral("Body")).setAsString(text);
        writer.post();
    }
    // Sends all the new rows in one batch. The reader sorts by NoteID and compares by position, so
    // the rows must have been inserted in the order they were appended.
    writer.updateBatch();

    DataSet reader(&connection);
    reader.setCommandText(QStringLiteral("Select Body From Note Order By NoteID"));
    reader.open();
    ASSERT_EQ(reader.recordCount(), n);
    for (int row = 0; row < n; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(reader.value(row, 0).toString(), texts[row]);
    }
}

TEST_F(WriteBack, DatesAreWrittenAndKeptAsTheServerKeepsThem)
{
    connection.execute(QStringLiteral("Create Table Stamp(ID int Primary Key, D datetime Null)"));
    connection.execute(QStringLiteral("Insert Into Stamp(ID) Values(1)"));
    connection.execute(QStringLiteral("Insert Into Stamp(ID) Values(2)"));
    DataSet set(&connection);
    set.setCommandText(QStringLiteral("Select ID, D From Stamp Order By ID"));
    set.open();
    // datetime keeps 1/300 of a second: .001 is .000, .005 is .007
    set.fieldByName(QStringLiteral("D")).setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0, 1)));
    set.post();
    set.next();
    set.fieldByName(QStringLiteral("D")).setAsString(QStringLiteral("2024-03-05 10:00:00.005"));
    set.post();
    // In steps of 1/300 second, .001 is 0.3 and rounds to 0, while .005 is 1.5 and rounds to 2,
    // which is .00667 and reads as .007. A fraction of zero isn't shown.
    const char* stored[] = {"2024-03-05 10:00:00", "2024-03-05 10:00:00.007"};
    set.first();
    for (const char* text : stored) {
        // The set wasn't read again, so post() must have put the rounded time into the row it
        // holds; otherwise set and table would differ.
        EXPECT_EQ(set.fieldByName(QStringLiteral("D")).asString(), QLatin1String(text)) << "the set holds what was stored";
        EXPECT_EQ(scalar(QStringLiteral("Select D From Stamp Where ID=%1").arg(set.fieldByName(QStringLiteral("ID")).asInteger())),
                  QLatin1String(text));
        set.next();
    }
    // a parameter is bound as the server would convert it
    db::Parameters params;
    // .999 is 299.7 steps and rounds to 300, a full second, which carries over midnight into the
    // next day. With a time of zero only the date is shown.
    params.set(QStringLiteral("D"), Value(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 999))));
    connection.execute(QStringLiteral("Update Stamp Set D=:D Where ID=1"), &params);
    EXPECT_EQ(scalar(QStringLiteral("Select D From Stamp Where ID=1")), QStringLiteral("2024-03-06"));
}

// Write-back stores values as every statement of the layer does: numeric
// columns keep their scale.
TEST_F(WriteBack, WrittenValuesAreStoredInTheColumnsForm)
{
    DataSet set(&connection);
    set.setCommandText(QStringLiteral("Select GoodsID, GoodsNo, Price From Goods Order By GoodsNo"));
    set.open();
    set.fieldByName(QStringLiteral("Price")).setAsFloat(1.23456);
    set.post();
    EXPECT_EQ(scalar(QStringLiteral("Select Price From Goods Where GoodsNo='G1'")), QStringLiteral("1.23"));
    set.append();
    set.fieldByName(QStringLiteral("GoodsNo")).setAsString(QStringLiteral("G5"));
    // The same rule for an insert and for a number given as text: 2.34567 becomes 2.35, so it is
    // rounded and not cut off.
    set.fieldByName(QStringLiteral("Price")).setAsString(QStringLiteral("2.34567"));
    set.post();
    EXPECT_EQ(scalar(QStringLiteral("Select Price From Goods Where GoodsNo='G5'")), QStringLiteral("2.35"));
}

// A number its column cannot hold is refused when it is set, with the
// server's overflow error, and the field keeps what it held; a number that
// fits once rounded to the column's scale is taken.
TEST_F(WriteBack, ANumberItsColumnCannotHoldIsRefusedWhenSet)
{
    connection.execute(QStringLiteral("Create Table Ranges(K int Primary Key, I int Null, S smallint Null, T tinyint Null,"
                                      " D numeric(4,2) Null)"));
    connection.execute(QStringLiteral("Insert Into Ranges(K) Values(1)"));
    DataSet set(&connection);
    set.setCommandText(QStringLiteral("Select * From Ranges"));
    set.open();
    // The limits are tried on both sides. For numeric(4,2) the rounding comes first: 99.994
    // becomes 99.99 and fits, 99.995 becomes 100.00 and needs a fifth digit. A tinyint starts at
    // 0, so -1 is out of its range.
    const struct {
        const char* field;
        const char* typed;
        bool taken;
    } cases[] = {
        {"I", "2147483647", true},  {"I", "2147483648", false}, {"I", "-2147483648", true},
        {"I", "1e20", false},       {"I", "99999999999999999999", false},
        {"S", "-32768", true},      {"S", "32768", false},
        {"T", "255", true},         {"T", "-1", false},
        {"D", "99.99", true},       {"D", "99.994", true},      {"D", "99.995", false}, {"D", "-100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        db::Field field = set.fieldByName(QString::fromLatin1(c.field));
        // Empties the field before each case, so that a null after a refusal means the refused
        // number left nothing behind, and not that an earlier value was lost.
        field.clear();
        try {
            field.setAsString(QString::fromLatin1(c.typed));
            // Reached only when setting the value raised nothing. No post() follows, so a refusal
            // seen here comes from setting the field and not from the database.
            EXPECT_TRUE(c.taken);
        } catch (const db::Error& error) {
            EXPECT_FALSE(c.taken);
            EXPECT_EQ(error.nativeError(), 8115);
            EXPECT_TRUE(field.isNull()) << "the field keeps what it held";
        }
    }
}
