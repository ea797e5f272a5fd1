// The data grid over a dataset: columns from descriptions, sort marks, footer
// sums, editing into the fields, Enter as Tab, the current record, marked
// rows, frozen columns and the cell editors (dates, numbers, pick lists).

#include "GridTestData.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/FetchProgress.h"
#include "support/NewDatabase.h"
#include "support/Screenshots.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QProgressDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

using grid_test::makeDataSet;
using grid_test::sampleRows;
using ui::DataGrid;
using ui::GridColumn;

namespace {

// Fills the four fields the tests vary most often and leaves the rest at GridColumn's defaults. A
// test that needs readOnly, footerSum or pickList sets it on the returned copy before handing it
// to setColumns. A width of 0 or less asks the grid for its default.
GridColumn column(const QString& field, const QString& title, int width = 90, int tag = 0)
{
    GridColumn c;
    c.fieldName = field;
    c.title = title;
    c.width = width;
    c.tag = tag;
    return c;
}

// Reads the display text of one column from the model, top row first, so the result shows both the
// values and the order the rows stand in. The column is a model index, not the place on screen
// after a drag.
QStringList columnTexts(DataGrid& grid, int column)
{
    QStringList texts;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        texts << grid.model()->index(r, column).data().toString();
    return texts;
}

// Delivers a key press straight to the target, without a release and without text. sendEvent
// returns after the target has handled it, but work the handler queues runs later, so callers that
// depend on it call processEvents first.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// Types the text key by key, as the keyboard would (validators apply).
void typeText(QWidget* target, const QString& text)
{
    // The upper-case character code serves as the key code, which matches Qt's key values for
    // ASCII: 'a' gives 0x41, Key_A, and '-' gives 0x2D, Key_Minus. The text passed along keeps the
    // character as written, and that is what an editor inserts.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

// Gives the field names from left to right as the columns now stand, which is how the drag tests
// tell an accepted move from a refused one.
QStringList fieldsInViewOrder(const DataGrid& grid)
{
    QStringList fields;
    for (const GridColumn& c : grid.columnsInViewOrder())
        fields << c.fieldName;
    return fields;
}

// Shared ground for most tests here: four sample rows in a grid of four described columns. The
// rows stand as 003 Bolt, 001 Nut, 002 Bolt, 004 Washer, with Qty adding up to 15 and Amount to
// 15.5. Many expected values below are worked out from these.
struct GridFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the contract tester goes first, then the grid,
    // and the data set last. Moving this line below the grid would take the data away from under a
    // living grid.
    std::unique_ptr<db::DataSet> ds = makeDataSet(sampleRows());
    // The tester below takes the model while the fixture is being built, before SetUp attaches a
    // data set. The grid must therefore own its model from its constructor on.
    DataGrid grid;
    // Every signal the grid's model sends is checked against Qt's model
    // contract (rows counted before and after each removal and insertion);
    // a breach fails the test.
    QAbstractItemModelTester contract{grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal};

    void SetUp() override
    {
        grid.resize(600, 300);
        grid.setDataSet(ds.get());
        // The widths cover the cases a description can hold: given (60 and 80), zero and negative.
        // The tags 1 to 4 follow the designed order, so a test can recognise a column after it has
        // been moved.
        grid.setColumns({column("Code", "编号", 60, 1), column("Name", "名称", 0, 2), column("Qty", "数量", -5, 3),
                         column("Amount", "金额", 80, 4)});
    }
};

} // namespace

TEST_F(GridFixture, ColumnsFollowTheirDescriptions)
{
    EXPECT_EQ(grid.model()->columnCount(), 4);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号"));
    EXPECT_EQ(grid.columnWidth(0), 60);
    EXPECT_EQ(grid.columnWidth(1), 90) << "width 0 means the default width";
    EXPECT_EQ(grid.columnWidth(2), 90) << "a negative width means the default width";
    EXPECT_EQ(columnTexts(grid, 1), (QStringList{"Bolt", "Nut", "Bolt", "Washer"}));

    auto hidden = column("Name", "名称");
    hidden.visible = false;
    auto readOnly = column("Code", "编号");
    readOnly.readOnly = true;
    // setColumns replaces the earlier layout as a whole. The hidden Name column still takes model
    // index 1, so Qty is found at index 2 and not at 1.
    grid.setColumns({readOnly, hidden, column("Qty", "数量")});
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.model()->flags(grid.model()->index(0, 2)) & Qt::ItemIsEditable);

    // The list includes hidden columns, marked as not visible, so reading the layout back does not
    // lose them.
    std::vector<GridColumn> shown = grid.columnsInViewOrder();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[1].visible);
}

// A column opens wide enough for its caption and its cells, and widens for a
// longer value typed or added later; one whose content fits keeps its width.
TEST_F(GridFixture, ColumnsOpenWideEnoughForTheirCaptionAndContent)
{
    // The long name is posted before the columns are set, so this part checks the width chosen
    // from content at layout time. The append further down checks widening of columns already laid
    // out.
    ds->first();
    ds->edit();
    ds->fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("系统管理员"));
    ds->post();
    grid.setColumns({column("Code", "编号", 60), column("Name", "名称", 30), column("Qty", "应结金额合计", 30)});
    const QFontMetrics metrics = grid.fontMetrics();
    EXPECT_EQ(grid.columnWidth(0), 60) << "its content fits";
    // Strictly greater than the bare text, since a cell also needs its margins. The designed width
    // of 30 must give way here, while the Code column above keeps its 60.
    EXPECT_GT(grid.columnWidth(1), metrics.horizontalAdvance(QStringLiteral("系统管理员")));
    EXPECT_GT(grid.columnWidth(2), grid.horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("应结金额合计")));

    ds->append();
    ds->fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("RK20261213-0001"));
    ds->post();
    // Lets pending events run before the width is read, so a widening the grid puts off until the
    // event loop is counted too.
    QApplication::processEvents();
    EXPECT_GT(grid.columnWidth(0), metrics.horizontalAdvance(QStringLiteral("RK20261213-0001")));
}

// A name of any script opens its column wide enough to be shown whole, as
// the grid's cells lay it out: codes, Chinese, accented and full-width
// letters, pairs a font kerns or joins, and scripts that are shaped.
TEST_F(GridFixture, ColumnsOpenWideEnoughForTextOfAnyScript)
{
    // The last name is eight UTF-16 units but only four visible letters, each a base letter
    // followed by a combining mark. Adding up widths unit by unit would not give the width of the
    // laid-out text.
    const QStringList names = {QStringLiteral("RK20261213-0001"),
                               QStringLiteral("系统管理员（华东区）"),
                               QStringLiteral("Façade Ünïcödé"),
                               QStringLiteral("ＡＢＣ１２３，。"),
                               QStringLiteral("WWWWWWWWWW mmmm"),
                               QStringLiteral("AVAVAV To Ty ffi ffl"),
                               QStringLiteral("مرحبا بالعالم"),
                               QStringLiteral("e\u0301a\u0308o\u0303u\u030a")};
    // The cell keeps its text margin on the left and on the right.
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ds->first();
        ds->edit();
        ds->fieldByName(QStringLiteral("Name")).setAsString(name);
        ds->post();
        // Setting the columns again puts the designed width of 30 back for each name. Otherwise
        // the width won by a long name could hide a wrong measurement of the next one.
        grid.setColumns({column("Code", "编号", 60), column("Name", "名称", 30), column("Qty", "数量", 30)});
        EXPECT_GE(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance(name) + margins);
    }
}

TEST_F(GridFixture, WithoutDescriptionsEveryFieldIsAColumn)
{
    // An empty list means one column per field, in field order and titled with the field's name.
    // Qty is the third field, hence the title expected at index 2.
    grid.setColumns({});
    EXPECT_EQ(grid.model()->columnCount(), ds->fieldCount());
    EXPECT_EQ(grid.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Qty"));
}

TEST_F(GridFixture, ColumnOrderAndWidthsAsTheUserLeftThem)
{
    // moveSection counts places on screen, setColumnWidth counts model columns. After the move the
    // order is Amount, Code, Name, Qty, so the width given to model column 1 (Name) is found at
    // place 2 of the list.
    grid.horizontalHeader()->moveSection(3, 0);
    grid.setColumnWidth(1, 123);
    std::vector<GridColumn> shown = grid.columnsInViewOrder();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].fieldName, QStringLiteral("Amount"));
    EXPECT_EQ(shown[0].tag, 4);
    EXPECT_EQ(shown[2].fieldName, QStringLiteral("Name"));
    EXPECT_EQ(shown[2].width, 123);
}

TEST_F(GridFixture, ColumnsAreDraggedButNeverIntoOrOutOfTheFrozenArea)
{
    // With one frozen column, place 0 is closed to drags in both directions. A forbidden move made
    // through the header is undone, so the order after it equals the order before it.
    grid.setFrozenColumns(1);
    grid.show();
    QHeaderView* titles = grid.horizontalHeader();
    EXPECT_TRUE(titles->sectionsMovable());

    titles->moveSection(3, 1);   // Amount dragged in front of Name
    EXPECT_EQ(fieldsInViewOrder(grid), (QStringList{"Code", "Amount", "Name", "Qty"}));
    titles->moveSection(2, 0);   // Name dropped on the frozen Code
    EXPECT_EQ(fieldsInViewOrder(grid), (QStringList{"Code", "Amount", "Name", "Qty"}));
    titles->moveSection(0, 3);   // the frozen Code dragged out
    EXPECT_EQ(fieldsInViewOrder(grid), (QStringList{"Code", "Amount", "Name", "Qty"}));
    // The frozen view hides columns by model index. Amount now stands second on screen but is
    // still column 3 of the model, and must remain hidden there.
    EXPECT_FALSE(grid.frozenView()->isColumnHidden(0));
    EXPECT_TRUE(grid.frozenView()->isColumnHidden(3));
}

TEST_F(GridFixture, TitleClicksMarkColumnsInMarkingOrderAndSortTheDataSet)
{
    // Emitting the header's signal stands for a click without Ctrl. The Ctrl clicks go through
    // markColumn with true as its second argument, which adds to the marks instead of starting
    // over.
    emit grid.horizontalHeader()->sectionClicked(1);   // a plain click: Name ascending
    EXPECT_EQ(grid.sortString(), QStringLiteral("Name ASC"));
    grid.markColumn(0, true);                          // Ctrl: Code added
    grid.markColumn(0, true);                          // Ctrl again: Code turns descending
    // Code was marked twice, which turns its direction but keeps its place behind Name. Rows sort
    // by Name first, so the two Bolts lead as 003 and 002, then come Nut 001 and Washer 004.
    EXPECT_EQ(grid.sortString(), QStringLiteral("Name ASC,Code DESC"));
    EXPECT_EQ(ds->sort(), grid.sortString());
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"003", "002", "001", "004"}));
    // With two marks each title carries its direction and its rank in the sort: Code is second
    // although it stands first on screen. A single mark shows the arrow without a number, as the
    // next test expects.
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("编号 ▼2"));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("名称 ▲1"));

    emit grid.horizontalHeader()->sectionClicked(2);   // a plain click starts over
    EXPECT_EQ(grid.sortString(), QStringLiteral("Qty ASC"));
    emit grid.horizontalHeader()->sectionClicked(2);   // and a second one turns it round
    EXPECT_EQ(grid.sortString(), QStringLiteral("Qty DESC"));
    EXPECT_EQ(columnTexts(grid, 2), (QStringList{"7", "5", "2", "1"}));
}

// Each case sorts by Amount through a mark, then changes the set behind the grid's back. The mark
// must stay if the set is still in that order and vanish otherwise, in the titles and in
// sortString alike.
TEST_F(GridFixture, AMarkShowsOnlyWhileTheRowsAreSortedByIt)
{
    const auto titles = [&] {
        QStringList t;
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            t << grid.model()->headerData(c, Qt::Horizontal).toString();
        return t;
    };
    // A kept mark depends on what the sort means and not on its spelling: "amount", in lower case
    // and without a direction, counts as the grid's own "Amount ASC".
    const struct {
        const char* what;
        std::function<void(db::DataSet&)> change;
        bool kept;
    } cases[] = {
        {"read again in the same order", [](db::DataSet& d) { d.close(); d.open(); }, true},
        {"the same order written out in full", [](db::DataSet& d) { d.setSort(QStringLiteral("amount")); }, true},
        {"put back in line order", [](db::DataSet& d) { d.setSort(QStringLiteral("Code")); }, false},
        {"order dropped", [](db::DataSet& d) { d.setSort(QString()); }, false},
        {"order dropped while the rows were held back",
         [](db::DataSet& d) {
             // While controls are held back the grid is not told of the change as it happens, so
             // it has to compare its marks with the set's sort once they are enabled again.
             d.disableControls();
             d.setSort(QString());
             d.enableControls();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid.markColumn(3, false);
        ASSERT_EQ(titles(), (QStringList{"编号", "名称", "数量", "金额 ▲"}));
        c.change(*ds);
        EXPECT_EQ(titles(), c.kept ? (QStringList{"编号", "名称", "数量", "金额 ▲"}) : (QStringList{"编号", "名称", "数量", "金额"}));
        EXPECT_EQ(grid.sortString().isEmpty(), !c.kept);
        // Starts the next case from an unmarked grid. A mark left standing would be turned to
        // descending by a second markColumn on the same column.
        grid.clearSortMarks();
    }
}

TEST_F(GridFixture, NewColumnsDropTheMarksAndTheOrderTheyGave)
{
    // The grid takes back only a sort it gave itself. The mark on Name puts "Name ASC" into the
    // set, and setting new columns clears both the mark and that sort.
    grid.markColumn(1, false);
    EXPECT_EQ(ds->sort(), QStringLiteral("Name ASC"));
    grid.setColumns({column("Code", "编号"), column("Qty", "数量")});
    EXPECT_TRUE(grid.sortString().isEmpty());
    EXPECT_TRUE(ds->sort().isEmpty());
    EXPECT_EQ(columnTexts(grid, 0), (QStringList{"003", "001", "002", "004"})) << "rows back in their own order";

    // This sort comes from the set's owner, so it survives new columns, even though Qty is not
    // among them.
    ds->setSort(QStringLiteral("Qty DESC"));   // a sort the grid did not give
    grid.setColumns({column("Code", "编号")});
    EXPECT_EQ(ds->sort(), QStringLiteral("Qty DESC"));
}

TEST_F(GridFixture, AColumnWithoutTitleButtonIsNotMarked)
{
    auto plain = column("Code", "编号");
    // titleButton decides whether a title answers clicks. Code is turned off here, so its click
    // must leave the sort string empty.
    plain.titleButton = false;
    grid.setColumns({plain, column("Name", "名称")});
    emit grid.horizontalHeader()->sectionClicked(0);
    EXPECT_TRUE(grid.sortString().isEmpty());
}

TEST_F(GridFixture, FooterShowsSumsBesideTheFixedCaption)
{
    auto qty = column("Qty", "数量");
    qty.footerSum = true;
    auto amount = column("Amount", "金额");
    amount.footerSum = true;
    // Name has no footerSum, so its footer text is empty, while the caption is asked from the grid
    // as a whole and belongs to no column.
    grid.setColumns({column("Name", "名称"), qty, amount});
    grid.setFooterVisible(true);
    grid.show();
    EXPECT_EQ(grid.footerCaption(), QStringLiteral("合计"));
    EXPECT_EQ(grid.footerText(0), QString());
    EXPECT_EQ(grid.footerText(1), QStringLiteral("15"));
    EXPECT_EQ(grid.footerText(2), QStringLiteral("15.5")) << "written as the cells write numbers";

    // Writing to the field without calling edit() first is enough to start the change, and post()
    // completes it. Row 2 is Nut with a Qty of 2, so raising it to 12 lifts the sum from 15 to 25.
    ds->setRecNo(2);
    ds->fieldByName("Qty").setAsInteger(12);
    ds->post();
    EXPECT_EQ(grid.footerText(1), QStringLiteral("25"));
    // The filter leaves the two Bolts, whose 5 and 7 make 12. The changed Nut row, also 12, is
    // filtered out together with the Washer's 1.
    ds->setFilter("Name='Bolt'");
    ds->setFiltered(true);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("12")) << "sums cover the visible rows";
}

// Rows deleted, added and changed while the set's controls wait (a save
// drops the blank lines and pads them back, an audit reads the lines again)
// show as they stand once the controls are back: rows, cells, sums and the
// current record, with the columns as the user left them. A set whose fields
// changed meanwhile is laid out anew.
TEST_F(GridFixture, RowsChangedWhileTheControlsWaitShowAsTheyStand)
{
    auto amount = column("Amount", "金额");
    amount.footerSum = true;
    const std::vector<GridColumn> columns = {column("Code", "编号", 60), column("Name", "名称", 60), amount};
    // Each change runs between disableControls and enableControls. The names and the sum are what
    // the grid must show afterwards, without having heard of the single steps.
    const struct {
        const char* what;
        std::function<void(db::DataSet&)> change;
        QStringList names;
        QString sum;
    } cases[] = {
        {"two rows deleted, one changed",
         [](db::DataSet& d) {
             // The last row goes first, so that record 1 still has its number when its turn comes.
             // Once record 1 is deleted the cursor stands on the former Nut, which is the row
             // renamed to Rivet. The two deleted amounts make 2, leaving 13.5 of 15.5.
             d.setRecNo(4);
             d.deleteRecord();
             d.setRecNo(1);
             d.deleteRecord();
             d.edit();
             d.fieldByName("Name").setAsString("Rivet");
             d.post();
         },
         {"Rivet", "Bolt"}, "13.5"},
        {"rows added after a change",
         [](db::DataSet& d) {
             // Row 2 held an amount of 10.5, so 20 adds 9.5, and the two Pins add 1 each: 15.5 +
             // 9.5 + 2 = 27.
             d.setRecNo(2);
             d.edit();
             d.fieldByName("Amount").setAsFloat(20);
             d.post();
             for (int i = 0; i < 2; ++i) {
                 d.append();
                 d.fieldByName("Name").setAsString("Pin");
                 d.fieldByName("Amount").setAsFloat(1);
                 d.post();
             }
             // Leaves the cursor on a record other than the one the grid was on before the change,
             // so the grid has to follow the set and not restore its own old row.
             d.setRecNo(3);
         },
         {"Bolt", "Nut", "Bolt", "Washer", "Pin", "Pin"}, "27"},
        {"every row deleted and as many added", [](db::DataSet& d) {
             // Four rows go and four come, so the row count ends where it began. Comparing counts
             // alone would miss that every row is a different one. The new rows have no amount,
             // and their sum reads "0".
             while (!d.isEmpty()) {
                 d.first();
                 d.deleteRecord();
             }
             for (const char* name : {"A", "B", "C", "D"}) {
                 d.append();
                 d.fieldByName("Name").setAsString(name);
                 d.post();
             }
             d.first();
         },
         {"A", "B", "C", "D"}, "0"},
    };
    grid.setFooterVisible(true);
    grid.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from untouched rows. The assignment deletes the former set, so the grid
        // is given the new one on the very next line, before anything else uses it.
        ds = makeDataSet(sampleRows());
        grid.setDataSet(ds.get());
        grid.setColumns(columns);
        grid.setColumnWidth(1, 150);   // as the user dragged it
        // Puts the grid on row 1, record 2, before the controls are held back, so each change
        // starts from the same current cell.
        grid.setCurrentIndex(grid.model()->index(1, 1));
        ds->disableControls();
        c.change(*ds);
        ds->enableControls();
        EXPECT_EQ(grid.model()->rowCount(), ds->rowCount());
        EXPECT_EQ(columnTexts(grid, 1), c.names);
        EXPECT_EQ(grid.footerText(2), c.sum);
        // Grid rows count from 0 and record numbers from 1, hence the difference of one. The same
        // shift appears wherever a test compares the two.
        EXPECT_EQ(grid.currentIndex().row(), ds->recNo() - 1);
        EXPECT_EQ(grid.columnWidth(1), 150);
    }

    // A field added meanwhile: the columns are laid out again as designed.
    ds->disableControls();
    // New fields make the old layout unreliable, so the width of 150 set by hand is dropped in
    // favour of the designed one. The check asks only for less than 150, because content may still
    // widen the designed 60.
    ds->addLocalField(QStringLiteral("Memo"), db::FieldType::String, 10);
    ds->enableControls();
    EXPECT_EQ(grid.model()->rowCount(), ds->rowCount());
    EXPECT_LT(grid.columnWidth(1), 150);
}

TEST_F(GridFixture, RowNumbersUnderTheIndicatorTitle)
{
    EXPECT_TRUE(grid.rowNumbersVisible());
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(grid.model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("4"));
    // Turning the numbers off empties the text of the vertical header; the model still answers for
    // the row, but with an empty string.
    grid.setRowNumbersVisible(false);
    EXPECT_EQ(grid.model()->headerData(3, Qt::Vertical).toString(), QString());
}

TEST_F(GridFixture, TheCurrentRowIsTheCurrentRecord)
{
    // The link works both ways: a move in the grid carries the set's cursor, and a move of the
    // cursor carries the grid's current row. The second direction must leave the current column
    // alone.
    grid.setCurrentIndex(grid.model()->index(2, 1));
    EXPECT_EQ(ds->recNo(), 3);
    ds->setRecNo(4);
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(grid.currentIndex().column(), 1) << "the column stays";
}

TEST_F(GridFixture, EditsGoIntoTheFieldsAndReadOnlyColumnsRefuse)
{
    auto code = column("Code", "编号");
    code.readOnly = true;
    grid.setColumns({code, column("Name", "名称"), column("Qty", "数量")});
    // Writing to model row 1 lands in record 2. Both writes belong to one pending edit, which a
    // single post completes, and the text "9" is converted by the integer field.
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(1, 1), QStringLiteral("Screw")));
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(1, 2), QStringLiteral("9")));
    ds->post();
    ds->setRecNo(2);
    EXPECT_EQ(ds->fieldByName("Name").asString(), QStringLiteral("Screw"));
    EXPECT_EQ(ds->fieldByName("Qty").asInteger(), 9);
    // A refusal is reported by a false return, and the field keeps its value. The column's own
    // flag is enough here, as the grid itself is still editable.
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(1, 0), QStringLiteral("999")));
    EXPECT_EQ(ds->fieldByName("Code").asString(), QStringLiteral("001"));

    // The grid's own read-only state outranks the columns: Name accepted a value a moment ago and
    // now refuses one.
    grid.setReadOnly(true);
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(1, 1), QStringLiteral("Other")));
}

TEST_F(GridFixture, EnterMovesToTheNextCellAndOnToTheNextRow)
{
    // With Qty hidden, Enter goes from column 1 straight to 3. That is the last column, so the
    // next Enter wraps to column 0 of the following row and takes the set to record 2.
    grid.setColumnHidden(2, true);
    grid.show();
    grid.setCurrentIndex(grid.model()->index(0, 1));
    pressKey(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex().column(), 3) << "hidden columns are passed over";
    pressKey(&grid, Qt::Key_Return);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(grid.currentIndex().column(), 0);
    EXPECT_EQ(ds->recNo(), 2);
}

TEST_F(GridFixture, EnterInACellEditorCommitsAndMovesOn)
{
    grid.show();
    const QModelIndex cell = grid.model()->index(0, 1);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    // Cell editors are children of the viewport, so the open one can be found by its type. This
    // relies on no other line edit being alive there.
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Rivet"));
    // The key goes to the editor and not to the grid, because that is where the focus is while a
    // cell is edited. Commit and move may be queued, so events are processed before the result is
    // read.
    pressKey(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("Rivet"));
    EXPECT_EQ(grid.currentIndex().column(), 2);
}

TEST_F(GridFixture, MarkedRowsKeepTheOrderTheyWereMarkedIn)
{
    grid.setRowSelect(true);
    grid.setMultiSelect(true);
    // Selects by a single cell, but the Rows flag widens it to the entire row. The selection model
    // keeps no history, so the order checked below has to be recorded by the grid as the changes
    // arrive.
    auto mark = [&](int row, QItemSelectionModel::SelectionFlags how) {
        grid.selectionModel()->select(grid.model()->index(row, 0), how | QItemSelectionModel::Rows);
    };
    mark(3, QItemSelectionModel::Select);
    mark(0, QItemSelectionModel::Select);
    mark(2, QItemSelectionModel::Select);
    EXPECT_EQ(grid.markedRows(), (std::vector<int>{3, 0, 2}));
    // Removing a mark from the middle closes the gap without reordering the others: 3, 0, 2
    // becomes 3, 2.
    mark(0, QItemSelectionModel::Deselect);
    EXPECT_EQ(grid.markedRows(), (std::vector<int>{3, 2}));
    grid.clearMarks();
    EXPECT_TRUE(grid.markedRows().empty());
}

TEST_F(GridFixture, FrozenColumnsStayInTheirOwnView)
{
    grid.setFrozenColumns(2);
    grid.show();
    QTableView* frozen = grid.frozenView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_FALSE(frozen->isColumnHidden(0));
    EXPECT_FALSE(frozen->isColumnHidden(1));
    EXPECT_TRUE(frozen->isColumnHidden(2));
    EXPECT_TRUE(frozen->isColumnHidden(3));
    // Both views share one selection model, so current cell and marks agree across the frozen
    // border without being copied.
    EXPECT_EQ(frozen->selectionModel(), grid.selectionModel());
    grid.setColumnWidth(0, 77);
    EXPECT_EQ(frozen->columnWidth(0), 77);
    // With no frozen columns the second view does not exist, and the pointer fetched above must
    // not be used after this call.
    grid.setFrozenColumns(0);
    EXPECT_EQ(grid.frozenView(), nullptr);
}

TEST_F(GridFixture, FreezingKeepsEveryColumnsWidthInTheMainView)
{
    grid.show();
    // The widths 0 and -5 from SetUp both turn into the default of 90.
    const std::vector<int> designed{60, 90, 90, 80};
    auto widths = [&] {
        std::vector<int> w;
        for (int c = 0; c < 4; ++c)
            w.push_back(grid.columnWidth(c));
        return w;
    };
    // The counts go up, down, to none and back, since each step shows some columns in the frozen
    // view and hides others. The list ends on 2 so that the reload below happens with columns
    // frozen.
    for (int count : {2, 3, 1, 0, 2}) {
        grid.setFrozenColumns(count);
        EXPECT_EQ(widths(), designed) << count << " frozen";
    }
    // Columns loaded again under frozen ones keep their widths too.
    grid.setColumns({column("Code", "编号", 60), column("Name", "名称", 0), column("Qty", "数量", 0),
                     column("Amount", "金额", 80)});
    EXPECT_EQ(widths(), designed);
    EXPECT_EQ(grid.frozenView()->columnWidth(1), 90);
}

// The frozen columns stand on the grid's own rows: their view keeps no row
// of its own (a list of a million lines would hold a million), and wherever
// the rows scroll, its cells are drawn, hit and scrolled on the grid's rows.
TEST(GridLook, FrozenColumnsStandOnTheGridsOwnRows)
{
    // Two hundred rows are far more than a grid 240 pixels high can show, so there is room to
    // scroll. The codes run from C000 to C199, padded to three digits.
    std::vector<grid_test::Row> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back({QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N"), i, 1.0});
    auto ds = makeDataSet(rows);
    DataGrid grid;
    grid.resize(420, 240);
    grid.setDataSet(ds.get());
    grid.setColumns({column("Code", "编号", 70), column("Name", "名称", 90), column("Qty", "数量", 60)});
    grid.setRowSelect(true);
    grid.setFrozenColumns(1);
    grid.show();
    QApplication::processEvents();
    QTableView* frozen = grid.frozenView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->verticalHeader()->count(), 0) << "no row header sections of its own";

    // The bar counts rows, so row 50 comes to the top and row 52 is the third one visible. A
    // frozen view that did not follow the scroll would give it an empty or shifted rectangle.
    grid.verticalScrollBar()->setValue(50);
    QApplication::processEvents();
    const QRect main = grid.visualRect(grid.model()->index(52, 1));
    const QRect cell = frozen->visualRect(grid.model()->index(52, 0));
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(cell.top(), main.top());
    EXPECT_EQ(frozen->indexAt(cell.center()), grid.model()->index(52, 0));

    // A click on a frozen cell makes its row the current record.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // A click needs both halves: the press reports the left button as held, the release
        // reports none held. Row 52 then becomes record 53.
        QMouseEvent event(type, QPointF(cell.center()), frozen->viewport()->mapToGlobal(QPointF(cell.center())),
                          Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(frozen->viewport(), &event);
    }
    EXPECT_EQ(ds->recNo(), 53);

    // The frozen cell of the selected row is drawn as the grid draws the rest
    // of that row; the row below it is not.
    QApplication::processEvents();
    const QImage shot = grid.grab().toImage();
    // Samples the cell's background two pixels in from its right edge, clear of the short
    // left-aligned text. The rectangle is in viewport coordinates and the picture covers the
    // entire grid, so the point is mapped first.
    const auto frozenPixel = [&](const QRect& r) {
        return shot.pixelColor(frozen->viewport()->mapTo(&grid, QPoint(r.right() - 2, r.center().y())));
    };
    const auto mainPixel = [&](const QRect& r) {
        return shot.pixelColor(grid.viewport()->mapTo(&grid, QPoint(r.right() - 2, r.center().y())));
    };
    EXPECT_EQ(frozenPixel(cell), mainPixel(main));
    const QRect below = frozen->visualRect(grid.model()->index(53, 0));
    // The unselected row must match across the border as well. Together with the last check this
    // shows that the selection is really drawn differently, and that the first match is not just
    // two plain backgrounds.
    EXPECT_EQ(frozenPixel(below), mainPixel(grid.visualRect(grid.model()->index(53, 1))));
    EXPECT_NE(frozenPixel(below), frozenPixel(cell));

    // The wheel over the frozen columns scrolls the grid's rows.
    QWheelEvent wheel(QPointF(cell.center()), frozen->viewport()->mapToGlobal(QPointF(cell.center())), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A delta of -120 is one notch of the wheel towards the user, which scrolls down, so the bar
    // must pass the 50 set above.
    QApplication::sendEvent(frozen->viewport(), &wheel);
    EXPECT_GT(grid.verticalScrollBar()->value(), 50);
}

TEST_F(GridFixture, EllipsisButtonAndPickListEditors)
{
    auto name = column("Name", "名称");
    name.ellipsisButton = true;
    auto code = column("Code", "编号");
    code.pickList = QStringList{"A01", "A02"};
    grid.setColumns({code, name, column("BillDate", "日期")});
    grid.show();

    // Starts at -1, which is no column, so the check for 1 proves that the signal came and carried
    // the right column.
    int clicked = -1;
    QObject::connect(&grid, &DataGrid::editButtonClicked, [&](int c) { clicked = c; });
    grid.setCurrentIndex(grid.model()->index(0, 1));
    grid.edit(grid.model()->index(0, 1));
    auto* edit = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("typed"));
    auto* button = edit->findChild<QAction*>(QStringLiteral("ellipsisButton"));
    ASSERT_NE(button, nullptr);
    // The text typed so far must be in the model by the time the trigger returns, so whoever
    // answers the button finds the current value and not the old one.
    button->trigger();
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(grid.model()->index(0, 1).data().toString(), QStringLiteral("typed"));

    grid.setCurrentIndex(grid.model()->index(0, 0));
    grid.edit(grid.model()->index(0, 0));
    auto* combo = grid.viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("A02"));
    // Choosing the entry only changes the editor; the model receives A02 with the Enter that
    // follows. The key goes to the combo box's line edit, where the typing focus is.
    combo->setCurrentIndex(1);
    pressKey(combo->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(grid.model()->index(0, 0).data().toString(), QStringLiteral("A02"));
    EXPECT_EQ(grid.currentIndex().column(), 1) << "Enter in a pick list moves on too";
}

TEST_F(GridFixture, DatesAreEditedAndShownAsYearMonthDay)
{
    grid.setColumns({column("BillDate", "日期")});
    grid.show();
    const QModelIndex cell = grid.model()->index(1, 0);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    auto* editor = grid.viewport()->findChild<ui::DateEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    editor->setDate(QDate(2024, 3, 5));
    pressKey(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The editor writes into a pending edit of record 2. It is posted before the cursor is set
    // again and the field is read back.
    ds->post();
    ds->setRecNo(2);
    EXPECT_EQ(ds->fieldByName("BillDate").asDateTime().date(), QDate(2024, 3, 5));
    EXPECT_EQ(grid.model()->index(1, 0).data().toString(), QStringLiteral("2024-03-05"));
}

TEST_F(GridFixture, KeyboardMovesCarryTheDataSetCursor)
{
    grid.setFrozenColumns(1);
    // Detaching and attaching again checks that the cursor link is made afresh for the new set,
    // even though the frozen view, which shares the selection, was there first.
    grid.setDataSet(nullptr);
    grid.setDataSet(ds.get());   // attached after the frozen view exists
    grid.show();
    EXPECT_EQ(grid.currentIndex().row(), 0);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&grid, &end);
    // Ctrl+End reaches the last of four rows, index 3, which is record 4. The Up key then steps to
    // record 3, so jumps and single steps both carry the cursor.
    EXPECT_EQ(grid.currentIndex().row(), 3);
    EXPECT_EQ(ds->recNo(), 4);
    pressKey(&grid, Qt::Key_Up);
    EXPECT_EQ(ds->recNo(), 3);
}

TEST_F(GridFixture, TheDateEditorHoldsNoDateAndWritesOnlyWhatChanged)
{
    grid.setColumns({column("BillDate", "日期")});
    grid.show();
    // Gives row 1 a time of day as well, which the editor does not show. An editor that wrote its
    // date back without a change would reset 14:30 to midnight, and the second case would catch
    // it.
    ds->setRecNo(2);
    ds->fieldByName("BillDate").setAsDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    ds->post();

    struct Case {
        const char* name;
        int row;
        std::function<void(ui::DateEdit&)> change;   // what the user does; null: nothing
        QDateTime expected;                          // invalid: no date
    };
    // The order matters: the second and third cases share row 1, which must still hold its date
    // and time when the third one empties it.
    const Case cases[] = {
        {"empty cell left alone", 0, nullptr, {}},
        {"date-time left alone keeps its time", 1, nullptr, QDateTime(QDate(2024, 3, 5), QTime(14, 30))},
        {"text emptied", 1,
         [](ui::DateEdit& e) {
             // Everything is selected first, so that Delete removes the date as a whole and not
             // just one part of it.
             e.selectAll();
             pressKey(&e, Qt::Key_Delete);
         },
         {}},
        {"empty cell given a date", 2,
         [](ui::DateEdit& e) {
             typeText(&e, QStringLiteral("20250102"));   // each part moves on to the next once full
         },
         QDateTime(QDate(2025, 1, 2), QTime(0, 0))},
    };
    for (const Case& c : cases) {
        const QModelIndex cell = grid.model()->index(c.row, 0);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto* editor = grid.viewport()->findChild<ui::DateEdit*>();
        ASSERT_NE(editor, nullptr) << c.name;
        // An invalid edit value means the field is empty. The editor has to open blank then, as a
        // default date in it could be committed by a mere Enter.
        if (!grid.model()->index(c.row, 0).data(Qt::EditRole).isValid())
            EXPECT_TRUE(editor->text().trimmed().isEmpty()) << c.name << ": an empty cell opens without a date";
        if (c.change)
            c.change(*editor);
        pressKey(editor, Qt::Key_Return);
        QApplication::processEvents();
        // A closed editor is deleted later, through an event that processEvents does not handle
        // here. Sending those events now makes sure that the next findChild finds the new editor
        // and not the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ds->post();
        ds->setRecNo(c.row + 1);
        const db::Field field = ds->fieldByName("BillDate");
        // A date typed into an empty cell gets midnight as its time, while an invalid expected
        // value stands for a field that must be null.
        if (c.expected.isValid())
            EXPECT_EQ(field.asDateTime(), c.expected) << c.name;
        else
            EXPECT_TRUE(field.isNull()) << c.name;
    }
}

// A number editor takes digits, a sign and (for decimals) a point; other
// text it keeps as typed and refuses with a message naming the column by its
// title, and the field keeps its value.
TEST_F(GridFixture, TheNumberEditorTakesNumbersOnlyAndALoneSignIsNoNumber)
{
    grid.show();
    struct Case {
        const char* column;
        const char* typed;
        QVariant expected;       // null: no value
        const char* refusal;     // the message, when the text is refused
    };
    // The cases build on one another: a refused text expects the value the field had before. "12a"
    // expects the 12 written by the first case, and "1e20" expects the -2.5 written just above it.
    // Changing the order changes the expected values.
    const Case cases[] = {
        {"Qty", "12", 12, nullptr},
        {"Qty", "12a", 12, "“数量”只能输入整数，“12a”不是整数。"},
        {"Qty", "1.5", 12, "“数量”只能输入整数，“1.5”不是整数。"},
        {"Qty", "", QVariant(), nullptr},
        {"Qty", "-", QVariant(), nullptr},
        {"Amount", ".", QVariant(), nullptr},
        {"Amount", "-.", QVariant(), nullptr},
        {"Amount", "-2.5", -2.5, nullptr},
        {"Amount", "1e20", -2.5, "“金额”只能输入数字，“1e20”不是数字。"},
        {"Amount", "abc", -2.5, "“金额”只能输入数字，“abc”不是数字。"},
        {"Amount", "1.2.3", -2.5, "“金额”只能输入数字，“1.2.3”不是数字。"},
    };
    for (const Case& c : cases) {
        // One script per case, so its list of shown messages covers this case alone. The answer is
        // registered before the editor opens and names the full text of the message.
        testing_support::ScriptedDialogs script;
        if (c.refusal)
            script.answer(ui::Answer::Ok, QString::fromUtf8(c.refusal));
        const QModelIndex cell = grid.model()->index(0, grid.columnOfField(QString::fromLatin1(c.column)));
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto* editor = grid.viewport()->findChild<ui::NumberEdit*>();
        ASSERT_NE(editor, nullptr) << c.typed;
        // Starts from an empty editor, so what is typed is the entire content. For the case with
        // no text the editor simply stays empty, which must store no value.
        editor->clear();
        typeText(editor, QString::fromLatin1(c.typed));
        // Checked before Enter: characters that do not belong in a number stay visible while
        // typing, and the text is judged only on commit.
        EXPECT_EQ(editor->text(), QString::fromLatin1(c.typed)) << "nothing typed is dropped";
        pressKey(editor, Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ds->post();
        ds->first();
        const db::Field field = ds->fieldByName(QString::fromLatin1(c.column));
        if (c.expected.isNull())
            EXPECT_TRUE(field.isNull()) << c.column << " " << c.typed;
        else
            EXPECT_DOUBLE_EQ(field.asFloat(), c.expected.toDouble()) << c.column << " " << c.typed;
        // Exactly one message for a refused text and none for an accepted one. A lone sign or
        // point counts as no value and is stored as null without a message.
        EXPECT_EQ(script.shown().size(), c.refusal ? 1u : 0u) << c.typed;
        // The null cases leave the field empty: give it the value the next case starts from.
        if (c.expected.isNull() && QLatin1String(c.column) == QLatin1String("Qty")) {
            ds->edit();
            ds->fieldByName(QStringLiteral("Qty")).setAsInteger(12);
            ds->post();
        }
        // "." and "-." follow each other and both leave Amount empty, so its value is put back
        // only after the second.
        if (c.expected.isNull() && QLatin1String(c.typed) == QLatin1String("-.")) {
            ds->edit();
            ds->fieldByName(QStringLiteral("Amount")).setAsFloat(-2.5);
            ds->post();
        }
    }
}

TEST(GridLook, TitlesRowNumbersAndCornerShareOneColourOverFrozenColumnsToo)
{
    auto ds = makeDataSet(sampleRows());
    DataGrid grid;
    grid.resize(600, 300);
    grid.setDataSet(ds.get());
    grid.setColumns({column("Code", "编号", 80), column("Name", "名称", 80), column("Qty", "数量", 80)});
    grid.setFrozenColumns(1);
    const QColor title(57, 115, 196);
    grid.setTitleColor(title);
    grid.show();
    QApplication::processEvents();
    const QImage shot = grid.grab().toImage();
    const int frame = grid.frameWidth();
    // The areas are found from the grid's frame and the sizes of its two headers: titles begin
    // right of the row numbers, rows begin below the titles. Each spot lies three pixels inside
    // its area, to stay off the borders and the text.
    const int left = frame + grid.verticalHeader()->width();
    const int top = frame + grid.horizontalHeader()->height();
    const struct {
        const char* where;
        QPoint at;
    } spots[] = {
        {"corner", {frame + 3, frame + 3}},
        {"frozen title", {left + 3, frame + 3}},
        {"scrolling title", {left + grid.horizontalHeader()->sectionViewportPosition(2) + 3, frame + 3}},
        {"row number", {frame + 3, top + 3}},
    };
    for (const auto& spot : spots)
        EXPECT_EQ(shot.pixelColor(spot.at), title) << spot.where;
}

TEST(GridLook, ACheckBoxSitsInTheMiddleOfItsCellAndToggles)
{
    auto ds = makeDataSet(sampleRows());
    DataGrid grid;
    grid.resize(400, 200);
    grid.setDataSet(ds.get());
    grid.setColumns({column("Code", "编号", 80), column("Done", "完成", 80)});
    grid.show();
    QApplication::processEvents();
    const QRect cell = grid.visualRect(grid.model()->index(0, 1));
    // Sends press and release to the viewport at the same point, the way a mouse click arrives at
    // a cell.
    auto click = [&](QPoint at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), grid.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grid.viewport(), &event);
        }
    };
    // Four pixels from the edge is well outside a box centred in a cell 80 pixels wide. This click
    // must change nothing, or the next one would turn the value back off.
    click(QPoint(cell.left() + 4, cell.center().y()));
    EXPECT_FALSE(ds->fieldByName("Done").asBoolean()) << "the left edge holds no box";
    click(cell.center());
    EXPECT_TRUE(ds->fieldByName("Done").asBoolean());
}

// The grid draws a cell of text itself, laid out once: it looks as the
// style draws it, in the current row and the others, on alternating
// backgrounds, Chinese and right-aligned numbers alike.
TEST(GridLook, CellsOfTextLookAsTheStyleDrawsThem)
{
    // The rows bring together long Chinese text, an empty name and a negative number, so that the
    // comparison covers more than plain short cells.
    auto ds = makeDataSet({{"003", "六角螺栓 M8x30 不锈钢", 5, 1.25}, {"001", "Nut", -2, 10.5}, {"002", "", 7, 3.0},
                           {"004", "垫圈", 1, 0.75}});
    DataGrid grid;
    grid.resize(420, 200);
    grid.setAlternatingRowColors(true);
    grid.setDataSet(ds.get());
    grid.setColumns({column("Code", "编号", 60), column("Name", "名称", 70), column("Qty", "数量", 60),
                     column("Amount", "金额", 80)});
    grid.show();
    // An active window with focus is drawn differently from an inactive one, above all in the
    // current row. Setting both before the first picture keeps that state the same for the second.
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
    ds->setRecNo(2);
    QApplication::processEvents();
    const QImage drawn = grid.grab().toImage();
    // Swaps the grid's own cell drawing for Qt's standard delegate and compares the pictures pixel
    // by pixel. The grid is the delegate's parent and so deletes it; setItemDelegate does not take
    // ownership.
    grid.setItemDelegate(new QStyledItemDelegate(&grid));
    EXPECT_TRUE(drawn == grid.grab().toImage());
    testing_support::saveScreenshot(&grid, QStringLiteral("grid-cells"));
}

TEST(GridLook, ADateTimeColumnWithoutWidthShowsTheWholeTime)
{
    auto ds = makeDataSet(sampleRows());
    DataGrid grid;
    grid.setDataSet(ds.get());
    // The same field may appear in two columns. BillDate is shown once with width 0, where the
    // grid picks a width that holds date and time, and once with a width of its own.
    grid.setColumns({column("Code", "编号", 0), column("BillDate", "日期", 0), column("BillDate", "日期", 70)});
    EXPECT_EQ(grid.columnWidth(0), ui::DefaultColumnWidth);
    EXPECT_GT(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance(QStringLiteral("2024-02-01 08:30:00")));
    EXPECT_EQ(grid.columnWidth(2), 70) << "a width given stays";
}

TEST(GridLook, AWindowOpensWithItsFirstScrollingColumnBesideTheFrozenOnes)
{
    auto ds = makeDataSet(sampleRows());
    QWidget window;
    auto* grid = new DataGrid(&window);
    grid->setDataSet(ds.get());
    std::vector<GridColumn> columns;
    // Sixteen columns of 100 pixels make 1600, more than the final 700, so the scroll bar keeps a
    // range and a value of 0 is not a matter of course.
    for (int i = 0; i < 4; ++i)
        for (const char* field : {"Code", "Name", "Qty", "Amount"})
            columns.push_back(column(field, field, 100));
    grid->setColumns(columns);
    grid->setFrozenColumns(2);
    // Hosts show a window at its size hint before giving it its own size.
    grid->resize(260, 200);
    window.show();
    QApplication::processEvents();
    window.resize(700, 300);
    grid->resize(700, 300);
    QApplication::processEvents();
    EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
}

// The footer as the screen shows it is the footer as it paints itself now:
// its sums stay under their columns when the columns scroll, change width or
// move and when the window grows, and a window opened maximised shows it
// below the rows.
TEST(GridLook, TheFooterOnScreenFollowsItsColumns)
{
    auto ds = makeDataSet(sampleRows());
    QMdiArea area;
    area.resize(1366, 700);
    area.show();
    auto* form = new QWidget;
    auto* grid = new DataGrid(form);
    (new QVBoxLayout(form))->addWidget(grid);
    grid->setDataSet(ds.get());
    std::vector<GridColumn> columns;
    // Six groups of four columns make 2400 pixels, wider than the area. The caption stands under
    // the first Code only, and the sums start with the second group, at column 6.
    for (int i = 0; i < 6; ++i)
        for (const char* field : {"Code", "Name", "Qty", "Amount"}) {
            GridColumn c = column(field, field, 100);
            c.footerCaption = i == 0 && c.fieldName == QLatin1String("Code");
            c.footerSum = i > 0 && c.fieldName == QLatin1String("Qty");
            columns.push_back(c);
        }
    grid->setColumns(columns);
    grid->setFooterVisible(true);
    area.addSubWindow(form)->showMaximized();
    QApplication::processEvents();
    auto* footer = grid->findChild<QWidget*>(QStringLiteral("gridFooter"));
    ASSERT_NE(footer, nullptr);
    // Takes the footer's pixels from the screen and compares them with a fresh painting of the
    // same widget. Sums left at their old places after a scroll or move would show up as a
    // difference.
    const auto expectShownAsPainted = [&](const char* after) {
        QApplication::processEvents();
        EXPECT_TRUE(footer->isVisible()) << after;
        // QRect's bottom() is the last row of pixels inside the rectangle, so one more is the
        // first row below the viewport: the footer follows without a gap or an overlap.
        EXPECT_EQ(footer->geometry().top(), grid->viewport()->geometry().bottom() + 1) << after;
        EXPECT_LE(footer->geometry().bottom(), grid->rect().bottom()) << after;
        const QPoint at = footer->mapTo(area.window(), QPoint());
        const QImage shown = area.screen()->grabWindow(area.window()->winId(), at.x(), at.y(), footer->width(), footer->height()).toImage();
        // Images compare equal only in the same pixel format, and a screen grab may come in
        // another one than a widget's own picture.
        const QImage painted = footer->grab().toImage().convertToFormat(shown.format());
        EXPECT_TRUE(shown == painted) << after;
    };
    expectShownAsPainted("opened maximised");
    grid->horizontalScrollBar()->setValue(250);
    expectShownAsPainted("scrolled right");
    grid->setColumnWidth(2, 180);
    expectShownAsPainted("a column made wider");
    // Column 6 is the first one with a sum, so this move takes a footer text along to place 3 and
    // shifts the columns between.
    grid->horizontalHeader()->moveSection(6, 3);
    expectShownAsPainted("a column moved");
    area.resize(1000, 600);
    expectShownAsPainted("the window made smaller");
}

// A list that reads its rows on demand: the grid has every row of the result
// at once (counted, not read), shows what is on screen from a bounded window,
// its footer sums the whole result, the scroll bar dragged to the middle shows
// the rows there, and Ctrl+End goes to the last row and shows its values.
TEST(GridOnDemand, ShowsAnyPartOfTheResultFromABoundedWindow)
{
    QTemporaryDir dir;
    db::Connection connection;
    testsupport::openNewDatabase(connection, dir.path());
    connection.execute(QStringLiteral("Create Table Lines(ID int Primary Key, Qty numeric(18,2))"));
    constexpr int lines = 3000;
    constexpr int window = 100;
    db::Parameters p;
    // One transaction around the 3000 inserts spares the database a commit for each row. The
    // parameter set is reused, and each pass replaces the value of ID.
    connection.beginTrans();
    for (int i = 1; i <= lines; ++i) {
        p.set(QStringLiteral("ID"), db::Value(std::int64_t(i)));
        // The same parameter fills both columns, so Qty equals ID and the sum can be worked out:
        // 3000 * 3001 / 2 = 4501500.
        connection.execute(QStringLiteral("Insert Into Lines(ID,Qty) Values(:ID,:ID)"), &p);
    }
    connection.commitTrans();

    db::DataSet ds(&connection);
    // Lock type, reading on demand and window size are set before open(), since they govern how
    // the rows are read.
    ds.setLockType(db::LockType::ReadOnly);
    ds.setFetchOnDemand(true);
    ds.setWindowRows(window);
    ds.setCommandText(QStringLiteral("Select ID, Qty From Lines Order By ID"));
    ds.open();
    DataGrid grid;
    grid.resize(400, 300);
    grid.setDataSet(&ds);
    auto qty = column("Qty", "数量");
    qty.footerSum = true;
    grid.setColumns({column("ID", "序号"), qty});
    grid.setFooterVisible(true);
    grid.show();
    QApplication::processEvents();

    // The grid knows about all 3000 rows while the set holds at most 100 of them, so the row count
    // cannot come from the rows in memory.
    EXPECT_EQ(grid.model()->rowCount(), lines);
    EXPECT_LE(ds.rowsHeld(), window);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("4501500.00")) << "the footer sums every row, read or not, at the column's decimal places";

    QScrollBar* bar = grid.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    grid.grab();   // paints the rows now on screen
    // The row at the top of the viewport. Half of the bar's range has to land in the middle third
    // of the result, between rows 1000 and 2000.
    const int top = grid.rowAt(0);
    EXPECT_GT(top, lines / 3);
    EXPECT_LT(top, lines * 2 / 3);
    // IDs start at 1 and are read in order, so row r must show r + 1. A window of rows placed
    // wrongly would show other numbers here.
    for (const int row : {top, top + 5})
        EXPECT_EQ(grid.model()->index(row, 0).data().toString(), QString::number(row + 1));
    EXPECT_EQ(grid.model()->headerData(top, Qt::Vertical).toString(), QString::number(top + 1));
    EXPECT_LE(ds.rowsHeld(), window);

    grid.setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(&grid, &end);
    QApplication::processEvents();
    grid.grab();
    testing_support::saveScreenshot(&grid, QStringLiteral("grid-on-demand-end"));
    EXPECT_EQ(grid.currentIndex().row(), lines - 1);
    EXPECT_EQ(ds.recNo(), lines);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("ID")).asInteger(), lines);
    const QModelIndex last = grid.model()->index(lines - 1, 1);
    EXPECT_TRUE(grid.viewport()->rect().intersects(grid.visualRect(last))) << "the last row is on screen";
    EXPECT_EQ(last.data().toString(), QStringLiteral("3000.00"));
    EXPECT_EQ(grid.model()->index(lines - 2, 0).data().toString(), QStringLiteral("2999"));
    // The set still has rows it has not read, so the jump went to the end directly and did not
    // walk through the 3000 rows.
    EXPECT_TRUE(ds.hasMoreRows()) << "Ctrl+End read the end, not every row";
    EXPECT_LE(ds.rowsHeld(), window);
    EXPECT_EQ(grid.footerText(1), QStringLiteral("4501500.00"));
}

// The window of a long read: the rows read so far, a button that stops the
// read, gone when the read ends.
TEST(GridOnDemand, ALongReadShowsItsProgressAndCanBeStopped)
{
    // The returned function is called with the rows read so far and whether the read has ended.
    // Its answer tells the reader to go on (true) or to stop (false).
    db::FetchProgress progress = ui::fetchProgressWindow();
    ASSERT_TRUE(progress(120000, false));
    QProgressDialog* window = nullptr;
    // The window is not handed out by the function, so it is looked for among the application's
    // visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
            window = d;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->findChild<QLabel*>()->text().contains(QStringLiteral("120000")));
    testing_support::saveScreenshot(window, QStringLiteral("fetch-progress"));
    window->cancel();
    EXPECT_FALSE(progress(130000, false)) << "the button stops the read";
    // The call that reports the end must take the window away, even after the read was stopped by
    // the button.
    progress(130000, true);
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(w) && w->isVisible());
}

// A footer turned on in a grid already on the screen (a document's lines
// read into a window opened maximised) gets its room below the rows, and
// keeps it as the grid is laid out again.
TEST(GridLook, AFooterTurnedOnInAShownGridStandsBelowItsRows)
{
    auto ds = makeDataSet(sampleRows());
    QWidget window;
    auto* grid = new DataGrid(&window);
    (new QVBoxLayout(&window))->addWidget(grid);
    grid->setDataSet(ds.get());
    GridColumn code = column("Code", "Code");
    code.footerCaption = true;
    GridColumn qty = column("Qty", "Qty");
    qty.footerSum = true;
    grid->setColumns({code, column("Name", "Name"), qty});
    window.resize(500, 300);
    // The window is shown and laid out without a footer first. Turning it on before show() would
    // let the first layout make room for it and skip what is tested here.
    window.show();
    QApplication::processEvents();
    grid->setFooterVisible(true);
    QApplication::processEvents();
    auto* footer = grid->findChild<QWidget*>(QStringLiteral("gridFooter"));
    ASSERT_NE(footer, nullptr);
    // The first pass checks the footer right after it was turned on, and the resize at its end
    // forces a new layout for the second pass.
    for (const char* after : {"turned on", "laid out again"}) {
        EXPECT_TRUE(footer->isVisible()) << after;
        EXPECT_EQ(footer->geometry().top(), grid->viewport()->geometry().bottom() + 1) << after;
        EXPECT_LE(footer->geometry().bottom(), grid->rect().bottom()) << after << ": inside the grid, not below it";
        window.resize(520, 320);
        QApplication::processEvents();
    }
    EXPECT_EQ(grid->footerText(2), QStringLiteral("15"));
}
