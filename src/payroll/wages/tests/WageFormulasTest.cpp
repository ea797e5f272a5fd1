// Wage items and their formulas on a real account: the names and ids of new
// items, the two forms of a formula through the account's GZChange words,
// the start test, the calculation order, the columns an item adds and
// drops with its refusals, and the evaluation of lines in CALCID order, with
// 如果…否则, division by zero and the set-wise evaluation agreeing with the
// line-by-line one.
#include "payroll/wages/tests/WagesFixture.h"

#include "payroll/wages/WageFormulas.h"
#include "platform/db/Connection.h"

#include <gtest/gtest.h>

using namespace wages;
using wages_test::WagesFixture;

namespace {

// Each test works on a real account, reached through c(), and prepares it with addItem and
// wageDocument before calling the wage functions. The two helpers query the account at every call,
// so their answers follow the items and columns present at that moment.
struct WageFormulasTest : WagesFixture {
    // Pairs each item's column with its display name and hands the pairs to formulaWords, which
    // joins them with the account's own words. The result is a snapshot: call it after the last
    // addItem, or the new names will not be rewritten.
    FormulaWords itemWords()
    {
        FormulaWords items;
        for (const WageItem& item : allItems(c()))
            items.emplace_back(item.field, item.name);
        return formulaWords(c(), items);
    }
    // Looks the column up in the database's catalogue, so it sees the real table and not the item
    // list. Both names are pasted into the statement as they are, so pass plain names without
    // quotes.
    bool hasColumn(const QString& table, const QString& column)
    {
        return number(QStringLiteral("Select Count(*) From dbo.syscolumns Where id=object_id(N'[dbo].[%1]') And [name]='%2'")
                          .arg(table, column))
               > 0;
    }
};

} // namespace

TEST(WageItemNames, NewColumnNamesFollowTheHighestUserNumber)
{
    // The number after User counts as a number, not as text: User9 sorts after User10 as text, yet
    // the third row gives User11. Gaps are not filled, so User1, User2 and User9 give User10, not
    // User3. In the last row no name is User followed by digits alone, and numbering starts at 1.
    const struct {
        QStringList names;
        const char* next;
    } cases[] = {
        {{"TimeWage", "Payamt"}, "User1"},
        {{"User1", "User9", "User2"}, "User10"},
        {{"User1", "User2", "User3", "User4", "User5", "User6", "User7", "User8", "User9", "User10"}, "User11"},
        {{"User3x", "UserA", "User 4"}, "User1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextUserColumnName(c.names), QString::fromLatin1(c.next)) << c.names.join(',').toStdString();
}

TEST_F(WageFormulasTest, NewIdsStartAtOneHundred)
{
    EXPECT_EQ(nextWageItemId(c()), 100) << "the starting items' ids are all below 100";
    addItem(120, QStringLiteral("User1"), QStringLiteral("奖金"), 0);
    // One above the highest id, 120; the unused ids 100 to 119 are passed over.
    EXPECT_EQ(nextWageItemId(c()), 121);
}

TEST_F(WageFormulasTest, FormulasRewriteBothWaysWithTheAccountsWordsElseBeforeThen)
{
    addItem(100, QStringLiteral("User1"), QStringLiteral("奖金"), 0);
    addItem(101, QStringLiteral("User2"), QStringLiteral("补贴"), 0);
    // Taken after both items exist, as the formula below uses both names.
    const FormulaWords words = itemWords();
    // 否则 contains 则, so the word for ELSE has to be replaced before the word for THEN; the other
    // way round, 否则 would turn into 否 followed by THEN.
    const QString display = QStringLiteral("补贴=如果 奖金>100 并且 计时工资>0 则 奖金*2 否则 0 结束");
    const QString stored = rewriteFormula(false, display, words);
    EXPECT_EQ(stored, QStringLiteral("User2= CASE WHEN  User1>100  AND  TimeWage>0  THEN  User1*2  ELSE  0  END "));
    // The stored keywords carry their own blanks, which leaves double spaces after the rewriting;
    // simplified() reduces them so that the words alone are compared.
    EXPECT_EQ(rewriteFormula(true, stored, words).simplified(), QStringLiteral("补贴=如果 奖金>100 并且 计时工资>0 则 奖金*2 否则 0 结束"));
    EXPECT_EQ(formulaStartRefusal(stored, QStringLiteral("User2")), QString());
    testFormula(c(), stored);   // runs on the scratch table
}

TEST_F(WageFormulasTest, AFormulaMustStartWithItsOwnColumnAndBeOneExpression)
{
    addItem(100, QStringLiteral("User1"), QStringLiteral("奖金"), 0);
    const QString refusal = QStringLiteral("公式错误：请以 User1= 开始");
    EXPECT_EQ(formulaStartRefusal(QStringLiteral("TimeWage=1"), QStringLiteral("User1")), refusal) << "another item's column";
    EXPECT_EQ(formulaStartRefusal(QStringLiteral("TimeWage*2"), QStringLiteral("User1")), refusal) << "no '='";
    EXPECT_EQ(formulaStartRefusal(QString(), QStringLiteral("User1")), QString()) << "empty passes";
    // This text begins with User1=, so the start test alone would let it pass; it is testFormula
    // that has to throw.
    EXPECT_THROW(testFormula(c(), QStringLiteral("User1=TimeWage from TextGX; Delete From GZWageItem; select 1")), db::Error);
    EXPECT_THROW(testFormula(c(), QStringLiteral("User1=Nosuch*2")), db::Error) << "the database rejects it";
    // The count includes the item added above, so 8 shows that every row of the table is still
    // there.
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From GZWageItem")), 8) << "a second statement never runs";
}

TEST_F(WageFormulasTest, CalcOrderIsOneAboveTheHighestItemUsed)
{
    addItem(100, QStringLiteral("User1"), QStringLiteral("甲"), 0);
    addItem(101, QStringLiteral("User2"), QStringLiteral("乙"), 0, QStringLiteral("User2=User1*2"), 3);
    addItem(110, QStringLiteral("User10"), QStringLiteral("丙"), 0);
    // The order is the highest one among the items found in the formula, plus one. User2 has order
    // 3, so User2+1 gets 4; User1 and TimeWage are typed, at order 0, and give 1. Matching
    // substrings can raise an order above what is needed but cannot lower it, so an item still
    // comes after those it uses.
    const struct {
        const char* formula;
        int current;
        int order;
    } cases[] = {
        {"User3=User1+TimeWage", 0, 1},     // typed items only
        {"User3=User2+1", 0, 4},            // an item of order 3
        {"User3=100", 5, 5},                // a constant keeps its order
        {"User3=User10", 0, 1},             // User1 counts too: substrings are matched
    };
    for (const auto& k : cases)
        EXPECT_EQ(calcOrder(c(), QString::fromLatin1(k.formula), 102, k.current), k.order) << k.formula;
}

TEST_F(WageFormulasTest, DeletingAnItemRefusesOrDropsItsColumns)
{
    addItem(100, QStringLiteral("User1"), QStringLiteral("甲"), 0);
    addItem(101, QStringLiteral("User2"), QStringLiteral("乙"), 0);
    addItem(110, QStringLiteral("User10"), QStringLiteral("丙"), 0);
    addItem(111, QStringLiteral("User11"), QStringLiteral("丁"), 0, QStringLiteral("User11=User10*2"), 1);
    wageDocument(QStringLiteral("GZ1"), {{"E1", 0, 0, 0, 0}});
    // A value in a wage line is what makes item 101 count as used; the line was made without one.
    account.exec(QStringLiteral("Update GZWageOrderDetail Set User2=5"));
    // Reads the items afresh at each call; an id that is not there gives a default WageItem.
    const auto item = [&](int id) {
        for (const WageItem& i : allItems(c()))
            if (i.id == id)
                return i;
        return WageItem{};
    };
    // Item 111's own formula contains User11, yet it may be deleted: an item's own formula does
    // not count against it. Item 100 is refused although no formula really uses it, because User1
    // is found within User10.
    const struct {
        int id;
        const char* refusal;
    } cases[] = {
        {1, "固定工资项目,不能删除"},
        {101, "该工资项目已经引用,不能删除"},
        {110, "该工资项目已经被(丁)公式引用,不能删除"},
        {100, "该工资项目已经被(丁)公式引用,不能删除"},   // User1 inside User10 and User11
        {111, ""},
    };
    for (const auto& k : cases)
        EXPECT_EQ(itemDeleteRefusal(c(), item(k.id)), QString::fromUtf8(k.refusal)) << k.id;

    ASSERT_TRUE(hasColumn(QStringLiteral("GZWageOrderDetail"), QStringLiteral("User11")));
    // Dropping the columns and deleting the item's row belong to one transaction, so that neither
    // can stay without the other.
    c().beginTrans();
    deleteItem(c(), item(111));
    c().commitTrans();
    EXPECT_FALSE(hasColumn(QStringLiteral("GZWageOrderDetail"), QStringLiteral("User11")));
    EXPECT_FALSE(hasColumn(QStringLiteral("TextGX"), QStringLiteral("User11")));
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From GZWageItem Where WageItemId=111")), 0);
    EXPECT_EQ(number(QStringLiteral("Select User2 From GZWageOrderDetail")), 5) << "the other columns keep their values";

    // SQL Server rolls back added columns like any other change, so an item whose save fails
    // leaves no column behind.
    c().beginTrans();
    addItemColumn(c(), QStringLiteral("User12"));
    c().rollbackTrans();
    EXPECT_FALSE(hasColumn(QStringLiteral("GZWageOrderDetail"), QStringLiteral("User12"))) << "the column goes with the transaction";
}

TEST_F(WageFormulasTest, LinesEvaluateInCalcOrderWithConditionsAndSums)
{
    // A typed adding, B typed deducting, C = 2×A adding, D = 如果 C>150 则 C-A 否则 0 结束 (order 2) adding.
    addItem(100, QStringLiteral("User1"), QStringLiteral("甲"), 0);
    addItem(101, QStringLiteral("User2"), QStringLiteral("乙"), 1);
    addItem(102, QStringLiteral("User3"), QStringLiteral("丙"), 0, QStringLiteral("User3=User1*2"), 1);
    addItem(103, QStringLiteral("User4"), QStringLiteral("丁"), 0,
            QStringLiteral("User4= CASE WHEN  User3>150  THEN  User3-User1  ELSE  0  END "), 2);
    const std::vector<WageItem> order = evaluationOrder(c());
    // A line's values stand in the order of these columns: lines[i][j] is line i's value for
    // columns[j]. The three totals at the end are filled by the evaluation.
    WageFigures figures{.columns = {"User1", "User2", "User3", "User4", "TimeWage", "Payamt", "Minusamt", "Truepayamt"}};
    figures.lines = {{100, 30, 0, 0, 0, 0, 0, 0}, {50, 0, 0, 0, 10, 0, 0, 0}};
    evaluateLine(c(), order, figures, 0);
    EXPECT_EQ(figures.lines[0], (std::vector<double>{100, 30, 200, 100, 0, 400, 30, 370}))
        << "C 200, D sees the new C; gross 100+200+100, deductions 30";

    WageFigures all = figures;
    evaluateLines(c(), order, all);
    WageFigures oneByOne = figures;
    for (std::size_t line = 0; line < oneByOne.lines.size(); ++line)
        evaluateLine(c(), order, oneByOne, line);
    EXPECT_EQ(all.lines, oneByOne.lines) << "the set-wise evaluation gives the line-by-line figures";
    // User3 is 50*2 = 100, not above 150, so User4 is 0. The gross is 50+100+10 = 160, the typed
    // TimeWage included.
    EXPECT_EQ(all.lines[1], (std::vector<double>{50, 0, 100, 0, 10, 160, 0, 160})) << "the else branch";
    EXPECT_EQ(number(QStringLiteral("Select Count(*) From TextGX")), 0) << "no scratch row stays";
}

TEST_F(WageFormulasTest, DivisionByZeroStopsTheLineAtItsItem)
{
    addItem(100, QStringLiteral("User1"), QStringLiteral("甲"), 0);
    addItem(101, QStringLiteral("User2"), QStringLiteral("乙"), 0);
    addItem(102, QStringLiteral("User3"), QStringLiteral("丙"), 0, QStringLiteral("User3=User1*2"), 1);
    addItem(103, QStringLiteral("User4"), QStringLiteral("丁"), 0, QStringLiteral("User4=User1/User2"), 2);
    // With no row in the table nothing is divided, so the test of a formula finds wrong names and
    // syntax but not a zero divisor, which shows up first with a line's real values.
    testFormula(c(), QStringLiteral("User4=User1/User2"));   // passes on the empty scratch table
    const std::vector<WageItem> order = evaluationOrder(c());
    WageFigures figures{.columns = {"User1", "User2", "User3", "User4", "Payamt", "Minusamt", "Truepayamt"}};
    // The second line has 0 in User2 and an old 7 in User4, so a value left alone can be told from
    // one reset to 0.
    figures.lines = {{10, 5, 0, 0, 0, 0, 0}, {10, 0, 0, 7, 0, 0, 0}, {4, 2, 0, 0, 0, 0, 0}};
    // The figures are changed in place, so what was calculated before the exception stays with the
    // caller.
    EXPECT_THROW(evaluateLines(c(), order, figures), db::Error);
    EXPECT_EQ(figures.lines[0][2], 20);
    EXPECT_EQ(figures.lines[0][3], 2);
    // 10+5+20+2 = 37: all four items add.
    EXPECT_EQ(figures.lines[0][4], 37) << "the lines before the failing one are whole";
    EXPECT_EQ(figures.lines[1][2], 20) << "the failing line keeps the item before the failing one";
    EXPECT_EQ(figures.lines[1][3], 7) << "and the failing item's old value";
}
