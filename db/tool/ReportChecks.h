#pragma once
// The check of every report row of the modules' tables of reports: its
// template exists, its drill-down opens a report of some module's table or a
// window of the form catalogue, its footer, drill-key and chart columns are
// columns of its template, and its panel names its operators and pickers by
// words. The first broken row is a SourceError at its line, naming the report.

#include "AccountSource.h"

#include "framework/reports/ReportTable.h"

#include <vector>

namespace dbbuild {

// A report row of a module's table of reports, with the table's file.
struct ReportTableRow {
    QString file;
    framework::ReportRow row;
};

// Every module's table of reports, row by row; a row the reader refuses is a
// SourceError at its line.
std::vector<ReportTableRow> readReportTables(const AccountSource& source);

// `root` holds src/ (the form catalogue src/forms/registry/FormCatalogue.table).
void checkReports(const AccountSource& source, const QString& root);

} // namespace dbbuild
