// The form a value written to a column is stored in.

#include "platform/db/tsql/Translator.h"

#include <cmath>

namespace db::tsql {

namespace {

bool isNumeric(const CatalogColumn& col)
{
    // asked for every value bound: the lengths tell most types apart at once
    const QString& type = col.type;
    switch (type.size()) {
    case 5: return type == QLatin1String("money");
    case 7: return type == QLatin1String("numeric") || type == QLatin1String("decimal");
    case 10: return type == QLatin1String("smallmoney");
    default: return false;
    }
}

// round(x, scale) gives x itself: x is the double nearest to a decimal
// of at most `scale` places (and small enough for that to be told exactly).
bool isRoundedTo(double x, int scale)
{
    static constexpr double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (!std::isfinite(x) || scale < 0 || scale > 15)
        return false;
    const double power = powers[scale];
    const double scaled = x * power;
    constexpr double exactIntegers = 4503599627370496.0;   // 2^52
    return std::fabs(scaled) < exactIntegers && scaled == std::nearbyint(scaled) && scaled / power == x;
}

} // namespace

// numeric(p,s) keeps s places and refuses text that is no number; dates keep
// the canonical text the parameters and the datasets write (datetime to
// 1/300 s, smalldatetime to the minute), and text that is no date fails the
// statement; char(n) and nchar(n) fill shorter text with blanks.
QString storedForm(const CatalogColumn& col, const QString& name)
{
    const QString& type = col.type;
    if (isNumeric(col))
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

bool isStoredAsGiven(const CatalogColumn& col, const Value& value)
{
    if (value.isNull())
        return true;
    if (!isNumeric(col))
        return false;
    switch (value.type()) {
    case Value::Type::Integer: {
        constexpr std::int64_t exact = std::int64_t(1) << 53;   // the column makes it that double
        const std::int64_t v = value.toInt();
        return v > -exact && v < exact;
    }
    case Value::Type::Real: return isRoundedTo(value.toDouble(), col.scale);
    default: return false;
    }
}

} // namespace db::tsql
