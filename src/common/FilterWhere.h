#pragma once
// Filter rows (the shape of XTFilterTemp) turned into a SQL condition and a
// readable explanation, for lists, pickers and reports.

#include <QString>

namespace db { class DataSet; }

namespace common {

struct FilterWhere {
    QString where;    // " and GoodsName like '%螺丝%' and Quantity>10 "
    QString explain;  // "【商品名称 包含 螺丝】 并且【数量 大于 10】 "
};

// Converts every row of the data set, first to last. The cursor is left on
// the last row. Values are quoted with their quotes doubled; a number or key
// compared unquoted is quoted when it is not a plain number.
FilterWhere BuildFilterWhere(db::DataSet& rows);

// Without a point: the text is an integer above -99999999. With a point: both
// trimmed parts around the first point are.
bool IsNumericText(const QString& text);
// The text is a date in the process date format "yyyy-MM-dd".
bool IsDateText(const QString& text);

} // namespace common
