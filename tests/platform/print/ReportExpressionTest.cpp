// Texts of text objects: fields, variables, arithmetic, sums and ChangeToCh.

#include "ReportFixture.h"
#include "platform/print/ReportDataSource.h"
#include "platform/print/ReportExpression.h"

#include <gtest/gtest.h>

using namespace print;

// One context serves all cases: the second of three rows, on page 2 of 5. Each case expands a text
// with an optional number format and compares the result.
TEST(ReportExpression, TextsOfTheCurrentRow)
{
    auto lines = report_test::goodsLines(3);   // amounts 10.25, 20.5, 30.75
    DataSetSource source(*lines);
    ReportVariables variables;
    variables.set(QStringLiteral("操作员"), QStringLiteral("'张三'"));
    variables.set(QStringLiteral("条件"), QStringLiteral("'日期: ' + '2026-03'"));
    variables.set(QStringLiteral("Rate"), QStringLiteral("2"));
    // Refers to itself. No case here uses it, so it must do no harm merely by being defined.
    variables.set(QStringLiteral("Loop"), QStringLiteral("Loop + 1"));
    ReportContext ctx;
    ctx.source = &source;
    ctx.variables = &variables;
    // Rows count from 0, so this is 商品2号 with quantity 2, amount 20.5 and date 2026-03-03, while
    // LINE# prints 2.
    ctx.row = 1;
    ctx.sumFirst = 0;
    // One past the last row summed: rows 0 to 2 give 10.25 + 20.5 + 30.75 = 61.5.
    ctx.sumEnd = 3;
    ctx.page = 2;
    ctx.totalPages = 5;
    ctx.title = QStringLiteral("出库单");

    struct Case { const char* text; const char* format; const char* expected; };
    // Names match in any letter case, and a division by zero gives an empty text. A doubled [[
    // stands for a literal bracket, a ] inside quotes does not end the expression, and a [ that is
    // never closed stays as written. Amount * Rate - 1 is 20.5 * 2 - 1 = 40.
    const Case cases[] = {
        {"[Goods]", "", "商品2号"},
        {"[goods] x[QUANTITY]", "", "商品2号 x2"},
        {"操作员：[操作员]", "", "操作员：张三"},
        {"[条件]", "", "日期: 2026-03"},
        {"[Quantity*Price]", "", "20.5"},
        {"[Amount * Rate - 1]", "", "40"},
        {"[(Quantity + 1) * -2]", "", "-6"},
        {"[Amount / 0]", "", ""},
        {"[Amount]", "0.00", "20.50"},
        {"[SUM(Amount)*100]", "#,##0.00", "6,150.00"},
        {"[SUM(Amount)]", "", "61.5"},
        {"[SUM(Quantity*Price)]", "", "61.5"},
        {"[ChangeToCh(SUM(Amount))]", "", "陆拾壹元伍角"},
        {"[changetoch(1234.56)]", "", "壹仟贰佰叁拾肆元伍角陆分"},
        {"[BillDate]", "", "2026-03-03"},
        {"[Goods + ' / ' + Quantity]", "", "商品2号 / 2"},
        {"[TITLE] 第[PAGE#]页共[TOTALPAGES]页 行[LINE#]", "", "出库单 第2页共5页 行2"},
        {"[[不是表达式] 与 [ 'a]b' ]", "", "[不是表达式] 与 a]b"},
        {"没有右括号 [Goods", "", "没有右括号 [Goods"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expandText(QString::fromUtf8(c.text), ctx, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.text;

    // Outside the data (no current row) fields read as null.
    ctx.row = -1;
    // The text around the field must remain, and the missing row must not raise an error.
    EXPECT_EQ(expandText(QStringLiteral("<[Goods]>"), ctx), QStringLiteral("<>"));
}

TEST(ReportExpression, MistakesAreReportedWithTheExpression)
{
    auto lines = report_test::goodsLines(1);
    DataSetSource source(*lines);
    ReportVariables variables;
    variables.set(QStringLiteral("Loop"), QStringLiteral("Loop + 1"));
    ReportContext ctx;
    ctx.source = &source;
    ctx.variables = &variables;
    ctx.row = 0;
    // In order: an unknown field, a missing operand, an unclosed parenthesis, an unknown function,
    // a variable that refers to itself and an unknown operator. The self-reference has to end in
    // an error and not in endless recursion.
    for (const char* text : {"[NoSuchField]", "[Amount +]", "[Amount * (2]", "[Avg(Amount)]", "[Loop]", "[Amount @ 2]"}) {
        try {
            expandText(QString::fromUtf8(text), ctx);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << text << " was accepted";
        } catch (const ReportError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}
