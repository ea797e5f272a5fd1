#pragma once
// A template laid out over the rows of a data source: pages of placed texts,
// ready to be painted on a printer, a PDF file or a preview.

#include "platform/print/PdfText.h"
#include "platform/print/ReportTemplate.h"

#include <QDateTime>
#include <QRectF>
#include <vector>

class QPainter;

namespace print {

class ReportDataSource;
class ReportVariables;

struct PlacedText {
    QRectF rect;        // millimetres from the paper's top-left corner
    QString text;
    TextObject style;   // font, alignment, frame of the object it came from
};

struct PreparedPage {
    std::vector<PlacedText> items;
};

class PreparedReport {
public:
    // Lays out the pages and works out every text; throws ReportError when an
    // expression cannot be worked out.
    static PreparedReport prepare(const ReportTemplate& layout, const ReportDataSource* source,
                                  const ReportVariables& variables, const QString& title,
                                  const QDateTime& printedAt = QDateTime::currentDateTime());

    const PageSetup& pageSetup() const { return page_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    const PreparedPage& page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
    // Every text of the page, one per line (for finding text).
    QString pageText(int index) const;

    // Paints a page with the paper's top-left corner at the painter's origin;
    // dotsPerMm converts millimetres to the painter's units. Each text drawn
    // is added to `drawn` with its font, where given.
    void paintPage(QPainter& painter, int index, double dotsPerMmX, double dotsPerMmY,
                   std::vector<DrawnText>* drawn = nullptr) const;

private:
    PageSetup page_;
    std::vector<PreparedPage> pages_;
};

} // namespace print
