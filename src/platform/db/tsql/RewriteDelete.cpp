// DELETE [FROM] table [FROM ...] [WHERE ...]; TRUNCATE is the BatchBuilder's.

#include "platform/db/tsql/Rewriter.h"

namespace db::tsql {

// Splits the tokens [b, e), with DELETE at b, into target, FROM range and WHERE range, both
// half-open. In "DELETE FROM a FROM b WHERE a.x = 1" with b = 0 and e = 11, the second FROM is
// token 3, so from is {4, 5} and where is {6, 11}.
Rewriter::DeleteParts Rewriter::parseDelete(int b, int e)
{
    DeleteParts parts;
    int i = b + 1;
    if (t_.isWord(i, "top"))
        unsupported(i, i + 2, QStringLiteral("DELETE TOP"));
    if (t_.isWord(i, "from"))
        ++i;
    parts.target = tableName(i, e);
    const bool from = t_.isWord(i, "from");
    if (!from && i < e && !t_.isWord(i, "where"))
        unsupported(i, i + 1, QStringLiteral("DELETE"));
    const int wherePos = findWord(i, e, "where");
    if (from)
        parts.from = {i + 1, wherePos >= 0 ? wherePos : e};
    // Set even when nothing follows WHERE, so that callers can tell an empty WHERE, which they
    // reject, from an absent one, which deletes every row.
    if (wherePos >= 0)
        parts.where = {wherePos + 1, e};
    return parts;
}

SqlStep Rewriter::deleteRows(int b, int e)
{
    SqlStep step;
    begin(step);
    const DeleteParts parts = parseDelete(b, e);
    Scope scope;
    // Run only after the scope holds the target, since expr() looks the columns up there.
    auto whereOf = [&]() {
        if (!parts.where.present())
            return QString();
        if (parts.where.empty())
            unsupported(parts.where.b - 1, parts.where.e, QStringLiteral("empty WHERE"));
        return expr(parts.where, &scope);
    };
    QString sql;
    QString where;
    if (!parts.from.present()) {
        scope.add(parts.target);
        where = whereOf();
        sql = QStringLiteral("DELETE FROM ") + parts.target.sql;
    } else {
        sql = deleteThroughJoin(parts, scope, where);
    }
    // After a join this is empty: the condition already stands inside the sub-select.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    step.sql = sql.toStdString();
    end();
    return step;
}

// DELETE target FROM ...: a single table deletes directly; a join deletes
// the target's rows that the join finds, by their row id. `where` receives the
// WHERE the caller still adds, if any.
QString Rewriter::deleteThroughJoin(const DeleteParts& parts, Scope& scope, QString& where)
{
    // Fills the scope, so it must come before the WHERE is rewritten.
    const std::vector<FromItem> items = parseFrom(parts.from.b, parts.from.e, scope, nullptr);
    const int k = findTarget(items, parts.target);
    if (parts.where.present()) {
        if (parts.where.empty())
            unsupported(parts.where.b - 1, parts.where.e, QStringLiteral("empty WHERE"));
        where = expr(parts.where, &scope);
    }
    if (k >= 0 && items.size() == 1 && items[0].isTable) {
        QString sql = QStringLiteral("DELETE FROM ") + items[0].ref.sql;
        // The WHERE may name its columns by the alias, so the DELETE has to declare it.
        if (!items[0].alias.isEmpty())
            sql += QStringLiteral(" AS ") + quoteName(items[0].alias);
        return sql;
    }
    QString inner, qualifier;
    TableRef base = parts.target;
    if (k >= 0) {
        const FromItem& item = items[static_cast<std::size_t>(k)];
        if (!item.isTable)
            unsupported(parts.from.b - 1, parts.from.e, QStringLiteral("DELETE target"));
        // The target may be given by its alias: "DELETE u FROM Users u JOIN ..." deletes from
        // Users but selects u's row ids.
        base = item.ref;
        qualifier = item.alias.isEmpty() ? base.name : item.alias;
        inner = emitFrom(items, 0, &scope);
    } else {
        // A target that the FROM does not list is cross-joined with it; only the WHERE ties the
        // two.
        qualifier = parts.target.name;
        inner = parts.target.sql + QStringLiteral(", ") + emitFrom(items, 0, &scope);
    }
    // With IN, a row that the join finds several times is still deleted once.
    const QString sql = QStringLiteral("DELETE FROM ") + base.sql + QLatin1String(" WHERE ") + rowIdColumn()
                      + QStringLiteral(" IN (SELECT ") + quoteName(qualifier) + QLatin1Char('.') + rowIdColumn()
                      + QStringLiteral(" FROM ") + inner
                      + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + QLatin1Char(')');
    where.clear();
    return sql;
}

// Names the built-in row identifier, so the join form needs no primary key.
QString Rewriter::rowIdColumn() const
{
    return options_.target == Target::Postgres ? QStringLiteral("ctid") : QStringLiteral("rowid");
}

} // namespace db::tsql
