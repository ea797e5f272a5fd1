#pragma once
// Writing what a grid shows to a worksheet file: the export buttons of lists,
// documents and document pickers.

#include <QString>

namespace ui { class DataGrid; }

namespace forms {

// The grid's visible columns in their screen order, under their titles, over
// every row of its data set (not only the selected ones) but the blank ones
// (no value in rowKeyField, when given: a document's padding lines), and
// its footer row as shown when it has one. Masked columns are left out. An
// empty grid gives the message "没有可导出的数据" and false; any other failure
// gives false without a message.
bool ExportGridToXls(const ui::DataGrid& grid, const QString& fileName, const QString& rowKeyField = {});

// The file an export writes for the name chosen: ".xls" added when the name
// has no extension of its own.
QString ExportFileName(const QString& chosen);

} // namespace forms
