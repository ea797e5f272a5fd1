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

// Where the rows' field names come from: the program's own rows (a panel's
// fields, the advanced-query fields), which may name an expression such as
// DateDiff(...), or the fields of a user-defined report, which must be
// column names (IsColumnName).
enum class FieldNames { Program, Typed };

// Converts every row of the data set, first to last. The cursor is left on
// the last row. A row's FieldsName goes into the text as it stands when it
// is one expression that only reads (db::isOneReadingExpression); with
// FieldNames::Typed it must be a column name. Else db::Error naming the
// field (FieldNameRefusal) is thrown, and nothing is built. The condition
// built is checked as one expression as a whole. Values go between single quotes with their
// quotes doubled. A number is written bare when it is a plain number and
// quoted otherwise. Keys (DataType 5 and 6) are text and always compared
// quoted: a bare 001 would be compared as the number 1.
FilterWhere BuildFilterWhere(db::DataSet& rows, FieldNames names = FieldNames::Program);

// The refusal of a stored field name (caption, name) that is no reading
// expression: what the list's query and the field editor say.
QString FieldNameRefusal(const QString& caption, const QString& name);

// A column name as a condition may name it: one to four parts joined by
// points (a.GoodsName, dbo.JBGoods.GoodsCode), each of letters, digits and
// '_', or such a part in brackets ([商品编号]). Nothing else (no blank,
// quote, operator, bracket inside a name) is a column name.
bool IsColumnName(const QString& name);

// Without a point: the text is an integer above -99999999. With a point: both
// trimmed parts around the first point are.
bool IsNumericText(const QString& text);
// The text is a date in the process date format "yyyy-MM-dd".
bool IsDateText(const QString& text);

} // namespace common
