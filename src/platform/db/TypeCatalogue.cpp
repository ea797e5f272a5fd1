/*
 * Turns T-SQL CREATE TABLE and ALTER TABLE texts into SQLite tables, and keeps each column's T-SQL
 * type in a __columns table beside them, since SQLite's own types are too coarse to hold it. A
 * text passes through ddlTokens and Cursor into ColumnDefs, which columnSql and insertCatalogueRow
 * write out inside a Savepoint. Lookups go through resolve and tableIn to a cache for each schema,
 * which currentCache checks against the file's version. That version does not move for this
 * connection's own changes, so the DDL methods drop the cache themselves. attach has to supply the
 * handle first.
 */
#include "platform/db/TypeCatalogue.h"

#include "platform/db/SearchIndex.h"

#include "platform/db/Server.h"
#include "platform/db/SqlQuote.h"
#include "platform/db/SqliteError.h"
#include "platform/db/tsql/CatalogTable.h"
#include "platform/db/tsql/Tokenizer.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <cstring>

namespace db {

namespace {

// ---- the DDL the schema scripts use, read from the translator's tokens ------

struct TypeToken {
    // End is the default kind and also the mark ddlTokens puts after the last token.
    enum Kind { Word, Quoted, Number, String, Punct, End } kind = End;
    QString text;   // identifiers unquoted, strings unescaped
    bool is(const char* word) const
    {
        // Only a bare word can be a keyword. A bracketed or quoted [Primary] is of kind Quoted and
        // stays a name wherever the parser looks for keywords.
        return kind == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isPunct(QChar c) const { return kind == Punct && text.size() == 1 && text[0] == c; }
    bool isName() const { return kind == Word || kind == Quoted; }
};

// The translator's tokens of a DDL text, as the DDL reader below takes them.
std::vector<TypeToken> ddlTokens(const QString& s)
{
    const tsql::TokenList tokens(s, false);
    std::vector<TypeToken> out;
    out.reserve(static_cast<std::size_t>(tokens.size()) + 1);
    for (const tsql::Token& t : tokens.tokens()) {
        const QString text = QStringView(tokens.source()).mid(t.pos, t.len).toString();
        switch (t.kind) {
        case tsql::Token::Kind::Word:
        case tsql::Token::Kind::Variable:
        case tsql::Token::Kind::Parameter: out.push_back({TypeToken::Word, text}); break;
        case tsql::Token::Kind::Name: out.push_back({TypeToken::Quoted, t.value}); break;
        case tsql::Token::Kind::String: out.push_back({TypeToken::String, t.value}); break;
        case tsql::Token::Kind::Number: out.push_back({TypeToken::Number, text}); break;
        case tsql::Token::Kind::Op: out.push_back({TypeToken::Punct, text}); break;
        }
    }
    // Cursor needs this closing token: peek stops at it, so a text that breaks off is seen as End
    // and not read past.
    out.push_back({TypeToken::End, {}});
    return out;
}

// A reading position over the tokens. The accept methods move on only when the token matches and
// otherwise leave the position alone; the expect methods and name() throw a syntax error. The
// token list must not be empty, because peek takes its size less one.
class Cursor {
public:
    explicit Cursor(std::vector<TypeToken> tokens, const QString& source) : t_(std::move(tokens)), source_(source) {}
    // With five tokens and pos_ at 4, peek(3) asks for index 7 and gets index 4, the End token.
    const TypeToken& peek(int ahead = 0) const { return t_[std::min<size_t>(pos_ + ahead, t_.size() - 1)]; }
    // The reference points into t_, which does not change after construction, so it stays good
    // while the position moves on. At End the position stays where it is.
    const TypeToken& next() { const TypeToken& t = peek(); if (pos_ < t_.size() - 1) ++pos_; return t; }
    bool accept(const char* word) { if (peek().is(word)) { next(); return true; } return false; }
    bool acceptPunct(QChar c) { if (peek().isPunct(c)) { next(); return true; } return false; }
    [[noreturn]] void fail() const
    {
        throw Error(ErrorCode::Syntax,
                    QStringLiteral("Incorrect syntax near '%1' in: %2").arg(peek().text, source_.left(200)));
    }
    void expect(const char* word) { if (!accept(word)) fail(); }
    void expectPunct(QChar c) { if (!acceptPunct(c)) fail(); }
    QString name() { if (!peek().isName()) fail(); return next().text; }
    // A possibly dotted name: db.dbo.x, dbo.x, db..x, #x.
    QString dottedName()
    {
        // An empty part keeps its place: db..x gives the parts db, empty and x, and comes out as
        // "db..x" again for resolve to split.
        QStringList parts;
        parts << name();
        while (peek().isPunct(QLatin1Char('.'))) {
            next();
            if (peek().isPunct(QLatin1Char('.'))) { parts << QString(); continue; }
            parts << name();
        }
        return parts.join(QLatin1Char('.'));
    }
    // Skips a balanced parenthesised group, returning its tokens (without the outer parens).
    std::vector<TypeToken> group()
    {
        // Inner parentheses are kept, so ((0)) returns the three tokens of (0). Reaching End
        // before the outer pair closes is a syntax error.
        expectPunct(QLatin1Char('('));
        std::vector<TypeToken> inner;
        int depth = 1;
        while (peek().kind != TypeToken::End) {
            const TypeToken& t = next();
            if (t.isPunct(QLatin1Char('('))) ++depth;
            if (t.isPunct(QLatin1Char(')')) && --depth == 0) return inner;
            inner.push_back(t);
        }
        fail();
    }
    QStringList nameList()
    {
        QStringList names;
        expectPunct(QLatin1Char('('));
        do {
            names << name();
            // The direction of a key column is read past and not returned.
            accept("ASC") || accept("DESC");
        } while (acceptPunct(QLatin1Char(',')));
        expectPunct(QLatin1Char(')'));
        return names;
    }
    bool atEnd() const { return peek().kind == TypeToken::End; }

private:
    std::vector<TypeToken> t_;
    size_t pos_ = 0;
    QString source_;
};

// ---- T-SQL types -----------------------------------------------------------

enum class Storage { Text, Integer, Real, Date, Blob };

// length is the declared length for texts and blobs, with -1 for max, and a size in bytes for
// numbers and dates. precision and scale are filled for number types only.
struct TsqlType {
    QString name;        // lower case
    int length = 0, precision = 0, scale = 0;
    Storage storage = Storage::Text;
};

// Reads one type with its optional sizes and leaves the cursor on the token after it. CREATE
// TABLE, ADD and ALTER COLUMN share it, so a type unknown here is unknown in each of them and
// throws TypeNotFound.
TsqlType parseType(Cursor& c)
{
    TsqlType t;
    t.name = c.name().toLower();
    if (t.name.startsWith(QLatin1String("dbo.")))
        t.name = t.name.mid(4);
    // T-SQL spells float as two words as well. A lone "double" is in none of the lists below and
    // is refused.
    if (t.name == QLatin1String("double") && c.accept("precision"))
        t.name = QStringLiteral("float");
    std::vector<int> args;
    if (c.peek().isPunct(QLatin1Char('('))) {
        c.next();
        do {
            if (c.accept("max"))
                args.push_back(-1);
            else if (c.peek().kind == TypeToken::Number)
                args.push_back(c.next().text.toInt());
            else
                c.fail();
        } while (c.acceptPunct(QLatin1Char(',')));
        c.expectPunct(QLatin1Char(')'));
    }
    static const QStringList texts = {"varchar", "nvarchar", "char", "nchar", "text", "ntext", "sysname", "uniqueidentifier", "xml"};
    static const QStringList integers = {"int", "smallint", "tinyint", "bit", "bigint"};
    static const QStringList reals = {"numeric", "decimal", "money", "smallmoney", "float", "real"};
    static const QStringList dates = {"datetime", "smalldatetime", "date", "datetime2", "time"};
    static const QStringList blobs = {"image", "varbinary", "binary", "timestamp", "rowversion"};
    if (texts.contains(t.name)) {
        t.storage = Storage::Text;
        // Without a length, varchar is one character long as in a T-SQL declaration, sysname has
        // 128, and text and ntext have the largest length there is.
        t.length = args.empty() ? (t.name.endsWith(QLatin1String("text")) ? 2147483647 : (t.name == QLatin1String("sysname") ? 128 : 1)) : args[0];
    } else if (integers.contains(t.name)) {
        t.storage = Storage::Integer;
        t.length = t.name == QLatin1String("bigint") ? 8 : t.name == QLatin1String("int") ? 4 : t.name == QLatin1String("smallint") ? 2 : 1;
        // The precision is the number of digits of the type's largest value: int reaches
        // 2147483647 and so has ten.
        t.precision = t.name == QLatin1String("bigint") ? 19 : t.name == QLatin1String("int") ? 10 : t.name == QLatin1String("smallint") ? 5 : t.name == QLatin1String("tinyint") ? 3 : 1;
    } else if (reals.contains(t.name)) {
        t.storage = Storage::Real;
        if (t.name == QLatin1String("money")) { t.precision = 19; t.scale = 4; t.length = 8; }
        else if (t.name == QLatin1String("smallmoney")) { t.precision = 10; t.scale = 4; t.length = 4; }
        else if (t.name == QLatin1String("float")) { t.precision = 53; t.length = 8; }
        else if (t.name == QLatin1String("real")) { t.precision = 24; t.length = 4; }
        else {
            // A bare numeric is numeric(18,0), T-SQL's default. The test below then holds for the
            // default and for given sizes alike.
            t.precision = args.empty() ? 18 : args[0];
            t.scale = args.size() > 1 ? args[1] : 0;
            if (t.precision < 1 || t.precision > 38 || t.scale < 0 || t.scale > t.precision)
                c.fail();
            // The bytes SQL Server needs for that many digits: numeric(12,2) has a precision of
            // 12, which is over 9 and not over 19, so its length is 9.
            t.length = t.precision <= 9 ? 5 : t.precision <= 19 ? 9 : t.precision <= 28 ? 13 : 17;
        }
    } else if (dates.contains(t.name)) {
        t.storage = Storage::Date;
        t.length = 8;
    } else if (blobs.contains(t.name)) {
        t.storage = Storage::Blob;
        t.length = args.empty() ? 2147483647 : args[0];
    } else {
        throw Error(ErrorCode::Syntax, serverMessage(ServerError::TypeNotFound, {t.name}), ServerError::TypeNotFound);
    }
    return t;
}

// The declared type as SQLite gets it. Dates are kept as text without a collation, and
// caseSensitive matters for the Text storage only. alterColumn uses just the first word of the
// result.
QString sqliteTypeOf(const TsqlType& t, bool caseSensitive)
{
    switch (t.storage) {
    // RTRIM: a case-sensitive column still compares without trailing blanks
    case Storage::Text: return caseSensitive ? QStringLiteral("TEXT COLLATE RTRIM") : QStringLiteral("TEXT COLLATE TSQLCI");
    case Storage::Integer: return QStringLiteral("INTEGER");
    case Storage::Real: return QStringLiteral("REAL");
    case Storage::Date: return QStringLiteral("TEXT");
    case Storage::Blob: return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

// Renders a DEFAULT / CHECK expression for SQLite.
QString renderExpression(const std::vector<TypeToken>& tokens)
{
    // A blank goes before each token that is not punctuation, except at the start and after an
    // opening parenthesis, so that two words do not run together. 'a' + 'b' becomes 'a'+ 'b',
    // which SQLite reads the same way.
    QString out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TypeToken& t = tokens[i];
        if (!out.isEmpty() && t.kind != TypeToken::Punct && !out.endsWith(QLatin1Char('(')))
            out += QLatin1Char(' ');
        switch (t.kind) {
        // The token holds the text without its quotes and doubled marks, so both have to be put
        // back.
        case TypeToken::String: out += quoted(t.text); break;
        case TypeToken::Quoted: out += quoteIdentifier(t.text); break;
        case TypeToken::Word:
            // T-SQL writes current_timestamp without parentheses, so they are added here. getdate
            // and newid bring their own as the tokens that follow, and adding them would double
            // them.
            if (t.is("getdate") || t.is("current_timestamp"))
                out += t.is("current_timestamp") ? QStringLiteral("tsql_getdate()") : QStringLiteral("tsql_getdate");
            else if (t.is("newid"))
                out += QStringLiteral("tsql_newid");
            else
                out += t.text;
            break;
        default: out += t.text; break;
        }
    }
    return out;
}

// One column as declared. defaultExpr first holds the expression as parseColumn rendered it;
// storeDefault later replaces it with the form that goes into the table, so it must run before
// columnSql.
struct ColumnDef {
    QString name;
    TsqlType type;
    bool identity = false;
    bool notNull = false;
    bool primaryKey = false;     // declared on the column
    bool inTableKey = false;     // named by the table's PRIMARY KEY (...)
    bool unique = false;
    bool caseSensitive = false;
    QString defaultExpr;      // SQLite text
    bool defaultConstant = false; // the default is literals and operators only
    QString references;       // SQLite REFERENCES clause
    QString check;
};

QString referencesClause(Cursor& c)
{
    QString target = c.dottedName();
    // SQLite looks for a referenced table only in the database of the table that refers to it and
    // takes no schema in the clause, so dbo.Dept becomes plain Dept.
    target = target.section(QLatin1Char('.'), -1);
    QString clause = QStringLiteral("REFERENCES ") + quoteIdentifier(target);
    // The column list may be left out; the reference then means the other table's primary key, in
    // SQLite as in T-SQL.
    if (c.peek().isPunct(QLatin1Char('('))) {
        QStringList cols;
        for (const QString& col : c.nameList())
            cols << quoteIdentifier(col);
        clause += QLatin1Char('(') + cols.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    while (c.peek().is("ON")) {
        c.next();
        QString event = c.next().text.toUpper();           // DELETE / UPDATE
        QString action;
        if (c.accept("CASCADE")) action = QStringLiteral("CASCADE");
        else if (c.accept("NO")) { c.expect("ACTION"); action = QStringLiteral("NO ACTION"); }
        else if (c.accept("SET")) { action = QStringLiteral("SET ") + c.next().text.toUpper(); }
        else c.fail();
        clause += QStringLiteral(" ON %1 %2").arg(event, action);
    }
    c.accept("NOT") && c.accept("FOR") && c.accept("REPLICATION");
    return clause;
}

// Reads a name, a type and then the column's options in whatever order they come. It stops at a
// comma, a closing parenthesis or the end and leaves that token for the caller, so it serves both
// a CREATE TABLE list and an ADD list.
ColumnDef parseColumn(Cursor& c)
{
    ColumnDef col;
    col.name = c.name();
    // Has to be tested before the type is read, because a computed column has none and AS would be
    // taken for a type name.
    if (c.accept("AS"))
        throw Error(ErrorCode::Syntax, QStringLiteral("Computed column '%1' is not supported.").arg(col.name));
    col.type = parseType(c);
    for (;;) {
        const TypeToken& t = c.peek();
        if (t.kind == TypeToken::End || t.isPunct(QLatin1Char(',')) || t.isPunct(QLatin1Char(')')))
            break;
        if (c.accept("IDENTITY")) {
            col.identity = true;
            // The seed and step are read past; columnSql writes AUTOINCREMENT, which takes
            // neither.
            if (c.peek().isPunct(QLatin1Char('(')))
                c.group();
        } else if (c.accept("NOT")) {
            if (c.accept("NULL")) col.notNull = true;
            else { c.expect("FOR"); c.expect("REPLICATION"); }
        } else if (c.accept("NULL")) {
        } else if (c.accept("CONSTRAINT")) {
            // Only the name is taken here. The constraint itself follows and is read by the next
            // turn of the loop, so it ends up without its name.
            c.name();
        } else if (c.accept("DEFAULT")) {
            // A default comes in three forms: in parentheses, as a literal with an optional sign,
            // or as a call such as getdate(). group() drops the outer parentheses, so the call's
            // are put back by hand.
            std::vector<TypeToken> expr;
            if (c.peek().isPunct(QLatin1Char('('))) {
                expr = c.group();
            } else {
                if (c.peek().isPunct(QLatin1Char('-')) || c.peek().isPunct(QLatin1Char('+')))
                    expr.push_back(c.next());
                expr.push_back(c.next());
                if (c.peek().isPunct(QLatin1Char('('))) {
                    expr.push_back({TypeToken::Punct, QStringLiteral("(")});
                    for (const TypeToken& inner : c.group()) expr.push_back(inner);
                    expr.push_back({TypeToken::Punct, QStringLiteral(")")});
                }
            }
            // SQLite accepts an expression as a default only in parentheses, so each default gets
            // a pair, a plain literal too: DEFAULT -1 becomes (- 1).
            col.defaultExpr = QLatin1Char('(') + renderExpression(expr) + QLatin1Char(')');
            // A word, such as getdate, may give another value at each insert. Without one the
            // value is fixed, and storeDefault may work it out once.
            col.defaultConstant = std::all_of(expr.begin(), expr.end(), [](const TypeToken& t) {
                return t.kind == TypeToken::Number || t.kind == TypeToken::String || t.kind == TypeToken::Punct;
            });
        } else if (c.accept("PRIMARY")) {
            c.expect("KEY");
            col.primaryKey = true;
            // SQLite has no clustered or nonclustered keys to choose between, so the words are
            // read past.
            c.accept("CLUSTERED") || c.accept("NONCLUSTERED");
            c.accept("ASC") || c.accept("DESC");
        } else if (c.accept("UNIQUE")) {
            col.unique = true;
            c.accept("CLUSTERED") || c.accept("NONCLUSTERED");
        } else if (c.accept("FOREIGN")) {
            c.expect("KEY");
            c.expect("REFERENCES");
            col.references = referencesClause(c);
        } else if (c.accept("REFERENCES")) {
            col.references = referencesClause(c);
        } else if (c.accept("COLLATE")) {
            const QString collation = c.name();
            // The letters in a SQL Server collation name decide: Chinese_PRC_CS_AS and names with
            // _BIN are case-sensitive, Chinese_PRC_CI_AS is not.
            col.caseSensitive = collation.contains(QLatin1String("_CS"), Qt::CaseInsensitive)
                || collation.contains(QLatin1String("_BIN"), Qt::CaseInsensitive);
        } else if (c.accept("CHECK")) {
            col.check = QStringLiteral("CHECK (") + renderExpression(c.group()) + QLatin1Char(')');
        } else if (c.accept("ROWGUIDCOL")) {
        } else {
            c.fail();
        }
    }
    // columnSql declares an identity column as INTEGER whatever its T-SQL type, so fractions must
    // be ruled out here: numeric(9,0) passes and numeric(9,2) is refused.
    if (col.identity && col.type.storage != Storage::Integer && !(col.type.storage == Storage::Real && col.type.scale == 0))
        throw Error(ErrorCode::Syntax, QStringLiteral("Identity column '%1' must be a whole-number type.").arg(col.name));
    return col;
}

// Carries over the name and the type only. Identity, key, nullable and case flags keep their
// defaults, and callers that need them set them afterwards.
tsql::CatalogColumn catalogColumnOf(const ColumnDef& def)
{
    tsql::CatalogColumn col;
    col.name = def.name;
    col.type = def.type.name;
    col.length = def.type.length;
    col.precision = def.type.precision;
    col.scale = def.type.scale;
    return col;
}

// A T-SQL CREATE TABLE read: the table's name as written, its columns, the
// columns of a table-level primary key, and its other constraints as SQLite
// text (foreign keys apart: a temp table has none).
struct ParsedTable {
    QString name;
    std::vector<ColumnDef> columns;
    QStringList tableKey;
    QStringList constraints;
    QStringList foreignKeys;
};

// Reads the whole text before anything is built from it, so a syntax error anywhere in it leaves
// the database untouched. Columns and constraints may be mixed in any order and are sorted into
// separate lists.
ParsedTable parseCreateTable(const QString& text)
{
    Cursor c(ddlTokens(text), text);
    c.expect("CREATE");
    c.expect("TABLE");
    ParsedTable t;
    t.name = c.dottedName();
    c.expectPunct(QLatin1Char('('));
    do {
        if (c.peek().isPunct(QLatin1Char(')')))
            break;   // a trailing comma, as scripts sometimes leave
        if (c.accept("CONSTRAINT"))
            c.name();
        // An entry that begins with one of these bare words is a constraint, anything else is a
        // column. A column with such a name has to be bracketed, as [Check].
        if (c.accept("PRIMARY")) {
            c.expect("KEY");
            c.accept("CLUSTERED") || c.accept("NONCLUSTERED");
            t.tableKey = c.nameList();
            // Index options and file groups after a key have no counterpart in SQLite and are read
            // past.
            if (c.accept("WITH")) c.group();
            if (c.accept("ON")) c.name();
        } else if (c.accept("UNIQUE")) {
            c.accept("CLUSTERED") || c.accept("NONCLUSTERED");
            QStringList cols;
            for (const QString& col : c.nameList()) cols << quoteIdentifier(col);
            t.constraints << QStringLiteral("UNIQUE(") + cols.join(QLatin1Char(',')) + QLatin1Char(')');
            if (c.accept("ON")) c.name();
        } else if (c.accept("FOREIGN")) {
            c.expect("KEY");
            QStringList cols;
            for (const QString& col : c.nameList()) cols << quoteIdentifier(col);
            c.expect("REFERENCES");
            const QString refs = referencesClause(c);
            t.foreignKeys << QStringLiteral("FOREIGN KEY(") + cols.join(QLatin1Char(',')) + QStringLiteral(") ") + refs;
        } else if (c.accept("CHECK")) {
            t.constraints << QStringLiteral("CHECK (") + renderExpression(c.group()) + QLatin1Char(')');
        } else {
            t.columns.push_back(parseColumn(c));
        }
    } while (c.acceptPunct(QLatin1Char(',')));
    c.expectPunct(QLatin1Char(')'));
    // ON [PRIMARY], TEXTIMAGE_ON [PRIMARY]: file groups mean nothing here.
    while (c.accept("ON") || c.accept("TEXTIMAGE_ON"))
        c.name();
    // Anything left over, such as a second statement, is an error and is not silently dropped.
    if (!c.atEnd())
        c.fail();
    // A list of constraints alone would otherwise get this far.
    if (t.columns.empty())
        c.fail();
    return t;
}

// A default is stored as any value written to the column is: a constant
// default becomes its stored value, written as a literal (ALTER TABLE ADD
// then gives existing rows that value, which SQLite allows only for a
// constant); another default is wrapped in the column's stored form.
void storeDefault(sqlite3* handle, ColumnDef& col)
{
    if (col.defaultExpr.isEmpty())
        return;
    // storedForm gives the SQL that turns a value into what the column stores. An empty answer
    // leaves the default as it was rendered.
    const QString form = tsql::storedForm(catalogColumnOf(col), col.defaultExpr);
    if (form.isEmpty())
        return;
    col.defaultExpr = QLatin1Char('(') + form + QLatin1Char(')');
    if (!col.defaultConstant)
        return;
    sqlite3_stmt* st = nullptr;
    // SQLite works the value out now, and quote() writes it as a literal: a form that comes to 0.5
    // is stored as the default (0.5). If this fails, the wrapped expression set above stays in
    // place.
    const QByteArray sql = (QStringLiteral("SELECT quote(") + form + QLatin1Char(')')).toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        col.defaultExpr = QLatin1Char('(') + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                        + QLatin1Char(')');
    // a default that is no value of the column fails the inserts that take it
    sqlite3_finalize(st);
}

// `keyDisplaced`: an identity column took the primary key, so a key declared
// on this column is kept as a unique key.
QString columnSql(const ColumnDef& col, bool asIdentityKey, bool keyDisplaced)
{
    QString sql = quoteIdentifier(col.name) + QLatin1Char(' ');
    // SQLite allows AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY. The
    // declared T-SQL type, say numeric(9,0), is therefore found only in the catalogue.
    if (asIdentityKey)
        return sql + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    sql += sqliteTypeOf(col.type, col.caseSensitive);
    // Written out for key columns as well, because SQLite lets NULL into a primary key that is not
    // INTEGER, while T-SQL does not.
    if (col.notNull || col.primaryKey || col.inTableKey)
        sql += QStringLiteral(" NOT NULL");
    if (!col.defaultExpr.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + col.defaultExpr;
    // A table can have one primary key, and the identity column has taken it; UNIQUE still keeps
    // duplicates out.
    if (col.primaryKey)
        sql += keyDisplaced ? QStringLiteral(" UNIQUE") : QStringLiteral(" PRIMARY KEY");
    if (col.unique)
        sql += QStringLiteral(" UNIQUE");
    if (!col.check.isEmpty())
        sql += QLatin1Char(' ') + col.check;
    if (!col.references.isEmpty())
        sql += QLatin1Char(' ') + col.references;
    return sql;
}

// Writes one column's row. OR REPLACE works on the table's key (tbl, col), so alterColumn replaces
// the old row whole and must pass on everything that is to survive.
void insertCatalogueRow(sqlite3* handle, const QString& schema, const QString& table, const ColumnDef& col, int ordinal, bool primaryKey)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral(
        "INSERT OR REPLACE INTO %1.__columns(tbl,col,ordinal,type,length,prec,scale,identity,nullable,pk) VALUES(?,?,?,?,?,?,?,?,?,?)")
                               .arg(quoteIdentifier(schema)).toUtf8();
    int rc = sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(handle, rc);
    const QByteArray t = table.toUtf8(), n = col.name.toUtf8(), ty = col.type.name.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, n.constData(), n.size(), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 3, ordinal);
    sqlite3_bind_text(st, 4, ty.constData(), ty.size(), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 5, col.type.length);
    sqlite3_bind_int(st, 6, col.type.precision);
    sqlite3_bind_int(st, 7, col.type.scale);
    sqlite3_bind_int(st, 8, col.identity ? 1 : 0);
    // Key and identity columns are recorded as not nullable even where the text did not say NOT
    // NULL, which matches what columnSql declares.
    sqlite3_bind_int(st, 9, (col.notNull || primaryKey || col.identity) ? 0 : 1);
    sqlite3_bind_int(st, 10, primaryKey ? 1 : 0);
    rc = sqlite3_step(st);
    // Finalized before the result is tested, so that the throw below leaves no statement open.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throwSqliteError(handle, rc);
}

// All or nothing: a savepoint around one DDL operation.
class Savepoint {
public:
    // If the savepoint cannot be opened this throws, and the destructor, which would roll back to
    // it, does not run.
    explicit Savepoint(sqlite3* handle) : handle_(handle) { execSql(handle_, QStringLiteral("SAVEPOINT korvex_ddl")); }
    ~Savepoint()
    {
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so it has to be released
        // as well. Plain sqlite3_exec is used because this may run while an exception is under
        // way, when a second one would end the program.
        if (!done_) {
            sqlite3_exec(handle_, "ROLLBACK TO korvex_ddl", nullptr, nullptr, nullptr);
            sqlite3_exec(handle_, "RELEASE korvex_ddl", nullptr, nullptr, nullptr);
        }
    }
    // done_ is set only after the RELEASE went through; if that throws, the destructor still rolls
    // back.
    void release() { execSql(handle_, QStringLiteral("RELEASE korvex_ddl")); done_ = true; }
private:
    sqlite3* handle_;
    bool done_ = false;
};

// A name as written, [bracketed] or "quoted" (a doubled closing mark inside
// stands for one), or bare.
QString unquoteName(QString part)
{
    // [a]]b] loses its outer brackets and then the doubling, which leaves a]b. A name with only
    // one of the two marks is returned as it is.
    part = part.trimmed();
    if (part.size() >= 2 && part.startsWith(QLatin1Char('[')) && part.endsWith(QLatin1Char(']')))
        return part.mid(1, part.size() - 2).replace(QLatin1String("]]"), QLatin1String("]"));
    if (part.size() >= 2 && part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"')))
        return part.mid(1, part.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return part;
}

// Whether the table has the column (case ignored), as SQLite keeps it.
bool hasColumn(sqlite3* handle, const tsql::TableName& table, const QString& column)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArrayLiteral("SELECT 1 FROM pragma_table_info(?, ?) WHERE name = ? COLLATE NOCASE");
    bool found = false;
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray t = table.name.toUtf8(), s = table.schema.toUtf8(), c = column.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, s.constData(), s.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, c.constData(), c.size(), SQLITE_TRANSIENT);
        found = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return found;
}

} // namespace

TypeCatalogue::~TypeCatalogue()
{
    finalizeLookups();
}

// attach calls this before it takes another handle: the kept statements belong to the connection
// that prepared them, and the caches describe its files.
void TypeCatalogue::finalizeLookups()
{
    // A handle closed with sqlite3_close_v2 is let go once its last statement is.
    for (sqlite3_stmt* st : std::as_const(columnLookups_))
        sqlite3_finalize(st);
    columnLookups_.clear();
    sqlite3_finalize(searchLookup_);
    searchLookup_ = nullptr;
    // The pointers have to be finalized before clear() forgets them.
    for (SchemaCache& cache : caches_)
        sqlite3_finalize(cache.versionLookup);
    caches_.clear();
}

// Batches can be nested. Only when the last one ends does looks_ move on, so an inner batch does
// not make the outer one read the versions again.
void TypeCatalogue::endBatch() const
{
    if (--batches_ > 0)
        return;
    lookAgain();
}

void TypeCatalogue::lookAgain() const
{
    ++looks_;   // every schema's version is read again
}

// Empties what was read but keeps the prepared version statement, the file and its version, so the
// next lookup reads the columns anew without preparing that statement again.
void TypeCatalogue::dropCache() const
{
    for (SchemaCache& cache : caches_) {
        cache.tables.clear();
        cache.searchColumns.clear();
    }
}

namespace {

// Drops the columns read when a DDL method of the catalogue ends, whether
// it succeeded or its savepoint was rolled back.
class DropCacheOnExit {
public:
    // Dropped at the start too, so that the method itself works from the rows as they are now.
    explicit DropCacheOnExit(const TypeCatalogue& catalogue) : catalogue_(catalogue) { catalogue_.dropCache(); }
    // The methods that use a Savepoint declare this object before it, so it is destroyed after it.
    // The cache is then dropped once a rollback is finished, and columns read halfway through do
    // not outlive it.
    ~DropCacheOnExit() { catalogue_.dropCache(); }
    DropCacheOnExit(const DropCacheOnExit&) = delete;
    DropCacheOnExit& operator=(const DropCacheOnExit&) = delete;
private:
    const TypeCatalogue& catalogue_;
};

// The header of the write-ahead log's index of the schema's file: the
// first 48 bytes of the shared memory beside it, kept twice, which every
// commit to the file rewrites (copy two, then copy one). It is read without
// a lock, as SQLite's own readers first read it, and taken only when both
// copies agree. False when the schema has no log open on the handle (another
// journal mode, or not read yet), inside a write transaction (where a
// rollback journal is open too), or when the copies differ (a commit is
// being written): the caller then asks SQLite.
bool readLogIndexHeader(sqlite3* handle, const char* schema, unsigned char (&header)[48])
{
    constexpr int kHeaderSize = 48;
    if (sqlite3_txn_state(handle, schema) == SQLITE_TXN_WRITE)
        return false;
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(handle, schema, SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
        return false;   // outside a write transaction only a write-ahead log stays open
    // The shared-memory methods came with version 2 of SQLite's file interface; a file object with
    // an older one has no such entry to call.
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods
        || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return false;
    volatile void* memory = nullptr;
    // The 0 after the region's size asks for a region that already exists and creates none. SQLite
    // may then answer OK with a null pointer, which is why the pointer is tested too.
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &memory) != SQLITE_OK || !memory)
        return false;
    // Volatile, because other processes write this memory while it is read and both passes must
    // really be made.
    const volatile unsigned char* shared = static_cast<const volatile unsigned char*>(memory);
    unsigned char second[kHeaderSize];
    for (int i = 0; i < kHeaderSize; ++i)
        header[i] = shared[i];
    // Keeps the two passes in order. The writer changes copy two first and copy one last, and the
    // reader goes the other way round, so a commit that falls between the passes shows up as two
    // differing copies.
    std::atomic_thread_fence(std::memory_order_acquire);
    for (int i = 0; i < kHeaderSize; ++i)
        second[i] = shared[kHeaderSize + i];
    // Byte 12 is the header's "initialised" mark.
    return header[12] != 0 && std::memcmp(header, second, kHeaderSize) == 0;
}

} // namespace

TypeCatalogue::SchemaCache* TypeCatalogue::currentCache(const QString& key, const QString& schema) const
{
    SchemaCache& cache = caches_[key];
    if (batches_ > 0 && cache.checkedInLook == looks_)
        return &cache;   // found standing earlier in this batch: translating it changes no file
    const QByteArray name = schema.toUtf8();
    // SQLite returns null for a schema it does not know and an empty name for a database without a
    // file, such as temp. The header is read for neither, but an empty name still goes on to the
    // version.
    const char* file = sqlite3_db_filename(handle_, name.constData());
    // Nothing committed to the file since its version was last read: the
    // log index's header (shared memory) is unchanged. This spares the
    // version's read transaction and its file locks, system calls each.
    unsigned char header[sizeof cache.logHeader];
    const bool headerRead = file && *file && readLogIndexHeader(handle_, name.constData(), header);
    if (headerRead && cache.logHeaderKnown && cache.file == file
        && std::memcmp(header, cache.logHeader, sizeof header) == 0) {
        // Outside a batch the mark is set to 0, so the result of this check is not carried into a
        // batch that starts later.
        cache.checkedInLook = batches_ > 0 ? looks_ : 0;
        return &cache;
    }
    // The header read before the version pairs with it only when the version
    // is read in a read transaction of its own (a transaction's reads keep
    // the file as it stood when it began).
    const bool pairHeader = headerRead && sqlite3_txn_state(handle_, name.constData()) == SQLITE_TXN_NONE;
    // PRAGMA data_version changes when another connection (of this program
    // or another) committed a change of the file; this connection's own
    // changes of the catalogue go through its DDL, which drops the cache.
    // On a file with a write-ahead log it reads the log's index (shared
    // memory beside the file), which every commit moves on, without waiting
    // for any writer; the file's header no longer tells of commits there.
    if (!cache.versionLookup) {
        // Prepared once for each schema and kept, since this runs on lookups outside a batch as
        // well. If it cannot be prepared the pointer stays null, the version stays -1, and the
        // next call tries again.
        const QByteArray sql = QStringLiteral("PRAGMA %1.data_version").arg(quoteIdentifier(schema)).toUtf8();
        if (sqlite3_prepare_v2(handle_, sql.constData(), -1, &cache.versionLookup, nullptr) != SQLITE_OK) {
            sqlite3_finalize(cache.versionLookup);
            cache.versionLookup = nullptr;
        }
    }
    std::int64_t version = -1;
    if (cache.versionLookup) {
        if (sqlite3_step(cache.versionLookup) == SQLITE_ROW)
            version = sqlite3_column_int64(cache.versionLookup, 0);
        sqlite3_reset(cache.versionLookup);
    }
    // Without a version nothing kept can be trusted, so the marks are cleared along with the
    // contents and the next call has to go through the full check.
    if (!file || version < 0) {
        cache.tables.clear();
        cache.searchColumns.clear();
        cache.checkedInLook = 0;
        cache.logHeaderKnown = false;
        return nullptr;
    }
    cache.checkedInLook = batches_ > 0 ? looks_ : 0;
    // The file's name is compared as well, because another database may have been attached under
    // the same schema name and may happen to show the same version number.
    if (cache.file != file || cache.dataVersion != version) {
        cache.tables.clear();
        cache.searchColumns.clear();
        cache.file = file;
        cache.dataVersion = version;
    }
    // Set on both paths: a header that does not belong to this version must not be left in force,
    // or the next call would compare against an older state.
    cache.logHeaderKnown = pairHeader;
    if (pairHeader)
        std::memcpy(cache.logHeader, header, sizeof header);
    return &cache;
}

void TypeCatalogue::attach(sqlite3* handle, const QString& currentDatabase)
{
    // Goes first, so that nothing prepared on the old connection is used with the new one.
    finalizeLookups();
    handle_ = handle;
    currentDatabase_ = currentDatabase;
}

// False when no hook is set. tableIn takes true to mean that a failed lookup is worth trying
// again.
bool TypeCatalogue::reach(const QString& schema) const
{
    return reach_ && reach_(schema);
}

TypeCatalogue::TableName TypeCatalogue::resolve(const QString& table) const
{
    // Most names are a bare table name of the current database.
    if (!table.isEmpty() && !table.contains(QLatin1Char('.'))) {
        // The short way is taken only when there is nothing to unquote or trim and the table is
        // not temporary; other names go through the full reading below.
        const QChar first = table.front();
        if (first != QLatin1Char('#') && first != QLatin1Char('[') && first != QLatin1Char('"') && !first.isSpace()
            && !table.back().isSpace())
            return {QStringLiteral("main"), table};
    }
    QStringList parts;
    for (const QString& p : table.split(QLatin1Char('.')))
        parts << unquoteName(p);
    const QString name = parts.last();
    // Tested before the database part, so tempdb..#t goes to temp as well. The # remains part of
    // the name.
    if (name.startsWith(QLatin1Char('#')))
        return {QStringLiteral("temp"), name};
    QString database = parts.size() >= 2 ? parts.first() : QString();
    // dbo stands for the owner only in a name of two parts. In db.dbo.x the first part is the
    // database and dbo is simply not looked at.
    if (parts.size() == 2 && database.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
        database.clear();
    if (database.isEmpty() || database.compare(currentDatabase_, Qt::CaseInsensitive) == 0
        || (Server::isMsdb(database) && Server::isMsdb(currentDatabase_)))
        return {QStringLiteral("main"), name};
    // A table named through tempdb without the # is taken as a temporary one too.
    if (database.compare(QLatin1String("tempdb"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("temp"), name};
    if (database.compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("temp"), name};
    if (Server::isMsdb(database))
        return {QStringLiteral("MSDB"), name};
    return {database, name};
}

// Maps a T-SQL type name to the field type the program sees. Any name not recognised becomes
// String, and only an empty one is Unknown.
FieldType TypeCatalogue::fieldTypeOf(const QString& tsqlType)
{
    const QString t = tsqlType.toLower();
    if (t == QLatin1String("bit"))
        return FieldType::Boolean;
    if (t == QLatin1String("int") || t == QLatin1String("smallint") || t == QLatin1String("tinyint") || t == QLatin1String("bigint"))
        return FieldType::Integer;
    if (t == QLatin1String("numeric") || t == QLatin1String("decimal") || t == QLatin1String("money")
        || t == QLatin1String("smallmoney") || t == QLatin1String("float") || t == QLatin1String("real"))
        return FieldType::Float;
    // The search for "date" covers datetime, smalldatetime and datetime2. time is matched whole,
    // so that timestamp gets past this line and becomes a Blob below.
    if (t.contains(QLatin1String("date")) || t == QLatin1String("time"))
        return FieldType::DateTime;
    if (t == QLatin1String("image") || t.contains(QLatin1String("binary")) || t == QLatin1String("timestamp"))
        return FieldType::Blob;
    if (t.isEmpty())
        return FieldType::Unknown;
    return FieldType::String;
}

void TypeCatalogue::ensureCatalogue(sqlite3* handle, const QString& schema)
{
    // Run ahead of the DDL methods' catalogue writes, so it must do nothing when the table is
    // there. NOCASE on both names makes the lookups and the primary key ignore case, as T-SQL
    // names do.
    execSql(handle, QStringLiteral("CREATE TABLE IF NOT EXISTS %1.__columns(tbl TEXT NOT NULL COLLATE NOCASE, "
                                    "col TEXT NOT NULL COLLATE NOCASE, ordinal INTEGER, type TEXT, length INTEGER, "
                                    "prec INTEGER, scale INTEGER, identity INTEGER, nullable INTEGER, pk INTEGER, "
                                    "PRIMARY KEY(tbl, col))")
                         .arg(quoteIdentifier(schema)));
    // A table's columns are read in their order from this index alone (the
    // first translation of every statement asks for them). A database made
    // before it gets it when first reached; where that database is busy it
    // waits for the next time, the lookup meanwhile sorting the rows itself.
    try {
        execSql(handle, QStringLiteral("CREATE INDEX IF NOT EXISTS %1.__columns_in_order ON __columns"
                                        "(tbl, ordinal, col, type, length, prec, scale, identity, nullable, pk)")
                             .arg(quoteIdentifier(schema)));
    } catch (const Error&) {
    }
}

// Tells whether the table's search index covers the column, by listing the columns of the index's
// own table. A table without an index gives no rows there and so the answer false; temporary
// tables are answered without looking.
bool TypeCatalogue::searchIndexed(const QString& tableText, const QString& column) const
{
    if (!handle_)
        return false;
    const TableName table = resolve(tableText);
    if (table.schema == QLatin1String("temp"))
        return false;
    SchemaCache* cache = currentCache(table.schema.toLower(), table.schema);
    const QString key = table.name.toLower();
    QStringList columns;
    if (cache && cache->searchColumns.contains(key)) {
        columns = cache->searchColumns.value(key);
    } else {
        // One statement serves every schema because the schema is a bound value here. tableIn
        // needs a statement for each, since a schema name in FROM cannot be bound.
        if (!searchLookup_
            && sqlite3_prepare_v2(handle_, "SELECT name FROM pragma_table_info(?1, ?2)", -1, &searchLookup_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(searchLookup_);
            searchLookup_ = nullptr;
        }
        if (sqlite3_stmt* st = searchLookup_) {
            const QByteArray index = SearchIndex::indexName(table.name).toUtf8();
            const QByteArray schema = table.schema.toUtf8();
            sqlite3_bind_text(st, 1, index.constData(), int(index.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, schema.constData(), int(schema.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            // Reset and cleared so that the kept statement holds no read open and can be bound
            // again next time.
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
        // An empty list is kept too, so a table without a search index is not asked about again
        // until the file changes.
        if (cache)
            cache->searchColumns.insert(key, columns);
    }
    return columns.contains(column, Qt::CaseInsensitive);
}

// Inside a batch this is the version found at the batch's first look, not a fresh one. -1 means
// there is no handle or the version could not be read.
std::int64_t TypeCatalogue::dataVersion(const QString& schema) const
{
    if (!handle_)
        return -1;
    const SchemaCache* cache = currentCache(schema.toLower(), schema);
    return cache ? cache->dataVersion : -1;
}

std::vector<tsql::CatalogColumn> TypeCatalogue::columnsIn(const QString& schema, const QString& table) const
{
    return tableIn(schema, table)->columns();
}

std::shared_ptr<const tsql::CatalogTable> TypeCatalogue::tableIn(const QString& schema, const QString& table) const
{
    // The unknown cases share this one empty table, so a caller gets a pointer it can use without
    // testing it for null.
    static const auto none = std::make_shared<const tsql::CatalogTable>();
    std::vector<tsql::CatalogColumn> out;
    if (!handle_)
        return none;
    const QString key = schema.toLower();
    sqlite3_stmt* st = columnLookups_.value(key);
    if (!st) {
        const QByteArray sql = QStringLiteral("SELECT tbl,col,type,length,prec,scale,identity,nullable,pk FROM %1.__columns "
                                              "WHERE tbl=? ORDER BY ordinal")
                                   .arg(quoteIdentifier(schema)).toUtf8();
        int rc = sqlite3_prepare_v2(handle_, sql.constData(), -1, &st, nullptr);
        // The first attempt may fail just because the database is not attached yet. reach gets one
        // chance to change that before the table counts as unknown.
        if (rc != SQLITE_OK && reach(schema))
            rc = sqlite3_prepare_v2(handle_, sql.constData(), -1, &st, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);   // no catalogue in that database: nothing known
            return none;
        }
        columnLookups_.insert(key, st);
    }
    // Called before the version is looked at, so that whatever the hook changes in the file is
    // noticed by currentCache and not hidden behind kept columns.
    if (beforeRead_ && key != QLatin1String("main") && key != QLatin1String("temp"))
        beforeRead_(schema);
    // Kept columns, when the database has not changed since they were read.
    SchemaCache* cache = currentCache(key, schema);
    const QString tableKey = table.toLower();
    if (cache) {
        const auto hit = cache->tables.constFind(tableKey);
        // The table is shared and constant, so a caller may go on using it after the cache has
        // been dropped.
        if (hit != cache->tables.constEnd())
            return *hit;
    }
    const QByteArray t = table.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    int rc = SQLITE_ROW;
    // The table's name and the few type names repeat from row to row: each
    // distinct spelling is made into a QString once and shared.
    const auto shared = [st](int column, QByteArray& lastBytes, QString& last) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
        const int size = sqlite3_column_bytes(st, column);
        // A null text means no row has been read yet. Only the previous row's text is remembered,
        // so a run of equal types shares one string and a change of type makes a new one.
        if (last.isNull() || lastBytes.size() != size || std::memcmp(lastBytes.constData(), text, std::size_t(size)) != 0) {
            lastBytes = QByteArray(text, size);
            last = QString::fromUtf8(lastBytes);
        }
        return last;
    };
    QByteArray tableBytes, typeBytes;
    QString tableName, typeName;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        tsql::CatalogColumn c;
        c.table = shared(0, tableBytes, tableName);
        c.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_bytes(st, 1));
        c.type = shared(2, typeBytes, typeName);
        c.length = sqlite3_column_int(st, 3);
        c.precision = sqlite3_column_int(st, 4);
        c.scale = sqlite3_column_int(st, 5);
        c.identity = sqlite3_column_int(st, 6) != 0;
        c.nullable = sqlite3_column_int(st, 7) != 0;
        c.primaryKey = sqlite3_column_int(st, 8) != 0;
        out.push_back(std::move(c));
    }
    // SQLITE_DONE alone means the list is complete. Any other end goes to the recovery below, and
    // the rows gathered so far are not used.
    if (rc == SQLITE_DONE) {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        // A text column declared without the server's collation compares
        // case-sensitively (COLLATE ..._CS_AS / _BIN).
        const QByteArray s = schema.toUtf8();
        const QChar* lastType = nullptr;   // the rows share each type's text
        bool textType = false;
        for (tsql::CatalogColumn& c : out) {
            // Comparing the pointers is enough: the same pointer is the same shared text, and a
            // different one merely means testing the type again.
            if (c.type.constData() != lastType) {
                lastType = c.type.constData();
                textType = c.type.contains(QLatin1String("char")) || c.type.contains(QLatin1String("text"));
            }
            if (textType) {
                const char* collation = nullptr;
                if (sqlite3_table_column_metadata(handle_, s.constData(), t.constData(), c.name.toUtf8().constData(), nullptr,
                                                  &collation, nullptr, nullptr, nullptr) == SQLITE_OK)
                    c.caseSensitive = collation && sqlite3_stricmp(collation, "TSQLCI") != 0;
            }
        }
        // A table without rows in the catalogue is kept as well, as an empty one, so an unknown
        // name costs one read until the file changes.
        auto known = std::make_shared<const tsql::CatalogTable>(std::move(out));
        if (cache)
            cache->tables.insert(tableKey, known);
        return known;
    }
    // The database went away (detached, dropped) or its catalogue did: the
    // lookup is prepared anew next time, after reaching the database again
    // where another file is there under its name now.
    sqlite3_finalize(st);
    // The entry has to go before the call below, which would otherwise find the finalized
    // statement under the same key.
    columnLookups_.remove(key);
    if (reach(schema))
        return tableIn(schema, table);
    return none;
}

std::vector<tsql::CatalogColumn> TypeCatalogue::columns(const QString& table) const
{
    const TableName name = resolve(table);
    return columnsIn(name.schema, name.name);
}

std::shared_ptr<const tsql::CatalogTable> TypeCatalogue::table(const QString& table) const
{
    const TableName name = resolve(table);
    return tableIn(name.schema, name.name);
}

std::optional<tsql::CatalogColumn> TypeCatalogue::column(const QString& table, const QString& column) const
{
    for (auto& c : columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

// Parses the text, settles which columns make the primary key, builds the SQLite statement, and
// only then opens the savepoint that creates the table and its catalogue rows together. Errors in
// the declaration are thrown before anything is written.
void TypeCatalogue::createTable(const QString& text)
{
    const DropCacheOnExit dropCache(*this);
    ParsedTable parsed = parseCreateTable(text);
    const TableName table = resolve(parsed.name);
    // Gives a database that is not attached yet the chance to be. The answer is not looked at: if
    // the schema is still missing, the statements below fail.
    reach(table.schema);
    const bool temp = table.schema == QLatin1String("temp");
    std::vector<ColumnDef>& columns = parsed.columns;
    const QStringList& tableKey = parsed.tableKey;
    QStringList constraints = parsed.constraints;
    if (temp) {
        for (auto& col : columns)
            col.references.clear();
    } else {
        constraints << parsed.foreignKeys;
    }

    int identities = 0;
    int columnKeys = 0;
    // Points into columns and is later compared by address, so the vector must not grow or be
    // reordered from here on.
    const ColumnDef* identity = nullptr;
    for (auto& col : columns) {
        identities += col.identity ? 1 : 0;
        columnKeys += col.primaryKey ? 1 : 0;
        col.inTableKey = tableKey.contains(col.name, Qt::CaseInsensitive);
        if (col.identity)
            identity = &col;
    }
    // A key on a column and a key on the table exclude each other too, since SQLite could be given
    // only one of them.
    if (identities > 1 || columnKeys > 1 || (columnKeys && !tableKey.isEmpty()))
        throw Error(ErrorCode::Syntax, QStringLiteral("Table '%1' declares more than one identity or primary key.").arg(table.name));

    // An identity column becomes SQLite's INTEGER PRIMARY KEY AUTOINCREMENT;
    // a primary key declared on other columns is then kept as a unique key.
    const bool tableKeyIsIdentity = identity && tableKey.size() == 1 && identity->inTableKey;
    QStringList defs;
    for (auto& col : columns) {
        // Must come before columnSql, which copies the default as it finds it.
        storeDefault(handle_, col);
        defs << columnSql(col, identity == &col, identity != nullptr);
    }
    if (!tableKey.isEmpty() && !tableKeyIsIdentity) {
        QStringList cols;
        for (const QString& col : tableKey) cols << quoteIdentifier(col);
        defs << (identity ? QStringLiteral("UNIQUE(") : QStringLiteral("PRIMARY KEY(")) + cols.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    // SQLite takes table constraints only after the last column, while T-SQL lets them stand
    // between columns, so they are added at the end.
    defs << constraints;
    const QString sql = (temp ? QStringLiteral("CREATE TEMP TABLE ") : QStringLiteral("CREATE TABLE %1.").arg(quoteIdentifier(table.schema)))
        + quoteIdentifier(table.name) + QStringLiteral(" (\n  ") + defs.join(QStringLiteral(",\n  ")) + QStringLiteral("\n)");

    Savepoint savepoint(handle_);
    ensureCatalogue(table.schema);
    execSql(handle_, sql);
    // Rows left by an earlier table of this name would otherwise stay and be reported as columns
    // of the new one.
    execSql(handle_, QStringLiteral("DELETE FROM %1.__columns WHERE tbl=%2").arg(quoteIdentifier(table.schema), quoted(table.name)));
    int ordinal = 1;
    // Ordinals count from 1. An identity column is recorded as the primary key only when the text
    // declares no other key, although in SQLite it is the key in either case.
    for (auto& col : columns)
        insertCatalogueRow(handle_, table.schema, table.name, col, ordinal++,
                           col.primaryKey || col.inTableKey || (identity == &col && columnKeys == 0 && tableKey.isEmpty()));
    savepoint.release();
}

// Reads a CREATE TABLE text the way createTable does, but only describes it and touches no
// database. table receives the dotted name without its quotes; keys is added to and not cleared.
std::vector<TypeCatalogue::DeclaredColumn> TypeCatalogue::declaredColumns(const QString& text, QString& table,
                                                                          QStringList* keys)
{
    const ParsedTable parsed = parseCreateTable(text);
    table = parsed.name;
    if (keys) {
        // The list also holds CHECK texts, so the UNIQUE ones are picked out by how they begin.
        for (const QString& constraint : parsed.constraints)
            if (constraint.startsWith(QLatin1String("UNIQUE")))
                *keys << constraint;
        *keys << parsed.foreignKeys;
        for (const ColumnDef& def : parsed.columns) {
            // Keys declared on a column are written in the table-level form, so the caller finds
            // one form whichever way the text declared them.
            if (def.unique)
                *keys << QStringLiteral("UNIQUE(") + quoteIdentifier(def.name) + QLatin1Char(')');
            if (!def.references.isEmpty())
                *keys << QStringLiteral("FOREIGN KEY(") + quoteIdentifier(def.name) + QStringLiteral(") ") + def.references;
        }
    }
    const std::vector<ColumnDef>& columns = parsed.columns;
    const QStringList& tableKey = parsed.tableKey;
    const bool anyKey = !tableKey.isEmpty() || std::any_of(columns.begin(), columns.end(), [](const ColumnDef& d) { return d.primaryKey; });
    std::vector<DeclaredColumn> out;
    for (const ColumnDef& def : columns) {
        DeclaredColumn d;
        d.column = catalogColumnOf(def);
        d.column.table = table.section(QLatin1Char('.'), -1);
        d.column.identity = def.identity;
        // The same rule createTable applies: an identity column is the key when no other is
        // declared.
        d.column.primaryKey = def.primaryKey || tableKey.contains(def.name, Qt::CaseInsensitive) || (def.identity && !anyKey);
        d.column.nullable = !def.notNull && !d.column.primaryKey && !def.identity;
        d.column.caseSensitive = def.caseSensitive;
        // This is the expression as rendered and not the stored form createTable writes, because
        // storeDefault needs a connection.
        d.defaultSql = def.defaultExpr;
        out.push_back(std::move(d));
    }
    return out;
}

// The counterpart of declaredColumns for what follows ADD, again without a database. Key and
// identity flags are not filled in, as alterTableAdd refuses such columns anyway.
std::vector<TypeCatalogue::DeclaredColumn> TypeCatalogue::declaredAddedColumns(const QString& definitions)
{
    Cursor c(ddlTokens(definitions), definitions);
    c.accept("COLUMN");
    std::vector<DeclaredColumn> out;
    do {
        const ColumnDef def = parseColumn(c);
        DeclaredColumn d;
        d.column = catalogColumnOf(def);
        d.column.nullable = !def.notNull;
        d.column.caseSensitive = def.caseSensitive;
        d.defaultSql = def.defaultExpr;
        out.push_back(std::move(d));
        c.accept("ADD");
    } while (c.acceptPunct(QLatin1Char(',')));
    if (!c.atEnd())
        c.fail();
    return out;
}

// Adds one or more columns to a table. They share one savepoint, so an error in the third also
// takes back the first two.
void TypeCatalogue::alterTableAdd(const QString& tableText, const QString& definitions)
{
    const DropCacheOnExit dropCache(*this);
    const TableName table = resolve(tableText);
    reach(table.schema);
    Cursor c(ddlTokens(definitions), definitions);
    Savepoint savepoint(handle_);
    ensureCatalogue(table.schema);
    int ordinal = 1;
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT count(*) FROM pragma_table_info(?, ?)").toUtf8();
        if (sqlite3_prepare_v2(handle_, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray t = table.name.toUtf8(), s = table.schema.toUtf8();
            sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, s.constData(), s.size(), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                ordinal = sqlite3_column_int(st, 0) + 1;
        }
        sqlite3_finalize(st);
        // The new column's ordinal is the number of columns plus one, so a table of three gives 4.
        // A table has at least one column, so an ordinal still at 1 means the table was not found.
        if (ordinal == 1)
            throw serverError(ServerError::InvalidObject, {tableText});
    }
    c.accept("COLUMN");
    do {
        // parseColumn would take these words for a column name, so they are caught first and get a
        // message that says what is not supported.
        for (const char* word : {"CONSTRAINT", "PRIMARY", "FOREIGN", "UNIQUE", "CHECK"})
            if (c.peek().is(word))
                throw Error(ErrorCode::Syntax,
                            QStringLiteral("Unsupported T-SQL (ALTER TABLE ... ADD %1): constraints are declared with the table.").arg(QLatin1String(word)));
        ColumnDef col = parseColumn(c);
        // SQLite's ADD COLUMN does not take a PRIMARY KEY or UNIQUE column either.
        if (col.identity || col.primaryKey || col.unique)
            throw Error(ErrorCode::Syntax, QStringLiteral("ALTER TABLE ADD of a key or identity column '%1' is not supported.").arg(col.name));
        if (col.notNull && col.defaultExpr.isEmpty())
            throw Error(ErrorCode::General,
                        QStringLiteral("ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT "
                                       "definition specified. Column '%1' cannot be added.").arg(col.name));
        if (table.schema == QLatin1String("temp"))
            col.references.clear();
        // Asked beforehand so that the caller gets the server's own error for a duplicate and not
        // SQLite's. Columns added earlier in this loop are already in the table, so a name given
        // twice in one statement is caught too.
        if (hasColumn(handle_, table, col.name))
            throw serverError(ServerError::DuplicateColumn, {col.name, table.name});
        storeDefault(handle_, col);
        // Identity and key columns were refused above, so both flags are false.
        execSql(handle_, QStringLiteral("ALTER TABLE %1.%2 ADD COLUMN %3")
                             .arg(quoteIdentifier(table.schema), quoteIdentifier(table.name), columnSql(col, false, false)));
        insertCatalogueRow(handle_, table.schema, table.name, col, ordinal++, false);
        c.accept("ADD");   // "add A int, add B int" is not T-SQL, but harmless
    } while (c.acceptPunct(QLatin1Char(',')));
    // Thrown while the savepoint is still open, so the columns already added are taken back.
    if (!c.atEnd())
        c.fail();
    savepoint.release();
}

// SQLite cannot change the declared type of a column in place. So the new type and nullability go
// into the catalogue row, and the values are rewritten to the form the new type stores. This works
// only between types that share a storage class or are listed as compatible below.
void TypeCatalogue::alterColumn(const QString& tableText, const QString& column, const QString& typeText)
{
    const DropCacheOnExit dropCache(*this);
    const TableName table = resolve(tableText);
    reach(table.schema);
    Cursor c(ddlTokens(typeText), typeText);
    TsqlType type = parseType(c);
    bool notNull = false;
    if (c.accept("NOT")) { c.expect("NULL"); notNull = true; }
    else c.accept("NULL");
    if (!c.atEnd())
        c.fail();

    Savepoint savepoint(handle_);
    ensureCatalogue(table.schema);
    // The column as SQLite has it: name as stored, ordinal and storage class.
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT cid, name, type, pk FROM pragma_table_info(?, ?) WHERE name=? COLLATE NOCASE").toUtf8();
    int rc = sqlite3_prepare_v2(handle_, sql.constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(handle_, rc);
    const QByteArray t = table.name.toUtf8(), s = table.schema.toUtf8(), n = column.toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, s.constData(), s.size(), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, n.constData(), n.size(), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_ROW) {
        // Finalized by hand on this way out as well, because the throw would skip the call further
        // down.
        sqlite3_finalize(st);
        throw serverError(ServerError::InvalidColumn, {column});
    }
    // SQLite numbers columns from 0 and the catalogue from 1, so the third column has cid 2 and
    // ordinal 3.
    const int ordinal = sqlite3_column_int(st, 0) + 1;
    const QString storedName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    const QString declared = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).toUpper();
    const bool pk = sqlite3_column_int(st, 3) != 0;
    // The texts had to be copied before this, since SQLite's pointers to them end with the
    // statement.
    sqlite3_finalize(st);

    // Only the storage word is compared: "TEXT COLLATE TSQLCI" is cut to TEXT. A change between
    // varchar and datetime therefore passes, since both are kept as text.
    const QString wanted = sqliteTypeOf(type, false).section(QLatin1Char(' '), 0, 0);
    const QString have = declared.section(QLatin1Char(' '), 0, 0);
    // An int column may become numeric(10,2), because a column SQLite declares INTEGER still keeps
    // 1.5 as it is. The other way, from REAL to an integer type, is refused.
    const bool compatible = have == wanted || (have.isEmpty()) || (have == QLatin1String("NUMERIC") && type.storage == Storage::Real)
        || (have == QLatin1String("INTEGER") && type.storage == Storage::Real);
    if (!compatible)
        throw Error(ErrorCode::General,
                    QStringLiteral("ALTER COLUMN cannot change column '%1' from %2 to %3 here.").arg(column, declared, type.name));

    ColumnDef col;
    col.name = storedName;
    col.type = type;
    col.notNull = notNull;
    // The type text cannot say whether the column is an identity, so this is taken from the old
    // row. It must be read before insertCatalogueRow replaces that row.
    if (auto existing = this->column(table.schema == QLatin1String("main") ? table.name : table.schema + QLatin1Char('.') + table.name, storedName))
        col.identity = existing->identity;
    insertCatalogueRow(handle_, table.schema, table.name, col, ordinal, pk);
    const QString form = tsql::storedForm(catalogColumnOf(col), quoteIdentifier(storedName));
    // Writes only the rows whose value changes. IS NOT compares NULL like any other value, and
    // BINARY makes a difference in case or trailing blanks count, which the column's own collation
    // would overlook.
    if (!form.isEmpty())
        execSql(handle_, QStringLiteral("UPDATE %1.%2 SET %3=%4 WHERE %3 IS NOT %4 COLLATE BINARY")
                             .arg(quoteIdentifier(table.schema), quoteIdentifier(table.name), quoteIdentifier(storedName), form));
    savepoint.release();
}

// Removes a table's rows from the catalogue and does not touch the table itself. True means there
// were rows to remove; a missing handle, a missing catalogue and an unknown table all give false.
bool TypeCatalogue::forgetTable(const TableName& table)
{
    const DropCacheOnExit dropCache(*this);
    if (!handle_)
        return false;
    const QByteArray sql = QStringLiteral("DELETE FROM %1.__columns WHERE tbl=?").arg(quoteIdentifier(table.schema)).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);   // no catalogue in that schema: nothing to forget
        return false;
    }
    const QByteArray name = table.name.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    // sqlite3_changes tells of the last write that completed, so it is this DELETE's count only
    // when the step ended with SQLITE_DONE.
    const bool forgot = rc == SQLITE_DONE && sqlite3_changes(handle_) > 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throwSqliteError(handle_, rc);
    return forgot;
}

// Order matters here: SQLite refuses to drop a column that a trigger still names, so the triggers
// go first, then the column and its catalogue row. The savepoint brings all of it back if a step
// fails.
void TypeCatalogue::dropColumn(const TableName& table, const QString& column)
{
    const DropCacheOnExit dropCache(*this);
    reach(table.schema);
    Savepoint savepoint(handle_);
    const QString schema = quoteIdentifier(table.schema);
    // the rounding triggers of older databases name the columns
    dropStorageTriggers(handle_, table.schema);
    // and so do the search index's triggers: the index is made again over the columns left
    SearchIndex::dropFor(handle_, table.schema, table.name);
    execSql(handle_, QStringLiteral("ALTER TABLE %1.%2 DROP COLUMN %3").arg(schema, quoteIdentifier(table.name), quoteIdentifier(column)));
    ensureCatalogue(table.schema);
    execSql(handle_, QStringLiteral("DELETE FROM %1.__columns WHERE tbl=%2 AND col=%3")
                         .arg(schema, quoted(table.name), quoted(column)));
    // Comes last, when the table and its catalogue row no longer have the column.
    SearchIndex::ensureTable(handle_, table.schema, table.name);
    savepoint.release();
}

void TypeCatalogue::dropStorageTriggers(sqlite3* handle, const QString& schema)
{
    QStringList triggers;
    sqlite3_stmt* st = nullptr;
    // The prefix is compared with substr because an underscore is a wildcard in LIKE; "__round_"
    // is eight characters long.
    const QByteArray sql = QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='trigger' AND substr(name,1,8)='__round_'")
                               .arg(quoteIdentifier(schema)).toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throwSqliteError(handle, sqlite3_errcode(handle));
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        triggers << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The names are collected first and dropped only after this, because SQLite does not let the
    // schema be changed by a DROP while a read of it is still open.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throwSqliteError(handle, rc);
    for (const QString& trigger : std::as_const(triggers))
        execSql(handle, QStringLiteral("DROP TRIGGER %1.%2").arg(quoteIdentifier(schema), quoteIdentifier(trigger)));
}

} // namespace db
