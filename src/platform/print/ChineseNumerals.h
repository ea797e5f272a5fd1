#pragma once
// Numbers in Chinese capital numerals, as printed documents write amounts:
// 1234.56 -> "壹仟贰佰叁拾肆元伍角陆分". Report templates reach it through the
// function ChangeToCh; the program through common::AmountInChinese.

#include <QString>

namespace print {

enum class NumeralMode {
    Money = 0,  // yuan, jiao and fen; whole amounts end in "元整"
    Plain = 1,  // a plain number with "点" for the decimal point
};

// The capital numerals of the value. Magnitudes of 10^15 and more and
// fractions finer than the shortest decimal text can show are outside its
// range; NaN and infinity give an empty text.
QString ChineseNumerals(NumeralMode mode, double value);

// The value as an amount of money.
inline QString AmountInChinese(double value) { return ChineseNumerals(NumeralMode::Money, value); }

} // namespace print
