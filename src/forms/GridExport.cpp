#include "forms/GridExport.h"

#include "common/SpreadsheetExport.h"
#include "platform/ui/DataGrid.h"

namespace forms {

bool ExportGridToXls(const ui::DataGrid& grid, const QString& fileName)
{
    common::GridContent content;
    content.dataSet = grid.dataSet();
    for (const ui::GridColumn& column : grid.columnsInViewOrder())
        content.columns.push_back({column.fieldName, column.title, column.visible});
    return common::ExportGridToXls(content, fileName);
}

} // namespace forms
