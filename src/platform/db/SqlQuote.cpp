/*
 * Builds SQL text from plain values, as a quoted literal or as a LIKE pattern.
 */
#include "platform/db/SqlQuote.h"

namespace db {

QString quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar ch : text) {
        out += ch;
        if (ch == QLatin1Char('\''))
            out += QLatin1Char('\'');
    }
    out += QLatin1Char('\'');
    return out;
}

QString likeContains(const QString& text)
{
    QString escaped = text;
    // The bracket must go first, or those added for % and _ would be escaped too: 50% would end as
    // 50[[]%] instead of 50[%].
    escaped.replace(QLatin1Char('['), QStringLiteral("[[]"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("[%]"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("[_]"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace db
