#pragma once
// The advanced-query fields (XTFCondition) of the reports of the modules'
// tables of reports and of the document finders, made from each list's
// template: a field for every column the list's grid shows, captioned as the
// grid captions it, naming the column's expression on the lines the
// condition narrows (framework/reports/TemplateColumns.h), typed by the
// column's values (dates as a period, numbers compared as numbers, the rest
// as text). A total of the lines gets none: a condition on the lines cannot
// name it. A report that hides 高级查询 or runs on parameters gets none; a
// field a module's rows give for the list's caption already stands. Each
// field is run as a condition on the account; one that does not run is a
// SourceError at its report's row or its finder's setup.
//
// A finder's fields are those of its module key, its name: the finder setups
// (framework/finders/FinderSetup.h, `.name = "…", .dataNo = "…"`) are read
// from the modules' sources, and its document list is its master template
// with the condition behind " where ". A finder whose master template is
// chosen when it opens (the template's key followed by a kind) offers the
// fields of every such template, each run on all of them.

#include "AccountSource.h"

namespace db { class Connection; }

namespace dbbuild {

// A finder as its setup in a module's source names it.
struct FinderSource {
    QString name;           // its registry name and module key
    QString dataNo;         // its master template
    QString detailDataNo;   // its line template
    QString file;
    int line = 0;
};

// Every finder setup of the modules' sources (their tests left out), in the
// modules' order; a name given twice with another template is a SourceError.
std::vector<FinderSource> readFinderSetups(const AccountSource& source);

// The rows, keyed from FilterFirstKey on (skipping the keys the modules' rows
// use): the reports' first, then the finders'.
std::vector<Row> advancedQueryRows(const AccountSource& source, db::Connection& account);

inline constexpr qint64 FilterFirstKey = 1111200001;

} // namespace dbbuild
