#pragma once
// The SELECT templates of lists, pickers, documents and reports (XTSqlData)
// and their grid columns (XTSqlField), found by the template key DataNo.
// The readers catch database errors themselves and show them.

#include <QString>
#include <optional>

namespace db {
class Connection;
class DataSet;
}

namespace common {

// The template's DataSql. No row: the error box "该模块没有SQL语句！";
// database error: "存取数据库错误！"; a text that is not one SELECT reading
// the account's own tables (IsReadingTemplate): "该模块的SQL语句不是一条查询
// 本账套数据的语句，不能执行！". Each gives nullopt, so the caller's own text
// stays as it was and the template runs nowhere.
std::optional<QString> GetModuleSql(db::Connection& connection, const QString& dataNo);

// Whether a template's text is one SELECT that only reads the account's own
// tables and the session's temp tables (db::isOneReadingSelect), its "%s"
// conditions filled with " 1=1 " as a window fills them. An empty text (a
// group row's) is not.
bool IsReadingTemplate(db::Connection& connection, const QString& sql);

// Opens the template's column rows, in SerialNo order, into the caller's data
// set on the connection, editable in one batch. No rows: the box
// "该模块没有SQL语句！" (the data set stays open and empty); database error:
// "存取数据库错误！".
void OpenModuleFields(db::Connection& connection, const QString& dataNo, db::DataSet& dataSet);

// The template with its "%s" replaced by the condition (the first "%s"
// only; a "%" in the condition stays as it is).
QString FormatTemplate(const QString& sql, const QString& condition);

// SqFieldName of the first column row carrying KeyFlag; empty with the box
// "该模块的SQL语句没有设置主键！" when none does.
QString GetModuleKeyField(db::Connection& connection, const QString& dataNo);

// The first table of the statement's top-level FROM, in lower case
// ("select a.* from JBGoods a" -> "jbgoods"). Names inside sub-selects,
// quotes and column names such as FromStoreNo do not count. Empty when the
// statement has no FROM.
QString TableFromSql(const QString& sql);

} // namespace common
