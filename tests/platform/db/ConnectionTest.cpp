// Running T-SQL on a connection: current database, temp tables, MSDB,
// transactions, provider errors, parameters and time-outs.
#include "DbFixture.h"

#include "platform/db/Command.h"
#include "platform/db/DataSet.h"
#include "platform/db/ProcedureRegistry.h"

#include <QFile>
#include <array>
#include <limits>
#include <sqlite3.h>

namespace dbtest {
namespace {

using db::ErrorCode;

// Tests of statements run on a live connection, from switching databases to locking and typed
// columns. On top of what DbFixture prepares, the fixture gives the database reached by an empty
// name an AccountInfo table, the one that statements elsewhere call MSDB.dbo.AccountInfo. A test
// opens connections with connect(), runs T-SQL on them and checks the outcome with scalar(),
// query() and errorOf(). Where it matters what was committed or who holds a lock, a second
// connection plays the other program, so the order of begin, write and commit between the two is
// what is being tested.
class ConnectionRun : public DbFixture {
protected:
    void SetUp() override
    {
        // googletest calls just this override, so the base has to be set up by hand, and before
        // connect() is used.
        DbFixture::SetUp();
        auto msdb = connect(QString());
        // AccountName and DBName accept NULL because later tests insert an AccountNo alone; making
        // either column Not Null would fail them for a reason they do not test.
        msdb->execute("Create Table AccountInfo(AccountNo varchar(20) primary key, AccountName varchar(50), DBName varchar(50))");
    }
};

TEST_F(ConnectionRun, OneActionReadsTheServersClockOnce)
{
    auto c = connect("Acc1");
    expectOneInstantPerAction(*c);
}

TEST_F(ConnectionRun, UseSwitchesTheDatabaseAndKeepsTempTables)
{
    auto c = connect("Acc1");
    c->execute("Create Table Goods(GoodsNo varchar(20) primary key)");
    c->execute("insert into Goods values('G1')");
    // Three decimal places make the column's type visible in what is read back: 1.23456 comes out
    // as 1.235. A temp table that lost its declaration on the switch would give the longer number.
    c->execute("Create Table #TUnit(UnitName varchar(20), InitPrice Numeric(18,3))");
    c->execute("insert into #TUnit values('kg', 1.23456)");

    // After the switch a bare table name is looked up in Acc2, which has no Goods, while the temp
    // table belongs to the connection and must still be found.
    c->execute("Use Acc2");
    EXPECT_EQ(c->currentDatabase(), "Acc2");
    EXPECT_EQ(errorOf([&] { c->execute("select * from Goods"); }), ErrorCode::Syntax) << "Goods is Acc1's";
    Rows unit = query(*c, "select UnitName, InitPrice from #TUnit");
    ASSERT_EQ(unit.rows.size(), 1u);
    EXPECT_EQ(unit.rows[0][0].toString(), "kg");
    EXPECT_DOUBLE_EQ(unit.rows[0][1].toDouble(), 1.235) << "the temp table keeps its rounding";
    // This row is written while another database is current than the one the temp table was made
    // under. Its rounding must apply all the same: 2.0001 at three places is 2.
    c->execute("insert into #TUnit values('m', 2.0001)");
    EXPECT_DOUBLE_EQ(scalar(*c, "select InitPrice from #TUnit where UnitName='m'").toDouble(), 2.0);

    // Going back shows that nothing was lost on either side: Goods has its one row again, and
    // #TUnit has two, one written before the switch and one after.
    c->execute("Use Acc1");
    EXPECT_EQ(scalar(*c, "select count(*) from Goods").toInt(), 1);
    EXPECT_EQ(scalar(*c, "select count(*) from #TUnit").toInt(), 2);

    // The same Connection object is used again, so the missing temp table shows that its life is
    // tied to the open handle and not to the object.
    c->close();
    c->open();
    EXPECT_EQ(errorOf([&] { c->execute("select * from #TUnit"); }), ErrorCode::Syntax) << "temp tables end with the connection";
}

// Object_Id finds a table whatever the case of its name, a view, a temp
// table through tempdb, and nothing else; a table made or dropped in the
// batch is seen at once.
TEST_F(ConnectionRun, ObjectIdFindsTablesViewsAndTempTables)
{
    auto c = connect("Acc1");
    c->execute("Create Table Goods(GoodsNo varchar(20) primary key)");
    c->execute("Create View GoodsView As Select GoodsNo From Goods");
    c->execute("Create Table #Moves(GoodsNo varchar(20))");
    // The negative cases fix the limits of the lookup. Moves without its # is not the temp table,
    // and tempdb..Goods is not found although Acc1 has a Goods, so the database prefix must narrow
    // the search and not be dropped.
    const struct {
        const char* name;
        bool found;
    } cases[] = {{"Goods", true}, {"GOODS", true}, {"dbo.Goods", true}, {"GoodsView", true}, {"tempdb..#Moves", true},
                 {"tempdb..#moves", true}, {"#Moves", true}, {"Moves", false}, {"NoSuchTable", false},
                 {"tempdb..Goods", false}};
    for (const auto& k : cases)
        EXPECT_EQ(scalar(*c, QStringLiteral("Select Case When Object_Id('%1') Is Null Then 0 Else 1 End").arg(k.name)).toInt(),
                  k.found ? 1 : 0)
            << k.name;
    // Existence alone would not show this: both spellings must give the same id, so that scripts
    // can compare or join on it.
    EXPECT_EQ(scalar(*c, "Select Case When Object_Id('Goods')=Object_Id('goods') Then 1 Else 0 End").toInt(), 1);
    // The condition and the action stand in one batch, so Object_Id has to be answered when the If
    // is reached. After the drop it gives NULL, which is what lets the mirrored If two steps
    // further on create the table again; the count of 0 shows that this is a new, empty table.
    c->execute("If Object_Id('tempdb..#Moves') Is Not Null Drop Table #Moves");
    EXPECT_TRUE(scalar(*c, "Select Object_Id('tempdb..#Moves')").isNull());
    c->execute("If Object_Id('tempdb..#Moves') Is Null Create Table #Moves(GoodsNo varchar(20))");
    EXPECT_EQ(scalar(*c, "Select Count(*) From #Moves").toInt(), 0);
}

TEST_F(ConnectionRun, UseIsRefusedInsideATransactionAndForBadNames)
{
    auto c = connect("Acc1");
    c->beginTrans();
    // Only the refusal is checked here, not its code.
    EXPECT_TRUE(errorOf([&] { c->execute("Use Acc2"); }).has_value());
    // The transaction has to end first, or the two names below could be refused because of it and
    // not because of what is wrong with them.
    c->rollbackTrans();
    EXPECT_EQ(errorOf([&] { c->use("NoSuchDb"); }), ErrorCode::General);
    // A well-formed name that no database has is a General error, while a name with path parts is
    // a bad argument. Databases are files in the server's Data folder, so x/../Acc2 would
    // normalise to the file of Acc2 if it were used as it stands.
    EXPECT_EQ(errorOf([&] { c->use("x/../Acc2"); }), ErrorCode::BadArgument);
    // Refused switches must leave the connection where it was and able to work.
    EXPECT_EQ(c->currentDatabase(), "Acc1");
    EXPECT_NO_THROW(c->execute("select 1"));
}

TEST_F(ConnectionRun, MsdbIsReachableFromEveryDatabase)
{
    // The empty name stands for the connection that is on MSDB itself, so the three-part name must
    // also work from inside the database it names.
    for (const QString database : {"Acc1", "Acc2", ""}) {
        SCOPED_TRACE(database.toStdString());
        auto c = connect(database);
        // The three passes insert into one shared table. The database name in the key keeps them
        // apart: Acc1X, Acc2X and X.
        c->execute("insert into MSDB.dbo.AccountInfo(AccountNo, AccountName, DBName) values('" + database + "X', 'n', 'd')");
        EXPECT_EQ(scalar(*c, "select count(*) from MSDB.dbo.AccountInfo where AccountNo='" + database + "X'").toInt(), 1);
    }
}

TEST_F(ConnectionRun, AnotherDatabaseOfTheServerIsReachedByItsThreePartName)
{
    auto other = connect("Acc2");
    other->execute("Create Table Goods(GoodsNo varchar(20) primary key, Qty numeric(18,2))");
    other->execute("insert into Goods values('G1', 1)");
    other->close();
    auto c = connect("Acc1");
    c->execute("Create Table Log(N int)");
    EXPECT_EQ(scalar(*c, "Select count(*) From Acc2.dbo.SysObjects Where Name='Goods'").toInt(), 1);
    // Three liberties at once: the database name in lower case, the owner left out between the
    // dots, and a key that differs from G1 in case and by a trailing blank. The value returned is
    // the stored one.
    EXPECT_EQ(scalar(*c, "select GoodsNo from acc2..Goods where GoodsNo='g1 '").toString(), "G1");
    // The transaction writes a row to each of two databases. After the rollback Acc2 has its first
    // row alone and Log has none; a rollback that reached one of them would leave 2 or 1.
    c->beginTrans();
    c->execute("insert into Acc2.dbo.Goods values('G2', 2.345)");
    c->execute("insert into Log values(1)");
    c->rollbackTrans();
    EXPECT_EQ(scalar(*c, "select count(*) from Acc2.dbo.Goods").toInt(), 1) << "both databases roll back";
    EXPECT_EQ(scalar(*c, "select count(*) from Log").toInt(), 0);
    // The same key as in the rolled-back insert, so a G2 left behind would make this fail as a
    // duplicate. The value is read through a connection of its own to Acc2 and must be 2.35: the
    // scale of a column in another database is applied too.
    c->execute("insert into Acc2.dbo.Goods values('G2', 2.345)");
    EXPECT_DOUBLE_EQ(scalar(*connect("Acc2"), "select Qty from Goods where GoodsNo='G2'").toDouble(), 2.35);
    EXPECT_EQ(errorOf([&] { c->execute("select * from Acc9.dbo.Goods"); }), ErrorCode::Syntax) << "no such database";
    EXPECT_EQ(errorOf([&] { c->execute("select * from Acc2.dbo.Nope"); }), ErrorCode::Syntax);
    EXPECT_NO_THROW(c->execute("Drop Database Acc2")) << "the connection lets go of the database it reached";
    // The file must be gone as well; a drop that merely forgot the name would leave it in the
    // folder.
    EXPECT_FALSE(QFile::exists(serverFolder() + "/Data/Acc2.db"));
}

TEST_F(ConnectionRun, DatabasesNamedLikeKeywordsAreReachedByThreePartNames)
{
    auto c = connect("Acc1");
    c->execute("Create Table Log(N int)");
    // Foreign is written bare and the other two in brackets, since select and order could not
    // stand as plain names in a statement.
    for (const QString& name : {"Foreign", "[Select]", "[Order]"}) {
        SCOPED_TRACE(name.toStdString());
        // Brackets are quoting in SQL and not part of the name. The server and connect() get
        // Select, while the statements below keep [Select].
        const QString database = QString(name).remove('[').remove(']');
        db::Server::forName(".")->createDatabase(database);
        connect(database)->execute("Create Table Goods(GoodsNo varchar(20) primary key, Qty numeric(18,2))");
        const QString goods = name + ".dbo.Goods";
        c->execute("insert into " + goods + " values('G1', 1)");
        // An update and a copy between the two databases in one transaction. Qty goes from 1 to 2,
        // and that 2 is what Log receives, so each pass adds 2 to Log. The alias g checks that a
        // three-part name can be given one.
        c->beginTrans();
        c->execute("update " + goods + " set Qty=Qty+1 where GoodsNo='G1'");
        c->execute("insert into Log select Qty from " + goods + " g where g.GoodsNo='G1'");
        c->commitTrans();
        EXPECT_EQ(scalar(*c, "select Qty from " + name + "..Goods").toInt(), 2);
        EXPECT_EQ(scalar(*c, "Select count(*) From " + name + ".dbo.SysObjects Where Name='Goods'").toInt(), 1);
        // Goods has two columns, so the join of the other database's two catalogue views gives two
        // rows. Both views must be taken from the named database, since Acc1 has no table called
        // Goods.
        EXPECT_EQ(scalar(*c, "Select count(*) From " + name + ".dbo.SysColumns c Join " + name
                                 + ".dbo.SysObjects o On o.id=c.id Where o.Name='Goods'").toInt(), 2);
        c->execute("delete from " + goods);
        EXPECT_EQ(scalar(*c, "select count(*) from " + goods).toInt(), 0);
    }
    // Three databases at 2 each make 6, so each of the three transactions was committed in full.
    EXPECT_EQ(scalar(*c, "select sum(N) from Log").toInt(), 6);
}

// The columns of another database are known from the first statement that
// names it, so its dates compare as dates; one statement may name two.
TEST_F(ConnectionRun, AnotherDatabasesColumnTypesHoldFromTheFirstStatementThatNamesIt)
{
    connect(QString())->execute("Create Database Acc3");
    for (const char* database : {"Acc2", "Acc3"}) {
        auto other = connect(database);
        other->execute("Create Table Orders(OrderNo varchar(20) primary key, OrderDate datetime)");
        other->execute("insert into Orders values('R1', '2024-03-01')");
    }
    auto c = connect("Acc1");
    // The first pass is the one that counts: c has not reached Acc2 before. If the column types
    // became known only afterwards, '2024/3/1' would be compared as text with the stored
    // '2024-03-01' and the count would be 0. The second pass checks that the repeated text gives
    // the same.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(scalar(*c, "select count(*) from Acc2.dbo.Orders where OrderDate='2024/3/1'").toInt(), 1);
    }
    // A fresh connection, because c has already reached Acc2. Here one statement has to bring in
    // two databases at once.
    auto d = connect("Acc1");
    EXPECT_EQ(scalar(*d, "select count(*) from Acc2.dbo.Orders a join Acc3.dbo.Orders b on a.OrderNo=b.OrderNo").toInt(), 1)
        << "both databases are reached by the first run";

    // The copy of Acc2's file carries the order R1 with its date, so the database attached from it
    // below must answer the count with 1.
    const QString copy = dir.path() + "/Acc4.mdf";
    ASSERT_TRUE(QFile::copy(serverFolder() + "/Data/Acc2.db", copy));
    const QString count = "select count(*) from Acc4.dbo.Orders where OrderDate='2024/3/1'";
    // The text is run before its database exists on purpose. The same text must succeed after the
    // attach, so nothing worked out during the failed run may be kept and used again.
    EXPECT_EQ(errorOf([&] { d->execute(count); }), ErrorCode::Syntax) << "no such database yet";
takeAsAccountTemplate(copy);
    d->execute("exec sp_attach_db 'Acc4', '" + copy + "', ''");
    EXPECT_EQ(scalar(*d, count).toInt(), 1) << "typed by the columns of the database attached since";
}

// A database this connection reached that another program then drops (and
// makes anew) is not read from the file that is gone.
TEST_F(ConnectionRun, AnotherDatabaseDroppedAndMadeAnewElsewhereIsReachedAnew)
{
    auto other = connect("Acc2");
    other->execute("Create Table Goods(GoodsNo varchar(20) primary key)");
    other->execute("insert into Goods values('OLD')");
    other->close();
    auto c = connect("Acc1");
    // This read makes c reach the first Acc2. Without it the later statements would find the new
    // database simply because they had never seen the old one.
    EXPECT_EQ(scalar(*c, "select GoodsNo from Acc2.dbo.Goods").toString(), "OLD");

    auto admin = connect(QString());
    admin->execute("Drop Database Acc2");
    EXPECT_EQ(errorOf([&] { c->execute("select GoodsNo from Acc2.dbo.Goods"); }), ErrorCode::Syntax) << "the database is gone";
    admin->execute("Create Database Acc2");
    // The new table has the same name and column as the old one, so nothing but the row tells them
    // apart: reading OLD would mean that c is still on the dropped file.
    admin->execute("Create Table Acc2.dbo.Goods(GoodsNo varchar(20) primary key)");
    admin->execute("insert into Acc2.dbo.Goods values('NEW')");
    EXPECT_EQ(scalar(*c, "select GoodsNo from Acc2.dbo.Goods").toString(), "NEW");

    // c now has an uncommitted row in Acc2. The drop must be refused while that is so, and after
    // the commit the row KEPT must be there: a refused drop may not cost the other program its
    // work.
    c->beginTrans();
    c->execute("insert into Acc2.dbo.Goods values('KEPT')");
    // A short time-out keeps the test from waiting long for a drop that is expected to fail.
    admin->setCommandTimeout(1);
    EXPECT_EQ(errorOf([&] { admin->execute("Drop Database Acc2"); }), ErrorCode::General)
        << "a transaction of another program is writing it";
    c->commitTrans();
    EXPECT_EQ(scalar(*admin, "select count(*) from Acc2.dbo.Goods where GoodsNo='KEPT'").toInt(), 1);
    // A view is created in Acc2 from a connection to Acc1, its body naming Goods without a
    // database. The test asks only that the statement is accepted.
    EXPECT_NO_THROW(connect("Acc1")->execute("Create View Acc2.dbo.V_Goods As Select GoodsNo From Goods"));
}

// As with MSDB: a transaction that read another database must still be able
// to write it once another program's transaction is done, not fail at once.
TEST_F(ConnectionRun, ATransactionThatReadsAnotherDatabaseCanStillWriteItWhileAnotherWaits)
{
    connect("Acc2")->execute("Create Table Goods(GoodsNo varchar(20) primary key)");
    auto first = connect("Acc1");
    auto second = connect(QString());
    // The shortened wait is given to the connection that is meant to lose; the other one keeps its
    // default.
    second->setCommandTimeout(1);
    first->beginTrans();
    // The read alone has to claim the right to write. In SQLite a transaction that merely read
    // cannot go over to writing once another connection has committed in between; it fails at
    // once, however long it is allowed to wait. That the second connection times out below shows
    // that the claim is held.
    EXPECT_EQ(scalar(*first, "select count(*) from Acc2.dbo.Goods").toInt(), 0);
    second->beginTrans();
    EXPECT_EQ(errorOf([&] { second->execute("insert into Acc2.dbo.Goods values('B1')"); }), ErrorCode::Timeout)
        << "waits for the first, then gives up";
    second->rollbackTrans();
    EXPECT_NO_THROW(first->execute("insert into Acc2.dbo.Goods values('A1')"));
    first->commitTrans();
    // Only A1 is there: the insert that timed out left nothing behind.
    EXPECT_EQ(scalar(*second, "select count(*) from Acc2.dbo.Goods").toInt(), 1);
}

TEST_F(ConnectionRun, ATransactionOverAnAccountAndMsdbCommitsOrRollsBackAsOne)
{
    // Both outcomes run through the same steps, and the expected count is 1 in both tables or 0 in
    // both. A mixed result would mean that the account and MSDB were not ended together.
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        auto c = connect("Acc1");
        c->execute("Create Table XTUser(UserNo varchar(10))");
        c->beginTrans();
        EXPECT_TRUE(c->inTransaction());
        c->execute("insert into XTUser values('u1')");
        c->execute("insert into MSDB.dbo.AccountInfo(AccountNo) values('T1')");
        if (commit) c->commitTrans(); else c->rollbackTrans();
        EXPECT_FALSE(c->inTransaction());
        // A second connection sees what was committed and not what c has pending, so the counts
        // are those another program would get.
        auto other = connect("Acc1");
        EXPECT_EQ(scalar(*other, "select count(*) from XTUser").toInt(), commit ? 1 : 0);
        EXPECT_EQ(scalar(*other, "select count(*) from MSDB.dbo.AccountInfo").toInt(), commit ? 1 : 0);
        other->close();
        // Clears up for the next pass, which creates XTUser again and inserts the same key T1.
        c->execute("drop table XTUser");
        c->execute("delete from MSDB.dbo.AccountInfo");
    }
}

// 24,000 lines of 900 characters each: some 24 MiB of pages, more than
// SQLite keeps in memory of what a statement or a savepoint would take back.
constexpr int kLongLines = 24000;

// Creates and fills the table in a transaction of its own and commits it. Callers therefore begin
// theirs afterwards, and what they measure is their own writes and not the filling.
void fillLongLines(db::Connection& c)
{
    c.execute("Create Table Lines(LineNo int primary key, Quantity numeric(18,4), Memo varchar(1000))");
    c.beginTrans();
    db::Command insert(&c);
    insert.setCommandText("insert into Lines values(:No, :No, :Memo)");
    const QString memo(900, QLatin1Char('x'));
    for (int n = 0; n < kLongLines; ++n) {
        insert.parameters().set("No", n);
        insert.parameters().set("Memo", memo);
        insert.execute();
    }
    c.commitTrans();
}

TEST_F(ConnectionRun, AStatementOverMoreRowsThanMemoryKeepsCompletesInsideATransaction)
{
    // A write that may stop half-way (a numeric column refusing a value)
    // keeps the pages it changes to take them back; inside a transaction,
    // over 24 MiB of rows, that journal goes past what SQLite holds in
    // memory and on to a file, and the statement still completes.
    auto c = connect("Acc1");
    fillLongLines(*c);
    c->beginTrans();
    // Touches every row: the quantity goes up by 1 and the memo ends in one full stop after its
    // 900 letters.
    c->execute("Update Lines Set Quantity=Quantity+1, Memo=Memo+'.'");
    // The savepoint sits between two updates of the whole table. Rolling back to it must undo the
    // second one alone and leave the transaction open, so that the commit still writes the first.
    c->savepoint(db::Connection::SavepointAction::Set, "lines");
    c->execute("Update Lines Set Memo=Memo+'.'");
    c->savepoint(db::Connection::SavepointAction::RollBack, "lines");
    c->commitTrans();
    // 287,988,000 plus 1 for each of 24000 lines is 288,012,000. These are whole numbers far below
    // 2^53, so a double holds them exactly and EXPECT_EQ is fit for them.
    EXPECT_EQ(scalar(*c, "select sum(Quantity) from Lines").toDouble(), 24000.0 * 23999 / 2 + 24000);
    // One full stop after the letters matches '%x.'. After both updates a memo would end in two
    // and match '%..', which is how the undone update would show itself.
    EXPECT_EQ(scalar(*c, "select count(*) from Lines where Memo like '%x.'").toInt(), 24000);
    EXPECT_EQ(scalar(*c, "select count(*) from Lines where Memo like '%..'").toInt(), 0) << "the savepoint took its update back";
}

TEST_F(ConnectionRun, AProcedureWritingLineByLineInsideATransactionCompletesPastWhatMemoryKeeps)
{
    // Run inside the caller's transaction, a procedure writing several
    // statements holds a savepoint over all of them, so the pages every one
    // of its single-row updates changes pile up in one journal to take them
    // back: past what SQLite keeps in memory it copies them to a file, the
    // write that a cost recalculation over a million lines met as "disk full".
    auto c = connect("Acc1");
    fillLongLines(*c);
    // The procedure is C++ code registered under a name that Exec can call. It works on the
    // connection of the call, so its updates belong to the transaction the caller began.
    db::ProcedureRegistry::add("P_TestRevalueLines", {}, [](db::ProcedureCall& call) {
        db::Parameters params;
        params.set("No", 0);
        int next = 0;
        // executeEach asks the callback before each run. The callback puts the next line number
        // into the same params object and returns true, or returns false to end. Starting at 0 and
        // stopping at kLongLines, it gives 24000 updates of one row each.
        call.connection().executeEach("Update Lines Set Quantity=Quantity*2, Memo=Memo+'.' Where LineNo=:No", params, [&] {
            if (next == kLongLines)
                return false;
            params.set("No", next++);
            return true;
        });
    });
    c->beginTrans();
    c->execute("Exec P_TestRevalueLines");
    c->commitTrans();
    // Doubling every quantity doubles the sum, so the halving in n(n-1)/2 falls away: 24000 *
    // 23999 = 575,976,000.
    EXPECT_EQ(scalar(*c, "select sum(Quantity) from Lines").toDouble(), double(kLongLines) * (kLongLines - 1));
    EXPECT_EQ(scalar(*c, "select count(*) from Lines where Memo like '%x.'").toInt(), kLongLines);
}

TEST_F(ConnectionRun, ErrorsCarryTheServersNumbersAndItsChineseWords)
{
    auto c = connect("Acc1");
    // The two tables carry one constraint for each kind of refusal below: primary key, unique
    // column, foreign key and a column that takes no NULL.
    c->execute("Create Table JBStore(StoreNo varchar(20) primary key, StoreCode varchar(20) unique, Qty numeric(5,2) Null)");
    c->execute("Create Table CKIn(OrderNo varchar(20) primary key, StoreNo varchar(20) references JBStore(StoreNo), "
               "Memo varchar(20) Not Null Default '')");
    c->execute("insert into JBStore values('S1','01',1)");
    // This row refers to S1, which is what makes deleting S1 fail.
    c->execute("insert into CKIn(OrderNo,StoreNo) values('O1','S1')");
    // A number of 0 or an empty message is not checked. Column and value are always compared, so a
    // case that leaves them empty demands an error that names no column and no value.
    struct Case {
        const char* sql;
        ErrorCode code;
        int number;
        QString message;      // exact; empty: any
        QString column = {};  // the column and value the error is about
        QString value = {};
    };
    // Shared by two cases because 's1 ' counts as the same key as S1, and the message must not
    // differ between them.
    const QString duplicateKey = "违反了 PRIMARY KEY 约束“PK_JBStore”。不能在对象“dbo.JBStore”中插入重复键。";
    const std::vector<Case> cases = {
        {"insert into JBStore values('S1','02',1)", ErrorCode::DuplicateKey, 2627, duplicateKey},
        {"insert into JBStore values('s1 ','02',1)", ErrorCode::DuplicateKey, 2627, duplicateKey},   // keys compare as the server does
        {"insert into JBStore values('S2','01',1)", ErrorCode::DuplicateKey, 2627,
         "违反了 UNIQUE KEY 约束“UQ_JBStore”。不能在对象“dbo.JBStore”中插入重复键。"},
        {"delete from JBStore where StoreNo='S1'", ErrorCode::ForeignKey, 547,
         "DELETE 语句与 REFERENCE 约束冲突。该冲突发生于数据库 \"Acc1\"。"},
        {"insert into CKIn(OrderNo,StoreNo) values('O2','S9')", ErrorCode::ForeignKey, 547,
         "INSERT 语句与 FOREIGN KEY 约束冲突。该冲突发生于数据库 \"Acc1\"，表 \"dbo.JBStore\", column 'StoreNo'。", "StoreNo", "S9"},
        {"update CKIn set StoreNo='S8'", ErrorCode::ForeignKey, 547,
         "UPDATE 语句与 FOREIGN KEY 约束冲突。该冲突发生于数据库 \"Acc1\"，表 \"dbo.JBStore\", column 'StoreNo'。", "StoreNo", "S8"},
        {"insert into CKIn(OrderNo,StoreNo,Memo) values('O3','S1',Null)", ErrorCode::General, 515,
         "不能将值 NULL 插入列 'Memo'，表 'Acc1.dbo.CKIn'；列不允许有 Null 值。INSERT 失败。", "Memo"},
        {"insert into JBStore values('S3','012345678901234567890',1)", ErrorCode::General, 8152, "将截断字符串或二进制数据。"},
        {"select 1+'x'", ErrorCode::General, 245, "在将 varchar 值 'x' 转换成数据类型 int 时失败。"},
        {"select 1/0", ErrorCode::General, 8134, "遇到以零作除数错误。"},
        {"select * from JBStores", ErrorCode::Syntax, 208, "对象名 'JBStores' 无效。"},
        {"select StoreName from JBStore", ErrorCode::Syntax, 207, "列名 'StoreName' 无效。"},
        {"exec P_NoSuchProcedure", ErrorCode::General, 2812, "找不到存储过程 'P_NoSuchProcedure'。"},
        {"selec 1", ErrorCode::Syntax, 0, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        QString message;
        try {
            // No reader is passed, yet the selects among the cases must still be evaluated: 1/0
            // has to fail even when nobody takes the row.
            c->execute(k.sql);
            ADD_FAILURE() << "no error";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), k.code);
            if (k.number)
                EXPECT_EQ(e.nativeError(), k.number);
            EXPECT_EQ(e.column().toStdString(), k.column.toStdString());
            EXPECT_EQ(e.value().toStdString(), k.value.toStdString());
            message = e.message();
        }
        if (!k.message.isEmpty())
            EXPECT_EQ(message.toStdString(), k.message.toStdString());
        // No text of the storage engine: every word the user reads is the server's.
        for (const char* engine : {"constraint failed", "no such", "syntax error", "SQLite", "sqlite"})
            EXPECT_FALSE(message.contains(QLatin1String(engine))) << message.toStdString();
        // The connection's own list holds this one message and nothing from the case before it, so
        // a failing statement replaces the list and does not add to it.
        EXPECT_EQ(c->errors().join('\n').toStdString(), message.toStdString());
    }
    // The tables still hold their one row each; none of the refused inserts or deletes had an
    // effect.
    EXPECT_EQ(scalar(*c, "select count(*) from JBStore").toInt(), 1);
    EXPECT_EQ(scalar(*c, "select count(*) from CKIn").toInt(), 1);
    // A statement that succeeds empties the error list, so callers can read it after a call
    // without clearing it first.
    c->execute("select 1");
    EXPECT_TRUE(c->errors().isEmpty());
}

TEST_F(ConnectionRun, TextComparesWithoutCaseAndTrailingBlanks)
{
    auto c = connect("Acc1");
    // One column with the default comparison and one declared case-sensitive stand side by side,
    // so that the rule is seen to come from the column and not from the connection. The first
    // value is stored with a trailing blank.
    c->execute("Create Table JBUnit(UnitName varchar(20), Password varchar(20) collate Chinese_PRC_CS_AS)");
    c->execute("insert into JBUnit values('ABC ', 'Secret')");
    EXPECT_EQ(scalar(*c, "select count(*) from JBUnit where UnitName='abc'").toInt(), 1);
    EXPECT_EQ(scalar(*c, "select count(*) from JBUnit where UnitName='ABC'").toInt(), 1);
    EXPECT_EQ(scalar(*c, "select count(*) from JBUnit where Password='secret'").toInt(), 0) << "a case-sensitive column";
    EXPECT_EQ(scalar(*c, "select case when 'ABC ' = 'abc' then 1 else 0 end").toInt(), 1) << "literals compare so too";
    // 'ABC ' followed by x is 'ABC x', which is not 'ABCx'. The blank is therefore stored and is
    // passed over only where it ends the text being compared.
    EXPECT_EQ(scalar(*c, "select count(*) from JBUnit where IsNull(UnitName,'')+'x'='ABCx'").toInt(), 0)
        << "the blanks are kept inside the text";
    EXPECT_EQ(scalar(*c, "select count(*) from JBUnit where IsNull(UnitName,'')='abc'").toInt(), 1);
    // Parentheses, a function, a concatenation and an IN list each wrap the column differently.
    // Losing the collation in one of them would let 'secret' match 'Secret'.
    for (const char* condition : {"(Password)='secret'", "IsNull(Password,'')='secret'", "Password+''='secret'",
                                  "IsNull(Password,'') in ('secret')"}) {
        SCOPED_TRACE(condition);
        EXPECT_EQ(scalar(*c, QStringLiteral("select count(*) from JBUnit where ") + condition).toInt(), 0)
            << "an expression of a case-sensitive column keeps its collation";
    }
    // The counterpart to the zeros above: with the right case the wrapped column does match, so
    // those zeros come from the case and not from an expression that finds nothing.
    EXPECT_EQ(scalar(*c, "select count(*) from JBUnit where IsNull(Password,'')='Secret'").toInt(), 1);
    // The sub-select filters on the case-sensitive column but returns the other one, and 'ABC '
    // equals 'abc' by the rules of the column returned.
    EXPECT_EQ(scalar(*c, "select count(*) from JBUnit where IsNull((select UnitName from JBUnit where Password='Secret'),'')='abc'").toInt(), 1)
        << "a sub-select compares by the column it gives";
}

TEST_F(ConnectionRun, NumericColumnsKeepTheirScaleWhicheverStatementWrites)
{
    auto c = connect("Acc1");
    // Four kinds of number in one row: two fixed places, money with four, a float that is not
    // rounded and an integer.
    c->execute("Create Table Price(ID int identity(1,1) primary key, P numeric(18,2), M money, F float, Q int)");
    db::Parameters params;
    // One parameter goes to three columns, so the rounding has to be done for each column: 2.3456
    // is stored as 2.35 in P and unchanged in M and F.
    params.set("p", 2.3456);
    c->execute("insert into Price(P, M, F, Q) values(:p, :p, :p, 7)", &params);
    Rows r = query(*c, "select P, M, F from Price");
    EXPECT_DOUBLE_EQ(r.rows[0][0].toDouble(), 2.35);
    EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), 2.3456);
    EXPECT_DOUBLE_EQ(r.rows[0][2].toDouble(), 2.3456);
    // The calculation starts from the stored 2.35, and 2.35 / 3 = 0.7833 is rounded again to 0.78.
    // M gets 1.2346 from 1.234567.
    c->execute("update Price set P = P / 3, M = 1.234567");
    r = query(*c, "select P, M from Price");
    EXPECT_DOUBLE_EQ(r.rows[0][0].toDouble(), 0.78);
    EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), 1.2346);
    // A write that names another column must leave P as it is.
    c->execute("update Price set Q = 8");
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from Price").toDouble(), 0.78);

    c->execute("update Price set P='1.234'");
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from Price").toDouble(), 1.23) << "text that is a number";
    // The comma in '1,5' is not taken as a decimal point. After both refusals P is still 1.23 and
    // the table still has one row.
    for (const char* bad : {"update Price set P='abc'", "insert into Price(P) values('1,5')"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf([&] { c->execute(bad); }), ErrorCode::General) << "text that is no number is refused";
    }
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from Price").toDouble(), 1.23);
    EXPECT_EQ(scalar(*c, "select count(*) from Price").toInt(), 1);
    c->execute("update Price set P=0.78");

    // Rows written under the old type are brought into the new one: the float 2.3456 becomes 2.3.
    c->execute("alter table Price alter Column F numeric(18,1)");
    EXPECT_DOUBLE_EQ(scalar(*c, "select F from Price").toDouble(), 2.3) << "existing rows are rounded";
    // Rounding may carry over the point: 9.96 at one place is 10.0. The row has ID 2, so the
    // insert refused earlier used up no identity number.
    c->execute("insert into Price(F) values(9.96)");
    EXPECT_DOUBLE_EQ(scalar(*c, "select F from Price where ID=2").toDouble(), 10.0);
    c->execute("alter table Price alter Column P numeric(18,4)");
    c->execute("update Price set P=1.23456");
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from Price where ID=1").toDouble(), 1.2346);

    // P was declared with scale 2 and altered to 4. The catalogue must report the present scale,
    // not the one the table was created with.
    EXPECT_EQ(scalar(*c, "Select top 1 b.xscale from sysobjects a Left Join SysColumns b On a.id=b.id "
                         "where a.Name='Price' and b.name='P' and b.xusertype='108' ").toInt(), 4)
        << "SysColumns reads the catalogue";

    c->execute("alter table Price add Extra numeric(18,3)");
    c->execute("update Price set Extra=0.12345");
    EXPECT_DOUBLE_EQ(scalar(*c, "select Extra from Price where ID=1").toDouble(), 0.123);

    c->execute("alter table Price drop column M");   // a column the rounding names
    // With M gone, writes to the remaining columns must no longer refer to it. They still round by
    // their own scales: 0.98765 to 0.988 and 0.123456 to 0.1235.
    c->execute("update Price set Extra=0.98765, P=0.123456");
    EXPECT_DOUBLE_EQ(scalar(*c, "select Extra from Price where ID=1").toDouble(), 0.988);
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from Price where ID=1").toDouble(), 0.1235);
    EXPECT_EQ(errorOf([&] { c->execute("select M from Price"); }), ErrorCode::Syntax);
}

// Every way a statement writes a column stores the column's form: 1.23456
// into numeric(18,2) reads back 1.23, and text that is no number fails.
TEST_F(ConnectionRun, EveryWritePathStoresTheColumnsForm)
{
    auto c = connect("Acc1");
    // The default of P has more places than the column keeps, so the inserts that leave P out also
    // have something to round. Code defaults to 'x' because the check reads the row by that value.
    c->execute("Create Table Fee(Code varchar(10) default 'x', P numeric(18,2) default 1.23456, D datetime)");
    c->execute("Create Table Src(Code varchar(10), V float, T varchar(20))");
    // Row a holds the same number as a float and as text for the writes that must succeed; row b
    // holds the text that is no number for those that must fail.
    c->execute("insert into Src(Code, V, T) values('a', 1.23456, '1.23456'), ('b', 9, 'abc')");
    db::Parameters params;
    params.set("v", 1.23456);
    params.set("t", QStringLiteral("1.23456"));
    // With rowFirst a row with P = 0 is put there for an update to change. The inserts start from
    // an empty table, so the row that is read is their own.
    struct Case { const char* write; bool rowFirst; };
    const std::vector<Case> cases = {
        {"insert into Fee(Code, P) values('x', 1.23456)", false},
        {"insert into Fee(Code, P) values('x', :v)", false},
        {"insert into Fee(Code, P) values('x', :t)", false},
        {"insert into Fee values('x', 1.23456, NULL)", false},
        {"insert into Fee(P, Code) values(2, 'y'), (1.23456, 'x')", false},
        {"insert into Fee(Code, P) values('x', 1.234 + 0.00056)", false},
        {"insert into Fee(Code, P) values('x', (select V from Src where Code='a'))", false},
        {"insert into Fee(Code, P) select 'x', V from Src where Code='a'", false},
        {"insert into Fee(Code, P) select 'x', T from Src where Code='a'", false},
        {"insert into Fee(Code) values('x')", false},
        {"insert into Fee default values", false},
        {"update Fee set P = 1.23456", true},
        {"update Fee set P = :v where Code='x'", true},
        {"update Fee set P = (select T from Src where Code='a')", true},
        {"update Fee set P = Src.V from Fee, Src where Src.Code='a'", true},
        {"update f set P = s.V from Src s inner join Fee f on f.Code='x' where s.Code='a'", true},
        {"update Fee set P = s.V from Fee left join Src s on s.Code='a'", true},
        {"update f set P = d.V from Fee f inner join (select V from Src where Code='a') d on 1=1", true},
        {"update f set P = d.V from (select max(V) as V from Src where Code='a') d, Fee f", true},
    };
    // Every case must end at the same 1.23. The updates name their target by table or by alias,
    // before or after the source, and take the value from a plain table, a left join or a derived
    // table, since each shape has to lead to the column's form.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.write);
        c->execute("delete from Fee");
        if (k.rowFirst)
            c->execute("insert into Fee(Code, P) values('x', 0)");
        // All cases get the same parameters, though many name none of them; parameters that a text
        // does not use are not an error.
        c->execute(k.write, &params);
        EXPECT_DOUBLE_EQ(scalar(*c, "select P from Fee where Code='x'").toDouble(), 1.23);
    }
    // a parameter in the form of one column it is written to but not of another
    params.set("w", 1.25);
    // 1.25 already has the two places of P and is stored as it is.
    c->execute("insert into Fee(Code, P) values('w', :w)", &params);
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from Fee where Code='w'").toDouble(), 1.25);
    c->execute("Create Table Two(A numeric(18,2), B numeric(18,1), C float)");
    // The same parameter fits A and C but not B, which keeps one place and gets 1.3. Rounding the
    // parameter once for the whole statement would spoil it for the other columns.
    c->execute("insert into Two(A, B, C) values(:w, :w, :w)", &params);
    // The column that has to round now comes first, so a value rounded for B and carried on would
    // show up in A as 1.3.
    c->execute("update Two set B = :w, A = :w", &params);
    Rows two = query(*c, "select A, B, C from Two");
    EXPECT_DOUBLE_EQ(two.rows[0][0].toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(two.rows[0][1].toDouble(), 1.3);
    EXPECT_DOUBLE_EQ(two.rows[0][2].toDouble(), 1.25);
    // the same text once more after another connection changed the column's scale
    const QString write = QStringLiteral("update Two set B = :v");
    c->execute(write, &params);
    auto other = connect("Acc1");
    EXPECT_DOUBLE_EQ(scalar(*other, "select B from Two").toDouble(), 1.2);
    // The scale changes through another connection, while c runs a text it has run before. With
    // one place 1.23456 was stored as 1.2, with three it must be 1.235; a statement kept with its
    // old rounding would write 1.2 again.
    other->execute("alter table Two alter column B numeric(18,3)");
    c->execute(write, &params);
    EXPECT_DOUBLE_EQ(scalar(*c, "select B from Two").toDouble(), 1.235);
    // tables made earlier in the same batch, by SELECT INTO and by CREATE TABLE
    c->execute("select Code, P into #F from Fee where 1=0 insert into #F(Code, P) values('x', 1.23456)");
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from #F").toDouble(), 1.23);
    // Money passes through two tables here: 1.234567 is stored as 1.2346 in Fresh and copied to
    // #M, where 2.345678 then becomes 2.3457. The maximum picks the later one.
    c->execute("Create Table Fresh(Code varchar(10) primary key, P numeric(18,2), M money) "
               "insert into Fresh values('x', 1.23456, 1.234567) "
               "select M into #M from Fresh insert into #M(M) values(2.345678)");
    Rows fresh = query(*c, "select P, M from Fresh");
    EXPECT_DOUBLE_EQ(fresh.rows[0][0].toDouble(), 1.23);
    EXPECT_DOUBLE_EQ(fresh.rows[0][1].toDouble(), 1.2346);
    EXPECT_DOUBLE_EQ(scalar(*c, "select max(M) from #M").toDouble(), 2.3457) << "money keeps four places";

    c->execute("delete from Fee");
    // A known row with P = 0 that the bad statements could change or add to. Both checks after the
    // loop rest on it.
    c->execute("insert into Fee(Code, P) values('x', 0)");
    // 'a' + 'bc' makes the bad text while the statement runs, and two of the cases read it from a
    // table, so looking at the literals alone would not catch them.
    for (const char* bad : {"insert into Fee(Code, P) values('y', 'abc')", "insert into Fee(Code, P) values('y', 'a' + 'bc')",
                            "insert into Fee(Code, P) select 'y', T from Src where Code='b'", "update Fee set P = 'abc'",
                            "update Fee set P = s.T from Fee left join Src s on s.Code='b'"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf([&] { c->execute(bad); }), ErrorCode::General) << "text that is no number is refused";
    }
    EXPECT_EQ(scalar(*c, "select count(*) from Fee").toInt(), 1);
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from Fee").toDouble(), 0);

    // a value SQLite stored as given (written past the layer) is stored
    // in the form of the table SELECT INTO makes
    sqlite3_exec(c->handle(), "UPDATE Fee SET P=1.23456, D='2024/3/5'", nullptr, nullptr, nullptr);
    c->execute("select Code, P, D into #Copy from Fee");
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from #Copy").toDouble(), 1.23);
    EXPECT_EQ(scalar(*c, "select D from #Copy").toString(), "2024-03-05");
}

// Columns added with a default give the rows there the default's stored form.
// Values the server refuses fail on every write path as they fail there:
// numbers beyond a numeric column's precision (infinity and NaN too) with
// the arithmetic overflow (8115), text that is no number into an integer
// (245), text longer than its column (8152); and the same in Convert and
// Cast. Nothing of a failed statement is stored.
TEST_F(ConnectionRun, ValuesTheServerRefusesFailEveryWritePath)
{
    auto c = connect("Acc1");
    // A numeric(p,s) has p - s digits before the point: 14 for Q and 16 for A. The text columns
    // hold 5, 3 and 4 characters. The cases below go just past these limits or far beyond them.
    c->execute("Create Table Line(K int identity primary key, Code varchar(5), Q numeric(18,4), A numeric(18,2), "
               "N int, M money, C char(3), Memo nvarchar(4))");
    c->execute("Create Table Src(Code varchar(20), V float, T varchar(20))");
    c->execute("insert into Src values('big', 1e20, 'abc'), ('long', 1, 'abcdefgh')");
    // The value is chosen for the later Q * Q: 100000000 fits Q, but its square is 1e16, which has
    // 17 digits before the point and is one too many for A.
    c->execute("insert into Line(Code, Q, A) values('row', 100000000, 0)");
    db::Parameters params;
    // 1e15 has 16 digits before the point where Q takes 14; the value named ok below has exactly
    // 14 and is used for the limit that must pass.
    params.set("big", 1e15);
    params.set("inf", std::numeric_limits<double>::infinity());
    params.set("nan", std::numeric_limits<double>::quiet_NaN());
    params.set("abc", QStringLiteral("abc"));
    params.set("long", QStringLiteral("abcdef"));
    params.set("ok", 99999999999999.98);
    // Each kind of refusal comes in by several ways: as a literal, a parameter, a calculation, a
    // select and an update. 1e308 * 10 leaves the range of a double and becomes infinity, which
    // must fail as an overflow too. Convert and Cast are refused without a table being involved.
    const struct {
        const char* statement;
        int error;
    } cases[] = {
        {"insert into Line(Code, Q) values('x', 1e308)", 8115},
        {"insert into Line(Code, Q) values('x', 123456789012345678901)", 8115},
        {"insert into Line(Code, Q) values('x', -100000000000000)", 8115},
        {"insert into Line(Code, Q) values('x', :big)", 8115},
        {"insert into Line(Code, Q) values('x', :inf)", 8115},
        {"insert into Line(Code, Q) values('x', :nan)", 8115},
        {"insert into Line(Code, Q) values('x', 1e308 * 10)", 8115},
        {"insert into Line(Code, M) values('x', 1e16)", 8115},
        {"insert into Line(Code, Q) select Code, V from Src where Code='big'", 8115},
        {"update Line set A = Q * Q", 8115},
        {"update Line set Q = :inf where Code='row'", 8115},
        {"update Line set Q = :nan", 8115},
        {"select Convert(numeric(18,2), 1e308)", 8115},
        {"select Cast(100000000000000000 as numeric(18,2))", 8115},
        {"select Cast(:inf as numeric(18,4))", 8115},
        {"select Convert(money, 1e20)", 8115},
        {"select Cast(1e308 * 10 as decimal(10,2))", 8115},
        {"insert into Line(Code, N) values('x', 'abc')", 245},
        {"insert into Line(Code, N) values('x', :abc)", 245},
        {"update Line set N = 'x1'", 245},
        {"insert into Line(Code, N) select 'x', T from Src where Code='big'", 245},
        {"insert into Line(Code) values('abcdef')", 8152},
        {"insert into Line(Code) values(:long)", 8152},
        {"update Line set Code = Code + 'xxxxx'", 8152},
        {"insert into Line(Code) select T from Src where Code='long'", 8152},
        {"insert into Line(Code, C) values('x', 'abcd')", 8152},
        {"insert into Line(Code, Memo) values('x', N'一二三四五')", 8152},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.statement);
        try {
            c->execute(QString::fromUtf8(k.statement), &params);
            ADD_FAILURE() << "ran";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.nativeError(), k.error) << e.message().toStdString();
        }
    }
    // The starting row is alone and unchanged. Some of the refused updates have no Where, so a
    // partly applied one would be seen here.
    EXPECT_EQ(scalar(*c, "select count(*) from Line").toInt(), 1) << "no refused row stored";
    EXPECT_DOUBLE_EQ(scalar(*c, "select Q from Line").toDouble(), 100000000);
    EXPECT_TRUE(scalar(*c, "select N from Line").isNull());

    // At the limits, and blanks beyond the length, which the server drops.
    c->execute("delete from Line");
    // Values at the edge that must be accepted: 14 digits before the point for Q, 16 for A, the
    // text '12' for an integer, and texts whose excess is blanks. 'ab  ' is cut to the three
    // characters of C.
    c->execute("insert into Line(Code, Q, A, N, M, C, Memo) values('abcde', :ok, 9999999999999998, '12', "
               "922337203685477.5, 'ab  ', N'一二三四  ')",
               &params);
    // The excess is cut and not trimmed: x with seven blanks keeps four of them, since five
    // characters fit the column.
    c->execute("insert into Line(Code, Q) values('x       ', -99999999999999.98)");
    Rows kept = query(*c, "select Code, Q, A, N, M, C, Memo from Line order by K");
    ASSERT_EQ(kept.rows.size(), 2u);
    EXPECT_EQ(kept.rows[0][0].toString(), "abcde");
    EXPECT_DOUBLE_EQ(kept.rows[0][1].toDouble(), 99999999999999.98);
    EXPECT_EQ(kept.rows[0][3].toInt(), 12);
    EXPECT_EQ(kept.rows[0][5].toString(), "ab ");
    EXPECT_EQ(kept.rows[0][6].toString(), QStringLiteral("一二三四"));
    EXPECT_EQ(kept.rows[1][0].toString(), "x    ");

    // The data sets refuse what the column cannot hold when it is set, with
    // the server's error; what passes is stored through the same forms.
    const struct {
        const char* field;
        db::Value value;
        int error;
    } edits[] = {
        {"Q", db::Value(1e308), 8115},
        {"Q", db::Value(std::numeric_limits<double>::quiet_NaN()), 8115},
        {"A", db::Value(std::numeric_limits<double>::infinity()), 8115},
        {"Memo", db::Value(QString(10000, QLatin1Char('m'))), 8152},
    };
    // Each edit gets a new data set, so a failed one cannot affect the next. The try covers both
    // setting and posting, because it is the server's number that counts and not which of the two
    // calls raises it.
    for (const auto& e : edits) {
        SCOPED_TRACE(e.field);
        db::DataSet set(c.get());
        set.setCommandText("select * from Line order by K");
        set.open();
        try {
            // The rows are ordered by K, so the first record is the one with Code abcde; its Q is
            // read again after the loop to show that it did not change.
            set.fieldByName(e.field).setValue(e.value);
            set.post();
            ADD_FAILURE() << "written";
        } catch (const db::Error& error) {
            EXPECT_EQ(error.nativeError(), e.error) << error.message().toStdString();
        }
    }
    EXPECT_DOUBLE_EQ(scalar(*c, "select Q from Line where Code='abcde'").toDouble(), 99999999999999.98);
}

// Text the server cannot hold as given, a NUL or a lone UTF-16 surrogate, is
// refused with a message that says so rather than cut or stored as '?'.
TEST_F(ConnectionRun, TextWithANulOrALoneSurrogateIsRefused)
{
    auto c = connect("Acc1");
    c->execute("Create Table Named(Code int identity primary key, Name nvarchar(40))");
    // A NUL inside the text, a high surrogate followed by a letter, and a low surrogate with
    // nothing before it. The NUL is joined on as a QChar because a C string literal would end at
    // it.
    for (const QString& name : {QString("ab") + QChar(0) + "cd", QString("ab") + QChar(0xD800) + "cd", QString(QChar(0xDC00))}) {
        db::Parameters params;
        params.set("name", name);
        try {
            c->execute("insert into Named(Name) values(:name)", &params);
            ADD_FAILURE() << "stored";
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().startsWith("文本不能保存")) << e.message().toStdString();
        }
        // The same text through a data set: setting the field goes through and it is post() that
        // must refuse, so the new record never reaches the table.
        db::DataSet set(c.get());
        set.setCommandText("select * from Named");
        set.open();
        set.append();
        set.fieldByName("Name").setAsString(name);
        EXPECT_THROW(set.post(), db::Error);
    }
    EXPECT_EQ(scalar(*c, "select count(*) from Named").toInt(), 0);
    db::Parameters kept;
    // The emoji is also made of two surrogates, but they form a proper pair. Refusing surrogates
    // as such would lose it.
    kept.set("name", QStringLiteral("名字😀"));
    c->execute("insert into Named(Name) values(:name)", &kept);
    EXPECT_EQ(scalar(*c, "select Name from Named").toString(), QStringLiteral("名字😀")) << "a pair is one character";
}

TEST_F(ConnectionRun, ColumnsAddedWithADefaultStoreItInTheColumnsForm)
{
    auto c = connect("Acc1");
    c->execute("Create Table Fee(Code varchar(10))");
    c->execute("insert into Fee(Code) values('a'), ('b')");
    // Rows a and b are there before the columns are added and get the default from this statement;
    // row c comes later and gets it from its insert. All three must read 1.23 and 2024-03-05, so
    // the default has to be in stored form on both ways.
    c->execute("alter table Fee add P numeric(18,2) not null default 1.23456, D datetime default '2024/3/5'");
    c->execute("insert into Fee(Code) values('c')");
    Rows r = query(*c, "select P, D from Fee order by Code");
    ASSERT_EQ(r.rows.size(), 3u);
    for (const auto& row : r.rows) {
        EXPECT_DOUBLE_EQ(row[0].toDouble(), 1.23);
        EXPECT_EQ(row[1].toString(), "2024-03-05");
    }
}

// Databases made when the layer rounded through triggers lose them when
// first opened, and their writes are stored as before.
TEST_F(ConnectionRun, AnOlderDatabasesRoundingTriggersGoWhenItIsOpened)
{
    {
        // The inner block lets go of this connection, so that the connect() after it opens a
        // database that already holds the triggers.
        auto c = connect("Acc1");
        c->execute("Create Table Fee(ID int identity(1,1) primary key, P numeric(18,2))");
        // Written straight to the SQLite handle, past the layer, to put the database into its
        // older state. The third trigger has no rounding name and is there to show that the others
        // are not found by being triggers alone.
        ASSERT_EQ(sqlite3_exec(c->handle(),
                               "CREATE TRIGGER __round_Fee_ins AFTER INSERT ON Fee BEGIN "
                               "UPDATE Fee SET P=round(P,2) WHERE rowid=NEW.rowid; END;"
                               "CREATE TRIGGER __round_Fee_upd AFTER UPDATE OF P ON Fee BEGIN "
                               "UPDATE Fee SET P=round(P,2) WHERE rowid=NEW.rowid AND P IS NOT round(P,2); END;"
                               "CREATE TRIGGER Keep AFTER DELETE ON Fee BEGIN SELECT 1; END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    auto c = connect("Acc1");
    sqlite3_stmt* st = nullptr;
    // The names of all triggers come back joined in one row, so "Keep" alone proves two things:
    // both rounding triggers are gone and the unrelated one is not.
    ASSERT_EQ(sqlite3_prepare_v2(c->handle(), "SELECT group_concat(name) FROM sqlite_master WHERE type='trigger'", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "Keep") << "a trigger of another name stays";
    sqlite3_finalize(st);
    // The two writes show that each is rounded without the triggers. 1.23 + 0.00456 = 1.23456
    // gives 1.23; had the insert kept 1.23456, the sum 1.23912 would be rounded to 1.24.
    c->execute("insert into Fee(P) values(1.23456)");
    c->execute("update Fee set P = P + 0.00456");
    EXPECT_DOUBLE_EQ(scalar(*c, "select P from Fee").toDouble(), 1.23);
}

TEST_F(ConnectionRun, DateColumnsHoldCanonicalTextWhicheverStatementWrites)
{
    auto c = connect("Acc1");
    c->execute("Create Table Stamp(ID int identity(1,1) primary key, D datetime, Day date, Note varchar(20))");
    struct Case { const char* written; const char* stored; };
    // A time of midnight is dropped, so a day has one stored text however it was written. Other
    // times are filled up to seconds, and a fraction to three digits.
    const std::vector<Case> cases = {
        {"2024/3/5", "2024-03-05"},
        {"2024-3-5 00:00:00", "2024-03-05"},
        {"20240305", "2024-03-05"},
        {"2024.03.05 7:08", "2024-03-05 07:08:00"},
        {"2024-03-05 14:07:09.5", "2024-03-05 14:07:09.500"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.written);
        // The %1 stands twice and arg() replaces both, so the datetime and the date column are
        // given the same text.
        c->execute(QString("insert into Stamp(D, Day) values('%1', '%1')").arg(k.written));
        const std::int64_t id = c->lastInsertRowId();
        Rows r = query(*c, QString("select D, Day from Stamp where ID=%1").arg(id));
        EXPECT_EQ(r.rows[0][0].toString(), k.stored);
        EXPECT_EQ(r.rows[0][1].toString(), "2024-03-05") << "a date column keeps the day";
        // D is cleared first, so what is read after the update was written by the update and is
        // not left over from the insert.
        c->execute(QString("update Stamp set D=NULL where ID=%1").arg(id));
        c->execute(QString("update Stamp set D='%1' where ID=%2").arg(k.written).arg(id));
        EXPECT_EQ(scalar(*c, QString("select D from Stamp where ID=%1").arg(id)).toString(), k.stored) << "update";
    }
    // Three of the five cases are the plain day; the other two carry a time and do not equal it.
    EXPECT_EQ(scalar(*c, "select count(*) from Stamp where D='2024-03-05'").toInt(), 3);

    db::Parameters params;   // the parameter path writes the same text
    params["D"].value = db::Value("2024/3/5");
    params["D"].type = db::FieldType::DateTime;
    c->execute("insert into Stamp(D) values(:D)", &params);
    // The same value once more without a declared type. The text must then take its form from the
    // column, as it does for a literal; the two inserts raise the count from 3 to 5.
    params["D"].type = db::FieldType::Unknown;
    c->execute("insert into Stamp(D) values(:D)", &params);
    EXPECT_EQ(scalar(*c, "select count(*) from Stamp where D='2024-03-05'").toInt(), 5);

    const int rows = scalar(*c, "select count(*) from Stamp").toInt();
    // A day that February does not have, a word, and a month of 31. The update has no Where, so a
    // failure half-way would show in the count checked after the loop.
    for (const QString bad : {"insert into Stamp(D) values('2024-02-30')", "insert into Stamp(D, Note) values('soon', 'x')",
                              "update Stamp set D='31/31/2024'", "insert into Stamp(Day) values('x')"}) {
        SCOPED_TRACE(bad.toStdString());
        try {
            c->execute(bad);
            ADD_FAILURE() << "stored a value that is no date";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::General);
            EXPECT_EQ(e.message(), "从字符串转换日期和/或时间时，转换失败。");
        }
    }
    // A parameter declared as a date is refused in the same way and not stored as the text it was
    // given.
    params["D"].value = db::Value("soon");
    params["D"].type = db::FieldType::DateTime;
    EXPECT_EQ(errorOf([&] { c->execute("insert into Stamp(D) values(:D)", &params); }), ErrorCode::General);
    EXPECT_EQ(scalar(*c, "select count(*) from Stamp").toInt(), rows);
    EXPECT_EQ(scalar(*c, "select count(*) from Stamp where D='2024-03-05'").toInt(), 5) << "a failed update changes no row";

    c->execute("Create Table Loose(V varchar(30))");
    // The column is still plain text here, so the slashes are stored. The change of type below
    // must rewrite this row and accept the NULL beside it.
    c->execute("insert into Loose values('2024/3/5'),(NULL)");
    c->execute("alter table Loose alter Column V datetime");
    EXPECT_EQ(scalar(*c, "select count(*) from Loose where V='2024-03-05'").toInt(), 1) << "existing rows take the canonical text";
    c->execute("insert into Loose values('2024/3/6')");
    EXPECT_EQ(scalar(*c, "select count(*) from Loose where V='2024-03-06'").toInt(), 1);
}

TEST_F(ConnectionRun, CreateTableKeepsIdentityDefaultsAndTheCatalogue)
{
    auto c = connect("Acc1");
    // Written as a generated server script would be, with brackets, CLUSTERED and ON [PRIMARY].
    // These parts must be accepted, while the identity, the defaults and the key have to take
    // effect.
    c->execute("CREATE TABLE [dbo].[XTLog] ([ID] [int] IDENTITY (1, 1) NOT NULL, [UserNo] varchar(10) NOT NULL, "
               "[LogTime] [datetime] NULL DEFAULT (getdate()), Qty numeric(18,3) default 0, Flag bit, "
               "CONSTRAINT [PK_XTLog] PRIMARY KEY CLUSTERED ([ID]) ON [PRIMARY])");
    c->execute("insert into XTLog(UserNo) values('u1')");
    c->execute("insert into XTLog(UserNo) values('u2')");
    EXPECT_EQ(c->lastInsertRowId(), 2);
    Rows r = query(*c, "select ID, UserNo, LogTime, Qty, Flag from XTLog order by ID");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[1][0].toInt(), 2);
    EXPECT_EQ(r.rows[0][2].toString(), "2024-03-15 09:30:00") << "getdate() is the pinned server clock";
    ASSERT_EQ(r.columns.size(), 5u);
    EXPECT_EQ(r.columns[0].table, "XTLog");
    // The database is reported under the name SQLite gives the main file of a connection, not as
    // Acc1.
    EXPECT_EQ(r.columns[0].database, "main");
    EXPECT_TRUE(r.columns[0].primaryKey);
    EXPECT_TRUE(r.columns[0].autoIncrement);
    EXPECT_EQ(r.columns[1].type, db::FieldType::String);
    EXPECT_EQ(r.columns[1].size, 10);
    EXPECT_FALSE(r.columns[1].nullable);
    EXPECT_EQ(r.columns[2].type, db::FieldType::DateTime);
    EXPECT_EQ(r.columns[3].declaredType, "numeric");
    EXPECT_EQ(r.columns[3].scale, 3);
    EXPECT_EQ(r.columns[4].type, db::FieldType::Boolean);

    EXPECT_EQ(errorOf([&] { c->execute("insert into XTLog(UserNo) values(NULL)"); }), ErrorCode::General);
    // The first column is fine and the second has a type that does not exist; the whole statement
    // must fail, with no table of one column left over.
    EXPECT_EQ(errorOf([&] { c->execute("create table Bad(A varchar(10), A2 foo)"); }), ErrorCode::Syntax);
    EXPECT_EQ(errorOf([&] { c->execute("select * from Bad"); }), ErrorCode::Syntax) << "a failed CREATE leaves nothing";
    // The refusal must say which kind of statement is not taken, so the text of the message is
    // checked as well as its code.
    try {
        c->execute("alter table XTLog add constraint FK_XTLog_User foreign key (UserNo) references XTUser(UserNo)");
        ADD_FAILURE() << "a constraint added afterwards was accepted";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Syntax);
        EXPECT_TRUE(e.message().contains("ALTER TABLE ... ADD CONSTRAINT")) << e.message().toStdString();
    }
}

// A temp table dropped and made again by SELECT INTO with other columns is
// not typed by the columns it had before.
TEST_F(ConnectionRun, ATempTableMadeAgainWithOtherColumnsIsNotTypedByTheOldOnes)
{
    auto c = connect("Acc1");
    c->execute("Create Table #T(A int, D datetime)");
    c->execute("insert into #T values(5, '2024-03-01')");
    // One text is used for both tables. With D a datetime, the literal is read as a date and finds
    // the stored 2024-03-01.
    const QString count = "select count(*) from #T where D='2024/3/1'";
    EXPECT_EQ(scalar(*c, count).toInt(), 1);
    c->execute("drop table #T");
    db::Parameters p;
    p.set("p", db::Value(QStringLiteral("2024/3/1")));
    // D is now made from a text parameter and holds 2024/3/1 as written. If the old datetime type
    // were still applied, the literal would become 2024-03-01 and the count would fall to 0.
    c->execute("select 'x' as A, :p as D into #T", &p);
    EXPECT_EQ(scalar(*c, count).toInt(), 1) << "D holds text now";
    Rows r = query(*c, "select A from #T");
    ASSERT_EQ(r.columns.size(), 1u);
    // A was an integer in the dropped table and holds 'x' now, so the description given to readers
    // must have changed too.
    EXPECT_NE(r.columns[0].type, db::FieldType::Integer);
}

TEST_F(ConnectionRun, ParametersBindAsTypedValues)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(Name varchar(30), D datetime, N int)");
    db::Parameters params;
    // The quote, the semicolon and the comment mark must arrive as plain characters. Pasted into
    // the statement, this value would end the literal.
    params.set("Name", "O'Brien; drop table T --");
    params["D"].value = db::Value("2024/3/5");
    params["D"].type = db::FieldType::DateTime;
    // The name is set with a trailing blank and in upper case, while the text says :n. Names are
    // matched without regard to either.
    params.set("N ", 42);
    c->execute("insert into T values(:Name, :D, :n)", &params);
    Rows r = query(*c, "select Name, D, N from T");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toString(), "O'Brien; drop table T --");
    EXPECT_EQ(r.rows[0][1].toString(), "2024-03-05");
    EXPECT_EQ(r.rows[0][2].toInt(), 42);
    // A parameter that the text names and the list lacks is an error, not a NULL.
    db::Parameters none;
    EXPECT_EQ(errorOf([&] { c->execute("select * from T where N=:Missing", &none); }), ErrorCode::BadArgument);
}

// A text run again and again keeps its statement and where its parameters
// are: each run still binds what it is given (the names in another order, a
// name changed in place, a shorter text after a longer one, a value out of
// its column's form after one in it), and the statement is found again
// after the cache let it go and while an outer run of it still reads.
TEST_F(ConnectionRun, ARepeatedTextBindsWhatEachRunGives)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(Code varchar(10), Q numeric(18,2), N int)");
    c->execute("Create Table U(Code varchar(10), N int)");
    const QString insert = QStringLiteral("insert into T(Code, Q, N) values(:Code, :Q, :N)");
    // Two statements share :N, so its place has to be kept for each of them. One run adds two rows
    // to U, the code and an 'x'; five runs make the 10 counted below.
    const QString both = QStringLiteral("insert into U(Code, N) values(:Code, :N) insert into U(Code, N) values('x', :N)");
    db::Parameters inOrder;
    const auto run = [&](db::Parameters& params, const db::Value& code, const db::Value& q, int n) {
        params.set("Code", code);
        params.set("Q", q);
        params.set("N", n);
        c->execute(insert, &params);
        c->execute(both, &params);
    };
    // The long code comes before the short one, so leftovers of a longer value would show. 1.5
    // fits the column as it is and 1.23456 does not, so a decision made on the first value may not
    // be kept for the second.
    run(inOrder, "long-code", 1.5, 1);
    run(inOrder, "b", 1.23456, 2);
    db::Parameters reordered;
    // The same names in lower case and in reverse order. Positions remembered from the first list
    // would put the number into Code.
    reordered.set("n", 0);
    reordered.set("q", 0);
    reordered.set("code", db::Value());
    run(reordered, "c", 2.5, 3);
    // The list keeps its size and its values while one name changes. The text still asks for
    // :Code, so the run must fail and not take the value at the old position.
    inOrder.items()[0].name = QStringLiteral("Other");
    EXPECT_EQ(errorOf([&] { c->execute(insert, &inOrder); }), ErrorCode::BadArgument);
    inOrder.items()[0].name = QStringLiteral("Code");
    run(inOrder, "d", 4.999, 4);
    // Three hundred different texts push the earlier statements out of the cache; the run after
    // them has to prepare its text anew and write the same way.
    for (int i = 0; i < 300; ++i)
        c->execute(QStringLiteral("select %1 from T where N = :N").arg(i), &inOrder);
    run(inOrder, "e", 5, 5);
    using Table = std::vector<std::vector<db::Value>>;
    EXPECT_EQ(query(*c, "select Code, Q, N from T order by N").rows,
              (Table{{"long-code", 1.5, 1}, {"b", 1.23, 2}, {"c", 2.5, 3}, {"d", 5.0, 4}, {"e", 5.0, 5}}));
    EXPECT_EQ(query(*c, "select Code from U where N = 3 order by Code").rows, (Table{{"c"}, {"x"}}));
    EXPECT_EQ(scalar(*c, "select count(*) from U").toInt(), 10);

    const QString from = QStringLiteral("select N from T where N >= :N order by N");
    db::Parameters outerParams;
    outerParams.set("N", 4);
    std::vector<std::int64_t> outer;
    std::vector<std::size_t> inner;
    // The reader runs the very text that is calling it, with another value. If the inner run took
    // over the outer statement, the outer one would lose its place: it must still deliver 4 and 5,
    // while each inner run finds the one row from 5 up.
    db::RowReader reader([&](const db::Row& row) {
        outer.push_back(row.values()[0].toInt());
        db::Parameters last;
        last.set("N", 5);
        inner.push_back(query(*c, from, &last).rows.size());
    });
    c->execute(from, &outerParams, &reader);
    EXPECT_EQ(outer, (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(inner, (std::vector<std::size_t>{1, 1}));
}

// Text of every width reaches the column as written: Chinese, letters
// beyond ASCII, characters outside the BMP (surrogate pairs), and values
// that fill or pass the statement's buffer for short text, three to a row.
TEST_F(ConnectionRun, TextOfEveryWidthIsStoredAsWritten)
{
    auto c = connect("Acc1");
    c->execute("Create Table W(A nvarchar(1000), B nvarchar(1000), C nvarchar(1000))");
    // U+20000 lies outside the BMP: two UTF-16 units in a QString and four bytes in UTF-8.
    const QString pair = QString::fromUcs4(U"\U00020000");
    // Length in characters and in bytes differ: 170 times U+4E2D is 510 bytes in UTF-8. Two such
    // values stand side by side in one row, followed by a short one, so a value that overran its
    // place would damage a neighbour.
    const std::vector<std::array<QString, 3>> rows = {
        {QStringLiteral("法兰盘"), QStringLiteral("ÄPFEL"), pair + QStringLiteral("x") + pair},
        {QString(170, QChar(0x4E2D)), QString(170, QChar(0x4E2D)), QStringLiteral("end")},
        {QString(600, QLatin1Char('a')), QString(), QStringLiteral("a\u00E9\u4E2D") + pair},
    };
    db::Parameters params;
    for (const auto& row : rows) {
        params.set("A", row[0]);
        params.set("B", row[1]);
        params.set("C", row[2]);
        c->execute("insert into W(A, B, C) values(:A, :B, :C)", &params);
    }
    const Rows stored = query(*c, "select A, B, C from W");
    ASSERT_EQ(stored.rows.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(stored.rows[r][k].toString(), rows[r][k]) << r << "," << k;
    // The parameters still hold the last row, so this finds the text of 600 letters by comparison,
    // as a parameter and not only as a stored value.
    EXPECT_EQ(scalar(*c, "select count(*) from W where A = :A", &params).toInt(), 1);
}

// A text run for each row writes every row as execute() writes it: values
// in their columns' stored form whether they are in it already or not, a
// value the server refuses failing at its row with the message execute()
// gives, a text of two statements, and the new form of a column another
// connection changed between two rows.
TEST_F(ConnectionRun, ATextRunForEachRowWritesEachRowAsExecuteDoes)
{
    auto c = connect("Acc1");
    // Two tables of the same form: one is filled by executeEach and the other by execute, so the
    // results can be compared as a whole.
    for (const char* table : {"Each", "Single"})
        c->execute(QStringLiteral("Create Table %1(Code varchar(5), Q numeric(18,2), N int, D datetime)").arg(table));
    // Row a is in stored form already, row b is in it for none of its last three values, row c is
    // NULL throughout and row d gives a number as text. Forms must be judged row by row, not once
    // for the run.
    const std::vector<std::vector<db::Value>> rows = {
        {"a", 1.5, 1, "2024-03-05"},
        {"b", 1.23456, QStringLiteral("7"), "2024/3/5"},
        {"c", db::Value(), db::Value(), db::Value()},
        {"d", QStringLiteral("2.345"), 3, "2024-03-05 10:20:30"},
    };
    const QString names[] = {"Code", "Q", "N", "D"};
    db::Parameters params;
    for (const QString& name : names)
        params.set(name, db::Value());
    params["D"].type = db::FieldType::DateTime;
    // Values go in by position, so the names above must be in the same order as the values of a
    // row.
    const auto setRow = [&](const std::vector<db::Value>& row) {
        for (std::size_t k = 0; k < row.size(); ++k)
            params.items()[k].value = row[k];
    };
    const QString insert = QStringLiteral("insert into %1(Code, Q, N, D) values(:Code, :Q, :N, :D)");
    std::size_t next = 0;
    // The callback returns false when the rows are used up, and the number returned is that of the
    // rows run.
    EXPECT_EQ(c->executeEach(insert.arg("Each"), params, [&] {
        if (next == rows.size())
            return false;
        setRow(rows[next++]);
        return true;
    }), 4);
    for (const auto& row : rows) {
        setRow(row);
        c->execute(insert.arg("Single"), &params);
    }
    const Rows each = query(*c, "select Code, Q, N, D from Each order by Code");
    EXPECT_EQ(each.rows, query(*c, "select Code, Q, N, D from Single order by Code").rows);
    ASSERT_EQ(each.rows.size(), 4u);
    EXPECT_DOUBLE_EQ(each.rows[1][1].toDouble(), 1.23);
    EXPECT_EQ(each.rows[1][3].toString(), "2024-03-05");

    // A refused value fails its row as execute() fails it; the rows before
    // it are written (no transaction), those after it are not run.
    c->execute("delete from Each");
    // "toolong" has seven letters for a column of five. It stands in the middle, so one row shows
    // what was done before the failure and one what was not done after it.
    const std::vector<std::vector<db::Value>> refused = {{"e", 1, 1, db::Value()}, {"toolong", 1, 1, db::Value()},
                                                         {"f", 1, 1, db::Value()}};
    next = 0;
    QString eachMessage;
    try {
        c->executeEach(insert.arg("Each"), params, [&] {
            if (next == refused.size())
                return false;
            setRow(refused[next++]);
            return true;
        });
    } catch (const db::Error& e) {
        eachMessage = e.message();
    }
    // The callback was asked twice, for e and for toolong; the third row was not fetched.
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(c->errors(), QStringList{eachMessage});
    QString singleMessage;
    try {
        // The parameters still hold the refused row, because the callback filled this same object.
        // execute() therefore meets the same value and must give the same message.
        c->execute(insert.arg("Single"), &params);
    } catch (const db::Error& e) {
        singleMessage = e.message();
    }
    EXPECT_FALSE(eachMessage.isEmpty());
    EXPECT_EQ(eachMessage, singleMessage);
    EXPECT_EQ(query(*c, "select Code from Each").rows, (std::vector<std::vector<db::Value>>{{"e"}}));

    // Nothing to run: not even a text that cannot run is looked at.
    EXPECT_EQ(c->executeEach("insert into Missing(X) values(:X)", params, [] { return false; }), 0);
    // A parameter the rows do not give is named.
    next = 0;
    EXPECT_EQ(errorOf([&] {
        c->executeEach("insert into Each(Code) values(:Other)", params, [&] { return next++ == 0; });
    }), ErrorCode::BadArgument);

    // Two statements, and a scale changed by another connection after the
    // second row: the third is written in the new form.
    c->execute("delete from Each");
    c->execute("delete from Single");
    auto other = connect("Acc1");
    next = 0;
    // Before the third row the callback lets the other connection change the scale. 1.23456 is
    // stored as 1.23 twice and then as 1.235, so the column's form has to be looked up again in
    // the middle of a run. The result is 3 and not 6: it counts rows given, not statements.
    EXPECT_EQ(c->executeEach("insert into Each(Code, Q) values(:Code, :Q) insert into Single(Code, Q) values(:Code, :Q)",
                             params, [&] {
                                 if (next == 2)
                                     other->execute("alter table Each alter column Q numeric(18,3)");
                                 if (next == 3)
                                     return false;
                                 setRow({QString::number(next++), 1.23456, 1, db::Value()});
                                 return true;
                             }),
              3);
    EXPECT_EQ(query(*c, "select Q from Each order by Code").rows,
              (std::vector<std::vector<db::Value>>{{1.23}, {1.23}, {1.235}}));
    EXPECT_EQ(scalar(*c, "select count(*) from Single").toInt(), 3);
}

// Two programs writing MSDB in transactions: the one that read MSDB first
// must still be able to write it once the other is done, not fail at once.
TEST_F(ConnectionRun, ATransactionThatReadsMsdbCanStillWriteItWhileAnotherWaits)
{
    auto first = connect("Acc1");
    auto second = connect("Acc2");
    second->setCommandTimeout(1);
    first->beginTrans();
    // Reading MSDB inside a transaction already reserves it for writing, even though no row is
    // found. The second connection can therefore not slip a commit in between, which would make
    // the first one's later write fail.
    EXPECT_EQ(scalar(*first, "select count(*) from MSDB.dbo.AccountInfo where AccountNo='A1'").toInt(), 0);
    second->beginTrans();
    EXPECT_EQ(errorOf([&] { second->execute("insert into MSDB.dbo.AccountInfo(AccountNo) values('B1')"); }), ErrorCode::Timeout)
        << "waits for the first, then gives up";
    second->rollbackTrans();
    EXPECT_NO_THROW(first->execute("insert into MSDB.dbo.AccountInfo(AccountNo) values('A1')"));
    first->commitTrans();

    // With the first transaction over, the same insert goes through, so the time-out came from
    // waiting and not from the statement.
    second->beginTrans();
    EXPECT_NO_THROW(second->execute("insert into MSDB.dbo.AccountInfo(AccountNo) values('B1')"));
    second->commitTrans();
    EXPECT_EQ(scalar(*first, "select count(*) from MSDB.dbo.AccountInfo").toInt(), 2);
}

TEST_F(ConnectionRun, ATransactionTakesMsdbsLockOnlyForStatementsThatNameIt)
{
    auto first = connect("Acc1");
    // The column name contains the letters msdb, and the row inserted below has it as a value.
    // Looking for the word anywhere in the text would take the lock for nothing.
    first->execute("Create Table Notes(Memo varchar(20), MsdbNo int)");
    auto second = connect("Acc2");
    second->setCommandTimeout(1);
    first->beginTrans();
    // "msdb" as a text and in a column name reaches no other database
    first->execute("insert into Notes(Memo, MsdbNo) values('msdb', 1)");
    EXPECT_NO_THROW(second->execute("insert into MSDB.dbo.AccountInfo(AccountNo) values('B1')"))
        << "logins and other programs keep MSDB";
    // From here on the open transaction holds MSDB, though it only reads it; the same kind of
    // insert that went through a moment ago now waits and times out.
    first->execute("select count(*) from MSDB..AccountInfo");
    EXPECT_EQ(errorOf([&] { second->execute("insert into MSDB.dbo.AccountInfo(AccountNo) values('B2')"); }), ErrorCode::Timeout);
    first->commitTrans();
}

TEST_F(ConnectionRun, CommandBindsNamedParametersOrKeepsColonsWhenParsingIsOff)
{
    auto c = connect("Acc1");
    c->execute("Create Table Shift(Name varchar(30), StartsAt varchar(10))");
    db::Command command(c.get());
    command.setCommandText("insert into Shift values(:Name, :Start)");
    command.parameters().set("Name", "Early'; drop table Shift --");
    // Set in lower case while the text says :Start; the two are matched regardless of case.
    command.parameters().set("start", "06:00");
    EXPECT_EQ(command.execute(), 1);
    command.setCommandText("insert into Shift values('Late :Start', '14:30')");
    // With parsing off, :Start inside the literal is left alone. The switch comes after the text
    // was set and must still apply to it.
    command.setParseParameters(false);
    EXPECT_EQ(command.execute(), 1);
    command.setCommandText("select Name from Shift where StartsAt=:Start");
    // With parsing on again, the value 06:00 set for the first statement is still there, so
    // parameters outlast a change of the text.
    command.setParseParameters(true);
    Rows r;
    command.execute(&r);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toString(), "Early'; drop table Shift --");
    EXPECT_EQ(scalar(*c, "select Name from Shift where StartsAt='14:30'").toString(), "Late :Start");
    command.setCommandText("select * from Shift where Name=:Missing");
    EXPECT_EQ(errorOf([&] { command.execute(); }), ErrorCode::BadArgument);
}

TEST_F(ConnectionRun, AnEmptyResultStillDescribesItsColumns)
{
    auto c = connect("Acc1");
    c->execute("Create Table XTFilterTemp(A varchar(5), B int)");
    Rows r = query(*c, "select * from XTFilterTemp where 1=2");
    // A grid needs its columns even when nothing matches, so the reader must be started although
    // no row follows.
    EXPECT_TRUE(r.begun);
    EXPECT_EQ(r.columns.size(), 2u);
    EXPECT_TRUE(r.rows.empty());
}

TEST_F(ConnectionRun, ALockedDatabaseFailsAfterTheCommandTimeoutAndChangesNothing)
{
    auto holder = connect("Acc1");
    holder->execute("Create Table T(N int)");
    holder->beginTrans();
    // The uncommitted row keeps the database locked for writing until the rollback below.
    holder->execute("insert into T values(1)");

    auto waiter = connect("Acc1");
    waiter->setCommandTimeout(1);
    EXPECT_EQ(errorOf([&] { waiter->execute("insert into T values(2)"); }), ErrorCode::Timeout);
    // Beginning a transaction waits for the lock as well. When that fails the connection must not
    // claim to be in a transaction, or its caller would try to end one that was never begun.
    EXPECT_EQ(errorOf([&] { waiter->beginTrans(); }), ErrorCode::Timeout);
    EXPECT_FALSE(waiter->inTransaction());
    holder->rollbackTrans();
    // Neither row 1, which was rolled back, nor row 2, which timed out, is there. The waiter can
    // read and write again without being opened anew.
    EXPECT_EQ(scalar(*waiter, "select count(*) from T").toInt(), 0);
    EXPECT_NO_THROW(waiter->execute("insert into T values(3)"));
}

TEST_F(ConnectionRun, ClosedConnectionRefusesWork)
{
    // Made directly and never opened; the error is the same as for a connection that was lost.
    db::Connection c;
    EXPECT_EQ(errorOf([&] { c.execute("select 1"); }), ErrorCode::ConnectionLost);
    EXPECT_EQ(errorOf([&] { c.beginTrans(); }), ErrorCode::ConnectionLost);
}

// The mark of other connections' commits stands through this connection's
// own writes, committed or not, and moves with another connection's
// commit; a handle opened again never takes an earlier mark.
TEST_F(DbFixture, TheCommitMarkMovesOnlyWithAnotherConnectionsCommit)
{
    auto mine = connect(QStringLiteral("Acc1"));
    auto other = connect(QStringLiteral("Acc1"));
    mine->execute("Create Table Marked(K int primary key)");
    const auto first = mine->othersCommitMark();
    // The mark must have a value: two missing marks would compare equal, and the checks that it
    // stands still would then prove nothing.
    ASSERT_TRUE(first);
    mine->execute("Insert Into Marked Values(1)");
    mine->beginTrans();
    mine->execute("Insert Into Marked Values(2)");
    EXPECT_EQ(mine->othersCommitMark(), first) << "its own write";
    mine->commitTrans();
    EXPECT_EQ(mine->othersCommitMark(), first) << "its own commit";

    other->execute("Insert Into Marked Values(3)");
    // Read again after the other connection's commit and kept as the new reference, so that the
    // rollback below is compared with the moved mark and not with the first one.
    const auto second = mine->othersCommitMark();
    EXPECT_NE(second, first) << "another connection's commit";
    other->beginTrans();
    other->execute("Insert Into Marked Values(4)");
    other->rollbackTrans();
    EXPECT_EQ(mine->othersCommitMark(), second) << "another connection's rollback";

    mine->close();
    mine->open();
    // A cache that remembers a mark from before the close must not take it for current, since
    // commits could have happened while the handle was shut.
    EXPECT_NE(mine->othersCommitMark(), second) << "opened again";
}

} // namespace
} // namespace dbtest
