// Filter strings, sort strings, bookmarks and locate on an in-memory dataset.

#include "LocalDataSet.h"

#include <gtest/gtest.h>

using namespace dataset_test;
using db::FieldType;
using db::Value;
using V = std::vector<std::int64_t>;

namespace {

// SerialNo, F, A, B, btSelect, dbName, Price, D
std::unique_ptr<db::DataSet> sample()
{
    // The rows differ where the rules do: F is null in row 1 but empty in row 2, dbName differs by
    // case and a trailing blank, and booleans and dates are given partly as text. SerialNo in
    // column 0 identifies a row in the checks.
    return localSet({{"SerialNo", FieldType::Integer}, {"F", FieldType::String}, {"A", FieldType::String},
                     {"B", FieldType::String}, {"btSelect", FieldType::Boolean}, {"dbName", FieldType::String},
                     {"Price", FieldType::Float}, {"D", FieldType::DateTime}},
                    {{1, nullptr, "a", "b", true, "Acc1", 10.5, "2024-01-05"},
                     {2, "", nullptr, "x", false, "acc1 ", 3.0, "2024-02-01 10:00:00"},
                     {3, "abc", "a", nullptr, "true", "X", nullptr, nullptr},
                     {4, "ABD", "z", "z", "False", "O'Neil", -2.0, "2023-12-31"}});
}

// One filter and the SerialNo values it must leave, in shown order.
struct FilterCase {
    const char* filter;
    V serials;
};

} // namespace

TEST(DataSetFilter, SelectsTheRowsTheExpressionNames)
{
    // A few cases need working out. Price>3 drops row 2, which is exactly 3, and row 3, which is
    // null. Both * and % serve as wildcards, and like ignores case, so ab* finds abc and ABD. If
    // Or bound tighter, SerialNo<3 and F=Null or SerialNo=4 would give row 1 alone.
    const FilterCase cases[] = {
        {"SerialNo=3", {3}},
        {"F=Null or F=''", {1, 2}},
        {"A<>Null And B<>Null", {1, 4}},
        {"btSelect=true", {1, 3}},
        {"btSelect=False", {2, 4}},
        {"btSelect='true'", {1, 3}},
        {"dbName='ACC1'", {1, 2}},            // case and trailing blanks do not count
        {"dbName='O''Neil'", {4}},
        {"F like 'ab*'", {3, 4}},
        {"F LIKE '%B%'", {3, 4}},
        {"F like 'b*'", {}},
        {"Price>3", {1}},
        {"Price>=3 and Price<=10.5", {1, 2}},
        {"Price<0", {4}},
        {"not (SerialNo=1 or SerialNo=2)", {3, 4}},
        {"(SerialNo<3) and (F=Null or A=Null)", {1, 2}},
        {"SerialNo<3 and F=Null or SerialNo=4", {1, 4}},   // And binds tighter than Or
        {"D>='2024-01-01'", {1, 2}},
        {"D=#2024/1/5#", {1}},
        {"D='2024-2-1 10:00'", {2}},
        {"SerialNo<>2", {1, 3, 4}},
        {"F<>'abc'", {2, 4}},                // a null field matches no comparison
        {"[SerialNo] > 2", {3, 4}},
        {"serialno=1 OR SERIALNO=4", {1, 4}},
        {"SerialNo='3'", {3}},
        {"3=SerialNo", {3}},
        {"Price=-2", {4}},
        {"", {1, 2, 3, 4}},
    };
    auto set = sample();
    // Switched on before the loop, so each setFilter takes effect at once.
    set->setFiltered(true);
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.filter);
        set->setFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(column(*set, 0), c.serials);
        EXPECT_EQ(set->recordCount(), static_cast<int>(c.serials.size()));
        // Record numbers start at 1; 0 means that no row is visible.
        EXPECT_EQ(set->recNo(), c.serials.empty() ? 0 : 1);
    }
}

TEST(DataSetFilter, BadFilterIsRefusedAndTheOldOneStays)
{
    // Each text breaks another rule: unknown field, missing value, open quote, open bracket,
    // missing operator, Null with an ordering comparison, nothing after and, impossible date,
    // surplus bracket, and a comparison without a field.
    const char* bad[] = {"Nope=1", "SerialNo=", "SerialNo='1", "(SerialNo=1", "SerialNo 1",
                         "F>Null", "SerialNo=1 and", "D=#2024-13-45#", "SerialNo=1)", "'a'='a'"};
    auto set = sample();
    set->setFilter(QStringLiteral("SerialNo>2"));
    set->setFiltered(true);
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // A refused filter must change neither the stored text nor the visible rows, so both are
        // checked after each throw.
        EXPECT_THROW(set->setFilter(QString::fromUtf8(text)), db::Error);
        EXPECT_EQ(set->filter(), QStringLiteral("SerialNo>2"));
        EXPECT_EQ(column(*set, 0), (V{3, 4}));
    }
    // The loop has already shown that this text throws; here the message must name the unknown
    // field.
    try {
        set->setFilter(QStringLiteral("Nope=1"));
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nope")));
    }
}

TEST(DataSetFilter, FilteredSwitchAndFilterSetBeforeOpen)
{
    auto set = sample();
    set->setFilter(QStringLiteral("SerialNo>=3"));
    EXPECT_EQ(set->recordCount(), 4);              // not in force until Filtered
    set->setFiltered(true);
    EXPECT_EQ(column(*set, 0), (V{3, 4}));
    set->setFiltered(false);
    EXPECT_EQ(set->recordCount(), 4);

    // Here the filter is set and switched on while the set is still closed, and must hold once it
    // is open.
    db::DataSet local;
    local.addLocalField(QStringLiteral("N"), FieldType::Integer);
    local.setFilter(QStringLiteral("N=Null"));
    local.setFiltered(true);
    local.open();
    local.append();
    local.post();
    // The first record was posted with N null and matches the filter. This second one gets 5 and
    // does not.
    local.append();
    local.field(0).setAsInteger(5);
    local.post();
    EXPECT_EQ(local.recordCount(), 2);             // posted rows stay in view until the filter is applied again
    // Switching off and on applies the filter anew, and the record with 5 drops out.
    local.setFiltered(false);
    local.setFiltered(true);
    EXPECT_EQ(local.recordCount(), 1);
    EXPECT_TRUE(local.field(0).isNull());
}

TEST(DataSetFilter, DeletingTheFilteredRowsLeavesTheOthers)
{
    // The way empty lines are dropped: filter on them, delete while any is left.
    auto set = sample();
    set->setFilter(QStringLiteral("F=Null or F=''"));
    set->setFiltered(true);
    // Each delete takes the current row out of view, so the loop ends when no match is left. Here
    // rows 1 and 2 go.
    while (!set->isEmpty())
        set->deleteRecord();
    // The untouched rows can be seen only with the filter off.
    set->setFiltered(false);
    EXPECT_EQ(column(*set, 0), (V{3, 4}));
}

TEST(DataSetSort, OrdersByTheListedFields)
{
    // Text is compared without regard to case, so abc comes before ABD, and null comes before the
    // empty string. The two acc1 names tie, and SerialNo DESC then puts 2 before 1.
    const struct {
        const char* sort;
        V serials;
    } cases[] = {
        {"Price ASC", {3, 4, 2, 1}},              // null first
        {"Price DESC", {1, 2, 4, 3}},
        {"Price", {3, 4, 2, 1}},
        {"dbName ASC,SerialNo DESC", {2, 1, 4, 3}},  // 'Acc1' equals 'acc1 '
        {"F", {1, 2, 3, 4}},
        {"F desc", {4, 3, 2, 1}},
        {"D", {3, 4, 1, 2}},
        {"btSelect DESC, [SerialNo] ASC", {1, 3, 2, 4}},
        {"", {1, 2, 3, 4}},
    };
    // One set serves all cases, so each sort must replace the one before it. The empty sort at the
    // end brings back the order in which the rows were added.
    auto set = sample();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sort);
        set->setSort(QString::fromUtf8(c.sort));
        EXPECT_EQ(column(*set, 0), c.serials);
    }
    // The unknown field is refused and the rows keep the order left by the last case.
    EXPECT_THROW(set->setSort(QStringLiteral("Nope DESC")), db::Error);
    EXPECT_EQ(column(*set, 0), (V{1, 2, 3, 4}));
}

TEST(DataSetSort, KeepsTheCurrentRecordAndCombinesWithTheFilter)
{
    auto set = sample();
    set->setRecNo(2);
    set->setSort(QStringLiteral("SerialNo DESC"));
    EXPECT_EQ(set->field(0).asInteger(), 2);
    // The order is now 4, 3, 2, 1, so the record with serial 2 has moved from position 2 to 3.
    EXPECT_EQ(set->recNo(), 3);
    set->setFilter(QStringLiteral("SerialNo<>4"));
    set->setFiltered(true);
    // The filter removes row 4 but keeps the descending order; clearing the sort afterwards keeps
    // the filter.
    EXPECT_EQ(column(*set, 0), (V{3, 2, 1}));
    set->setSort({});
    EXPECT_EQ(column(*set, 0), (V{1, 2, 3}));
}

TEST(DataSetBookmark, ReturnsToTheRememberedRowWhileItExists)
{
    auto set = sample();
    set->setRecNo(3);
    const db::Bookmark mark = set->bookmark();
    EXPECT_TRUE(set->bookmarkValid(mark));

    // In this order serial 3 is at position 2, so the bookmark has to follow the row and not its
    // number.
    set->setSort(QStringLiteral("SerialNo DESC"));
    set->first();
    ASSERT_TRUE(set->gotoBookmark(mark));
    EXPECT_EQ(set->field(0).asInteger(), 3);

    set->setFilter(QStringLiteral("SerialNo<>3"));
    set->setFiltered(true);
    // Visible now are 4, 2, 1. The cursor is put on the middle one so that a failed gotoBookmark
    // would show if it moved.
    set->setRecNo(2);
    EXPECT_FALSE(set->bookmarkValid(mark));
    EXPECT_FALSE(set->gotoBookmark(mark));
    EXPECT_EQ(set->recNo(), 2);                    // cursor kept
    set->setFiltered(false);
    // Hiding the row did not destroy the bookmark, it works again once the row is visible. It also
    // puts the cursor on the row deleted next.
    EXPECT_TRUE(set->gotoBookmark(mark));

    set->deleteRecord();
    EXPECT_FALSE(set->bookmarkValid(mark));
    // The delete was still pending, so cancelling brings the row back with its bookmark. The rows
    // themselves stay because localSet accepted them with updateBatch.
    set->cancelBatch();
    EXPECT_TRUE(set->bookmarkValid(mark));

    EXPECT_FALSE(set->bookmarkValid(db::Bookmark{}));
    set->close();
    set->open();
    EXPECT_FALSE(set->bookmarkValid(mark));        // a bookmark does not outlive the rows it was taken on
}

TEST(DataSetLocate, FindsTheFirstMatchingVisibleRow)
{
    const struct {
        const char* fields;
        // One value for each field named in the list, in the same order.
        std::vector<Value> values;
        // As the cases show, the first flag ignores case and the second accepts the beginning of a
        // text.
        db::LocateOptions options;
        std::int64_t serial;   // 0: not found
    } cases[] = {
        {"SerialNo", {3}, {}, 3},
        {"SerialNo", {"3"}, {}, 3},
        {"serialno", {3.0}, {}, 3},
        {"dbName", {"Acc1"}, {}, 1},
        {"dbName", {"acc1"}, {}, 0},
        {"dbName", {"ACC1"}, {true, false}, 1},
        {"dbName", {"o'"}, {true, true}, 4},
        {"dbName", {"O'"}, {false, true}, 4},
        {"dbName", {"o'"}, {false, true}, 0},
        {"A;B", {"z", "z"}, {}, 4},
        {"A;B", {"a", nullptr}, {}, 3},
        {"F", {nullptr}, {}, 1},
        {"F", {""}, {}, 2},
        {"D", {"2024-1-5"}, {}, 1},
        {"Price", {10.5}, {}, 1},
        {"Price", {11}, {}, 0},
    };
    auto set = sample();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // Starting at row 2 shows two things: a search begins at the top, since row 1 can be
        // found, and a failed one leaves the cursor where it was.
        set->setRecNo(2);
        const bool found = set->locate(QString::fromUtf8(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.serial != 0);
        EXPECT_EQ(set->field(0).asInteger(), c.serial != 0 ? c.serial : 2);
    }
    EXPECT_THROW(set->locate(QStringLiteral("Nope"), Value(1)), db::Error);
    // Two fields with one value is an error, not a search on the first field alone.
    EXPECT_THROW(set->locate(QStringLiteral("A;B"), std::vector<Value>{"a"}), db::Error);

    set->setFilter(QStringLiteral("SerialNo<>1"));
    set->setFiltered(true);
    // Rows 1 and 3 both hold a, but row 1 is filtered out, so the search finds row 3.
    EXPECT_TRUE(set->locate(QStringLiteral("A"), Value("a")));
    EXPECT_EQ(set->field(0).asInteger(), 3);
}
