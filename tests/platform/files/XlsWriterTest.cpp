/*
 * Writes small .xls files with XlsWriter and checks them at three levels. One test compares the
 * whole file with fixed bytes, two look at sizes and single records through splitRecords, and the
 * last has LibreOffice read the cells back. In each test finish() has to run before the file is
 * read, since the end record belongs to what is checked.
 */
#include "FileBytes.h"
#include "SpreadsheetReader.h"
#include "XlsRecords.h"
#include "platform/files/TextCodec.h"
#include "platform/files/XlsWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using files::XlsWriter;
using testing_files::readBytes;
using testing_files::splitRecords;

TEST(XlsWriter, WritesTheRecordsByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.xls"));
    {
        XlsWriter w(path);
        w.writeText(0, 1, QStringLiteral("名称"));
        w.writeNumber(1, 0, 1.5);
        w.writeInteger(1, 2, 5);
        w.finish();
    }
    // Each record is type, data length, then data, low byte first. Cell data opens with row,
    // column and a format word of two bytes each. The integer is stored as value * 4 + 2, so 5
    // becomes 22, which is 0x16.
    const QByteArray expected = QByteArray::fromHex(
        "0908" "0800" "0000" "1000" "0000" "0000"             // start of file
        "4200" "0200" "a803"                                  // code page 936
        "0402" "0c00" "0000" "0100" "0000" "0400" "c3fbb3c6"  // text cell 名称 in GBK
        "0302" "0e00" "0100" "0000" "0000" "000000000000f83f" // number 1.5
        "7e02" "0a00" "0100" "0200" "0000" "16000000"         // integer 5 -> 22
        "0a00" "0000");                                       // end of file
    EXPECT_EQ(readBytes(path).toHex(), expected.toHex());
}

TEST(XlsWriter, KeepsValuesAndCellsOutsideTheRecordRangesSound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.xls"));
    XlsWriter w(path);
    // Integers an integer cell cannot hold become number cells, not wrapped values.
    w.writeInteger(0, 0, (std::int64_t(1) << 29) - 1);
    // 2^29 is the first value too large: times 4 it would be 2^31, one past what a signed 32-bit
    // field holds.
    w.writeInteger(0, 1, std::int64_t(1) << 29);
    w.writeInteger(0, 2, -(std::int64_t(1) << 29) + 1);
    // The integer range is symmetric, so -(2^29) already becomes a number cell while the value one
    // above it stays an integer.
    w.writeInteger(0, 3, -(std::int64_t(1) << 29));
    w.writeInteger(0, 4, 9000000000LL);
    // A text longer than a record holds is cut between characters.
    w.writeText(1, 0, QLatin1Char('a') + QString(40000, QChar(0x7532)));  // 甲, two bytes each
    // Rows and columns past 16 bits are refused instead of overwriting row 0.
    EXPECT_THROW(w.writeText(65536, 0, QStringLiteral("x")), std::out_of_range);
    EXPECT_THROW(w.writeNumber(0, 65536, 1), std::out_of_range);
    // 65535 is the highest row that fits 16 bits, so it must still be accepted.
    w.writeText(65535, 0, QStringLiteral("last"));
    w.finish();

    const auto records = splitRecords(readBytes(path));
    // Start and code page, five numbers, the cut text, the last row's text and the end record. The
    // two refused writes must leave no record behind.
    ASSERT_EQ(records.size(), 2u + 5 + 1 + 1 + 1);
    EXPECT_EQ(records[2].type, 0x027E);
    // The value follows row, column and format, hence offset 6. Here it is 536870911 * 4 + 2 =
    // 2147483646, just inside 32 bits.
    EXPECT_EQ(records[2].i32(6), ((1 << 29) - 1) * 4 + 2);
    EXPECT_EQ(records[3].type, 0x0203);
    EXPECT_EQ(records[3].f64(6), double(1 << 29));
    EXPECT_EQ(records[4].type, 0x027E);
    EXPECT_EQ(records[4].i32(6), (-(1 << 29) + 1) * 4 + 2);
    EXPECT_EQ(records[5].type, 0x0203);
    EXPECT_EQ(records[6].f64(6), 9000000000.0);
    const auto& text = records[7];
    EXPECT_EQ(text.type, 0x0204);
    // The one-byte 'a' puts every two-byte character at an odd offset, so an even limit falls in
    // the middle of one and the text must stop a byte short.
    EXPECT_EQ(text.u16(6), XlsWriter::MaxTextBytes - 1);  // the last whole character
    EXPECT_EQ(text.data.size(), 8 + XlsWriter::MaxTextBytes - 1);
    for (const auto& r : records)
        EXPECT_LE(r.data.size(), XlsWriter::MaxRecordData);
    EXPECT_EQ(records[8].u16(0), 65535);
    EXPECT_EQ(records[9].type, 0x000A);
}

TEST(XlsWriter, ReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.xls"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
    }
    XlsWriter(path).finish();
    // The three records left in an empty workbook: headers of 4 bytes plus 8, 2 and 0 bytes of
    // data, 22 in all. Anything remaining of the 1000 old bytes would make the file longer.
    EXPECT_EQ(readBytes(path).size(), 12 + 6 + 4);
}

TEST(XlsWriter, OpensInLibreOfficeWithChineseTextIntact)
{
    if (!testing_files::spreadsheetProgramAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.xls"));
    {
        XlsWriter w(path);
        w.writeText(0, 0, QStringLiteral("商品名称"));
        w.writeText(0, 1, QStringLiteral("数量"));
        w.writeText(0, 2, QStringLiteral("金额"));
        w.writeText(1, 0, QStringLiteral("螺丝刀 A型"));
        w.writeInteger(1, 1, -7);
        w.writeNumber(1, 2, 1234.56);
        w.writeText(2, 0, QStringLiteral("“引号”, 逗号"));
        // Above 2^29 - 1 = 536870911, so this goes out as a number cell and must still read back
        // without decimals.
        w.writeInteger(2, 1, 600000000);
        w.writeText(3, 0, QString(3000, QChar(0x7532)));   // 甲, cut to what a cell holds
        // A cell after the cut text shows that the record lengths still lead the reader to the
        // next record.
        w.writeText(3, 1, QStringLiteral("末"));
        w.finish();
    }
    const auto cells = testing_files::readCellsWithLibreOffice(path);
    ASSERT_TRUE(cells.has_value());
    // Rows with fewer cells are expected padded with empty strings to the width of the widest row.
    const std::vector<QStringList> expected = {
        {"商品名称", "数量", "金额"},
        {"螺丝刀 A型", "-7", "1234.56"},
        {"“引号”, 逗号", "600000000", ""},
        {QString(XlsWriter::MaxTextBytes / 2, QChar(0x7532)), "末", ""},
    };
    EXPECT_EQ(*cells, expected);
}
