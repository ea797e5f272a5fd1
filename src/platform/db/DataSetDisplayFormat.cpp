/*
 * Turns a double into display text, either in a general form or through a pattern. The pattern
 * path splits the format into prefix, digit pattern and suffix, rounds the absolute value, then
 * edits the digits as a string. The sign is added last, once it is known whether any nonzero digit
 * is left.
 */
#include "platform/db/DataSetDisplayFormat.h"

#include "platform/db/Decimals.h"

#include <algorithm>
#include <cmath>

namespace db {

bool isMaskFormat(const QString& format)
{
    return !format.isEmpty() && !format.contains(u'0') && !format.contains(u'#');
}

QString generalNumberText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Zero must leave before the logarithm below, which would be minus infinity and have no int
    // value.
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits, then as many decimals as they reach.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    // For 0.1+0.2 the magnitude is -1, so 15 decimals are written, 0.300000000000000, and the
    // zeros are cut below.
    const int decimals = std::clamp(14 - magnitude, 0, 340);
    QString text = QString::number(value, 'f', decimals);
    if (magnitude > 14) {
        // Digits past the fifteenth are noise: rounded away, as in 'g' form.
        const double scale = std::pow(10.0, magnitude - 14);
        // With 12345678901234567 the magnitude is 16 and the scale 100, which gives
        // 12345678901234600.
        text = QString::number(std::round(value / scale) * scale, 'f', 0);
    }
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString formatWithDisplayFormat(double value, const QString& format)
{
    if (format.isEmpty())
        return generalNumberText(value);
    if (isMaskFormat(format))
        return format;
    // prefix, the pattern of 0 # , . and suffix
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        // A comma or point before the first placeholder belongs to the prefix, so "No. 0.00" keeps
        // "No. " as literal text.
        if (c == u'0' || c == u'#' || ((c == u',' || c == u'.') && first >= 0)) {
            if (first < 0)
                first = i;
            last = i;
        } else if (first >= 0) {
            break;
        }
    }
    const QString prefix = format.left(first);
    const QString suffix = format.mid(last + 1);
    const QString pattern = format.mid(first, last - first + 1);
    const qsizetype dot = pattern.indexOf(u'.');
    const QString integerPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fractionPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool grouping = integerPart.contains(u',');
    const int minIntegerDigits = static_cast<int>(integerPart.count(u'0'));
    const int minDecimals = static_cast<int>(fractionPart.count(u'0'));
    const int maxDecimals = minDecimals + static_cast<int>(fractionPart.count(u'#'));

    // Rounded on the decimal value the double stands for, half away from
    // zero, as a decimal column stores it: 1.065 (a double a hair below it)
    // shows 1.07, the figure the server keeps.
    QString digits = QString::number(roundDecimal(std::fabs(value), maxDecimals), 'f', maxDecimals);
    // Optional decimals lose their trailing zeros, but required ones stay: under "0.0##", 1.5 goes
    // from "1.500" to "1.5".
    if (maxDecimals > minDecimals) {
        qsizetype end = digits.size();
        const qsizetype point = digits.indexOf(u'.');
        while (end > point + 1 + minDecimals && digits[end - 1] == u'0')
            --end;
        if (end == point + 1)
            --end;  // no decimals left: drop the point
        digits.truncate(end);
    }
    const qsizetype point = digits.indexOf(u'.');
    QString whole = point < 0 ? digits : digits.left(point);
    const QString decimals = point < 0 ? QString() : digits.mid(point);
    // Without a required integer digit, 0.5 under "#.00" shows as ".50"; a zero with no decimals
    // keeps its only digit.
    if (whole == QLatin1String("0") && minIntegerDigits == 0 && !decimals.isEmpty())
        whole.clear();
    while (whole.size() < minIntegerDigits)
        whole.prepend(u'0');
    if (grouping) {
        // Working from the right keeps the remaining positions valid: 1234567 becomes 1234,567 and
        // then 1,234,567.
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    }
    QString number = whole + decimals;
    // Tested on the rounded digits, so -0.001 under "0.00" shows 0.00 without a minus.
    const bool zero = std::none_of(number.begin(), number.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (value < 0 && !zero)
        number.prepend(u'-');
    return prefix + number + suffix;
}

} // namespace db
