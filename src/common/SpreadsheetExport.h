#pragma once
// Writing a grid or a data set to a worksheet file (.xls).

#include <QString>
#include <vector>

namespace db { class DataSet; }

namespace common {

// One column of a grid export, as the grid shows it (forms::ExportGridToXls
// takes them from a ui::DataGrid).
struct ExportColumn {
    QString fieldName;   // the data set field it shows
    QString title;       // its caption
    bool visible = true;
};

// What a grid shows: its columns in shown order over a data set.
struct GridContent {
    std::vector<ExportColumn> columns;
    db::DataSet* dataSet = nullptr;
};

// Writes the grid's visible columns (a title row, then every row of the data
// set, not only the selected ones). An empty data set gives the message
// "没有可导出的数据" and false; any other failure gives false without a message.
bool ExportGridToXls(const GridContent& grid, const QString& fileName);

// Writes every field of every row of the data set; with titles, a first row of
// field titles. The data set's current row is kept. File errors throw.
void ExportDataSetToXls(const QString& fileName, bool withTitles, db::DataSet& dataSet);

} // namespace common
