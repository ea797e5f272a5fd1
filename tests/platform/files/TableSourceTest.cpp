// Workbooks made by LibreOffice from rows the test writes, read back through
// files::TableSource: the header row names the columns, numbers typed as
// text, whole numbers, decimals and dates come out as a user reads them, and
// a file that is not what it should be gives a message, never a crash.
#include "platform/files/TableSource.h"

#include "support/Workbooks.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <malloc.h>

namespace {

struct TableSourceTest : ::testing::Test {
    static inline QTemporaryDir* folder = nullptr;
    static QString path(const QString& name) { return folder->filePath(name); }

    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        const std::vector<QStringList> rows = {
            {"商品编号", "商品名称", "数量", "单价", "日期", "", "备注"},
            {"A001", "圆钢", "3", "2.5", "2024-03-01", "", "第一行"},
            {"'0012", "角钢", "'7", "1234567", "2024-03-02 10:30:00", "", "'"},
            {"", "", "", "", "", "", ""},
            {"合计", "", "10", "", "", "", ""},
        };
        // Formulas (their values as last computed) and whole numbers of 16 digits and more.
        // (LibreOffice keeps the result of a text formula in an .xlsx file only, and 15 digits of a number.)
        const std::vector<QStringList> computed = {
            {"商品编号", "单价", "数量", "错误", "条码", "大数"},
            {"A1", "=2.5*4", "=100+52", "=1/0", "1234567890123450", "123456789012345678"},
            {"A2", "=B2*2", "=D3", "", "2000000000000000", "-2000000000000000"},
        };
        ASSERT_TRUE(testing_support::makeWorkbooks({{path("lines.xls"), rows}, {path("lines.xlsx"), rows},
                                                    {path("computed.xls"), computed}, {path("computed.xlsx"), computed},
                                                    {path("crashing.xls"), testing_support::goodsRows(300)}}));
        ASSERT_TRUE(testing_support::damageXls(path("crashing.xls")));
        QFile::copy(path("lines.xlsx"), path("saved-as-new.xls"));
    }
    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }
};

TEST_F(TableSourceTest, BothWorkbookFormatsReadAsAUserSeesTheSheet)
{
    for (const QString name : {QStringLiteral("lines.xls"), QStringLiteral("lines.xlsx"), QStringLiteral("saved-as-new.xls")}) {
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<files::TableSource> source = files::TableSource::openWorkbook(path(name));
        ASSERT_EQ(source->tableNames().size(), 1);
        const files::SourceTable sheet = source->read(source->tableNames().first());
        // A blank header is named by its position; the all-blank row is gone.
        EXPECT_EQ(sheet.columns, (QStringList{"商品编号", "商品名称", "数量", "单价", "日期", "F6", "备注"}));
        ASSERT_EQ(sheet.rows.size(), 3u);
        EXPECT_EQ(sheet.rows[0], (QStringList{"A001", "圆钢", "3", "2.5", "2024-03-01", "", "第一行"}));
        EXPECT_EQ(sheet.rows[1], (QStringList{"0012", "角钢", "7", "1234567", "2024-03-02 10:30:00", "", ""}));
        EXPECT_EQ(sheet.value(2, QStringLiteral(" 商品编号 ")), QStringLiteral("合计"));
        EXPECT_EQ(sheet.value(2, QStringLiteral("没有的列")), QString());
        EXPECT_THROW(source->read(QStringLiteral("Sheet9")), files::SourceError);
    }
}

TEST_F(TableSourceTest, FormulaCellsGiveTheirComputedValuesAndWholeNumbersTheirDigits)
{
    for (const QString name : {QStringLiteral("computed.xls"), QStringLiteral("computed.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<files::TableSource> source = files::TableSource::openWorkbook(path(name));
        const files::SourceTable sheet = source->read(source->tableNames().first());
        ASSERT_EQ(sheet.rows.size(), 2u);
        // An error, and a number past 2^53 that no cell holds exactly.
        EXPECT_EQ(sheet.rows[0], (QStringList{"A1", "10", "152", "#DIV/0!", "1234567890123450", "1.23456789012346e+17"}));
        // A formula over a formula, a reference to an empty cell.
        EXPECT_EQ(sheet.rows[1], (QStringList{"A2", "20", "0", "", "2000000000000000", "-2000000000000000"}));
    }
}

TEST_F(TableSourceTest, AFileThatIsNotWhatItShouldBeGivesAMessage)
{
    const auto write = [](const QString& name, const QByteArray& content) {
        QFile file(path(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
    };
    write("text.xls", "商品编号,数量\nA,1\n");
    write("cut.xlsx", QByteArray("PK\x03\x04", 4) + QByteArray(40, 'x'));
    write("cut.xls", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\0'));
    write("cut.mdb", QByteArray(4, '\0') + QByteArray("Standard Jet DB") + QByteArray(64, '\0'));
    const struct {
        const char* file;
        bool access;
        const char* message;
    } cases[] = {
        {"text.xls", false, "文件'text.xls'不是Excel文件！"},
        {"text.xls", true, "文件'text.xls'不是Access数据库！"},
        {"cut.xlsx", false, "文件'cut.xlsx'不是Excel文件或已损坏！"},
        {"cut.xls", false, "文件'cut.xls'不是Excel文件或已损坏！"},
        {"cut.mdb", true, "文件'cut.mdb'不是Access数据库或已损坏！"},
        {"lines.xls", true, "文件'lines.xls'不是Access数据库或已损坏！"},
        {"cut.mdb", false, "文件'cut.mdb'不是Excel文件或已损坏！"},
        {"missing.xls", false, "并不存在！请检查。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            if (c.access)
                files::TableSource::openAccess(path(QString::fromUtf8(c.file)));
            else
                files::TableSource::openWorkbook(path(QString::fromUtf8(c.file)));
            ADD_FAILURE() << "opened";
        } catch (const files::SourceError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

using Part = testing_support::WorkbookPart;

// A workbook of one sheet whose XML the test writes, and its shared
// strings, styles and workbook part where given.
bool writeXlsx(const QString& file, const Part& sheet, const Part& sharedStrings = {}, const Part& styles = {},
               const Part& workbook = {})
{
    std::vector<std::pair<QString, Part>> parts{{QStringLiteral("xl/worksheets/sheet1.xml"), sheet}};
    if (!sharedStrings.empty())
        parts.emplace_back(QStringLiteral("xl/sharedStrings.xml"), sharedStrings);
    if (!styles.empty())
        parts.emplace_back(QStringLiteral("xl/styles.xml"), styles);
    if (!workbook.empty())
        parts.emplace_back(QStringLiteral("xl/workbook.xml"), workbook);
    return testing_support::writeXlsx(file, parts);
}

// Reads the file's first sheet as the program does, through the reader
// program, here allowed no more than `ceiling` bytes of address space
// beyond its start: what came back ("read n rows", or the refusal).
QString readUnderCeiling(const QString& file, qint64 ceiling)
{
    const files::ReaderLimits before = files::setTableReaderLimits({ceiling, 60});
    QString said;
    try {
        const auto source = files::TableSource::openWorkbook(file);
        said = QStringLiteral("read %1 rows").arg(source->read(source->tableNames().value(0)).rows.size());
    } catch (const files::SourceError& e) {
        said = e.message();
    }
    files::setTableReaderLimits(before);
    return said;
}

QString limitText(const char* file, const char* limit)
{
    return QStringLiteral("文件'%1'超出了可以读入的上限（%2），没有导入任何数据！").arg(QString::fromUtf8(file), QString::fromUtf8(limit));
}

// Workbooks of a few hundred kilobytes that unpack to far more than they
// look: each is refused by what the reader counts while it reads, within
// about 100 MB, or read if it is a legal sheet it can hold.
TEST_F(TableSourceTest, AWorkbookBeyondTheReadersLimitsIsRefusedWithinBoundedMemory)
{
    const QByteArray head = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    const QByteArray tail = "</sheetData></worksheet>";
    const QByteArray header = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编号</t></is></c></row>";
    const auto cells = [&](int rows, const char* column) {
        QByteArray sheet = head + header;
        for (int r = 2; r <= rows; ++r)
            sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"" + column + QByteArray::number(r) + "\"><v>1</v></c></row>";
        return sheet + tail;
    };
    // 2,100 rows of 1,000 cells each.
    const Part cellBomb(head + header, "<row>" + QByteArray("<c><v>1</v></c>").repeated(1000) + "</row>", 2100, tail);
    // A value in A and in XFD of 1,023 rows: 16,384 columns.
    QByteArray sparse = head + header;
    for (int r = 2; r <= 1024; ++r)
        sparse += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c><c r=\"XFD"
                  + QByteArray::number(r) + "\"><v>2</v></c></row>";
    sparse += tail;
    const QByteArray oneShared = head + header + "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>" + tail;
    const QByteArray stringsHead = "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    const Part manyStrings(stringsHead, "<si><t>x</t></si>", 1100000, "</sst>");
    const Part longStrings(stringsHead, "<si><t>" + QByteArray(30000, 'x') + "</t></si>", 1000, "</sst>");
    const Part runs(stringsHead + "<si>", "<r><t>xxxxxxxxxx</t></r>", 4000, "</si></sst>");
    // 12 million elements, each in the one before.
    const Part deep(head, "<a>", 12000000, tail);
    const Part blanks(head, QByteArray(1024 * 1024, ' '), 300, tail);
    // Elements that hold nothing, attributes, comments and references, each
    // costing the parser its time: one more than a part may hold, or (cells
    // of six attributes each, defined names, each far fewer elements than
    // that) a little more than the part may hold in all.
    const qint64 overElements = 10 * 1024 * 1024 + 1;
    const char* elementLimit = "每个工作表或部件最多10485760个XML元素、属性、文本和引用（每32字节另计一个）";
    // The parts every call reads: the workbook, its relationships, the styles.
    const char* smallPartLimit = "每个工作表或部件最多1310720个XML元素、属性、文本和引用（每32字节另计一个）";
    const Part emptyCells(head + header + "<row r=\"2\">", "<c r=\"A2\"/>", overElements, "</row>" + tail);
    const Part emptyRows(head + header, "<row r=\"2\"/>", overElements, tail);
    const Part commentedText(stringsHead + "<si><t>", "<!---->", overElements, "</t></si></sst>");
    const Part styles("<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                      "<cellXfs>",
                      "<xf numFmtId=\"14\"/>", overElements, "</cellXfs></styleSheet>");
    const Part sixAttributes(head + header + "<row r=\"2\">", "<c r=\"A2\" s=\"0\" t=\"n\" cm=\"1\" vm=\"1\" ph=\"0\"/>",
                             1400000, "</row>" + tail);
    const Part definedNames("<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                            "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames>",
                            "<definedName name=\"n\">S!$A$1</definedName>", 400000, "</definedNames></workbook>");
    // References the parser resolves inside a text the reader skips.
    const Part references(head + header, "&#20013;", overElements, tail);
    const struct {
        const char* file;
        Part sheet;
        Part strings;
        QString said;
        Part styles = {};
        Part workbook = {};
    } cases[] = {
        {"far.xlsx", head + "<row r=\"2000000000\"><c r=\"A2000000000\"><v>1</v></c></row>" + tail, {},
         limitText("far.xlsx", "每个工作表最多1048576行")},
        {"digits.xlsx", head + "<row r=\"99999999999999999999999\"><c><v>1</v></c></row>" + tail, {},
         limitText("digits.xlsx", "每个工作表最多1048576行")},
        {"wide.xlsx", head + "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>" + tail, {}, limitText("wide.xlsx", "每个工作表最多16384列")},
        {"cells.xlsx", cellBomb, {}, limitText("cells.xlsx", "每个工作表最多2097152个单元格（行数×列数）")},
        {"sparse.xlsx", sparse, {}, limitText("sparse.xlsx", "每个工作表最多2097152个单元格（行数×列数）")},
        {"strings.xlsx", oneShared, manyStrings, limitText("strings.xlsx", "共享字符串最多1048576个")},
        {"long.xlsx", oneShared, longStrings, limitText("long.xlsx", "表名和所有单元格合计最多25165824个字符")},
        {"runs.xlsx", oneShared, runs, limitText("runs.xlsx", "每个单元格最多32767个字符")},
        {"deep.xlsx", deep, {}, limitText("deep.xlsx", "XML元素最多嵌套64层")},
        {"blanks.xlsx", blanks, {}, limitText("blanks.xlsx", "每个工作表或部件解压后最多256MB")},
        {"emptycells.xlsx", emptyCells, {}, limitText("emptycells.xlsx", elementLimit)},
        {"emptyrows.xlsx", emptyRows, {}, limitText("emptyrows.xlsx", elementLimit)},
        {"commented.xlsx", oneShared, commentedText, limitText("commented.xlsx", elementLimit)},
        {"styles.xlsx", oneShared, {}, limitText("styles.xlsx", smallPartLimit), styles},
        {"sixattributes.xlsx", sixAttributes, {}, limitText("sixattributes.xlsx", elementLimit)},
        {"definednames.xlsx", oneShared, {}, limitText("definednames.xlsx", smallPartLimit), {}, definedNames},
        {"references.xlsx", references, {}, limitText("references.xlsx", elementLimit)},
        // Within the limits: the cells present, however far apart.
        {"apart.xlsx", cells(3, "C").replace(tail, "<row r=\"1000000\"><c r=\"B1000000\"><v>5</v></c></row>" + tail), {},
         QStringLiteral("read 3 rows")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(writeXlsx(path(QString::fromUtf8(c.file)), c.sheet, c.strings, c.styles, c.workbook));
        EXPECT_LT(QFileInfo(path(QString::fromUtf8(c.file))).size(), 4 * 1024 * 1024);
        EXPECT_EQ(readUnderCeiling(path(QString::fromUtf8(c.file)), qint64(100) * 1024 * 1024), c.said);
    }
}

// The memory this process holds (resident) now and at its peak since the
// peak was last set back, as the kernel counts them.
struct Memory {
    qint64 now = 0;
    qint64 peak = 0;

    // Freed memory handed back first, so that what is held is what is kept.
    static Memory measured()
    {
        malloc_trim(0);
        QFile status(QStringLiteral("/proc/self/status"));
        Memory memory;
        if (!status.open(QIODevice::ReadOnly))
            return memory;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const qint64 kilobytes = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong();
            if (line.startsWith("VmRSS:"))
                memory.now = kilobytes * 1024;
            else if (line.startsWith("VmHWM:"))
                memory.peak = kilobytes * 1024;
        }
        return memory;
    }
    // The peak set back to what is held now; false where the kernel does not allow it.
    static bool resetPeak()
    {
        malloc_trim(0);
        QFile refs(QStringLiteral("/proc/self/clear_refs"));
        return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
    }
};

// A workbook of `count` sheets, each named with 30,000 characters (a name
// no spreadsheet program would write), all showing the one sheet part.
testing_support::WorkbookPart sheetsNamed(int count)
{
    return testing_support::WorkbookPart(
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>",
        "<sheet name=\"" + QByteArray(30000, 'x') + "\" sheetId=\"1\" r:id=\"rId1\"/>", count, "</sheets></workbook>");
}

// The sheets' names are text the reader hands over like the cells': they
// count against its text limit together with the cells read. 4,000 names of
// 30,000 characters (a file of some hundred kilobytes) are refused before
// they reach the program, which holds no more than before; 700 of them leave
// room for a sheet of 4.2 million characters less than the limit.
TEST_F(TableSourceTest, SheetNamesCountAgainstTheReadersTextWithTheCells)
{
    const QString names = path("names.xlsx");
    ASSERT_TRUE(testing_support::writeXlsx(names, {{QStringLiteral("xl/workbook.xml"), sheetsNamed(4000)},
                                                   {QStringLiteral("xl/worksheets/sheet1.xml"),
                                                    testing_support::worksheetHead() + testing_support::worksheetTail()}}));
    EXPECT_LT(QFileInfo(names).size(), 1024 * 1024);
    ASSERT_TRUE(Memory::resetPeak());
    const Memory before = Memory::measured();
    try {
        files::TableSource::openWorkbook(names);
        ADD_FAILURE() << "opened";
    } catch (const files::SourceError& e) {
        EXPECT_EQ(e.message(), limitText("names.xlsx", "表名和所有单元格合计最多25165824个字符"));
    }
    const Memory after = Memory::measured();
    EXPECT_LT(after.peak - before.now, 32 * 1024 * 1024) << "the names reached the program";

    // 140 rows of one cell of 30,000 characters below a header.
    const QByteArray cell = "<c t=\"inlineStr\"><is><t>" + QByteArray(30000, 'y') + "</t></is></c>";
    const testing_support::WorkbookPart sheet(testing_support::worksheetHead() + "<row><c t=\"inlineStr\"><is><t>H</t></is></c></row>",
                                              "<row>" + cell + "</row>", 140, testing_support::worksheetTail());
    const QString named = path("named.xlsx");
    const QString plain = path("plain.xlsx");
    ASSERT_TRUE(testing_support::writeXlsx(named, {{QStringLiteral("xl/workbook.xml"), sheetsNamed(700)},
                                                   {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}}));
    ASSERT_TRUE(testing_support::writeXlsx(plain, {{QStringLiteral("xl/worksheets/sheet1.xml"), sheet}}));
    EXPECT_EQ(readUnderCeiling(plain, qint64(512) * 1024 * 1024), QStringLiteral("read 140 rows"));
    EXPECT_EQ(readUnderCeiling(named, qint64(512) * 1024 * 1024),
              limitText("named.xlsx", "表名和所有单元格合计最多25165824个字符"));
}

// A workbook at the reader's limits (2,097,152 cells holding 25,165,824
// characters, or as many characters in long texts): the program takes the
// answer a piece at a time as it arrives, so at its peak it holds little
// more than the rows it keeps.
TEST_F(TableSourceTest, AWorkbookAtTheReadersLimitsCostsTheProgramLittleBeyondItsRows)
{
    const QByteArray head = testing_support::worksheetHead()
                            + "<row><c t=\"inlineStr\"><is><t>A</t></is></c><c t=\"inlineStr\"><is><t>B</t></is></c>"
                              "<c t=\"inlineStr\"><is><t>C</t></is></c><c t=\"inlineStr\"><is><t>D</t></is></c></row>";
    const QByteArray number = "<c><v>123456789012</v></c>";
    const QByteArray text = "<c t=\"inlineStr\"><is><t>" + QByteArray(32000, 'z') + "</t></is></c>";
    const struct {
        const char* file;
        QByteArray cell;
        int rows;
    } cases[] = {
        {"cells.xlsx", number, 524287},
        {"texts.xlsx", text, 196},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = path(QString::fromUtf8(c.file));
        ASSERT_TRUE(writeXlsx(file, Part(head, "<row>" + c.cell.repeated(4) + "</row>", c.rows, testing_support::worksheetTail())));
        ASSERT_TRUE(Memory::resetPeak());
        const Memory before = Memory::measured();
        files::SourceTable table;
        {
            const auto source = files::TableSource::openWorkbook(file);
            table = source->read(QStringLiteral("S"));
        }
        const Memory after = Memory::measured();
        ASSERT_EQ(table.rows.size(), std::size_t(c.rows));
        EXPECT_EQ(table.rows.back().size(), 4);
        const qint64 kept = after.now - before.now;
        const qint64 peak = after.peak - before.now;
        EXPECT_LT(peak, kept * 3 / 2) << "kept " << kept / 1024 / 1024 << " MB, peak " << peak / 1024 / 1024 << " MB";
    }
}

// A damaged workbook may crash the library that parses it: it ends the
// reader, and the program is told the file is damaged. The same for an
// Access file larger than any Access database.
TEST_F(TableSourceTest, AFileThatCrashesOrOverwhelmsItsParserIsRefusedAndTheProgramGoesOn)
{
    const QString crashing = path("crashing.xls");
    try {
        const auto source = files::TableSource::openWorkbook(crashing);
        source->read(source->tableNames().value(0));
        ADD_FAILURE() << "read";
    } catch (const files::SourceError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("文件'crashing.xls'不是Excel文件或已损坏！"));
    }

    // 3 GB of pages, none of them written (a sparse file).
    const QString large = path("large.mdb");
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray page(4096, '\0');
        page.replace(0, 4, QByteArray::fromHex("00010000"));
        page.replace(4, 15, "Standard Jet DB");
        page[0x14] = 1;   // a Jet 4 file: pages of 4 KB
        file.write(page);
        ASSERT_TRUE(file.resize(qint64(3) * 1024 * 1024 * 1024));
    }
    try {
        files::TableSource::openAccess(large);
        ADD_FAILURE() << "opened";
    } catch (const files::SourceError& e) {
        EXPECT_EQ(e.message(), limitText("large.mdb", "每个Access数据库最多524288页"));
    }
}

TEST(TableSourceNumbers, NumbersReadAsAUserWritesThem)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {{3, "3"}, {-12, "-12"}, {2.5, "2.5"}, {0.1 + 0.2, "0.3"}, {1e20, "1e+20"}, {123456789012, "123456789012"},
                 {2e15, "2000000000000000"}, {-9007199254740992.0, "-9007199254740992"}};
    for (const auto& c : cases)
        EXPECT_EQ(files::numberText(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(TableSourceNumbers, NumbersReadAsAUserTypesThem)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {{"12", 12},          {" -1,234.50 ", -1234.5}, {"1,234,567", 1234567}, {"1234.5", 1234.5}, {"2e3", 2000},
                 {"2,5", std::nullopt}, {"1,23", std::nullopt}, {"12,3456", std::nullopt}, {"", std::nullopt},
                 {"abc", std::nullopt}, {"inf", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(files::numberFromText(QString::fromUtf8(c.text)), c.value) << c.text;
}

} // namespace
