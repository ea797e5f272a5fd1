#pragma once
// Rewrites single T-SQL statements (SELECT, INSERT, UPDATE, DELETE and the
// conditions of IF) into SQLite text, with parameter names, result-column
// hints and the statement's facts. Statement boundaries and control flow are
// the BatchBuilder's.
//
// Each statement is first read into a small parsed form (the clauses of a
// SELECT, the target and assignments of an UPDATE, ...) and then written out
// clause by clause. Expressions are read into typed operands, terms and
// chains (see Expression below) before they are written, so that a type can
// be attached at every level. One file per statement kind:
//   Rewriter.cpp            names, scopes, the catalogue, literals and errors
//   RewriteExpression.cpp   expressions: operands, arithmetic, comparisons, CASE
//   RewriteFunction.cpp     SQL Server's scalar and aggregate functions, CONVERT/CAST
//   RewriteSelect.cpp       SELECT, UNION, SELECT ... INTO and IF conditions
//   RewriteFrom.cpp         FROM lists and joins (SELECT, UPDATE ... FROM, DELETE ... FROM)
//   RewriteInsert.cpp, RewriteUpdate.cpp, RewriteDelete.cpp

#include "platform/db/tsql/Batch.h"
#include "platform/db/tsql/CatalogTable.h"
#include "platform/db/tsql/Tokenizer.h"
#include "platform/db/tsql/TrigramSearch.h"
#include "platform/db/tsql/Translator.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace db::tsql {

// A table named in a statement, mapped to SQLite.
struct TableRef {
    QString sql;      // SQLite text: [T], acc.[T], temp.[#T], MSDB.[T], or a derived table
    QString key;      // name as the Catalog knows it ("T", "#T", "MSDB.T")
    QString name;     // bare name as written
    QString schema;   // SQLite schema it lives in ("main" when the current database is unqualified)
    QString qualifier; // the schema `sql` names before the table ("temp", "MSDB", ...); empty when bare
    bool temp = false;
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

// Tokens [b, e) of the statement.
struct TokenRange {
    int b = -1, e = -1;
    bool present() const { return b >= 0; }
    bool empty() const { return b >= e; }
};

// ---- expressions as the rewriter reads them (RewriteExpression.cpp)
// One operand or operator of an expression, typed as far as it can tell.
struct ExprUnit {
    QString sql;
    ExprType type = ExprType::Unknown;
    bool atom = false;     // an operand
    bool direct = false;   // a plain column reference
    char op = 0;           // + - * / % for arithmetic operators
    int token = -1;        // first token
    bool text = false;     // a text literal
    bool caseSensitive = false; // refers to a case-sensitive column
    bool unicode = false;  // gives Unicode text (N'...', an nvarchar column, a call over one)
    Decimal decimal;       // of a decimal operand
    int search = -1;       // a column a search index covers: its place in Rewriter::searchColumns_
    int searched = -1;     // a contains-search through an index: its place in Rewriter::searches_
};
// How a term was made, which decides where it needs parentheses.
enum class TermKind : std::uint8_t { Plain, Concat, Arithmetic, Call };
// A signed operand or a product of them: [signs] atom (('*'|'/'|'%') [signs] atom)*
struct ExprTerm {
    QString sql;
    ExprType type = ExprType::Unknown;
    bool direct = false;
    TermKind kind = TermKind::Plain;
    bool caseSensitive = false;
    bool unicode = false;
    Decimal decimal;
};
// term (('+'|'-') term)*, each step typed as SQL Server types it (a date
// plus days, text concatenation, numbers, or a choice left to run time).
struct ExprChain {
    struct Link {
        char op = '+';
        ExprTerm rhs;
        ExprType type = ExprType::Unknown;   // of the chain up to here
        Decimal decimal;                     // of the chain up to here, when a decimal
        TermKind kind = TermKind::Plain;
        QString prefix, suffix;              // what this step writes around the chain before it
    };
    ExprTerm first;
    std::vector<Link> links;
    bool decimalSums = false;   // some steps add or subtract decimals
};
// The expression: chains of arithmetic and the words and operators
// between them, passed on as they are (comparisons, AND, IN, ...).
struct ExprPiece {
    enum class Word : std::uint8_t { Other, Comparison, In, Between, Not };
    QString sql;
    bool run = false;           // a chain
    Word word = Word::Other;    // of a piece between chains
    ExprType type = ExprType::Unknown;
    bool direct = false;
    bool caseSensitive = false;
    bool unicode = false;
    Decimal decimal;
};

// Vectors kept for reuse while a batch is translated: expressions nest, and
// each takes one and gives it back emptied, its room kept.
template <typename T>
class SpareVectors {
public:
    std::vector<T> take()
    {
        if (spare_.empty())
            return {};
        std::vector<T> v = std::move(spare_.back());
        spare_.pop_back();
        return v;
    }
    void give(std::vector<T>&& v)
    {
        v.clear();
        spare_.push_back(std::move(v));
    }

private:
    std::vector<std::vector<T>> spare_;
};

// Gives a variable back its value when the scope ends.
template <typename T>
struct Restore {
    T& variable;
    T saved;
    explicit Restore(T& v) : variable(v), saved(v) {}
    ~Restore() { variable = saved; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;
};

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

    // A table CREATE TABLE makes earlier in the batch, its column
    // definitions in `columns`: the statements after it write its columns
    // in their stored form. Left unknown where a definition is not read.
    void declareTable(const TableRef& table, TokenRange columns);

    // A table name starting at token i (multi-part, [quoted], #temp); advances i.
    // The table joins the facts of the statement being rewritten.
    TableRef tableName(int& i, int e) const;
    int matching(int i) const { return match_[static_cast<std::size_t>(i)]; }

    [[noreturn]] void unsupported(int b, int e, const QString& what) const;

private:
    // ---- scopes and queries
    struct Query {
        QString sql;
        std::vector<ColumnHint> hints;
        bool hintsComplete = true;
        ExprType singleType = ExprType::Unknown;
        TableRef into;
        bool hasInto = false;
        bool limited = false;
        qsizetype finalOrderAt = -1;    // where `sql`'s closing ORDER BY starts (none: -1, or a LIMIT follows)
        std::vector<OutColumn> columns; // for SELECT ... INTO and derived tables
        bool columnsKnown = true;       // `columns` names every result column
    };
    struct Scope {
        struct Entry {
            QString alias;   // alias, or empty
            QString name;    // table name as written (qualifies columns when there is no alias)
            QString key;     // catalogue name; empty for derived tables
            bool temp = false;
            std::shared_ptr<const Query> derived; // set for derived tables
            mutable std::shared_ptr<const CatalogTable> table; // the catalogue's columns, once looked up
            QString qualifier; // the schema the table's SQLite text names it in ("temp", ...); empty when bare
            // The first table of a FROM that no RIGHT or FULL join follows:
            // a join never gives its columns NULL.
            bool neverNullExtended = false;
        };
        std::vector<Entry> entries;
        const Scope* parent = nullptr;
        void add(const TableRef& table) { entries.push_back({QString(), table.name, table.key, table.temp, nullptr, nullptr, table.qualifier}); }
    };
    struct FromItem {
        QString join;        // "" for the first item, ", ", " JOIN ", " LEFT JOIN ", ...
        QString factor;      // SQLite text of the table or derived table
        TableRef ref;
        bool isTable = false;
        QString alias;
        TokenRange on;       // the ON condition, when there is one
        std::shared_ptr<const Query> derived; // a derived table's query
    };

    // ---- the parsed forms of the statements
    // SELECT [ALL|DISTINCT] [TOP n] list [INTO t] [FROM ...] [WHERE ...] [GROUP BY ...] [HAVING ...] [ORDER BY ...]
    struct SelectParts {
        bool distinct = false;
        QString limit;                 // SQLite text of TOP's count
        TokenRange list, into, from, where, groupBy, having, orderBy; // clause bodies, keywords excluded
    };
    // One item of a select list.
    struct SelectItem {
        TokenRange expr;
        QString alias;
        bool star = false;             // * or qualifier.*
        QString qualifier;             // of qualifier.*
    };
    // Arms of a UNION / EXCEPT / INTERSECT and the ORDER BY of the whole.
    struct UnionParts {
        struct Arm { TokenRange range; QString connector; };
        std::vector<Arm> arms;
        TokenRange orderBy;
    };
    // UPDATE target SET assignments [FROM ...] [WHERE ...]
    struct UpdateParts {
        TableRef target;
        struct Assignment { QString column; TokenRange value; };
        TokenRange set, from, where;
    };
    // DELETE [FROM] target [FROM ...] [WHERE ...]
    struct DeleteParts {
        TableRef target;
        TokenRange from, where;
    };
    // INSERT [INTO] target [(columns)] VALUES (...), ... | DEFAULT VALUES | SELECT ...
    struct InsertParts {
        TableRef target;
        QStringList columns;           // quoted for SQLite
        QStringList columnNames;       // the same as written
        std::vector<TokenRange> rows;  // VALUES rows, inside their parentheses
        bool defaultValues = false;
        TokenRange select;
    };

    using Unit = ExprUnit;
    using Term = ExprTerm;
    using Chain = ExprChain;
    using Piece = ExprPiece;

    // ---- SELECT (RewriteSelect.cpp)
    Query query(int b, int e, const Scope* outer);
    UnionParts parseUnion(int b, int e) const;
    Query unionQuery(const UnionParts& parts, int b, int e, const Scope* outer);
    Query arm(int b, int e, const Scope* outer, bool allowInto);
    SelectParts parseSelect(int b, int e);
    int parseTop(int i, int e, SelectParts& parts);
    SelectItem parseSelectItem(TokenRange item, TokenRange list) const;
    QString selectItem(const SelectItem& item, Query& q, Scope& scope, bool single);
    void appendClauses(const SelectParts& parts, Query& q, const Scope& scope);
    void addHints(Query& q, const Scope& scope, const QString& qualifier) const;
    void writeInto(const Query& q, SqlStep& step, QString* createTable, std::string* createSql);

    // ---- FROM (RewriteFrom.cpp)
    std::vector<FromItem> parseFrom(int b, int e, Scope& scope, const Scope* outer);
    int fromFactor(int i, int e, FromItem& item, const Scope* outer);
    int fromAlias(int i, int e, FromItem& item) const;
    int joinOperator(int i, QString& join, bool& needOn) const;
    QString emitFrom(const std::vector<FromItem>& items, std::size_t first, const Scope* scope);
    int findTarget(const std::vector<FromItem>& items, const TableRef& target) const;

    // ---- INSERT, UPDATE, DELETE
    InsertParts parseInsert(int b, int e);
    UpdateParts parseUpdate(int b, int e);
    UpdateParts::Assignment parseAssignment(TokenRange item) const;
    static bool updatesInPlace(const std::vector<FromItem>& items);
    QString updateWhere(const UpdateParts& parts, const Scope& scope);
    QString updateInPlace(const UpdateParts& parts, const std::vector<FromItem>& items, int target, Scope& scope, QString* asGiven);
    QString updateThroughJoin(const UpdateParts& parts, const std::vector<FromItem>& items, std::size_t target, Scope& scope);
    DeleteParts parseDelete(int b, int e);
    QString deleteThroughJoin(const DeleteParts& parts, Scope& scope, QString& where);

    // ---- values as their columns store them (RewriteInsert.cpp)
    // The columns of a table a statement writes: the catalogue's (or those a
    // CREATE TABLE earlier in the batch declared), or those a SELECT ... INTO
    // earlier in the batch gave a temp table.
    std::vector<CatalogColumn> writtenColumns(const TableRef& table) const;
    // A value written to a column: in the column's stored form, and as the
    // statement's text for parameters in their form already has it
    // (SqlStep::sqlAsGiven), where a lone parameter is written bare.
    struct Written { QString stored, asGiven; };
    Written writtenValue(const CatalogColumn* column, TokenRange tokens, const QString& value);
    static const CatalogColumn* columnNamed(const std::vector<CatalogColumn>& columns, QStringView name);
    // INSERT ... `source` (a SELECT or VALUES with one value per column of
    // `targets`) with each value in its column's stored form; `source`
    // itself where no column has a form.
    QString storedSource(const std::vector<const CatalogColumn*>& targets, const QString& source) const;
    Written insertValues(const InsertParts& parts, const std::vector<const CatalogColumn*>& targets);
    // The query of SELECT ... INTO a table made of its typed columns, storing each value.
    QString intoSource(const Query& q) const;

    // ---- expressions (RewriteExpression.cpp)
    QString expr(int b, int e, const Scope* scope, ExprType* type = nullptr);
    QString expr(TokenRange r, const Scope* scope, ExprType* type = nullptr) { return expr(r.b, r.e, scope, type); }
    // GROUP BY / ORDER BY items; `ordering` for ORDER BY, whose nulls come
    // first as on the server (PostgreSQL's come last unless told).
    QString byList(int b, int e, const Scope* scope, bool ordering = false);
    void units(int b, int e, const Scope* scope, std::vector<Unit>& out);
    int operand(int i, int e, const Scope* scope, const std::vector<Unit>& before, Unit& u);
    // "DateDiff(day, col, '<date>') <= n" and the like as a comparison of the
    // column with a date (see RewriteFunction.cpp); false leaves the units be.
    bool dayDiffAsDateComparison(std::vector<Unit>& out, Unit& number);
    int wordOperand(int i, int e, const Scope* scope, Unit& u);
    int columnOperand(int i, int e, const Scope* scope, Unit& u);
    int parenthesised(int i, const Scope* scope, const std::vector<Unit>& before, Unit& u);
    QString inList(int open, const Scope* scope, ExprType x, ExprType* type);
    ExprType inListOperandType(const std::vector<Unit>& before) const;
    int operatorUnit(int i, Unit& u) const;
    QString combine(std::vector<Unit>& us, ExprType* type);
    bool parseTerm(const std::vector<Unit>& us, std::size_t& p, Term& term) const;
    bool parseChain(const std::vector<Unit>& us, std::size_t& p, Chain& chain) const;
    static void typeChain(Chain& chain);
    Term renderChain(Chain& chain) const;
    static void roundDecimalSums(const Chain& chain, std::vector<std::pair<QString, QString>>& wraps);
    void collateComparisons(std::vector<Piece>& pieces) const;
    void convertComparedText(std::vector<Piece>& pieces);
    static void likeForPostgres(std::vector<Piece>& pieces);
    // The column that names a row of a table: SQLite's rowid, PostgreSQL's ctid.
    QString rowIdColumn() const;
    QString caseExpr(int b, int e, const Scope* scope, ExprType* type);
    int caseEnd(int i, int e) const;
    QString identifier(int& i, int e, const Scope* scope, ExprType* type);

    // ---- functions (RewriteFunction.cpp)
    struct Call;
    QString function(int nameTok, int open, int close, const Scope* scope, ExprType* type);
    bool nullFunction(Call& call);
    bool dateFunction(Call& call);
    bool textFunction(Call& call);
    bool aggregateFunction(Call& call);
    QString castFunction(Call& call);
    QString objectIdFunction(Call& call);
    QString castOperand(TokenRange r, const Scope* scope, ExprType* type, Decimal* decimal);
    QString convert(const QString& x, ExprType xt, Decimal xd, int typeB, int typeE, const QString& style, ExprType* type,
                    Decimal* decimal);
    QString convertToText(const QString& base, int length, const QString& x, ExprType xt, Decimal xd, const QString& style);
    void typeSize(int typeB, int typeE, int& length, int& scale) const;
    int dayTextLength(TokenRange type, const QString& style) const;

    // ---- names, scopes and the catalogue (Rewriter.cpp)
    void resolveSchema(const QString& database, TableRef& ref) const;
    ExprType columnType(QStringView qualifier, QStringView column, const Scope* scope);
    // The type of a column of a catalogue table; sets lastColumn_. None when the table has no such column.
    std::optional<ExprType> catalogueColumnType(const CatalogTable& table, QStringView column);
    std::vector<TokenRange> commaItems(TokenRange r) const;
    void commaItems(TokenRange r, std::vector<TokenRange>& items) const;   // appended to items
    int findWord(int b, int e, const char* word) const; // depth-0 keyword position or -1
    QString literal(const QString& text) const;
    QString dateLiteral(const QString& text) const;
    void addParameter(const QString& name);
    // Starts and ends the statement whose parameters and facts are gathered.
    void begin(SqlStep& step);
    void end();

    // A function or type name in lower case; ASCII names are made once per batch.
    QString lowerWord(QStringView word);
    // The catalogue's columns of a table, looked up once per batch.
    std::shared_ptr<const CatalogTable> catalogTable(const QString& key) const;
    // The column of that name among an inner query's or a temp table's
    // columns, taken as the last column referred to; null when none.
    const OutColumn* outColumn(const std::vector<OutColumn>& columns, QStringView column);

    const TokenList& t_;
    const Catalog* catalog_;
    mutable QHash<QString, std::shared_ptr<const CatalogTable>> tableColumns_;
    // the column the last identifier() named, and whether the catalogue knows it
    std::optional<OutColumn> lastColumn_;
    bool lastFromCatalogue_ = false;
    // the table of the current database the last identifier() found its column in; null for others
    const Scope::Entry* lastEntry_ = nullptr;
    bool lastNotNull_ = false;   // the catalogue column last resolved holds no NULL
    // Contains-searches through a search index (TrigramSearch.h): whether the
    // expression being written is a SELECT's WHERE (where a condition's NULL
    // and false both drop the row), how many NOTs stand over the part being
    // written, and the indexed columns met.
    bool searchable_ = false;
    int negations_ = 0;
    struct SearchColumn { QString column, rowid, index, indexTable, indexColumn, name; };
    std::vector<SearchColumn> searchColumns_;
    // the contains-searches written, each of one or more ORed columns of an index
    struct Search { QString rowid, index, indexTable; std::vector<SearchTerm> terms; };
    std::vector<Search> searches_;
    // `col LIKE :Param` at the end of `out`, an indexed column in a WHERE
    // under no NOT, becomes one operand in both forms.
    void searchThroughIndex(std::vector<Unit>& out, int next, int e);
    // whether the last expression or call written gives Unicode text; read
    // right after expr(), combine() or function() returns
    bool lastUnicode_ = false;
    // the decimal the last expression or call written gives, read likewise
    Decimal lastDecimal_;
    // How many references to case-sensitive columns the translation has met:
    // an expression during which it grows is governed by such a column.
    int caseSensitiveRefs_ = 0;
    // the last Convert(varchar(n), <date-time>) with style 0 that keeps only
    // the day, and its operand
    std::pair<QString, QString> dateText_;
    // the last DateDiff(day, ...) between a datetime or smalldatetime column
    // of the catalogue and a date literal: its name token, the column as
    // written, the literal's day (days since 1970-01-01) and whether the
    // column comes first
    struct DayDiff {
        int nameTok = -1;
        QString column;
        qint64 day = 0;
        bool columnFirst = true;
    };
    DayDiff dayDiff_;
    const TranslateOptions& options_;
    TempHints& tempHints_;
    std::vector<int> match_;
    std::vector<QString> lowerWords_;     // for lowerWord()
    SpareVectors<ExprUnit> spareUnits_;    // for expr()
    SpareVectors<ExprPiece> sparePieces_;  // for combine()
    SpareVectors<TokenRange> spareRanges_; // for function()
    SpareVectors<ExprType> spareTypes_;    // for function()
    QStringList* params_ = nullptr;
    std::vector<SqlStep::StoredParameter>* storedParams_ = nullptr;   // of the statement being rewritten
    StatementFacts* facts_ = nullptr;   // of the statement being rewritten
};

ColumnHint hintFor(ExprType type);
// Decimal typing as the server does it (RewriteExpression.cpp).
// The decimal a number of that type is beside decimals: whole numbers count
// as numeric(10,0) (a literal as its digits: 3 is numeric(1,0)), bits as
// numeric(1,0); none for floats and the rest.
Decimal decimalOperand(ExprType type, Decimal decimal);
// The decimal of a op b (op one of + - * /); none when either is no
// decimal, or both are whole numbers.
Decimal decimalResult(char op, ExprType ta, Decimal a, ExprType tb, Decimal b);
// The decimal holding the values of both (the results of CASE, Coalesce).
Decimal decimalUnion(ExprType ta, Decimal a, ExprType tb, Decimal b);
// A number literal: 12.50 is numeric(4,2), 3 numeric(1,0). None for 1e5 and 0x1F.
Decimal decimalOfLiteral(QStringView number);
// A column of that catalogue type: numeric(p,s), decimal(p,s), money, smallmoney.
Decimal decimalOfColumn(const QString& tsqlType, int precision, int scale);
// numeric(p,s) as declared (numeric alone is numeric(18,0)); money or smallmoney.
Decimal numericDecimal(int precision, int scale);
Decimal moneyDecimal(bool small);
ExprType typeOfCatalogType(const QString& tsqlType);
// nvarchar, nchar and ntext: text the server keeps two bytes a character.
bool isUnicodeType(QStringView tsqlType);
QString quoteName(QStringView name);
// The text in lower case: ASCII at once, other text as QString::toLower() has it.
QString lowerCase(QStringView text);
// Names compare case-insensitively, as the server's do.
inline bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;   // no case folds one UTF-16 unit into two
    for (qsizetype k = 0; k < a.size(); ++k) {
        ushort x = a[k].unicode(), y = b[k].unicode();
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}
// Appends the name quoted for SQLite: [name], or "name" when it holds a ']'.
void appendQuotedName(QString& out, QStringView name);
// How a column of a table the translator declares itself is typed in SQLite
// (text compares as on the server; an unknown type takes any value).
QString sqliteColumnType(ExprType type);
bool isNumericType(ExprType t);
// The text written as a number of that type, as the server converts text
// compared with a number; a text that is no such number fails.
QString textAsNumber(const QString& sql, ExprType type);
// Text compared, grouped or sorted as the server's text is: case and
// trailing blanks ignored.
QString collated(const QString& sql);

} // namespace db::tsql
