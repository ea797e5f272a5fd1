#pragma once
// The check of every report row of the modules' tables of reports: its
// template exists, its drill-down opens a report of some module's table or a
// window of the form catalogue, its footer, drill-key and chart columns are
// columns of its template, and its panel names its operators and pickers by
// words. The first broken row is a SourceError at its line, naming the report.

#include "AccountSource.h"

namespace dbbuild {

// `root` holds src/ (the form catalogue src/forms/registry/FormCatalogue.table).
void checkReports(const AccountSource& source, const QString& root);

} // namespace dbbuild
