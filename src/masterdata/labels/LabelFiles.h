#pragma once
// The labels of a barcode list: every row of the list (GoodsCode, GoodsName,
// Model, BaseUnit, BRefPrice, SRefPrice, BarCode, Num) stands for Num labels
// of its goods.

#include <QString>

namespace db { class DataSet; }

namespace labels {

// Appends to the open data set labels one record per label, the list's rows
// in list order, with Num 1 and the goods code as the bar code when the bar
// code is blank; then sorts them by BarCode. The list's current row is kept.
// Returns the number of labels.
int FillPrintLabels(db::DataSet& list, db::DataSet& labels);

// Writes "Style.txt" (goods codes), "Price.txt" (sale reference prices,
// empty when null) and "BarCode.txt" (bar codes as stored) into the folder,
// Num lines per list row in list order, so that line n of the three files
// belongs to the same label. GBK text, CR LF after every line; existing files
// are replaced. Returns the number of labels; a file that cannot be written
// throws std::runtime_error naming it, and no file is left half written.
int WriteLabelFiles(db::DataSet& list, const QString& folder);

} // namespace labels
