/*
 * Each filter row becomes a conjunction plus one comparison in the SQL text, and a bracketed
 * phrase in the readable text. BuildFilterWhere walks the rows once: it checks the field name,
 * picks the form of the comparison by DataType, then adds to both texts. Values reach the SQL
 * through db::quoted or numberOrQuoted, while field names go in unquoted and so have to pass their
 * checks first. The finished condition is tested once more as a whole before it is returned.
 */
#include "common/FilterWhere.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/ReadingExpression.h"
#include "platform/db/SqlQuote.h"

#include <QDate>
#include <QRegularExpression>

namespace common {

namespace {

// Text that does not parse takes the floor value itself and so fails the strict comparison. Empty
// text, "abc" and "3000000000", which overflows an int, all give false.
bool isIntegerAboveFloor(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return (ok ? value : -99999999) > -99999999;
}

// A value compared without quotes must be a plain number; anything else is
// compared as quoted text, so typed text never becomes SQL.
QString numberOrQuoted(const QString& value)
{
    // Accepts "12", "12.", ".5" and " -3 ", which go out trimmed and bare. "1e5" or "1,000" does
    // not match and is quoted.
    static const QRegularExpression number(QStringLiteral(R"(^\s*[-+]?(\d+(\.\d*)?|\.\d+)\s*$)"));
    return number.match(value).hasMatch() ? value.trimmed() : db::quoted(value);
}

struct Comparison {
    const char* word;
    const char* sql;
};
// Words are compared whole, so "大于" cannot catch a row that says "大于等于", and the order of the
// entries does not matter.
const Comparison kNumberComparisons[] = {
    {"大于", ">"}, {"小于", "<"}, {"大于等于", ">="}, {"小于等于", "<="}, {"等于", "="}, {"不等于", "<>"},
};

} // namespace

QString FieldNameRefusal(const QString& caption, const QString& name)
{
    return QStringLiteral("查询条件“%1”的字段名“%2”不是只读的列名或表达式！").arg(caption, name);
}

bool IsColumnName(const QString& name)
{
    // The first group is the mandatory part and {0,3} allows up to three more after points.
    // Brackets must come in pairs around a whole part, so "[a" and "a..b" both fail.
    static const QRegularExpression column(QStringLiteral(
        R"(^(?:[\p{L}\p{N}_]+|\[[\p{L}\p{N}_]+\])(?:\.(?:[\p{L}\p{N}_]+|\[[\p{L}\p{N}_]+\])){0,3}$)"));
    return column.match(name).hasMatch();
}

bool IsNumericText(const QString& text)
{
    // The two sides of the point are tested as separate integers, so both need digits: "12.5"
    // passes as 12 and 5, ".5" fails on its empty left side, and "1.2.3" fails because "2.3" is no
    // integer.
    const int point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return isIntegerAboveFloor(text);
    return isIntegerAboveFloor(text.left(point)) && isIntegerAboveFloor(text.mid(point + 1));
}

bool IsDateText(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")).isValid();
}

FilterWhere BuildFilterWhere(db::DataSet& rows, FieldNames names)
{
    FilterWhere result;
    bool firstRow = true;
    for (rows.first(); !rows.eof(); rows.next()) {
        QString conj = rows.fieldByName(QStringLiteral("AndOr")).asString().trimmed();
        if (conj.isEmpty())
            conj = QStringLiteral("并且");
        // The first row gets its conjunction too, so the result is meant to follow an existing
        // condition. That is why the closing check puts 1=1 in front of it. Any word other than
        // "或者" counts as "and".
        result.where += conj == QStringLiteral("或者") ? QStringLiteral(" Or ") : QStringLiteral(" and ");
        result.explain += firstRow ? QStringLiteral("【") : conj + QStringLiteral("【");
        firstRow = false;

        const QString f = rows.fieldByName(QStringLiteral("FieldsName")).asString().trimmed();
        const QString c = rows.fieldByName(QStringLiteral("CFieldName")).asString();
        // This stricter test comes first, so a typed DateDiff(...) is refused here even though it
        // would pass the expression test below, which applies to both kinds of names.
        if (names == FieldNames::Typed && !IsColumnName(f))
            throw db::Error(db::ErrorCode::BadArgument,
                            QStringLiteral("查询条件“%1”的字段名“%2”不是列名！").arg(c.trimmed(), f));
        if (!db::isOneReadingExpression(f))
            throw db::Error(db::ErrorCode::BadArgument, FieldNameRefusal(c.trimmed(), f));
        // CValue is the display text and goes only into the explanation; CValue1 and CValue2 are
        // what the SQL compares with. The two can differ, for example a name shown for a key.
        const QString v = rows.fieldByName(QStringLiteral("CValue")).asString();
        const QString v1 = rows.fieldByName(QStringLiteral("CValue1")).asString();
        const QString v2 = rows.fieldByName(QStringLiteral("CValue2")).asString();
        const QString op = rows.fieldByName(QStringLiteral("Operator")).asString().trimmed();
        const int dataType = int(rows.fieldByName(QStringLiteral("DataType")).asInteger());

        switch (dataType) {
        case 1:
            if (op == QStringLiteral("等于")) {
                result.where += f + QLatin1Char('=') + db::quoted(v1);
            } else if (op == QStringLiteral("不等于")) {
                result.where += f + QStringLiteral("<>") + db::quoted(v1);
            } else if (op == QStringLiteral("包含")) {
                result.where += f + QStringLiteral(" like ") + db::quoted(QLatin1Char('%') + v1 + QLatin1Char('%'));
            } else if (op == QStringLiteral("不包含")) {
                result.where += f + QStringLiteral(" Not like ") + db::quoted(QLatin1Char('%') + v1 + QLatin1Char('%'));
            } else if (op == QStringLiteral("左包含")) {
                result.where += f + QStringLiteral("  like ") + db::quoted(QLatin1Char('%') + v1);
            } else if (op == QStringLiteral("右包含")) {
                result.where += f + QStringLiteral("  like ") + db::quoted(v1 + QLatin1Char('%'));
            } else {
                // Leaves the switch before the shared explanation line below, which is meant for
                // the operators handled above.
                break;
            }
            result.explain += c + QLatin1Char(' ') + op + QLatin1Char(' ') + v;
            break;
        case 2:
            // The break inside ends only this loop; the one after it ends the switch. "大于等于" with
            // 10 on Quantity gives Quantity>=10.
            for (const Comparison& cmp : kNumberComparisons) {
                if (op == QString::fromUtf8(cmp.word)) {
                    result.where += f + QString::fromLatin1(cmp.sql) + numberOrQuoted(v1);
                    result.explain += c + QLatin1Char(' ') + op + QLatin1Char(' ') + v;
                    break;
                }
            }
            break;
        case 3:
            if (op == QStringLiteral("属于")) {
                // A range with one day only compares that day: never with an empty text.
                QStringList bounds;
                // DateDiff counts days from the field to the bound: a field three days after v1
                // gives -3, so <=0 means on or after v1, and >=0 below means on or before v2.
                // Counting whole days keeps every time of day on the last date inside the range.
                if (!v1.trimmed().isEmpty())
                    bounds << QStringLiteral("DateDiff(day,") + f + QLatin1Char(',') + db::quoted(v1) + QStringLiteral(")<=0");
                if (!v2.trimmed().isEmpty())
                    bounds << QStringLiteral("DateDiff(day,") + f + QLatin1Char(',') + db::quoted(v2) + QStringLiteral(")>=0");
                // With neither bound given, 1=1 fills the place after the conjunction already
                // written, which keeps the condition well formed.
                result.where += bounds.isEmpty() ? QStringLiteral("1=1 ") : bounds.join(QStringLiteral(" and ")) + QLatin1Char(' ');
                result.explain += QStringLiteral("时间段：") + v;
            } else if (op == QStringLiteral("等于")) {
                // A single day, joined to the next row by that row's own conjunction.
                result.where += QStringLiteral("DateDiff(day,") + f + QLatin1Char(',') + db::quoted(v1)
                    + QStringLiteral(")=0 ");
                result.explain += c + QStringLiteral(" 等于 ") + v;
            }
            break;
        case 4:
            // A prefix match whatever the operator says: "01" finds "01" itself and also "0102".
            result.where += f + QStringLiteral(" like ") + db::quoted(v1 + QLatin1Char('%'));
            result.explain += c + QStringLiteral(" 属于 ") + v;
            break;
        case 5:
        case 6:
            // Keys are text, so both kinds compare quoted: a bare 001 would
            // be the number 1 and miss the key "001".
            result.where += f + QLatin1Char('=') + db::quoted(v1);
            result.explain += c + QStringLiteral("：") + v;
            break;
        default:
            break;
        }
        // Closes the bracket opened at the top of the loop, whatever the switch has added.
        result.explain += QStringLiteral("】 ");
    }
    // Stored names and quoted values make one condition, never a statement.
    if (!result.where.trimmed().isEmpty() && !db::isOneReadingExpression(QStringLiteral("1=1") + result.where))
        throw db::Error(db::ErrorCode::BadArgument, QStringLiteral("查询条件不是一个只读的条件表达式！"));
    return result;
}

} // namespace common
