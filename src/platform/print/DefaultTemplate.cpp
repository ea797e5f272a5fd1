/*
 * Builds a complete printable template from a list of grid columns and optional document parts. It
 * first settles the column widths in millimetres and the page orientation, then creates all bands,
 * then fills them from the title down to the page footer. Heading, value and sum of a column are
 * made in one pass with the same x and width, so the three bands line up. Field names reach the
 * template's expressions through fieldReference.
 */
#include "platform/print/DefaultTemplate.h"

#include <algorithm>

namespace print {

namespace {

constexpr double kMmPerPixel = 25.4 / 96.0;
constexpr double kRowHeight = 6;

TextObject cell(ReportTemplate& t, const QString& text, double x, double width, HAlign align, bool bold = false)
{
    TextObject o;
    o.name = t.newObjectName();
    o.text = text;
    o.x = x;
    o.width = width;
    o.height = kRowHeight;
    o.hAlign = align;
    o.font.pointSize = 9;
    o.font.bold = bold;
    o.frame = Frame{true, true, true, true, 0.2};
    return o;
}

// A field name as an expression: bare when it is a plain name, quoted otherwise.
QString fieldReference(const QString& name)
{
    // A plain name starts with a letter or underscore and goes on with letters, digits or
    // underscores. Others are quoted with inner quotes doubled: unit price becomes "unit price",
    // and an empty name becomes a pair of quotes.
    bool plain = !name.isEmpty() && (name[0].isLetter() || name[0] == QLatin1Char('_'));
    for (QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    return plain ? name : QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

ReportTemplate makeDefaultTemplate(const std::vector<ReportColumn>& columns, const DocumentParts& document)
{
    ReportTemplate t;
    // Runs parallel to widths, one entry per visible column. The pointers refer into the caller's
    // vector, which outlives this call.
    std::vector<const ReportColumn*> shown;
    std::vector<double> widths;
    double total = 0;
    for (const ReportColumn& c : columns) {
        if (!c.visible)
            continue;
        shown.push_back(&c);
        // The default 90 pixels come to about 23.8 mm; very narrow columns are raised to 8 mm.
        widths.push_back(std::max(8.0, c.widthPixels * kMmPerPixel));
        total += widths.back();
    }

    // A function rather than a value, because turning the page to landscape changes the layout
    // width between the calls below.
    auto printable = [&] { return t.page.layoutWidth() - t.page.marginLeft - t.page.marginRight; };
    // A document stays on an upright page while its columns narrowed by a
    // fifth at most fit there, as a printed document usually is.
    const double narrowing = document.header.empty() ? 1.0 : 1.25;
    // With 190 mm printable, a document 230 mm wide stays upright, since 190 * 1.25 is 237.5, and
    // is then scaled by 190 / 230. The same columns without a header turn the page.
    if (total > printable() * narrowing)
        t.page.landscape = true;
    // Measured against the orientation just chosen. Scaling keeps the columns' proportions but may
    // take them below the 8 mm minimum.
    if (total > printable()) {
        const double scale = printable() / total;
        for (double& w : widths)
            w *= scale;
        total = printable();
    }
    // Title, header fields and page number get at least 60 mm even when the columns are narrower;
    // the columns are not widened.
    const double width = std::max(total, 60.0);

    // Every band first: adding a band moves the others.
    for (BandType type : {BandType::Title, BandType::ColumnHeader, BandType::MasterData, BandType::PageFooter,
                          BandType::Summary})
        t.ensureBand(type);
    // This reference and those to the other bands stay usable because no band is added from here
    // on.
    Band& title = *t.band(BandType::Title);
    title.height = 14;
    TextObject caption;
    caption.name = t.newObjectName();
    caption.text = QStringLiteral("[TITLE]");
    caption.width = width;
    caption.height = 10;
    caption.hAlign = HAlign::Center;
    caption.font.pointSize = 16;
    caption.font.bold = true;
    title.objects.push_back(caption);
    constexpr int PerRow = 3;
    constexpr double HeaderRow = 7;
    const double headerWidth = width / PerRow;
    // Fields fill rows from left to right: the fifth one, i = 4, lands in the second column of the
    // second row, at y = 12 + 7 = 19.
    for (std::size_t i = 0; i < document.header.size(); ++i) {
        const ReportHeaderField& field = document.header[i];
        TextObject value;
        value.name = t.newObjectName();
        value.text = field.caption + QStringLiteral("：[") + fieldReference(field.variable) + QLatin1Char(']');
        value.x = double(i % PerRow) * headerWidth;
        value.y = 12 + double(i / PerRow) * HeaderRow;
        value.width = headerWidth;
        value.height = HeaderRow - 1;
        value.font.pointSize = 10;
        title.objects.push_back(value);
    }
    // The count is rounded up to whole rows: four fields need (4 + 2) / 3 = 2 rows, a height of
    // 28, and the last value ends at 25.
    if (!document.header.empty())
        title.height = 14 + double((document.header.size() + PerRow - 1) / PerRow) * HeaderRow;

    Band& header = *t.band(BandType::ColumnHeader);
    header.height = kRowHeight;
    Band& data = *t.band(BandType::MasterData);
    data.height = kRowHeight;
    Band& summary = *t.band(BandType::Summary);
    summary.height = kRowHeight;

    double x = 0;
    bool labelPlaced = false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ReportColumn& c = *shown[i];
        const double w = widths[i];
        const HAlign align = c.numeric ? HAlign::Right : HAlign::Left;
        header.objects.push_back(cell(t, c.title, x, w, HAlign::Center, true));
        TextObject value = cell(t, QLatin1Char('[') + fieldReference(c.fieldName) + QLatin1Char(']'), x, w, align);
        value.numberFormat = c.numberFormat;
        data.objects.push_back(value);
        // The first column without a sum carries the label 合计; later ones get an empty cell so
        // that the frame runs on. When every column is summed there is no label.
        QString sumText;
        if (c.sum)
            sumText = QStringLiteral("[SUM(%1)]").arg(fieldReference(c.fieldName));
        else if (!labelPlaced)
            sumText = QStringLiteral("合计");
        labelPlaced = labelPlaced || !c.sum;
        TextObject sum = cell(t, sumText, x, w, align, true);
        sum.numberFormat = c.numberFormat;
        summary.objects.push_back(sum);
        x += w;
    }

    // The second line of the summary band, one cell as wide as all columns together: x has by now
    // run to their total width.
    if (!document.capitalsOf.isEmpty()) {
        summary.height = 2 * kRowHeight;
        TextObject capitals = cell(t, QStringLiteral("金额大写：[ChangeToCh(SUM(%1))]").arg(fieldReference(document.capitalsOf)),
                                   0, x, HAlign::Left, true);
        capitals.y = kRowHeight;
        summary.objects.push_back(capitals);
    }

    Band& footer = *t.band(BandType::PageFooter);
    footer.height = 8;
    TextObject pages;
    pages.name = t.newObjectName();
    pages.text = QStringLiteral("第[PAGE#]页 共[TOTALPAGES]页");
    pages.width = width;
    pages.height = 6;
    pages.hAlign = HAlign::Center;
    pages.font.pointSize = 9;
    footer.objects.push_back(pages);
    return t;
}

} // namespace print
