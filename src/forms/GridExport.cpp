/*
 * Gathers a grid's data set, columns and footer texts for the common spreadsheet export, and
 * completes chosen file names.
 */
#include "forms/GridExport.h"

#include "common/SpreadsheetExport.h"
#include "platform/ui/DataGrid.h"

#include <QFileInfo>

namespace forms {

bool ExportGridToXls(const ui::DataGrid& grid, const QString& fileName, const QString& rowKeyField)
{
    common::GridContent content;
    content.dataSet = grid.dataSet();
    content.rowKeyField = rowKeyField;
    for (const ui::GridColumn& column : grid.columnsInViewOrder()) {
        content.columns.push_back({column.fieldName, column.title, column.visible});
        // Pushed beside its column, so footer[i] belongs to columns[i].
        if (grid.isFooterVisible())
            content.footer.push_back(grid.footerText(grid.columnOfField(column.fieldName)));
    }
    return common::ExportGridToXls(content, fileName);
}

QString ExportFileName(const QString& chosen)
{
    // Thus report becomes report.xls, while report.csv is kept.
    return QFileInfo(chosen).suffix().isEmpty() ? chosen + QStringLiteral(".xls") : chosen;
}

} // namespace forms
