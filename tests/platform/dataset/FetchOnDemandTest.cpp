// A dataset that reads its rows as they are needed: the first rows at open,
// a window of rows wherever the cursor goes, every row when something needs
// them all (an edit too), the count and sums from the server, an indexed
// order asked of the server, and a long read the user stops.

#include "platform/db/DataSet.h"
#include "support/NewDatabase.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using db::DataSet;
using db::LockType;
using db::Value;

namespace {

// Must stay well above the window and the first read, or nothing is left unread to test. Other
// expectations rest on it too: the count 143 for Memo='M3', the codes C0002 and C1000, the jump to
// 950.
constexpr int lineCount = 1000;
constexpr int window = 200;

class FetchOnDemand : public ::testing::Test {
protected:
    // Fills the table before a test opens its list. The insert is committed here because a list
    // opened inside a transaction is read whole, as OtherDataSetsAreReadWhole shows.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::openNewDatabase(connection, dir.path());
        connection.execute(QStringLiteral("Create Table Lines(ID int Primary Key, Code varchar(20) Not Null Unique,"
                                          " Qty numeric(18,2) Null, Memo varchar(20) Null)"));
        db::Parameters p;
        connection.beginTrans();
        for (int i = 1; i <= lineCount; ++i) {
            // ID 1 gets code C1000, ID 999 gets C0002 and ID 1000 gets C0001.
            p.set(QStringLiteral("ID"), Value(std::int64_t(i)));
            // Codes run against the IDs, so the index order differs from the query's.
            p.set(QStringLiteral("Code"), Value(QStringLiteral("C%1").arg(lineCount + 1 - i, 4, 10, QLatin1Char('0'))));
            // Every tenth quantity is null, 100 in all. Steps of 0.25 are exact both in
            // numeric(18,2) and in a double, so sums can be compared without rounding noise.
            p.set(QStringLiteral("Qty"), i % 10 == 0 ? Value() : Value(i * 0.25));
            // Memo runs from M0 to M6: ID 6 gives M6, ID 7 gives M0. The remainders 1 to 6 occur
            // 143 times, 0 occurs 142 times.
            p.set(QStringLiteral("Memo"), Value(QStringLiteral("M%1").arg(i % 7)));
            connection.execute(QStringLiteral("Insert Into Lines(ID,Code,Qty,Memo) Values(:ID,:Code,:Qty,:Memo)"), &p);
        }
        connection.commitTrans();
    }

    // The progress callback is static, shared by all datasets, and one test's callback refers to
    // its own local vector. Clearing it here also covers a test that an assertion ended early.
    void TearDown() override { DataSet::setFetchProgress({}); }

    // Opens a new read-only list on the shared connection, with the options set before open. With
    // the default query the columns are ID 0, Code 1, Qty 2, Memo 3, and record number n holds ID
    // n, which many checks rely on.
    std::unique_ptr<DataSet> list(const QString& sql = QStringLiteral("Select ID, Code, Qty, Memo From Lines Order By ID"))
    {
        auto set = std::make_unique<DataSet>(&connection);
        set->setLockType(LockType::ReadOnly);
        set->setFetchOnDemand(true);
        set->setWindowRows(window);
        set->setCommandText(sql);
        set->open();
        return set;
    }

    // The expected total, worked out apart from the dataset: the IDs sum to 500500, those
    // divisible by ten to 50500, and 450000 * 0.25 is 112500.
    static double wholeQty()
    {
        double sum = 0;
        for (int i = 1; i <= lineCount; ++i)
            sum += i % 10 == 0 ? 0.0 : i * 0.25;
        return sum;
    }

    // Declared before the connection so that it is destroyed after it: the connection is gone
    // before the directory with its database is removed.
    QTemporaryDir dir;
    db::Connection connection;
};

} // namespace

TEST_F(FetchOnDemand, OpensWithTheFirstRowsAndReadsOnAsTheCursorMoves)
{
    auto set = list();
    EXPECT_LT(set->rowsHeld(), lineCount);
    EXPECT_GT(set->rowsHeld(), 50);   // more than a screen
    EXPECT_EQ(set->rowCount(), lineCount) << "the rows are counted, not read";
    EXPECT_TRUE(set->hasMoreRows());
    // The comma expression moves to record 10 first and then takes the bookmark there. The walk
    // below ends a long way from this row, so returning to it tests a row outside the last window.
    const db::Bookmark tenth = (set->setRecNo(10), set->bookmark());

    int seen = 0;
    for (set->first(); !set->eof(); set->next()) {
        ++seen;
        // Comparing with the running count shows a row skipped or repeated where one window meets
        // the next. The assertion stops at the first mismatch instead of reporting hundreds.
        ASSERT_EQ(set->fieldByName(QStringLiteral("ID")).asInteger(), seen);
    }
    EXPECT_EQ(seen, lineCount);
    EXPECT_EQ(set->recNo(), lineCount);
    // Still true with the cursor on the last record: it tells that rows are not held, not that
    // rows follow the cursor.
    EXPECT_TRUE(set->hasMoreRows());
    EXPECT_LE(set->rowsHeld(), window) << "a walk to the end holds a window, not every row";
    // Rows read later do not move the earlier ones.
    ASSERT_TRUE(set->gotoBookmark(tenth));
    EXPECT_EQ(set->recNo(), 10);

    auto jumped = list();
    // A new list, so the jump starts from the first rows and not from what the walk had read. The
    // move of 250 after it is longer than a window of 200.
    jumped->setRecNo(700);
    EXPECT_EQ(jumped->fieldByName(QStringLiteral("ID")).asInteger(), 700);
    EXPECT_EQ(jumped->moveBy(250), 250);
    EXPECT_EQ(jumped->fieldByName(QStringLiteral("ID")).asInteger(), 950);
}

TEST_F(FetchOnDemand, WhatNeedsEveryRowReadsThemFirst)
{
    struct Case {
        const char* what;
        // Compared with hasMoreRows after both act and check have run, because the clone case does
        // its work in check.
        bool readsAll;
        std::function<void(DataSet&)> act;
        std::function<void(DataSet&)> check;
    };
    // Expected values follow from the fill: code C0002 belongs to ID 999, M3 occurs at 3, 10, ...
    // 997, which is 143 rows, and the lowest ID with M6 is 6. A failed assertion in act leaves
    // just that lambda, so check still runs.
    const Case cases[] = {
        {"record count", false, [](DataSet&) {}, [](DataSet& s) { EXPECT_EQ(s.recordCount(), lineCount); }},
        {"last", false, [](DataSet& s) { s.last(); },
         [](DataSet& s) { EXPECT_EQ(s.fieldByName(QStringLiteral("ID")).asInteger(), lineCount); }},
        {"locate beyond the first rows", true, [](DataSet& s) { ASSERT_TRUE(s.locate(QStringLiteral("Code"), Value("C0002"))); },
         [](DataSet& s) { EXPECT_EQ(s.fieldByName(QStringLiteral("ID")).asInteger(), lineCount - 1); }},
        {"filter", true, [](DataSet& s) { s.setFilter(QStringLiteral("Memo='M3'")); s.setFiltered(true); },
         [](DataSet& s) { EXPECT_EQ(s.recordCount(), 143); }},
        {"sort without index", true, [](DataSet& s) { s.setSort(QStringLiteral("Memo DESC,ID")); },
         [](DataSet& s) {
             // A local sort keeps the current record, so the cursor has to be sent to the top
             // before the order can be checked.
             s.first();
             EXPECT_EQ(s.fieldByName(QStringLiteral("Memo")).asString(), QStringLiteral("M6"));
             EXPECT_EQ(s.fieldByName(QStringLiteral("ID")).asInteger(), 6);
         }},
        {"clone", true, [](DataSet&) {}, [](DataSet& s) { EXPECT_EQ(s.clone()->recordCount(), lineCount); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new list for each case, since one that has been read whole would hide whether the next
        // case reads.
        auto set = list();
        c.act(*set);
        c.check(*set);
        EXPECT_EQ(set->hasMoreRows(), !c.readsAll);
        EXPECT_EQ(set->rowCount(), set->recordCount());
        // The filter case is left out because its row count is the 143 matching rows.
        if (!set->isFiltered())
            EXPECT_EQ(set->rowCount(), lineCount);
    }
}

TEST_F(FetchOnDemand, SumsCoverTheUnreadRows)
{
    auto set = list();
    // This field is not in the table, so its sum has to come from the dataset while those of Qty
    // and ID cover rows not yet read.
    const db::Field flag = set->addLocalField(QStringLiteral("Picked"), db::FieldType::Integer);
    set->setRecNo(3);
    db::Field(flag).setAsInteger(5);   // a local field of a read-only set changes in place
    // Results come in the order of the indexes asked for, here with the local field between two
    // query fields. Its one set value gives 5, the rows without a value add nothing.
    const std::vector<double> sums = set->sums({set->fieldIndex(QStringLiteral("Qty")), flag.index(),
                                                set->fieldIndex(QStringLiteral("ID"))});
    EXPECT_TRUE(set->hasMoreRows());
    EXPECT_DOUBLE_EQ(sums[0], wholeQty());
    EXPECT_DOUBLE_EQ(sums[1], 5.0);
    EXPECT_DOUBLE_EQ(sums[2], lineCount * (lineCount + 1) / 2.0);
    // With the rows now held, the sum must equal the one given while most were unread.
    set->fetchAll();
    EXPECT_DOUBLE_EQ(set->sums({set->fieldIndex(QStringLiteral("Qty"))})[0], wholeQty());

    // The order picks the rows of a Top query: the sums keep it.
    auto top = list(QStringLiteral("Select Top 300 ID, Code From Lines Order By Code Desc"));
    EXPECT_TRUE(top->hasMoreRows());
    // Code descending runs from C1000 down to C0701, which are IDs 1 to 300, so the sum is 45150.
    // Without the order the server could pick any 300 rows.
    EXPECT_DOUBLE_EQ(top->sums({0})[0], 300 * 301 / 2.0);
}

TEST_F(FetchOnDemand, AnIndexedOrderIsAskedOfTheServer)
{
    // Code is declared Unique, which gives it an index; Memo in the other tests has none.
    auto set = list();
    set->setSort(QStringLiteral("Code"));
    EXPECT_TRUE(set->hasMoreRows()) << "an indexed column is sorted by the server, not by reading every row";
    EXPECT_EQ(set->sort(), QStringLiteral("Code"));
    // Unlike a local sort, this one starts again at the top: ID 1, current before, would now be
    // record 1000.
    EXPECT_EQ(set->recNo(), 1);
    EXPECT_EQ(set->fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("C0001"));
    set->last();
    EXPECT_EQ(set->fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("C1000"));

    // Called from the last record, so the check on C0001 also shows that the cursor returns to the
    // first.
    set->requery();
    EXPECT_TRUE(set->hasMoreRows()) << "queried again, the list keeps its order from the server";
    EXPECT_EQ(set->fieldByName(QStringLiteral("Code")).asString(), QStringLiteral("C0001"));

    set->setSort(QString());   // back to the query's own order
    EXPECT_EQ(set->fieldByName(QStringLiteral("ID")).asInteger(), 1);
    EXPECT_EQ(set->recordCount(), lineCount);
    set->setRecNo(lineCount);
    EXPECT_EQ(set->fieldByName(QStringLiteral("ID")).asInteger(), lineCount);
}

TEST_F(FetchOnDemand, AStoppedReadKeepsTheWindowAndRefusesTheSortThatNeededThemAll)
{
    std::vector<std::pair<std::int64_t, bool>> told;
    DataSet::setFetchProgress([&](std::int64_t rows, bool done) {
        told.emplace_back(rows, done);
        // Returning false asks the read to stop. The callback holds a reference to told, so it
        // must not outlive this test.
        return false;
    }, 0);
    auto set = list();
    const int before = set->rowsHeld();
    EXPECT_FALSE(set->fetchAll());
    ASSERT_FALSE(told.empty());
    EXPECT_FALSE(told.front().second);
    EXPECT_TRUE(told.back().second) << "the progress window is told the read ended";
    EXPECT_TRUE(set->hasMoreRows()) << "a stopped read leaves the window as it was";
    EXPECT_EQ(set->rowsHeld(), before);
    EXPECT_EQ(set->fieldByName(QStringLiteral("ID")).asInteger(), 1);

    // Memo has no index, so the sort needs every row. The callback stops that read too, and the
    // sort must then stay unset instead of ordering part of the rows.
    EXPECT_THROW(set->setSort(QStringLiteral("Memo")), db::Error);
    EXPECT_TRUE(set->sort().isEmpty());
    auto other = list();
    // The throw may come from either call of the comma expression; what counts is that the filter
    // is not in force afterwards.
    EXPECT_THROW((other->setFilter(QStringLiteral("Memo='M1'")), other->setFiltered(true)), db::Error);
    EXPECT_FALSE(other->isFiltered());

    DataSet::setFetchProgress({});
    // The same set, after a stopped read and a refused sort, can still be read to the end. The
    // loop then checks that row 0 holds ID 1 and row 999 holds ID 1000.
    EXPECT_TRUE(set->fetchAll());
    EXPECT_EQ(set->rowCount(), lineCount);
    for (int row = 0; row < lineCount; ++row)
        ASSERT_EQ(set->value(row, 0).toInt(), row + 1) << "no row twice, none left out";
}

TEST_F(FetchOnDemand, OtherDataSetsAreReadWhole)
{
    struct Case {
        const char* what;
        LockType lock;
        const char* sql;
    };
    // A # table belongs to the session that made it, so it is created on the connection the sets
    // use.
    connection.execute(QStringLiteral("Select * Into #Copy From Lines"));
    // Both sets are read-only like those of list(), so it is the SQL that makes the difference.
    // The first select of the batch finds nothing, as IDs start at 1.
    const Case cases[] = {
        {"temp table", LockType::ReadOnly, "Select * From #Copy"},
        {"batch", LockType::ReadOnly, "Select * From Lines Where ID<0\nSelect * From Lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataSet set(&connection);
        set.setLockType(c.lock);
        set.setFetchOnDemand(true);
        set.setCommandText(QString::fromUtf8(c.sql));
        set.open();
        EXPECT_FALSE(set.hasMoreRows());
        EXPECT_EQ(set.rowCount(), set.recordCount());
    }
    // An editable list reads every row before its first change.
    DataSet editable(&connection);
    editable.setLockType(LockType::BatchOptimistic);
    editable.setFetchOnDemand(true);
    editable.setCommandText(QStringLiteral("Select ID, Code, Memo From Lines Order By ID"));
    editable.open();
    EXPECT_TRUE(editable.hasMoreRows());
    editable.setRecNo(2);
    // This first change is what reads the remaining rows; moving to record 2 did not need them.
    editable.fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("changed"));
    EXPECT_FALSE(editable.hasMoreRows());
    editable.append();
    // ID and Code need values not yet in the table: the IDs end at 1000 and the codes at C1000.
    editable.fieldByName(QStringLiteral("ID")).setAsInteger(lineCount + 1);
    editable.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("C9999"));
    editable.post();
    EXPECT_EQ(editable.recNo(), lineCount + 1) << "a new record goes after every row read";
    editable.updateBatch();
    // A new list asks the server, so 1001 shows that updateBatch wrote the added row and not
    // merely kept it in the set.
    EXPECT_EQ(list()->recordCount(), lineCount + 1);

    // An open transaction alone makes the same query read whole at open.
    connection.beginTrans();
    auto inTransaction = list();
    EXPECT_FALSE(inTransaction->hasMoreRows());
    connection.rollbackTrans();
}

TEST_F(FetchOnDemand, FindsFieldsByNameAmongTheFieldsItHoldsNow)
{
    auto set = list();
    // Each name asked twice: the second answer comes from what the first found.
    const auto positions = [&set] {
        std::vector<int> found;
        for (const char* name : {"memo", "Code", "Picked", "ID"})
            for (int time = 0; time < 2; ++time)
                found.push_back(set->fieldIndex(QString::fromLatin1(name)));
        return found;
    };
    EXPECT_EQ(positions(), (std::vector<int>{3, 3, 1, 1, -1, -1, 0, 0}));
    // Picked was just looked up and not found; adding the field must replace that remembered miss
    // with position 4.
    set->addLocalField(QStringLiteral("Picked"), db::FieldType::Integer);
    EXPECT_EQ(positions(), (std::vector<int>{3, 3, 1, 1, 4, 4, 0, 0}));
    set->close();
    // The new query moves Memo from 3 to 0 and ID from 0 to 1 and drops Code, so positions
    // remembered from the old query would point at wrong columns.
    set->setCommandText(QStringLiteral("Select Memo, ID From Lines Order By ID"));
    set->open();
    // the local field kept, after the query's
    EXPECT_EQ(positions(), (std::vector<int>{0, 0, -1, -1, 2, 2, 1, 1}));
    EXPECT_EQ(set->fieldByName(QStringLiteral("MEMO")).asString(), QStringLiteral("M1"));
}
