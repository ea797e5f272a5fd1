/*
 * Gives the statement rewriters their shared ground: paired parentheses, split token ranges,
 * SQLite spellings of names and literals, and the types of columns in scope. The constructor pairs
 * the parentheses of the whole batch first, and the range helpers rely on those pairs to jump over
 * nested text. A rewriter calls begin() before it reads names, so that tables and parameters land
 * in its step, and end() when done. Column lookups walk the scopes outwards and leave details of
 * the column found in the last... members, which the next lookup may overwrite. Whatever cannot be
 * translated ends in unsupported(), which throws.
 */
#include "platform/db/tsql/Rewriter.h"

#include "platform/db/Value.h"

#include <algorithm>

namespace db::tsql {

using K = Token::Kind;

namespace {

// Parentheses and CASE nest the rewriter's recursion; deeper texts are refused
// rather than risking the stack.
constexpr int kMaxNesting = 100;

} // namespace

bool isNumericType(ExprType t) { return t == ExprType::Integer || t == ExprType::Numeric || t == ExprType::Boolean; }

// The parentheses make the collation cover the whole expression: COLLATE binds tighter than ||, so
// a || b COLLATE TSQLCI would apply to b alone.
QString collated(const QString& sql)
{
    return QLatin1Char('(') + sql + QStringLiteral(") COLLATE TSQLCI");
}

ColumnHint hintFor(ExprType type)
{
    switch (type) {
    case ExprType::Text: return ColumnHint::Text;
    case ExprType::Integer: return ColumnHint::Integer;
    case ExprType::Numeric: return ColumnHint::Numeric;
    case ExprType::DateTime: return ColumnHint::DateTime;
    case ExprType::Boolean: return ColumnHint::Boolean;
    default: return ColumnHint::None;
    }
}

// Tests run from text to numbers, partly by substring: "char" covers nvarchar, "int" covers
// bigint, "date" covers smalldatetime and "money" covers smallmoney. The names compared whole must
// come without a size: "numeric" gives Numeric, while "numeric(10,2)" matches nothing and gives
// Unknown.
ExprType typeOfCatalogType(const QString& tsqlType)
{
    const QString t = tsqlType.toLower();
    if (t.isEmpty())
        return ExprType::Unknown;
    if (t.contains(QLatin1String("char")) || t == QLatin1String("text") || t == QLatin1String("ntext")
        || t == QLatin1String("uniqueidentifier"))
        return ExprType::Text;
    if (t == QLatin1String("bit"))
        return ExprType::Boolean;
    if (t.contains(QLatin1String("int")))
        return ExprType::Integer;
    if (t.contains(QLatin1String("date")) || t.contains(QLatin1String("time")))
        return ExprType::DateTime;
    if (t == QLatin1String("numeric") || t == QLatin1String("decimal") || t.contains(QLatin1String("money"))
        || t == QLatin1String("float") || t == QLatin1String("real"))
        return ExprType::Numeric;
    return ExprType::Unknown;
}

bool isUnicodeType(QStringView tsqlType)
{
    // the second letter tells nvarchar, nchar and ntext from numeric at once
    if (tsqlType.size() < 5 || (tsqlType[0] != QLatin1Char('n') && tsqlType[0] != QLatin1Char('N')))
        return false;
    // Setting bit 0x20 folds an ASCII letter to lower case, so one switch serves both spellings.
    // The cases then check the whole prefix; ntext, which takes no length, must match exactly.
    switch (tsqlType[1].unicode() | 0x20) {
    case 'v': return tsqlType.startsWith(QLatin1String("nvarchar"), Qt::CaseInsensitive);
    case 'c': return tsqlType.startsWith(QLatin1String("nchar"), Qt::CaseInsensitive);
    case 't': return tsqlType.compare(QLatin1String("ntext"), Qt::CaseInsensitive) == 0;
    default: return false;
    }
}

// Types other than Integer and Boolean are converted as numeric. For Integer, the text x becomes
// tsql_as_number(x,'int').
QString textAsNumber(const QString& sql, ExprType type)
{
    const char* target = type == ExprType::Integer ? "int" : type == ExprType::Boolean ? "bit" : "numeric";
    return QStringLiteral("tsql_as_number(") + sql + QStringLiteral(",'") + QLatin1String(target) + QStringLiteral("')");
}

QString sqliteColumnType(ExprType type)
{
    switch (type) {
    case ExprType::Integer:
    case ExprType::Boolean: return QStringLiteral("INTEGER");
    case ExprType::Numeric: return QStringLiteral("REAL");
    case ExprType::Text: return QStringLiteral("TEXT COLLATE TSQLCI");
    case ExprType::DateTime: return QStringLiteral("TEXT");
    default: return QStringLiteral("COLLATE TSQLCI");
    }
}

QString lowerCase(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype k = 0; k < text.size(); ++k) {
        const ushort u = text[k].unicode();
        // The first non-ASCII unit abandons the half-filled buffer and lets Qt fold the whole
        // text, since its result may differ in length.
        if (u >= 0x80)
            return text.toString().toLower();
        d[k] = QChar(u >= 'A' && u <= 'Z' ? u + 32 : u);
    }
    return out;
}

void appendQuotedName(QString& out, QStringView name)
{
    // A ']' cannot be escaped inside SQLite's [name] form, so such a name goes into double quotes
    // with inner quotes doubled: a]"b becomes "a]""b".
    if (std::find(name.begin(), name.end(), QLatin1Char(']')) != name.end()) {
        out += QLatin1Char('"');
        for (const QChar c : name) {
            if (c == QLatin1Char('"'))
                out += QLatin1Char('"');
            out += c;
        }
        out += QLatin1Char('"');
        return;
    }
    // [name], written in place
    const qsizetype at = out.size();
    // Room for the name and its two brackets is made first, then filled through a raw pointer. The
    // resize may move the buffer, so `name` must not be a view into `out`.
    out.resize(at + name.size() + 2);
    QChar* d = out.data() + at;
    *d++ = u'[';
    std::copy(name.begin(), name.end(), d);
    d[name.size()] = u']';
}

QString quoteName(QStringView name)
{
    QString q;
    q.reserve(name.size() + 4);
    appendQuotedName(q, name);
    return q;
}

// Fills match_ in both directions, so matching() answers from either parenthesis; tokens that are
// not parentheses keep -1. Later code can jump without checking, because an unbalanced batch
// throws here.
Rewriter::Rewriter(const TokenList& tokens, const Catalog* catalog, const TranslateOptions& options,
                   TempHints& tempHints)
    : t_(tokens), catalog_(catalog), options_(options), tempHints_(tempHints),
      match_(static_cast<std::size_t>(tokens.size()), -1)
{
    std::vector<int> stack;
    int cases = 0;
    // one pass over every token of the batch: read through a plain pointer
    const Token* const all = t_.tokens().data();
    const int n = t_.size();
    for (int i = 0; i < n; ++i) {
        const Token& tk = all[i];
        // END also closes blocks that no CASE opened, so it lowers the count only while a CASE is
        // open; the count thus never goes negative.
        if (tk.flags & Token::CaseOrEnd) {
            if (t_.isWord(i, "case"))
                ++cases;
            else if (cases > 0)
                --cases;
        }
        // Open parentheses and open CASEs count together: 60 of one inside 41 of the other is
        // refused.
        if (static_cast<int>(stack.size()) + cases > kMaxNesting)
            unsupported(i, i + 1, QStringLiteral("nesting deeper than %1 levels").arg(kMaxNesting));
        if (tk.kind != Token::Kind::Op || tk.len != 1)
            continue;
        if (tk.first == u'(') {
            stack.push_back(i);
        } else if (tk.first == u')') {
            if (stack.empty())
                unsupported(i, i + 1, QStringLiteral("unbalanced ')'"));
            match_[static_cast<std::size_t>(stack.back())] = i;
            match_[static_cast<std::size_t>(i)] = stack.back();
            stack.pop_back();
        }
    }
    // The top of the stack is the innermost parenthesis left open, which is the one the error
    // quotes.
    if (!stack.empty())
        unsupported(stack.back(), stack.back() + 1, QStringLiteral("unbalanced '('"));
}

// Callers may pass a range that is empty or runs past the last token: the bounds are clamped and
// the range widened to at least one token before the text is quoted.
void Rewriter::unsupported(int b, int e, const QString& what) const
{
    QString near = t_.sourceText(std::max(0, b), std::min(t_.size(), std::max(b + 1, e)));
    if (near.size() > 80)
        near = near.left(80) + QStringLiteral("...");
    throw Error(ErrorCode::Syntax, QStringLiteral("Unsupported T-SQL (%1) near '%2'").arg(what, near));
}

// The pointers lead into the caller's step, which must stay in place until end(). While they are
// null, addParameter() and tableName() record nothing.
void Rewriter::begin(SqlStep& step)
{
    params_ = &step.parameterNames;
    facts_ = &step.facts;
    storedParams_ = &step.storedParameters;
}

void Rewriter::end()
{
    params_ = nullptr;
    facts_ = nullptr;
    storedParams_ = nullptr;
}

QString Rewriter::literal(const QString& text) const
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString Rewriter::dateLiteral(const QString& text) const
{
    // A date that parses and falls in 1753 or later is fixed now in canonical form. Anything else
    // is left to tsql_datetime() at run time, so a bad date fails when the statement runs, not
    // during translation.
    const QDateTime d = parseDateTime(text);
    if (d.isValid() && d.date().year() >= 1753)
        return literal(canonicalDateTime(d));
    // '' is 1900-01-01, a time alone is that time on it; others fail
    return QStringLiteral("tsql_datetime(") + literal(text) + QLatin1Char(')');
}

void Rewriter::addParameter(const QString& name)
{
    if (!params_)
        return;
    // Names differing only in case are one parameter: after :Id, a later :ID adds nothing, and the
    // first spelling and position stay.
    for (const QString& p : *params_)
        if (p.compare(name, Qt::CaseInsensitive) == 0)
            return;
    params_->append(name);
}

std::vector<TokenRange> Rewriter::commaItems(TokenRange r) const
{
    std::vector<TokenRange> items;
    items.reserve(4);
    commaItems(r, items);
    return items;
}

// Only commas outside parentheses split: "a, f(b, c)" gives two items. The last item is appended
// unconditionally, so an empty range yields one empty item and a trailing comma an empty last one;
// callers must deal with those.
void Rewriter::commaItems(TokenRange r, std::vector<TokenRange>& items) const
{
    int start = r.b;
    for (int i = r.b; i < r.e; ++i) {
        if (t_.isOp(i, "(")) {
            i = matching(i);
            continue;
        }
        if (t_.isOp(i, ",")) {
            items.push_back({start, i});
            start = i + 1;
        }
    }
    items.push_back({start, r.e});
}

// Parenthesised text is jumped over, so the FROM or WHERE of a subquery is not taken for the
// statement's own.
int Rewriter::findWord(int b, int e, const char* word) const
{
    for (int i = b; i < e; ++i) {
        if (t_.isOp(i, "(")) {
            i = matching(i);
            continue;
        }
        if (t_.isWord(i, word))
            return i;
    }
    return -1;
}

QString Rewriter::lowerWord(QStringView word)
{
    for (const QString& known : lowerWords_) {
        if (known.size() != word.size())
            continue;
        qsizetype k = 0;
        for (; k < word.size(); ++k) {
            ushort u = word[k].unicode();
            if (u >= 'A' && u <= 'Z')
                u += 32;
            if (u != known[k].unicode())
                break;
        }
        if (k == word.size())
            return known;
    }
    QString lower = lowerCase(word);
    // Only ASCII words are kept, because the search above folds A to Z alone and could not match
    // other letters reliably.
    if (std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; }))
        lowerWords_.push_back(lower);
    return lower;
}

// ---------------------------------------------------------------- table names

TableRef Rewriter::tableName(int& i, int e) const
{
    QStringList parts;
    const int start = i;
    for (;;) {
        if (i < e && (t_[i].is(K::Word) || t_[i].is(K::Name))) {
            parts.append(t_[i].is(K::Name) ? t_[i].value : t_.text(i).toString());
            ++i;
        } else {
            // An omitted part is kept as an empty string so that positions hold: "db..T" gives db,
            // empty, T. With three parts the first is the database; the middle one, or the first
            // of two as in dbo.T, is dropped.
            parts.append(QString());
        }
        if (i < e && t_.isOp(i, ".")) {
            ++i;
            continue;
        }
        break;
    }
    if (parts.size() > 3 || parts.constLast().isEmpty())
        unsupported(start, i + 1, QStringLiteral("table name"));
    const QString name = parts.constLast();
    const QString database = parts.size() == 3 ? parts.first() : QString();
    TableRef ref;
    ref.name = name;
    // A # name goes to SQLite's temp schema whatever database was written before it, so tempdb..#T
    // becomes temp.[#T].
    if (name.startsWith(QLatin1Char('#'))) {
        ref.temp = true;
        ref.schema = QStringLiteral("temp");
        ref.key = name;
        ref.qualifier = QStringLiteral("temp");
        ref.sql = QStringLiteral("temp.") + quoteName(name);
    } else {
        resolveSchema(database, ref);
    }
    if (facts_)
        facts_->addTable({ref.schema, ref.name});
    return ref;
}

// An empty schema means main and a bare name. The current schema is written out in the SQL but
// left off the catalogue key; any other schema except temp joins the key, as in "MSDB.T".
void Rewriter::resolveSchema(const QString& database, TableRef& ref) const
{
    const QString& name = ref.name;
    const QString schema = schemaForDatabase(database, options_);
    if (schema.isEmpty()) {
        ref.schema = QStringLiteral("main");
        ref.key = name;
        ref.sql = quoteName(name);
    } else if (schema.compare(options_.currentSchema, Qt::CaseInsensitive) == 0) {
        ref.schema = schema;
        ref.key = name;
        ref.qualifier = quoteName(schema);
        ref.sql = ref.qualifier + QLatin1Char('.') + quoteName(name);
    } else {
        ref.schema = schema;
        ref.key = schema == QLatin1String("temp") ? name : schema + QLatin1Char('.') + name;
        ref.qualifier = quoteName(schema);
        ref.sql = ref.qualifier + QLatin1Char('.') + quoteName(name);
    }
}

// ---------------------------------------------------------------- columns in scope

ExprType Rewriter::columnType(QStringView qualifier, QStringView column, const Scope* scope)
{
    // Inner scopes come first, so a subquery's own column hides an outer one of the same name. A
    // table with an alias answers only to that alias.
    for (const Scope* s = scope; s; s = s->parent) {
        for (const Scope::Entry& en : s->entries) {
            if (!qualifier.isEmpty() && !sameName(en.alias.isEmpty() ? en.name : en.alias, qualifier))
                continue;
            if (en.key.isEmpty()) {
                if (en.derived)
                    if (const OutColumn* col = outColumn(en.derived->columns, column))
                        return col->exprType;
                // A qualifier settles which table is meant, so a missing column ends the search as
                // Unknown; an unqualified name goes on to the next entry.
                if (!qualifier.isEmpty())
                    return ExprType::Unknown;
                continue;
            }
            // A temp table without a matching hint falls through to the catalogue lookup below.
            if (en.temp) {
                auto it = tempHints_.constFind(en.key.toLower());
                if (it != tempHints_.constEnd())
                    if (const OutColumn* col = outColumn(it->columns, column))
                        return col->exprType;
            }
            if (!catalog_)
                return ExprType::Unknown;
            if (!en.table)
                en.table = catalogTable(en.key);
            if (const std::optional<ExprType> type = catalogueColumnType(*en.table, column)) {
                // The pointer leads into the scope's entries, so it is good only until that vector
                // changes or goes away.
                if (!en.temp)
                    lastEntry_ = &en;
                return *type;
            }
            if (!qualifier.isEmpty())
                return ExprType::Unknown;
        }
    }
    return ExprType::Unknown;
}

std::optional<ExprType> Rewriter::catalogueColumnType(const CatalogTable& table, QStringView column)
{
    std::size_t k = 0;
    const CatalogColumn* c = table.find(column, &k);
    if (!c)
        return std::nullopt;
    lastColumn_ = table.outColumn(k);
    lastFromCatalogue_ = true;
    // A primary key column counts as holding no NULL even when the catalogue marks it nullable.
    lastNotNull_ = !c->nullable || c->primaryKey;
    caseSensitiveRefs_ += c->caseSensitive ? 1 : 0;
    return lastColumn_->exprType;
}

// The first match wins when names repeat. The result points into `columns`, while lastColumn_
// takes a copy that outlives it.
const OutColumn* Rewriter::outColumn(const std::vector<OutColumn>& columns, QStringView column)
{
    for (const OutColumn& col : columns) {
        if (sameName(col.name, column)) {
            lastColumn_ = col;
            caseSensitiveRefs_ += col.caseSensitive ? 1 : 0;
            return &col;
        }
    }
    return nullptr;
}

std::shared_ptr<const CatalogTable> Rewriter::catalogTable(const QString& key) const
{
    // Each table is looked up once per batch: the catalogue cannot change
    // while a batch is translated.
    const QString k = lowerCase(key);
    auto it = tableColumns_.find(k);
    if (it == tableColumns_.end()) {
        // Without a catalogue an empty table is stored, so lookups find no column instead of
        // meeting a null pointer.
        it = tableColumns_.insert(k, catalog_ ? catalog_->table(key) : std::make_shared<const CatalogTable>());
    }
    return *it;
}

} // namespace db::tsql
