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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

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
                                                    {path("computed.xls"), computed}, {path("computed.xlsx"), computed}}));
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

// A workbook of one sheet whose XML the test writes, its parts stored as
// given (deflated at the lowest level, so a large part stays small).
bool writeXlsx(const QString& file, const QByteArray& sheet)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    static const QByteArray workbook =
        "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    static const QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const std::pair<const char*, const QByteArray*> parts[] = {
        {"xl/workbook.xml", &workbook}, {"xl/_rels/workbook.xml.rels", &rels}, {"xl/worksheets/sheet1.xml", &sheet}};
    for (const auto& [name, data] : parts) {
        zip_source_t* source = zip_source_buffer(archive, data->constData(), zip_uint64_t(data->size()), 0);
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_OVERWRITE);
        if (index < 0 || zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// Reads the file's first sheet in a child process whose address space may
// grow by no more than `ceiling` bytes: what the reader said ("read n rows",
// its refusal, or "out of memory").
QString readUnderCeiling(const QString& file, qint64 ceiling)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        QString said;
        QFile status(QStringLiteral("/proc/self/status"));
        qint64 used = 0;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        const rlimit limit{rlim_t(used + ceiling), rlim_t(used + ceiling)};
        setrlimit(RLIMIT_AS, &limit);
        try {
            const auto source = files::TableSource::openWorkbook(file);
            said = QStringLiteral("read %1 rows").arg(source->read(source->tableNames().value(0)).rows.size());
        } catch (const files::SourceError& e) {
            said = e.message();
        } catch (const std::bad_alloc&) {
            said = QStringLiteral("out of memory");
        }
        const QByteArray bytes = said.toUtf8();
        if (write(pipeEnds[1], bytes.constData(), size_t(bytes.size())) < 0)
            _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    QByteArray bytes;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        bytes.append(buffer, int(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return bytes.isEmpty() ? QStringLiteral("the child died") : QString::fromUtf8(bytes);
}

TEST_F(TableSourceTest, AWorkbookBeyondASpreadsheetsLimitsIsRefusedWithinBoundedMemory)
{
    const QByteArray head = "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    const QByteArray tail = "</sheetData></worksheet>";
    const auto cells = [&](int rows, const char* column) {
        QByteArray sheet = head + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>编号</t></is></c></row>";
        for (int r = 2; r <= rows; ++r)
            sheet += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"" + column + QByteArray::number(r) + "\"><v>1</v></c></row>";
        return sheet + tail;
    };
    QByteArray blanks = head;
    blanks += QByteArray(300 * 1024 * 1024, ' ');
    blanks += tail;
    const struct {
        const char* file;
        QByteArray sheet;
        const char* said;
    } cases[] = {
        {"far.xlsx", head + "<row r=\"2000000000\"><c r=\"A2000000000\"><v>1</v></c></row>" + tail,
         "文件'far.xlsx'超出了可以读入的上限（每个工作表最多1048576行），没有导入任何数据！"},
        {"digits.xlsx", head + "<row r=\"99999999999999999999999\"><c><v>1</v></c></row>" + tail,
         "文件'digits.xlsx'超出了可以读入的上限（每个工作表最多1048576行），没有导入任何数据！"},
        {"wide.xlsx", head + "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>" + tail,
         "文件'wide.xlsx'超出了可以读入的上限（每个工作表最多16384列），没有导入任何数据！"},
        {"xfd.xlsx", cells(200000, "XFD"),
         "文件'xfd.xlsx'超出了可以读入的上限（每个工作表最多16777216个单元格（行数×列数）），没有导入任何数据！"},
        {"blanks.xlsx", blanks, "文件'blanks.xlsx'超出了可以读入的上限（每个工作表或部件解压后最多256MB），没有导入任何数据！"},
        // Within the limits: the cells present, however far apart.
        {"sparse.xlsx", cells(3, "C").replace(tail, "<row r=\"1000000\"><c r=\"B1000000\"><v>5</v></c></row>" + tail),
         "read 3 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(writeXlsx(path(QString::fromUtf8(c.file)), c.sheet));
        EXPECT_LT(QFileInfo(path(QString::fromUtf8(c.file))).size(), 4 * 1024 * 1024);
        EXPECT_EQ(readUnderCeiling(path(QString::fromUtf8(c.file)), qint64(768) * 1024 * 1024), QString::fromUtf8(c.said));
    }
    blanks.clear();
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
