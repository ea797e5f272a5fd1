/*
 * Turns a report template into finished pages in two passes and then draws them. Paginator first
 * decides which band goes on which page, at what height and for which rows;
 * PreparedReport::prepare then works out the texts, because a text may show the page total, known
 * once the plan is complete. paintPage works from the stored texts, scaling their millimetres to
 * the painter's units, and needs neither the template nor the data source again.
 */
#include "platform/print/PreparedReport.h"

#include "platform/print/Barcode.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportExpression.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace print {

namespace {

// One band put on a page, before its texts are worked out.
struct Placement {
    // Points into the template's own bands, so a plan must not outlive the template it was made
    // from.
    const Band* band = nullptr;
    double y = 0;
    // -1 when the report has no row to show in this band.
    int row = -1;
    // Half-open range of rows for sums: 20 and 40 mean rows 20 to 39, and equal ends mean no rows.
    int sumFirst = 0, sumEnd = 0;
};

struct PagePlan {
    std::vector<Placement> placements;
};

// Fills one page from the top down. startPage and endPage must alternate around whatever is
// placed, as endPage moves the current page into the list. run() moves that list out at the end,
// so a Paginator serves for a single run.
class Paginator {
public:
    Paginator(const ReportTemplate& layout, int rowCount) : layout_(layout), rows_(rowCount)
    {
        top_ = layout.page.marginTop;
        const Band* footer = layout.band(BandType::PageFooter);
        // The footer's height comes off the room for the body. On a 297 mm page with a 10 mm
        // bottom margin and a 7 mm footer the body ends at 280, which is also where endPage puts
        // the footer.
        bottom_ = layout.page.layoutHeight() - layout.page.marginBottom - (footer ? footer->height : 0);
    }

    std::vector<PagePlan> run()
    {
        const Band* data = layout_.band(BandType::MasterData);
        const Band* summary = layout_.band(BandType::Summary);
        startPage(true);
        if (data) {
            for (int r = 0; r < rows_; ++r) {
                // Tested before the row is counted to the page: newPage closes the old page with
                // the row range it has so far, then resets the range for the new one.
                if (!fits(data->height))
                    newPage();
                if (pageFirstRow_ < 0)
                    pageFirstRow_ = r;
                pageEndRow_ = r + 1;
                place(data, r, 0, rows_);
            }
        }
        if (summary) {
            if (!fits(summary->height))
                newPage();
            // The summary stands on the last row and sums the whole report; without rows that is
            // row -1 and an empty range.
            place(summary, rows_ - 1, 0, rows_);
        }
        endPage();
        return std::move(pages_);
    }

private:
    // A band always goes on a page that holds nothing but headers yet, even
    // when it is taller than the page.
    bool fits(double height) const { return y_ + height <= bottom_ + 1e-9 || !bodyPlaced_; }

    void place(const Band* band, int row, int sumFirst, int sumEnd)
    {
        current_.placements.push_back({band, y_, row, sumFirst, sumEnd});
        y_ += band->height;
        // Set here but not in placeHeader, so headers do not count as content. A row taller than
        // the page therefore goes below the headers instead of asking for a new page again.
        bodyPlaced_ = true;
    }

    void placeHeader(BandType type, int row)
    {
        if (const Band* b = layout_.band(type)) {
            current_.placements.push_back({b, y_, row, 0, rows_});
            y_ += b->height;
        }
    }

    void startPage(bool first)
    {
        current_ = {};
        y_ = top_;
        bodyPlaced_ = false;
        pageFirstRow_ = -1;
        pageEndRow_ = -1;
        // Headers show the row about to be printed: after rows 0 to 19 that is row 20. On a page
        // started for the summary alone the next row would lie past the end, so it is held at the
        // last one.
        const int row = rows_ > 0 ? std::min(nextRow(), rows_ - 1) : -1;
        if (first) {
            if (const Band* title = layout_.band(BandType::Title)) {
                current_.placements.push_back({title, y_, row, 0, rows_});
                y_ += title->height;
            }
        }
        placeHeader(BandType::PageHeader, row);
        placeHeader(BandType::ColumnHeader, row);
    }

    int nextRow() const { return lastRowPlaced_ + 1; }

    void endPage()
    {
        if (const Band* footer = layout_.band(BandType::PageFooter)) {
            // The footer sums the rows of its own page: with rows 20 to 39 on it, first is 20, end
            // is 40 and row is 39. On a page without data rows the range is empty and the row is
            // the report's last, or -1 when there is none.
            const int first = pageFirstRow_ < 0 ? 0 : pageFirstRow_;
            const int end = pageEndRow_ < 0 ? 0 : pageEndRow_;
            const int row = end > 0 ? end - 1 : (rows_ > 0 ? rows_ - 1 : -1);
            current_.placements.push_back({footer, bottom_, row, first, end});
        }
        // A page that took no data row leaves the count where it was, so the next header does not
        // fall back to row 0.
        if (pageEndRow_ > 0)
            lastRowPlaced_ = pageEndRow_ - 1;
        pages_.push_back(std::move(current_));
    }

    void newPage()
    {
        endPage();
        startPage(false);
    }

    const ReportTemplate& layout_;
    const int rows_;
    double top_ = 0, bottom_ = 0, y_ = 0;
    bool bodyPlaced_ = false;
    int pageFirstRow_ = -1, pageEndRow_ = -1, lastRowPlaced_ = -1;
    PagePlan current_;
    std::vector<PagePlan> pages_;
};

Qt::Alignment alignmentOf(const TextObject& o)
{
    Qt::Alignment a;
    switch (o.hAlign) {
    case HAlign::Left: a |= Qt::AlignLeft; break;
    case HAlign::Center: a |= Qt::AlignHCenter; break;
    case HAlign::Right: a |= Qt::AlignRight; break;
    }
    switch (o.vAlign) {
    case VAlign::Top: a |= Qt::AlignTop; break;
    case VAlign::Center: a |= Qt::AlignVCenter; break;
    case VAlign::Bottom: a |= Qt::AlignBottom; break;
    }
    return a;
}

} // namespace

PreparedReport PreparedReport::prepare(const ReportTemplate& layout, const ReportDataSource* source,
                                       const ReportVariables& variables, const QString& title,
                                       const QDateTime& printedAt)
{
    const int rows = source ? source->rowCount() : 0;
    const std::vector<PagePlan> plans = Paginator(layout, rows).run();

    PreparedReport out;
    out.page_ = layout.page;
    const double left = layout.page.marginLeft;
    ReportContext ctx;
    ctx.source = source;
    ctx.variables = &variables;
    ctx.title = title;
    ctx.printedAt = printedAt;
    ctx.totalPages = static_cast<int>(plans.size());
    for (std::size_t p = 0; p < plans.size(); ++p) {
        PreparedPage page;
        ctx.page = static_cast<int>(p) + 1;
        for (const Placement& placement : plans[p].placements) {
            ctx.row = placement.row;
            ctx.sumFirst = placement.sumFirst;
            ctx.sumEnd = placement.sumEnd;
            for (const TextObject& o : placement.band->objects) {
                PlacedText t;
                // Only the left margin is added here; placement.y already starts from the top
                // margin.
                t.rect = QRectF(left + o.x, placement.y + o.y, o.width, o.height);
                t.text = expandText(o.text, ctx, o.numberFormat);
                t.style = o;
                page.items.push_back(std::move(t));
            }
        }
        out.pages_.push_back(std::move(page));
    }
    return out;
}

// Gives the texts as expanded, before paintPage shrinks or elides them; an empty text leaves an
// empty line.
QString PreparedReport::pageText(int index) const
{
    QStringList lines;
    for (const PlacedText& t : page(index).items)
        lines << t.text;
    return lines.join(QLatin1Char('\n'));
}

namespace {

// A printed figure: an amount or a quantity, with a sign, thousands'
// separators, a currency sign before it or a percent sign after it.
bool isFigure(const QString& text)
{
    // Signs and separators are taken off until a bare number is left to test: ¥1,234.50 becomes
    // 1234.50 and 12% becomes 12.
    QString t = text.trimmed();
    if (t.startsWith(QChar(0xA5)) || t.startsWith(QChar(0xFFE5)) || t.startsWith(QLatin1Char('$')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char('%')))
        t.chop(1);
    t.remove(QLatin1Char(','));
    if (t.isEmpty())
        return false;
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

} // namespace

void PreparedReport::paintPage(QPainter& painter, int index, double dotsPerMmX, double dotsPerMmY,
                               std::vector<DrawnText>* drawn) const
{
    painter.save();
    for (const PlacedText& t : page(index).items) {
        const QRectF r(t.rect.x() * dotsPerMmX, t.rect.y() * dotsPerMmY, t.rect.width() * dotsPerMmX,
                       t.rect.height() * dotsPerMmY);
        const TextObject& o = t.style;
        if (o.frame.any()) {
            QPen pen(Qt::black);
            // A thin frame keeps a width of at least one unit. Frames come before the test for
            // empty text, so empty table cells still get their borders.
            pen.setWidthF(std::max(1.0, o.frame.width * dotsPerMmX));
            painter.setPen(pen);
            if (o.frame.left) painter.drawLine(r.topLeft(), r.bottomLeft());
            if (o.frame.top) painter.drawLine(r.topLeft(), r.topRight());
            if (o.frame.right) painter.drawLine(r.topRight(), r.bottomRight());
            if (o.frame.bottom) painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        if (t.text.isEmpty())
            continue;
        // A barcode the data cannot make is shown as its text.
        if (!o.barcode.isEmpty() && PaintBarcode(painter, r, o.barcode, t.text))
            continue;
        QFont font(o.font.family);
        font.setPointSizeF(o.font.pointSize > 0 ? o.font.pointSize : 10);
        font.setBold(o.font.bold);
        font.setItalic(o.font.italic);
        font.setUnderline(o.font.underline);
        // Each glyph drawn is the one the font's character map gives its
        // character, so a PDF's text map names every one of them: shaping
        // swaps the digits of the CJK fonts for glyphs no character names,
        // and their text was lost.
        font.setStyleStrategy(QFont::PreferNoShaping);
        // Bound to the painter's device, so the point size is measured at that device's resolution
        // and not at the screen's.
        QFont printed(font, painter.device());
        painter.setPen(Qt::black);
        // A little padding inside the frame.
        const double pad = 0.5 * dotsPerMmX;
        const QRectF inner = r.adjusted(pad, 0, -pad, 0);
        int flags = int(alignmentOf(o));
        QString text = t.text;
        if (o.wordWrap) {
            flags |= Qt::TextWordWrap;
        } else {
            // A line too long for its box is set a little smaller; what still
            // does not fit ends in an ellipsis instead of being cut mid-text.
            // A figure is set as small as it takes to fit whole: one cut
            // short reads as another figure.
            const double needed = QFontMetricsF(printed, painter.device()).horizontalAdvance(text);
            if (needed > inner.width() && needed > 0) {
                const bool figure = isFigure(text);
                // With 60 units of room and 80 needed the ratio is 0.75: a 12 point figure goes to
                // 9 points, while other text stops at 0.8, which is 9.6 points, and is then
                // elided.
                printed.setPointSizeF(printed.pointSizeF() * (figure ? inner.width() / needed : std::max(0.8, inner.width() / needed)));
                if (figure) {
                    // Glyph widths do not shrink exactly in step with the point size, so the
                    // figure is measured again and taken down 5% at a time, giving up at about 1
                    // point.
                    while (printed.pointSizeF() > 1
                           && QFontMetricsF(printed, painter.device()).horizontalAdvance(text) > inner.width())
                        printed.setPointSizeF(printed.pointSizeF() * 0.95);
                } else {
                    text = QFontMetricsF(printed, painter.device()).elidedText(text, Qt::ElideRight, inner.width());
                }
            }
        }
        painter.setFont(printed);
        painter.save();
        // Clips to the whole box, so wrapped lines beyond its height are cut off. The inner save
        // and restore keep this clip from the next text.
        painter.setClipRect(r);
        painter.drawText(inner, flags, text);
        painter.restore();
        // Records what was really put on the page: the text with its ellipsis and the font after
        // shrinking. Empty texts and painted barcodes have left the loop before this.
        if (drawn)
            drawn->push_back({printed, text});
    }
    painter.restore();
}

} // namespace print
