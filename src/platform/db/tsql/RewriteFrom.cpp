// FROM lists: tables, derived tables and the catalogue views, their aliases
// and joins; shared by SELECT, UPDATE ... FROM and DELETE ... FROM.

#include "platform/db/tsql/Rewriter.h"
#include "platform/db/ServerMessages.h"

#include "platform/db/tsql/CatalogViews.h"

namespace db::tsql {

using K = Token::Kind;

// Walks the tokens from b up to but not including e in rounds: factor, alias, ON if one is due,
// then the join operator. The join text and needOn that joinOperator sets apply to the next round,
// so the first item has an empty join and no ON. An ON condition is kept only as a token range;
// emitFrom turns it into SQL later.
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
        i = fromFactor(i, e, it, outer);
        i = fromAlias(i, e, it);
        // The name comes from the item's position: an unnamed derived table in third place becomes
        // _derived2. Catalogue views already have an alias from fromFactor.
        if (it.factor.startsWith(QLatin1Char('(')) && it.alias.isEmpty())
            it.alias = QStringLiteral("_derived%1").arg(items.size());
        if (needOn) {
            if (!t_.isWord(i, "on"))
                unsupported(i, i + 1, QStringLiteral("JOIN without ON"));
            // Nothing marks the end of an ON condition, so it runs to the next comma or join word
            // outside parentheses, or to e. Jumping to the matching bracket keeps the comma in
            // "a.x = f(1, 2)" from ending it early.
            int j = i + 1;
            for (; j < e; ++j) {
                if (t_.isOp(j, "(")) { j = matching(j); continue; }
                if (t_.isOp(j, ",") || t_.isWord(j, "join") || t_.isWord(j, "inner") || t_.isWord(j, "left")
                    || t_.isWord(j, "right") || t_.isWord(j, "full") || t_.isWord(j, "cross"))
                    break;
            }
            it.on = {i + 1, j};
            if (it.on.empty())
                unsupported(i, i + 1, QStringLiteral("empty ON"));
            i = j;
        }
        // This must come before the item is moved into the list. Anything that is not a table,
        // catalogue views included, is entered under its alias with an empty key.
        scope.entries.push_back({it.alias, it.isTable ? it.ref.name : it.alias, it.isTable ? it.ref.key : QString(),
                                 it.isTable && it.ref.temp, it.derived, nullptr, it.isTable ? it.ref.qualifier : QString()});
        items.push_back(std::move(it));
        if (i >= e)
            break;
        // Reached only while tokens remain. After a trailing comma, the next round finds i at e
        // and rejects the list.
        i = joinOperator(i, join, needOn);
    }
    return items;
}

// A table, a derived table or a catalogue view starting at token i.
int Rewriter::fromFactor(int i, int e, FromItem& it, const Scope* outer)
{
    if (t_.isOp(i, "(")) {
        const int c = matching(i);
        // Looks past nested brackets, so "((select ...))" counts as a derived table while "(a join
        // b ...)" is refused.
        int first = i + 1;
        while (first < c && t_.isOp(first, "("))
            ++first;
        if (!(first < c && t_.isWord(first, "select")))
            unsupported(i, c + 1, QStringLiteral("parenthesised join"));
        // The subquery is given outer, not the scope being filled, so its sibling FROM items are
        // not passed to it.
        auto derived = std::make_shared<Query>(query(i + 1, c, outer));
        it.factor = QLatin1Char('(') + derived->sql + QLatin1Char(')');
        it.derived = std::move(derived);
        return c + 1;
    }
    if (!(t_[i].is(K::Word) || t_[i].is(K::Name)))
        unsupported(i, i + 1, QStringLiteral("FROM item"));
    it.ref = tableName(i, e);
    it.isTable = true;
    const QString lower = it.ref.name.toLower();
    if (lower != QLatin1String("sysobjects") && lower != QLatin1String("syscolumns")) {
        it.factor = it.ref.sql;
        return i;
    }
    const QString& schema = it.ref.schema;
    const bool current = schema == QLatin1String("temp") || schema.compare(options_.currentSchema, Qt::CaseInsensitive) == 0
                      || schema == QLatin1String("main");
    // A schema "archive" that is not the current one gives the prefix "archive."; the current
    // schema, temp and main give an empty one. Only the non-Postgres branch uses it.
    const QString prefix = current ? QString() : schema + QLatin1Char('.');
    if (options_.target == Target::Postgres)
        it.factor = lower == QLatin1String("sysobjects") ? sysObjectsPostgres(schema) : sysColumnsPostgres(schema);
    else
        it.factor = lower == QLatin1String("sysobjects") ? sysObjectsSql(schema) : sysColumnsSql(schema, prefix);
    // The factor is now generated text, so findTarget must not match it by table key. Using the
    // name as alias keeps references such as sysobjects.name working; fromAlias replaces it if the
    // query gives its own.
    it.isTable = false;
    it.alias = it.ref.name;
    return i;
}

// Table hints such as WITH (NOLOCK), and the alias of a FROM item.
int Rewriter::fromAlias(int i, int e, FromItem& it) const
{
    // Hints are skipped and never reach the output. They are accepted before or after the alias.
    if (t_.isWord(i, "with") && t_.isOp(i + 1, "("))
        i = matching(i + 1) + 1;
    if (t_.isWord(i, "as")) {
        ++i;
        if (!(i < e && (t_[i].is(K::Word) || t_[i].is(K::Name) || t_[i].is(K::String))))
            unsupported(i - 1, i + 1, QStringLiteral("alias"));
        it.alias = t_[i].is(K::Word) ? t_.text(i).toString() : t_[i].value;
        // Without AS, a word flagged as a clause keyword is not taken as an alias but left for the
        // caller; after AS, any word will do.
        ++i;
    } else if (i < e && (t_[i].is(K::Name) || t_[i].is(K::String) || (t_[i].is(K::Word) && !t_.has(i, Token::ClauseKeyword)))) {
        it.alias = t_[i].is(K::Word) ? t_.text(i).toString() : t_[i].value;
        ++i;
    }
    if (t_.isOp(i, "(") && t_.isWord(i + 1, "nolock"))
        i = matching(i) + 1;
    if (t_.isWord(i, "with") && t_.isOp(i + 1, "("))
        i = matching(i + 1) + 1;
    return i;
}

// The join between two FROM items: ',', [INNER] JOIN, LEFT/RIGHT/FULL [OUTER] JOIN, CROSS JOIN.
int Rewriter::joinOperator(int i, QString& join, bool& needOn) const
{
    // Every join needs an ON unless the comma or CROSS JOIN branch clears this.
    needOn = true;
    if (t_.isOp(i, ",")) {
        join = QStringLiteral(", ");
        needOn = false;
        return i + 1;
    }
    if (t_.isWord(i, "join")) {
        join = QStringLiteral(" JOIN ");
        return i + 1;
    }
    if (t_.isWord(i, "inner") && t_.isWord(i + 1, "join")) {
        join = QStringLiteral(" JOIN ");
        return i + 2;
    }
    if (t_.isWord(i, "left") || t_.isWord(i, "right") || t_.isWord(i, "full")) {
        // OUTER is dropped: "left outer join" becomes " LEFT JOIN ".
        join = QLatin1Char(' ') + t_.text(i).toString().toUpper() + QStringLiteral(" JOIN ");
        ++i;
        if (t_.isWord(i, "outer"))
            ++i;
        if (!t_.isWord(i, "join"))
            unsupported(i - 1, i + 1, QStringLiteral("join"));
        return i + 1;
    }
    if (t_.isWord(i, "cross") && t_.isWord(i + 1, "join")) {
        join = QStringLiteral(" CROSS JOIN ");
        needOn = false;
        return i + 2;
    }
    unsupported(i, i + 2, QStringLiteral("FROM clause"));
}

// Items before first are skipped. The item at first is written without its join and ON, since
// nothing precedes it: with first = 1, "a JOIN b ON a.id = b.id" yields just b, and the condition
// is not in the result.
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
        if (it.on.present() && k != first)
            sql += QStringLiteral(" ON ") + expr(it.on, scope);
    }
    return sql;
}

// The FROM item an UPDATE or DELETE target names, as the server binds it: an
// alias first, then the table's copy without an alias, then its only aliased
// copy; -1 when FROM does not hold the table. Two aliased copies and none
// without an alias leave the target ambiguous.
int Rewriter::findTarget(const std::vector<FromItem>& items, const TableRef& target) const
{
    // Aliases are checked across all items before any table key, so for target t, "FROM x t, t"
    // gives 0, not 1.
    for (std::size_t k = 0; k < items.size(); ++k)
        if (!items[k].alias.isEmpty() && items[k].alias.compare(target.name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(k);
    int aliased = -1, aliasedCount = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (!items[k].isTable || items[k].ref.key.compare(target.key, Qt::CaseInsensitive) != 0)
            continue;
        // A copy without an alias wins at once, even after several aliased ones, so ambiguity can
        // be judged only when the loop ends.
        if (items[k].alias.isEmpty())
            return static_cast<int>(k);
        // Keeps the index of the first aliased copy: "FROM t a" gives 0, while "FROM t a, t b"
        // counts two and throws below.
        if (aliasedCount++ == 0)
            aliased = static_cast<int>(k);
    }
    if (aliasedCount > 1)
        throw Error(ErrorCode::Syntax, serverMessage(ServerError::AmbiguousTable, {target.name}), ServerError::AmbiguousTable);
    return aliased;
}

} // namespace db::tsql
