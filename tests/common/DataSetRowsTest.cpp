// Row operations on in-memory line data sets, as the document forms use them
// before a save.

#include "common/DataSetRows.h"

#include "platform/db/DataSet.h"

#include <gtest/gtest.h>

namespace {

// Helpers for document lines are exercised on data sets held in memory, with no connection
// involved. lineSet turns Line values into an open set standing on its first row, goodsOf reads
// the goods numbers back, and the tests check both the rows and the state a helper leaves behind,
// such as the current record or an active filter. Initializers fill a Line in member order, so
// {"001", "甲", "L1", 1} gives goods, name, lot and tracking flag; omitted members stay
// default-constructed.
struct Line {
    db::Value goods, name, lot, lotTracked, begin, end;
};

// A line data set with the columns the document bases use.
std::unique_ptr<db::DataSet> lineSet(const std::vector<Line>& rows, bool withLotColumns = true)
{
    auto set = std::make_unique<db::DataSet>();
    set->addLocalField(QStringLiteral("GoodsNo"), db::FieldType::String, 20);
    set->addLocalField(QStringLiteral("GoodsName"), db::FieldType::String, 40);
    set->addLocalField(QStringLiteral("BeginDate"), db::FieldType::DateTime);
    set->addLocalField(QStringLiteral("EndDate"), db::FieldType::DateTime);
    set->addLocalField(QStringLiteral("SerialNo"), db::FieldType::Integer);
    set->addLocalField(QStringLiteral("btSelect"), db::FieldType::Boolean);
    if (withLotColumns) {
        set->addLocalField(QStringLiteral("LotNo"), db::FieldType::String, 20);
        set->addLocalField(QStringLiteral("IsLotLotNo"), db::FieldType::Integer);
        set->addLocalField(QStringLiteral("ValiDay"), db::FieldType::Integer);
    }
    set->open();
    // Serials count from 1 in row order, so a set of five lines has 5 as its highest SerialNo.
    int serial = 0;
    for (const Line& line : rows) {
        set->append();
        set->fieldByName(QStringLiteral("GoodsNo")).setValue(line.goods);
        set->fieldByName(QStringLiteral("GoodsName")).setValue(line.name);
        set->fieldByName(QStringLiteral("BeginDate")).setValue(line.begin);
        set->fieldByName(QStringLiteral("EndDate")).setValue(line.end);
        set->fieldByName(QStringLiteral("SerialNo")).setAsInteger(++serial);
        if (withLotColumns) {
            set->fieldByName(QStringLiteral("LotNo")).setValue(line.lot);
            set->fieldByName(QStringLiteral("IsLotLotNo")).setValue(line.lotTracked);
        }
        set->post();
    }
    // Appending leaves the set on its last row; tests that read the current record rely on
    // starting at the first.
    set->first();
    return set;
}

// Walking the rows moves the current record and leaves the set at its end, so a check of recNo has
// to come before this call.
QStringList goodsOf(db::DataSet& set)
{
    QStringList goods;
    for (set.first(); !set.eof(); set.next())
        goods << set.fieldByName(QStringLiteral("GoodsNo")).asString();
    return goods;
}

TEST(DataSetRows, PaddingAndRemovingBlankLines)
{
    auto lines = lineSet({{"001", "甲"}, {"002", "乙"}, {"003", "丙"}});
    int inserted = 0;
    // The handler is attached after lineSet has appended its three rows, so it counts the padding
    // alone: 30 - 3 = 27.
    lines->setAfterInsert([&](db::DataSet&) { ++inserted; });
    common::PadRows(*lines, 30);
    EXPECT_EQ(lines->recordCount(), 30);
    EXPECT_EQ(inserted, 27);
    EXPECT_EQ(lines->recNo(), 1);
    // The count is a minimum: asking for 20 when 30 rows exist neither adds nor removes any.
    common::PadRows(*lines, 20);
    EXPECT_EQ(lines->recordCount(), 30);

    lines->setRecNo(2);
    lines->fieldByName(QStringLiteral("GoodsNo")).setAsString(QString());   // emptied, not null
    lines->post();
    // Row 2 has an empty key but still has its name, and the 27 padded rows were never given a
    // key. All 28 must go, which leaves 001 and 003.
    common::DeleteEmptyRows(*lines, QStringLiteral("GoodsNo"));
    EXPECT_EQ(goodsOf(*lines), (QStringList{QStringLiteral("001"), QStringLiteral("003")}));
    // The set must come back unfiltered, or later steps would see part of the rows.
    EXPECT_FALSE(lines->isFiltered());

    common::DeleteAllRows(*lines);
    EXPECT_TRUE(lines->isEmpty());
}

TEST(DataSetRows, FlagsOnEveryRow)
{
    auto lines = lineSet({{"001"}, {"002"}, {"003"}});
    // Standing on row 2 rather than row 1 shows that the current record is really restored, not
    // just reset to the first.
    lines->setRecNo(2);
    common::SetBoolAllRows(*lines, QStringLiteral("btSelect"), true);
    EXPECT_EQ(lines->recNo(), 2);
    // The filter serves as the check: a count of 3 is reached only if the flag was set on all
    // three rows. It is switched off again before the next helper runs.
    common::SetDataSetFilter(*lines, QStringLiteral("btSelect=true"));
    EXPECT_EQ(lines->recordCount(), 3);
    lines->setFiltered(false);

    // Unlike SetBoolAllRows, this helper does not return to the earlier record but leaves the set
    // at its end, so a caller must reposition before reading fields. False is stored as 0 in the
    // integer column.
    common::SetFlagAllRows(*lines, false, QStringLiteral("IsLotLotNo"));
    EXPECT_TRUE(lines->eof());
    // Values are read by row index from 0, which works although the set stands past its last row.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(lines->value(row, lines->fieldIndex(QStringLiteral("IsLotLotNo"))).toInt(), 0);
    EXPECT_FALSE(lines->controlsDisabled());
}

TEST(DataSetRows, FieldValuesCopyOnlyIntoARecordBeingEdited)
{
    // The two sets share GoodsNo and GoodsName. Quantity exists only in the target, so its value 2
    // must survive the copy.
    auto picked = lineSet({{"001", "甲"}});
    db::DataSet line;
    line.addLocalField(QStringLiteral("GoodsNo"), db::FieldType::String, 20);
    line.addLocalField(QStringLiteral("GoodsName"), db::FieldType::String, 40);
    line.addLocalField(QStringLiteral("Quantity"), db::FieldType::Float);
    line.open();
    line.append();
    line.fieldByName(QStringLiteral("Quantity")).setAsFloat(2);
    line.post();

    common::CopyFieldValues(*picked, line);   // browsing: nothing changes
    EXPECT_TRUE(line.fieldByName(QStringLiteral("GoodsNo")).isNull());

    // The copy takes effect only once the record is in edit mode; after the post above it was
    // merely being browsed.
    line.edit();
    common::CopyFieldValues(*picked, line);
    line.post();
    EXPECT_EQ(line.fieldByName(QStringLiteral("GoodsNo")).asString(), QStringLiteral("001"));
    EXPECT_EQ(line.fieldByName(QStringLiteral("GoodsName")).asString(), QStringLiteral("甲"));
    EXPECT_DOUBLE_EQ(line.fieldByName(QStringLiteral("Quantity")).asFloat(), 2);
}

TEST(DataSetRows, DuplicatesAndLineNumbers)
{
    auto lines = lineSet({{"001", "甲"}, {"7", "乙"}, {"007", "丙"}, {"002", "丁"}, {"007", "戊"}});
    EXPECT_EQ(common::MaxIntInColumn(*lines, QStringLiteral("SerialNo")), 5);
    // Values compare as text: "7" and "007" differ.
    EXPECT_FALSE(common::IsDuplicated(*lines, QStringLiteral("GoodsNo"), QStringLiteral("7")));
    EXPECT_TRUE(common::IsDuplicated(*lines, QStringLiteral("GoodsNo"), QStringLiteral("007")));
    // 007 stands in rows 3 and 5. The result is the name from row 3, the earlier of the pair, and
    // the set stays on that row.
    EXPECT_EQ(common::FindDuplicateRow(*lines, QStringLiteral("GoodsNo"), QStringLiteral("GoodsName")),
              std::optional<QString>(QStringLiteral("丙")));
    EXPECT_EQ(lines->recNo(), 3);

    auto unique = lineSet({{"001", "甲"}, {"002", "乙"}});
    EXPECT_EQ(common::FindDuplicateRow(*unique, QStringLiteral("GoodsNo"), QStringLiteral("GoodsName")), std::nullopt);
    // A set without rows gives 0 rather than an error.
    EXPECT_EQ(common::MaxIntInColumn(*lineSet({}), QStringLiteral("SerialNo")), 0);
}

TEST(DataSetRows, BadDateRanges)
{
    const QDateTime march1(QDate(2024, 3, 1), QTime(0, 0));
    const QDateTime march9(QDate(2024, 3, 9), QTime(0, 0));
    struct Case {
        std::vector<Line> rows;
        std::optional<QString> expected;
    };
    // A range may begin and end on the same day. An end before its beginning is bad, and so is a
    // missing end; the result is then the goods name of the offending row, such as 乙 in the second
    // case.
    const Case cases[] = {
        {{{"001", "甲", {}, {}, march1, march9}, {"002", "乙", {}, {}, march1, march1}}, std::nullopt},
        {{{"001", "甲", {}, {}, march1, march9}, {"002", "乙", {}, {}, march9, march1}}, QStringLiteral("乙")},
        {{{"001", "甲", {}, {}, march1, {}}}, QStringLiteral("甲")},
        {{{{}, "无键", {}, {}, march9, march1}}, std::nullopt},   // rows without a key are not checked
    };
    for (const Case& c : cases) {
        auto lines = lineSet(c.rows);
        EXPECT_EQ(common::FindBadDateRange(*lines, QStringLiteral("BeginDate"), QStringLiteral("EndDate"),
                                           QStringLiteral("GoodsName"), QStringLiteral("GoodsNo")),
                  c.expected);
    }
}

TEST(DataSetRows, LotNumbersOfLotTrackedGoods)
{
    // The second line has no lot, but its flag is 0, so the check passes.
    auto good = lineSet({{"001", "甲", "L1", 1}, {"002", "乙", {}, 0}});
    EXPECT_TRUE(common::CheckLotNumbers(*good, QStringLiteral("LotNo"), QStringLiteral("GoodsName")).ok);

    // Here the flag is 1 and the lot is an empty string, so the check fails with a message naming
    // the goods of that line.
    auto missing = lineSet({{"001", "甲", "L1", 1}, {"002", "乙", "", 1}});
    const common::LotCheck check = common::CheckLotNumbers(*missing, QStringLiteral("LotNo"), QStringLiteral("GoodsName"));
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.message, QStringLiteral("商品[乙] 批号不能为空"));

    // Without a LotNo column there is nothing to check and the result is ok. Once LotNo exists,
    // the tracking flag column is required too, and its absence is reported as a message.
    auto noLots = lineSet({{"001"}}, false);
    EXPECT_TRUE(common::CheckLotNumbers(*noLots, QStringLiteral("LotNo"), QStringLiteral("GoodsName")).ok);
    noLots->addLocalField(QStringLiteral("LotNo"), db::FieldType::String, 20);
    EXPECT_EQ(common::CheckLotNumbers(*noLots, QStringLiteral("LotNo"), QStringLiteral("GoodsName")).message,
              QStringLiteral("系统找不到字段[IsLotLotNo]!"));
}

} // namespace
