// Workbooks made by LibreOffice from rows the test writes, read back through
// files::TableSource: the header row names the columns, numbers typed as
// text, whole numbers, decimals and dates come out as a user reads them, and
// a file that is not what it should be gives a message, never a crash.
#include "platform/files/TableSource.h"

#include "support/Workbooks.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
