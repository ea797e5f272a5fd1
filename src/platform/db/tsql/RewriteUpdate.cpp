// UPDATE table SET column = value, ... [FROM ...] [WHERE ...]

#include "platform/db/tsql/Rewriter.h"

namespace db::tsql {

using K = Token::Kind;

Rewriter::UpdateParts Rewriter::parseUpdate(int b, int e)
{
    UpdateParts parts;
    int i = b + 1;
    if (t_.isWord(i, "top"))
        unsupported(i, i + 2, QStringLiteral("UPDATE TOP"));
    parts.target = tableName(i, e);
    if (t_.isWord(i, "with") && t_.isOp(i + 1, "("))
        i = matching(i + 1) + 1;
    if (!t_.isWord(i, "set"))
        unsupported(i, i + 1, QStringLiteral("UPDATE without SET"));
    const int setPos = i;
    const int fromPos = findWord(setPos + 1, e, "from");
    const int wherePos = findWord(fromPos >= 0 ? fromPos : setPos + 1, e, "where");
    const int setEnd = fromPos >= 0 ? fromPos : (wherePos >= 0 ? wherePos : e);
    if (fromPos >= 0)
        parts.from = {fromPos + 1, wherePos >= 0 ? wherePos : e};
    if (wherePos >= 0)
        parts.where = {wherePos + 1, e};
    parts.set = {setPos + 1, setEnd};
    return parts;
}

// column = value, or alias.column = value
Rewriter::UpdateParts::Assignment Rewriter::parseAssignment(TokenRange item) const
{
    int eq = -1;
    for (int j = item.b; j < item.e && eq < 0; ++j)
        if (t_.isOp(j, "="))
            eq = j;
    if (eq < 0 || eq == item.b || eq + 1 >= item.e)
        unsupported(item.b, item.e, QStringLiteral("SET item"));
    const int col = eq - 1;
    if (!(t_[col].is(K::Word) || t_[col].is(K::Name)) || (col > item.b && !t_.isOp(col - 1, ".")))
        unsupported(item.b, item.e, QStringLiteral("SET item"));
    if (t_[item.b].is(K::Variable))
        unsupported(item.b, item.e, QStringLiteral("variables"));
    return {t_[col].is(K::Name) ? t_[col].value : t_.text(col).toString(), {eq + 1, item.e}};
}

SqlStep Rewriter::update(int b, int e)
{
    SqlStep step;
    begin(step);
    const UpdateParts parts = parseUpdate(b, e);
    Scope scope;
    std::vector<FromItem> items;
    int target = -1;
    if (parts.from.present()) {
        items = parseFrom(parts.from.b, parts.from.e, scope, nullptr);
        target = findTarget(items, parts.target);
    }
    QString asGiven;
    const QString sql = target > 0 || (target == 0 && !updatesInPlace(items))
                            ? updateThroughJoin(parts, items, static_cast<std::size_t>(target), scope)
                            : updateInPlace(parts, items, target, scope, &asGiven);
    step.sql = sql.toStdString();
    if (!step.storedParameters.empty())
        step.sqlAsGiven = asGiven.toStdString();
    end();
    return step;
}

// Whether SQLite's own UPDATE ... FROM, which joins the target with the FROM
// list that follows it, gives the server's rows: the target is the first item
// and at most one inner join follows, whose ON can move into the WHERE.
bool Rewriter::updatesInPlace(const std::vector<FromItem>& items)
{
    if (!items[0].isTable)
        return false;
    if (items.size() == 1)
        return true;
    const QString& join = items[1].join;
    return items.size() == 2
        && (join == QLatin1String(" JOIN ") || join == QLatin1String(", ") || join == QLatin1String(" CROSS JOIN "));
}

QString Rewriter::updateWhere(const UpdateParts& parts, const Scope& scope)
{
    if (!parts.where.present())
        return QString();
    if (parts.where.empty())
        unsupported(parts.where.b - 1, parts.where.e, QStringLiteral("empty WHERE"));
    return expr(parts.where, &scope);
}

// "UPDATE target [AS alias] SET ... [FROM ...] [WHERE ...]": no FROM, a FROM
// without the target (joined to it as a cross join), or the target first
// with at most one inner join (`target` is its index in `items`, or -1).
QString Rewriter::updateInPlace(const UpdateParts& parts, const std::vector<FromItem>& items, int target, Scope& scope,
                                QString* asGiven)
{
    QString sql = QStringLiteral("UPDATE ");
    QString fromSql, onWhere;
    if (!parts.from.present()) {
        scope.add(parts.target);
        sql += parts.target.sql;
    } else if (target < 0) {
        scope.entries.insert(scope.entries.begin(), {QString(), parts.target.name, parts.target.key, parts.target.temp, nullptr});
        sql += parts.target.sql;
        fromSql = QStringLiteral(" FROM ") + emitFrom(items, 0, &scope);
    } else {
        sql += items[0].ref.sql;
        if (!items[0].alias.isEmpty())
            sql += QStringLiteral(" AS ") + quoteName(items[0].alias);
        if (items.size() > 1) {
            fromSql = QStringLiteral(" FROM ") + emitFrom(items, 1, &scope);
            if (items[1].on.present())
                onWhere = expr(items[1].on, &scope);
        }
    }
    const std::vector<CatalogColumn> columns = writtenColumns(target >= 0 ? items[0].ref : parts.target);
    QStringList sets, setsAsGiven;
    for (const TokenRange item : commaItems(parts.set)) {
        const UpdateParts::Assignment a = parseAssignment(item);
        const Written value = writtenValue(columnNamed(columns, a.column), a.value, expr(a.value, &scope));
        sets.append(quoteName(a.column) + QStringLiteral("=") + value.stored);
        setsAsGiven.append(quoteName(a.column) + QStringLiteral("=") + value.asGiven);
    }
    QString tail = fromSql;
    QString where = updateWhere(parts, scope);
    if (!onWhere.isEmpty())
        where = where.isEmpty() ? onWhere : QLatin1Char('(') + onWhere + QStringLiteral(") AND (") + where + QLatin1Char(')');
    if (!where.isEmpty())
        tail += QStringLiteral(" WHERE ") + where;
    *asGiven = sql + QStringLiteral(" SET ") + setsAsGiven.join(QStringLiteral(", ")) + tail;
    return sql + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + tail;
}

// The target elsewhere than first in FROM, or joined by outer joins: the
// whole join runs as a derived table giving the rowid of each target row it
// finds with that row's new values, and the target takes them by rowid.
QString Rewriter::updateThroughJoin(const UpdateParts& parts, const std::vector<FromItem>& items, std::size_t target, Scope& scope)
{
    const FromItem& item = items[target];
    if (!item.isTable)
        unsupported(parts.from.b - 1, parts.from.e, QStringLiteral("UPDATE target"));
    const QString joined = emitFrom(items, 0, &scope);
    const std::vector<CatalogColumn> columns = writtenColumns(item.ref);
    QStringList sets, values;
    for (const TokenRange range : commaItems(parts.set)) {
        const UpdateParts::Assignment a = parseAssignment(range);
        const QString value = quoteName(QStringLiteral("_value%1").arg(values.size()));
        values.append(expr(a.value, &scope) + QStringLiteral(" AS ") + value);
        sets.append(quoteName(a.column) + QLatin1Char('=') + writtenValue(columnNamed(columns, a.column), {}, QStringLiteral("\"_joined\".") + value).stored);
    }
    const QString where = updateWhere(parts, scope);
    return QStringLiteral("UPDATE ") + item.ref.sql + QStringLiteral(" AS \"_target\" SET ") + sets.join(QStringLiteral(", "))
         + QStringLiteral(" FROM (SELECT ") + quoteName(item.alias.isEmpty() ? item.ref.name : item.alias)
         + QLatin1Char('.') + rowIdColumn() + QStringLiteral(" AS \"_rowid\", ") + values.join(QStringLiteral(", "))
         + QStringLiteral(" FROM ") + joined + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
         + QStringLiteral(") AS \"_joined\" WHERE \"_target\".") + rowIdColumn() + QStringLiteral("=\"_joined\".\"_rowid\"");
}

} // namespace db::tsql
