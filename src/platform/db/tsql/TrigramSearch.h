#pragma once
// Contains-searches through a trigram index.
//
// A text column a table's search index covers (see SearchIndex.h) is found by
// `col LIKE :Param` through the index: the translator writes the condition in
// two forms, one that narrows the rows to those the index finds and checks
// them with the layer's own LIKE, and the plain LIKE, and marks them so that
// the connection picks one when it runs the statement, by the parameter's
// value. The index serves a contains pattern ('%text%') whose text has three
// characters or more and holds no wildcard (a typed % or _ written [%], [_]
// is a character), and none of whose characters the server's case-insensitive
// comparison takes for a character the index folds apart. The index then
// finds every row the LIKE finds (and maybe more, which the LIKE drops), so
// that the rows are exactly those of the plain LIKE. Any other value (shorter
// text, wildcards, NULL, a number) runs the plain LIKE.
//
// The forms in the SQLite text (several parameters separated by commas):
//   /*search:Name*/<indexed form>/*plain*/<plain form>/*end*/

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Value;
}

namespace db::tsql {

// The FTS5 query (a phrase of the pattern's text) under which a trigram index
// with SQLite's case folding finds every text the T-SQL LIKE pattern matches;
// none when the index cannot serve the pattern.
std::optional<QString> trigramPhrase(const QString& pattern);
// The same for a bound value: none unless it is text.
std::optional<QString> trigramPhrase(const Value& value);
// The FTS5 query that finds, in one search of the index, every row where a
// column holds its pattern's text: the columns searched for the same text
// share one phrase ({"Code" "Name"}: "G1"), others are ORed. None when a
// pattern has no phrase.
struct ColumnPattern {
    QString column;    // the index's column, unquoted
    QString pattern;
};
std::optional<QString> trigramQuery(const std::vector<ColumnPattern>& searched);
// Builds the table of characters the index folds as the collation does (once
// a process, a few hundred microseconds), so that the first search typed does
// not wait for it.
void prepareTrigramFolding();

// `column LIKE :parameter` in both forms, marked. `rowid` is the row's rowid
// as the statement names it (a.rowid), `index` the index table and
// `indexColumn` its column.
QString searchCondition(const QString& column, const QString& parameter, const QString& rowid, const QString& index,
                        const QString& indexColumn);
// `column1 LIKE :p1 OR column2 LIKE :p2 ...` over columns of one index, in
// both forms, marked with every parameter: the indexed form searches the
// index once for the rows any of them may find, then checks them with the
// ORed LIKEs, and serves only when every parameter's value allows.
// `indexTable` is the index table's name alone (its own column in MATCH).
struct SearchTerm {
    QString column;        // as the statement names it (a.[Code])
    QString parameter;
    QString indexColumn;   // the index's column, unquoted
};
QString searchCondition(const std::vector<SearchTerm>& terms, const QString& rowid, const QString& index,
                        const QString& indexTable);
// The same on PostgreSQL, whose trigram index (pg_trgm's GIN) covers the
// column's text in the default collation, lower-cased: the indexed form
// narrows the rows by a LIKE of that text, which the index serves (each
// [class] of the pattern any character), and checks them as the plain form
// does (tsql_like, T-SQL's LIKE).
QString postgresSearchCondition(const std::vector<SearchTerm>& terms);

// Whether SQLite text holds marked forms.
bool hasSearchForms(const std::string& sql);
// The text with each marked pair of forms replaced by the indexed form where
// `indexed(parameter)` says the parameter's value can use the index, else by
// the plain form (a form of several parameters is indexed when each is).
std::string chooseSearchForms(const std::string& sql, const std::function<bool(const QString& parameter)>& indexed);

} // namespace db::tsql
