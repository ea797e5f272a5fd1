// The form a value written to a column is stored in.

#include "platform/db/tsql/Translator.h"

namespace db::tsql {

// numeric(p,s) keeps s places and refuses text that is no number; dates keep
// the canonical text the parameters and the datasets write (datetime to
// 1/300 s, smalldatetime to the minute), and text that is no date fails the
// statement; char(n) and nchar(n) fill shorter text with blanks.
QString storedForm(const CatalogColumn& col, const QString& name)
{
    const QString& type = col.type;
    if (type == QLatin1String("numeric") || type == QLatin1String("decimal") || type == QLatin1String("money")
        || type == QLatin1String("smallmoney"))
        // Text that is no number fails the statement as on the server
        // instead of being stored as it stands. One pass of arg(): the value
        // may hold text such as '%2'.
        return QStringLiteral("round(CASE WHEN typeof(%1)='text' THEN tsql_convert('float',%1) ELSE %1 END,%2)")
            .arg(name, QString::number(col.scale));
    if (type == QLatin1String("datetime") || type == QLatin1String("datetime2"))
        return QStringLiteral("tsql_datetime(%1)").arg(name);
    if (type == QLatin1String("smalldatetime"))
        return QStringLiteral("tsql_convert('smalldatetime',%1)").arg(name);
    if (type == QLatin1String("char") || type == QLatin1String("nchar"))
        return QStringLiteral("tsql_fill(%1,%2)").arg(name, QString::number(col.length));
    if (type == QLatin1String("date"))
        return QStringLiteral("tsql_convert('date',%1)").arg(name);
    return {};
}

} // namespace db::tsql
