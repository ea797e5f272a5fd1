// Amounts in Chinese capitals (money mode) and plain numbers.

#include "common/AmountInChinese.h"
#include "platform/print/ChineseNumerals.h"

#include <gtest/gtest.h>
#include <limits>

using print::ChineseNumerals;
using print::NumeralMode;

TEST(ChineseNumerals, MoneyAmounts)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        // the worked examples
        {1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {0.5, "伍角"},
        {100, "壹佰元整"},
        {10.05, "拾元零伍分"},
        {10000, "壹万元整"},
        {11000, "壹万壹仟元整"},
        {100001000, "壹亿零壹仟元整"},
        {-3, "负叁元整"},
        // zeros inside a group of four
        {0, "零元整"},
        {1001, "壹仟零壹元整"},
        {1010, "壹仟零壹拾元整"},
        {1100, "壹仟壹佰元整"},
        {105, "壹佰零伍元整"},
        {0.05, "伍分"},
        {1.5, "壹元伍角"},
        {20.3, "贰拾元叁角"},
        // groups after 万 and 亿: a group of exactly 1000 gets no 零, a smaller one does
        {101000, "拾万壹仟元整"},
        {100500, "拾万零伍佰元整"},
        {110000, "拾壹万元整"},
        {100000000, "壹亿元整"},
        {110001000, "壹亿壹仟万壹仟元整"},
        {100050000, "壹亿零伍万元整"},
        {100000005, "壹亿零伍元整"},
        {1234567890.12, "拾贰亿叁仟肆佰伍拾陆万柒仟捌佰玖拾元壹角贰分"},
        // more than two decimals are first brought to two, rounding the
        // decimal digits as written (the nearest double to 2.345 lies below it)
        {2.345, "贰元叁角伍分"},
        {1.005, "壹元零壹分"},
        {2.344, "贰元叁角肆分"},
        {9.995, "拾元整"},
        {0.999, "壹元整"},
        {-0.5, "负伍角"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::AmountInChinese(c.value), QString::fromUtf8(c.text)) << "value " << c.value;
}

TEST(ChineseNumerals, PlainNumbers)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {12, "拾贰"},
        {3.14, "叁点壹肆"},
        {0.5, "零点伍"},
        {2.345, "贰点叁肆伍"},
        {-20000, "负贰万"},
        {7.0, "柒"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChineseNumerals(NumeralMode::Plain, c.value), QString::fromUtf8(c.text)) << "value " << c.value;
}

TEST(ChineseNumerals, ValuesOutsideTheRangeGiveNoText)
{
    EXPECT_EQ(ChineseNumerals(NumeralMode::Money, std::numeric_limits<double>::quiet_NaN()), QString());
    EXPECT_EQ(ChineseNumerals(NumeralMode::Money, std::numeric_limits<double>::infinity()), QString());
}
