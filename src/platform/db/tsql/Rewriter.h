#pragma once
// Rewrites single T-SQL statements (SELECT, INSERT, UPDATE, DELETE and the
// conditions of IF) into SQLite text, with parameter names and result-column
// hints. Statement boundaries and control flow are the BatchBuilder's.

#include "platform/db/tsql/Batch.h"
#include "platform/db/tsql/Tokenizer.h"
#include "platform/db/tsql/Translator.h"

#include <QHash>
#include <QString>
#include <vector>

namespace db::tsql {

enum class ExprType : std::uint8_t { Unknown, Text, Integer, Numeric, DateTime, Boolean };

// A table named in a statement, mapped to SQLite.
struct TableRef {
    QString sql;      // SQLite text: [T], acc.[T], temp.[#T], MSDB.[T], or a derived table
    QString key;      // name as the Catalog knows it ("T", "#T", "MSDB.T")
    QString name;     // bare name as written
    QString schema;   // SQLite schema it lives in ("main" when the current database is unqualified)
    QString qualifier; // the schema `sql` names before the table ("temp", "MSDB", ...); empty when bare
    bool temp = false;
};

// A result column of a query as far as the translation can tell.
struct OutColumn {
    QString name;      // output name; empty when the item has none
    QString type;      // T-SQL type text ("varchar(20)", "bit"); empty when unknown
    ExprType exprType = ExprType::Unknown;
    bool caseSensitive = false;   // of a case-sensitive column, or an expression over one
};

// Column hints of the temp tables SELECT ... INTO made earlier in a batch
// (keys: lower-case "#name"). `complete` is false when only the first
// columns are known; `columnsKnown` when `columns` lists all of them.
struct TempTableHints {
    std::vector<ColumnHint> hints;
    bool complete = true;
    std::vector<OutColumn> columns;
    bool columnsKnown = false;
};
using TempHints = QHash<QString, TempTableHints>;

class Rewriter {
public:
    Rewriter(const TokenList& tokens, const Catalog* catalog, const TranslateOptions& options, TempHints& tempHints);

    // A SELECT. With INTO, the table is made first and the step fills it:
    // when all column types are known, *createTable receives the T-SQL DDL
    // for the server layer; when only the names are, *createSql receives
    // SQLite DDL whose columns compare text as the server does.
    SqlStep select(int b, int e, QString* createTable = nullptr, std::string* createSql = nullptr);
    SqlStep insert(int b, int e);
    SqlStep update(int b, int e);
    SqlStep deleteRows(int b, int e);
    // IF <condition>: a SELECT returning a row when the condition holds.
    SqlStep condition(int b, int e, bool* negate);

    // A table name starting at token i (multi-part, [quoted], #temp); advances i.
    TableRef tableName(int& i, int e) const;
    // Sets the schema, key and SQLite text of a table that is not a temp table.
    void resolveSchema(const QString& database, TableRef& ref) const;
    // The statement whose facts tableName() adds to (BatchBuilder's DDL).
    void setFacts(StatementFacts* facts) { facts_ = facts; }
    int matching(int i) const { return match_[static_cast<std::size_t>(i)]; }

    [[noreturn]] void unsupported(int b, int e, const QString& what) const;

private:
    struct Scope;
    struct Query {
        QString sql;
        std::vector<ColumnHint> hints;
        bool hintsComplete = true;
        ExprType singleType = ExprType::Unknown;
        QString intoKey;
        TableRef into;
        bool hasInto = false;
        bool limited = false;
        std::vector<OutColumn> columns; // for SELECT ... INTO and derived tables
        bool columnsKnown = true;       // `columns` names every result column
    };
    struct Unit;
    struct FromItem {
        QString join;        // "" for the first item, ", ", " JOIN ", " LEFT JOIN ", ...
        QString factor;      // SQLite text of the table or derived table
        TableRef ref;
        bool isTable = false;
        QString alias;
        int onB = -1, onE = -1;
        std::shared_ptr<const Query> derived; // a derived table's query
    };

    Query query(int b, int e, const Scope* outer);
    Query arm(int b, int e, const Scope* outer, bool allowInto);
    std::vector<FromItem> parseFrom(int b, int e, Scope& scope, const Scope* outer);
    QString emitFrom(const std::vector<FromItem>& items, std::size_t first, const Scope* scope);
    int findTarget(const std::vector<FromItem>& items, const TableRef& target) const;
    void addHints(Query& q, const Scope& scope, const QString& qualifier) const;
    QString expr(int b, int e, const Scope* scope, ExprType* type = nullptr);
    QString exprList(int b, int e, const Scope* scope);
    QString byList(int b, int e, const Scope* scope);   // GROUP BY / ORDER BY items
    void units(int b, int e, const Scope* scope, std::vector<Unit>& out);
    QString combine(std::vector<Unit>& us, ExprType* type);
    QString function(int nameTok, int open, int close, const Scope* scope, ExprType* type);
    QString convert(const QString& x, ExprType xt, int typeB, int typeE, const QString& style, ExprType* type);
    QString caseExpr(int b, int e, const Scope* scope, ExprType* type);
    QString identifier(int& i, int e, const Scope* scope, ExprType* type);
    ExprType columnType(QStringView qualifier, QStringView column, const Scope* scope);
    std::vector<int> splitCommas(int b, int e) const;
    int findWord(int b, int e, const char* word) const; // depth-0 keyword position or -1
    QString literal(const QString& text) const;
    QString dateLiteral(const QString& text) const;
    void addParameter(const QString& name);

    static QString typeText(const CatalogColumn& c);
    // The catalogue's columns of a table, looked up once per batch.
    const std::vector<CatalogColumn>& catalogColumns(const QString& key) const;
    // The column of that name among an inner query's or a temp table's
    // columns, taken as the last column referred to; null when none.
    const OutColumn* outColumn(const std::vector<OutColumn>& columns, QStringView column);

    const TokenList& t_;
    const Catalog* catalog_;
    mutable QHash<QString, std::vector<CatalogColumn>> tableColumns_;
    // the column the last identifier() named, and whether the catalogue knows it
    std::optional<OutColumn> lastColumn_;
    bool lastFromCatalogue_ = false;
    // How many references to case-sensitive columns the translation has met:
    // an expression during which it grows is governed by such a column.
    int caseSensitiveRefs_ = 0;
    // the last Convert(varchar(n), <date-time>) with style 0 that keeps only
    // the day, and its operand
    std::pair<QString, QString> dateText_;
    const TranslateOptions& options_;
    TempHints& tempHints_;
    std::vector<int> match_;
    QStringList* params_ = nullptr;
    StatementFacts* facts_ = nullptr;   // of the statement being rewritten
};

ColumnHint hintFor(ExprType type);
ExprType typeOfCatalogType(const QString& tsqlType);
QString quoteName(QStringView name);
// How a column of a table the translator declares itself is typed in SQLite
// (text compares as on the server; an unknown type takes any value).
QString sqliteColumnType(ExprType type);

} // namespace db::tsql
