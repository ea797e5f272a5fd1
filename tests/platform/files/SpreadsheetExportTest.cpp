// Data sets and grids written to worksheet files.

#include "FileBytes.h"
#include "SpreadsheetReader.h"
#include "XlsRecords.h"
#include "common/SpreadsheetExport.h"
#include "forms/GridExport.h"
#include "platform/db/DataSet.h"
#include "platform/files/TextCodec.h"
#include "platform/ui/DataGrid.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_files::readBytes;
using testing_files::splitRecords;

namespace {

// Code (text), Name (text), Qty (integer), Price (real), Made (date).
std::unique_ptr<db::DataSet> goods(int rows)
{
    // The fields are declared before open, and their order fixes the indexes 0 to 4 used below and
    // the column order the export tests expect.
    auto set = std::make_unique<db::DataSet>();
    set->addLocalField(QStringLiteral("Code"), db::FieldType::String, 10);
    set->addLocalField(QStringLiteral("Name"), db::FieldType::String, 40);
    set->addLocalField(QStringLiteral("Qty"), db::FieldType::Integer);
    set->addLocalField(QStringLiteral("Price"), db::FieldType::Float);
    set->addLocalField(QStringLiteral("Made"), db::FieldType::DateTime);
    set->open();
    for (int i = 1; i <= rows; ++i) {
        set->append();
        // The codes 001, 002 and so on are text with leading zeros, which a cell turned into a
        // number would lose.
        set->field(0).setAsString(QStringLiteral("00%1").arg(i));
        // Row 2 has a comma inside its name, so the CSV readback must keep it as one cell instead
        // of splitting it in two.
        set->field(1).setAsString(i == 2 ? QStringLiteral("扳手, “加长”") : QStringLiteral("螺丝刀%1").arg(i));
        set->field(2).setAsInteger(i == 3 ? -5 : i * 100);
        set->field(3).setAsFloat(i + 0.25);
        // The row number is also the day of January, so rows must not exceed 31. The time is
        // midnight, and the tests expect the date alone, such as 2026-01-01.
        set->field(4).setAsDateTime(QDateTime(QDate(2026, 1, i), QTime(0, 0)));
        set->post();
    }
    set->updateBatch();
    set->first();
    return set;
}

} // namespace

TEST(ExportDataSetToXls, EmptyDataSetWithTitlesGivesStartTitleRowAndEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("types.xls"));
    auto set = goods(0);
    common::ExportDataSetToXls(path, true, *set);

    const auto records = splitRecords(readBytes(path));
    // Two leading records, five titles and the end record make 8. A wrong count stops the test
    // here, because the indexes below rely on it.
    ASSERT_EQ(records.size(), 2u + 5 + 1);
    EXPECT_EQ(records.front().type, 0x0809);
    // The code page record comes ahead of the text cells, whose bytes cannot be decoded without
    // it.
    EXPECT_EQ(records[1].type, 0x0042);
    const QStringList names = {"Code", "Name", "Qty", "Price", "Made"};
    for (int i = 0; i < 5; ++i) {
        const auto& r = records[2 + i];
        EXPECT_EQ(r.type, 0x0204);
        EXPECT_EQ(r.u16(0), 0);      // row
        EXPECT_EQ(r.u16(2), i);      // column
        // A text record starts with row, column, format index and length, two bytes each, so the
        // GBK text begins at byte 8.
        EXPECT_EQ(files::fromGbk(r.data.mid(8)), names[i]);
    }
    EXPECT_EQ(records.back().type, 0x000A);
}

TEST(ExportDataSetToXls, RowsBecomeTypedCellsAndTheCurrentRowIsKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("goods.xls"));
    auto set = goods(3);
    set->field(1).setDisplayLabel(QStringLiteral("名称"));
    // Row 2 is neither the first nor the last, so an export that left the cursor at either end
    // would fail the recNo check.
    set->setRecNo(2);
    common::ExportDataSetToXls(path, true, *set);
    EXPECT_EQ(set->recNo(), 2);

    const auto records = splitRecords(readBytes(path));
    // Titles: the label of a field whose current text is not empty.
    EXPECT_EQ(files::fromGbk(records[3].data.mid(8)), QStringLiteral("名称"));
    // Row 1 (first data row): text, text, integer 100 -> 402, real, date text.
    const auto* row1 = &records[2 + 5];
    // Index 7 is past the two leading records and five titles, so row1[0] to row1[4] are the first
    // data row's cells in field order.
    EXPECT_EQ(row1[0].type, 0x0204);
    EXPECT_EQ(row1[2].type, 0x027E);
    EXPECT_EQ(row1[2].u16(0), 1);
    // The value follows row, column and format index, hence byte 6. Its two low bits are flags,
    // where 2 marks an integer, and the number itself is shifted above them.
    EXPECT_EQ(row1[2].i32(6), 100 * 4 + 2);
    EXPECT_EQ(row1[3].type, 0x0203);
    EXPECT_DOUBLE_EQ(row1[3].f64(6), 1.25);
    EXPECT_EQ(row1[4].type, 0x0204);
    EXPECT_EQ(files::fromGbk(row1[4].data.mid(8)), QStringLiteral("2026-01-01"));

    // The record checks above need no other program, so without LibreOffice only the readback is
    // skipped.
    if (!testing_files::spreadsheetProgramAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto cells = testing_files::readCellsWithLibreOffice(path);
    ASSERT_TRUE(cells.has_value());
    // CSV carries text only, so numbers are compared as the spreadsheet displays them, and 001
    // shows that the code stayed text.
    const std::vector<QStringList> expected = {
        {"Code", "名称", "Qty", "Price", "Made"},
        {"001", "螺丝刀1", "100", "1.25", "2026-01-01"},
        {"002", "扳手, “加长”", "200", "2.25", "2026-01-02"},
        {"003", "螺丝刀3", "-5", "3.25", "2026-01-03"},
    };
    EXPECT_EQ(*cells, expected);
}

TEST(ExportGridToXls, EmptyGridIsRefusedWithAMessage)
{
    testing_support::ScriptedDialogs dialogs;
    // The expected message is scripted before the export runs, since the refusal is reported
    // during the call.
    dialogs.answer(ui::Answer::Ok, QStringLiteral("没有可导出的数据"));
    QTemporaryDir dir;
    auto set = goods(0);
    const QString path = dir.filePath(QStringLiteral("grid.xls"));
    EXPECT_FALSE(common::ExportGridToXls({{{QStringLiteral("Code"), QStringLiteral("编码")}}, set.get()}, path));
    // A refused export must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ExportGridToXls, WritesTheVisibleColumnsInScreenOrderAsShownUnderTheirTitles)
{
    QTemporaryDir dir;
    auto set = goods(2);
    set->field(3).setDisplayFormat(QStringLiteral("******"));   // cost hidden from this operator
    set->setRecNo(2);
    // The grid is given a plain pointer to the data set, so it is declared later and therefore
    // destroyed first.
    ui::DataGrid grid;
    grid.setDataSet(set.get());
    std::vector<ui::GridColumn> columns(4);
    const char* const fields[][2] = {{"Code", "编码"}, {"Name", "商品名称"}, {"Qty", "数量"}, {"Price", "成本价"}};
    for (int i = 0; i < 4; ++i) {
        columns[i].fieldName = QString::fromUtf8(fields[i][0]);
        columns[i].title = QString::fromUtf8(fields[i][1]);
    }
    columns[0].visible = false;
    grid.setColumns(columns);
    // The arguments are visual positions, and hidden Code still occupies position 0. The order
    // becomes Code, Qty, Name, Price, and dropping hidden Code and masked Price leaves Qty, Name.
    grid.horizontalHeader()->moveSection(2, 1);   // the user drags 数量 before 商品名称

    const QString path = dir.filePath(QStringLiteral("grid.xls"));
    ASSERT_TRUE(forms::ExportGridToXls(grid, path));
    EXPECT_EQ(set->recNo(), 2);

    const auto records = splitRecords(readBytes(path));
    // the masked cost column is left out: what the operator may not see is not written
    ASSERT_EQ(records.size(), 2u + 2 * 3 + 1);
    QStringList titles;
    for (int i = 0; i < 2; ++i)
        titles << files::fromGbk(records[2 + i].data.mid(8));
    EXPECT_EQ(titles, QStringList({"数量", "商品名称"}));
    // Index 4 follows the two leading records and two titles, so this is Qty in the first data
    // row.
    EXPECT_EQ(records[2 + 2].type, 0x027E);   // Qty stays a number
    for (const auto& record : records)
        EXPECT_FALSE(record.data.contains("******"));

    // A file that cannot be written gives false without a message.
    testing_support::ScriptedDialogs dialogs;
    // The parent folders do not exist, so the file cannot be created. The dialogs object starts
    // after the successful export and covers this call alone.
    EXPECT_FALSE(forms::ExportGridToXls(grid, dir.filePath(QStringLiteral("no/such/folder/x.xls"))));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST(ExportGridToXls, ABooleanColumnReadsAsTheGridShowsIt)
{
    QTemporaryDir dir;
    db::DataSet set;
    set.addLocalField(QStringLiteral("Name"), db::FieldType::String, 20);
    set.addLocalField(QStringLiteral("StopFlag"), db::FieldType::Boolean);
    set.open();
    const std::optional<bool> flags[] = {true, false, std::nullopt};
    for (const auto& flag : flags) {
        set.append();
        set.field(0).setAsString(QStringLiteral("员工"));
        // The third row leaves the flag unset, so the field has no value, which differs from
        // storing false.
        if (flag)
            set.field(1).setAsBoolean(*flag);
        set.post();
    }
    ui::DataGrid grid;
    grid.setDataSet(&set);
    std::vector<ui::GridColumn> columns(2);
    columns[0].fieldName = QStringLiteral("Name");
    columns[0].title = QStringLiteral("姓名");
    columns[1].fieldName = QStringLiteral("StopFlag");
    columns[1].title = QStringLiteral("停用");
    grid.setColumns(columns);

    const QString path = dir.filePath(QStringLiteral("flags.xls"));
    ASSERT_TRUE(forms::ExportGridToXls(grid, path));
    const auto records = splitRecords(readBytes(path));
    // Two leading records, two columns over a title row and three data rows, and the end record
    // make 11.
    ASSERT_EQ(records.size(), 2u + 2 * 4 + 1);
    QStringList flagCells;
    for (int row = 1; row <= 3; ++row) {
        // Each row takes two records and the flag is the second: row 1 is at index 5, row 3 at
        // index 9.
        const auto& cell = records[2 + row * 2 + 1];
        EXPECT_EQ(cell.type, 0x0204);
        flagCells << files::fromGbk(cell.data.mid(8));
    }
    // No value is an empty tick box in the grid.
    EXPECT_EQ(flagCells, (QStringList{"是", "否", "否"}));
}
