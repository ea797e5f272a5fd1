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
    QString fromSql, extraWhere;
    const QString head = updateHead(parts, scope, fromSql, extraWhere);
    QStringList sets;
    for (const TokenRange item : commaItems(parts.set)) {
        const UpdateParts::Assignment a = parseAssignment(item);
        sets.append(quoteName(a.column) + QStringLiteral("=") + expr(a.value, &scope));
    }
    QString sql = head + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + fromSql;
    QString where;
    if (parts.where.present()) {
        if (parts.where.empty())
            unsupported(parts.where.b - 1, parts.where.e, QStringLiteral("empty WHERE"));
        where = expr(parts.where, &scope);
    }
    if (!extraWhere.isEmpty())
        where = where.isEmpty() ? extraWhere : QLatin1Char('(') + extraWhere + QStringLiteral(") AND (") + where + QLatin1Char(')');
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    step.sql = sql.toStdString();
    end();
    return step;
}

// "UPDATE target [AS alias]", with the FROM list that follows SET and the
// ON condition of the first join, which becomes part of the WHERE.
QString Rewriter::updateHead(const UpdateParts& parts, Scope& scope, QString& fromSql, QString& extraWhere)
{
    const TableRef& target = parts.target;
    if (!parts.from.present()) {
        scope.add(target);
        return QStringLiteral("UPDATE ") + target.sql;
    }
    const int fromPos = parts.from.b - 1, fe = parts.from.e;
    const std::vector<FromItem> items = parseFrom(parts.from.b, parts.from.e, scope, nullptr);
    const int k = findTarget(items, target);
    if (k < 0) {
        scope.entries.insert(scope.entries.begin(), {QString(), target.name, target.key, target.temp, nullptr});
        fromSql = QStringLiteral(" FROM ") + emitFrom(items, 0, &scope);
        return QStringLiteral("UPDATE ") + target.sql;
    }
    if (k != 0 || !items[0].isTable)
        unsupported(fromPos, fe, QStringLiteral("UPDATE ... FROM with the target not first"));
    const FromItem& t0 = items[0];
    QString head = QStringLiteral("UPDATE ") + t0.ref.sql;
    if (!t0.alias.isEmpty())
        head += QStringLiteral(" AS ") + quoteName(t0.alias);
    if (items.size() > 1) {
        if (items[1].join != QLatin1String(" JOIN ") && items[1].join != QLatin1String(", ")
            && items[1].join != QLatin1String(" CROSS JOIN "))
            unsupported(fromPos, fe, QStringLiteral("UPDATE ... FROM ... OUTER JOIN"));
        fromSql = QStringLiteral(" FROM ") + emitFrom(items, 1, &scope);
        if (items[1].on.present())
            extraWhere = expr(items[1].on, &scope);
    }
    return head;
}

} // namespace db::tsql
