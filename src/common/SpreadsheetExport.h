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

// What a grid shows: its columns in shown order over a data set, and its
// footer row (one text per column, as shown; none without a footer).
struct GridContent {
    std::vector<ExportColumn> columns;
    db::DataSet* dataSet = nullptr;
    // A row without a value in this field is a blank line the grid keeps
    // for typing (a document's padding): not written. Empty: every row is.
    QString rowKeyField;
    std::vector<QString> footer;
};

// Writes the grid's visible columns but the masked ones (a cost hidden from
// the operator): a title row, then every row of the data set (not only the
// selected ones) but blank ones, then the footer as shown. An empty data set
// gives the message "没有可导出的数据" and false; any other failure gives
// false without a message.
bool ExportGridToXls(const GridContent& grid, const QString& fileName);

// Writes every field of every row of the data set; with titles, a first row of
// field titles. The data set's current row is kept. File errors throw.
void ExportDataSetToXls(const QString& fileName, bool withTitles, db::DataSet& dataSet);

} // namespace common
