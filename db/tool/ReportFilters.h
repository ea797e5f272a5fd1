#pragma once
// The advanced-query fields (XTFCondition) of the reports of the modules'
// tables of reports, made from each report's template: a field for every
// column the report's grid shows, captioned as the grid captions it, naming
// the column's expression on the lines the condition narrows
// (framework/reports/TemplateColumns.h), typed by the column's values (dates
// as a period, numbers compared as numbers, the rest as text). A total of
// the lines gets none: a condition on the lines cannot name it. A report that
// hides 高级查询 or runs on parameters gets none; a field a module's rows give
// for the report's caption already stands. Each field is run as a condition
// on the account; one that does not run is a SourceError at its report's row.

#include "AccountSource.h"

namespace db { class Connection; }

namespace dbbuild {

// The rows, keyed from FilterFirstKey on (skipping the keys the modules' rows use).
std::vector<Row> reportFilterRows(const AccountSource& source, db::Connection& account);

inline constexpr qint64 FilterFirstKey = 1111200001;

} // namespace dbbuild
