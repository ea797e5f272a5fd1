#include "platform/db/tsql/Rewriter.h"

#include "platform/db/Value.h"
#include "platform/db/tsql/CatalogViews.h"

#include <QSet>


namespace db::tsql {

using K = Token::Kind;

struct Rewriter::Scope {
    struct Entry {
        QString alias;   // alias, or empty
        QString name;    // table name as written (qualifies columns when there is no alias)
        QString key;     // catalogue name; empty for derived tables
        bool temp = false;
        std::shared_ptr<const Query> derived; // set for derived tables
    };
    std::vector<Entry> entries;
    const Scope* parent = nullptr;
};

struct Rewriter::Unit {
    QString sql;
    ExprType type = ExprType::Unknown;
    bool atom = false;
    bool direct = false;   // a plain column reference
    char op = 0;           // + - * / % for arithmetic operators
    int token = -1;        // first token
    bool text = false;     // a text literal
    bool caseSensitive = false; // refers to a case-sensitive column
};

namespace {

// Text compared, grouped or sorted as the server's text is: case and
// trailing blanks ignored.
QString collated(const QString& sql)
{
    return QLatin1Char('(') + sql + QStringLiteral(") COLLATE TSQLCI");
}

bool isComparisonOperator(const QString& op)
{
    return op == QLatin1String("=") || op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=")
        || op == QLatin1String(">=") || op == QLatin1String("<>") || op == QLatin1String("!=");
}

QString datePart(QStringView part)
{
    static const QHash<QString, QString> parts = {
        {QStringLiteral("year"), QStringLiteral("year")},        {QStringLiteral("yy"), QStringLiteral("year")},
        {QStringLiteral("yyyy"), QStringLiteral("year")},        {QStringLiteral("quarter"), QStringLiteral("quarter")},
        {QStringLiteral("qq"), QStringLiteral("quarter")},       {QStringLiteral("q"), QStringLiteral("quarter")},
        {QStringLiteral("month"), QStringLiteral("month")},      {QStringLiteral("mm"), QStringLiteral("month")},
        {QStringLiteral("m"), QStringLiteral("month")},          {QStringLiteral("dayofyear"), QStringLiteral("dayofyear")},
        {QStringLiteral("dy"), QStringLiteral("dayofyear")},     {QStringLiteral("y"), QStringLiteral("dayofyear")},
        {QStringLiteral("day"), QStringLiteral("day")},          {QStringLiteral("dd"), QStringLiteral("day")},
        {QStringLiteral("d"), QStringLiteral("day")},            {QStringLiteral("week"), QStringLiteral("week")},
        {QStringLiteral("wk"), QStringLiteral("week")},          {QStringLiteral("ww"), QStringLiteral("week")},
        {QStringLiteral("weekday"), QStringLiteral("weekday")},  {QStringLiteral("dw"), QStringLiteral("weekday")},
        {QStringLiteral("w"), QStringLiteral("weekday")},        {QStringLiteral("hour"), QStringLiteral("hour")},
        {QStringLiteral("hh"), QStringLiteral("hour")},          {QStringLiteral("minute"), QStringLiteral("minute")},
        {QStringLiteral("mi"), QStringLiteral("minute")},        {QStringLiteral("n"), QStringLiteral("minute")},
        {QStringLiteral("second"), QStringLiteral("second")},    {QStringLiteral("ss"), QStringLiteral("second")},
        {QStringLiteral("s"), QStringLiteral("second")},         {QStringLiteral("millisecond"), QStringLiteral("millisecond")},
        {QStringLiteral("ms"), QStringLiteral("millisecond")},   {QStringLiteral("microsecond"), QStringLiteral("microsecond")},
        {QStringLiteral("mcs"), QStringLiteral("microsecond")},  {QStringLiteral("nanosecond"), QStringLiteral("nanosecond")},
        {QStringLiteral("ns"), QStringLiteral("nanosecond")},    {QStringLiteral("iso_week"), QStringLiteral("iso_week")},
        {QStringLiteral("isowk"), QStringLiteral("iso_week")},   {QStringLiteral("isoww"), QStringLiteral("iso_week")},
    };
    return parts.value(part.toString().toLower());
}

// Parentheses and CASE nest the rewriter's recursion; deeper texts are refused
// rather than risking the stack.
constexpr int kMaxNesting = 100;

bool isNumericType(ExprType t) { return t == ExprType::Integer || t == ExprType::Numeric || t == ExprType::Boolean; }

// A sign before an operand; two minus signs in a row keep a blank between
// them, since "--" starts a comment.
void appendSign(QString& sql, char sign)
{
    if (sign == '-' && sql.endsWith(QLatin1Char('-')))
        sql += QLatin1Char(' ');
    sql += QLatin1Char(sign);
}

} // namespace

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

namespace {

// Appends the name quoted for SQLite: [name], or "name" when it holds a ']'.
void appendQuotedName(QString& out, QStringView name)
{
    if (name.contains(QLatin1Char(']'))) {
        out += QLatin1Char('"');
        for (const QChar c : name) {
            if (c == QLatin1Char('"'))
                out += QLatin1Char('"');
            out += c;
        }
        out += QLatin1Char('"');
        return;
    }
    out += QLatin1Char('[');
    out += name;
    out += QLatin1Char(']');
}

} // namespace

QString quoteName(QStringView name)
{
    QString q;
    q.reserve(name.size() + 4);
    appendQuotedName(q, name);
    return q;
}

Rewriter::Rewriter(const TokenList& tokens, const Catalog* catalog, const TranslateOptions& options,
                   TempHints& tempHints)
    : t_(tokens), catalog_(catalog), options_(options), tempHints_(tempHints),
      match_(static_cast<std::size_t>(tokens.size()), -1)
{
    std::vector<int> stack;
    int cases = 0;
    for (int i = 0; i < t_.size(); ++i) {
        if (t_.has(i, Token::CaseOrEnd)) {
            if (t_.isWord(i, "case"))
                ++cases;
            else if (cases > 0)
                --cases;
        }
        if (static_cast<int>(stack.size()) + cases > kMaxNesting)
            unsupported(i, i + 1, QStringLiteral("nesting deeper than %1 levels").arg(kMaxNesting));
        if (t_.isOp(i, "(")) {
            stack.push_back(i);
        } else if (t_.isOp(i, ")")) {
            if (stack.empty())
                unsupported(i, i + 1, QStringLiteral("unbalanced ')'"));
            match_[static_cast<std::size_t>(stack.back())] = i;
            match_[static_cast<std::size_t>(i)] = stack.back();
            stack.pop_back();
        }
    }
    if (!stack.empty())
        unsupported(stack.back(), stack.back() + 1, QStringLiteral("unbalanced '('"));
}

void Rewriter::unsupported(int b, int e, const QString& what) const
{
    QString near = t_.sourceText(std::max(0, b), std::min(t_.size(), std::max(b + 1, e)));
    if (near.size() > 80)
        near = near.left(80) + QStringLiteral("...");
    throw Error(ErrorCode::Syntax, QStringLiteral("Unsupported T-SQL (%1) near '%2'").arg(what, near));
}

QString Rewriter::literal(const QString& text) const
{
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString Rewriter::dateLiteral(const QString& text) const
{
    const QDateTime d = parseDateTime(text);
    if (d.isValid())
        return literal(canonicalDateTime(d));
    return QStringLiteral("tsql_datetime(") + literal(text) + QLatin1Char(')'); // '' is 1900-01-01; others fail
}

void Rewriter::addParameter(const QString& name)
{
    if (!params_)
        return;
    for (const QString& p : *params_)
        if (p.compare(name, Qt::CaseInsensitive) == 0)
            return;
    params_->append(name);
}

std::vector<int> Rewriter::splitCommas(int b, int e) const
{
    std::vector<int> cuts;
    cuts.push_back(b - 1);
    for (int i = b; i < e; ++i) {
        if (t_.isOp(i, "(")) {
            i = matching(i);
            continue;
        }
        if (t_.isOp(i, ","))
            cuts.push_back(i);
    }
    cuts.push_back(e);
    return cuts; // item k spans (cuts[k]+1, cuts[k+1])
}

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

TableRef Rewriter::tableName(int& i, int e) const
{
    QStringList parts;
    const int start = i;
    for (;;) {
        if (i < e && (t_[i].is(K::Word) || t_[i].is(K::Name))) {
            parts.append(t_[i].is(K::Name) ? t_[i].value : t_.text(i).toString());
            ++i;
        } else {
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
        ref.qualifier = schema;
        ref.sql = schema + QLatin1Char('.') + quoteName(name);
    } else {
        ref.schema = schema;
        ref.key = schema == QLatin1String("temp") ? name : schema + QLatin1Char('.') + name;
        ref.qualifier = schema;
        ref.sql = schema + QLatin1Char('.') + quoteName(name);
    }
}

ExprType Rewriter::columnType(QStringView qualifier, QStringView column, const Scope* scope)
{
    for (const Scope* s = scope; s; s = s->parent) {
        for (const Scope::Entry& en : s->entries) {
            if (!qualifier.isEmpty()) {
                const QString& label = en.alias.isEmpty() ? en.name : en.alias;
                if (label.compare(qualifier, Qt::CaseInsensitive) != 0)
                    continue;
            }
            if (en.key.isEmpty()) {
                if (en.derived)
                    if (const OutColumn* col = outColumn(en.derived->columns, column))
                        return col->exprType;
                if (!qualifier.isEmpty())
                    return ExprType::Unknown;
                continue;
            }
            if (en.temp) {
                auto it = tempHints_.constFind(en.key.toLower());
                if (it != tempHints_.constEnd())
                    if (const OutColumn* col = outColumn(it->columns, column))
                        return col->exprType;
            }
            if (!catalog_)
                return ExprType::Unknown;
            const CatalogColumn* col = nullptr;
            for (const CatalogColumn& c : catalogColumns(en.key)) {
                if (c.name.compare(column, Qt::CaseInsensitive) == 0) {
                    col = &c;
                    break;
                }
            }
            if (col) {
                lastColumn_ = OutColumn{col->name, typeText(*col), typeOfCatalogType(col->type), col->caseSensitive};
                lastFromCatalogue_ = true;
                caseSensitiveRefs_ += col->caseSensitive ? 1 : 0;
                return lastColumn_->exprType;
            }
            if (!qualifier.isEmpty())
                return ExprType::Unknown;
        }
    }
    return ExprType::Unknown;
}

const OutColumn* Rewriter::outColumn(const std::vector<OutColumn>& columns, QStringView column)
{
    for (const OutColumn& col : columns) {
        if (col.name.compare(column, Qt::CaseInsensitive) == 0) {
            lastColumn_ = col;
            caseSensitiveRefs_ += col.caseSensitive ? 1 : 0;
            return &col;
        }
    }
    return nullptr;
}

const std::vector<CatalogColumn>& Rewriter::catalogColumns(const QString& key) const
{
    // Each table is looked up once per batch: the catalogue cannot change
    // while a batch is translated.
    const QString k = key.toLower();
    auto it = tableColumns_.find(k);
    if (it == tableColumns_.end())
        it = tableColumns_.insert(k, catalog_ ? catalog_->columns(key) : std::vector<CatalogColumn>{});
    return *it;
}

// ---------------------------------------------------------------- expressions

QString Rewriter::expr(int b, int e, const Scope* scope, ExprType* type)
{
    std::vector<Unit> us;
    us.reserve(static_cast<std::size_t>(e - b));
    units(b, e, scope, us);
    return combine(us, type);
}

QString Rewriter::exprList(int b, int e, const Scope* scope)
{
    return expr(b, e, scope, nullptr);
}

QString Rewriter::byList(int b, int e, const Scope* scope)
{
    // Items that are text expressions (not plain columns, aliases or
    // positions) group and sort as the server's text does.
    QStringList items;
    const std::vector<int> cuts = splitCommas(b, e);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int ib = cuts[k] + 1;
        int ie = cuts[k + 1];
        if (ib >= ie)
            unsupported(b, e, QStringLiteral("empty list item"));
        QString order;
        if (ie - ib >= 2 && (t_.isWord(ie - 1, "asc") || t_.isWord(ie - 1, "desc"))) {
            order = QLatin1Char(' ') + t_.text(ie - 1).toString().toUpper();
            --ie;
        }
        std::vector<Unit> us;
        const int caseSensitiveBefore = caseSensitiveRefs_;
        units(ib, ie, scope, us);
        ExprType type = ExprType::Unknown;
        QString sql = combine(us, &type);
        if (type == ExprType::Text && !us.empty() && !us.front().direct && caseSensitiveRefs_ == caseSensitiveBefore)
            sql = collated(sql);
        items.append(sql + order);
    }
    return items.join(QStringLiteral(", "));
}

QString Rewriter::identifier(int& i, int e, const Scope* scope, ExprType* type)
{
    // up to four parts; only the last two (qualifier.column) matter in an expression
    QStringView parts[4];
    int count = 0;
    const int start = i;
    bool star = false;
    for (;;) {
        if (i < e && (t_[i].is(K::Word) || t_[i].is(K::Name))) {
            if (count == 4)
                unsupported(start, i + 1, QStringLiteral("name"));
            parts[count++] = t_[i].is(K::Name) ? QStringView(t_[i].value) : t_.text(i);
            ++i;
        } else if (i < e && t_.isOp(i, "*") && count > 0) {
            star = true;
            ++i;
            break;
        } else {
            unsupported(start, i + 1, QStringLiteral("name"));
        }
        if (i < e && t_.isOp(i, ".")) {
            ++i;
            continue;
        }
        break;
    }
    if (star) {
        if (type)
            *type = ExprType::Unknown;
        return quoteName(parts[count - 1]) + QStringLiteral(".*");
    }
    if (count >= 2 && i < e && t_.isOp(i, "("))
        unsupported(start, matching(i) + 1, QStringLiteral("user-defined function %1").arg(t_.sourceText(start, i)));
    const QStringView column = parts[count - 1];
    const QStringView qualifier = count >= 2 ? parts[count - 2] : QStringView();
    lastColumn_.reset();
    lastFromCatalogue_ = false;
    if (type)
        *type = columnType(qualifier, column, scope);
    if (qualifier.isEmpty())
        return quoteName(column);
    QString out;
    out.reserve(qualifier.size() + column.size() + 8);
    appendQuotedName(out, qualifier);
    out += QLatin1Char('.');
    appendQuotedName(out, column);
    return out;
}

void Rewriter::units(int b, int e, const Scope* scope, std::vector<Unit>& out)
{
    // A text literal compared with a date-time column is written as the text
    // the column holds ('2024/3/1' -> '2024-03-01'), in 'col op lit',
    // 'lit op col', 'col BETWEEN lit AND lit' and 'col [NOT] IN (lit, ...)'.
    auto wholeOperand = [&](int next) { // nothing arithmetic follows the operand ending before `next`
        return next >= e || !(t_.isOp(next, "+") || t_.isOp(next, "-") || t_.isOp(next, "*") || t_.isOp(next, "/")
                              || t_.isOp(next, "%"));
    };
    auto dateColumn = [&](std::size_t k) { // out[k] is a date-time column standing alone as an operand
        return k < out.size() && out[k].direct && out[k].type == ExprType::DateTime && (k == 0 || out[k - 1].op == 0);
    };
    auto isComparison = [&](std::size_t k) {
        return k < out.size() && !out[k].atom && !out[k].op && isComparisonOperator(out[k].sql);
    };
    auto comparedWithDate = [&](std::size_t n) { // of a literal about to become out[n]
        return (n >= 2 && (isComparison(n - 1) || out[n - 1].sql == QLatin1String("BETWEEN")) && dateColumn(n - 2))
            || (n >= 4 && out[n - 1].sql == QLatin1String("AND") && out[n - 2].text
                && out[n - 3].sql == QLatin1String("BETWEEN") && dateColumn(n - 4));
    };
    for (int i = b; i < e;) {
        const Token& tk = t_[i];
        Unit u;
        u.token = i;
        const int caseSensitiveBefore = caseSensitiveRefs_;
        switch (tk.kind) {
        case K::String:
            // compared with a date-time column: the form the column holds
            if (wholeOperand(i + 1) && comparedWithDate(out.size()))
                u.sql = dateLiteral(tk.value);
            else
                u.sql = literal(tk.value);
            u.type = ExprType::Text;
            u.text = true;
            u.atom = true;
            ++i;
            break;
        case K::Number: {
            const QStringView n = t_.text(i);
            u.sql = n.toString();
            u.type = (n.contains(QLatin1Char('.')) || n.contains(QLatin1Char('e')) || n.contains(QLatin1Char('E')))
                         && !n.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                     ? ExprType::Numeric : ExprType::Integer;
            u.atom = true;
            ++i;
            break;
        }
        case K::Parameter:
            u.sql = QLatin1Char(':') + tk.value;
            addParameter(tk.value);
            u.atom = true;
            ++i;
            break;
        case K::Variable:
            unsupported(i, i + 1, QStringLiteral("variables"));
        case K::Name:
            u.sql = identifier(i, e, scope, &u.type);
            u.atom = true;
            u.direct = true;
            break;
        case K::Word: {
            if (t_.isWord(i, "case")) {
                int depth = 0, end = -1;
                for (int j = i + 1; j < e; ++j) {
                    if (t_.isOp(j, "(")) { j = matching(j); continue; }
                    if (t_.isWord(j, "case")) ++depth;
                    else if (t_.isWord(j, "end")) {
                        if (depth == 0) { end = j; break; }
                        --depth;
                    }
                }
                if (end < 0)
                    unsupported(i, e, QStringLiteral("CASE without END"));
                u.sql = caseExpr(i, end, scope, &u.type);
                u.atom = true;
                i = end + 1;
            } else if (t_.isWord(i, "null") || t_.isWord(i, "true") || t_.isWord(i, "false")) {
                u.sql = t_.text(i).toString().toUpper();
                u.atom = true;
                if (!t_.isWord(i, "null"))
                    u.type = ExprType::Boolean;
                ++i;
            } else if ((t_.isWord(i, "any") || t_.isWord(i, "some") || t_.isWord(i, "all")) && t_.isOp(i + 1, "(")) {
                unsupported(i, matching(i + 1) + 1, QStringLiteral("%1 (subquery)").arg(t_.text(i).toString().toUpper()));
            } else if (t_.has(i, Token::ExpressionKeyword)) {
                u.sql = t_.text(i).toString().toUpper();
                ++i;
            } else if (t_.isWord(i, "current_timestamp")) {
                u.sql = QStringLiteral("tsql_getdate()");
                u.type = ExprType::DateTime;
                u.atom = true;
                ++i;
            } else if (i + 1 < e && t_.isOp(i + 1, "(")) {
                const int close = matching(i + 1);
                u.sql = function(i, i + 1, close, scope, &u.type);
                u.atom = true;
                i = close + 1;
            } else if (t_.has(i, Token::ClauseKeyword) || t_.isWord(i, "collate")) {
                unsupported(i, i + 1, QStringLiteral("'%1' here").arg(t_.text(i).toString()));
            } else {
                u.sql = identifier(i, e, scope, &u.type);
                u.atom = true;
                u.direct = true;
            }
            break;
        }
        case K::Op: {
            const QStringView o = t_.text(i);
            if (o == QLatin1String("(")) {
                const int close = matching(i);
                int first = i + 1;
                while (first < close && t_.isOp(first, "(")) ++first;
                const std::size_t n = out.size();
                if (first < close && t_.isWord(first, "select")) {
                    // a sub-select is governed by the column it gives, not by
                    // those its conditions name
                    const int caseSensitiveOuter = caseSensitiveRefs_;
                    Query q = query(i + 1, close, scope);
                    caseSensitiveRefs_ = caseSensitiveOuter + (!q.columns.empty() && q.columns.front().caseSensitive ? 1 : 0);
                    u.sql = QLatin1Char('(') + q.sql + QLatin1Char(')');
                    u.type = q.singleType;
                } else if (close > i + 1 && n >= 2 && out[n - 1].sql == QLatin1String("IN")
                           && (dateColumn(n - 2) || (n >= 3 && out[n - 2].sql == QLatin1String("NOT") && dateColumn(n - 3)))) {
                    QStringList items;
                    const std::vector<int> cuts = splitCommas(i + 1, close);
                    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
                        const int ib = cuts[k] + 1, ie = cuts[k + 1];
                        if (ib >= ie)
                            unsupported(i, close + 1, QStringLiteral("IN list"));
                        items.append(ie == ib + 1 && t_[ib].is(K::String) ? dateLiteral(t_[ib].value) : expr(ib, ie, scope));
                    }
                    u.sql = QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
                } else if (close == i + 1) {
                    u.sql = QStringLiteral("()");
                } else {
                    ExprType inner = ExprType::Unknown;
                    u.sql = QLatin1Char('(') + expr(i + 1, close, scope, &inner) + QLatin1Char(')');
                    u.type = inner;
                }
                u.atom = true;
                i = close + 1;
            } else if (o == QLatin1String("+") || o == QLatin1String("-") || o == QLatin1String("*")
                       || o == QLatin1String("/") || o == QLatin1String("%")) {
                u.sql = o.toString();
                u.op = static_cast<char>(o.at(0).unicode());
                ++i;
            } else if (o == QLatin1String("=") || o == QLatin1String("<") || o == QLatin1String(">")
                       || o == QLatin1String("<=") || o == QLatin1String(">=") || o == QLatin1String("<>")
                       || o == QLatin1String("!=") || o == QLatin1String(",") || o == QLatin1String("&")
                       || o == QLatin1String("|") || o == QLatin1String("~")) {
                u.sql = o.toString();
                ++i;
            } else if (o == QLatin1String("!<")) {
                u.sql = QStringLiteral(">=");
                ++i;
            } else if (o == QLatin1String("!>")) {
                u.sql = QStringLiteral("<=");
                ++i;
            } else if (o == QLatin1String("*=") || o == QLatin1String("=*")) {
                unsupported(i, i + 1, QStringLiteral("old-style outer join"));
            } else {
                unsupported(i, i + 1, QStringLiteral("operator '%1'").arg(o.toString()));
            }
            break;
        }
        }
        u.caseSensitive = caseSensitiveRefs_ != caseSensitiveBefore;
        const std::size_t n = out.size();
        if (u.direct && u.type == ExprType::DateTime && n >= 2 && isComparison(n - 1) && out[n - 2].text
            && (n == 2 || out[n - 3].op == 0) && wholeOperand(i))
            out[n - 2].sql = dateLiteral(t_[out[n - 2].token].value);
        out.push_back(std::move(u));
    }
}

QString Rewriter::combine(std::vector<Unit>& us, ExprType* type)
{
    struct Term { QString sql; ExprType type = ExprType::Unknown; bool direct = false; int kind = 0; bool caseSensitive = false; }; // kind 1 concat, 2 arith, 3 call
    // The pieces of the expression: runs of operands and the words and
    // operators between them.
    enum class Word : std::uint8_t { Other, Comparison, In, Between, Not };
    struct Piece {
        QString sql;
        bool run = false;
        Word word = Word::Other;   // of a piece between runs
        ExprType type = ExprType::Unknown;
        bool direct = false;
        bool caseSensitive = false;
    };
    std::vector<Piece> pieces;
    pieces.reserve(us.size());
    int runs = 0;
    bool others = false;
    ExprType runType = ExprType::Unknown;
    bool runDirect = false;
    const std::size_t n = us.size();
    auto isSign = [&](std::size_t k) { return k < n && (us[k].op == '+' || us[k].op == '-'); };
    auto append = [&](const QString& s) {
        Piece piece;
        piece.sql = s;
        if (isComparisonOperator(s))
            piece.word = Word::Comparison;
        else if (s == QLatin1String("IN"))
            piece.word = Word::In;
        else if (s == QLatin1String("NOT"))
            piece.word = Word::Not;
        else if (s == QLatin1String("BETWEEN"))
            piece.word = Word::Between;
        pieces.push_back(std::move(piece));
    };
    std::size_t i = 0;
    while (i < n) {
        const bool prevAtom = i > 0 && us[i - 1].atom;
        // A run starts with an atom, or with signs directly before an atom.
        std::size_t k = i;
        if (!us[i].atom) {
            if (prevAtom || !isSign(i)) {
                append(us[i].sql);
                others = true;
                ++i;
                continue;
            }
            while (isSign(k)) ++k;
            if (k >= n || !us[k].atom) {
                append(us[i].sql);
                others = true;
                ++i;
                continue;
            }
        }
        // Parse: term (('+'|'-') term)*, term = [signs] atom (('*'|'/'|'%') [signs] atom)*
        std::vector<Term> terms;
        std::vector<char> ops;
        auto parseTerm = [&](std::size_t& p) -> bool {
            QString sql;
            std::size_t q = p;
            while (isSign(q)) { appendSign(sql, us[q].op); ++q; }
            if (q >= n || !us[q].atom)
                return false;
            const bool signed_ = !sql.isEmpty();
            sql += us[q].sql;
            Term tm;
            tm.type = signed_ ? (isNumericType(us[q].type) ? us[q].type : ExprType::Numeric) : us[q].type;
            tm.direct = !signed_ && us[q].direct;
            tm.caseSensitive = us[q].caseSensitive;
            ++q;
            bool product = false;
            while (q + 1 < n && (us[q].op == '*' || us[q].op == '/' || us[q].op == '%')) {
                std::size_t r = q + 1;
                QString rhs;
                while (isSign(r)) { appendSign(rhs, us[r].op); ++r; }
                if (r >= n || !us[r].atom)
                    break;
                const bool bothInt = tm.type == ExprType::Integer && us[r].type == ExprType::Integer;
                const char op = us[q].op;
                bool nonZeroNumber = false;
                if (op == '/' && t_[us[r].token].is(K::Number)) {
                    bool ok = false;
                    const double v = us[r].sql.toDouble(&ok);
                    nonZeroNumber = ok && v != 0.0;
                }
                if (op == '%') {
                    // SQLite's '%' drops decimals and gives NULL for a zero divisor
                    sql = QStringLiteral("tsql_mod(%1,%2)").arg(sql, rhs + us[r].sql);
                } else if (op == '/' && !nonZeroNumber) {
                    // SQLite gives NULL for a zero divisor; the server fails
                    sql += QStringLiteral(" / tsql_divisor(") + rhs + us[r].sql + QLatin1Char(')');
                } else {
                    sql += QLatin1Char(' ') + us[q].sql + QLatin1Char(' ') + rhs + us[r].sql;
                }
                tm.type = bothInt ? ExprType::Integer : ExprType::Numeric;
                tm.direct = false;
                tm.caseSensitive = tm.caseSensitive || us[r].caseSensitive;
                product = true;
                q = r + 1;
            }
            tm.sql = sql;
            tm.kind = product ? 2 : 0;
            terms.push_back(std::move(tm));
            p = q;
            return true;
        };
        std::size_t p = i;
        parseTerm(p);
        while (p + 1 < n && (us[p].op == '+' || us[p].op == '-')) {
            std::size_t q = p + 1;
            const char op = us[p].op;
            if (!parseTerm(q))
                break;
            ops.push_back(op);
            p = q;
        }
        i = p;
        ++runs;
        // Fold left to right, deciding each '+' by the operand types. Each
        // step wraps what came before in a prefix and a suffix; the text is
        // put together once at the end, so a long chain costs linear time.
        Term acc = terms[0];
        std::vector<std::pair<QString, QString>> wraps;
        wraps.reserve(ops.size());
        auto paren = [](const QString& sql) { return QLatin1Char('(') + sql + QLatin1Char(')'); };
        for (std::size_t j = 0; j < ops.size(); ++j) {
            Term& rhs = terms[j + 1];
            QString prefix, suffix;
            if (ops[j] == '-') {
                const bool wrapLeft = acc.kind == 1;
                const bool dateMinusDays = acc.type == ExprType::DateTime && isNumericType(rhs.type);
                acc.type = (acc.type == ExprType::Integer && rhs.type == ExprType::Integer) ? ExprType::Integer
                         : dateMinusDays ? ExprType::DateTime : ExprType::Numeric;
                if (dateMinusDays) {
                    prefix = QStringLiteral("tsql_dateadd('day',-(") + rhs.sql + QStringLiteral("),");
                    suffix = QStringLiteral(")");
                    acc.kind = 3;
                } else {
                    suffix = QStringLiteral(" - ") + rhs.sql;
                    acc.kind = 2;
                }
                if (wrapLeft) {
                    prefix += QLatin1Char('(');
                    suffix.prepend(QLatin1Char(')'));
                }
            } else if ((acc.type == ExprType::DateTime && isNumericType(rhs.type))
                       || (rhs.type == ExprType::DateTime && isNumericType(acc.type))) {
                // a date plus a number of days
                if (acc.type == ExprType::DateTime) {
                    prefix = QStringLiteral("tsql_dateadd('day',") + rhs.sql + QLatin1Char(',');
                    suffix = QStringLiteral(")");
                } else {
                    prefix = QStringLiteral("tsql_dateadd('day',");
                    suffix = QLatin1Char(',') + rhs.sql + QLatin1Char(')');
                }
                acc.type = ExprType::DateTime;
                acc.kind = 3;
            } else if (acc.type == ExprType::Text && rhs.type == ExprType::Text) {
                if (acc.kind == 2) {
                    prefix = QStringLiteral("(");
                    suffix = QStringLiteral(")");
                }
                suffix += QStringLiteral(" || ") + (rhs.kind == 2 ? paren(rhs.sql) : rhs.sql);
                acc.type = ExprType::Text;
                acc.kind = 1;
            } else if ((isNumericType(acc.type) && (isNumericType(rhs.type) || rhs.type == ExprType::Unknown))
                       || (isNumericType(rhs.type) && acc.type == ExprType::Unknown)) {
                if (acc.kind == 1) {
                    prefix = QStringLiteral("(");
                    suffix = QStringLiteral(")");
                }
                suffix += QStringLiteral(" + ") + (rhs.kind == 1 ? paren(rhs.sql) : rhs.sql);
                acc.type = (acc.type == ExprType::Integer && rhs.type == ExprType::Integer) ? ExprType::Integer
                                                                                            : ExprType::Numeric;
                acc.kind = 2;
            } else {
                prefix = QStringLiteral("tsql_plus(");
                suffix = QLatin1Char(',') + rhs.sql + QLatin1Char(')');
                acc.type = ExprType::Unknown;
                acc.kind = 3;
            }
            wraps.emplace_back(std::move(prefix), std::move(suffix));
            acc.direct = false;
            acc.caseSensitive = acc.caseSensitive || rhs.caseSensitive;
        }
        if (!wraps.empty()) {
            qsizetype length = acc.sql.size();
            for (const auto& [prefix, suffix] : wraps)
                length += prefix.size() + suffix.size();
            QString sql;
            sql.reserve(length);
            for (auto it = wraps.rbegin(); it != wraps.rend(); ++it)
                sql += it->first;
            sql += acc.sql;
            for (const auto& wrap : wraps)
                sql += wrap.second;
            acc.sql = std::move(sql);
        }
        runType = acc.type;
        runDirect = acc.direct;
        Piece piece;
        piece.sql = std::move(acc.sql);
        piece.run = true;
        piece.type = acc.type;
        piece.direct = acc.direct;
        piece.caseSensitive = acc.caseSensitive;
        pieces.push_back(std::move(piece));
    }
    // Text compares as on the server (case and trailing blanks ignored) also
    // where no column gives the comparison its collation: between literals,
    // parameters and expressions ('ABC ' = 'abc', IsNull(Name,'') = 'x',
    // Code + '-' = :p). A comparison with a plain column keeps that column's
    // collation, so case-sensitive columns stay so and indexes stay usable;
    // so does one with an expression of a case-sensitive column.
    auto unbound = [](const Piece& p) { return p.run && !p.direct && !p.caseSensitive; };
    auto ungoverned = [&](const Piece& p) { return unbound(p) && !isNumericType(p.type); };
    auto collate = [](Piece& p) { p.sql = collated(p.sql); };
    for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
        const Word word = pieces[k].word;
        if (word == Word::Comparison) {
            if (ungoverned(pieces[k - 1]) && ungoverned(pieces[k + 1]))
                collate(pieces[k + 1]);
            continue;
        }
        // x [NOT] IN (...) and x [NOT] BETWEEN a AND b compare with the
        // collation of x (else of the others): x gets it when none has one.
        if (word != Word::In && word != Word::Between)
            continue;
        const bool in = word == Word::In;
        const std::size_t x = k >= 2 && pieces[k - 1].word == Word::Not ? k - 2 : k - 1;
        if (ungoverned(pieces[x]) && unbound(pieces[k + 1]) && (in || (k + 3 < pieces.size() && unbound(pieces[k + 3]))))
            collate(pieces[x]);
    }
    QString out;
    if (pieces.size() == 1) {
        out = std::move(pieces.front().sql);
    } else {
        qsizetype length = 0;
        for (const Piece& piece : pieces)
            length += piece.sql.size() + 1;
        out.reserve(length);
        for (const Piece& piece : pieces) {
            if (!out.isEmpty())
                out += QLatin1Char(' ');
            out += piece.sql;
        }
    }
    if (type)
        *type = (runs == 1 && !others) ? runType : ExprType::Unknown;
    if (runs == 1 && !others && runDirect && !us.empty())
        us.front().direct = true; // lets select() know the item is a plain column
    else if (!us.empty())
        us.front().direct = false;
    return out;
}

QString Rewriter::caseExpr(int b, int end, const Scope* scope, ExprType* type)
{
    // positions of WHEN / THEN / ELSE at this level
    std::vector<int> marks;
    int depth = 0;
    for (int j = b + 1; j < end; ++j) {
        if (t_.isOp(j, "(")) { j = matching(j); continue; }
        if (t_.isWord(j, "case")) ++depth;
        else if (t_.isWord(j, "end")) --depth;
        else if (depth == 0 && (t_.isWord(j, "when") || t_.isWord(j, "then") || t_.isWord(j, "else")))
            marks.push_back(j);
    }
    marks.push_back(end);
    QString sql = QStringLiteral("CASE");
    if (marks.front() > b + 1)
        sql += QLatin1Char(' ') + expr(b + 1, marks.front(), scope);
    ExprType result = ExprType::Unknown;
    for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
        const int m = marks[k];
        const int next = marks[k + 1];
        if (next <= m + 1)
            unsupported(m, next + 1, QStringLiteral("CASE"));
        ExprType part = ExprType::Unknown;
        const QString body = expr(m + 1, next, scope, &part);
        if ((t_.isWord(m, "then") || t_.isWord(m, "else")) && result == ExprType::Unknown)
            result = part;
        sql += QLatin1Char(' ') + t_.text(m).toString().toUpper() + QLatin1Char(' ') + body;
    }
    sql += QStringLiteral(" END");
    if (type)
        *type = result;
    return sql;
}

QString Rewriter::function(int nameTok, int open, int close, const Scope* scope, ExprType* type)
{
    const QString name = t_.text(nameTok).toString().toLower();
    const std::vector<int> cuts = close > open + 1 ? splitCommas(open + 1, close) : std::vector<int>{};
    const int argc = cuts.empty() ? 0 : static_cast<int>(cuts.size()) - 1;
    auto argB = [&](int k) { return cuts[static_cast<std::size_t>(k)] + 1; };
    auto argE = [&](int k) { return cuts[static_cast<std::size_t>(k) + 1]; };
    std::vector<ExprType> types(static_cast<std::size_t>(argc), ExprType::Unknown);
    auto arg = [&](int k) {
        if (argB(k) >= argE(k))
            unsupported(nameTok, close + 1, QStringLiteral("empty argument"));
        return expr(argB(k), argE(k), scope, &types[static_cast<std::size_t>(k)]);
    };
    auto need = [&](int lo, int hi) {
        if (argc < lo || argc > hi)
            unsupported(nameTok, close + 1, QStringLiteral("wrong number of arguments to %1").arg(t_.text(nameTok).toString()));
    };
    auto args = [&](int from) {
        QStringList list;
        for (int k = from; k < argc; ++k)
            list.append(arg(k));
        return list.join(QLatin1Char(','));
    };
    auto part = [&](int k) {
        if (argE(k) != argB(k) + 1 || !(t_[argB(k)].is(K::Word) || t_[argB(k)].is(K::String)))
            unsupported(argB(k), argE(k), QStringLiteral("date part"));
        const QString p = datePart(t_[argB(k)].is(K::String) ? QStringView(t_[argB(k)].value) : t_.text(argB(k)));
        if (p.isEmpty())
            unsupported(argB(k), argE(k), QStringLiteral("date part"));
        return literal(p);
    };
    ExprType result = ExprType::Unknown;
    QString sql;
    auto simple = [&](const char* target, int lo, int hi, ExprType rt) {
        need(lo, hi);
        sql = QLatin1String(target) + QLatin1Char('(') + args(0) + QLatin1Char(')');
        result = rt;
    };

    if (name == QLatin1String("isnull")) {
        need(2, 2);
        const QString a = arg(0), b = arg(1);
        sql.reserve(a.size() + b.size() + 9);
        sql += QLatin1String("ifnull(");
        sql += a;
        sql += QLatin1Char(',');
        sql += b;
        sql += QLatin1Char(')');
        result = types[0] != ExprType::Unknown ? types[0] : types[1];
    } else if (name == QLatin1String("coalesce")) {
        need(2, 64);
        sql = QStringLiteral("coalesce(") + args(0) + QLatin1Char(')');
        for (ExprType t : types) if (t != ExprType::Unknown) { result = t; break; }
    } else if (name == QLatin1String("nullif")) {
        need(2, 2);
        sql = QStringLiteral("nullif(") + args(0) + QLatin1Char(')');
        result = types[0];
    } else if (name == QLatin1String("getdate") || name == QLatin1String("sysdatetime")) {
        simple("tsql_getdate", 0, 0, ExprType::DateTime);
    } else if (name == QLatin1String("datediff")) {
        need(3, 3);
        sql = QStringLiteral("tsql_datediff(%1,%2,%3)").arg(part(0), arg(1), arg(2));
        result = ExprType::Integer;
    } else if (name == QLatin1String("dateadd")) {
        need(3, 3);
        sql = QStringLiteral("tsql_dateadd(%1,%2,%3)").arg(part(0), arg(1), arg(2));
        result = ExprType::DateTime;
    } else if (name == QLatin1String("datepart")) {
        need(2, 2);
        sql = QStringLiteral("tsql_datepart(%1,%2)").arg(part(0), arg(1));
        result = ExprType::Integer;
    } else if (name == QLatin1String("datename")) {
        need(2, 2);
        sql = QStringLiteral("tsql_datename(%1,%2)").arg(part(0), arg(1));
        result = ExprType::Text;
    } else if (name == QLatin1String("year") || name == QLatin1String("month") || name == QLatin1String("day")) {
        need(1, 1);
        sql = QStringLiteral("tsql_") + name + QLatin1Char('(') + arg(0) + QLatin1Char(')');
        result = ExprType::Integer;
    } else if (name == QLatin1String("convert")) {
        need(2, 3);
        ExprType xt = ExprType::Unknown;
        const QString x = expr(argB(1), argE(1), scope, &xt);
        const QString style = argc == 3 ? arg(2) : QString();
        sql = convert(x, xt, argB(0), argE(0), style, &result);
    } else if (name == QLatin1String("cast")) {
        int as = -1;
        for (int j = open + 1; j < close; ++j) {
            if (t_.isOp(j, "(")) { j = matching(j); continue; }
            if (t_.isWord(j, "as")) as = j;
        }
        if (as < 0 || as == open + 1 || as + 1 >= close)
            unsupported(nameTok, close + 1, QStringLiteral("CAST without AS"));
        ExprType xt = ExprType::Unknown;
        const QString x = expr(open + 1, as, scope, &xt);
        sql = convert(x, xt, as + 1, close, QString(), &result);
    } else if (name == QLatin1String("len")) {
        simple("tsql_len", 1, 1, ExprType::Integer);
    } else if (name == QLatin1String("datalength")) {
        simple("tsql_datalength", 1, 1, ExprType::Integer);
    } else if (name == QLatin1String("left")) {
        need(2, 2);
        sql = QStringLiteral("substr(%1,1,%2)").arg(arg(0), arg(1));
        result = ExprType::Text;
    } else if (name == QLatin1String("right")) {
        simple("tsql_right", 2, 2, ExprType::Text);
    } else if (name == QLatin1String("substring")) {
        simple("tsql_substring", 3, 3, ExprType::Text);
    } else if (name == QLatin1String("replace")) {
        simple("tsql_replace", 3, 3, ExprType::Text);
    } else if (name == QLatin1String("charindex")) {
        simple("tsql_charindex", 2, 3, ExprType::Integer);
    } else if (name == QLatin1String("patindex")) {
        simple("tsql_patindex", 2, 2, ExprType::Integer);
    } else if (name == QLatin1String("replicate")) {
        simple("tsql_replicate", 2, 2, ExprType::Text);
    } else if (name == QLatin1String("space")) {
        simple("tsql_space", 1, 1, ExprType::Text);
    } else if (name == QLatin1String("str")) {
        simple("tsql_str", 1, 3, ExprType::Text);
    } else if (name == QLatin1String("stuff")) {
        simple("tsql_stuff", 4, 4, ExprType::Text);
    } else if (name == QLatin1String("upper")) {
        simple("tsql_upper", 1, 1, ExprType::Text);
    } else if (name == QLatin1String("lower")) {
        simple("tsql_lower", 1, 1, ExprType::Text);
    } else if (name == QLatin1String("ltrim")) {
        need(1, 1);
        sql = QStringLiteral("ltrim(%1,' ')").arg(arg(0));
        result = ExprType::Text;
    } else if (name == QLatin1String("rtrim")) {
        need(1, 1);
        sql = QStringLiteral("rtrim(%1,' ')").arg(arg(0));
        result = ExprType::Text;
    } else if (name == QLatin1String("ascii") || name == QLatin1String("unicode")) {
        simple("unicode", 1, 1, ExprType::Integer);
    } else if (name == QLatin1String("char") || name == QLatin1String("nchar")) {
        simple("char", 1, 1, ExprType::Text);
    } else if (name == QLatin1String("abs")) {
        need(1, 1);
        sql = QStringLiteral("abs(") + arg(0) + QLatin1Char(')');
        result = isNumericType(types[0]) ? types[0] : ExprType::Numeric;
    } else if (name == QLatin1String("round")) {
        simple("tsql_round", 2, 3, ExprType::Numeric);
    } else if (name == QLatin1String("ceiling") || name == QLatin1String("floor") || name == QLatin1String("sign")
               || name == QLatin1String("sqrt") || name == QLatin1String("square")) {
        need(1, 1);
        sql = QStringLiteral("tsql_") + name + QLatin1Char('(') + arg(0) + QLatin1Char(')');
        result = ExprType::Numeric;
    } else if (name == QLatin1String("power")) {
        simple("tsql_power", 2, 2, ExprType::Numeric);
    } else if (name == QLatin1String("isnumeric")) {
        simple("tsql_isnumeric", 1, 1, ExprType::Integer);
    } else if (name == QLatin1String("isdate")) {
        simple("tsql_isdate", 1, 1, ExprType::Integer);
    } else if (name == QLatin1String("newid")) {
        simple("tsql_newid", 0, 0, ExprType::Text);
    } else if (name == QLatin1String("sum") || name == QLatin1String("avg")) {
        need(1, 1);
        const int b0 = argB(0);
        const bool distinct = t_.isWord(b0, "distinct");
        if (distinct && argE(0) == b0 + 1)
            unsupported(nameTok, close + 1, QStringLiteral("empty argument"));
        ExprType inner = ExprType::Unknown;
        const QString x = distinct ? QStringLiteral("DISTINCT ") + expr(b0 + 1, argE(0), scope, &inner) : arg(0);
        sql = name + QLatin1Char('(') + x + QLatin1Char(')');
        result = name == QLatin1String("sum") && (inner == ExprType::Integer || types[0] == ExprType::Integer)
                     ? ExprType::Integer : ExprType::Numeric;
        if (name == QLatin1String("sum"))
            result = ExprType::Numeric; // the dataset reads sums as numbers with decimals
    } else if (name == QLatin1String("count") || name == QLatin1String("count_big")) {
        need(1, 1);
        const int b0 = argB(0);
        if (argE(0) == b0 + 1 && t_.isOp(b0, "*"))
            sql = QStringLiteral("count(*)");
        else
            sql = QStringLiteral("count(") + arg(0) + QLatin1Char(')');
        result = ExprType::Integer;
    } else if (name == QLatin1String("max") || name == QLatin1String("min")) {
        need(1, 1);
        sql = name + QLatin1Char('(') + arg(0) + QLatin1Char(')');
        result = types[0];
    } else if (name == QLatin1String("object_id")) {
        need(1, 2);
        const int b0 = argB(0);
        if (argE(0) == b0 + 1 && t_[b0].is(K::String)) {
            // Resolve the name now, with this connection's database mapping.
            TokenList inner(t_[b0].value, false);
            int j = 0;
            Rewriter sub(inner, nullptr, options_, tempHints_);
            if (inner.size() == 0)
                unsupported(b0, b0 + 1, QStringLiteral("object name"));
            const TableRef ref = sub.tableName(j, inner.size());
            if (j != inner.size())
                unsupported(b0, b0 + 1, QStringLiteral("object name"));
            sql = QStringLiteral("tsql_object_id(%1,%2)").arg(literal(ref.schema), literal(ref.name));
            if (facts_)
                facts_->objectIds.push_back({ref.schema, ref.name});
        } else {
            sql = QStringLiteral("tsql_object_id(") + arg(0) + QLatin1Char(')');
        }
        result = ExprType::Integer;
    } else {
        unsupported(nameTok, close + 1, QStringLiteral("function %1").arg(t_.text(nameTok).toString()));
    }
    if (type)
        *type = result;
    return sql;
}

QString Rewriter::convert(const QString& x, ExprType xt, int typeB, int typeE, const QString& style, ExprType* type)
{
    if (typeB >= typeE || !t_[typeB].is(K::Word))
        unsupported(typeB, typeE, QStringLiteral("data type"));
    const QString base = t_.text(typeB).toString().toLower();
    int length = -1, scale = 0;
    if (typeB + 1 < typeE) {
        if (!t_.isOp(typeB + 1, "(") || matching(typeB + 1) != typeE - 1)
            unsupported(typeB, typeE, QStringLiteral("data type"));
        const int inB = typeB + 2, inE = typeE - 1;
        if (inE == inB + 1 && t_.isWord(inB, "max")) {
            length = 0;
        } else if (inE == inB + 1 && t_[inB].is(K::Number)) {
            length = t_.text(inB).toInt();
        } else if (inE == inB + 3 && t_[inB].is(K::Number) && t_.isOp(inB + 1, ",") && t_[inB + 2].is(K::Number)) {
            length = t_.text(inB).toInt();
            scale = t_.text(inB + 2).toInt();
        } else {
            unsupported(typeB, typeE, QStringLiteral("data type"));
        }
    }
    const QString styleArg = style.isEmpty() ? QStringLiteral("NULL") : style;
    QString sql;
    ExprType result = ExprType::Unknown;
    if (base == QLatin1String("int") || base == QLatin1String("integer") || base == QLatin1String("smallint")
        || base == QLatin1String("tinyint") || base == QLatin1String("bigint")) {
        sql = QStringLiteral("tsql_convert('int',%1)").arg(x);
        result = ExprType::Integer;
    } else if (base == QLatin1String("bit")) {
        if (x == QLatin1String("0") || x == QLatin1String("1"))
            sql = x;
        else
            sql = QStringLiteral("tsql_convert('bit',%1)").arg(x);
        result = ExprType::Boolean;
    } else if (base == QLatin1String("numeric") || base == QLatin1String("decimal")) {
        sql = QLatin1String("tsql_round(tsql_convert('float',") + x + QLatin1String("),") + QString::number(scale)
            + QLatin1Char(')');
        result = ExprType::Numeric;
    } else if (base == QLatin1String("money") || base == QLatin1String("smallmoney")) {
        sql = QStringLiteral("tsql_round(tsql_convert('float',%1),4)").arg(x);
        result = ExprType::Numeric;
    } else if (base == QLatin1String("float") || base == QLatin1String("real")) {
        sql = QStringLiteral("tsql_convert('float',%1)").arg(x);
        result = ExprType::Numeric;
    } else if (base == QLatin1String("datetime") || base == QLatin1String("smalldatetime")
               || base == QLatin1String("datetime2")) {
        if (!dateText_.first.isEmpty() && x == dateText_.first)
            sql = QStringLiteral("tsql_convert('date',%1)").arg(dateText_.second); // the day of a date-time
        else
            sql = QStringLiteral("tsql_datetime(%1)").arg(x);
        result = ExprType::DateTime;
    } else if (base == QLatin1String("date")) {
        sql = QStringLiteral("tsql_convert('date',%1)").arg(x);
        result = ExprType::DateTime;
    } else if (base == QLatin1String("varchar") || base == QLatin1String("nvarchar") || base == QLatin1String("char")
               || base == QLatin1String("nchar") || base == QLatin1String("text") || base == QLatin1String("ntext")) {
        const bool fixed = base == QLatin1String("char") || base == QLatin1String("nchar");
        const int n = length < 0 ? (base.endsWith(QLatin1String("text")) ? 0 : 30) : length;
        // A style only formats dates; a text operand keeps its text. A
        // date-time without one takes style 0 ("Mar 15 2024 10:30AM").
        const bool dateStyleZero = xt == ExprType::DateTime
                                && (style.isEmpty() || style == QLatin1String("0") || style == QLatin1String("100"));
        const QString st = xt == ExprType::Text ? QStringLiteral("NULL") : dateStyleZero ? QStringLiteral("0") : styleArg;
        sql = QStringLiteral("tsql_convert('%1',%2,%3,%4)").arg(fixed ? QStringLiteral("char") : QStringLiteral("varchar"), x, st).arg(n);
        // Cast back to datetime, the first 10 or 11 characters ("Mar 15 2024")
        // are meant as that day.
        if (dateStyleZero && n > 0 && n <= 11)
            dateText_ = {sql, x};
        result = ExprType::Text;
    } else {
        unsupported(typeB, typeE, QStringLiteral("data type %1").arg(base));
    }
    if (type)
        *type = result;
    return sql;
}

// ---------------------------------------------------------------- queries

Rewriter::Query Rewriter::query(int b, int e, const Scope* outer)
{
    struct Arm { int b, e; QString connector; };
    std::vector<Arm> list;
    int start = b;
    QString conn;
    for (int i = b; i < e; ++i) {
        if (t_.isOp(i, "(")) { i = matching(i); continue; }
        if (t_.isWord(i, "union") || t_.isWord(i, "except") || t_.isWord(i, "intersect")) {
            list.push_back({start, i, conn});
            conn = t_.text(i).toString().toUpper();
            int next = i + 1;
            if (t_.isWord(next, "all")) { conn += QStringLiteral(" ALL"); ++next; }
            start = next;
            i = next - 1;
        }
    }
    list.push_back({start, e, conn});
    if (list.size() == 1) {
        if (t_.isOp(b, "(") && matching(b) == e - 1)
            return query(b + 1, e - 1, outer); // (select ...)
        return arm(b, e, outer, true);
    }
    // ORDER BY after the last arm orders the whole union.
    Arm& last = list.back();
    int orderPos = -1;
    for (int i = last.b; i < last.e; ++i) {
        if (t_.isOp(i, "(")) { i = matching(i); continue; }
        if (t_.isWord(i, "order") && t_.isWord(i + 1, "by")) { orderPos = i; break; }
    }
    const int lastEnd = orderPos >= 0 ? orderPos : last.e;
    Query result;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const int ab = list[k].b;
        const int ae = k + 1 == list.size() ? lastEnd : list[k].e;
        if (ab >= ae)
            unsupported(b, e, QStringLiteral("empty UNION arm"));
        Query a;
        if (t_.isOp(ab, "(") && matching(ab) == ae - 1) {
            a = query(ab + 1, ae - 1, outer);
            a.sql = QStringLiteral("SELECT * FROM (") + a.sql + QLatin1Char(')');
        } else {
            a = arm(ab, ae, outer, k == 0);
            if (a.limited)
                a.sql = QStringLiteral("SELECT * FROM (") + a.sql + QLatin1Char(')');
        }
        if (k == 0) {
            result = a;
        } else {
            result.sql += QLatin1Char(' ') + list[k].connector + QLatin1Char(' ') + a.sql;
        }
    }
    if (orderPos >= 0)
        result.sql += QStringLiteral(" ORDER BY ") + exprList(orderPos + 2, last.e, nullptr);
    result.limited = false;
    return result;
}

void Rewriter::addHints(Query& q, const Scope& scope, const QString& qualifier) const
{
    for (const Scope::Entry& en : scope.entries) {
        if (!qualifier.isEmpty()) {
            const QString& label = en.alias.isEmpty() ? en.name : en.alias;
            if (label.compare(qualifier, Qt::CaseInsensitive) != 0)
                continue;
        }
        if (en.derived) {
            const Query& d = *en.derived;
            q.columns.insert(q.columns.end(), d.columns.begin(), d.columns.end());
            q.columnsKnown = q.columnsKnown && d.columnsKnown;
            if (q.hintsComplete) {
                q.hints.insert(q.hints.end(), d.hints.begin(), d.hints.end());
                q.hintsComplete = d.hintsComplete;
            }
            continue;
        }
        const TempTableHints* temp = nullptr;
        if (en.temp) {
            auto it = tempHints_.constFind(en.key.toLower());
            if (it != tempHints_.constEnd())
                temp = &*it;
        }
        const std::vector<CatalogColumn> cols = catalog_ && !en.key.isEmpty() && !(temp && temp->columnsKnown)
                                                    ? catalogColumns(en.key) : std::vector<CatalogColumn>{};
        if (temp && temp->columnsKnown)
            q.columns.insert(q.columns.end(), temp->columns.begin(), temp->columns.end());
        else if (cols.empty())
            q.columnsKnown = false;
        for (const CatalogColumn& col : cols)
            q.columns.push_back(OutColumn{col.name, typeText(col), typeOfCatalogType(col.type), col.caseSensitive});
        if (!q.hintsComplete)
            continue;
        if (temp) {
            q.hints.insert(q.hints.end(), temp->hints.begin(), temp->hints.end());
            if (!temp->complete)
                q.hintsComplete = false;
            continue;
        }
        if (cols.empty()) {
            q.hintsComplete = false;
            continue;
        }
        for (const CatalogColumn& c : cols)
            q.hints.push_back(hintFor(typeOfCatalogType(c.type)));
    }
}

Rewriter::Query Rewriter::arm(int b, int e, const Scope* outer, bool allowInto)
{
    if (!t_.isWord(b, "select"))
        unsupported(b, e, QStringLiteral("expected SELECT"));
    Query q;
    int i = b + 1;
    QString head = QStringLiteral("SELECT ");
    if (t_.isWord(i, "all")) {
        ++i;
    } else if (t_.isWord(i, "distinct")) {
        head += QStringLiteral("DISTINCT ");
        ++i;
    }
    QString limit;
    if (t_.isWord(i, "top")) {
        ++i;
        if (t_.isOp(i, "(")) {
            const int c = matching(i);
            if (c != i + 2 || !(t_[i + 1].is(K::Number) || t_[i + 1].is(K::Parameter)))
                unsupported(i - 1, c + 1, QStringLiteral("TOP"));
            limit = t_[i + 1].is(K::Parameter) ? QLatin1Char(':') + t_[i + 1].value : t_.text(i + 1).toString();
            if (t_[i + 1].is(K::Parameter))
                addParameter(t_[i + 1].value);
            i = c + 1;
        } else if (i < e && t_[i].is(K::Number)) {
            limit = t_.text(i).toString();
            ++i;
        } else {
            unsupported(i - 1, i + 1, QStringLiteral("TOP"));
        }
        if (t_.isWord(i, "percent") || (t_.isWord(i, "with") && t_.isWord(i + 1, "ties")))
            unsupported(i, i + 2, QStringLiteral("TOP ... %1").arg(t_.text(i).toString()));
        if (t_.isWord(i, "distinct")) {
            head += QStringLiteral("DISTINCT ");
            ++i;
        }
    }
    const int listB = i;
    int intoPos = -1, fromPos = -1, wherePos = -1, groupPos = -1, havingPos = -1, orderPos = -1;
    for (int j = i; j < e; ++j) {
        if (t_.isOp(j, "(")) { j = matching(j); continue; }
        if (!t_.has(j, Token::ClauseKeyword))
            continue;
        if (intoPos < 0 && fromPos < 0 && t_.isWord(j, "into")) intoPos = j;
        else if (fromPos < 0 && wherePos < 0 && t_.isWord(j, "from")) fromPos = j;
        else if (wherePos < 0 && groupPos < 0 && t_.isWord(j, "where")) wherePos = j;
        else if (groupPos < 0 && t_.isWord(j, "group") && t_.isWord(j + 1, "by")) groupPos = j;
        else if (havingPos < 0 && t_.isWord(j, "having")) havingPos = j;
        else if (orderPos < 0 && t_.isWord(j, "order") && t_.isWord(j + 1, "by")) orderPos = j;
        else if (t_.isWord(j, "for") || t_.isWord(j, "option") || t_.isWord(j, "compute"))
            unsupported(j, j + 2, QStringLiteral("SELECT ... %1").arg(t_.text(j).toString()));
    }
    auto clauseEnd = [&](int from) {
        int best = e;
        for (int p : {intoPos, fromPos, wherePos, groupPos, havingPos, orderPos})
            if (p > from && p < best)
                best = p;
        return best;
    };
    const int listE = clauseEnd(listB - 1);
    if (listE <= listB)
        unsupported(b, e, QStringLiteral("empty select list"));

    Scope scope;
    scope.parent = outer;
    QString fromSql;
    if (fromPos >= 0) {
        const int fe = clauseEnd(fromPos);
        std::vector<FromItem> items = parseFrom(fromPos + 1, fe, scope, outer);
        fromSql = QStringLiteral(" FROM ") + emitFrom(items, 0, &scope);
    }
    // select list
    QStringList items;
    const std::vector<int> cuts = splitCommas(listB, listE);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        int ib = cuts[k] + 1, ie = cuts[k + 1];
        if (ib >= ie)
            unsupported(listB, listE, QStringLiteral("empty select item"));
        if (ie == ib + 1 && t_.isOp(ib, "*")) {
            items.append(QStringLiteral("*"));
            addHints(q, scope, QString());
            continue;
        }
        if (ie == ib + 3 && (t_[ib].is(K::Word) || t_[ib].is(K::Name)) && t_.isOp(ib + 1, ".") && t_.isOp(ib + 2, "*")) {
            const QString qual = t_[ib].is(K::Name) ? t_[ib].value : t_.text(ib).toString();
            items.append(quoteName(qual) + QStringLiteral(".*"));
            addHints(q, scope, qual);
            continue;
        }
        QString alias;
        auto aliasText = [&](int p) { return (t_[p].is(K::Word)) ? t_.text(p).toString() : t_[p].value; };
        auto plainWord = [&](int p) {
            return t_[p].is(K::Name) || t_[p].is(K::String)
                || (t_[p].is(K::Word) && !t_.has(p, Token::ExpressionKeyword) && !t_.has(p, Token::ClauseKeyword));
        };
        if (ie - ib > 2 && plainWord(ib) && t_.isOp(ib + 1, "=")) {
            alias = aliasText(ib);
            ib += 2;
        } else if (ie - ib >= 2 && plainWord(ie - 1)) {
            const int prev = ie - 2;
            if (t_.isWord(prev, "as")) {
                alias = aliasText(ie - 1);
                ie -= 2;
            } else if (t_[prev].is(K::Name) || t_[prev].is(K::String) || t_[prev].is(K::Number)
                       || t_[prev].is(K::Parameter) || t_.isOp(prev, ")") || t_.isWord(prev, "end")
                       || t_.isWord(prev, "null") || (t_[prev].is(K::Word) && plainWord(prev))) {
                alias = aliasText(ie - 1);
                ie -= 1;
            }
        }
        if (ib >= ie)
            unsupported(listB, listE, QStringLiteral("select item"));
        std::vector<Unit> us;
        lastColumn_.reset();
        lastFromCatalogue_ = false;
        const int caseSensitiveBefore = caseSensitiveRefs_;
        units(ib, ie, &scope, us);
        ExprType type = ExprType::Unknown;
        QString sql = combine(us, &type);
        const bool direct = !us.empty() && us.front().direct;
        const bool caseSensitive = caseSensitiveRefs_ != caseSensitiveBefore;
        {
            // the column as SELECT ... INTO or an outer query sees it
            const std::optional<OutColumn> col = direct ? lastColumn_ : std::nullopt;
            OutColumn out;
            out.name = alias;
            if (out.name.isEmpty() && direct)
                out.name = t_[ie - 1].is(K::Name) ? t_[ie - 1].value : t_.text(ie - 1).toString();
            out.exprType = type;
            out.caseSensitive = caseSensitive;
            if (col) out.type = col->type;
            else if (type == ExprType::Boolean) out.type = QStringLiteral("bit");
            else if (type == ExprType::Integer) out.type = QStringLiteral("int");
            else if (type == ExprType::Numeric) out.type = QStringLiteral("float");
            else if (type == ExprType::DateTime) out.type = QStringLiteral("datetime");
            else if (type == ExprType::Text) out.type = QStringLiteral("varchar(8000)");
            if (out.name.isEmpty())
                q.columnsKnown = false;
            q.columns.push_back(std::move(out));
        }
        if (!alias.isEmpty()) {
            // A named text expression sorts, groups and compares as the
            // server's text does, also from an outer query or an ORDER BY.
            if (!direct && type == ExprType::Text && !caseSensitive)
                sql = collated(sql);
            sql += QStringLiteral(" AS ") + quoteName(alias);
        }
        items.append(sql);
        // a catalogue column is typed by its origin; others by the hint
        if (q.hintsComplete)
            q.hints.push_back(direct && lastFromCatalogue_ ? ColumnHint::None : hintFor(type));
        if (cuts.size() == 2)
            q.singleType = type;
    }
    // trailing None hints carry nothing
    q.sql = head + items.join(QStringLiteral(", ")) + fromSql;
    if (wherePos >= 0) {
        const int we = clauseEnd(wherePos);
        if (we <= wherePos + 1) unsupported(wherePos, we, QStringLiteral("empty WHERE"));
        q.sql += QStringLiteral(" WHERE ") + expr(wherePos + 1, we, &scope);
    }
    if (groupPos >= 0) {
        const int ge = clauseEnd(groupPos + 1);
        if (ge <= groupPos + 2) unsupported(groupPos, ge, QStringLiteral("empty GROUP BY"));
        q.sql += QStringLiteral(" GROUP BY ") + byList(groupPos + 2, ge, &scope);
    }
    if (havingPos >= 0) {
        const int he = clauseEnd(havingPos);
        if (he <= havingPos + 1) unsupported(havingPos, he, QStringLiteral("empty HAVING"));
        q.sql += QStringLiteral(" HAVING ") + expr(havingPos + 1, he, &scope);
    }
    if (orderPos >= 0) {
        const int oe = clauseEnd(orderPos + 1);
        if (oe <= orderPos + 2) unsupported(orderPos, oe, QStringLiteral("empty ORDER BY"));
        q.sql += QStringLiteral(" ORDER BY ") + byList(orderPos + 2, oe, &scope);
    }
    if (!limit.isEmpty()) {
        q.sql += QStringLiteral(" LIMIT ") + limit;
        q.limited = true;
    }
    if (intoPos >= 0) {
        if (!allowInto)
            unsupported(intoPos, intoPos + 2, QStringLiteral("INTO here"));
        int j = intoPos + 1;
        const int ie = clauseEnd(intoPos);
        q.into = tableName(j, ie);
        if (j != ie)
            unsupported(intoPos, ie, QStringLiteral("INTO"));
        q.hasInto = true;
    }
    return q;
}

std::vector<Rewriter::FromItem> Rewriter::parseFrom(int b, int e, Scope& scope, const Scope* outer)
{
    std::vector<FromItem> items;
    int i = b;
    QString join;
    bool needOn = false;
    if (b >= e)
        unsupported(b - 1, b + 1, QStringLiteral("empty FROM"));
    for (;;) {
        FromItem it;
        it.join = join;
        if (i >= e)
            unsupported(b, e, QStringLiteral("FROM"));
        if (t_.isOp(i, "(")) {
            const int c = matching(i);
            int first = i + 1;
            while (first < c && t_.isOp(first, "(")) ++first;
            if (!(first < c && t_.isWord(first, "select")))
                unsupported(i, c + 1, QStringLiteral("parenthesised join"));
            auto derived = std::make_shared<Query>(query(i + 1, c, outer));
            it.factor = QLatin1Char('(') + derived->sql + QLatin1Char(')');
            it.derived = std::move(derived);
            i = c + 1;
        } else if (t_[i].is(K::Word) || t_[i].is(K::Name)) {
            it.ref = tableName(i, e);
            it.isTable = true;
            const QString lower = it.ref.name.toLower();
            if (lower == QLatin1String("sysobjects") || lower == QLatin1String("syscolumns")) {
                const QString schema = it.ref.schema;
                QString prefix;
                if (schema == QLatin1String("temp") || schema.compare(options_.currentSchema, Qt::CaseInsensitive) == 0
                    || schema == QLatin1String("main"))
                    prefix.clear();
                else
                    prefix = schema + QLatin1Char('.');
                it.factor = lower == QLatin1String("sysobjects") ? sysObjectsSql(schema) : sysColumnsSql(schema, prefix);
                it.isTable = false;
                it.alias = it.ref.name;
            } else {
                it.factor = it.ref.sql;
            }
        } else {
            unsupported(i, i + 1, QStringLiteral("FROM item"));
        }
        if (t_.isWord(i, "with") && t_.isOp(i + 1, "(")) // table hints such as NOLOCK
            i = matching(i + 1) + 1;
        if (t_.isWord(i, "as")) {
            ++i;
            if (!(i < e && (t_[i].is(K::Word) || t_[i].is(K::Name) || t_[i].is(K::String))))
                unsupported(i - 1, i + 1, QStringLiteral("alias"));
            it.alias = t_[i].is(K::Word) ? t_.text(i).toString() : t_[i].value;
            ++i;
        } else if (i < e && (t_[i].is(K::Name) || t_[i].is(K::String)
                             || (t_[i].is(K::Word) && !t_.has(i, Token::ClauseKeyword)))) {
            it.alias = t_[i].is(K::Word) ? t_.text(i).toString() : t_[i].value;
            ++i;
        }
        if (t_.isOp(i, "(") && t_.isWord(i + 1, "nolock"))
            i = matching(i) + 1;
        if (t_.isWord(i, "with") && t_.isOp(i + 1, "("))
            i = matching(i + 1) + 1;
        if (it.factor.startsWith(QLatin1Char('(')) && it.alias.isEmpty())
            it.alias = QStringLiteral("_derived%1").arg(items.size());
        if (needOn) {
            if (!t_.isWord(i, "on"))
                unsupported(i, i + 1, QStringLiteral("JOIN without ON"));
            it.onB = i + 1;
            int j = it.onB;
            for (; j < e; ++j) {
                if (t_.isOp(j, "(")) { j = matching(j); continue; }
                if (t_.isOp(j, ",") || t_.isWord(j, "join") || t_.isWord(j, "inner") || t_.isWord(j, "left")
                    || t_.isWord(j, "right") || t_.isWord(j, "full") || t_.isWord(j, "cross"))
                    break;
            }
            it.onE = j;
            if (it.onE <= it.onB)
                unsupported(i, i + 1, QStringLiteral("empty ON"));
            i = j;
        }
        Scope::Entry en;
        en.alias = it.alias;
        en.name = it.isTable ? it.ref.name : it.alias;
        en.key = it.isTable ? it.ref.key : QString();
        en.temp = it.isTable && it.ref.temp;
        en.derived = it.derived;
        scope.entries.push_back(en);
        items.push_back(std::move(it));
        if (i >= e)
            break;
        needOn = true;
        if (t_.isOp(i, ",")) {
            join = QStringLiteral(", ");
            needOn = false;
            ++i;
        } else if (t_.isWord(i, "join")) {
            join = QStringLiteral(" JOIN ");
            ++i;
        } else if (t_.isWord(i, "inner") && t_.isWord(i + 1, "join")) {
            join = QStringLiteral(" JOIN ");
            i += 2;
        } else if ((t_.isWord(i, "left") || t_.isWord(i, "right") || t_.isWord(i, "full"))) {
            join = QLatin1Char(' ') + t_.text(i).toString().toUpper() + QStringLiteral(" JOIN ");
            ++i;
            if (t_.isWord(i, "outer")) ++i;
            if (!t_.isWord(i, "join"))
                unsupported(i - 1, i + 1, QStringLiteral("join"));
            ++i;
        } else if (t_.isWord(i, "cross") && t_.isWord(i + 1, "join")) {
            join = QStringLiteral(" CROSS JOIN ");
            needOn = false;
            i += 2;
        } else {
            unsupported(i, i + 2, QStringLiteral("FROM clause"));
        }
    }
    return items;
}

QString Rewriter::emitFrom(const std::vector<FromItem>& items, std::size_t first, const Scope* scope)
{
    QString sql;
    for (std::size_t k = first; k < items.size(); ++k) {
        const FromItem& it = items[k];
        if (k != first)
            sql += it.join;
        sql += it.factor;
        if (!it.alias.isEmpty())
            sql += QStringLiteral(" AS ") + quoteName(it.alias);
        if (it.onB >= 0 && k != first)
            sql += QStringLiteral(" ON ") + expr(it.onB, it.onE, scope);
    }
    return sql;
}

int Rewriter::findTarget(const std::vector<FromItem>& items, const TableRef& target) const
{
    for (std::size_t k = 0; k < items.size(); ++k)
        if (!items[k].alias.isEmpty() && items[k].alias.compare(target.name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(k);
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k].isTable && items[k].ref.key.compare(target.key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(k);
    return -1;
}

// ---------------------------------------------------------------- statements

QString Rewriter::typeText(const CatalogColumn& c)
{
    const QString type = c.type.toLower();
    if (type.contains(QLatin1String("char")) || type == QLatin1String("varbinary") || type == QLatin1String("binary"))
        return QStringLiteral("%1(%2)").arg(type).arg(c.length > 0 ? c.length : 8000);
    if (type == QLatin1String("numeric") || type == QLatin1String("decimal"))
        return QStringLiteral("%1(%2,%3)").arg(type).arg(c.precision > 0 ? c.precision : 18).arg(c.scale);
    return type;
}

SqlStep Rewriter::select(int b, int e, QString* createTable, std::string* createSql)
{
    SqlStep step;
    params_ = &step.parameterNames;
    facts_ = &step.facts;
    Query q = query(b, e, nullptr);
    bool named = q.columnsKnown && !q.columns.empty();
    bool typed = true;
    {
        QSet<QString> names;
        for (const OutColumn& col : q.columns) {
            const QString name = col.name.toLower();
            if (names.contains(name))
                named = false;
            names.insert(name);
            if (col.type.isEmpty())
                typed = false;
        }
    }
    if (q.hasInto) {
        const bool temp = q.into.temp;
        const QString createHead = temp ? QStringLiteral("CREATE TEMP TABLE ") + quoteName(q.into.name)
                                        : QStringLiteral("CREATE TABLE ") + q.into.sql;
        step.createsTable = q.into.key;
        step.hints = q.hints;
        if (temp)
            tempHints_.insert(q.into.key.toLower(), TempTableHints{q.hints, q.hintsComplete, q.columns, named});
        if (named && typed && createTable && catalog_) {
            // Created through the server layer's DDL, the table keeps the declared
            // types (bit stays Boolean, text compares as on the server) and
            // enters the type catalogue.
            QStringList columns;
            for (const OutColumn& col : q.columns)
                columns.append(quoteName(col.name) + QLatin1Char(' ') + col.type);
            *createTable = QStringLiteral("Create Table ") + q.into.key + QStringLiteral(" (")
                         + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
            step.sql = (QStringLiteral("INSERT INTO ") + q.into.sql + QLatin1Char(' ') + q.sql).toStdString();
        } else if (named && createSql) {
            // Some types are known only to SQLite: their columns take any value,
            // and text in them still compares as on the server.
            QStringList columns;
            for (const OutColumn& col : q.columns)
                columns.append(quoteName(col.name) + QLatin1Char(' ') + sqliteColumnType(col.exprType));
            *createSql = (createHead + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')')).toStdString();
            step.sql = (QStringLiteral("INSERT INTO ") + q.into.sql + QLatin1Char(' ') + q.sql).toStdString();
        } else {
            // the columns are not known before the query runs
            step.sql = (createHead + QStringLiteral(" AS ") + q.sql).toStdString();
        }
    } else {
        step.sql = q.sql.toStdString();
        step.returnsRows = true;
        step.hints = std::move(q.hints);
    }
    while (!step.hints.empty() && step.hints.back() == ColumnHint::None)
        step.hints.pop_back();
    params_ = nullptr;
    facts_ = nullptr;
    return step;
}

SqlStep Rewriter::insert(int b, int e)
{
    SqlStep step;
    params_ = &step.parameterNames;
    facts_ = &step.facts;
    int i = b + 1;
    if (t_.isWord(i, "into"))
        ++i;
    const TableRef target = tableName(i, e);
    QString sql = QStringLiteral("INSERT INTO ") + target.sql;
    if (t_.isOp(i, "(") && !t_.isWord(i + 1, "select")) {
        const int c = matching(i);
        QStringList cols;
        const std::vector<int> cuts = splitCommas(i + 1, c);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const int cb = cuts[k] + 1, ce = cuts[k + 1];
            if (ce != cb + 1 || !(t_[cb].is(K::Word) || t_[cb].is(K::Name)))
                unsupported(i, c + 1, QStringLiteral("INSERT column list"));
            cols.append(quoteName(t_[cb].is(K::Name) ? t_[cb].value : t_.text(cb).toString()));
        }
        sql += QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QLatin1Char(')');
        i = c + 1;
    }
    if (t_.isWord(i, "values")) {
        ++i;
        QStringList rows;
        for (;;) {
            if (!t_.isOp(i, "("))
                unsupported(i, i + 1, QStringLiteral("VALUES"));
            const int c = matching(i);
            if (c == i + 1)
                unsupported(i, c + 1, QStringLiteral("empty VALUES"));
            rows.append(QLatin1Char('(') + exprList(i + 1, c, nullptr) + QLatin1Char(')'));
            i = c + 1;
            if (t_.isOp(i, ",")) { ++i; continue; }
            break;
        }
        if (i != e)
            unsupported(i, e, QStringLiteral("after VALUES"));
        sql += QStringLiteral(" VALUES ") + rows.join(QLatin1Char(','));
    } else if (t_.isWord(i, "default") && t_.isWord(i + 1, "values") && i + 2 == e) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else if (t_.isWord(i, "select") || (t_.isOp(i, "(") && t_.isWord(i + 1, "select"))) {
        Query q = query(i, e, nullptr);
        if (q.hasInto)
            unsupported(i, e, QStringLiteral("INTO in INSERT ... SELECT"));
        sql += QLatin1Char(' ') + q.sql;
    } else {
        unsupported(i, i + 1, QStringLiteral("INSERT"));
    }
    step.sql = sql.toStdString();
    params_ = nullptr;
    facts_ = nullptr;
    return step;
}

SqlStep Rewriter::update(int b, int e)
{
    SqlStep step;
    params_ = &step.parameterNames;
    facts_ = &step.facts;
    int i = b + 1;
    if (t_.isWord(i, "top"))
        unsupported(i, i + 2, QStringLiteral("UPDATE TOP"));
    const TableRef target = tableName(i, e);
    if (t_.isWord(i, "with") && t_.isOp(i + 1, "("))
        i = matching(i + 1) + 1;
    if (!t_.isWord(i, "set"))
        unsupported(i, i + 1, QStringLiteral("UPDATE without SET"));
    const int setPos = i;
    const int fromPos = findWord(setPos + 1, e, "from");
    const int wherePos = findWord(fromPos >= 0 ? fromPos : setPos + 1, e, "where");
    const int setEnd = fromPos >= 0 ? fromPos : (wherePos >= 0 ? wherePos : e);
    Scope scope;
    QString head;
    QString fromSql;
    QString extraWhere;
    if (fromPos < 0) {
        scope.entries.push_back({QString(), target.name, target.key, target.temp});
        head = QStringLiteral("UPDATE ") + target.sql;
    } else {
        const int fe = wherePos >= 0 ? wherePos : e;
        std::vector<FromItem> items = parseFrom(fromPos + 1, fe, scope, nullptr);
        const int k = findTarget(items, target);
        if (k < 0) {
            scope.entries.insert(scope.entries.begin(), {QString(), target.name, target.key, target.temp});
            head = QStringLiteral("UPDATE ") + target.sql;
            fromSql = QStringLiteral(" FROM ") + emitFrom(items, 0, &scope);
        } else {
            if (k != 0 || !items[0].isTable)
                unsupported(fromPos, fe, QStringLiteral("UPDATE ... FROM with the target not first"));
            const FromItem& t0 = items[0];
            head = QStringLiteral("UPDATE ") + t0.ref.sql;
            if (!t0.alias.isEmpty())
                head += QStringLiteral(" AS ") + quoteName(t0.alias);
            if (items.size() > 1) {
                if (items[1].join != QLatin1String(" JOIN ") && items[1].join != QLatin1String(", ")
                    && items[1].join != QLatin1String(" CROSS JOIN "))
                    unsupported(fromPos, fe, QStringLiteral("UPDATE ... FROM ... OUTER JOIN"));
                fromSql = QStringLiteral(" FROM ") + emitFrom(items, 1, &scope);
                if (items[1].onB >= 0)
                    extraWhere = expr(items[1].onB, items[1].onE, &scope);
            }
        }
    }
    QStringList sets;
    const std::vector<int> cuts = splitCommas(setPos + 1, setEnd);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
        const int ab = cuts[k] + 1, ae = cuts[k + 1];
        int eq = -1;
        for (int j = ab; j < ae; ++j)
            if (t_.isOp(j, "=")) { eq = j; break; }
        if (eq < 0 || eq == ab || eq + 1 >= ae)
            unsupported(ab, ae, QStringLiteral("SET item"));
        const int col = eq - 1;
        if (!(t_[col].is(K::Word) || t_[col].is(K::Name)) || (col > ab && !t_.isOp(col - 1, ".")))
            unsupported(ab, ae, QStringLiteral("SET item"));
        if (t_[ab].is(K::Variable))
            unsupported(ab, ae, QStringLiteral("variables"));
        const QString column = t_[col].is(K::Name) ? t_[col].value : t_.text(col).toString();
        sets.append(quoteName(column) + QStringLiteral("=") + expr(eq + 1, ae, &scope));
    }
    QString sql = head + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + fromSql;
    QString where;
    if (wherePos >= 0) {
        if (wherePos + 1 >= e) unsupported(wherePos, e, QStringLiteral("empty WHERE"));
        where = expr(wherePos + 1, e, &scope);
    }
    if (!extraWhere.isEmpty())
        where = where.isEmpty() ? extraWhere : QLatin1Char('(') + extraWhere + QStringLiteral(") AND (") + where + QLatin1Char(')');
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    step.sql = sql.toStdString();
    params_ = nullptr;
    facts_ = nullptr;
    return step;
}

SqlStep Rewriter::deleteRows(int b, int e)
{
    SqlStep step;
    params_ = &step.parameterNames;
    facts_ = &step.facts;
    int i = b + 1;
    if (t_.isWord(i, "top"))
        unsupported(i, i + 2, QStringLiteral("DELETE TOP"));
    if (t_.isWord(i, "from"))
        ++i;
    const TableRef target = tableName(i, e);
    const int fromPos = t_.isWord(i, "from") ? i : -1;
    if (fromPos < 0 && i < e && !t_.isWord(i, "where"))
        unsupported(i, i + 1, QStringLiteral("DELETE"));
    const int wherePos = findWord(i, e, "where");
    Scope scope;
    QString sql;
    QString where;
    if (fromPos < 0) {
        scope.entries.push_back({QString(), target.name, target.key, target.temp});
        if (wherePos >= 0) {
            if (wherePos + 1 >= e) unsupported(wherePos, e, QStringLiteral("empty WHERE"));
            where = expr(wherePos + 1, e, &scope);
        }
        sql = QStringLiteral("DELETE FROM ") + target.sql;
    } else {
        const int fe = wherePos >= 0 ? wherePos : e;
        std::vector<FromItem> items = parseFrom(fromPos + 1, fe, scope, nullptr);
        const int k = findTarget(items, target);
        if (wherePos >= 0) {
            if (wherePos + 1 >= e) unsupported(wherePos, e, QStringLiteral("empty WHERE"));
            where = expr(wherePos + 1, e, &scope);
        }
        if (k >= 0 && items.size() == 1 && items[0].isTable) {
            sql = QStringLiteral("DELETE FROM ") + items[0].ref.sql;
            if (!items[0].alias.isEmpty())
                sql += QStringLiteral(" AS ") + quoteName(items[0].alias);
        } else {
            QString inner;
            QString qual;
            TableRef base = target;
            if (k >= 0) {
                if (!items[static_cast<std::size_t>(k)].isTable)
                    unsupported(fromPos, fe, QStringLiteral("DELETE target"));
                base = items[static_cast<std::size_t>(k)].ref;
                qual = items[static_cast<std::size_t>(k)].alias.isEmpty() ? base.name : items[static_cast<std::size_t>(k)].alias;
                inner = emitFrom(items, 0, &scope);
            } else {
                qual = target.name;
                inner = target.sql + QStringLiteral(", ") + emitFrom(items, 0, &scope);
            }
            sql = QStringLiteral("DELETE FROM ") + base.sql + QStringLiteral(" WHERE rowid IN (SELECT ")
                + quoteName(qual) + QStringLiteral(".rowid FROM ") + inner
                + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + QLatin1Char(')');
            where.clear();
        }
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    step.sql = sql.toStdString();
    params_ = nullptr;
    facts_ = nullptr;
    return step;
}

SqlStep Rewriter::condition(int b, int e, bool* negate)
{
    SqlStep step;
    params_ = &step.parameterNames;
    facts_ = &step.facts;
    *negate = false;
    int i = b;
    if (t_.isWord(i, "not") && t_.isWord(i + 1, "exists")) {
        *negate = true;
        ++i;
    }
    if (b >= e)
        unsupported(b - 1, b, QStringLiteral("IF without a condition"));
    if (t_.isWord(i, "exists") && t_.isOp(i + 1, "(") && matching(i + 1) == e - 1) {
        Query q = query(i + 2, e - 1, nullptr);
        if (q.hasInto)
            unsupported(i, e, QStringLiteral("INTO in EXISTS"));
        step.sql = q.sql.toStdString();
    } else {
        *negate = false;
        step.sql = (QStringLiteral("SELECT 1 WHERE ") + expr(b, e, nullptr)).toStdString();
    }
    step.returnsRows = true;
    params_ = nullptr;
    facts_ = nullptr;
    return step;
}

} // namespace db::tsql
