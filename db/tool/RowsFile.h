#pragma once
// The rows files of the modules (meta and demo rows) in their text form.
//
//   # comment                      (a line starting with '#')
//   == <Table>                     one row, a field per line:
//   Field: value                     '~' is NULL, "..." keeps blanks,
//   Field:                           an empty value is followed by a
//       several lines                multi-line value indented by 4 blanks
//   == rows <Table>                a table of rows:
//   | Field1 | Field2               header line
//   | v1     | v2                   one line per row ('~' NULL, "..." literal)
//   == template <DataNo>           an XTSqlData row and its XTSqlField rows:
//   Name: ..., DataType: ..., ClientUseFlag: 1, DataSql: (multi-line)
//   Columns: (multi-line) "Field | caption | width | flags", flags among
//            key, hidden, edit, fix
//
// A template's DataType is 单据 (no "%s") or one of 基本资料, 资料选择, 报表,
// 自定义报表 (exactly one "%s"); every '%' of its SQL belongs to that "%s";
// exactly one column is the key.

#include <QString>
#include <optional>
#include <vector>

namespace dbbuild {

struct RowField {
    QString name;
    std::optional<QString> value;   // nullopt: NULL
};

struct Row {
    QString table;
    QString file;
    int line = 0;
    std::vector<RowField> fields;
};

struct Template {
    QString dataNo;
    QString dataType;
    QString sql;
    QString file;
    int line = 0;
    int sqlLine = 0;
};

struct RowsFile {
    std::vector<Row> rows;            // in file order; a template gives its XTSqlData row, then its XTSqlField rows
    std::vector<Template> templates;
};

// Throws SourceError naming the file and line of the first fault.
RowsFile parseRowsFile(const QString& fileName, const QString& text);

// True for the template kinds whose SQL holds the condition's "%s".
bool templateTakesCondition(const QString& dataType);
// A report's template with named parameters (":BeginDate") in place of the
// condition (DataType 参数报表); the check runs it with every parameter Null.
bool templateTakesParameters(const QString& dataType);

} // namespace dbbuild
