// Barcode objects of print templates: what the engine draws is read back by
// a barcode reader as the data printed.

#include "platform/print/Barcode.h"
#include "platform/print/PreparedReport.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportExpression.h"
#include "ReportFixture.h"
#include "support/BarcodeReader.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace print;

namespace {

// The template's master band holds one barcode object over the field Code;
// each row of codes is printed and the page rendered at 8 dots per mm.
QImage printCodes(const QString& symbology, const QStringList& codes)
{
    // Local fields need no database. Each code is appended and posted as its own row, so the
    // master band is printed once per code.
    db::DataSet rows;
    rows.addLocalField(QStringLiteral("Code"), db::FieldType::String, 40);
    rows.open();
    for (const QString& code : codes) {
        rows.append();
        rows.field(0).setAsString(code);
        rows.post();
    }
    rows.updateBatch();
    ReportTemplate layout;
    Band& data = layout.ensureBand(BandType::MasterData);
    data.height = 22;
    TextObject bars = report_test::text(QStringLiteral("[Code]"), 0, 60);
    bars.height = 18;
    bars.barcode = symbology;
    data.objects.push_back(bars);
    // Going through bytes means the page is drawn from what a stored template keeps; a barcode
    // setting lost in storing would show up as a failed read.
    layout = ReportTemplate::fromBytes(layout.toBytes());   // the object survives storing
    const DataSetSource source(rows);
    const ReportVariables variables;
    const PreparedReport prepared = PreparedReport::prepare(layout, &source, variables, QString());
    constexpr double dotsPerMm = 8;
    QImage page(int(layout.page.width * dotsPerMm), int(layout.page.height * dotsPerMm), QImage::Format_RGB32);
    // A new QImage has undefined pixels. Without the white fill the reader and the ink count would
    // see noise.
    page.fill(Qt::white);
    QPainter painter(&page);
    prepared.paintPage(painter, 0, dotsPerMm, dotsPerMm);
    return page;
}

} // namespace

TEST(Barcode, PrintedBarcodesReadBackAsTheirData)
{
    // read is what the barcode reader reports: the symbology it recognised, a colon, then the
    // data.
    struct Case {
        QString symbology, data, read;
    };
    // The EAN-13 check digit weighs the twelve digits 1, 3, 1, 3 and so on: 26 + 3 * 34 = 128 for
    // 690123456789, and 2 brings that to 130, the next multiple of ten. Data with and without the
    // digit must therefore print the same bars.
    const std::vector<Case> cases = {
        {Code128, QStringLiteral("A-1002/x"), QStringLiteral("CODE-128:A-1002/x")},
        {Code128, QStringLiteral("6901234567892"), QStringLiteral("CODE-128:6901234567892")},
        {Ean13, QStringLiteral("6901234567892"), QStringLiteral("EAN-13:6901234567892")},
        {Ean13, QStringLiteral("690123456789"), QStringLiteral("EAN-13:6901234567892")},   // check digit added
    };
    for (const Case& c : cases) {
        const QImage page = printCodes(c.symbology, {c.data});
        // Comparing the whole list also fails when a second barcode is found or the symbology is
        // wrong. The crop keeps the top 300 dots, 37.5 mm of the page.
        EXPECT_EQ(testing_support::readBarcodes(page.copy(0, 0, page.width(), 300)), QStringList{c.read})
            << c.symbology.toStdString() << " " << c.data.toStdString();
    }
}

TEST(Barcode, DataASymbologyCannotHoldIsPrintedAsText)
{
    // The same twelve digits need 2 at the end, so 0 has to be refused and not silently corrected.
    EXPECT_FALSE(EncodeBarcode(Ean13, QStringLiteral("6901234567890")).ok()) << "wrong check digit";
    EXPECT_FALSE(EncodeBarcode(Ean13, QStringLiteral("ABC")).ok());
    EXPECT_FALSE(EncodeBarcode(QStringLiteral("QR"), QStringLiteral("1")).ok());
    const QImage page = printCodes(Ean13, {QStringLiteral("ABC")});
    EXPECT_TRUE(testing_support::readBarcodes(page).isEmpty());
    // An unreadable page could also be a blank one, so dark pixels are counted as well. The 480
    // columns match the object's 60 mm at 8 dots per mm, and the 160 rows are 20 mm.
    int ink = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 480; ++x)
            ink += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(ink, 0) << "the text is shown instead";
}
