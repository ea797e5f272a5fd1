/*
 * Spells a number in capital numerals by working on its decimal text rather than on the double.
 * ChineseNumerals takes off the sign, splits the text at the point, rounds money to two decimals
 * and joins the parts. The whole part goes through plainWhole and wholeText, which call each other
 * to split it at 亿 and 万 until groups of at most four digits reach four(). Zeros inside a group
 * are placed by four(), zeros between groups by wholeText.
 */
#include "platform/print/ChineseNumerals.h"

#include <QLocale>
#include <cmath>

namespace print {

namespace {

const QString kDigits[] = {
    QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"), QStringLiteral("肆"),
    QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"), QStringLiteral("捌"), QStringLiteral("玖"),
};
const QString kZero = kDigits[0];
const QString kTen = QStringLiteral("拾");
const QString kHundred = QStringLiteral("佰");
const QString kThousand = QStringLiteral("仟");
const QString kTenThousand = QStringLiteral("万");
const QString kHundredMillion = QStringLiteral("亿");

// Expects a decimal digit: digitValue() is -1 for other characters, which would index outside the
// table.
QString digit(QChar c)
{
    return kDigits[c.digitValue()];
}

QString plainWhole(const QString& digits);

// A group of at most four digits.
QString four(const QString& group)
{
    // A run of inner zeros is read as one 零 and trailing zeros are silent: 1005 gives 壹仟零伍, 1050
    // gives 壹仟零伍拾, 1500 gives 壹仟伍佰. A group from 10 to 19 starts with a bare 拾, so 12 gives 拾贰 but
    // 112 gives 壹佰壹拾贰.
    const QString d = group.rightJustified(4, QLatin1Char('0'));
    const bool z1 = d[0] == QLatin1Char('0'), z2 = d[1] == QLatin1Char('0');
    const bool z3 = d[2] == QLatin1Char('0'), z4 = d[3] == QLatin1Char('0');
    const QString thousands = z1 ? QString() : digit(d[0]) + kThousand;
    QString hundreds = !z2 ? digit(d[1]) + kHundred : (!z1 ? kZero : QString());
    QString tens;
    if (!z3)
        tens = (z1 && z2 && d[2] == QLatin1Char('1')) ? kTen : digit(d[2]) + kTen;
    else if (!z2)
        tens = kZero;
    QString units = z4 ? QString() : digit(d[3]);
    if (z2 && z3 && z4)
        hundreds.clear();
    if ((z2 && z3 && z4) || (z3 && z4))
        tens.clear();
    return thousands + hundreds + tens + units;
}

// The whole-number text of a string of decimal digits without leading zeros
// (or "0").
QString wholeText(const QString& i)
{
    if (i == QLatin1String("0"))
        return kZero;
    // The part above 亿 may itself exceed four digits, so it recurses: 10^12 gives 壹万亿. A 零 bridges
    // a gap once: 100005000 takes it from g and gives 壹亿零伍仟, while 100000050 takes it from t and
    // gives 壹亿零伍拾.
    if (i.size() > 8) {
        const QString h = i.left(i.size() - 8);
        const int m = i.mid(i.size() - 8, 4).toInt();
        const int l = i.right(4).toInt();
        QString g;
        if (m != 0)
            g = (m < 1000 ? kZero : QString()) + plainWhole(QString::number(m)) + kTenThousand;
        else if (l >= 1000)
            g = kZero;
        QString t;
        if (l != 0)
            t = (l < 1000 ? kZero : QString()) + plainWhole(QString::number(l));
        return plainWhole(h) + kHundredMillion + g + t;
    }
    if (i.size() > 4) {
        const QString h = i.left(i.size() - 4);
        const int l = i.right(4).toInt();
        QString t;
        // A lower group under 1000 has a leading zero that must be read: 10500 gives 壹万零伍佰, 15000
        // gives 壹万伍仟.
        if (l != 0)
            t = (l < 1000 ? kZero : QString()) + plainWhole(QString::number(l));
        return plainWhole(h) + kTenThousand + t;
    }
    return four(i);
}

QString plainWhole(const QString& digits)
{
    // wholeText chooses its split by the number of digits, so leading zeros would send a small
    // number down the wrong branch. One digit is kept so that zero stays "0".
    QString trimmed = digits;
    while (trimmed.size() > 1 && trimmed.startsWith(QLatin1Char('0')))
        trimmed.remove(0, 1);
    return wholeText(trimmed);
}

bool allZeros(const QString& s)
{
    for (QChar c : s)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Rounds a decimal text to two decimals, half away from zero, on its digits
// as written: "2.345" gives "2.35" although the double nearest to 2.345 lies
// just below it.
QString roundToCents(const QString& s)
{
    // Needs at least three decimals, which the caller checks. "9.995" gives the digits 999; the
    // carry turns them to 000 and puts a 1 in front, giving "10.00".
    const int point = s.indexOf(QLatin1Char('.'));
    QString digits = s.left(point) + s.mid(point + 1, 2);
    const bool up = s[point + 3].digitValue() >= 5;
    if (up) {
        int i = digits.size() - 1;
        while (i >= 0 && digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
            --i;
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits[i].unicode() + 1);
    }
    return digits.left(digits.size() - 2) + QLatin1Char('.') + digits.right(2);
}

} // namespace

QString ChineseNumerals(NumeralMode mode, double value)
{
    if (!std::isfinite(value))
        return {};
    const bool money = mode == NumeralMode::Money;
    QString sign;
    if (value < 0) {
        sign = QStringLiteral("负");
        value = -value;
    }

    // The shortest decimal text, never with an exponent.
    QString s = QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
    int point = s.indexOf(QLatin1Char('.'));
    // Only money is rounded; a plain 2.345 keeps its three decimals. The point is looked up again
    // because a carry can add a digit before it.
    if (point >= 0 && money && s.size() - point - 1 > 2) {
        s = roundToCents(s);
        point = s.indexOf(QLatin1Char('.'));
    }
    QString i = s, f;
    if (point >= 0) {
        i = s.left(point);
        f = s.mid(point + 1);
        // Also catches fractions that rounding emptied: 1.999 has become "2.00" and ends in 元整.
        if (allZeros(f))
            f.clear();
    }

    const QString c = plainWhole(i);

    QString d;
    if (!f.isEmpty()) {
        if (money) {
            // A single decimal is tenths, so "5" becomes "50" and reads as 伍角. A zero jiao is
            // spoken only after a whole part: 1.05 gives 壹元零伍分, 0.05 just 伍分.
            f = f.leftJustified(2, QLatin1Char('0'));
            QString jiao;
            if (f[0] != QLatin1Char('0'))
                jiao = digit(f[0]) + QStringLiteral("角");
            else if (c != kZero)
                jiao = kZero;
            const QString fen = f[1] != QLatin1Char('0') ? digit(f[1]) + QStringLiteral("分") : QString();
            d = jiao + fen;
        } else {
            for (QChar ch : f)
                d += digit(ch);
        }
    }

    if (money) {
        if (f.isEmpty())
            return sign + c + QStringLiteral("元整");
        return c == kZero ? sign + d : sign + c + QStringLiteral("元") + d;
    }
    return f.isEmpty() ? sign + c : sign + c + QStringLiteral("点") + d;
}

} // namespace print
