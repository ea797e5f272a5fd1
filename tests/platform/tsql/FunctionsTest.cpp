// The functions and the collation registered on a handle, with SQL Server's
// results, called through translated T-SQL.

#include "TsqlFixture.h"

#include "platform/db/tsql/LikePattern.h"

#include <gtest/gtest.h>

using namespace tsqltest;

namespace {

// Runs T-SQL expressions and queries through the fixture and compares the rows, read back as one
// string, with the text SQL Server would give. In that string columns are parted by | and a null
// reads NULL. Most tests pass a table of select lists to one helper, which runs them all on a
// single fixture; the collation tests first fill a table of their own, and one pattern test calls
// the LIKE matcher directly. The fixture's clock stands at 2024-03-15 10:30:05, and the results
// expected of GetDate() depend on it.
struct Expr {
    const char* tsql;     // a select list
    const char* expected;
};

// A db::Error is caught for each case, so a refused expression is reported with its own text and
// the cases after it still run. One entry may hold several expressions; its expected text then has
// as many parts between bars.
void expectAll(const std::vector<Expr>& cases)
{
    TsqlFixture fx;
    for (const Expr& c : cases) {
        try {
            // Converted to std::string so that a mismatch is printed as readable text.
            EXPECT_EQ(fx.rows(QStringLiteral("select ") + QString::fromUtf8(c.tsql)).toStdString(), std::string(c.expected))
                << c.tsql;
        } catch (const db::Error& e) {
            ADD_FAILURE() << c.tsql << ": " << e.message().toStdString();
        }
    }
}

// What counts is the number of unit boundaries between the two moments, not the time elapsed: one
// second across midnight is 1 day, while 00:00:00 to 23:59:59 of the same day is 0. A second date
// before the first gives a negative count, and a null date gives null.
TEST(Functions, DateDiffCountsBoundariesCrossed)
{
    // Weeks turn on Sunday whatever the date. Of the longer spans, 2023-12-31 to 2024-03-01 is
    // 1+31+29 = 61 days, and 23:00 on 28 February to 01:00 on 1 March 2024 is 1+24+1 = 26 hours,
    // the leap day included. 2100 has no leap day, so 28 February to 1 March is 1.
    expectAll({
        {"DateDiff(day,'2024-03-14 23:59:59','2024-03-15 00:00:00')", "1"},
        {"DateDiff(day,'2024-03-15 00:00:00','2024-03-15 23:59:59')", "0"},
        {"DateDiff(dd,'2024-03-15','2024-03-14')", "-1"},
        {"DateDiff(d,'2024-02-28','2024-03-01')", "2"},
        {"DateDiff(month,'2024-01-31','2024-02-01')", "1"},
        {"DateDiff(year,'2023-12-31 23:59','2024-01-01')", "1"},
        {"DateDiff(week,'2024-03-16','2024-03-17')", "1"}, // Saturday to Sunday
        {"DateDiff(week,'2024-03-17','2024-03-23')", "0"},
        {"DateDiff(hour,'2024-03-15 10:59','2024-03-15 11:00')", "1"},
        {"DateDiff(minute,'2024-03-15 10:00:59','2024-03-15 10:01:00')", "1"},
        {"DateDiff(second,'2024-03-15','2024-03-15 00:00:01.5')", "1"},
        {"DateDiff(quarter,'2024-03-31','2024-04-01')", "1"},
        {"DateDiff(day,Null,'2024-03-01')", "NULL"},
        {"DateDiff(day,'20240301','2024/3/2')", "1"},
        // the stored forms across leap days, months and years
        {"DateDiff(day,'2023-12-31','2024-03-01 08:00:00'), DateDiff(day,'2100-02-28','2100-03-01')", "61|1"},
        {"DateDiff(month,'2023-11-30 23:59:59','2024-02-01'), DateDiff(quarter,'2023-12-31','2024-01-01')", "3|1"},
        {"DateDiff(hour,'2024-02-28 23:00:00','2024-03-01 01:00:00.500'), DateDiff(year,'2024-12-31','2023-01-01')", "26|-1"},
        {"DateDiff(minute,'2024-03-15 23:59:00','2024-03-16 00:01:00'), DateDiff(second,'1999-12-31 23:59:59','2000-01-01')", "2|1"},
    });
}

// Adding months or years keeps the day where it exists and otherwise falls back to the last day of
// the month: 31 January plus a month is 29 February 2024, and 29 February plus a year is 28
// February 2025. A result at midnight is written without its time.
TEST(Functions, DatesAddPartsAndNormalise)
{
    // Sunday is weekday 1 and begins a new week: 2024 starts on a Monday, so Sunday 7 January is
    // already in week 2. The day of the year for 1 March 2024 is 31+29+1 = 61.
    expectAll({
        {"DateAdd(month,1,'2024-01-31')", "2024-02-29"},
        {"DateAdd(day,-1,'2024-03-01')", "2024-02-29"},
        {"DateAdd(hour,36,'2024-03-15')", "2024-03-16 12:00:00"},
        {"DateAdd(yy,1,'2024-02-29 08:00:00')", "2025-02-28 08:00:00"},
        {"DatePart(weekday,'2024-03-17'), DatePart(week,'2024-01-07'), DatePart(dy,'2024-03-01')", "1|2|61"},
        {"DateName(month,'2024-03-01'), DateName(dw,'2024-03-15')", "March|Friday"},
        {"Year('2024-03-15'), Month('2024-03-15 10:00'), Day('2024-03-15')", "2024|3|15"},
        {"Cast('2024/3/5' as datetime), Convert(DateTime,'2024-03-05 07:08:09')", "2024-03-05|2024-03-05 07:08:09"},
        {"GetDate()", "2024-03-15 10:30:05"},
        {"IsDate('2024-02-30'), IsDate('2024-02-29')", "0|1"},
    });
}

// The style shapes the text first and the length then cuts it, which is how style 120 in
// varchar(10) leaves the date alone. Char pads with blanks up to its length, and the appended bar
// makes them visible.
TEST(Functions, ConvertFollowsTargetTypeAndStyle)
{
    // A datetime holds steps of 1/300 second: .045 is 13.5 steps, rounded to 14, which reads .047.
    // Numeric rounds by the decimal digits as written, so 2.675 gives 2.68 although the nearest
    // double lies below it. A cast to int cuts towards zero, -12.9 to -12.
    expectAll({
        {"Convert(varchar(10),'2024-03-15 10:30:05',120)", "2024-03-15"},
        {"Convert(varchar(20),Cast('2024-03-15 10:30:05' as datetime),120)", "2024-03-15 10:30:05"},
        {"Convert(varchar(8),GetDate(),112), Convert(varchar(8),GetDate(),108)", "20240315|10:30:05"},
        {"Convert(varchar(10),GetDate(),111), Convert(varchar(10),GetDate(),23)", "2024/03/15|2024-03-15"},
        {"Convert(Char(4),'ab')+'|'", "ab  |"},
        {"Convert(varchar(3),'abcdef')", "abc"},
        {"Convert(varchar(23),Cast('2024-02-29 07:08:09.045' as datetime),121), Convert(Char(12),Cast('2024-02-29' as datetime),23)+'|'",
         "2024-02-29 07:08:09.047|2024-02-29  |"},
        {"Convert(varchar(19),Cast('2024-02-29' as datetime),120), Convert(varchar(10),Cast('2024-02-29 23:59:59' as datetime),120)",
         "2024-02-29 00:00:00|2024-02-29"},
        {"Convert(varchar(10),12.5), Convert(varchar,7)", "12.5|7"},
        {"Convert(int,'12'), Convert(int,12.9), Cast(-12.9 as int)", "12|12|-12"},
        {"Convert(numeric(18,2),2.675), Convert(numeric(18,0),2.5), Cast('1.005' as decimal(18,2))", "2.68|3|1.01"},
        {"Cast(1 as bit), Cast(5 as bit), Cast('false' as bit)", "1|1|0"},
        {"Cast(Null as int)", "NULL"},
    });
}

// These must raise an error and not yield a value; SQLite's own cast, for one, turns 'abc' into 0
// without complaint. In the last case the number makes the plus an addition, so 'a' would have to
// be read as a number.
TEST(Functions, ConvertRefusesWhatTheServerRefuses)
{
    TsqlFixture fx;
    EXPECT_THROW(fx.rows(QStringLiteral("select Convert(int,'abc')")), db::Error);
    EXPECT_THROW(fx.rows(QStringLiteral("select Cast('2024-13-01' as datetime)")), db::Error);
    EXPECT_THROW(fx.rows(QStringLiteral("select DateDiff(day,'2023-02-29','2023-03-01')")), db::Error);
    EXPECT_THROW(fx.rows(QStringLiteral("select 'a'+1")), db::Error);
}

// Len leaves trailing blanks out of the count, and searching and replacing ignore case. Where an
// expected text seems to have one bar too many, the bar was appended by the expression to show the
// blanks before it.
TEST(Functions, TextFunctions)
{
    // A start before the text still uses up length: SubString('abcdef',-1,4) covers positions -1
    // to 2, of which only 1 and 2 exist, hence ab. A start past the end gives an empty text, while
    // a negative count in Replicate gives null.
    expectAll({
        {"Len('ab  '), Len(''), Len(Null)", "2|0|NULL"},
        {"Left('abcdef',2), Right('abcdef',2), Right('ab',5)", "ab|ef|ab"},
        {"SubString('abcdef',2,3), SubString('abcdef',-1,4), SubString('abc',5,1)", "bcd|ab|"},
        {"CharIndex('C','abcabc'), CharIndex('c','abcabc',4), CharIndex('z','abc')", "3|6|0"},
        {"Replace('aAa','a','b'), Replicate('-',3), Replicate('x',-1)", "bbb|---|NULL"},
        {"Upper('straße'), Lower('ÄB')", "STRASSE|äb"},
        {"Stuff('abcdef',2,3,'XY'), Space(2)+'|', LTrim('  a '), RTrim(' a  ')+'|'", "aXYef|  ||a | a|"},
        {"PatIndex('%[0-9]%','ab3d'), PatIndex('ab%','abc'), PatIndex('%z%','abc')", "3|1|0"},
        {"Str(3.14159,6,2)", "  3.14"},
        {"IsNull(Null,'x'), Coalesce(Null,Null,2), NullIf(1,1)", "x|2|NULL"},
    });
}

// The answer is 1 or 0 even for null. Surrounding blanks, an exponent, a currency sign and a lone
// point all pass; an empty text and a second decimal point do not.
TEST(Functions, IsNumericAsTheServerJudges)
{
    expectAll({
        {"IsNumeric('12'), IsNumeric(' -1.5 '), IsNumeric('1e5'), IsNumeric('$12')", "1|1|1|1"},
        {"IsNumeric('abc'), IsNumeric(''), IsNumeric(Null), IsNumeric('1.2.3')", "0|0|0|0"},
        {"IsNumeric(12), IsNumeric('.')", "1|1"},
    });
}

// Halves round away from zero, so -2.5 gives -3, and a negative digit count rounds left of the
// point. A third argument other than 0 cuts off instead of rounding. Two whole operands divide to
// a whole number, 7/2 = 3.
TEST(Functions, NumbersRoundAndStayWholeWhereTheServerKeepsThem)
{
    // The double nearest to 0.29 lies slightly below it, and times 100 it comes to just under 29;
    // plain truncation would then return 0.28.
    expectAll({
        {"Round(2.675,2), Round(-2.5,0), Round(1234,-2), Round(2.679,2,1)", "2.68|-3|1200|2.67"},
        {"Ceiling(1.2), Floor(-1.2), Sign(-3), Power(2,10), Sqrt(16)", "2|-2|-1|1024|4"},
        {"Abs(-2.5), 7/2, 7.0/2", "2.5|3|3.5"},
        // large values round at the digit asked for; cutting off keeps a last digit the double lies just below
        {"Round(1234567890.123,2), Round(-98765432.1049,2), Round(0.29,2,1), Round(-0.29,2,1)", "1234567890.12|-98765432.1|0.29|-0.29"},
    });
}

// The operands are parameters, so the statement alone does not tell whether the plus joins or
// adds; the types of the bound values do.
TEST(Functions, PlusDecidedAtRunTime)
{
    TsqlFixture fx;
    const QMap<QString, db::Value> texts{{QStringLiteral("a"), db::Value("1")}, {QStringLiteral("b"), db::Value("2")}};
    EXPECT_EQ(fx.rows(QStringLiteral("select :a+:b"), texts), QStringLiteral("12")); // two texts concatenate
    const QMap<QString, db::Value> mixed{{QStringLiteral("a"), db::Value("1")}, {QStringLiteral("b"), db::Value(2)}};
    EXPECT_EQ(fx.rows(QStringLiteral("select :a+:b"), mixed), QStringLiteral("3"));
    // A null operand makes the result null, even beside a text.
    EXPECT_EQ(fx.rows(QStringLiteral("select :a+Null"), texts), QStringLiteral("NULL"));
}

TEST(Collation, CaseAndTrailingBlanksAreIgnoredAsOnTheServer)
{
    TsqlFixture fx;
    fx.exec(QStringLiteral("CREATE TABLE Names (N TEXT COLLATE TSQLCI)"));
    fx.exec(QStringLiteral("INSERT INTO Names VALUES ('b'),('A'),('a  '),('Ä'),('ä'),('B '),('c'),('中')"));
    // The eight rows fall into five groups: b with 'B ', A with 'a  ', Ä with ä, c, and 中. Ä stays
    // apart from A, since only case is ignored and not the accent.
    EXPECT_EQ(fx.rows(QStringLiteral("select count(distinct N) from Names")), QStringLiteral("5"));
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Names where N='A'")), QStringLiteral("2"));
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Names where N='ä '")), QStringLiteral("2"));
    // 'b' and 'B ' are equal under the collation, so Min may return either; trimming and lowering
    // accept both.
    EXPECT_EQ(fx.rows(QStringLiteral("select Min(N) from Names where N>'a'")).trimmed().toLower(), QStringLiteral("b"));
    // Text beyond ASCII: the same characters, with or without trailing
    // blanks or a letter of other case before them, are one; others keep
    // their order.
    fx.exec(QStringLiteral("INSERT INTO Names VALUES ('无'),('无  '),('A无'),('a无 '),('无甲'),('ä无')"));
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Names where N='无 '")), QStringLiteral("2"));
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Names where N='a无'")), QStringLiteral("2"));
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Names where N='Ä无'")), QStringLiteral("1"));
    // Nothing may sort between 无 and 无甲; the row with trailing blanks equals 无 and is not above
    // it.
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Names where N>'无' and N<'无甲 '")), QStringLiteral("0"));
    // Only 无甲 is above. 中 from the first insert is below, its code point U+4E2D being less than
    // U+65E0, and so are the rows that begin with a letter.
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Names where N>'无'")), QStringLiteral("1"));
}

// Keys that share their first bytes (a long number, a name of several
// characters) compare by where they part: case and trailing blanks still
// ignored there, and a character of several bytes told from another that
// begins with the same bytes.
TEST(Collation, KeysSharingTheirFirstBytesCompareWhereTheyPart)
{
    TsqlFixture fx;
    // Both columns carry the collation, so the comparison of L with R goes through it.
    fx.exec(QStringLiteral("CREATE TABLE Pair (L TEXT COLLATE TSQLCI, R TEXT COLLATE TSQLCI)"));
    struct Case {
        const char* left;
        const char* right;
        const char* order;   // of left against right: <, = or >
    };
    // A text that ends where the other goes on sorts first, once trailing blanks are set aside.
    // Folding comes before ordering: the long s counts as s and therefore sorts below z, although
    // its own code point is far higher.
    const Case cases[] = {
        {"G0000000001", "g0000000001  ", "="},
        {"G0000000001", "G0000000002", "<"},
        {"G0000000012", "G0000000002", ">"},
        {"PREFIX-LONG-a", "prefix-long-B", "<"},
        {"PREFIX-LONG-", "prefix-long-B", "<"},
        {"仓库编号甲", "仓库编号申", "<"},   // 甲 and 申 share their first two bytes
        {"仓库编号申", "仓库编号甲", ">"},
        {"仓库编号Ä", "仓库编号ä ", "="},
        {"仓库编号Äb", "仓库编号äC", "<"},
        {"ABCDEFGH无", "abcdefgh无", "="},
        // a letter of ASCII against a character beyond it
        {"G0001", "螺钉1", "<"},
        {"螺钉1", "g0001", ">"},
        {"仓库z", "仓库Ä", "<"},
        {"~", "\u00e4", "<"},
        // ... which folds to ASCII: the Kelvin sign is k, the long s is s
        {"\u212a", "K", "="},
        {"J", "\u212a", "<"},
        {"\u212ab", "l", "<"},
        {"仓库\u017f", "仓库S", "="},
        {"仓库z", "仓库\u017f", ">"},
        {"r", "\u017fa", "<"},
    };
    // The table is emptied for each pair, so the query returns exactly one row.
    for (const Case& c : cases) {
        fx.exec(QStringLiteral("DELETE FROM Pair"));
        // The texts are pasted between quotes, so a case must not contain a single quote.
        fx.exec(QStringLiteral("INSERT INTO Pair VALUES ('%1','%2')").arg(QString::fromUtf8(c.left), QString::fromUtf8(c.right)));
        // Less-than and equality are each asked of SQLite; > is what remains when neither holds.
        EXPECT_EQ(fx.rows(QStringLiteral("select case when L<R then '<' when L=R then '=' else '>' end from Pair")),
                  QString::fromLatin1(c.order))
            << c.left << " against " << c.right;
    }
}

// A bracket that is never closed stands for itself, as in '[x'. A null operand makes the condition
// neither true nor false, so the case expression falls to its else branch and gives 0.
TEST(Like, TsqlPatterns)
{
    expectAll({
        {"case when 'Abc' like 'a%' then 1 else 0 end", "1"},
        {"case when 'Äpfel' like 'ä%' then 1 else 0 end", "1"},
        {"case when 'b7' like '[a-c][0-9]' then 1 else 0 end", "1"},
        {"case when 'd7' like '[^a-c]_' then 1 else 0 end", "1"},
        {"case when 'a_b' like 'a!_b' escape '!' then 1 else 0 end", "1"},
        {"case when 'axb' like 'a!_b' escape '!' then 1 else 0 end", "0"},
        {"case when '50%' like '50[%]' then 1 else 0 end", "1"},
        {"case when 'P12P' not like '%P1P%' then 1 else 0 end", "1"},
        {"case when '[x' like '[x' then 1 else 0 end", "1"},
        {"case when Null like '%' then 1 else 0 end", "0"},
    });
}

// SQLite hands a column's text over as UTF-8; the pattern matches those bytes
// as it matches the text QString::fromUtf8 makes of them: malformed bytes,
// a byte order mark, characters beyond the 16-bit range and the letters whose
// case folding leaves ASCII included.
TEST(Like, Utf8TextMatchesAsDecoded)
{
    struct Case {
        const char* pattern;
        // Kept as bytes because some cases are not valid UTF-8 and have to reach the matcher
        // unaltered.
        QByteArray text;
        bool expected;
    };
    // Some literals are split after a hex escape because the escape would otherwise take in the
    // following letter: in "\xff" "b" the b is itself a hex digit.
    const Case cases[] = {
        {"%法兰%", QByteArray("不锈钢法兰盘"), true},
        {"%法兰%", QByteArray("不锈钢六角螺栓"), false},
        {"%g09%", QByteArray("G099"), true},
        {"k%", QByteArray("\xe2\x84\xaa" "elvin"), true},              // KELVIN SIGN folds to k
        {"__x", QByteArray("\xf0\xa0\x80\x80x"), true},             // one character, two UTF-16 units
        {"_x", QByteArray("\xf0\xa0\x80\x80x"), false},
        {"a_b", QByteArray("a\xff" "b"), true},                         // a malformed byte is one character
        {"%\xef\xbf\xbd%", QByteArray("a\xc3" "b"), true},           // ... U+FFFD, as fromUtf8 gives it
        {"_abc", QByteArray("\xef\xbb\xbf" "abc"), false},          // a byte order mark at the start goes
        {"abc%", QByteArray("\xef\xbb\xbf" "abcd"), true},
        {"%bc%", QByteArray("\xef\xbb\xbf" "aBcd"), true},
        {"ab%", QByteArray("xab"), false},
        {"%s%", QByteArray("\xc5\xbf"), true},                        // LONG S folds to s
        {"%法%", QByteArray("\xe6\xe6\xb3\x95"), true},           // after a cut-off character
        {"%法%", QByteArray("\xf0\xe6\xb3\x95"), true},
        {"%sk%", QByteArray("SK1"), true},
        {"%sk%", QByteArray("\xc5\xbf" "K"), true},
        {"%SKU%", QByteArray("中SKU"), true},
        {"%O[_]1%", QByteArray("xo_1"), true},                    // a literal _ as a caller escapes it
        {"%O[_]1%", QByteArray("xoa1"), false},
        {"%[_]%", QByteArray("a_b"), true},
        {"%[_]%", QByteArray("ab"), false},
        {"%", QByteArray(), true},
    };
    for (const Case& c : cases) {
        // The escape argument is a null QChar; a literal underscore is written [_] in these
        // patterns instead.
        const db::tsql::LikePattern pattern(QString::fromUtf8(c.pattern), QChar());
        // The same expectation is put to both entry points, raw bytes here and decoded text below,
        // so the two cannot drift apart unnoticed.
        EXPECT_EQ(pattern.matchesUtf8(c.text.constData(), c.text.size()), c.expected) << c.pattern;
        EXPECT_EQ(pattern.matches(QString::fromUtf8(c.text)), c.expected) << c.pattern;
    }
}

// The text has no b, so the match must fail, and a matcher that retried every placement of the
// forty wildcards among 3000 letters would practically never finish. No time is measured: slowness
// would show as a test that hangs.
TEST(Like, LongPatternsStayFast)
{
    TsqlFixture fx;
    const QString text = QString(3000, QLatin1Char('a'));
    const QString pattern = QString(QStringLiteral("%a")).repeated(40) + QStringLiteral("%b");
    EXPECT_EQ(fx.rows(QStringLiteral("select case when :t like :p then 1 else 0 end"),
                      {{QStringLiteral("t"), db::Value(text)}, {QStringLiteral("p"), db::Value(pattern)}}),
              QStringLiteral("0"));
}

} // namespace
