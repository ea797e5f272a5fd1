// A list read on demand over a few thousand goods of an account, with a
// small window: it holds a bounded window of rows around the row asked for,
// goes to the end and to the middle directly, keeps the rows whose local
// fields were set, and gives every value, count and sum a whole read gives.

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"

#include <gtest/gtest.h>

using db::DataSet;
using db::Value;

namespace {

constexpr int goodsCount = 3000;
constexpr int windowRows = 64;

const QString goodsList = QStringLiteral("Select GoodsNo, GoodsName, BRefPrice, Memo From JBGoods Order By GoodsNo");

class DataSetWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        db::Connection& c = account.connection();
        testing_support::inTransaction(c, [&] {
            db::Parameters p;
            for (int i = 1; i <= goodsCount; ++i) {
                p.set(QStringLiteral("No"), Value(QStringLiteral("W%1").arg(i, 5, 10, QLatin1Char('0'))));
                p.set(QStringLiteral("Name"), Value(QStringLiteral("六角螺栓 M%1").arg(i)));
                p.set(QStringLiteral("Price"), i % 9 == 0 ? Value() : Value(i * 0.25));
                p.set(QStringLiteral("Memo"), Value(QStringLiteral("批%1").arg(i % 7)));
                // Three goods to a model, the models running against the numbers.
                p.set(QStringLiteral("Model"), Value(QStringLiteral("型%1").arg((goodsCount - i) / 3, 4, 10, QLatin1Char('0'))));
                c.execute(QStringLiteral("Insert Into JBGoods(GoodsNo, GoodsCode, GoodsName, BRefPrice, Memo, Model)"
                                         " Values(:No, :No, :Name, :Price, :Memo, :Model)"), &p);
            }
        });
        whole = testing_support::openReadOnly(c, goodsList);
        ASSERT_EQ(whole->recordCount(), goodsCount);
    }

    std::unique_ptr<DataSet> list(db::LockType lock = db::LockType::ReadOnly, const QString& sql = goodsList)
    {
        auto set = std::make_unique<DataSet>(&account.connection());
        set->setLockType(lock);
        set->setFetchOnDemand(true);
        set->setWindowRows(windowRows);
        set->setCommandText(sql);
        set->open();
        return set;
    }

    // Every field of the row as the whole read has it.
    void expectRowAsRead(const DataSet& set, int row, const DataSet* read = nullptr)
    {
        read = read ? read : whole.get();
        for (int c = 0; c < read->fieldCount(); ++c)
            ASSERT_EQ(set.value(row, c), read->value(row, c)) << "row " << row << ", field " << c;
    }

    testing_support::AccountFixture account;
    std::unique_ptr<DataSet> whole;
};

} // namespace

TEST_F(DataSetWindow, GoesAnywhereDirectlyAndHoldsABoundedWindow)
{
    auto set = list();
    EXPECT_TRUE(set->hasMoreRows());
    EXPECT_EQ(set->rowCount(), goodsCount);
    EXPECT_EQ(set->recordCount(), goodsCount);

    set->last();
    EXPECT_EQ(set->recNo(), goodsCount);
    EXPECT_TRUE(set->eof());
    EXPECT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("W03000"));
    EXPECT_LE(set->rowsHeld(), windowRows);

    set->setRecNo(goodsCount / 2);
    EXPECT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("W01500"));
    // Back up the list a row at a time, past the start of the window read for the middle.
    for (int recNo = goodsCount / 2; recNo > goodsCount / 2 - 3 * windowRows; --recNo) {
        ASSERT_EQ(set->recNo(), recNo);
        ASSERT_EQ(set->fieldByName(QStringLiteral("GoodsName")).asString(), whole->value(recNo - 1, 1).toString());
        set->prior();
    }
    EXPECT_LE(set->rowsHeld(), windowRows);

    // Rows asked for in any order, without the cursor.
    for (const int row : {0, 1, windowRows - 1, windowRows, 2999, 1499, 17, 2950, 2000, 2001, 1999, 63, 64})
        expectRowAsRead(*set, row);
    EXPECT_LE(set->rowsHeld(), windowRows);

    set->setRecNo(10);
    EXPECT_EQ(set->moveBy(-goodsCount), -9);
    EXPECT_TRUE(set->bof());
    EXPECT_EQ(set->moveBy(2 * goodsCount), goodsCount - 1);
    EXPECT_TRUE(set->eof());
    EXPECT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("W03000"));
    set->setRecNo(goodsCount - 10);
    int walked = 0;
    for (; !set->eof(); set->next())
        ++walked;
    EXPECT_EQ(walked, 11);
    EXPECT_EQ(set->recNo(), goodsCount);
    set->next();
    EXPECT_TRUE(set->eof());
    EXPECT_EQ(set->recNo(), goodsCount);
    EXPECT_TRUE(set->hasMoreRows()) << "nothing here needed every row";
}

// A hundred thousand goods more: the list opens on its first screen, and
// its end is read without the rows between.
TEST_F(DataSetWindow, AHundredThousandRowsOpenWithoutReadingThemAll)
{
    account.exec(QStringLiteral("Create Table #D(N int)"));
    for (int n = 0; n < 10; ++n)
        account.exec(QStringLiteral("Insert Into #D(N) Values(%1)").arg(n));
    account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo, GoodsCode, GoodsName) "
                                "Select 'H' + Convert(varchar(10), 100000 + a.N*10000 + b.N*1000 + c.N*100 + d.N*10 + e.N), "
                                "'C' + Convert(varchar(10), a.N*10000 + b.N*1000 + c.N*100 + d.N*10 + e.N), '螺母' "
                                "From #D a, #D b, #D c, #D d, #D e"));
    auto set = list(db::LockType::ReadOnly, QStringLiteral("Select GoodsNo, GoodsName From JBGoods Order By GoodsNo"));
    EXPECT_TRUE(set->hasMoreRows());
    EXPECT_LE(set->rowsHeld(), windowRows);
    EXPECT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("H100000"));
    set->last();
    EXPECT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("W03000"));
    set->setRecNo(50001);
    EXPECT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("H150000"));
    EXPECT_EQ(set->recordCount(), 100000 + goodsCount);
    EXPECT_LE(set->rowsHeld(), windowRows);
}

TEST_F(DataSetWindow, BookmarksAndRecordNumbersArePositionsInTheWholeResult)
{
    auto set = list();
    set->setRecNo(2500);
    const db::Bookmark far = set->bookmark();
    set->first();
    const db::Bookmark near = set->bookmark();
    set->setRecNo(1200);
    ASSERT_TRUE(set->gotoBookmark(far));
    EXPECT_EQ(set->recNo(), 2500);
    EXPECT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("W02500"));
    ASSERT_TRUE(set->gotoBookmark(near));
    EXPECT_EQ(set->recNo(), 1);

    // Every row read (an export does this) keeps them.
    ASSERT_TRUE(set->fetchAll());
    EXPECT_FALSE(set->hasMoreRows());
    EXPECT_EQ(set->rowsHeld(), goodsCount);
    ASSERT_TRUE(set->gotoBookmark(far));
    EXPECT_EQ(set->recNo(), 2500);
    EXPECT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("W02500"));
    int row = 0;
    for (set->first(); !set->eof(); set->next())
        expectRowAsRead(*set, row++);
    EXPECT_EQ(row, goodsCount);

    set->requery();
    EXPECT_TRUE(set->hasMoreRows());
    EXPECT_FALSE(set->bookmarkValid(far)) << "a bookmark lapses when the list is read anew";
}

TEST_F(DataSetWindow, RowsSetOrChangedSurviveScrollingAway)
{
    auto set = list();
    const db::Field picked = set->addLocalField(QStringLiteral("Picked"), db::FieldType::Integer);
    for (const int recNo : {5, 2800, 1500}) {
        set->setRecNo(recNo);
        db::Field(picked).setAsInteger(recNo);
    }
    set->first();
    set->last();
    set->setRecNo(700);
    EXPECT_EQ(set->value(4, picked.index()).toInt(), 5);
    EXPECT_EQ(set->value(2799, picked.index()).toInt(), 2800);
    EXPECT_EQ(set->value(1499, picked.index()).toInt(), 1500);
    EXPECT_TRUE(set->value(5, picked.index()).isNull());
    EXPECT_EQ(set->value(2799, 0).toString(), QStringLiteral("W02800"));
    EXPECT_LE(set->rowsHeld(), windowRows + 3);
    EXPECT_DOUBLE_EQ(set->sums({picked.index()})[0], 5 + 2800 + 1500);

    ASSERT_TRUE(set->fetchAll());
    EXPECT_EQ(set->value(2799, picked.index()).toInt(), 2800) << "the kept values go into the whole read";
    EXPECT_DOUBLE_EQ(set->sums({picked.index()})[0], 5 + 2800 + 1500);

    // An editable list reads every row at its first change and keeps them all.
    auto editable = list(db::LockType::BatchOptimistic);
    editable->setRecNo(2000);
    editable->fieldByName(QStringLiteral("Memo")).setAsString(QStringLiteral("改过"));
    editable->post();
    EXPECT_FALSE(editable->hasMoreRows());
    editable->last();
    editable->first();
    EXPECT_EQ(editable->value(1999, 3).toString(), QStringLiteral("改过"));
    EXPECT_EQ(editable->rowStatus(1999), db::RowStatus::Modified);
    editable->updateBatch();
    EXPECT_EQ(account.scalar(QStringLiteral("Select Memo From JBGoods Where GoodsNo='W02000'")).toString(), QStringLiteral("改过"));
}

TEST_F(DataSetWindow, CountSumsAndAWholeReadGiveTheFiguresOfAPlainRead)
{
    auto set = list();
    set->setRecNo(1700);   // somewhere in the middle
    const int price = set->fieldIndex(QStringLiteral("BRefPrice"));
    double plain = 0;
    for (int row = 0; row < goodsCount; ++row)
        plain += whole->value(row, price).toDouble();
    EXPECT_DOUBLE_EQ(set->sums({price})[0], plain);
    EXPECT_EQ(set->recordCount(), whole->recordCount());
    EXPECT_TRUE(set->hasMoreRows());
    EXPECT_LE(set->rowsHeld(), windowRows);

    // What an export does: every row read, then walked.
    ASSERT_TRUE(set->fetchAll());
    EXPECT_EQ(set->recNo(), 1700) << "the cursor stays where it was";
    EXPECT_DOUBLE_EQ(set->sums({price})[0], plain);
    EXPECT_EQ(set->recordCount(), goodsCount);
    for (int row = 0; row < goodsCount; row += 97)
        expectRowAsRead(*set, row);
}

// The count and sums come from the list's table itself only where the
// list's rows are that table's rows one for one: a filter, a first few rows,
// a join that repeats rows, a union and a sum of the joined table's column
// each give the figures of a whole read, as a renamed column does.
TEST_F(DataSetWindow, CountAndSumsOfFilteredJoinedOrRenamedListsAreTheirRows)
{
    const char* queries[] = {
        "Select GoodsNo, BRefPrice As Price From JBGoods Order By GoodsNo",
        "Select GoodsNo, BRefPrice As Price From JBGoods Where Memo <> '批3' Order By GoodsNo",
        "Select Top 2000 GoodsNo, BRefPrice As Price From JBGoods Order By GoodsNo",
        "Select g.GoodsNo, g.BRefPrice As Price From JBGoods g Join JBGoods t On t.Model = g.Model Order By g.GoodsNo",
        "Select g.GoodsNo, g.BRefPrice As Price, t.GoodsName From JBGoods g Left Join JBGoods t On t.GoodsNo = g.GoodsCode"
        " Order By g.GoodsNo",
        "Select g.GoodsNo, t.BRefPrice As Price From JBGoods g Left Join JBGoods t On t.GoodsNo = g.Memo Order By g.GoodsNo",
        "Select GoodsNo, BRefPrice As Price From JBGoods Union All Select GoodsNo, BRefPrice From JBGoods",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        const QString text = QString::fromUtf8(sql);
        const auto read = testing_support::openReadOnly(account.connection(), text);
        const int price = read->fieldIndex(QStringLiteral("Price"));
        double plain = 0;
        for (int row = 0; row < read->recordCount(); ++row)
            plain += read->value(row, price).toDouble();

        auto counted = list(db::LockType::ReadOnly, text);
        ASSERT_TRUE(counted->hasMoreRows());
        EXPECT_EQ(counted->recordCount(), read->recordCount());
        auto summed = list(db::LockType::ReadOnly, text);
        EXPECT_DOUBLE_EQ(summed->sums({summed->fieldIndex(QStringLiteral("Price"))})[0], plain);
        EXPECT_EQ(summed->recordCount(), read->recordCount());
    }
}

// A window far down is found by the key of the order where an index gives
// it, else by its position: with ties in the order, a descending order, an
// order no index gives and columns of a join, every row is the row a whole
// read has there.
TEST_F(DataSetWindow, EveryOrderGivesTheRowsOfAWholeRead)
{
    account.exec(QStringLiteral("Create Index IX_JBGoods_Model On JBGoods(Model)"));
    const char* queries[] = {
        "Select GoodsNo, GoodsName, Model, BRefPrice From JBGoods Order By Model",
        "Select GoodsNo, GoodsName, Model, BRefPrice From JBGoods Order By Model, GoodsNo",
        "Select GoodsNo, GoodsName, Model, BRefPrice From JBGoods Order By GoodsNo Desc",
        "Select GoodsNo, GoodsName, Model, BRefPrice From JBGoods Order By GoodsName",
        "Select g.GoodsNo, g.Model, t.GoodsNo As Other From JBGoods g Left Join JBGoods t On t.GoodsNo = g.GoodsCode"
        " Order By g.Model",
        "Select g.GoodsNo, g.GoodsName, g.Model From JBGoods As g Order By g.GoodsNo",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        const QString text = QString::fromUtf8(sql);
        const auto read = testing_support::openReadOnly(account.connection(), text);
        auto set = list(db::LockType::ReadOnly, text);
        for (const int row : {2999, 1500, 1501, 1502, 64, 65, 700, 701, 0, 2000, 2998, 1, 999})
            expectRowAsRead(*set, row, read.get());
        set->last();
        EXPECT_EQ(set->value(goodsCount - 1, 0), read->value(goodsCount - 1, 0));
        const int goodsNo = read->fieldIndex(QStringLiteral("GoodsNo"));
        set->setRecNo(1300);
        for (int row = 1299; row > 1299 - 2 * windowRows; --row) {
            ASSERT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), read->value(row, goodsNo).toString()) << "row " << row;
            set->prior();
        }
        // On down through several windows, each read on from the rows held
        // (their starts fall inside groups of goods of one model).
        set->setRecNo(2002);
        for (int row = 2001; row < 2001 + 5 * windowRows; ++row) {
            ASSERT_EQ(set->fieldByName(QStringLiteral("GoodsNo")).asString(), read->value(row, goodsNo).toString()) << "row " << row;
            set->next();
        }
        EXPECT_TRUE(set->hasMoreRows());
        EXPECT_LE(set->rowsHeld(), windowRows);
    }
}

// The keys of a window far down come from the ordered table alone only when
// the list's rows are that table's rows one for one: a filter, a first few
// rows, a join that repeats rows and an outer join that adds nothing each
// give the rows a whole read has there, at either end and in the middle.
TEST_F(DataSetWindow, AFilteredOrJoinedListGivesTheRowsOfAWholeRead)
{
    const char* queries[] = {
        "Select GoodsNo, GoodsName, Memo From JBGoods Where Memo <> '批3' Order By GoodsNo",
        "Select Top 2000 GoodsNo, GoodsName From JBGoods Order By GoodsNo",
        "Select g.GoodsNo, t.GoodsNo As Other From JBGoods g Join JBGoods t On t.Model = g.Model Order By g.GoodsNo",
        "Select g.GoodsNo, g.GoodsName, t.GoodsName As Other From JBGoods g Left Join JBGoods t On t.GoodsNo = g.GoodsCode"
        " Order By g.GoodsNo",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        QString text = QString::fromUtf8(sql);
        // PostgreSQL gives the rows of a join that share their order key in
        // an order of its choosing at each read: the comparison needs one.
        if (account.connection().onPostgres() && text.contains(QLatin1String(" Join JBGoods t On t.Model")))
            text += QStringLiteral(", t.GoodsNo");
        const auto read = testing_support::openReadOnly(account.connection(), text);
        const int n = read->recordCount();
        auto set = list(db::LockType::ReadOnly, text);
        ASSERT_EQ(set->recordCount(), n);
        for (const int row : {n / 2, n - 1, n / 2 + 1, n * 3 / 4, n / 3, n - 2 * windowRows, 1})
            expectRowAsRead(*set, row, read.get());
        set->last();
        expectRowAsRead(*set, n - 1, read.get());
        EXPECT_TRUE(set->hasMoreRows());
        EXPECT_LE(set->rowsHeld(), windowRows);
    }
}
