// Printing a data set through a stored template: PDF output, pagination,
// page and report sums, and the default template.

#include "ReportFixture.h"
#include "platform/print/DefaultTemplate.h"
#include "platform/print/PdfText.h"
#include "platform/print/PreparedReport.h"
#include "platform/print/Report.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportPreview.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace print;
using report_test::goodsLines;
using report_test::goodsTemplate;

// Sends the template through save and load before printing, so the layout that reaches the PDF has
// been written out and read back. Row n holds n pieces at 10.25: row 3 amounts to 30.75, and the
// total is 10.25 * (1 + 2 + 3) = 61.5.
TEST(ReportPrint, StoredTemplatePrintsRowsOperatorAndAmountInCapitalsToPdf)
{
    if (!report_test::pdfToTextAvailable())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    // The template goes through its stored form (an .frf file holds the same
    // bytes as XTReport.Report).
    const QString frf = dir.filePath(QStringLiteral("销售单.frf"));
    Report designer;
    designer.setLayout(goodsTemplate());
    designer.saveToFile(frf);

    auto lines = goodsLines(3);
    DataSetSource source(*lines);
    Report report;
    report.loadFromFile(frf);
    report.setDataSource(&source);
    // A variable's value is an expression: the inner quotes make it a text constant, and the page
    // shows the name without them.
    report.variables().set(QStringLiteral("操作员"), QStringLiteral("'张三'"));
    report.setTitle(QStringLiteral("销售出库单"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    report.exportPdf(pdf);

    const QString text = report_test::pdfText(pdf);
    for (const char* expected : {"销售出库单", "操作员：张三", "商品1号", "商品2号", "商品3号", "10.25", "30.75",
                                 "合计：61.5", "陆拾壹元伍角", "第1页 共1页"})
        EXPECT_TRUE(text.contains(report_test::foldForComparison(QString::fromUtf8(expected))))
            << expected << " missing from:\n" << text.toStdString();
    // Rows come out in data set order.
    EXPECT_LT(text.indexOf(QStringLiteral("商品1号")), text.indexOf(QStringLiteral("商品3号")));
}

TEST(ReportPrint, LongDataRunsOverPagesWithPageSumsAndTotals)
{
    auto lines = goodsLines(120);
    DataSetSource source(*lines);
    ReportVariables variables;
    variables.set(QStringLiteral("操作员"), QStringLiteral("'李四'"));
    const PreparedReport prepared = PreparedReport::prepare(goodsTemplate(), &source, variables, QStringLiteral("T"));

    ASSERT_GT(prepared.pageCount(), 2);
    QStringList rows;
    double pageSums = 0;
    for (int p = 0; p < prepared.pageCount(); ++p) {
        const QString text = prepared.pageText(p);
        EXPECT_TRUE(text.contains(QStringLiteral("第%1页 共%2页").arg(p + 1).arg(prepared.pageCount())));
        // The column header repeats on every page; the title only on the first.
        EXPECT_TRUE(text.contains(QStringLiteral("金额")));
        EXPECT_EQ(text.contains(QStringLiteral("操作员：李四")), p == 0);
        for (const PlacedText& item : prepared.page(p).items) {
            // Both ends of the text are tested, so a heading such as 商品名称, which begins like a
            // row's name, is not counted as a row.
            if (item.text.startsWith(QStringLiteral("商品")) && item.text.endsWith(QStringLiteral("号")))
                rows << item.text;
            if (item.text.startsWith(QStringLiteral("本页小计 ")))
                pageSums += item.text.mid(5).toDouble();
            EXPECT_LE(item.rect.bottom(), prepared.pageSetup().layoutHeight() - prepared.pageSetup().marginBottom + 1e-6)
                << "item below the bottom margin on page " << p + 1;
        }
    }
    // Every row exactly once, in order.
    ASSERT_EQ(rows.size(), 120);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(rows[i], QStringLiteral("商品%1号").arg(i + 1));
    // Quantities run from 1 to 120 and add up to 7260, so the total is 10.25 * 7260 = 74415. The
    // amounts are multiples of 0.25 and exact in binary, so adding up page sums loses nothing.
    // arg(total) writes six significant digits by default, enough here.
    const double total = 10.25 * 120 * 121 / 2;
    EXPECT_DOUBLE_EQ(pageSums, total);
    EXPECT_TRUE(prepared.pageText(prepared.pageCount() - 1).contains(QStringLiteral("合计：%1").arg(total)));
}

// Without rows the report still gives one page, and its summary prints a zero in figures and in
// capitals.
TEST(ReportPrint, EmptyDataPrintsOnePageWithZeroSums)
{
    auto lines = goodsLines(0);
    DataSetSource source(*lines);
    ReportVariables variables;
    variables.set(QStringLiteral("操作员"), QStringLiteral("'王五'"));
    const PreparedReport prepared = PreparedReport::prepare(goodsTemplate(), &source, variables, {});
    ASSERT_EQ(prepared.pageCount(), 1);
    EXPECT_TRUE(prepared.pageText(0).contains(QStringLiteral("合计：0 大写：零元整")));
}

TEST(ReportPrint, DefaultTemplateFromGridColumns)
{
    auto lines = goodsLines(4);
    DataSetSource source(*lines);
    // The sixth value says whether the column is printed; the seventh, off when left out, whether
    // it is summed. Quantity adds up to 1 + 2 + 3 + 4 = 10 and Amount to 10.25 * 10 = 102.50.
    std::vector<ReportColumn> columns = {
        {QStringLiteral("Goods"), QStringLiteral("商品名称"), 150, false, {}, true},
        {QStringLiteral("Price"), QStringLiteral("单价"), 80, true, QStringLiteral("0.00"), false},
        {QStringLiteral("Quantity"), QStringLiteral("数量"), 80, true, {}, true, true},
        {QStringLiteral("Amount"), QStringLiteral("金额"), 100, true, QStringLiteral("#,##0.00"), true, true},
        {QStringLiteral("BillDate"), QStringLiteral("日期"), 100, false, {}, true},
    };
    ReportTemplate layout = makeDefaultTemplate(columns);
    EXPECT_FALSE(layout.page.landscape);
    const PreparedReport prepared = PreparedReport::prepare(layout, &source, {}, QStringLiteral("商品明细"));
    ASSERT_EQ(prepared.pageCount(), 1);
    // A list is searched by whole entries, so 10 must stand as an item of its own: an amount that
    // merely contains the digits does not satisfy it.
    QStringList texts;
    for (const PlacedText& item : prepared.page(0).items)
        texts << item.text;
    for (const char* expected : {"商品明细", "商品名称", "数量", "金额", "日期", "商品4号", "2026-03-05", "102.50",
                                 "合计", "10", "第1页 共1页"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(texts.contains(QStringLiteral("单价"))) << "hidden columns are not printed";

    // A grid wider than the portrait paper turns the page.
    columns.resize(3);
    // Goods, the hidden Price and Quantity remain; the ten new columns bring the visible widths to
    // 150 + 80 + 10 * 120 = 1430.
    for (int i = 0; i < 10; ++i)
        columns.push_back({QStringLiteral("Amount"), QStringLiteral("列%1").arg(i), 120, true, {}, true});
    const ReportTemplate wide = makeDefaultTemplate(columns);
    EXPECT_TRUE(wide.page.landscape);
    // Finds how far right the row's boxes reach. Their x counts from the left margin, so the limit
    // is the paper's width less both margins.
    double right = 0;
    for (const TextObject& o : wide.band(BandType::MasterData)->objects)
        right = std::max(right, o.x + o.width);
    EXPECT_LE(right, wide.page.layoutWidth() - wide.page.marginLeft - wide.page.marginRight + 1e-6);
}

TEST(ReportPrint, TemplateBytesRoundTripAndBadBytesAreRefused)
{
    ReportTemplate t = goodsTemplate();
    t.page.landscape = true;
    t.page.width = 241;
    t.page.height = 140;
    // The reference points into t, so these settings change the template that is compared as a
    // whole. The frame's sides alternate so that two neighbours swapped on the way would show.
    TextObject& o = t.band(BandType::MasterData)->objects[0];
    o.font = FontStyle{QStringLiteral("Noto Sans CJK SC"), 12.5, true, true, true};
    o.frame = Frame{true, false, true, false, 0.5};
    o.vAlign = VAlign::Bottom;
    o.hAlign = HAlign::Center;
    o.wordWrap = true;
    EXPECT_EQ(ReportTemplate::fromBytes(t.toBytes()), t);

    Report report;
    EXPECT_THROW(report.load("FRF\x02\x00garbage"), ReportError);
    // Well-formed JSON is refused as well when a band has an unknown type, so the check reaches
    // into the contents.
    EXPECT_THROW(report.load(R"({"format":"korvex-report","version":1,"bands":[{"type":"Nope"}]})"), ReportError);
    report.load(QByteArray());   // a new template row has no bytes yet
    EXPECT_TRUE(report.layout().bands.empty());
}

// The mask replaces the price in each row, and the sum must not give the hidden figure away
// either: it prints 0, not 10.25 + 10.25 = 20.5.
TEST(ReportPrint, MaskedFieldsPrintTheirMask)
{
    auto lines = goodsLines(2);
    lines->field(2).setDisplayFormat(QStringLiteral("******"));   // price hidden from this operator
    DataSetSource source(*lines);
    ReportTemplate t;
    t.ensureBand(BandType::MasterData).objects.push_back(report_test::text(QStringLiteral("[Goods] [Price]"), 0, 80));
    t.ensureBand(BandType::Summary).objects.push_back(report_test::text(QStringLiteral("[SUM(Price)]"), 0, 80));
    const QString page = PreparedReport::prepare(t, &source, {}, {}).pageText(0);
    EXPECT_EQ(page, QStringLiteral("商品1号 ******\n商品2号 ******\n0"));
}

// Without a printer, printDirect has to return false rather than throw. A default printer skips
// the test, which would otherwise print a page.
TEST(ReportPrint, DirectPrintingWithoutAPrinterSaysSo)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    Report report;
    report.setLayout(goodsTemplate());
    EXPECT_FALSE(report.printDirect());
}

TEST(ReportPrint, TextTooLongForItsBoxIsNotCutMidText)
{
    // A date-time in a box narrower than it, printed at 10 dots per
    // millimetre: the text ends in an ellipsis (or is set smaller) before the
    // edge of its room, instead of a digit cut in half at that edge.
    ReportTemplate layout;
    Band& title = layout.ensureBand(BandType::Title);
    title.height = 10;
    TextObject narrow = report_test::text(QStringLiteral("2024-02-01 08:30:00"), 0, 20);
    narrow.font.pointSize = 10;
    title.objects.push_back(narrow);
    const ReportVariables variables;
    const PreparedReport prepared = PreparedReport::prepare(layout, nullptr, variables, QString());
    constexpr double dotsPerMm = 10;
    QImage page(int(layout.page.width * dotsPerMm), int(40 * dotsPerMm), QImage::Format_RGB32);
    // Point sizes become dots through the image's resolution, which must match dotsPerMm: 10 dots
    // per mm are 10000 per metre, so 10 points, about 3.53 mm, come to about 35 dots.
    page.setDotsPerMeterX(int(dotsPerMm * 1000));
    page.setDotsPerMeterY(int(dotsPerMm * 1000));
    page.fill(Qt::white);
    {
        // The painter has its own scope so that it has finished with the image before pixels are
        // read.
        QPainter painter(&page);
        prepared.paintPage(painter, 0, dotsPerMm, dotsPerMm);
    }
    const PlacedText& placed = prepared.page(0).items.at(0);
    const QRect box(int(placed.rect.x() * dotsPerMm), int(placed.rect.y() * dotsPerMm),
                    int(placed.rect.width() * dotsPerMm), int(placed.rect.height() * dotsPerMm));
    // Columns are scanned from left to right and each dark pixel overwrites the mark, so what
    // remains is the rightmost ink. An empty box leaves -1, which fails the check below.
    int rightmostInk = -1;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (qGray(page.pixel(x, y)) < 128)
                rightmostInk = x;
    ASSERT_GT(rightmostInk, box.left()) << "the text is printed";
    // For a box 200 dots wide, QRect::right() is left + 199; less 5 dots of padding the text's
    // room ends at left + 194, and the ink must stop before left + 193.
    const int textRight = box.right() - int(0.5 * dotsPerMm);   // the padding inside the box
    EXPECT_LT(rightmostInk, textRight - 1) << "the ink ends before the text's room does, no glyph cut at its edge";
}

TEST(ReportPrint, AFigureTooLongForItsBoxIsSetSmallerNeverCutShort)
{
    // A total in a cell narrower than it, as a wage sheet's total cells are:
    // the figure prints whole, however small; a word still ends in an
    // ellipsis once set a fifth smaller.
    const struct {
        const char* text;
        // Set for figures, which must keep every character; a sign, thousands separators, a
        // currency mark or a percent sign do not make the text a word.
        bool whole;
    } cases[] = {{"10662.10", true}, {"-1,010,101.90", true}, {"¥10101.90", true}, {"12.5%", true},
                 {"应发合计应发合计应发合计", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ReportTemplate layout;
        Band& title = layout.ensureBand(BandType::Title);
        title.height = 10;
        TextObject narrow = report_test::text(QString::fromUtf8(c.text), 0, 10);
        narrow.font.pointSize = 12;
        title.objects.push_back(narrow);
        const PreparedReport prepared = PreparedReport::prepare(layout, nullptr, ReportVariables(), QString());
        constexpr double dotsPerMm = 10;
        QImage page(int(layout.page.width * dotsPerMm), int(40 * dotsPerMm), QImage::Format_RGB32);
        page.setDotsPerMeterX(int(dotsPerMm * 1000));
        page.setDotsPerMeterY(int(dotsPerMm * 1000));
        page.fill(Qt::white);
        // paintPage records the text it drew and the font it settled on, so the outcome can be
        // checked without looking at pixels.
        std::vector<print::DrawnText> drawn;
        {
            QPainter painter(&page);
            prepared.paintPage(painter, 0, dotsPerMm, dotsPerMm, &drawn);
        }
        ASSERT_EQ(drawn.size(), 1u);
        if (c.whole) {
            EXPECT_EQ(drawn[0].text, QString::fromUtf8(c.text));
            // Measured against the same image so that the font has the resolution it was drawn at.
            // The 10 mm box loses 0.5 mm of padding on each side, which leaves 9 mm or 90 dots.
            EXPECT_LE(QFontMetricsF(drawn[0].font, &page).horizontalAdvance(drawn[0].text), (10 - 1) * dotsPerMm)
                << "it fits inside its padding";
        } else {
            EXPECT_TRUE(drawn[0].text.endsWith(QChar(0x2026)));
        }
    }
}

// A PDF written from the preview reads back as the text it shows: numbers,
// codes and sizes in the CJK fonts the templates use, in either weight.
TEST(ReportPrint, APdfsTextIsTheTextItShows)
{
    if (!report_test::pdfToTextAvailable())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    const QStringList shown = {QStringLiteral("XS20261215-0001"), QStringLiteral("螺丝M6"), QStringLiteral("600x400"),
                               QStringLiteral("6000 + 120 = 6120.00")};
    for (const char* family : {"Noto Sans CJK SC", "Noto Serif CJK SC"}) {
        for (const bool bold : {false, true}) {
            SCOPED_TRACE(std::string(family) + (bold ? " bold" : ""));
            ReportTemplate t;
            Band& title = t.ensureBand(BandType::Title);
            title.height = 30;
            double y = 0;
            for (const QString& line : shown) {
                TextObject o = report_test::text(line, 0, 150);
                o.y = y;
                y += 7;
                o.font.family = QString::fromUtf8(family);
                o.font.bold = bold;
                o.name = t.newObjectName();
                title.objects.push_back(o);
            }
            auto lines = goodsLines(0);
            DataSetSource source(*lines);
            Report report;
            report.setLayout(t);
            report.setDataSource(&source);
            const QString pdf = dir.filePath(QStringLiteral("order.pdf"));
            ReportPreview(report.prepare(), QStringLiteral("销售订单")).saveAsPdf(pdf);
            const QString text = report_test::pdfText(pdf);
            // The search uses the texts unfolded, unlike the first test, because the exact
            // characters are the point: a look-alike code point in their place must fail.
            for (const QString& line : shown)
                EXPECT_TRUE(text.contains(line)) << line.toStdString() << " missing from:\n" << text.toStdString();
        }
    }
}
