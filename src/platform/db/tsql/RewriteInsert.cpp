// INSERT [INTO] table [(columns)] VALUES (...), ... | DEFAULT VALUES | SELECT ...

#include "platform/db/tsql/Rewriter.h"

namespace db::tsql {

using K = Token::Kind;

Rewriter::InsertParts Rewriter::parseInsert(int b, int e)
{
    InsertParts parts;
    int i = b + 1;
    if (t_.isWord(i, "into"))
        ++i;
    parts.target = tableName(i, e);
    if (t_.isOp(i, "(") && !t_.isWord(i + 1, "select")) {
        const int c = matching(i);
        for (const TokenRange column : commaItems({i + 1, c})) {
            if (column.e != column.b + 1 || !(t_[column.b].is(K::Word) || t_[column.b].is(K::Name)))
                unsupported(i, c + 1, QStringLiteral("INSERT column list"));
            parts.columns.append(quoteName(t_[column.b].is(K::Name) ? t_[column.b].value : t_.text(column.b).toString()));
        }
        i = c + 1;
    }
    if (t_.isWord(i, "values")) {
        ++i;
        for (;;) {
            if (!t_.isOp(i, "("))
                unsupported(i, i + 1, QStringLiteral("VALUES"));
            const int c = matching(i);
            if (c == i + 1)
                unsupported(i, c + 1, QStringLiteral("empty VALUES"));
            parts.rows.push_back({i + 1, c});
            i = c + 1;
            if (!t_.isOp(i, ","))
                break;
            ++i;
        }
        if (i != e)
            unsupported(i, e, QStringLiteral("after VALUES"));
    } else if (t_.isWord(i, "default") && t_.isWord(i + 1, "values") && i + 2 == e) {
        parts.defaultValues = true;
    } else if (t_.isWord(i, "select") || (t_.isOp(i, "(") && t_.isWord(i + 1, "select"))) {
        parts.select = {i, e};
    } else {
        unsupported(i, i + 1, QStringLiteral("INSERT"));
    }
    return parts;
}

SqlStep Rewriter::insert(int b, int e)
{
    SqlStep step;
    begin(step);
    const InsertParts parts = parseInsert(b, e);
    QString sql = QStringLiteral("INSERT INTO ") + parts.target.sql;
    if (!parts.columns.isEmpty())
        sql += QStringLiteral(" (") + parts.columns.join(QLatin1Char(',')) + QLatin1Char(')');
    if (parts.defaultValues) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else if (parts.select.present()) {
        const Query q = query(parts.select.b, parts.select.e, nullptr);
        if (q.hasInto)
            unsupported(parts.select.b, parts.select.e, QStringLiteral("INTO in INSERT ... SELECT"));
        sql += QLatin1Char(' ') + q.sql;
    } else {
        QStringList rows;
        for (const TokenRange row : parts.rows)
            rows.append(QLatin1Char('(') + expr(row, nullptr) + QLatin1Char(')'));
        sql += QStringLiteral(" VALUES ") + rows.join(QLatin1Char(','));
    }
    step.sql = sql.toStdString();
    end();
    return step;
}

} // namespace db::tsql
