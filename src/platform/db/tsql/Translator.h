#pragma once
// The T-SQL translator: turns the T-SQL text the program writes into a Batch
// of steps for SQLite, and registers on a SQLite handle the collation and the
// functions the translated text calls.
//
// Names of tables as the translator sees them
// ------------------------------------------
// Every table a statement names is given to the Catalog (and written into the
// SQLite text) in one normalised form, decided by schemaForDatabase():
//   "JBGoods", "dbo.JBGoods", "[dbo].[JBGoods]", "<current db>.dbo.JBGoods"
//                                       -> table "JBGoods", schema options.currentSchema
//   "MSDB.dbo.AccountInfo", "msdb..AccountInfo"
//                                       -> table "MSDB.AccountInfo", schema "MSDB"
//   "#T", "tempdb..#T", "tempdb.dbo.#T" -> table "#T", schema "temp"
//   "Other.dbo.X" (another database)    -> table "Other.X", schema "Other"
//                                          (the connection attaches it under that name when
//                                          a statement first names it)
// The Catalog gets the table part exactly as above: a bare name for the
// current database, "#Name" for temp tables, "<schema>.<name>" for any other
// schema. Letter case is as written in the statement; the catalogue compares
// case-insensitively.
//
// Text compares as the server's does (case and trailing blanks ignored) also
// where no column lends the comparison its collation: a comparison of two
// operands neither of which is a plain column (=, <, ..., and the left operand
// of IN and BETWEEN), and named text expressions of a select list, text items
// of GROUP BY and ORDER BY, get COLLATE TSQLCI. A comparison with a plain
// column keeps that column's collation, and so does one with an expression of
// a case-sensitive column (CatalogColumn::caseSensitive), as on the server.
//
// In the SQLite text, a table of the current database is written bare when
// options.currentSchema is empty, else as <currentSchema>.[Name]; MSDB tables
// as MSDB.[Name]; temp tables as temp.[#Name]. Identifiers are bracketed.
//
// SysObjects and SysColumns (with any database prefix, tempdb's too) become
// derived tables over that schema's sqlite_master and pragma_table_info;
// their types, lengths and scales come from the Catalog given to
// registerFunctions. Tables whose names start with "sqlite_" or "__" are not
// listed. object_id('name') is resolved to a schema when translated.
//
// Supported: the statements the program writes (SELECT with TOP, INTO,
// joins, unions, derived tables and sub-selects; INSERT, UPDATE ... FROM,
// DELETE ... FROM; IF [NOT] EXISTS / ELSE; BEGIN ... END; EXEC; the server
// commands of ServerStep; CREATE/DROP TABLE and VIEW, ALTER TABLE ADD /
// ALTER COLUMN / DROP COLUMN) and SQL Server's scalar functions. Variables,
// DECLARE, cursors, WHILE, transactions in text, CTEs, APPLY and
// parenthesised joins are refused with a db::Error(ErrorCode::Syntax) that
// quotes the text.

#include "platform/db/Connection.h"
#include "platform/db/tsql/Batch.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace db::tsql {

// One column as the type catalogue of a database knows it. `type` is the
// T-SQL type name in lower case ("varchar", "numeric", "datetime", "bit", ...).
struct CatalogColumn {
    QString table, name, type;
    int length = 0, precision = 0, scale = 0;
    bool identity = false, nullable = true, primaryKey = false;
    // A text column declared with a case-sensitive or binary collation: it
    // governs the comparisons of expressions over it (IsNull(Col,'') = 'x'),
    // which then get no COLLATE TSQLCI.
    bool caseSensitive = false;
};

// What a value written to a column of this type is stored as: an SQL
// expression over `value`, or empty when the value is stored as given.
// Every write of the layer (the translated INSERT, UPDATE and SELECT ... INTO,
// the datasets' write-back, column defaults, ALTER COLUMN) stores this form.
// `value` is written out once, as an operand (an expression or a subquery).
QString storedForm(const CatalogColumn& col, const QString& value);
// Whether a value bound for the column is stored as it is, its stored form
// being the value itself (a number of at most the column's scale within its
// range, an integer for an integer column, text that fits the column).
// A number the column can never hold (infinity, NaN) throws the overflow
// error: bound as it is, SQLite would store NaN as NULL.
bool isStoredAsGiven(const CatalogColumn& col, const Value& value);
// The same with the column's rule worked out beforehand; `type` names the
// column's type in the overflow error.
StoredRule storedRule(const CatalogColumn& col);
bool isStoredAsGiven(const StoredRule& rule, const QString& type, const Value& value);
// `rounded`, a number already at the scale of a numeric(precision, scale),
// money or smallmoney `type`, checked against the type's range: beyond it
// the statement fails with the server's arithmetic overflow (8115).
QString inNumericRange(const QString& rounded, QStringView type, int precision, int scale);

// The connection's per-database type catalogue. Table names come normalised
// as described at the top of this file.
class CatalogTable;

class Catalog {
public:
    // Drops the cached translations made with this catalogue, so that another
    // catalogue at the same address never sees them.
    virtual ~Catalog();
    virtual std::optional<CatalogColumn> column(const QString& table, const QString& column) const = 0;
    virtual std::vector<CatalogColumn> columns(const QString& table) const = 0;
    // The same columns as the translator reads them (CatalogTable.h). A
    // catalogue may keep it while the table stands; made from columns() here.
    virtual std::shared_ptr<const CatalogTable> table(const QString& table) const;
    // Whether the table's search index covers the column (see SearchIndex.h):
    // `column LIKE :Param` then runs through it where the value allows.
    virtual bool searchIndexed(const QString& /*table*/, const QString& /*column*/) const { return false; }
    // A batch is translated between these two calls (nested pairs count
    // once): the catalogue may check once per batch, not once per table,
    // whether its database changed.
    virtual void beginBatch() const {}
    virtual void endBatch() const {}
};

// The server the translated text is for. PostgreSQL text differs from the
// SQLite text only where the servers do: names are "quoted" in lower case
// (T-SQL's names are case-insensitive, PostgreSQL's quoted ones are not: the
// layer makes its tables there with lower-case names), :Name
// parameters are $1, $2, ... in the order of SqlStep::parameterNames,
// ifnull is coalesce, temp tables live in pg_temp, and LIKE compares the
// lower-case text of its operand in the default collation (tsql_like, with
// T-SQL's classes, where the pattern is no literal free of '[').
enum class Target : std::uint8_t { Sqlite, Postgres };

struct TranslateOptions {
    // Off for scripts run as they stand: ':' is then not a parameter marker.
    bool parseParameters = true;
    // Name of the connection's current database ("Korv001"); "X.dbo.T" with X
    // equal to it (case-insensitively) is a table of the current database.
    QString currentDatabase;
    // Schema alias under which the current database is reachable on the handle.
    // Empty: names of the current database are written unqualified.
    QString currentSchema;
    Target target = Target::Sqlite;

    bool operator==(const TranslateOptions&) const = default;
};

// The SQLite schema a T-SQL database name refers to: "" or the current
// database -> options.currentSchema (may be empty), "MSDB" -> "MSDB",
// "tempdb" -> "temp", "master" -> options.currentSchema, any other name -> the name itself.
QString schemaForDatabase(const QString& database, const TranslateOptions& options);

// Translates a T-SQL batch. Results are cached by (text, options, catalogue):
// call clearTranslationCache() after any change of a catalogue (DDL, DROP
// TABLE, Use), since a translation may depend on column types. Throws db::Error(ErrorCode::Syntax)
// whose message quotes the construct it does not support. Thread-safe.
std::shared_ptr<const Batch> translate(const QString& tsql, const Catalog* catalog,
                                       const TranslateOptions& options = {});
void clearTranslationCache();
// Counts the calls of clearTranslationCache(): a translation kept by its
// caller is still good while the count it was made under stands.
std::uint64_t translationCacheGeneration();

// The table the first top-level FROM of a statement names, in lower case
// ("select a.* from dbo.JBGoods a" -> "jbgoods"); empty when there is none.
QString firstFromTable(const QString& tsql);

// A batch separator of a script: a line that, upper-cased, reads "GO" (a
// trailing carriage return aside; a blank before or after makes it no separator).
bool isGoLine(const QString& line);
// Splits a script at its separator lines.
QStringList splitGoBatches(const QString& script);

// Registers on a handle: the TSQLCI collation (case-insensitive, also beyond
// ASCII where Qt can fold, trailing blanks ignored), like() with T-SQL
// semantics (case-insensitive, [abc] / [a-z] / [^a] classes, optional escape),
// and the tsql_* functions the translated text calls (tsql_datediff,
// tsql_dateadd, tsql_datepart, tsql_datename, tsql_getdate, tsql_datetime,
// tsql_convert, tsql_len, tsql_right, tsql_charindex, tsql_patindex,
// tsql_replicate, tsql_space, tsql_str, tsql_stuff, tsql_isnumeric,
// tsql_isdate, tsql_object_id, tsql_plus, tsql_year/month/day, tsql_newid,
// tsql_datalength, tsql_ceiling, tsql_floor, tsql_power, tsql_sqrt,
// tsql_sign, tsql_col_* for SysColumns).
// `clock` is the server's clock (GetDate(), canonical "yyyy-MM-dd HH:mm:ss").
// `catalog`, when given, must outlive the handle's use; it gives SysColumns its
// T-SQL types, lengths and scales (else they are derived from the declared
// SQLite types).
void registerFunctions(sqlite3* db, std::function<QDateTime()> clock, const Catalog* catalog = nullptr);

} // namespace db::tsql
