#pragma once
// The template a window prints before anyone has designed one: the report
// title (a document's header below it), a header of the grid's visible column
// titles, one line per row and a closing line with the sums of the summed
// columns (a document's total in Chinese capitals below it), plus page numbers.

#include "platform/print/ReportTemplate.h"

#include <QString>
#include <vector>

namespace print {

// One grid column as the default template prints it.
struct ReportColumn {
    QString fieldName;
    QString title;
    int widthPixels = 90;       // as the grid shows it
    bool numeric = false;       // aligned right
    QString numberFormat;       // the field's display format ("0.###", "******"); empty: the general form
    bool visible = true;
    bool sum = false;           // summed on the closing line
};

// What a document prints above and below its rows: the header's captions
// with the variables holding their values (three to a row under the title),
// and the summed column whose total is written again in Chinese capitals.
struct ReportHeaderField {
    QString caption;
    QString variable;
};
struct DocumentParts {
    std::vector<ReportHeaderField> header;
    QString capitalsOf;
};

// Wide grids turn the page to landscape, and columns are narrowed to fit the
// paper when even that is not enough.
ReportTemplate makeDefaultTemplate(const std::vector<ReportColumn>& columns, const DocumentParts& document = {});

} // namespace print
