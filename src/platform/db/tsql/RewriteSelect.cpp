// SELECT: unions, the clauses of one SELECT, its select list and result
// columns, SELECT ... INTO, and the conditions of IF.

#include "platform/db/tsql/Rewriter.h"

#include <algorithm>
#include <QSet>

namespace db::tsql {

using K = Token::Kind;

namespace {

// Rewrites SELECT statements and IF conditions from token ranges into SQL text. select and
// condition call query, which splits a union into arms; each arm is cut into clauses, its FROM
// fills a scope, and the select list and the other clauses are written against that scope. The
// Query handed back carries the text together with its columns, type hints and the offset of a
// final ORDER BY, which select or writeInto turn into a step. Writing an expression leaves its
// type details in members such as lastColumn_ and lastUnicode_, so they must be read before the
// next expression is written.
QString derivedSelect(const QString& sql)
{
    return QStringLiteral("SELECT * FROM (") + sql + QLatin1Char(')');
}

// The T-SQL type a result column of that expression type is declared with
// (for a decimal, see tableColumnType).
QString declaredType(ExprType type, bool unicode)
{
    // The lengths are the largest that T-SQL allows for these types without max.
    if (type == ExprType::Text && unicode)
        return QStringLiteral("nvarchar(4000)");
    // A type with no match gives an empty text, which writeInto takes as "not typed".
    switch (type) {
    case ExprType::Boolean: return QStringLiteral("bit");
    case ExprType::Integer: return QStringLiteral("int");
    case ExprType::Numeric: return QStringLiteral("float");
    case ExprType::DateTime: return QStringLiteral("datetime");
    case ExprType::Text: return QStringLiteral("varchar(8000)");
    default: return {};
    }
}

// The type a table made by SELECT ... INTO declares for the column: that of
// the column it comes from, or of the expression; a decimal expression
// keeps its precision and scale.
QString tableColumnType(const OutColumn& col)
{
    // declaredType calls every numeric expression float, so only that type is refined here: with
    // precision 18 and scale 2 it becomes "numeric(18,2)". Other types stay as they are.
    if (!col.decimal.known() || col.type != QLatin1String("float"))
        return col.type;
    if (col.decimal.money)
        return QStringLiteral("money");
    return QStringLiteral("numeric(%1,%2)").arg(col.decimal.precision).arg(col.decimal.scale);
}

} // namespace

// ---------------------------------------------------------------- statements

SqlStep Rewriter::select(int b, int e, QString* createTable, std::string* createSql)
{
    SqlStep step;
    begin(step);
    Query q = query(b, e, nullptr);
    if (q.hasInto) {
        writeInto(q, step, createTable, createSql);
    } else {
        step.sql = q.sql.toStdString();
        // In "SELECT a FROM t ORDER BY a" the offset is 15, and the first 15 characters are the
        // statement without its order. The offset is -1 when there is no final ORDER BY or when it
        // decides which rows come back.
        if (q.finalOrderAt >= 0) {
            // ASCII text (as good as every statement) has its UTF-8 offsets where its UTF-16 ones are
            step.sqlWithoutFinalOrder = qsizetype(step.sql.size()) == q.sql.size()
                                          ? step.sql.substr(0, std::size_t(q.finalOrderAt))
                                          : QStringView(q.sql).first(q.finalOrderAt).toString().toStdString();
        }
        step.returnsRows = true;
        step.hints = std::move(q.hints);
    }
    // trailing None hints carry nothing
    while (!step.hints.empty() && step.hints.back() == ColumnHint::None)
        step.hints.pop_back();
    end();
    return step;
}

// Makes the table of SELECT ... INTO in the best of three ways. With names and types known it
// hands back server DDL in createTable; with names alone, SQLite DDL in createSql; otherwise the
// step itself is a CREATE TABLE ... AS. In the first two the step is only the INSERT, so the
// caller must run the returned DDL before it.
void Rewriter::writeInto(const Query& q, SqlStep& step, QString* createTable, std::string* createSql)
{
    // The column names must be known, present and distinct without regard to case: "Id" next to
    // "ID" rules out a written column list.
    bool named = q.columnsKnown && !q.columns.empty();
    bool typed = true;
    QSet<QString> names;
    for (const OutColumn& col : q.columns) {
        const QString name = col.name.toLower();
        if (names.contains(name))
            named = false;
        names.insert(name);
        if (col.type.isEmpty())
            typed = false;
    }
    const bool temp = q.into.temp;
    const QString createHead = temp ? QStringLiteral("CREATE TEMP TABLE ") + quoteName(q.into.name)
                                    : QStringLiteral("CREATE TABLE ") + q.into.sql;
    step.createsTable = q.into.key;
    step.hints = q.hints;
    // Recorded while rewriting, so statements rewritten later can look up the table's columns and
    // hints. Passing named rather than q.columnsKnown makes a table with duplicate names count as
    // unknown.
    if (temp)
        tempHints_.insert(q.into.key.toLower(), TempTableHints{q.hints, q.hintsComplete, q.columns, named});
    QStringList columns;
    if (named && typed && createTable && catalog_) {
        // Created through the server layer's DDL, the table keeps the declared
        // types (bit stays Boolean, text compares as on the server) and
        // enters the type catalogue.
        for (const OutColumn& col : q.columns)
            columns.append(quoteName(col.name) + QLatin1Char(' ') + tableColumnType(col));
        *createTable = QStringLiteral("Create Table ") + q.into.key + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                     + QLatin1Char(')');
        // The rows pass through intoSource, so values arrive in the stored form of their column's
        // type.
        step.sql = QString(QStringLiteral("INSERT INTO ") + q.into.sql + QLatin1Char(' ') + intoSource(q)).toStdString();
    } else if (named && createSql) {
        // Some types are known only to SQLite: their columns take any value,
        // and text in them still compares as on the server.
        for (const OutColumn& col : q.columns)
            columns.append(quoteName(col.name) + QLatin1Char(' ') + sqliteColumnType(col.exprType));
        *createSql = QString(createHead + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QLatin1Char(')')).toStdString();
        step.sql = QString(QStringLiteral("INSERT INTO ") + q.into.sql + QLatin1Char(' ') + q.sql).toStdString();
    } else {
        // the columns are not known before the query runs
        step.sql = QString(createHead + QStringLiteral(" AS ") + q.sql).toStdString();
    }
}

// Turns an IF condition into a query that returns a row when the condition holds. For NOT EXISTS
// the inner query is run as it stands and negate tells the caller to reverse the answer.
SqlStep Rewriter::condition(int b, int e, bool* negate)
{
    SqlStep step;
    begin(step);
    *negate = false;
    int i = b;
    if (t_.isWord(i, "not") && t_.isWord(i + 1, "exists")) {
        *negate = true;
        ++i;
    }
    if (b >= e)
        unsupported(b - 1, b, QStringLiteral("IF without a condition"));
    // EXISTS must span the whole condition. In "NOT EXISTS (...) AND x" the parenthesis closes
    // before e - 1, so the whole range, NOT included, goes through expr and negate is cleared.
    if (t_.isWord(i, "exists") && t_.isOp(i + 1, "(") && matching(i + 1) == e - 1) {
        Query q = query(i + 2, e - 1, nullptr);
        if (q.hasInto)
            unsupported(i, e, QStringLiteral("INTO in EXISTS"));
        step.sql = q.sql.toStdString();
    } else {
        *negate = false;
        // WHERE lets the row through only when the condition is true, so NULL counts as false,
        // just as in a T-SQL IF.
        step.sql = QString(QStringLiteral("SELECT 1 WHERE ") + expr(b, e, nullptr)).toStdString();
    }
    step.returnsRows = true;
    end();
    return step;
}

// ---------------------------------------------------------------- unions

Rewriter::UnionParts Rewriter::parseUnion(int b, int e) const
{
    // Each arm is stored with the connector in front of it: "a UNION ALL b EXCEPT c" gives a with
    // none, b with "UNION ALL" and c with "EXCEPT".
    UnionParts parts;
    int start = b;
    QString connector;
    for (int i = b; i < e; ++i) {
        if (t_.isOp(i, "(")) {
            // Jumping to the closing parenthesis keeps a subquery's own unions out of this split.
            i = matching(i);
            continue;
        }
        if (t_.has(i, Token::ClauseKeyword)
            && (t_.isWord(i, "union") || t_.isWord(i, "except") || t_.isWord(i, "intersect"))) {
            parts.arms.push_back({{start, i}, connector});
            connector = t_.text(i).toString().toUpper();
            int next = i + 1;
            if (t_.isWord(next, "all")) {
                connector += QStringLiteral(" ALL");
                ++next;
            }
            start = next;
            // The loop's ++i then lands on the next arm's first token.
            i = next - 1;
        }
    }
    parts.arms.push_back({{start, e}, connector});
    // A single SELECT keeps its ORDER BY, which parseSelect finds.
    if (parts.arms.size() == 1)
        return parts;
    // ORDER BY after the last arm orders the whole union.
    TokenRange& last = parts.arms.back().range;
    // Only an ORDER BY outside parentheses is moved to the union; a bracketed last arm keeps its
    // own.
    for (int i = last.b; i < last.e; ++i) {
        if (t_.isOp(i, "(")) {
            i = matching(i);
            continue;
        }
        if (t_.isWord(i, "order") && t_.isWord(i + 1, "by")) {
            parts.orderBy = {i + 2, last.e};
            last.e = i;
            break;
        }
    }
    return parts;
}

Rewriter::Query Rewriter::query(int b, int e, const Scope* outer)
{
    // The split comes first. "((a) UNION (b))" shows one arm because its inside is skipped; the
    // outer parentheses are then taken off, and the second call finds the union.
    const UnionParts parts = parseUnion(b, e);
    if (parts.arms.size() > 1)
        return unionQuery(parts, b, e, outer);
    if (t_.isOp(b, "(") && matching(b) == e - 1)
        return query(b + 1, e - 1, outer); // (select ...)
    return arm(b, e, outer, true);
}

// Joins the arms' texts with their connectors. Columns, hints and INTO come from the first arm
// alone, which in SQL also names the result's columns; later arms add only text.
Rewriter::Query Rewriter::unionQuery(const UnionParts& parts, int b, int e, const Scope* outer)
{
    Query result;
    for (std::size_t k = 0; k < parts.arms.size(); ++k) {
        const TokenRange r = parts.arms[k].range;
        if (r.empty())
            unsupported(b, e, QStringLiteral("empty UNION arm"));
        Query a;
        if (t_.isOp(r.b, "(") && matching(r.b) == r.e - 1) {
            a = query(r.b + 1, r.e - 1, outer);
            // SQLite takes no parentheses around an arm of a compound SELECT, so the bracketed
            // query becomes a subquery in FROM.
            a.sql = derivedSelect(a.sql);
        } else {
            // INTO is accepted in the first arm only, where T-SQL has it.
            a = arm(r.b, r.e, outer, k == 0);
            // A LIMIT written bare inside a union would not stay with its own arm, so an arm with
            // TOP is wrapped too.
            if (a.limited)
                a.sql = derivedSelect(a.sql);
        }
        if (k == 0)
            result = std::move(a);
        else
            result.sql += QLatin1Char(' ') + parts.arms[k].connector + QLatin1Char(' ') + a.sql;
    }
    // The first arm's offset, moved in with its result, says nothing about the joined text.
    result.finalOrderAt = -1;
    if (parts.orderBy.present()) {
        result.finalOrderAt = result.sql.size();
        // No scope is passed, because this ORDER BY refers to the union's result columns and not
        // to one arm's tables.
        result.sql += QStringLiteral(" ORDER BY ") + expr(parts.orderBy, nullptr);
    }
    // A limit inside the first arm now sits in its subquery and does not limit the union.
    result.limited = false;
    return result;
}

// ---------------------------------------------------------------- one SELECT

Rewriter::SelectParts Rewriter::parseSelect(int b, int e)
{
    // Cuts one SELECT into ranges of tokens without rewriting anything but TOP's limit. A clause
    // that is absent gives a default range, while a keyword with nothing after it gives an empty
    // one that still counts as present.
    if (!t_.isWord(b, "select"))
        unsupported(b, e, QStringLiteral("expected SELECT"));
    SelectParts parts;
    int i = b + 1;
    if (t_.isWord(i, "all")) {
        ++i;
    } else if (t_.isWord(i, "distinct")) {
        parts.distinct = true;
        ++i;
    }
    if (t_.isWord(i, "top"))
        i = parseTop(i + 1, e, parts);
    // The clauses, each found once at depth 0 and in its order.
    int intoPos = -1, fromPos = -1, wherePos = -1, groupPos = -1, havingPos = -1, orderPos = -1;
    for (int j = i; j < e; ++j) {
        // Parenthesised parts are skipped whole, so a subquery's FROM or WHERE is not taken for
        // this SELECT's.
        if (t_.isOp(j, "(")) { j = matching(j); continue; }
        if (!t_.has(j, Token::ClauseKeyword))
            continue;
        // The tests also hold the order: INTO counts only before FROM, FROM only before WHERE, and
        // WHERE only before GROUP BY.
        if (intoPos < 0 && fromPos < 0 && t_.isWord(j, "into")) intoPos = j;
        else if (fromPos < 0 && wherePos < 0 && t_.isWord(j, "from")) fromPos = j;
        else if (wherePos < 0 && groupPos < 0 && t_.isWord(j, "where")) wherePos = j;
        else if (groupPos < 0 && t_.isWord(j, "group") && t_.isWord(j + 1, "by")) groupPos = j;
        else if (havingPos < 0 && t_.isWord(j, "having")) havingPos = j;
        else if (orderPos < 0 && t_.isWord(j, "order") && t_.isWord(j + 1, "by")) orderPos = j;
        else if (t_.isWord(j, "for") || t_.isWord(j, "option") || t_.isWord(j, "compute"))
            unsupported(j, j + 2, QStringLiteral("SELECT ... %1").arg(t_.text(j).toString()));
    }
    // Finds the nearest clause that starts after the given position, or e when none does, so it
    // doesn't matter which clauses are absent.
    auto clauseEnd = [&](int from) {
        int best = e;
        for (int p : {intoPos, fromPos, wherePos, groupPos, havingPos, orderPos})
            if (p > from && p < best)
                best = p;
        return best;
    };
    // a clause's body: after its keyword (one or two words) up to the next clause
    auto body = [&](int pos, int words) -> TokenRange {
        // For "SELECT a FROM t WHERE x" with b at 0, FROM is at 2, WHERE at 4 and e is 6, giving 3
        // to 4 for FROM and 5 to 6 for WHERE. The search starts at the last keyword word, so a
        // clause that follows at once leaves an empty body.
        return pos < 0 ? TokenRange{} : TokenRange{pos + words, clauseEnd(pos + words - 1)};
    };
    // Searching from i - 1 lets a clause that begins right at i count, which makes the list empty
    // and is rejected below.
    parts.list = {i, clauseEnd(i - 1)};
    if (parts.list.empty())
        unsupported(b, e, QStringLiteral("empty select list"));
    parts.into = body(intoPos, 1);
    parts.from = body(fromPos, 1);
    parts.where = body(wherePos, 1);
    parts.groupBy = body(groupPos, 2);
    parts.having = body(havingPos, 1);
    parts.orderBy = body(orderPos, 2);
    return parts;
}

// TOP n, TOP (n) or TOP (:Param), starting after TOP; returns where the list starts.
int Rewriter::parseTop(int i, int e, SelectParts& parts)
{
    if (t_.isOp(i, "(")) {
        const int c = matching(i);
        // Exactly one token may stand between the parentheses, so the closing one must be at i +
        // 2; expressions are refused.
        if (c != i + 2 || !(t_[i + 1].is(K::Number) || t_[i + 1].is(K::Parameter)))
            unsupported(i - 1, c + 1, QStringLiteral("TOP"));
        parts.limit = t_[i + 1].is(K::Parameter) ? QLatin1Char(':') + t_[i + 1].value : t_.text(i + 1).toString();
        // The limit is written straight into the text and never passes through expr, so its
        // parameter is registered here.
        if (t_[i + 1].is(K::Parameter))
            addParameter(t_[i + 1].value);
        i = c + 1;
    } else if (i < e && t_[i].is(K::Number)) {
        // Without parentheses only a number is accepted, not a parameter.
        parts.limit = t_.text(i).toString();
        ++i;
    } else {
        unsupported(i - 1, i + 1, QStringLiteral("TOP"));
    }
    if (t_.isWord(i, "percent") || (t_.isWord(i, "with") && t_.isWord(i + 1, "ties")))
        unsupported(i, i + 2, QStringLiteral("TOP ... %1").arg(t_.text(i).toString()));
    if (t_.isWord(i, "distinct")) {
        parts.distinct = true;
        ++i;
    }
    return i;
}

// Rewrites one SELECT. The FROM goes first although it is written later, because the select list
// and the clauses resolve their columns through the scope it fills.
Rewriter::Query Rewriter::arm(int b, int e, const Scope* outer, bool allowInto)
{
    const SelectParts parts = parseSelect(b, e);
    Query q;
    Scope scope;
    scope.parent = outer;
    // The old value returns when this SELECT is done, so a subquery leaves the setting of the
    // expression around it untouched.
    const Restore<bool> keepSearchable(searchable_);
    searchable_ = false;   // the WHERE's own (appendClauses)
    QString fromSql;
    if (parts.from.present()) {
        const std::vector<FromItem> items = parseFrom(parts.from.b, parts.from.e, scope, outer);
        fromSql = QStringLiteral(" FROM ") + emitFrom(items, 0, &scope);
        // A RIGHT or FULL join can fill the first table's columns with NULLs, while a LEFT join
        // does so only for the table it adds. The first table is therefore marked as never
        // null-extended only when neither occurs.
        const bool nullExtends = std::any_of(items.begin(), items.end(), [](const FromItem& it) {
            return it.join.contains(QLatin1String("RIGHT")) || it.join.contains(QLatin1String("FULL"));
        });
        if (!scope.entries.empty() && items.front().isTable && !nullExtends)
            scope.entries.front().neverNullExtended = true;
    }
    QStringList items;
    const std::vector<TokenRange> list = commaItems(parts.list);
    items.reserve(list.size());
    q.columns.reserve(list.size());
    q.hints.reserve(list.size());
    for (const TokenRange item : list)
        items.append(selectItem(parseSelectItem(item, parts.list), q, scope, list.size() == 1));
    // Written once into room for the list, the FROM and the clauses after
    // it (which take about twice their source text at most), so that the
    // statement's text is not copied again as each clause joins it.
    qsizetype length = 16 + fromSql.size();
    for (const QString& item : std::as_const(items))
        length += item.size() + 2;
    // A clause of 30 source characters adds 84. This is only an estimate: too little room costs
    // another copy, never wrong text.
    for (const TokenRange clause : {parts.where, parts.groupBy, parts.having, parts.orderBy})
        if (clause.present() && !clause.empty())
            length += 2 * (t_[clause.e - 1].pos + t_[clause.e - 1].len - t_[clause.b].pos) + 24;
    q.sql.reserve(length + parts.limit.size());
    q.sql += parts.distinct ? QLatin1String("SELECT DISTINCT ") : QLatin1String("SELECT ");
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (k > 0)
            q.sql += QLatin1String(", ");
        q.sql += items[k];
    }
    q.sql += fromSql;
    // Must follow the list and the FROM, since the ORDER BY offset is taken from the length of
    // q.sql at that moment.
    appendClauses(parts, q, scope);
    if (parts.into.present()) {
        if (!allowInto)
            unsupported(parts.into.b - 1, parts.into.b + 1, QStringLiteral("INTO here"));
        // tableName moves j past the name; anything left before the next clause is refused.
        int j = parts.into.b;
        q.into = tableName(j, parts.into.e);
        if (j != parts.into.e)
            unsupported(parts.into.b - 1, parts.into.e, QStringLiteral("INTO"));
        q.hasInto = true;
    }
    return q;
}

// Appends the clauses in the order SQL requires, with TOP's limit moved to the end as LIMIT.
void Rewriter::appendClauses(const SelectParts& parts, Query& q, const Scope& scope)
{
    // an empty clause is named with its keywords
    auto body = [&](TokenRange r, int words, const char* what) {
        // Stepping back by the number of keyword words makes the reported range start at the
        // keyword itself.
        if (r.empty())
            unsupported(r.b - words, r.e, QString::fromLatin1(what));
        return r;
    };
    if (parts.where.present()) {
        // searchable_ is on for the WHERE alone; the end of this block restores it before GROUP BY
        // and HAVING are written.
        const Restore<bool> keepSearchable(searchable_);
        searchable_ = true;
        q.sql += QStringLiteral(" WHERE ") + expr(body(parts.where, 1, "empty WHERE"), &scope);
    }
    if (parts.groupBy.present()) {
        const TokenRange r = body(parts.groupBy, 2, "empty GROUP BY");
        q.sql += QStringLiteral(" GROUP BY ") + byList(r.b, r.e, &scope);
    }
    if (parts.having.present())
        q.sql += QStringLiteral(" HAVING ") + expr(body(parts.having, 1, "empty HAVING"), &scope);
    if (parts.orderBy.present()) {
        const TokenRange r = body(parts.orderBy, 2, "empty ORDER BY");
        // The offset is taken before the space that leads into ORDER BY, so cutting there leaves a
        // complete statement.
        q.finalOrderAt = q.sql.size();
        q.sql += QStringLiteral(" ORDER BY ") + byList(r.b, r.e, &scope, true);
    }
    if (!parts.limit.isEmpty()) {
        q.sql += QStringLiteral(" LIMIT ") + parts.limit;
        q.limited = true;
        // Without its order a limited query could return other rows, so no version without the
        // order is offered.
        q.finalOrderAt = -1;   // the order picks the rows
    }
}

// ---------------------------------------------------------------- the select list

Rewriter::SelectItem Rewriter::parseSelectItem(TokenRange r, TokenRange list) const
{
    if (r.empty())
        unsupported(list.b, list.e, QStringLiteral("empty select item"));
    SelectItem item;
    if (r.e == r.b + 1 && t_.isOp(r.b, "*")) {
        item.star = true;
        return item;
    }
    // Exactly three tokens, as in t.*, make a qualified star.
    if (r.e == r.b + 3 && (t_[r.b].is(K::Word) || t_[r.b].is(K::Name)) && t_.isOp(r.b + 1, ".") && t_.isOp(r.b + 2, "*")) {
        item.star = true;
        item.qualifier = t_[r.b].is(K::Name) ? t_[r.b].value : t_.text(r.b).toString();
        return item;
    }
    auto aliasText = [&](int p) { return t_[p].is(K::Word) ? t_.text(p).toString() : t_[p].value; };
    // Keywords are kept out so that the END of a CASE or a closing NULL is not read as an alias.
    auto plainWord = [&](int p) {
        return t_[p].is(K::Name) || t_[p].is(K::String)
            || (t_[p].is(K::Word) && !t_.has(p, Token::ExpressionKeyword) && !t_.has(p, Token::ClauseKeyword));
    };
    // More than two tokens are required, so that an expression remains after the equals sign.
    if (r.e - r.b > 2 && plainWord(r.b) && t_.isOp(r.b + 1, "=")) {
        item.alias = aliasText(r.b); // alias = expression
        r.b += 2;
    } else if (r.e - r.b >= 2 && plainWord(r.e - 1)) {
        // An alias without AS is accepted only if the token before it can end an expression. In
        // "price total" the last word is the alias; in "a + b" and "t.a" an operator comes before
        // it, so it belongs to the expression.
        const int prev = r.e - 2;
        if (t_.isWord(prev, "as")) {
            item.alias = aliasText(r.e - 1);
            r.e -= 2;
        } else if (t_[prev].is(K::Name) || t_[prev].is(K::String) || t_[prev].is(K::Number) || t_[prev].is(K::Parameter)
                   || t_.isOp(prev, ")") || t_.isWord(prev, "end") || t_.isWord(prev, "null")
                   || (t_[prev].is(K::Word) && plainWord(prev))) {
            item.alias = aliasText(r.e - 1);
            r.e -= 1;
        }
    }
    // An item such as "AS x" has nothing left once its alias is taken off.
    if (r.empty())
        unsupported(list.b, list.e, QStringLiteral("select item"));
    item.expr = r;
    return item;
}

// Writes one select item and records its column and hint in q. The steps depend on their order:
// reset the expression's by-products, write it, copy them out, and only then add collation and
// alias.
QString Rewriter::selectItem(const SelectItem& item, Query& q, Scope& scope, bool single)
{
    if (item.star) {
        addHints(q, scope, item.qualifier);
        return item.qualifier.isEmpty() ? QStringLiteral("*") : quoteName(item.qualifier) + QStringLiteral(".*");
    }
    std::vector<Unit> us = spareUnits_.take();
    us.reserve(static_cast<std::size_t>(item.expr.e - item.expr.b));
    // Left as they were, these would lend the previous item's column to an expression that names
    // none.
    lastColumn_.reset();
    lastFromCatalogue_ = false;
    // A rise in this counter while the item is written shows that the expression refers to
    // something case-sensitive.
    const int caseSensitiveBefore = caseSensitiveRefs_;
    units(item.expr.b, item.expr.e, &scope, us);
    ExprType type = ExprType::Unknown;
    QString sql = combine(us, &type);
    const bool unicode = lastUnicode_;
    const Decimal decimal = lastDecimal_;
    // Must be read before us is handed back to spareUnits_ for reuse.
    const bool direct = !us.empty() && us.front().direct;
    spareUnits_.give(std::move(us));
    const bool caseSensitive = caseSensitiveRefs_ != caseSensitiveBefore;
    // the column as SELECT ... INTO or an outer query sees it
    OutColumn out;
    out.name = item.alias;
    // For a plain column the last token is its name, so t.Price is named Price.
    const int last = item.expr.e - 1;
    if (out.name.isEmpty() && direct)
        out.name = t_[last].is(K::Name) ? t_[last].value : t_.text(last).toString();
    out.exprType = type;
    out.caseSensitive = caseSensitive;
    out.unicode = unicode;
    out.decimal = decimal;
    out.type = direct && lastColumn_ ? lastColumn_->type : declaredType(type, unicode);
    // One unnamed column is enough to keep writeInto from listing the columns itself.
    if (out.name.isEmpty())
        q.columnsKnown = false;
    q.columns.push_back(std::move(out));
    // A named text expression sorts, groups and compares as the server's
    // text does, also from an outer query or an ORDER BY. On PostgreSQL an
    // unnamed one too: it must read as its GROUP BY item does.
    const bool named = !item.alias.isEmpty();
    const bool literal = item.expr.e == item.expr.b + 1 && t_[item.expr.b].is(Token::Kind::String);
    if ((named || (options_.target == Target::Postgres && !literal)) && !direct && type == ExprType::Text && !caseSensitive)
        sql = collated(sql);
    if (named) {
        sql.reserve(sql.size() + item.alias.size() + 8);
        sql += QLatin1String(" AS ");
        appendQuotedName(sql, item.alias);
    }
    // a catalogue column is typed by its origin; others by the hint
    if (q.hintsComplete)
        q.hints.push_back(direct && lastFromCatalogue_ ? ColumnHint::None : hintFor(type));
    // Set only for a list of one item; a star returns earlier and leaves it alone.
    if (single)
        q.singleType = type;
    return sql;
}

// Adds what a star stands for, table by table in the scope's order, to the columns and hints of q.
// Once one table's hints are not fully known, hintsComplete turns false and no more are added,
// since later ones would land on the wrong columns.
void Rewriter::addHints(Query& q, const Scope& scope, const QString& qualifier) const
{
    for (const Scope::Entry& en : scope.entries) {
        // A table with an alias is matched by the alias alone, as in SQL, where the alias hides
        // the name.
        if (!qualifier.isEmpty() && !sameName(en.alias.isEmpty() ? en.name : en.alias, qualifier))
            continue;
        if (en.derived) {
            const Query& d = *en.derived;
            q.columns.insert(q.columns.end(), d.columns.begin(), d.columns.end());
            // One derived table with unknown columns makes the whole result unknown, and a later
            // table can't undo that.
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
        static const CatalogTable noTable;
        // The catalogue is not asked when a temp table's recorded columns are known; they take
        // precedence.
        const std::shared_ptr<const CatalogTable> known = catalog_ && !en.key.isEmpty() && !(temp && temp->columnsKnown)
                                                              ? catalogTable(en.key) : nullptr;
        const CatalogTable& table = known ? *known : noTable;
        const std::vector<CatalogColumn>& cols = table.columns();
        if (temp && temp->columnsKnown)
            q.columns.insert(q.columns.end(), temp->columns.begin(), temp->columns.end());
        else if (cols.empty())
            q.columnsKnown = false;
        for (std::size_t k = 0; k < cols.size(); ++k)
            q.columns.push_back(table.outColumn(k));
        if (!q.hintsComplete)
            continue;
        if (temp) {
            // Even an incomplete list is right for its first columns, so it is added before the
            // hints are closed.
            q.hints.insert(q.hints.end(), temp->hints.begin(), temp->hints.end());
            if (!temp->complete)
                q.hintsComplete = false;
            continue;
        }
        // The number of columns is unknown here, so the position of every later hint would be too.
        if (cols.empty()) {
            q.hintsComplete = false;
            continue;
        }
        for (std::size_t k = 0; k < cols.size(); ++k)
            q.hints.push_back(hintFor(table.outColumn(k).exprType));
    }
}

} // namespace db::tsql
