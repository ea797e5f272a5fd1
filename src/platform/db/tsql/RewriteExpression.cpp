// Expressions: read into typed units (operands and operators), then into
// chains of arithmetic typed as SQL Server types them, then written.

#include "platform/db/tsql/Rewriter.h"

#include "platform/db/SearchIndex.h"
#include "platform/db/tsql/TrigramSearch.h"

namespace db::tsql {

using K = Token::Kind;

namespace {

bool isComparisonOperator(QStringView op)
{
    return op == QLatin1String("=") || op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=")
        || op == QLatin1String(">=") || op == QLatin1String("<>") || op == QLatin1String("!=");
}

// A sign before an operand; two minus signs in a row keep a blank between
// them, since "--" starts a comment.
void appendSign(QString& sql, char sign)
{
    if (sign == '-' && sql.endsWith(QLatin1Char('-')))
        sql += QLatin1Char(' ');
    sql += QLatin1Char(sign);
}

bool isSign(const std::vector<ExprUnit>& us, std::size_t k)
{
    return k < us.size() && (us[k].op == '+' || us[k].op == '-');
}

// A text literal compared with a date-time column is written as the text
// the column holds ('2024/3/1' -> '2024-03-01'), in 'col op lit',
// 'lit op col', 'col BETWEEN lit AND lit' and 'col [NOT] IN (lit, ...)'.

// Nothing arithmetic follows the operand that ends before `next`.
bool endsOperand(const TokenList& t, int next, int e)
{
    return next >= e || !(t.isOp(next, "+") || t.isOp(next, "-") || t.isOp(next, "*") || t.isOp(next, "/") || t.isOp(next, "%"));
}

// out[k] is a date-time column standing alone as an operand.
bool isDateColumn(const std::vector<ExprUnit>& out, std::size_t k)
{
    return k < out.size() && out[k].direct && out[k].type == ExprType::DateTime && (k == 0 || out[k - 1].op == 0);
}

bool isComparison(const std::vector<ExprUnit>& out, std::size_t k)
{
    return k < out.size() && !out[k].atom && !out[k].op && isComparisonOperator(out[k].sql);
}

// A literal about to become out[n] is compared with a date-time column.
bool comparedWithDate(const std::vector<ExprUnit>& out, std::size_t n)
{
    return (n >= 2 && (isComparison(out, n - 1) || out[n - 1].sql == QLatin1String("BETWEEN")) && isDateColumn(out, n - 2))
        || (n >= 4 && out[n - 1].sql == QLatin1String("AND") && out[n - 2].text
            && out[n - 3].sql == QLatin1String("BETWEEN") && isDateColumn(out, n - 4));
}

// An IN list whose left operand is a date-time column: out ends with "col IN" or "col NOT IN".
bool inListOfDateColumn(const std::vector<ExprUnit>& out)
{
    const std::size_t n = out.size();
    return n >= 2 && out[n - 1].sql == QLatin1String("IN")
        && (isDateColumn(out, n - 2) || (n >= 3 && out[n - 2].sql == QLatin1String("NOT") && isDateColumn(out, n - 3)));
}

ExprPiece wordPiece(const QString& sql)
{
    ExprPiece piece;
    piece.sql = sql;
    if (isComparisonOperator(sql))
        piece.word = ExprPiece::Word::Comparison;
    else if (sql == QLatin1String("IN"))
        piece.word = ExprPiece::Word::In;
    else if (sql == QLatin1String("NOT"))
        piece.word = ExprPiece::Word::Not;
    else if (sql == QLatin1String("BETWEEN"))
        piece.word = ExprPiece::Word::Between;
    return piece;
}

QString inParentheses(const QString& sql)
{
    return QLatin1Char('(') + sql + QLatin1Char(')');
}

// NULL written as such: the server types it by what it meets.
bool isNullLiteral(const ExprTerm& term)
{
    return term.kind == TermKind::Plain && term.type == ExprType::Unknown && term.sql.size() == 4
        && term.sql == QLatin1String("NULL");
}

bool isNumber(ExprType t) { return t == ExprType::Integer || t == ExprType::Numeric; }

// The type the server converts to where numbers of both types meet (decimals before whole numbers before bits).
ExprType widerNumber(ExprType a, ExprType b)
{
    if (a == ExprType::Numeric || b == ExprType::Numeric)
        return ExprType::Numeric;
    if (a == ExprType::Integer || b == ExprType::Integer)
        return ExprType::Integer;
    return isNumericType(a) ? a : b;
}

// Where the operand before an IN list starts among the units before it:
// the operands and arithmetic before "IN" or "NOT IN". [start, end) is
// empty when the units do not end so.
std::pair<std::size_t, std::size_t> inListOperand(const std::vector<ExprUnit>& out)
{
    const std::size_t n = out.size();
    if (n < 2 || out[n - 1].atom || out[n - 1].sql.size() != 2 || out[n - 1].sql != QLatin1String("IN"))
        return {0, 0};
    std::size_t end = n - 1;
    if (out[end - 1].sql == QLatin1String("NOT") && !out[end - 1].atom)
        --end;
    std::size_t start = end;
    while (start > 0 && (out[start - 1].atom || out[start - 1].op != 0))
        --start;
    return {start, end};
}

constexpr int kMaxPrecision = 38;
constexpr Decimal kMoney{19, 4, true};

bool isWhole(ExprType t) { return t == ExprType::Integer || t == ExprType::Boolean; }

// numeric(p,s), with more than 38 digits taken to 38: the scale gives up
// the excess, down to 6 decimals (or its own scale when smaller).
Decimal makeDecimal(int precision, int scale)
{
    if (precision > kMaxPrecision) {
        scale = std::max(std::min(scale, 6), scale - (precision - kMaxPrecision));
        precision = kMaxPrecision;
    }
    return {static_cast<std::uint8_t>(std::max(precision, 1)), static_cast<std::uint8_t>(scale), false};
}

// A whole-number literal beside decimals is numeric(digits,0): 3 is
// numeric(1,0). None for 0x1F and numbers too long for a decimal.
Decimal wholeLiteralDecimal(QStringView n)
{
    const bool hex = n.size() > 1 && (n[1] == QLatin1Char('x') || n[1] == QLatin1Char('X'));
    return hex || n.size() > kMaxPrecision ? Decimal{} : Decimal{static_cast<std::uint8_t>(n.size()), 0, false};
}

// Money beside money or whole numbers stays money.
bool staysMoney(ExprType ta, Decimal a, ExprType tb, Decimal b)
{
    return (a.money || isWhole(ta)) && (b.money || isWhole(tb)) && (a.money || b.money);
}

// A decimal result held at its scale, as the nearest double to the
// server's exact value: rounded, or for a quotient cut off (money rounds).
QString decimalRounded(const QString& sql, Decimal d, bool quotient)
{
    QString out;
    out.reserve(sql.size() + 20);
    out += quotient && !d.money ? QLatin1String("tsql_truncate(") : QLatin1String("tsql_decimal(");
    out += sql;
    out += QLatin1Char(',');
    out += QString::number(d.scale);
    out += QLatin1Char(')');
    return out;
}

} // namespace

// ---------------------------------------------------------------- decimals

Decimal decimalOperand(ExprType type, Decimal decimal)
{
    switch (type) {
    case ExprType::Integer: return decimal.known() ? decimal : Decimal{10, 0, false};
    case ExprType::Boolean: return {1, 0, false};
    case ExprType::Numeric: return decimal;
    default: return {};
    }
}

// Both operands as decimals; false when both are whole numbers or either
// is of no decimal type.
bool decimalOperands(ExprType ta, Decimal a, ExprType tb, Decimal b, Decimal* x, Decimal* y)
{
    if (isWhole(ta) && isWhole(tb))
        return false;
    *x = decimalOperand(ta, a);
    *y = decimalOperand(tb, b);
    return x->known() && y->known();
}

Decimal decimalResult(char op, ExprType ta, Decimal a, ExprType tb, Decimal b)
{
    Decimal x, y;
    if (!decimalOperands(ta, a, tb, b, &x, &y))
        return {};
    if (staysMoney(ta, x, tb, y))
        return op == '%' ? Decimal{} : kMoney;
    const int s1 = x.scale, s2 = y.scale, p1 = x.precision, p2 = y.precision;
    switch (op) {
    case '+':
    case '-': {
        const int s = std::max(s1, s2);
        return makeDecimal(s + std::max(p1 - s1, p2 - s2) + 1, s);
    }
    case '*': return makeDecimal(p1 + p2 + 1, s1 + s2);
    case '/': {
        const int s = std::max(6, s1 + p2 + 1);
        return makeDecimal(p1 - s1 + s2 + s, s);
    }
    default: return {};
    }
}

Decimal decimalUnion(ExprType ta, Decimal a, ExprType tb, Decimal b)
{
    Decimal x, y;
    if (!decimalOperands(ta, a, tb, b, &x, &y))
        return {};
    if (staysMoney(ta, x, tb, y))
        return kMoney;
    const int s = std::max(x.scale, y.scale);
    return makeDecimal(std::max(x.precision - x.scale, y.precision - y.scale) + s, s);
}

Decimal decimalOfLiteral(QStringView number)
{
    int whole = 0, scale = 0;   // digits before the point (leading zeros aside) and after it
    bool point = false;
    for (const QChar c : number) {
        if (c == QLatin1Char('.'))
            point = true;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};   // 1e5, 0x1F
        else if (point)
            ++scale;
        else if (whole > 0 || c != QLatin1Char('0'))
            ++whole;
    }
    return makeDecimal(whole + scale, scale);
}

Decimal decimalOfColumn(const QString& tsqlType, int precision, int scale)
{
    // the first letter tells the four apart before the whole name is compared
    if (tsqlType.isEmpty())
        return {};
    switch (tsqlType[0].unicode() | 0x20) {
    case 'n':
    case 'd':
        if (tsqlType.compare(QLatin1String("numeric"), Qt::CaseInsensitive) == 0
            || tsqlType.compare(QLatin1String("decimal"), Qt::CaseInsensitive) == 0)
            return numericDecimal(precision, scale);
        return {};
    case 'm': return tsqlType.compare(QLatin1String("money"), Qt::CaseInsensitive) == 0 ? moneyDecimal(false) : Decimal{};
    case 's': return tsqlType.compare(QLatin1String("smallmoney"), Qt::CaseInsensitive) == 0 ? moneyDecimal(true) : Decimal{};
    default: return {};
    }
}

Decimal numericDecimal(int precision, int scale)
{
    return makeDecimal(precision > 0 ? precision : 18, std::clamp(scale, 0, kMaxPrecision));
}

Decimal moneyDecimal(bool small)
{
    return small ? Decimal{10, 4, true} : kMoney;
}

// ---------------------------------------------------------------- whole expressions

QString Rewriter::expr(int b, int e, const Scope* scope, ExprType* type)
{
    std::vector<Unit> us = spareUnits_.take();
    us.reserve(static_cast<std::size_t>(e - b));
    units(b, e, scope, us);
    QString sql = combine(us, type);
    spareUnits_.give(std::move(us));
    return sql;
}

QString Rewriter::byList(int b, int e, const Scope* scope, bool ordering)
{
    // Items that are text expressions (not plain columns, aliases or
    // positions) group and sort as the server's text does.
    QStringList items;
    for (TokenRange item : commaItems({b, e})) {
        if (item.empty())
            unsupported(b, e, QStringLiteral("empty list item"));
        QString order;
        if (item.e - item.b >= 2 && (t_.isWord(item.e - 1, "asc") || t_.isWord(item.e - 1, "desc"))) {
            order = QLatin1Char(' ') + t_.text(item.e - 1).toString().toUpper();
            --item.e;
        }
        std::vector<Unit> us;
        const int caseSensitiveBefore = caseSensitiveRefs_;
        units(item.b, item.e, scope, us);
        ExprType type = ExprType::Unknown;
        QString sql = combine(us, &type);
        if (type == ExprType::Text && !us.empty() && !us.front().direct && caseSensitiveRefs_ == caseSensitiveBefore)
            sql = collated(sql);
        // SQL Server sorts NULLs first; PostgreSQL is told so, except for a
        // qualified column that cannot be NULL there (a NOT NULL column of
        // the FROM's first table), whose ascending index then serves the order.
        const bool qualified = item.e - item.b >= 3 && t_.isOp(item.b + 1, ".");
        const bool neverNull = us.size() == 1 && us.front().direct && qualified && lastFromCatalogue_ && lastNotNull_
                               && lastEntry_ && lastEntry_->neverNullExtended;
        if (ordering && options_.target == Target::Postgres && !neverNull)
            order += order == QLatin1String(" DESC") ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
        items.append(sql + order);
    }
    return items.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- units

void Rewriter::units(int b, int e, const Scope* scope, std::vector<Unit>& out)
{
    for (int i = b; i < e;) {
        Unit u;
        u.token = i;
        const int caseSensitiveBefore = caseSensitiveRefs_;
        i = operand(i, e, scope, out, u);
        u.caseSensitive = caseSensitiveRefs_ != caseSensitiveBefore;
        // 'lit op col': the literal before the comparison takes the column's form
        const std::size_t n = out.size();
        if (u.direct && u.type == ExprType::DateTime && n >= 2 && isComparison(out, n - 1) && out[n - 2].text
            && (n == 2 || out[n - 3].op == 0) && endsOperand(t_, i, e))
            out[n - 2].sql = dateLiteral(t_[out[n - 2].token].value);
        if (t_[u.token].is(K::Number) && endsOperand(t_, i, e) && dayDiffAsDateComparison(out, u))
            continue;
        const bool parameter = t_[u.token].is(K::Parameter);
        out.push_back(std::move(u));
        if (parameter && searchable_)
            searchThroughIndex(out, i, e);
    }
}

void Rewriter::searchThroughIndex(std::vector<Unit>& out, int next, int e)
{
    const std::size_t n = out.size();
    if (n < 3 || negations_ > 0 || out[n - 3].search < 0 || out[n - 2].atom || out[n - 2].sql != QLatin1String("LIKE"))
        return;
    // alone between AND and OR: nothing binds it closer (NOT, ESCAPE, arithmetic)
    const auto andOr = [](const Unit& w) { return !w.atom && (w.sql == QLatin1String("AND") || w.sql == QLatin1String("OR")); };
    if ((n > 3 && !andOr(out[n - 4])) || (next < e && !t_.isWord(next, "and") && !t_.isWord(next, "or")))
        return;
    const SearchColumn& c = searchColumns_[std::size_t(out[n - 3].search)];
    const QString& parameter = t_[out[n - 1].token].value;
    const int token = out[n - 3].token;
    out.resize(n - 3);
    // ORed with a search of the same index just before it, nothing binding
    // either closer (AND): one search of the index finds the rows of both.
    const std::size_t m = out.size();
    const auto isOr = [](const Unit& w) { return !w.atom && w.sql == QLatin1String("OR"); };
    if (m >= 2 && isOr(out[m - 1]) && out[m - 2].searched >= 0 && (m == 2 || isOr(out[m - 3]))
        && !(next < e && t_.isWord(next, "and"))) {
        Search& s = searches_[std::size_t(out[m - 2].searched)];
        if (s.rowid == c.rowid && s.index == c.index) {
            s.terms.push_back({c.column, parameter, c.name});
            out[m - 2].sql = options_.target == Target::Postgres ? postgresSearchCondition(s.terms)
                                                                 : searchCondition(s.terms, s.rowid, s.index, s.indexTable);
            out.resize(m - 1);
            return;
        }
    }
    Unit search;
    search.sql = options_.target == Target::Postgres ? postgresSearchCondition({{c.column, parameter, c.name}})
                                                     : searchCondition(c.column, parameter, c.rowid, c.index, c.indexColumn);
    search.atom = true;
    search.type = ExprType::Boolean;
    search.token = token;
    searches_.push_back({c.rowid, c.index, c.indexTable, {{c.column, parameter, c.name}}});
    search.searched = int(searches_.size() - 1);
    out.push_back(std::move(search));
}

// DateDiff(day, col, '<date>') compared with a whole number is a comparison
// of the day of the column's canonical text with a day, which is the text's
// order: "DateDiff(day, d, '2024-01-01') <= 0" is "d >= '2024-01-01'",
// "DateDiff(day, d, '2024-12-31') >= 0" is "d < '2025-01-01'". NULL stays
// NULL, and the column's index serves. `number` follows the comparison at
// the end of `out` and nothing arithmetic stands on either side.
bool Rewriter::dayDiffAsDateComparison(std::vector<Unit>& out, Unit& number)
{
    const std::size_t n = out.size();
    if (n < 2 || dayDiff_.nameTok < 0 || out[n - 2].token != dayDiff_.nameTok || !out[n - 2].atom
        || (n >= 3 && out[n - 3].op != 0) || !isComparison(out, n - 1))
        return false;
    bool ok = false;
    const qint64 k = t_.text(number.token).toLongLong(&ok, 10);
    if (!ok || k > 4000000)
        return false;
    const QString& op = out[n - 1].sql;
    const bool below = op == QLatin1String("<=") || op == QLatin1String("<");
    if (!below && op != QLatin1String(">=") && op != QLatin1String(">"))
        return false;
    const bool strict = op.size() == 1;
    // column first: literal - column op k, so the column's day is compared
    // with literal - k; literal first: column - literal op k, with literal + k
    qint64 day;
    bool atLeast;   // the column's day >= day, else < day
    if (dayDiff_.columnFirst) {
        day = dayDiff_.day - k + ((below == strict) ? 1 : 0);
        atLeast = below;
    } else {
        day = dayDiff_.day + k + ((below != strict) ? 1 : 0);
        atLeast = !below;
    }
    const QDate date = QDate::fromJulianDay(day);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return false;
    Unit column;
    column.sql = dayDiff_.column;
    column.type = ExprType::DateTime;
    column.atom = true;
    column.direct = true;
    column.token = out[n - 2].token;
    out[n - 2] = std::move(column);
    out[n - 1].sql = atLeast ? QStringLiteral(">=") : QStringLiteral("<");
    number.sql = literal(date.toString(QStringLiteral("yyyy-MM-dd")));
    number.type = ExprType::Text;
    number.text = true;
    number.decimal = {};
    out.push_back(std::move(number));
    dayDiff_ = {};
    return true;
}

int Rewriter::operand(int i, int e, const Scope* scope, const std::vector<Unit>& before, Unit& u)
{
    const Token& tk = t_[i];
    switch (tk.kind) {
    case K::String:
        // compared with a date-time column: the form the column holds
        u.sql = endsOperand(t_, i + 1, e) && comparedWithDate(before, before.size()) ? dateLiteral(tk.value) : literal(tk.value);
        u.type = ExprType::Text;
        u.text = true;
        u.unicode = t_.text(i).front() != QLatin1Char('\'');
        u.atom = true;
        return i + 1;
    case K::Number: {
        const QStringView n = t_.text(i);
        u.sql = n.toString();
        u.type = (n.contains(QLatin1Char('.')) || n.contains(QLatin1Char('e')) || n.contains(QLatin1Char('E')))
                     && !n.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                 ? ExprType::Numeric : ExprType::Integer;
        u.decimal = u.type == ExprType::Numeric ? decimalOfLiteral(n) : wholeLiteralDecimal(n);
        u.atom = true;
        return i + 1;
    }
    case K::Parameter:
        u.sql = QLatin1Char(':') + tk.value;
        addParameter(tk.value);
        u.atom = true;
        return i + 1;
    case K::Variable:
        unsupported(i, i + 1, QStringLiteral("variables"));
    case K::Name:
        return columnOperand(i, e, scope, u);
    case K::Word:
        return wordOperand(i, e, scope, u);
    case K::Op:
        if (t_.isOp(i, "("))
            return parenthesised(i, scope, before, u);
        return operatorUnit(i, u);
    }
    return i + 1;
}

int Rewriter::wordOperand(int i, int e, const Scope* scope, Unit& u)
{
    // The words below are keywords but for current_timestamp and collate: a
    // name that is none skips them.
    const bool keyword = t_[i].flags != 0;
    if (keyword && t_.isWord(i, "case")) {
        const int end = caseEnd(i, e);
        u.sql = caseExpr(i, end, scope, &u.type);
        u.unicode = lastUnicode_;
        u.decimal = lastDecimal_;
        u.atom = true;
        return end + 1;
    }
    if (keyword && (t_.isWord(i, "null") || t_.isWord(i, "true") || t_.isWord(i, "false"))) {
        u.sql = t_.text(i).toString().toUpper();
        u.atom = true;
        if (!t_.isWord(i, "null"))
            u.type = ExprType::Boolean;
        return i + 1;
    }
    if (keyword && (t_.isWord(i, "any") || t_.isWord(i, "some") || t_.isWord(i, "all")) && t_.isOp(i + 1, "("))
        unsupported(i, matching(i + 1) + 1, QStringLiteral("%1 (subquery)").arg(t_.text(i).toString().toUpper()));
    if (t_.has(i, Token::ExpressionKeyword)) {
        u.sql = t_.text(i).toString().toUpper();
        return i + 1;
    }
    if (t_.isWord(i, "current_timestamp")) {
        u.sql = QStringLiteral("tsql_getdate()");
        u.type = ExprType::DateTime;
        u.atom = true;
        return i + 1;
    }
    if (i + 1 < e && t_.isOp(i + 1, "(")) {
        const int close = matching(i + 1);
        u.sql = function(i, i + 1, close, scope, &u.type);
        u.unicode = lastUnicode_;
        u.decimal = lastDecimal_;
        u.atom = true;
        return close + 1;
    }
    if (t_.has(i, Token::ClauseKeyword) || t_.isWord(i, "collate"))
        unsupported(i, i + 1, QStringLiteral("'%1' here").arg(t_.text(i).toString()));
    return columnOperand(i, e, scope, u);
}

// A column reference starting at token i, with what its column tells of it.
int Rewriter::columnOperand(int i, int e, const Scope* scope, Unit& u)
{
    u.sql = identifier(i, e, scope, &u.type);
    if (lastColumn_) {
        u.unicode = lastColumn_->unicode;
        u.decimal = lastColumn_->decimal;   // none unless numeric
    }
    // a text column of the current database that a search index covers
    if (searchable_ && catalog_ && lastEntry_ && lastFromCatalogue_ && lastColumn_ && lastColumn_->exprType == ExprType::Text
        && !lastEntry_->key.contains(QLatin1Char('.')) && catalog_->searchIndexed(lastEntry_->key, lastColumn_->name)) {
        const Scope::Entry& en = *lastEntry_;
        const QString index = quoteName(SearchIndex::indexName(en.name));
        searchColumns_.push_back({u.sql, quoteName(en.alias.isEmpty() ? en.name : en.alias) + QStringLiteral(".rowid"),
                                  en.qualifier.isEmpty() ? index : en.qualifier + QLatin1Char('.') + index, index,
                                  index + QLatin1Char('.') + quoteName(lastColumn_->name), lastColumn_->name});
        u.search = int(searchColumns_.size() - 1);
    }
    u.atom = true;
    u.direct = true;
    return i;
}

// A parenthesised expression, sub-select or IN list starting at token i.
int Rewriter::parenthesised(int i, const Scope* scope, const std::vector<Unit>& before, Unit& u)
{
    const int close = matching(i);
    int first = i + 1;
    while (first < close && t_.isOp(first, "("))
        ++first;
    u.atom = true;
    if (first < close && t_.isWord(first, "select")) {
        // a sub-select is governed by the column it gives, not by those its conditions name
        const int caseSensitiveOuter = caseSensitiveRefs_;
        // and its rows are its own, whatever NOT stands over the condition it is in
        const Restore<int> keepNegations(negations_);
        negations_ = 0;
        Query q = query(i + 1, close, scope);
        caseSensitiveRefs_ = caseSensitiveOuter + (!q.columns.empty() && q.columns.front().caseSensitive ? 1 : 0);
        u.sql = inParentheses(q.sql);
        u.type = q.singleType;
        u.unicode = q.columns.size() == 1 && q.columns.front().unicode;
        if (q.columns.size() == 1)
            u.decimal = q.columns.front().decimal;
    } else if (close > i + 1 && inListOfDateColumn(before)) {
        QStringList items;
        for (const TokenRange item : commaItems({i + 1, close})) {
            if (item.empty())
                unsupported(i, close + 1, QStringLiteral("IN list"));
            items.append(item.e == item.b + 1 && t_[item.b].is(K::String) ? dateLiteral(t_[item.b].value) : expr(item, scope));
        }
        u.sql = QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    } else if (close == i + 1) {
        u.sql = QStringLiteral("()");
    } else if (const ExprType x = inListOperandType(before); isNumericType(x) || x == ExprType::Text) {
        u.sql = inList(i, scope, x, &u.type);
    } else {
        ExprType inner = ExprType::Unknown;
        const Restore<int> keepNegations(negations_);
        if (!before.empty() && !before.back().atom && before.back().sql == QLatin1String("NOT"))
            ++negations_;
        u.sql = inParentheses(expr(i + 1, close, scope, &inner));
        u.type = inner;
        u.unicode = lastUnicode_;
        u.decimal = lastDecimal_;
    }
    return close + 1;
}

// The list of "x IN (...)" where x is a number or text but no plain column
// (whose affinity SQLite applies to the list): text beside numbers converts
// to the number's type, as in a comparison. Items that are text become
// numbers of x's type here; when x is the text, the list's type is that of
// its widest number, and x converts to it (see convertComparedText).
QString Rewriter::inList(int open, const Scope* scope, ExprType x, ExprType* type)
{
    const int close = matching(open);
    QString sql = QStringLiteral("(");
    ExprType widest = ExprType::Unknown;
    for (const TokenRange item : commaItems({open + 1, close})) {
        if (item.empty())
            unsupported(open, close + 1, QStringLiteral("IN list"));
        std::vector<Unit> us;
        units(item.b, item.e, scope, us);
        ExprType itemType = ExprType::Unknown;
        QString itemSql = combine(us, &itemType);
        const bool directItem = us.size() == 1 && us.front().direct;
        if (isNumericType(x) && itemType == ExprType::Text && !directItem)
            itemSql = textAsNumber(itemSql, x);
        if (isNumericType(itemType))
            widest = widerNumber(widest, itemType);
        if (sql.size() > 1)
            sql += QStringLiteral(", ");
        sql += itemSql;
    }
    *type = x == ExprType::Text ? widest : ExprType::Unknown;
    return sql + QLatin1Char(')');
}

// The type of the operand before "IN (" or "NOT IN (" among the units read
// so far; Unknown when there is none, or it is a plain column (whose
// affinity SQLite applies to the list).
ExprType Rewriter::inListOperandType(const std::vector<Unit>& before) const
{
    const auto [start, end] = inListOperand(before);
    if (start == end || (end == start + 1 && before[start].direct))
        return ExprType::Unknown;
    std::size_t p = start;
    Chain chain;
    if (!parseChain(before, p, chain) || p != end)
        return ExprType::Unknown;
    typeChain(chain);
    return chain.links.empty() ? chain.first.type : chain.links.back().type;
}

int Rewriter::operatorUnit(int i, Unit& u) const
{
    const QStringView o = t_.text(i);
    if (o == QLatin1String("+") || o == QLatin1String("-") || o == QLatin1String("*") || o == QLatin1String("/")
        || o == QLatin1String("%")) {
        u.sql = o.toString();
        u.op = static_cast<char>(o.at(0).unicode());
    } else if (isComparisonOperator(o) || o == QLatin1String(",") || o == QLatin1String("&") || o == QLatin1String("|")
               || o == QLatin1String("~")) {
        u.sql = o.toString();
    } else if (o == QLatin1String("!<")) {
        u.sql = QStringLiteral(">=");
    } else if (o == QLatin1String("!>")) {
        u.sql = QStringLiteral("<=");
    } else if (o == QLatin1String("*=") || o == QLatin1String("=*")) {
        unsupported(i, i + 1, QStringLiteral("old-style outer join"));
    } else {
        unsupported(i, i + 1, QStringLiteral("operator '%1'").arg(o.toString()));
    }
    return i + 1;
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
        lastColumn_.reset();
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
    lastNotNull_ = false;
    lastEntry_ = nullptr;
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

// ---------------------------------------------------------------- CASE

int Rewriter::caseEnd(int i, int e) const
{
    int depth = 0;
    for (int j = i + 1; j < e; ++j) {
        if (t_.isOp(j, "(")) {
            j = matching(j);
            continue;
        }
        if (t_.isWord(j, "case")) {
            ++depth;
        } else if (t_.isWord(j, "end")) {
            if (depth == 0)
                return j;
            --depth;
        }
    }
    unsupported(i, e, QStringLiteral("CASE without END"));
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
    bool unicode = false;   // a result is Unicode text, which the server's CASE then gives
    // numbers give the widest of their types; decimals one holding them all
    Decimal decimal;
    bool decimals = true;
    for (std::size_t k = 0; k + 1 < marks.size(); ++k) {
        const int m = marks[k];
        const int next = marks[k + 1];
        if (next <= m + 1)
            unsupported(m, next + 1, QStringLiteral("CASE"));
        ExprType part = ExprType::Unknown;
        const QString body = expr(m + 1, next, scope, &part);
        if (t_.isWord(m, "then") || t_.isWord(m, "else")) {
            const Decimal partDecimal = lastDecimal_;
            if (isNumber(result) && isNumber(part)) {
                decimal = result == ExprType::Integer && part == ExprType::Integer
                            ? decimal : decimalUnion(result, decimal, part, partDecimal);
                decimals = decimals && (decimal.known() || (result == ExprType::Integer && part == ExprType::Integer));
                result = widerNumber(result, part);
            } else if (result == ExprType::Unknown) {
                result = part;
                decimal = partDecimal;
            } else if (part != ExprType::Unknown) {
                decimals = false;
            }
            unicode = unicode || lastUnicode_;
        }
        sql += QLatin1Char(' ') + t_.text(m).toString().toUpper() + QLatin1Char(' ') + body;
    }
    sql += QStringLiteral(" END");
    if (type)
        *type = result;
    lastUnicode_ = unicode && result == ExprType::Text;
    lastDecimal_ = decimals && result == ExprType::Numeric ? decimal : Decimal{};
    return sql;
}

// ---------------------------------------------------------------- arithmetic

bool Rewriter::parseTerm(const std::vector<Unit>& us, std::size_t& p, Term& term) const
{
    const std::size_t n = us.size();
    QString sql;
    std::size_t q = p;
    while (isSign(us, q)) { appendSign(sql, us[q].op); ++q; }
    if (q >= n || !us[q].atom)
        return false;
    const bool signed_ = !sql.isEmpty();
    sql += us[q].sql;
    term.type = signed_ ? (isNumericType(us[q].type) ? us[q].type : ExprType::Numeric) : us[q].type;
    term.direct = !signed_ && us[q].direct;
    term.caseSensitive = us[q].caseSensitive;
    term.unicode = !signed_ && us[q].unicode;
    term.decimal = us[q].decimal;   // set for numbers only
    ++q;
    bool product = false;
    while (q + 1 < n && (us[q].op == '*' || us[q].op == '/' || us[q].op == '%')) {
        std::size_t r = q + 1;
        QString rhs;
        while (isSign(us, r)) { appendSign(rhs, us[r].op); ++r; }
        if (r >= n || !us[r].atom)
            break;
        rhs += us[r].sql;
        const char op = us[q].op;
        bool nonZeroNumber = false;
        if (op == '/' && t_[us[r].token].is(K::Number)) {
            bool ok = false;
            const double v = us[r].sql.toDouble(&ok);
            nonZeroNumber = ok && v != 0.0;
        }
        if (op == '%') // SQLite's '%' drops decimals and gives NULL for a zero divisor
            sql = QStringLiteral("tsql_mod(%1,%2)").arg(sql, rhs);
        else if (op == '/' && !nonZeroNumber) // SQLite gives NULL for a zero divisor; the server fails
            sql += QStringLiteral(" / tsql_divisor(") + rhs + QLatin1Char(')');
        else
            sql += QLatin1Char(' ') + us[q].sql + QLatin1Char(' ') + rhs;
        term.decimal = decimalResult(op, term.type, term.decimal, us[r].type, us[r].decimal);
        if (term.decimal.known())
            sql = decimalRounded(sql, term.decimal, op == '/');
        term.type = term.type == ExprType::Integer && us[r].type == ExprType::Integer ? ExprType::Integer : ExprType::Numeric;
        term.direct = false;
        term.caseSensitive = term.caseSensitive || us[r].caseSensitive;
        term.unicode = false;
        product = true;
        q = r + 1;
    }
    term.sql = std::move(sql);
    term.kind = product ? TermKind::Arithmetic : TermKind::Plain;
    p = q;
    return true;
}

bool Rewriter::parseChain(const std::vector<Unit>& us, std::size_t& p, Chain& chain) const
{
    if (!parseTerm(us, p, chain.first))
        return false;
    while (p + 1 < us.size() && (us[p].op == '+' || us[p].op == '-')) {
        std::size_t q = p + 1;
        Chain::Link& link = chain.links.emplace_back();   // read in place
        link.op = us[p].op;
        if (!parseTerm(us, q, link.rhs)) {
            chain.links.pop_back();
            break;
        }
        p = q;
    }
    return true;
}

// Types each step of the chain left to right, deciding each '+' by the
// operand types as the server does. A NULL written as such takes the type
// of the text it is added to and is a whole number otherwise; text added to
// a number converts to the number's type.
void Rewriter::typeChain(Chain& chain)
{
    ExprType acc = chain.first.type;
    Decimal accDecimal = chain.first.decimal;
    bool accNull = isNullLiteral(chain.first);
    for (Chain::Link& link : chain.links) {
        const bool rhsNull = isNullLiteral(link.rhs);
        if (link.op == '+' && ((acc == ExprType::Text && rhsNull) || (accNull && link.rhs.type == ExprType::Text))) {
            link.type = ExprType::Text;       // text + NULL is NULL text
            link.kind = TermKind::Concat;
            accNull = false;
            acc = link.type;
            continue;
        }
        if (accNull)
            acc = ExprType::Integer;
        accNull = false;
        const ExprType rhs = rhsNull ? ExprType::Integer : link.rhs.type;
        if (link.op == '-') {
            const bool dateMinusDays = acc == ExprType::DateTime && isNumericType(rhs);
            link.type = acc == ExprType::Integer && rhs == ExprType::Integer ? ExprType::Integer
                      : dateMinusDays ? ExprType::DateTime : ExprType::Numeric;
            link.kind = dateMinusDays ? TermKind::Call : TermKind::Arithmetic;
            if (!dateMinusDays) {
                link.decimal = decimalResult('-', acc, accDecimal, rhs, link.rhs.decimal);
                chain.decimalSums = chain.decimalSums || link.decimal.known();
            }
        } else if ((acc == ExprType::DateTime && isNumericType(rhs)) || (rhs == ExprType::DateTime && isNumericType(acc))) {
            link.type = ExprType::DateTime;   // a date plus a number of days
            link.kind = TermKind::Call;
        } else if (acc == ExprType::Text && rhs == ExprType::Text) {
            link.type = ExprType::Text;
            link.kind = TermKind::Concat;
        } else if ((isNumericType(acc) && (isNumericType(rhs) || rhs == ExprType::Unknown))
                   || (isNumericType(rhs) && acc == ExprType::Unknown)) {
            link.type = acc == ExprType::Integer && rhs == ExprType::Integer ? ExprType::Integer : ExprType::Numeric;
            link.kind = TermKind::Arithmetic;
            link.decimal = decimalResult('+', acc, accDecimal, rhs, link.rhs.decimal);
            chain.decimalSums = chain.decimalSums || link.decimal.known();
        } else if ((isNumber(acc) && rhs == ExprType::Text) || (acc == ExprType::Text && isNumber(rhs))) {
            link.type = isNumber(acc) ? acc : rhs;   // tsql_plus converts the text
            link.kind = TermKind::Call;
        } else {
            link.type = ExprType::Unknown;    // tsql_plus decides when it runs
            link.kind = TermKind::Call;
        }
        acc = link.type;
        accDecimal = link.decimal;
    }
}

// Writes a typed chain. Each step wraps what came before in a prefix and a
// suffix; the text is put together once, so a long chain costs linear time.
Rewriter::Term Rewriter::renderChain(Chain& chain) const
{
    Term out = std::move(chain.first);
    if (chain.links.empty())
        return out;
    // PostgreSQL's text columns (bpchar) drop their trailing blanks when
    // joined to other text; the server keeps them: 'ab  ' + 'x' is 'ab  x'.
    const bool keepBlanks = options_.target == Target::Postgres;
    const auto blanksKept = [keepBlanks](const Term& t) {
        return keepBlanks && t.direct && t.type == ExprType::Text ? QStringLiteral("tsql_blanks_kept(") + t.sql + QLatin1Char(')')
                                                                  : t.sql;
    };
    if (chain.links.front().kind == TermKind::Concat)
        out.sql = blanksKept(out);
    std::vector<std::pair<QString, QString>> wraps;
    wraps.reserve(chain.links.size());
    bool unicode = out.unicode;   // text joined to Unicode text is Unicode
    TermKind before = out.kind;
    ExprType beforeType = out.type;
    for (Chain::Link& link : chain.links) {
        const QString& rhs = link.rhs.sql;
        QString prefix, suffix;
        const bool wrapLeft = link.kind == TermKind::Concat ? before == TermKind::Arithmetic
                            : link.kind != TermKind::Call || link.op == '-' ? before == TermKind::Concat : false;
        if (link.op == '-' && link.type == ExprType::DateTime && link.kind == TermKind::Call) {
            prefix = QStringLiteral("tsql_dateadd('day',-(") + rhs + QStringLiteral("),");
            suffix = QStringLiteral(")");
        } else if (link.op == '-') {
            suffix = QStringLiteral(" - ") + rhs;
        } else if (link.kind == TermKind::Call && link.type == ExprType::DateTime) {
            if (beforeType == ExprType::DateTime) {
                prefix = QStringLiteral("tsql_dateadd('day',") + rhs + QLatin1Char(',');
                suffix = QStringLiteral(")");
            } else {
                prefix = QStringLiteral("tsql_dateadd('day',");
                suffix = QLatin1Char(',') + rhs + QLatin1Char(')');
            }
        } else if (link.kind == TermKind::Concat) {
            suffix = QStringLiteral(" || ") + (link.rhs.kind == TermKind::Arithmetic ? inParentheses(rhs) : blanksKept(link.rhs));
        } else if (link.kind == TermKind::Arithmetic) {
            // with room for the rounding a decimal sum may close with (roundDecimalSums)
            const QString operand = link.rhs.kind == TermKind::Concat ? inParentheses(rhs) : rhs;
            suffix.reserve(operand.size() + 8);
            suffix += QLatin1String(" + ");
            suffix += operand;
        } else {
            prefix = QStringLiteral("tsql_plus(");
            suffix = QLatin1Char(',') + rhs + QLatin1Char(')');
        }
        if (wrapLeft) {
            prefix += QLatin1Char('(');
            suffix.prepend(QLatin1Char(')'));
        }
        wraps.emplace_back(std::move(prefix), std::move(suffix));
        out.caseSensitive = out.caseSensitive || link.rhs.caseSensitive;
        unicode = link.type == ExprType::Text && (unicode || link.rhs.unicode);
        before = link.kind;
        beforeType = link.type;
    }
    if (chain.decimalSums)
        roundDecimalSums(chain, wraps);
    qsizetype length = out.sql.size();
    for (const auto& [prefix, suffix] : wraps)
        length += prefix.size() + suffix.size();
    QString sql;
    sql.reserve(length);
    for (auto it = wraps.rbegin(); it != wraps.rend(); ++it)
        sql += it->first;
    sql += out.sql;
    for (const auto& wrap : wraps)
        sql += wrap.second;
    out.sql = std::move(sql);
    out.type = chain.links.back().type;
    out.decimal = chain.links.back().decimal;
    out.kind = chain.links.back().kind;
    out.direct = false;
    out.unicode = unicode;
    return out;
}

// A run of decimal sums and differences is held at its scale once, where
// it ends: the wrap of its last step takes the rounding around it.
void Rewriter::roundDecimalSums(const Chain& chain, std::vector<std::pair<QString, QString>>& wraps)
{
    auto decimalSum = [](const Chain::Link& l) { return l.decimal.known() && l.kind == TermKind::Arithmetic; };
    const std::size_t n = chain.links.size();
    for (std::size_t k = 0; k < n; ++k) {
        if (!decimalSum(chain.links[k]) || (k + 1 < n && decimalSum(chain.links[k + 1])))
            continue;
        wraps[k].first.prepend(QLatin1String("tsql_decimal("));
        QString& suffix = wraps[k].second;
        const int scale = chain.links[k].decimal.scale;
        suffix.reserve(suffix.size() + 4);
        suffix += QLatin1Char(',');
        if (scale < 10)
            suffix += QLatin1Char(static_cast<char>('0' + scale));
        else
            suffix += QString::number(scale);
        suffix += QLatin1Char(')');
    }
}

// ---------------------------------------------------------------- comparisons and the whole

// Text compared with a number converts to the number's type, as the
// server's type precedence has it: IsNull(Code, SortNo) = 1 holds for the
// code '1', and a code that is no number fails. A comparison with a plain
// column is left to SQLite, which applies the column's type to the other
// side (and keeps using its index); so are date-times, whose texts are
// handled above.
void Rewriter::convertComparedText(std::vector<Piece>& pieces)
{
    using Word = Piece::Word;
    // PostgreSQL compares no text with a number, column or not: the text
    // side converts there (but for a literal, which takes the number's type).
    const bool postgres = options_.target == Target::Postgres;
    auto literal = [](const Piece& p) { return p.sql.startsWith(QLatin1Char('\'')) && p.sql.endsWith(QLatin1Char('\'')); };
    auto number = [postgres](const Piece& p) { return p.run && isNumericType(p.type) && (!p.direct || postgres); };
    auto text = [&](const Piece& p) {
        return p.run && p.type == ExprType::Text && (postgres ? !literal(p) : !p.direct);
    };
    auto convert = [](Piece& p, ExprType to) {
        p.sql = textAsNumber(p.sql, to);
        p.type = to;
        p.unicode = false;
    };
    // Text compared with a date-time converts to a date-time, as the
    // server's type precedence has it: SQLite would compare the texts as
    // they are ('2024/3/5' after '2024-03-05 10:00'), PostgreSQL has no
    // operator for the two. A literal beside a date column was written in
    // the column's form already and takes the column's type there.
    auto dateTime = [](const Piece& p) { return p.run && p.type == ExprType::DateTime; };
    auto comparedText = [&](const Piece& p, const Piece& date) {
        return p.run && p.type == ExprType::Text && !(literal(p) && date.direct);
    };
    auto asDate = [](Piece& p) {
        p.sql = QStringLiteral("tsql_datetime(") + p.sql + QLatin1Char(')');
        p.type = ExprType::DateTime;
        p.direct = false;
        p.unicode = false;
    };
    for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
        const Word word = pieces[k].word;
        if (word == Word::Comparison) {
            Piece& a = pieces[k - 1];
            Piece& b = pieces[k + 1];
            if (number(a) && text(b))
                convert(b, a.type);
            else if (text(a) && number(b))
                convert(a, b.type);
            else if (dateTime(a) && comparedText(b, a))
                asDate(b);
            else if (dateTime(b) && comparedText(a, b))
                asDate(a);
            continue;
        }
        if (word != Word::In && word != Word::Between)
            continue;
        // x [NOT] IN (list): the list's items were converted as it was read
        // (see inList); x [NOT] BETWEEN a AND b
        const std::size_t x = k >= 2 && pieces[k - 1].word == Word::Not ? k - 2 : k - 1;
        const bool between = word == Word::Between && k + 3 < pieces.size() && pieces[k + 2].sql == QLatin1String("AND");
        if (text(pieces[x])) {
            ExprType to = number(pieces[k + 1]) ? pieces[k + 1].type : ExprType::Unknown;
            if (between && number(pieces[k + 3]))
                to = widerNumber(to, pieces[k + 3].type);
            if (to != ExprType::Unknown)
                convert(pieces[x], to);
        }
        if (between && number(pieces[x])) {
            for (const std::size_t bound : {k + 1, k + 3})
                if (text(pieces[bound]))
                    convert(pieces[bound], pieces[x].type);
        }
    }
}

// Text compares as on the server (case and trailing blanks ignored) also
// where no column gives the comparison its collation: between literals,
// parameters and expressions ('ABC ' = 'abc', IsNull(Name,'') = 'x',
// Code + '-' = :p). A comparison with a plain column keeps that column's
// collation, so case-sensitive columns stay so and indexes stay usable;
// so does one with an expression of a case-sensitive column. On PostgreSQL
// text that is no column's value (text, not bpchar) keeps its trailing
// blanks in a comparison: there a text expression compared is made bpchar.
void Rewriter::collateComparisons(std::vector<Piece>& pieces) const
{
    using Word = Piece::Word;
    const bool postgres = options_.target == Target::Postgres;
    auto unbound = [](const Piece& p) { return p.run && !p.direct && !p.caseSensitive; };
    // (on PostgreSQL a date-time is no text: it takes no text collation)
    auto ungoverned = [&](const Piece& p) {
        return unbound(p) && !isNumericType(p.type) && !(postgres && p.type == ExprType::DateTime);
    };
    auto collate = [](Piece& p) { p.sql = collated(p.sql); };
    auto blankPadded = [postgres](Piece& p) {
        if (postgres && p.run && !p.direct && p.type == ExprType::Text)
            p.sql = QLatin1Char('(') + p.sql + QStringLiteral(")::bpchar");
    };
    auto column = [](const Piece& p) { return p.run && p.direct && p.type == ExprType::Text; };
    for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
        const Word word = pieces[k].word;
        if (word == Word::Comparison) {
            Piece& a = pieces[k - 1];
            Piece& b = pieces[k + 1];
            if (ungoverned(a) && ungoverned(b)) {
                blankPadded(a);   // b is by its collation
                collate(b);
            } else if (column(a) != column(b)) {
                blankPadded(column(a) ? b : a);
            }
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
}

// LIKE on PostgreSQL (Target::Postgres), whose LIKE and regular expressions
// refuse the case-insensitive collation: the operand's text in the default
// collation, lower-cased beside the lower-cased pattern where the pattern is
// a literal with no class in it; given to tsql_like, which knows T-SQL's
// [classes], with any other pattern.
void Rewriter::likeForPostgres(std::vector<Piece>& pieces)
{
    auto plainLiteral = [](const QString& sql) {
        if (sql.size() < 2 || !sql.startsWith(QLatin1Char('\'')) || !sql.endsWith(QLatin1Char('\'')))
            return false;
        for (qsizetype k = 1; k + 1 < sql.size(); ++k)
            if (sql[k] == QLatin1Char('\'') && sql[++k] != QLatin1Char('\''))
                return false;
        return !sql.contains(QLatin1Char('['));
    };
    for (std::size_t k = 1; k + 1 < pieces.size(); ++k) {
        if (pieces[k].run || pieces[k].sql != QLatin1String("LIKE"))
            continue;
        const bool negated = k >= 2 && pieces[k - 1].word == Piece::Word::Not;
        Piece& x = pieces[negated ? k - 2 : k - 1];
        Piece& pattern = pieces[k + 1];
        const bool escape = k + 3 < pieces.size() && pieces[k + 2].sql == QLatin1String("ESCAPE");
        const QString operand =
            (x.direct ? x.sql : QLatin1Char('(') + x.sql + QLatin1Char(')')) + QStringLiteral("::text COLLATE \"default\"");
        if (plainLiteral(pattern.sql)) {
            x.sql = QStringLiteral("lower(") + operand + QLatin1Char(')');
            pattern.sql = QStringLiteral("lower(") + pattern.sql + QLatin1Char(')');
            continue;
        }
        x.sql = QStringLiteral("tsql_like(") + operand + QStringLiteral(", ") + pattern.sql
              + (escape ? QStringLiteral(", ") + pieces[k + 3].sql : QString()) + QLatin1Char(')');
        // "x [NOT] LIKE p [ESCAPE e]" becomes "[NOT] tsql_like(x, p[, e])"
        if (negated)
            std::swap(pieces[k - 2], pieces[k - 1]);
        const auto from = pieces.begin() + static_cast<std::ptrdiff_t>(k);
        pieces.erase(from, from + (escape ? 4 : 2));
    }
}

QString Rewriter::combine(std::vector<Unit>& us, ExprType* type)
{
    if (us.size() == 1 && us.front().atom) {
        // one operand, as the most arguments and list items are: its own text and type
        const Unit& u = us.front();
        if (type)
            *type = u.type;
        lastUnicode_ = u.unicode && u.type == ExprType::Text;
        lastDecimal_ = u.type == ExprType::Numeric ? u.decimal : Decimal{};
        return u.sql;
    }
    std::vector<Piece> pieces = sparePieces_.take();
    pieces.reserve(us.size());
    int runs = 0;
    bool others = false;
    Term last;
    const std::size_t n = us.size();
    std::size_t i = 0;
    while (i < n) {
        // A chain starts with an atom, or with signs directly before an atom.
        Chain chain;
        const bool afterAtom = i > 0 && us[i - 1].atom;
        if ((!us[i].atom && (afterAtom || !isSign(us, i))) || !parseChain(us, i, chain)) {
            pieces.push_back(wordPiece(us[i].sql));
            others = true;
            ++i;
            continue;
        }
        typeChain(chain);
        last = renderChain(chain);
        ++runs;
        Piece piece;
        piece.sql = last.sql;
        piece.run = true;
        piece.type = last.type;
        piece.direct = last.direct;
        piece.caseSensitive = last.caseSensitive;
        piece.unicode = last.unicode;
        pieces.push_back(std::move(piece));
    }
    if (pieces.size() >= 3) {
        convertComparedText(pieces);
        collateComparisons(pieces);
        if (options_.target == Target::Postgres)
            likeForPostgres(pieces);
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
    const bool single = runs == 1 && !others;
    if (type)
        *type = single ? last.type : ExprType::Unknown;
    lastUnicode_ = single && last.unicode && last.type == ExprType::Text;
    lastDecimal_ = single && last.type == ExprType::Numeric ? last.decimal : Decimal{};
    if (!us.empty())
        us.front().direct = single && last.direct; // lets select() know the item is a plain column
    sparePieces_.give(std::move(pieces));
    return out;
}

} // namespace db::tsql
