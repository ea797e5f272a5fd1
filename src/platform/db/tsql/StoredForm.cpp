// The form a value written to a column is stored in.

#include "platform/db/tsql/Translator.h"
#include "platform/db/SqliteError.h"

#include "platform/db/Connection.h"
#include "platform/db/Decimals.h"

#include <cmath>

namespace db::tsql {

namespace {

// Whether the type's name is this one, compared in place: the type of a
// column is asked for every value bound.
template <std::size_t N>
bool isType(const QString& type, const char (&name)[N])
{
    if (type.size() != qsizetype(N - 1))
        return false;
    const QChar* chars = type.constData();
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (chars[i].unicode() != static_cast<unsigned char>(name[i]))
            return false;
    return true;
}

bool isNumeric(const CatalogColumn& col)
{
    const QString& type = col.type;
    return isType(type, "numeric") || isType(type, "decimal") || isType(type, "money") || isType(type, "smallmoney");
}

bool isInteger(const CatalogColumn& col)
{
    const QString& type = col.type;
    return isType(type, "int") || isType(type, "smallint") || isType(type, "tinyint") || isType(type, "bigint");
}

// varchar(n), nvarchar(n): text of a bounded length (max and text are not).
bool isBoundedText(const CatalogColumn& col)
{
    return col.length > 0 && (isType(col.type, "varchar") || isType(col.type, "nvarchar"));
}

// The magnitude a numeric column's values stay below (money: up to).
double numericLimit(const CatalogColumn& col)
{
    if (isType(col.type, "money"))
        return 922337203685477.5807;
    if (isType(col.type, "smallmoney"))
        return 214748.3647;
    return std::pow(10.0, (col.precision > 0 ? col.precision : 18) - col.scale);
}

// Text fits a column of n characters (code units counted first: as many or
// more than the characters).
bool fits(const QString& text, int n)
{
    return text.size() <= n || text.toUcs4().size() <= n;
}

} // namespace

QString inNumericRange(const QString& rounded, QStringView type, int precision, int scale)
{
    if (type == QLatin1String("money"))
        return QStringLiteral("tsql_numeric(%1,922337203685477.5807,1)").arg(rounded);
    if (type == QLatin1String("smallmoney"))
        return QStringLiteral("tsql_numeric(%1,214748.3647,2)").arg(rounded);
    return QLatin1String("tsql_numeric(") + rounded + QLatin1String(",1e")
         + QString::number((precision > 0 ? precision : 18) - scale) + QLatin1String(",0)");
}

// numeric(p,s) keeps s places, refuses text that is no number and values
// beyond its precision; integers refuse text that is no number; dates keep
// the canonical text the parameters and the datasets write (datetime to
// 1/300 s, smalldatetime to the minute), and text that is no date fails the
// statement; char(n) and nchar(n) fill shorter text with blanks; text longer
// than its column fails the statement.
QString storedForm(const CatalogColumn& col, const QString& name)
{
    const QString& type = col.type;
    if (isNumeric(col))
        // Text that is no number fails the statement as on the server
        // instead of being stored as it stands. One pass of arg(): the value
        // may hold text such as '%2'. The value is named once: it may be
        // an expression or a subquery.
        return inNumericRange(QStringLiteral("tsql_column_round(%1,%2)").arg(name, QString::number(col.scale)), type,
                              col.precision, col.scale);
    if (isInteger(col))
        return QStringLiteral("tsql_convert('int',%1)").arg(name);
    if (isBoundedText(col))
        return QStringLiteral("tsql_text(%1,%2)").arg(name, QString::number(col.length));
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

StoredRule storedRule(const CatalogColumn& col)
{
    StoredRule rule;
    if (isNumeric(col)) {
        rule.kind = StoredRule::Kind::Numeric;
        rule.scale = col.scale;
        rule.limit = numericLimit(col);
        rule.limitHeld = !(col.type.startsWith(QLatin1Char('n')) || col.type.startsWith(QLatin1Char('d')));
    } else if (isInteger(col)) {
        rule.kind = StoredRule::Kind::Integer;
    } else if (isBoundedText(col)) {
        rule.kind = StoredRule::Kind::BoundedText;
        rule.length = col.length;
    }
    return rule;
}

bool isStoredAsGiven(const StoredRule& rule, const QString& type, const Value& value)
{
    if (value.isNull())
        return true;
    const auto inRange = [&rule](double magnitude) { return rule.limitHeld ? magnitude <= rule.limit : magnitude < rule.limit; };
    switch (rule.kind) {
    case StoredRule::Kind::Numeric:
        switch (value.type()) {
        case Value::Type::Integer: {
            constexpr std::int64_t exact = std::int64_t(1) << 53;   // the column makes it that double
            const std::int64_t v = value.toInt();
            return v > -exact && v < exact && inRange(std::fabs(static_cast<double>(v)));
        }
        case Value::Type::Real: {
            const double d = value.toDouble();
            if (!std::isfinite(d))
                throw serverError(ServerError::Overflow, {QStringLiteral("float"), type});
            return db::isRoundedTo(d, rule.scale) && inRange(std::fabs(d));
        }
        default: return false;
        }
    case StoredRule::Kind::Integer: return value.type() == Value::Type::Integer;
    case StoredRule::Kind::BoundedText: {
        const QString* text = value.text();
        return text && fits(*text, rule.length);
    }
    case StoredRule::Kind::Never: return false;
    }
    return false;
}

bool isStoredAsGiven(const CatalogColumn& col, const Value& value)
{
    return isStoredAsGiven(storedRule(col), col.type, value);
}

} // namespace db::tsql
