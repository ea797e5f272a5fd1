#pragma once
// One column of a data grid: which field it shows and how.

#include <QString>
#include <QStringList>
#include <Qt>

namespace ui {

inline constexpr int DefaultColumnWidth = 90;

struct GridColumn {
    QString fieldName;
    QString title;
    int width = DefaultColumnWidth;              // 0 or less: the grid's default for the field's type
    bool readOnly = false;
    bool visible = true;
    int tag = 0;                                  // SerialNo of the column's metadata row
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    Qt::Alignment cellAlignment = {};             // none: by the field's type (numbers right, ticks centred)
    bool titleButton = true;                      // a title click marks the column for sorting
    bool ellipsisButton = false;                  // the cell editor shows a "…" button
    QStringList pickList;                         // the cell editor offers these texts
    bool footerSum = false;                       // the footer shows the column's sum, written as its cells are
    bool footerCaption = false;                   // the footer shows "合计" centred here, and no sum
    QString footerFixed;                          // not null: the footer shows this text, and no sum

    // A column of the width given, or of the default width when it is 0 or less.
    static int widthOrDefault(int width) { return width > 0 ? width : DefaultColumnWidth; }

    // A fixed column of a dialog's grid: no sorting by its title.
    static GridColumn fixed(const QString& fieldName, const QString& title, int width, bool readOnly)
    {
        GridColumn c;
        c.fieldName = fieldName;
        c.title = title;
        c.width = width;
        c.readOnly = readOnly;
        c.titleButton = false;
        return c;
    }
};

} // namespace ui
