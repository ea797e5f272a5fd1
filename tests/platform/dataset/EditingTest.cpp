// Navigation, null reading, editing, events and copies on in-memory datasets.

#include "LocalDataSet.h"

#include "platform/db/DataSetDisplayFormat.h"
#include "platform/db/Rows.h"

#include <gtest/gtest.h>

using namespace dataset_test;
using db::DataSetState;
using db::FieldType;
using db::RowStatus;
using db::Value;
using V = std::vector<std::int64_t>;

namespace {

// Checks in-memory datasets from the outside: cursor moves, null and typed reads, edits, event
// handlers, change signals, clones and rows made in code. Most tests start from the set built
// here, whose row i holds i, the text G followed by i, and i times 1.5. Writing a field opens an
// edit buffer, moving the cursor posts it, and posted rows stay pending until the batch is updated
// or cancelled, so many checks depend on the exact order of calls. Record numbers count from one,
// while the row indexes passed to value(), displayText() and the signals count from zero.
std::unique_ptr<db::DataSet> lines(int count)
{
    auto set = localSet({{"LineNo", FieldType::Integer}, {"Goods", FieldType::String}, {"Qty", FieldType::Float}}, {});
    for (int i = 1; i <= count; ++i) {
        set->append();
        set->field(0).setAsInteger(i);
        set->field(1).setAsString(QStringLiteral("G%1").arg(i));
        set->field(2).setAsFloat(i * 1.5);
        set->post();
    }
    // Settles the appended rows so that tests start with them unchanged. Without this they would
    // still count as inserted, and cancelBatch() would not return to them.
    set->updateBatch();
    set->first();
    return set;
}

} // namespace

TEST(DataSetNavigation, WalksTheRowsWithTheCursorRules)
{
    auto set = lines(3);
    EXPECT_TRUE(set->bof());
    EXPECT_FALSE(set->eof());
    V seen;
    // next() on the last row raises eof without moving, so the loop sees 1, 2 and 3 once each and
    // then stops.
    while (!set->eof()) {
        seen.push_back(set->field(0).asInteger());
        set->next();
    }
    EXPECT_EQ(seen, (V{1, 2, 3}));
    EXPECT_EQ(set->recNo(), 3);                     // next() on the last row stays there
    EXPECT_EQ(set->field(0).asInteger(), 3);
    // A step back from the end lands on row 2, not on row 3 again, and clears eof.
    set->prior();
    EXPECT_FALSE(set->eof());
    EXPECT_EQ(set->recNo(), 2);
    set->prior();
    // The cursor is already on row 1, so this call cannot move and leaves bof set.
    set->prior();
    EXPECT_TRUE(set->bof());
    EXPECT_EQ(set->recNo(), 1);

    // moveBy() returns the distance really covered: from row 1 of 3, a request for 5 moves 2 and
    // raises eof.
    EXPECT_EQ(set->moveBy(5), 2);
    EXPECT_TRUE(set->eof());
    EXPECT_EQ(set->moveBy(-1), -1);
    EXPECT_EQ(set->recNo(), 2);
    // A record number past the end is pulled back to the last row.
    set->setRecNo(99);
    EXPECT_EQ(set->recNo(), 3);
    set->last();
    EXPECT_TRUE(set->eof());

    // An empty set is at both ends at once with record number 0. Moving does nothing, but editing
    // or deleting throws because there is no row to work on.
    auto empty = lines(0);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(empty->eof());
    EXPECT_TRUE(empty->bof());
    EXPECT_EQ(empty->recNo(), 0);
    empty->next();
    EXPECT_EQ(empty->recordCount(), 0);
    EXPECT_THROW(empty->edit(), db::Error);
    EXPECT_THROW(empty->deleteRecord(), db::Error);
}

TEST(DataSetFields, NullsReadAsZeroEmptyAndFalse)
{
    auto set = localSet({{"I", FieldType::Integer}, {"S", FieldType::String}, {"B", FieldType::Boolean},
                         {"F", FieldType::Float}, {"D", FieldType::DateTime}},
                        {{nullptr, nullptr, nullptr, nullptr, nullptr}});
    for (int i = 0; i < set->fieldCount(); ++i) {
        const db::Field f = set->field(i);
        SCOPED_TRACE(f.name().toStdString());
        EXPECT_TRUE(f.isNull());
        EXPECT_EQ(f.asInteger(), 0);
        EXPECT_EQ(f.asString(), QString());
        EXPECT_FALSE(f.asBoolean());
        EXPECT_EQ(f.asFloat(), 0.0);
        // A date has no natural zero, so a null one reads as an invalid date.
        EXPECT_FALSE(f.asDateTime().isValid());
        EXPECT_EQ(f.displayText(), QString());
    }
    // The same on an empty set: fields read as null.
    auto empty = lines(0);
    EXPECT_TRUE(empty->fieldByName(QStringLiteral("qty")).isNull());
    EXPECT_EQ(empty->fieldByName(QStringLiteral("GOODS")).asString(), QString());
}

TEST(DataSetFields, ByNameIgnoringCaseAndMissingNamesFail)
{
    auto set = lines(1);
    EXPECT_EQ(set->fieldByName(QStringLiteral("goods")).index(), 1);
    EXPECT_EQ(set->fieldByName(QStringLiteral("LINENO")).asInteger(), 1);
    // findField() reports a missing name with an invalid field that reads as null, where
    // fieldByName() throws. Writing through such a field still throws.
    const db::Field missing = set->findField(QStringLiteral("Price"));
    EXPECT_FALSE(missing.isValid());
    EXPECT_TRUE(missing.isNull());
    EXPECT_THROW(db::Field(missing).setAsInteger(1), db::Error);
    // Caught by hand because the message has to name the missing field, which EXPECT_THROW cannot
    // check.
    try {
        set->fieldByName(QStringLiteral("Price"));
        FAIL() << "no error for a missing field";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("字段 'Price' 不存在"));
    }
    EXPECT_THROW(set->field(7), db::Error);
    // Names are unique without regard to case, so goods clashes with the existing Goods.
    EXPECT_THROW(set->addLocalField(QStringLiteral("goods"), FieldType::String), db::Error);
}

TEST(DataSetFields, ReadAndWrittenByNameWhereTheSetMayLackTheField)
{
    auto set = lines(1);
    set->edit();
    set->field(1).setAsString(QStringLiteral("  G1 "));
    set->post();
    EXPECT_EQ(set->text(QStringLiteral("goods")), QStringLiteral("G1")) << "trimmed";
    EXPECT_EQ(set->number(QStringLiteral("Qty")), 1.5);
    // Unlike fieldByName(), text() and number() accept a name the set lacks and give an empty text
    // or 0.
    EXPECT_EQ(set->text(QStringLiteral("Price")), QString());
    EXPECT_EQ(set->number(QStringLiteral("Price")), 0);

    // The set is back in browse state here, so this write opens an edit of its own, which the
    // post() below ends.
    set->setIfPresent(QStringLiteral("Qty"), Value(4.0));
    EXPECT_NO_THROW(set->setIfPresent(QStringLiteral("Price"), Value(9.0))) << "a missing field is passed over";
    set->post();
    EXPECT_EQ(set->number(QStringLiteral("QTY")), 4.0);
    // Passing over a missing field must not create it either.
    EXPECT_EQ(set->fieldCount(), 3);
}

TEST(DataSetFields, ValuesConvertToTheFieldType)
{
    auto set = localSet({{"I", FieldType::Integer}, {"F", FieldType::Float}, {"B", FieldType::Boolean},
                         {"D", FieldType::DateTime}, {"S", FieldType::String}},
                        {{1, 1.0, false, "2024-01-01", "x"}});
    set->edit();
    // Blanks around a number are ignored, so this stores the integer 42.
    set->field(0).setAsString(QStringLiteral(" 42 "));
    set->field(1).setAsString(QStringLiteral("2.5"));
    set->field(2).setAsString(QStringLiteral("True"));
    // Slashes and single digits are accepted on input; reading the value back as text gives the
    // padded form with dashes.
    set->field(3).setAsString(QStringLiteral("2024/3/9 8:05:01"));
    set->field(4).setAsInteger(7);
    EXPECT_EQ(set->field(0).value(), Value(42));
    EXPECT_EQ(set->field(1).asFloat(), 2.5);
    EXPECT_TRUE(set->field(2).asBoolean());
    EXPECT_EQ(set->field(2).asString(), QStringLiteral("True"));
    EXPECT_EQ(set->field(3).asString(), QStringLiteral("2024-03-09 08:05:01"));
    EXPECT_EQ(set->field(4).value(), Value("7"));

    // One bad text per type. The last has the shape of a date, but February has no 30th day.
    const struct {
        int field;
        const char* text;
    } refused[] = {{0, "abc"}, {1, "1,5x"}, {2, "maybe"}, {3, "2024-02-30"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        EXPECT_THROW(set->field(r.field).setAsString(QString::fromUtf8(r.text)), db::Error);
    }
    EXPECT_EQ(set->field(0).asInteger(), 42);      // a refused value changes nothing
    for (int i = 0; i < 4; ++i) {
        set->field(i).setAsString(QString());      // empty text clears a non-text field
        EXPECT_TRUE(set->field(i).isNull());
    }
    // For a text field, empty and null differ: empty text is kept as a value, while the four
    // fields above became null.
    set->field(4).setAsString(QString());
    EXPECT_FALSE(set->field(4).isNull());
}

// A figure read without making a value reads as the value does: numbers as
// they are, text as the number it spells (blanks around it aside, else 0),
// null as 0; the sums add those figures, an edited row's as edited.
TEST(DataSetFields, FiguresReadAsTheirValuesAndSumsAddThem)
{
    const std::vector<Value> cells = {Value(std::int64_t(7)), Value(2.25), Value(QStringLiteral(" 12.5 ")),
                                      Value(QStringLiteral("no figure")), Value(), Value(QStringLiteral("-4"))};
    std::vector<std::vector<Value>> rows;
    for (const Value& v : cells)
        rows.push_back({v});
    auto set = std::make_unique<db::DataSet>();
    // An Unknown field keeps each cell in its own type. A Float field would refuse the text
    // without a number when it is written.
    set->addLocalField(QStringLiteral("Figure"), FieldType::Unknown);
    set->open();
    for (const auto& row : rows) {
        set->append();
        set->field(0).setValue(row[0]);
        set->post();
    }
    double expected = 0;
    for (int r = 0; r < set->rowCount(); ++r) {
        SCOPED_TRACE(r);
        // number() must agree with the conversion through a Value for each kind of cell, since
        // screens and sums may read either way.
        EXPECT_EQ(set->number(r, 0), set->value(r, 0).toDouble());
        expected += set->value(r, 0).toDouble();
    }
    // The text without a number and the null cell add 0, so the total is 17.75.
    EXPECT_DOUBLE_EQ(expected, 7 + 2.25 + 12.5 - 4);
    EXPECT_DOUBLE_EQ(set->sums({0})[0], expected);
    // Record number 2 is row index 1, the cell holding 2.25.
    set->setRecNo(2);
    set->edit();
    set->field(0).setValue(Value(QStringLiteral("100")));
    EXPECT_EQ(set->number(1, 0), 100.0);
    // The edit is not posted yet, but the sum already uses it: 17.75 less 2.25 plus 100 is 115.5.
    EXPECT_DOUBLE_EQ(set->sums({0})[0], expected - 2.25 + 100);
}

TEST(DataSetFields, DisplayFormatsAndLabels)
{
    auto set = localSet({{"Qty", FieldType::Float}, {"Cost", FieldType::Float}, {"Amount", FieldType::Float}},
                        {{2.5, 12.3456, 1234567.891}, {3.0, -0.004, -1234.5}});
    // Optional decimals vanish when they are zero, so 3.0 shows as 3 without a trailing point.
    set->field(0).setDisplayFormat(QStringLiteral("0.###"));
    // A format made of asterisks hides the figure: 12.3456 shows as the asterisks themselves.
    set->field(1).setDisplayFormat(QStringLiteral("******"));
    set->field(2).setDisplayFormat(QStringLiteral("#,##0.00"));
    set->field(2).setDisplayLabel(QStringLiteral("金额"));
    EXPECT_EQ(set->displayText(0, 0), QStringLiteral("2.5"));
    EXPECT_EQ(set->displayText(1, 0), QStringLiteral("3"));
    EXPECT_EQ(set->displayText(0, 1), QStringLiteral("******"));
    EXPECT_EQ(set->displayText(0, 2), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(set->displayText(1, 2), QStringLiteral("-1,234.50"));
    set->field(1).setDisplayFormat(QStringLiteral("0.00"));
    // The value is -0.004, which rounds to zero at two decimals, and the sign must go with it.
    EXPECT_EQ(set->displayText(1, 1), QStringLiteral("0.00"));   // no "-0.00"
    EXPECT_EQ(set->field(2).displayLabel(), QStringLiteral("金额"));
    // Without a label of its own, a field falls back to its name.
    EXPECT_EQ(set->field(0).displayLabel(), QStringLiteral("Qty"));
}

// A figure shows rounded as a decimal column stores it, half away from zero
// on the decimal value the double stands for (3 × 0.355 is a hair below
// 1.065, 10 × 0.1075 a hair below 1.075), so the screen and the print show
// what the server keeps.
TEST(DataSetFields, AFormatRoundsTheDecimalValueHalfAwayFromZero)
{
    // The doubles sit just beside a half, so rounding their binary value could go the wrong way:
    // 2.675 is stored slightly low but must show 2.68. Negative values round away from zero too,
    // as -1.075 does to -1.08.
    const struct {
        double value;
        const char* format;
        const char* shown;
    } cases[] = {{3 * 0.355, "0.00", "1.07"},        {-10 * 0.1075, "0.00", "-1.08"}, {2.675, "#,##0.00", "2.68"},
                 {-1234.565, "#,##0.00", "-1,234.57"}, {0.00049, "0.000", "0.000"},   {1.0045, "0.###", "1.005"}};
    for (const auto& k : cases)
        EXPECT_EQ(db::formatWithDisplayFormat(k.value, QString::fromLatin1(k.format)), QString::fromLatin1(k.shown))
            << k.value << " " << k.format;
}

TEST(DataSetEditing, AnUntouchedNewRowIsDroppedWhenTheCursorLeaves)
{
    auto set = lines(2);
    set->append();
    // Nothing was written to the new row, so leaving it discards it and no blank line is stored.
    set->first();
    EXPECT_EQ(column(*set, 0), (V{1, 2}));
    set->append();
    set->field(0).setAsInteger(3);
    set->first();                                  // a row with a value set is posted
    EXPECT_EQ(column(*set, 0), (V{1, 2, 3}));
    set->edit();
    // Leaving the row posts it, but a post with nothing changed must not mark it as modified, or a
    // later batch would carry a pointless update.
    set->next();                                   // an edit without changes records nothing
    EXPECT_EQ(set->rowStatus(0), RowStatus::Unchanged);
}

TEST(DataSetEditing, AppendInsertPostCancelAndDelete)
{
    auto set = lines(3);
    set->setRecNo(2);
    // insert() puts the new row at the cursor and pushes the old row 2 down, so the record number
    // stays 2 while the count grows to 4.
    set->insert();
    EXPECT_EQ(set->state(), DataSetState::Insert);
    EXPECT_EQ(set->recNo(), 2);
    EXPECT_EQ(set->recordCount(), 4);
    set->field(0).setAsInteger(10);
    set->post();
    EXPECT_EQ(column(*set, 0), (V{1, 10, 2, 3}));
    EXPECT_EQ(set->rowStatus(1), RowStatus::Inserted);

    set->append();
    set->field(0).setAsInteger(11);
    // Cancelling an append removes the row even though a value was written to it.
    set->cancel();
    EXPECT_EQ(column(*set, 0), (V{1, 10, 2, 3}));
    EXPECT_EQ(set->state(), DataSetState::Browse);

    set->first();
    set->field(1).setAsString(QStringLiteral("changed"));   // writing a field starts an edit
    EXPECT_EQ(set->state(), DataSetState::Edit);
    EXPECT_EQ(set->value(0, 1), Value("changed"));          // the grid sees the edit buffer
    // oldValue() still gives the stored text while value() already shows the edit.
    EXPECT_EQ(set->field(1).oldValue(), Value("G1"));
    // This post marks row 1 as modified and moves the cursor to the inserted row, which the next
    // edit works on.
    set->next();                                            // moving posts
    EXPECT_EQ(set->state(), DataSetState::Browse);
    EXPECT_EQ(set->rowStatus(0), RowStatus::Modified);

    set->edit();
    set->field(1).setAsString(QStringLiteral("dropped"));
    set->cancel();
    EXPECT_EQ(set->field(1).asString(), QString());         // row 2 is the inserted one, Goods null

    // The four rows are now 1, 10, 2 and 3, so this goes to the one numbered 3.
    set->setRecNo(4);
    set->deleteRecord();                                    // the last row: cursor to the new last
    EXPECT_EQ(set->recNo(), 3);
    set->first();
    // After deleting a row that is not the last, the cursor stands on the row that followed it,
    // here 10.
    set->deleteRecord();
    EXPECT_EQ(set->field(0).asInteger(), 10);
    EXPECT_EQ(column(*set, 0), (V{10, 2}));
    EXPECT_TRUE(set->hasPendingChanges());

    // Undoes all pending work since the last updateBatch() together: the inserted 10 goes, the
    // deleted 1 and 3 return, and the changed text is G1 again.
    set->cancelBatch();
    EXPECT_EQ(column(*set, 0), (V{1, 2, 3}));
    EXPECT_EQ(set->value(0, 1), Value("G1"));
    EXPECT_FALSE(set->hasPendingChanges());
}

TEST(DataSetEvents, AfterInsertNumbersTheNewLine)
{
    auto set = lines(2);
    set->setAfterInsert([](db::DataSet& ds) {
        // The new row is already counted when the handler runs, so with two rows present the first
        // append is numbered 3.
        ds.fieldByName(QStringLiteral("LineNo")).setAsInteger(ds.recordCount());
    });
    set->append();
    set->post();
    set->append();
    set->post();
    EXPECT_EQ(column(*set, 0), (V{1, 2, 3, 4}));
}

TEST(DataSetEvents, BeforePostCanStopThePost)
{
    auto set = lines(1);
    set->setBeforePost([](db::DataSet& ds) {
        // Throwing from the handler abandons the post. The row stays in insert state with its
        // values, so the user can fill in the missing one and post again.
        if (ds.fieldByName(QStringLiteral("Goods")).isNull())
            throw db::Error(db::ErrorCode::General, QStringLiteral("品名不能为空"));
    });
    set->append();
    set->fieldByName(QStringLiteral("Qty")).setAsFloat(1);
    EXPECT_THROW(set->post(), db::Error);
    EXPECT_EQ(set->state(), DataSetState::Insert);
    // first() has to post the open row before it can move, so the handler's error comes out of the
    // navigation call.
    EXPECT_THROW(set->first(), db::Error);        // moving away posts, and fails the same way
    set->fieldByName(QStringLiteral("Goods")).setAsString(QStringLiteral("G9"));
    set->post();
    EXPECT_EQ(set->recordCount(), 2);
}

TEST(DataSetEvents, FieldChangeEventsCanBeSuppressedForAScope)
{
    auto set = lines(2);
    QStringList changes;
    set->setOnFieldChange([&](db::Field f) { changes << f.name() + u'=' + f.asString(); });
    set->fieldByName(QStringLiteral("Goods")).setAsString(QStringLiteral("a"));
    {
        db::FieldEventsBlocker outer(*set);
        set->fieldByName(QStringLiteral("Goods")).setAsString(QStringLiteral("b"));
        {
            db::FieldEventsBlocker inner(*set);
            set->fieldByName(QStringLiteral("Qty")).setAsFloat(1);
        }
        // The inner blocker has ended but the outer one still holds, so this write stays silent:
        // blockers count, they do not switch.
        set->fieldByName(QStringLiteral("Qty")).setAsFloat(2);
    }
    set->fieldByName(QStringLiteral("Qty")).setAsFloat(3);
    // Two of the five writes are reported. The blocked ones still changed the data, they just did
    // not call the handler.
    EXPECT_EQ(changes, (QStringList{QStringLiteral("Goods=a"), QStringLiteral("Qty=3")}));
    EXPECT_EQ(set->fieldByName(QStringLiteral("Qty")).asFloat(), 3.0);
}

TEST(DataSetEvents, AfterScrollFollowsTheCursor)
{
    auto set = lines(3);
    V rows;
    // Set after lines() has built the rows, so the moves made there are not recorded.
    set->setAfterScroll([&](db::DataSet& ds) { rows.push_back(ds.recNo()); });
    set->next();
    set->last();
    set->next();   // already on the last row: no scroll
    // Finding a row by value moves the cursor like any other step, so it reports record 1.
    set->locate(QStringLiteral("LineNo"), Value(1));
    EXPECT_EQ(rows, (V{2, 3, 1}));
}

TEST(DataSetSignals, DisabledControlsSendOneResetAtTheEnd)
{
    auto set = lines(3);
    int resets = 0;
    std::vector<std::pair<int, int>> changed;
    V removed, inserted;
    QObject::connect(set.get(), &db::DataSet::reset, [&] { ++resets; });
    QObject::connect(set.get(), &db::DataSet::fieldChanged, [&](int row, int col) { changed.emplace_back(row, col); });
    QObject::connect(set.get(), &db::DataSet::rowRemoved, [&](int row) { removed.push_back(row); });
    QObject::connect(set.get(), &db::DataSet::rowInserted, [&](int row) { inserted.push_back(row); });
    set->disableControls();
    // Disabling nests, so two calls need two enableControls() before the views hear anything.
    set->disableControls();
    set->fieldByName(QStringLiteral("Qty")).setAsFloat(9);
    set->post();
    // The edit, the post and this delete are all swallowed. The single reset at the end stands for
    // them, because a view that re-reads the set needs no details.
    set->deleteRecord();
    set->enableControls();
    EXPECT_EQ(resets, 0);
    set->enableControls();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(changed.empty());
    EXPECT_TRUE(removed.empty());

    set->append();
    set->field(0).setAsInteger(7);
    // Two rows remain after the delete, so the appended one has row index 2.
    EXPECT_EQ(inserted, (V{2}));
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{2, 0}}));
    // Cancelling an appended row takes it away again, so the views are told of a removal.
    set->cancel();
    EXPECT_EQ(removed, (V{2}));
}


// A line written field by field inside a hold reaches the views as one
// change of its row, told before anything that moves rows; the field
// handler still runs at every write.
TEST(DataSetSignals, FieldsWrittenInAHoldAreToldAsOneChangeOfTheirRow)
{
    auto set = lines(3);
    QStringList told;
    QObject::connect(set.get(), &db::DataSet::fieldChanged,
                     [&](int row, int col) { told << QStringLiteral("field %1,%2").arg(row).arg(col); });
    QObject::connect(set.get(), &db::DataSet::rowChanged, [&](int row) { told << QStringLiteral("row %1").arg(row); });
    QObject::connect(set.get(), &db::DataSet::rowInserted, [&](int row) { told << QStringLiteral("inserted %1").arg(row); });
    QObject::connect(set.get(), &db::DataSet::rowRemoved, [&](int row) { told << QStringLiteral("removed %1").arg(row); });
    int handled = 0;
    set->setOnFieldChange([&](db::Field) { ++handled; });
    // Writes two fields, so each call runs the field handler twice; the two calls below make the
    // four counted in handled.
    const auto write = [&](double qty) {
        set->fieldByName(QStringLiteral("Goods")).setAsString(QStringLiteral("x"));
        set->fieldByName(QStringLiteral("Qty")).setAsFloat(qty);
    };

    {
        db::DataSet::ChangesHeld outer(*set);
        write(1);
        {
            db::DataSet::ChangesHeld inner(*set);
            write(2);
        }
        EXPECT_TRUE(told.isEmpty());   // the outer hold still holds it
        // Only the telling is held back. The value itself can be read at once.
        EXPECT_EQ(set->value(0, 2), Value(2.0));
    }
    EXPECT_EQ(told, QStringList{QStringLiteral("row 0")});
    EXPECT_EQ(handled, 4);

    // Told before the rows move, and each row held once.
    told.clear();
    // Ends the edit left open above. This post is outside a hold, which gives the first row 0 in
    // the list below.
    set->post();
    {
        db::DataSet::ChangesHeld held(*set);
        set->next();
        write(3);
        // Appending posts row 1, so its held change is told before the insertion that follows.
        set->append();
        write(4);
        // Tells the held change of row 3 now, while the hold goes on. The next write to that row
        // is then held afresh, which is why row 3 appears twice.
        set->showHeldChanges();
        write(5);
        // The held change has to be told before the removal, since afterwards index 3 no longer
        // names this row.
        set->cancel();
        set->setRecNo(1);
        // Still held when the block ends, so the last entry, row 0, comes from the end of the
        // hold.
        write(6);
    }
    // (the post of row 0, the post of row 1 the append makes, ...)
    EXPECT_EQ(told, (QStringList{QStringLiteral("row 0"), QStringLiteral("row 1"), QStringLiteral("inserted 3"),
                                 QStringLiteral("row 3"), QStringLiteral("row 3"), QStringLiteral("removed 3"),
                                 QStringLiteral("row 0")}));

    // Posting inside the hold tells the row once.
    told.clear();
    {
        db::DataSet::ChangesHeld held(*set);
        write(7);
        set->post();
    }
    EXPECT_EQ(told, QStringList{QStringLiteral("row 0")});
}
TEST(DataSetCopies, CloneHoldsTheVisibleRowsAndIsIndependent)
{
    auto set = lines(4);
    // Filter and sort leave LineNo 4, 3, 2 on show, and the clone must take those rows in that
    // order, not the four that are stored.
    set->setFilter(QStringLiteral("LineNo>1"));
    set->setFiltered(true);
    set->setSort(QStringLiteral("LineNo DESC"));
    set->fieldByName(QStringLiteral("Qty")).setDisplayFormat(QStringLiteral("0.00"));
    set->first();
    set->field(1).setAsString(QStringLiteral("a long goods name"));   // pending edit is part of what is shown

    auto copy = set->clone();
    EXPECT_TRUE(copy->isOpen());
    EXPECT_TRUE(copy->isLocalOnly());
    EXPECT_EQ(column(*copy, 0), (V{4, 3, 2}));
    EXPECT_EQ(copy->value(0, 1), Value("a long goods name"));
    // The display format comes along with the copy: row 0 is LineNo 4 with quantity 6.
    EXPECT_EQ(copy->displayText(0, 2), QStringLiteral("6.00"));
    // The copied rows are the clone's starting point, so the source's open edit does not count as
    // a change there.
    EXPECT_FALSE(copy->hasPendingChanges());

    // Cancelling the source's edit and then destroying the source must leave the copy's text as it
    // was.
    set->cancel();
    set.reset();                                   // the copy owns its text
    copy->last();
    copy->edit();
    copy->field(0).setAsInteger(20);
    copy->post();
    EXPECT_EQ(copy->value(0, 1), Value("a long goods name"));
    // The changed row stays where it was, at the end, although 20 is the largest number.
    EXPECT_EQ(column(*copy, 0), (V{4, 3, 20}));
}

TEST(DataSetStorage, ManyRowsOfMixedTextKeepTheirValues)
{
    // Lengths around the inline limit and the slab sizes, in ASCII and CJK.
    auto textFor = [](int i) {
        // Traced for three rows: i = 1 gives 7 characters, i = 9 gives 2271 and i = 99 gives
        // 168171. The lengths depend on i alone, so a failure can be repeated.
        const int length = i % 100 == 99 ? (i * 104729) % 300000      // some beyond a slab
                           : i % 10 == 9 ? (i * 7919) % 3000             // some filling slabs
                                         : (i * 31) % 12;                // most about the inline limit
        // Odd rows use a letter from a to z and even rows a CJK character, so i = 1 gives bbbbbbb.
        return QString(length, i % 2 ? QChar(u'a' + i % 26) : QChar(0x4e00 + i % 500));
    };
    auto set = localSet({{"N", FieldType::Integer}, {"T", FieldType::String}}, {});
    std::vector<QString> expected;
    for (int i = 0; i < 3000; ++i) {
        set->append();
        set->field(0).setAsInteger(i);
        expected.push_back(textFor(i));
        set->field(1).setAsString(expected.back());
        set->post();
    }
    // Added after the rows exist, so records already filled have to take in a further field
    // without losing their text.
    set->addLocalField(QStringLiteral("Extra"), FieldType::String);   // moves every record
    set->setSort(QStringLiteral("N DESC"));
    auto copy = set->clone();
    // The source goes before the checks, so text that the copy still shared with it would show up
    // as wrong values.
    set.reset();
    ASSERT_EQ(copy->recordCount(), 3000);
    for (int row = 0; row < 3000; ++row) {
        // Sorted descending, row 0 holds N = 2999 and row 2999 holds N = 0.
        const int i = 2999 - row;
        ASSERT_EQ(copy->value(row, 0).toInt(), i);
        ASSERT_EQ(copy->value(row, 1).toString(), expected[static_cast<std::size_t>(i)]) << "row " << i;
        ASSERT_TRUE(copy->isNull(row, 2));
    }
}

TEST(DataSetRowSource, TakesRowsMadeInCodeWholeAndMakesThemAgainOnRequery)
{
    int runs = 0;
    db::DataSet set;
    set.setRowSource([&runs](db::RowSink& sink) {
        // Counts the calls to the source; the count is also stored in the last row, so the data
        // shows which run it came from.
        ++runs;
        db::ColumnInfo goods;
        goods.name = QStringLiteral("Goods");
        goods.type = FieldType::String;
        goods.table = QStringLiteral("JBGoods");   // a column of a table: still nothing to write back
        db::ColumnInfo qty;
        qty.name = QStringLiteral("Qty");
        qty.type = FieldType::Float;
        // The columns are announced before the first row, and the cells of each row follow their
        // order.
        sink.begin({goods, qty});
        const Value rows[][2] = {{Value(QStringLiteral("一个很长的商品名称甲乙丙")), Value(2.5)},
                                 {Value(QStringLiteral("B")), Value()},
                                 {Value(QStringLiteral("A")), Value(std::int64_t(runs))}};
        for (const auto& row : rows)
            sink.row(db::Row(row, 2));
    });
    set.open();
    // The set stays local although one column names a table.
    EXPECT_TRUE(set.isLocalOnly());
    ASSERT_EQ(set.fieldNames(), (QStringList{"Goods", "Qty"}));
    ASSERT_EQ(set.recordCount(), 3);
    EXPECT_EQ(set.value(0, 0).toString(), QStringLiteral("一个很长的商品名称甲乙丙"));
    EXPECT_EQ(set.value(0, 1), Value(2.5));
    EXPECT_TRUE(set.isNull(1, 1));
    EXPECT_EQ(set.value(2, 1), Value(std::int64_t(1)));

    // Sorted and filtered in memory; requery asks the source again.
    set.setSort(QStringLiteral("Goods ASC"));
    EXPECT_EQ(set.value(0, 0).toString(), QStringLiteral("A"));
    // The sort set above is still in force after the rows are made again, so A remains first, now
    // with the 2 of the second run.
    set.requery();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(set.value(0, 1), Value(std::int64_t(2)));

    // A command text replaces the source: without one the set opens empty.
    set.close();
    // The sort names Goods, a column the set will not have when it opens without a source.
    set.setSort(QString());
    set.setCommandText(QString());
    set.open();
    // An empty command text is enough to drop the source: opening does not call it again, and the
    // set has no fields.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(set.fieldCount(), 0);
}
