// Rows as values: what code above the database layer reads through its row
// interface, and every result of a batch.
#include "DbFixture.h"

#include "platform/db/DataSetCell.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"

namespace dbtest {
namespace {

using db::Value;

// Small tables are filled through a connection to Acc1 and read back as rows and results, to check
// that kind and content survive the way. forEachRow hands each row to a callback, which copies
// what is compared after the loop. The tests of holds and holdsText also build a second db::Row
// over the copied values and expect the same answers from both. query gives the first result of a
// text, or nothing if it has none, while queryAll gives them all in order.
class RowValues : public DbFixture {};

TEST_F(RowValues, ARowHandsOverTypedValuesAsStored)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(N int, R float, S varchar(10), D datetime, B image)");
    db::Parameters params;
    // The length is given because the middle byte is zero and would end a plain C string after one
    // byte.
    params.set("B", QByteArray("\x01\x00\x02", 3));
    c->execute("Insert Into T Values(7, 2.5, '甲乙', '2024-03-15', :B)", &params);
    // R, S, D and B are not named and stay null, which makes this the row for the null checks.
    c->execute("Insert Into T(N) Values(8)");

    std::vector<std::vector<Value>> seen;
    std::vector<std::pair<std::int64_t, double>> read;
    db::forEachRow(*c, "select N, R, S, D, B from T order by N", [&](const db::Row& row) {
        // A failed ASSERT leaves only the callback, not the test. The row is then missing from
        // seen, and the size check after the loop stops the test.
        ASSERT_EQ(row.size(), 5);
        seen.push_back(row.values());
        read.emplace_back(row.toInt(0), row.toDouble(1));
        // The text is null in the row with N = 8 and in no other, so both sides must agree for
        // both rows.
        EXPECT_EQ(row.isNull(2), row.toInt(0) == 8);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0][0].type(), Value::Type::Integer);
    EXPECT_EQ(seen[0][1].type(), Value::Type::Real);
    EXPECT_EQ(seen[0][2], Value(QStringLiteral("甲乙")));
    EXPECT_EQ(seen[0][3].toString(), "2024-03-15");
    EXPECT_EQ(seen[0][4], Value(QByteArray("\x01\x00\x02", 3)));
    // Starts at column 1 because N has a value in this row too.
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_TRUE(seen[1][i].isNull()) << i;
    // a null reads as 0 by ADO's rules
    EXPECT_EQ(read, (std::vector<std::pair<std::int64_t, double>>{{7, 2.5}, {8, 0.0}}));
}

// Whether a column holds what a data set's cell holds is told without making
// a Value, by the server's row and a row of values alike: the same kind and
// the same content only (a real is not an integer, a trailing blank counts).
TEST_F(RowValues, ARowHoldsACellOnlyOfTheSameKindAndContent)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(N int, R float, S varchar(20), E varchar(10), Z int)");
    c->execute("Insert Into T Values(7, 2.5, '甲乙abcdefgh', 'ab', Null)");
    const auto integer = [](std::int64_t v) { db::DataSetCell cell; cell.setInteger(v); return cell; };
    const auto real = [](double v) { db::DataSetCell cell; cell.setReal(v); return cell; };
    // The two differ only in the case of the last of their ten characters, so a comparison that
    // stops early or folds case would take one for the other.
    const QString longText = QStringLiteral("甲乙abcdefgh"), otherLong = QStringLiteral("甲乙abcdefgH");
    const auto text = [](const QString& t) {
        db::DataSetCell cell;
        // A text up to inlineCapacity goes in by setShortText, a longer one as a pointer to the
        // QString's characters with their count. longText and otherLong live as long as the cells,
        // so such a pointer holds good.
        if (t.size() <= db::DataSetCell::inlineCapacity)
            cell.setShortText(reinterpret_cast<const char16_t*>(t.utf16()), int(t.size()));
        else
            cell.setExternal(db::DataSetCell::LongText, t.utf16(), std::uint32_t(t.size()));
        return cell;
    };
    // Columns 0 to 4 are N, R, S, E and Z. A default-made cell is null: the null Z holds it and
    // 'ab' does not, and Z holds neither 0 nor an empty text.
    const struct {
        int column;
        db::DataSetCell cell;
        bool held;
    } cases[] = {
        {0, integer(7), true},       {0, integer(8), false},   {0, real(7), false},
        {1, real(2.5), true},        {1, real(2.25), false},   {1, integer(2), false},
        {2, text(longText), true},   {2, text(otherLong), false},
        {3, text("ab"), true},       {3, text("ab "), false},  {3, text("AB"), false}, {3, db::DataSetCell(), false},
        {4, db::DataSetCell(), true}, {4, integer(0), false},  {4, text(""), false},
    };
    int rows = 0;
    db::forEachRow(*c, "select N, R, S, E, Z from T", [&](const db::Row& stored) {
        ++rows;
        const std::vector<Value> values = stored.values();
        // This row is given a pointer and a count, so values has to stay alive and unchanged while
        // it is asked.
        const db::Row kept(values.data(), int(values.size()));
        for (const auto& k : cases) {
            EXPECT_EQ(stored.holds(k.column, k.cell), k.held) << k.column << " " << k.cell.toValue().toString().toStdString();
            EXPECT_EQ(kept.holds(k.column, k.cell), k.held) << k.column << " " << k.cell.toValue().toString().toStdString();
        }
    });
    // Without a row the callback would never run and no case would be checked, yet nothing would
    // fail.
    EXPECT_EQ(rows, 1);
}

// Whether a column holds a text is told character by character, whatever
// its script: a text of as many bytes as the other has characters is not
// taken for it (the bytes of "é" are not the characters "Ã©"), a number is
// no text.
TEST_F(RowValues, ARowHoldsATextOnlyOfTheSameCharacters)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(A varchar(20), B nvarchar(20), C varchar(20), N int, Z varchar(5))");
    c->execute(QStringLiteral("Insert Into T Values('G0001', N'螺钉é', N'é', 7, Null)"));
    // Around the stored G0001 stand a text one character shorter, one a character longer and one
    // in another case, none of which is held. The null Z does not hold even a null QString.
    const struct {
        int column;
        QString text;
        bool held;
    } cases[] = {
        {0, QStringLiteral("G0001"), true},     {0, QStringLiteral("G0002"), false},  {0, QStringLiteral("G000"), false},
        {0, QStringLiteral("G00011"), false},   {0, QStringLiteral("g0001"), false},
        {1, QStringLiteral("螺钉é"), true},    {1, QStringLiteral("螺钉e"), false},  {1, QStringLiteral("螺钉"), false},
        {2, QStringLiteral("é"), true},        {2, QString::fromUtf16(u"\u00C3\u00A9"), false}, {2, QStringLiteral("e"), false},
        {3, QStringLiteral("7"), false},        {4, QString(), false},
    };
    int rows = 0;
    db::forEachRow(*c, "select A, B, C, N, Z from T", [&](const db::Row& stored) {
        ++rows;
        const std::vector<Value> values = stored.values();
        const db::Row kept(values.data(), int(values.size()));
        for (const auto& k : cases) {
            EXPECT_EQ(stored.holdsText(k.column, k.text), k.held) << k.column << " " << k.text.toStdString();
            EXPECT_EQ(kept.holdsText(k.column, k.text), k.held) << k.column << " " << k.text.toStdString();
        }
    });
    EXPECT_EQ(rows, 1);
}

// An Insert or Update gives no value at all, while a select that finds nothing gives a result with
// its columns and no rows; callers can tell the two apart by has_value().
TEST_F(RowValues, QueryTellsAStatementWithoutRowsFromAnEmptyResult)
{
    auto c = connect("Acc1");
    c->execute("Create Table T(A varchar(5), B int)");
    EXPECT_FALSE(db::query(*c, "Insert Into T Values('x', 1)").has_value());
    EXPECT_FALSE(db::query(*c, "Update T Set B=2").has_value());

    const auto empty = db::query(*c, "select A, B from T where 1=2");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->columns.size(), 2u);
    EXPECT_TRUE(empty->rows.empty());

    const auto one = db::query(*c, "select A, B from T");
    ASSERT_TRUE(one.has_value());
    ASSERT_EQ(one->rows.size(), 1u);
    // The column B is found as "b", so the case of the name does not matter, and an unknown name
    // reads as null instead of throwing. The 2 also shows that the Update above ran.
    EXPECT_EQ(one->value(0, "b").toInt(), 2);
    EXPECT_TRUE(one->value(0, "NoSuchColumn").isNull());
}

TEST_F(RowValues, EveryResultOfABatchIsReachableInOrder)
{
    // Echoes its argument as one row, so that the batch also holds a result that comes from inside
    // a procedure. The parameter is declared as @X and read as X.
    db::ProcedureRegistry::add("P_TestRowsEcho", {{"@X"}}, [](db::ProcedureCall& call) {
        db::Parameters params;
        params.set("X", call.in("X"));
        call.returnQueryRows("select :X as Echo", &params);
    });
    auto c = connect("Acc1");
    c->execute("Create Table T(A varchar(5))");
    // Eight statements give four results: the Insert, the select into, the Update and the drop add
    // none. #Copy is filled before the Update, so the first result is still 'a' and the last is
    // 'b'.
    const QString batch = "Insert Into T Values('a') "
                          "select A into #Copy from T "
                          "select A from #Copy "
                          "Update T Set A='b' "
                          "Exec P_TestRowsEcho 'e' "
                          "select A, 1 as N from T where 1=2 "
                          "select A from T "
                          "drop table #Copy";
    const std::vector<db::Result> results = db::queryAll(*c, batch);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].rows, (std::vector<std::vector<Value>>{{Value("a")}}));
    EXPECT_EQ(results[1].rows, (std::vector<std::vector<Value>>{{Value("e")}}));
    EXPECT_EQ(results[1].columns[0].name, "Echo");
    EXPECT_EQ(results[2].columns.size(), 2u);
    // A select without rows keeps its place in the list; otherwise the results after it would move
    // up by one.
    EXPECT_TRUE(results[2].rows.empty());
    EXPECT_EQ(results[3].rows, (std::vector<std::vector<Value>>{{Value("b")}}));

    // the first result alone, as a data set opens it; the rest of the batch still runs
    c->execute("drop table T Create Table T(A varchar(5))");
    const auto first = db::query(*c, batch);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->rows, (std::vector<std::vector<Value>>{{Value("a")}}));
    // The value is 'b' only if the Update, which stands after the first result, was carried out.
    EXPECT_EQ(scalar(*c, "select A from T").toString(), "b");
}

} // namespace
} // namespace dbtest
