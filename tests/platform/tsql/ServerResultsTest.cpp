// Results where SQLite on its own would differ from the server: date texts
// compared with date columns, division by zero and remainders, date styles
// of Convert, the finer date parts, averages of whole numbers, collation in
// NullIf, Min and Max, conversions of money and Left, the bytes of Unicode
// text, the types of text added to NULL and numbers, text compared with
// numbers, the precision and range of datetime and smalldatetime, the
// blanks char(n) pads its text with, exact decimal arithmetic, and decimals
// converted to text.

#include "TsqlFixture.h"

#include <gtest/gtest.h>

#include <span>

using namespace tsqltest;

namespace {

// Runs `tsql` expecting the server's error, whose text contains `message`.
void expectError(TsqlFixture& fx, const QString& tsql, const char* message)
{
    // Reaching the line after rows() means that the statement was accepted, so that is the
    // failure; the rows it gave are printed with it. Only db::Error is caught, as an exception of
    // another type is not the server's error and has to surface as itself.
    try {
        const QString rows = fx.rows(tsql);
        ADD_FAILURE() << "accepted: " << tsql.toStdString() << " -> " << rows.toStdString();
    } catch (const db::Error& e) {
        // The text is searched for, not compared whole, so callers may pass a fragment of the
        // message. The search heeds case, which matters where a message names a function. Both
        // literals and messages hold Chinese text, hence fromUtf8.
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(message))) << tsql.toStdString() << " -> " << e.message().toStdString();
    }
}

// A date text must be read as a date before it is compared, since '2024/3/1' and '20240301' differ
// as characters from the stored form. The cases cover the column on either side, an alias before
// it, a range, a list and a negated list.
TEST(DateTexts, ComparedWithADateColumnFindTheRowsOfThatDate)
{
    // JBGoods.CreateDate: G1 2024-03-01, G2 2024-03-14 23:59:59, G3 2024-02-29
    struct Case { const char* where; const char* goods; };
    // Expected rows follow the order by CreateDate added below, so G3 (29 February) comes before
    // G1 and G1 before G2. BETWEEN up to '2024/3/1' still finds G1 because its time is midnight; a
    // text without a time means the start of that day.
    const Case cases[] = {
        {"CreateDate='2024/3/1'", "G1"},
        {"CreateDate='20240301'", "G1"},
        {"CreateDate='2024-03-01 00:00:00'", "G1"},
        {"'2024/3/1'=CreateDate", "G1"},
        {"a.CreateDate='2024/3/14 23:59:59'", "G2"},
        {"CreateDate<>'2024/3/1'", "G3;G2"},
        {"CreateDate>='2024/3/1'", "G1;G2"},
        {"CreateDate between '2024/2/29' and '2024/3/1'", "G3;G1"},
        {"CreateDate in ('2024/3/1', '20240229')", "G3;G1"},
        {"CreateDate not in ('2024/3/1')", "G3;G2"},
    };
    TsqlFixture fx;
    for (const Case& c : cases) {
        const QString where = QString::fromUtf8(c.where);
        EXPECT_EQ(fx.rows(QStringLiteral("select GoodsNo from JBGoods a where ") + where + QStringLiteral(" order by CreateDate")),
                  QString::fromUtf8(c.goods)) << c.where;
    }
    // through a derived table as well
    EXPECT_EQ(fx.rows(QStringLiteral("select GoodsNo from (select GoodsNo, CreateDate from JBGoods) x where CreateDate='20240301'")),
              QStringLiteral("G1"));
    // Text that is no date has to raise the conversion error. Comparing it as plain text would
    // quietly find no rows and hide the mistake.
    expectError(fx, QStringLiteral("select GoodsNo from JBGoods where CreateDate='soon'"),
                "从字符串转换日期和/或时间时，转换失败。");
}

// A day difference between a date-time column and a date literal compared
// with a whole number is written as a comparison of the column with a day;
// it selects what the function does (written "+ 0", it stays the function),
// for NULL, times of day, the ends of the ranges, and text columns holding
// dates in other forms (which stay the function).
TEST(DateTexts, DayDifferenceWithADateColumnComparedAsTheFunctionCompares)
{
    TsqlFixture fx;
    // D and S are real date columns of differing precision and range, and V holds dates as text.
    // The three run through the same conditions, so a rewrite wrongly applied to text would show
    // as a differing answer for V.
    fx.run(QStringLiteral("Create Table DD (Id int, D datetime, S smalldatetime, V varchar(30))"));
    // Rows 2 and 7 lie at the last moment before a new year, and rows 3 and 8 exactly at one. Row
    // 4 is just past midnight, and rows 9 and 10 stand at the ends of the ranges of D and S. Row 6
    // has an empty text in V.
    fx.run(QStringLiteral(
        "Insert Into DD Values (1,NULL,NULL,NULL),(2,'2023-12-31 23:59:59.997','2023-12-31 23:59','2024/1/5'),"
        "(3,'2024-01-01','2024-01-01','20240101'),(4,'2024-01-01 00:00:00.003','2024-01-01 00:01','2024-01-01 13:00'),"
        "(5,'2024/1/1 12:00','2024-01-01 23:59','2023/12/31'),(6,'2024-01-02','2024-01-02',''),"
        "(7,'2024-12-31 23:59:59.997','2024-12-31 23:59','2024/12/31'),(8,'2025-01-01','2025-01-01','2025-01-01'),"
        "(9,'1753-01-01','1900-01-01','1753-01-01'),(10,'9999-12-31 23:59:59.997','2079-06-06','9999-12-31')"));
    // Gives 1 for true, 0 for false and 9 for unknown for each Id. A plain WHERE drops false and
    // unknown rows alike, so it could not show a rewrite that turns NULL into false. Both %1
    // places take the same condition.
    auto answer = [&fx](const QString& condition) {
        return fx.rows(QStringLiteral("select Id, Case When %1 Then 1 When Not (%1) Then 0 Else 9 End from DD order by Id")
                           .arg(condition));
    };
    // Counts the conditions whose SQL no longer calls the function. Without it the loop would also
    // pass if no condition were rewritten, because both sides would then be the same function
    // call.
    int rewritten = 0;
    for (const char* column : {"D", "S", "V"}) {
        // A day difference counts midnights crossed, so the literal with 13:45:00 must act like
        // its day alone. The literals at 1753-01-01 and 9999-12-31 test the edges: moving them by
        // 400 days can lead outside the range of datetime.
        for (const char* date : {"2024-01-01", "2024-12-31", "2024-01-01 13:45:00", "1753-01-01", "9999-12-31"}) {
            for (const char* op : {"<=", "<", ">=", ">"}) {
                // 0 and 1 test the boundary day and its neighbour, where an error of one day would
                // show, and 400 moves the boundary into another year. With 3 columns, 5 dates, 4
                // operators and 2 argument orders this makes 360 conditions.
                for (const char* k : {"0", "1", "400"}) {
                    // The order of the arguments turns the comparison round.
                    // DateDiff(day,D,'2024-01-01')<=0 holds for D from 2024-01-01 on, while
                    // DateDiff(day,'2024-01-01',D)<=0 holds for D before 2024-01-02.
                    for (const bool columnFirst : {true, false}) {
                        const QString c = QString::fromUtf8(column), d = QLatin1Char('\'') + QString::fromUtf8(date) + QLatin1Char('\'');
                        const QString diff = QStringLiteral("DateDiff(day,%1,%2)").arg(columnFirst ? c : d, columnFirst ? d : c);
                        const QString condition = diff + QString::fromUtf8(op) + QString::fromUtf8(k);
                        // Adding 0 leaves the value alone but changes the shape of the expression,
                        // so this side keeps calling the function and serves as the yardstick.
                        const QString reference = diff + QStringLiteral("+0") + QString::fromUtf8(op) + QString::fromUtf8(k);
                        // This batch is only translated, not run, to look at the SQL. It needs the
                        // fixture's catalogue, as the text of the condition does not tell whether
                        // a column is a date or a varchar.
                        const auto batch = db::tsql::translate(QStringLiteral("select Id from DD where ") + condition,
                                                               &fx.catalogue(), db::tsql::TranslateOptions{});
                        rewritten += batch->steps.at(0).sql.sql.find("tsql_datediff") == std::string::npos ? 1 : 0;
                        // Compares the answers for the ten rows as one string, so a difference in
                        // any single Id fails and the condition is named in the output.
                        EXPECT_EQ(answer(condition), answer(reference)) << condition.toStdString();
                    }
                }
            }
        }
    }
    EXPECT_GT(rewritten, 0);   // the comparisons above did test the rewritten form

    // the list window's period: the column's own comparison, open to its index
    const auto batch = db::tsql::translate(
        QStringLiteral("select Id from DD where DateDiff(day,D,'2024-01-01')<=0 And DateDiff(day,D,'2024-12-31')>=0"),
        &fx.catalogue(), db::tsql::TranslateOptions{});
    const std::string sql = batch->steps.at(0).sql.sql;
    // DateDiff(day,D,'2024-01-01')<=0 says that D's day is not before 1 January, which is the same
    // as D from that midnight on.
    EXPECT_NE(sql.find(">= '2024-01-01'"), std::string::npos) << sql;
    // The upper bound is the next day, exclusive. D<='2024-12-31' would lose row 7 at
    // 23:59:59.997, and '<' with 2025-01-01 keeps it while leaving out row 8, which is exactly
    // that midnight.
    EXPECT_NE(sql.find("< '2025-01-01'"), std::string::npos) << sql;
    EXPECT_EQ(sql.find("tsql_datediff"), std::string::npos) << sql;
}

// Convert(varchar(n), d, 120) and the other styles starting with the day,
// cut to the day or less, of a date-time column is the start of the
// column's text; it gives what the function does (of IsNull(d,d), it stays
// the function).
TEST(DateTexts, DayTextOfADateColumnAsTheFunctionWritesIt)
{
    TsqlFixture fx;
    fx.run(QStringLiteral("Create Table DT (Id int, D datetime, S smalldatetime, V varchar(30))"));
    // Row 3 has single-digit month, day and hour, so missing zeros would show, and milliseconds
    // that must not leak into the shorter texts. Row 4 is just above the lowest value of D and of
    // S.
    fx.run(QStringLiteral("Insert Into DT Values (1,NULL,NULL,NULL),(2,'2024-01-01','2024-01-01','2024/1/5'),"
                          "(3,'2024-03-05 08:09:10.997','2024-03-05 08:09','2024-03-05 08:09:10'),(4,'1753-01-01 00:00:01','1900-01-01 00:01','')"));
    for (const char* column : {"D", "S", "V"}) {
        // Ten characters are exactly the day, while 7 and 4 end at the month and the year. 11 and
        // 19 reach past the day, and char(12) needs blanks at its end, which the brackets in the
        // select make visible.
        for (const char* type : {"varchar(10)", "char(10)", "nvarchar(7)", "varchar(4)", "varchar(11)", "varchar(19)", "char(12)"}) {
            // Styles 101 and 0 do not start with the year, so cutting the stored text would be
            // wrong for them. They are here to show that such styles still give the function's
            // text.
            for (const char* style : {"120", "20", "121", "23", "25", "101", "0"}) {
                const QString c = QString::fromUtf8(column);
                // The first argument is itself the text %1. The form of arg() that takes several
                // strings fills its places in one pass and leaves inserted text alone, so a %1
                // remains for the column: Convert(varchar(10),%1,120) later becomes
                // Convert(varchar(10),D,120).
                const QString select = QStringLiteral("select Id, '[' + Convert(%1,%2,%3) + ']' from DT order by Id")
                                           .arg(QString::fromUtf8(type), QStringLiteral("%1"), QString::fromUtf8(style));
                // The left side converts the bare column and the right side IsNull(c,c), which has
                // the same value but is no longer a plain column. For row 1 the whole text is NULL
                // on both sides, since the brackets are added to NULL.
                EXPECT_EQ(fx.rows(select.arg(c)), fx.rows(select.arg(QStringLiteral("IsNull(%1,%1)").arg(c))))
                    << column << " " << type << " " << style;
            }
        }
    }
    const auto batch = db::tsql::translate(QStringLiteral("select Convert(varchar(10),D,120) from DT"), &fx.catalogue(),
                                           db::tsql::TranslateOptions{});
    // The loop above would also pass if both sides called the function, so this pins down that the
    // common form, the day in style 120, is written without it.
    EXPECT_EQ(batch->steps.at(0).sql.sql.find("tsql_convert"), std::string::npos) << batch->steps.at(0).sql.sql;
}

// Each select list with the row the server gives.
struct Answer { const char* tsql; const char* rows; };

// Runs each statement and compares its rows as text: columns are parted by '|', rows by ';', and a
// missing value reads NULL. Statements run in the order given on one fixture, so tables made
// before the call can be read by them.
void expectAnswers(TsqlFixture& fx, std::span<const Answer> answers)
{
    for (const Answer& a : answers) {
        try {
            EXPECT_EQ(fx.rows(QString::fromUtf8(a.tsql)), QString::fromUtf8(a.rows)) << a.tsql;
        } catch (const db::Error& e) {
            // An error is recorded as a failure of this statement alone and the loop goes on, so
            // one rejected statement does not hide the results of those after it.
            ADD_FAILURE() << a.tsql << ": " << e.message().toStdString();
        }
    }
}

// The cut is toward zero, not down: SerialNo adds up to 4 over three rows, giving 1, and its
// negative gives -1, not -2. NULLs count neither in the sum nor in the number of rows:
// SerialNo+FieldWidth is 82, NULL and 91, so 173/2 gives 86. Casting to float keeps the fraction.
TEST(Aggregates, AverageOfWholeNumbersIsAWholeNumberTruncated)
{
    // XTSqlField.SerialNo: 2, 1 (D1) and 1 (D2); FieldWidth 80, NULL, 90
    const Answer answers[] = {
        {"select Avg(N), Avg(Distinct N) from (select 1 as N union all select 2 union all select 2) t", "1|1"},
        {"select Avg(SerialNo), Avg(Distinct SerialNo), Avg(-SerialNo) from XTSqlField", "1|1|-1"},
        {"select DataNo, Avg(SerialNo) from XTSqlField group by DataNo order by DataNo", "D1|1;D2|1"},
        {"select Avg(SerialNo+FieldWidth) from XTSqlField", "86"},
        {"select Avg(SerialNo) from XTSqlField where 1=2", "NULL"},
        {"select Avg(FieldWidth), Avg(Cast(SerialNo as float)) from XTSqlField", "85|1.33333333333"},
        {"select Avg(Price) from JBGoods", "0.875"},
    };
    TsqlFixture fx;
    expectAnswers(fx, answers);
    // a dataset reads the average as a whole number
    const RunResult r = fx.run(QStringLiteral("select Avg(SerialNo) as A from XTSqlField"));
    // An assertion that stops the test, because the next line reads hints[0] and must not do so on
    // an empty list.
    ASSERT_EQ(r.hints.size(), 1u);
    EXPECT_EQ(r.hints[0], db::tsql::ColumnHint::Integer);
}

// NullIf has to ignore case and trailing blanks, as 'a' and 'A' or 'abc ' and 'ABC' are equal to
// the server. When the two differ, the first argument comes back as it was written, so GoodsName
// beside 'nut' gives Bolt. Numbers are still compared as numbers.
TEST(Collation, NullIfComparesAsTheServerComparesText)
{
    // JBGoods G1: GoodsName 'Bolt'
    const Answer answers[] = {
        {"select NullIf('a','A'), NullIf('abc ','ABC'), NullIf('a','b')", "NULL|NULL|a"},
        {"select NullIf(IsNull(GoodsName,''),'BOLT'), NullIf('bolt',GoodsName), NullIf(GoodsName,'nut') from JBGoods where GoodsNo='G1'",
         "NULL|NULL|Bolt"},
        {"select NullIf(GoodsCode+'','a-01'), NullIf(Upper(GoodsName),'Bolt ') from JBGoods where GoodsNo='G1'", "NULL|NULL"},
        {"select NullIf(1,1), NullIf(2,1), NullIf(SortNo,2) from JBGoods where GoodsNo='G1'", "NULL|2|NULL"},
    };
    TsqlFixture fx;
    expectAnswers(fx, answers);
    // A bound value has to compare like a literal, so 'x' passed as :p equals 'X' and gives NULL.
    EXPECT_EQ(fx.rows(QStringLiteral("select NullIf(:p,'X')"), {{QStringLiteral("p"), db::Value("x")}}), QStringLiteral("NULL"));
}

TEST(Collation, MinAndMaxOfAnExpressionCompareAsTheServerComparesText)
{
    // By bytes 'bob' sorts after 'Carol', since small letters come after capitals; ignoring case
    // it sorts before. The largest and smallest names therefore change places if the collation is
    // lost on the way through the expression.
    const char* names = "(select 'bob' as Name union all select 'Carol' union all select NULL) t";
    // Gives b, A and C for the three goods. The largest is C without regard to case, but b by
    // bytes. Grouped by StopFlag, G1 and G2 leave b as the largest of their group.
    const char* codes = "Case GoodsNo When 'G1' Then 'b' When 'G2' Then 'A' Else 'C' End";
    const QString answers[][2] = {
        {QStringLiteral("select Max(IsNull(Name,'')), Min(IsNull(Name,'zz')) from %1").arg(QLatin1String(names)), QStringLiteral("Carol|bob")},
        {QStringLiteral("select Max(Name+''), Min(LTrim(Name)) from %1").arg(QLatin1String(names)), QStringLiteral("Carol|bob")},
        {QStringLiteral("select Max(%1), Min(%1) from JBGoods").arg(QLatin1String(codes)), QStringLiteral("C|A")},
        {QStringLiteral("select StopFlag, Max(%1) from JBGoods group by StopFlag order by StopFlag").arg(QLatin1String(codes)),
         QStringLiteral("0|b;1|C")},
        // numbers and plain columns as before
        {QStringLiteral("select Max(IsNull(Price,0)), Min(IsNull(Price,0)), Max(GoodsName) from JBGoods"), QStringLiteral("1.25|0|Washer")},
    };
    TsqlFixture fx;
    // The loop of expectAnswers is written out here because these statements are put together as
    // QStrings, while Answer holds plain character pointers.
    for (const auto& [tsql, rows] : answers) {
        try {
            EXPECT_EQ(fx.rows(tsql), rows) << tsql.toStdString();
        } catch (const db::Error& e) {
            ADD_FAILURE() << tsql.toStdString() << ": " << e.message().toStdString();
        }
    }
}

// Halves of money go away from zero: 1.5 gives 2, 2.5 gives 3 and -0.5 gives -1, so it is not
// rounding to the even neighbour. The same 1.56 as a literal, a numeric or a float is cut to 1,
// which means the type before the conversion decides.
TEST(Convert, MoneyRoundsToWholeNumbersWhereDecimalsTruncate)
{
    const Answer answers[] = {
        {"select Cast(Cast(1.56 as money) as int), Convert(int,Cast(1.5 as money)), Cast(Cast(-1.56 as money) as int)", "2|2|-2"},
        {"select Cast(Cast(1.44 as money) as int), Cast(Cast(2.5 as smallmoney) as smallint), Convert(bigint,Convert(money,'7.77'))",
         "1|3|8"},
        {"select Cast(1.56 as int), Cast(Cast(1.56 as numeric(18,2)) as int), Cast(Cast(1.56 as float) as int)", "1|1|1"},
        {"select Cast(V as int), Convert(int,V), Cast(M.V as int) from Wages M order by V", "-1|-1|-1;3|3|3"},
    };
    TsqlFixture fx;
    // The column carries the money type from its declaration, with no cast in the query. The cases
    // then read it plain and through the alias M, and both must round.
    fx.run(QStringLiteral("create table Wages (V money) insert into Wages values (2.5) insert into Wages values (-0.5)"));
    expectAnswers(fx, answers);
}

// A length of 0 gives an empty text, not NULL, and one beyond the end gives the whole text. Only a
// negative length is an error.
TEST(TextFunctions, LeftWithANegativeLengthFailsAsRightAndSubStringDo)
{
    const Answer answers[] = {
        {"select Left('abc',0), Left('abc',2), Left('abc',5), Left(Null,2)", "|ab|abc|NULL"},
        {"select Left(GoodsName,3) from JBGoods where GoodsNo='G3'", "Was"},
    };
    TsqlFixture fx;
    expectAnswers(fx, answers);
    for (const char* fn : {"left('abc',-1)", "right('abc',-1)", "substring('abc',1,-1)"}) {
        const QString f = QString::fromUtf8(fn);
        // The function's name is cut from the statement, the part before the first bracket, and
        // put into the message. The temporary byte array behind constData() lives until the end of
        // this full expression, so the pointer stays valid during the call.
        expectError(fx, QStringLiteral("select ") + f,
                    QStringLiteral("传递给 %1 函数的长度参数无效。").arg(f.section(QLatin1Char('('), 0, 0)).toUtf8().constData());
    }
    // Here the length is known only row by row: G1 has SortNo 2, so it asks for -1 characters. The
    // message names the function in small letters although the statement writes Left.
    expectError(fx, QStringLiteral("select Left(GoodsName,SortNo-3) from JBGoods order by GoodsNo"),
                "传递给 left 函数的长度参数无效。");
}

// SQLite answers NULL for a division by zero, so the error has to be raised on purpose.
// Whole-number results are cut toward zero (-7/2 is -3), and a remainder takes the sign of the
// dividend (-7%2 is -1).
TEST(Arithmetic, DivisionByZeroFailsAsOnTheServer)
{
    TsqlFixture fx;
    // The zero comes as a literal, from a column expression, from '%' and from a text. In
    // Quantity/(SortNo-2) only G1, with SortNo 2, divides by zero, and that one row fails the
    // whole statement.
    for (const char* tsql : {"select 1/0", "select Price/0 from JBGoods where GoodsNo='G1'",
                             "select Quantity/(SortNo-2) from JBGoods", "select 5%0", "select 1/'0'"})
        expectError(fx, QString::fromUtf8(tsql), "遇到以零作除数错误。");
    // only a divisor that is evaluated fails; a NULL one gives NULL
    EXPECT_EQ(fx.rows(QStringLiteral("select 1/0 from JBGoods where 1=2")), QString());
    // G3 has no price, so its divisor is NULL and not zero. The two must be kept apart, as raising
    // the error for both would break ordinary queries over missing prices.
    EXPECT_EQ(fx.rows(QStringLiteral("select 1/Price from JBGoods where GoodsNo='G3'")), QStringLiteral("NULL"));
    // whole numbers divide to whole numbers, decimals keep theirs; '%' takes decimals
    EXPECT_EQ(fx.rows(QStringLiteral("select 7/2, -7/2, 7.0/2, 7%3, -7%2, 7.5%2, Quantity/SortNo from JBGoods where GoodsNo='G3'")),
              QStringLiteral("3|-3|3.5|1|-1|1.5|1.66666666667"));
}

TEST(Convert, DateStylesAsTheServerFormatsThem)
{
    struct Case { const char* expr; const char* text; };
    const QString d = QStringLiteral("Cast('2024-03-05 14:07:05.123' as datetime)");
    // Day and hour are padded with a blank, not a zero, in the twelve-hour styles, hence the
    // double blanks. Midnight reads 12:00AM and half past noon 12:30PM. Leaving the style out
    // equals style 0. The GetDate() case expects 15 March 2024, so it relies on the fixture's
    // clock giving that day.
    const Case cases[] = {
        {"Convert(varchar(30),%1,0)", "Mar  5 2024  2:07PM"},
        {"Convert(varchar(30),%1,100)", "Mar  5 2024  2:07PM"},
        {"Convert(varchar(30),%1)", "Mar  5 2024  2:07PM"},
        {"Convert(varchar(30),%1,9)", "Mar  5 2024  2:07:05:123PM"},
        {"Convert(varchar(30),%1,109)", "Mar  5 2024  2:07:05:123PM"},
        {"Convert(varchar(30),%1,13)", "05 Mar 2024 14:07:05:123"},
        {"Convert(varchar(30),%1,113)", "05 Mar 2024 14:07:05:123"},
        {"Convert(varchar(30),Cast('2024-12-25' as datetime))", "Dec 25 2024 12:00AM"},
        {"Convert(varchar(30),Cast('2024-12-25 12:30' as datetime),100)", "Dec 25 2024 12:30PM"},
        {"Convert(varchar(11),GetDate())", "Mar 15 2024"},
    };
    TsqlFixture fx;
    for (const Case& c : cases) {
        // replace() is used in place of arg() because some cases hold no %1; those stay as they
        // are, where arg() would warn of a missing place.
        const QString expr = QString::fromUtf8(c.expr).replace(QLatin1String("%1"), d);
        EXPECT_EQ(fx.rows(QStringLiteral("select ") + expr), QString::fromUtf8(c.text)) << c.expr;
    }
    // The same default style on a stored column and not on a cast. The time 23:59:59 gives
    // 11:59PM: seconds are dropped, not rounded up into the next day.
    EXPECT_EQ(fx.rows(QStringLiteral("select Convert(varchar(20),CreateDate) from JBGoods where GoodsNo='G2'")),
              QStringLiteral("Mar 14 2024 11:59PM"));
}

// DateDiff by ISO week counts Sundays reached, though ISO weeks start on Monday: from Saturday 16
// to Sunday 17 March is 1, and from that Sunday to Saturday 23 March is 0. DatePart does use the
// ISO rule, so 2021-01-03 still belongs to week 53 of the year before.
TEST(DateParts, MicrosecondsNanosecondsAndIsoWeeks)
{
    TsqlFixture fx;
    // datetime keeps .002 as .003
    EXPECT_EQ(fx.rows(QStringLiteral(
                  "select DateDiff(mcs,'2024-03-15 10:00:00','2024-03-15 10:00:01.5'), "
                  "DateDiff(nanosecond,'2024-03-15 10:00:00','2024-03-15 10:00:00.002'), "
                  "DateDiff(isowk,'2024-03-16','2024-03-17'), DateDiff(iso_week,'2024-03-17','2024-03-23'), "
                  "DatePart(iso_week,'2024-01-01'), DatePart(isowk,'2021-01-03'), DatePart(mcs,'2024-03-15 10:00:00.250'), "
                  "DateAdd(isoww,1,'2024-03-15')")),
              QStringLiteral("1500000|3000000|1|0|1|53|250000|2024-03-22"));
    // The result is an int, at most 2147483647. The seconds from 1900 to March 2024 are about 3.9
    // thousand million, the milliseconds of 31 days are 2678400000 and the microseconds of one day
    // 86400000000, so each must fail rather than wrap or give a larger number.
    const char* overflow = "将 datediff 转换为数据类型 int 时出现算术溢出错误。";
    expectError(fx, QStringLiteral("select DateDiff(second,'1900-01-01','2024-03-15')"), overflow);
    expectError(fx, QStringLiteral("select DateDiff(ms,'2024-01-01','2024-02-01')"), overflow);
    expectError(fx, QStringLiteral("select DateDiff(mcs,'2024-03-15','2024-03-16')"), overflow);
    // The microsecond part is known to DateDiff and DatePart but refused by DateAdd on a datetime,
    // so the list of accepted parts depends on the function.
    expectError(fx, QStringLiteral("select DateAdd(mcs,1,GetDate())"), "不是可以识别的 dateadd 选项。");
}

// The size follows from the type of the expression, not from the characters it holds. 'ab中' takes
// 3*2=6 bytes as nvarchar and 1+1+2=4 as varchar. One Unicode operand makes the whole result
// Unicode: Coalesce(V,N) returns the value of V, yet counts 6.
TEST(DataLength, UnicodeTextTakesTwoBytesACharacterOtherTextItsCodePage)
{
    // N: nvarchar 'ab中', V: varchar 'ab中', C: nchar(2) '中a'
    const Answer answers[] = {
        {"select DataLength(N'ab'), DataLength('ab'), DataLength(N'中文'), DataLength('中文a'), DataLength(N''), DataLength(n'x')",
         "4|2|4|5|0|2"},
        {"select DataLength(N), DataLength(V), DataLength(C), DataLength(V+'x') from Names", "6|4|4|5"},
        // functions over Unicode text give Unicode text
        {"select DataLength(Left(N,2)), DataLength(Upper(N)), DataLength(LTrim(N)), DataLength(IsNull(N,'')), "
         "DataLength(SubString(N,2,2)), DataLength(Replace(V,'a',N'b')) from Names",
         "4|6|6|6|4|6"},
        {"select DataLength(N+'x'), DataLength('x'+N), DataLength(N'x'+V), DataLength(Max(N)) from Names", "8|8|8|6"},
        {"select DataLength(Case When 1=1 Then N Else V End), DataLength(Coalesce(V,N)), DataLength(NullIf(N,'z')), "
         "DataLength(NChar(20013)), DataLength(Char(65)) from Names",
         "6|6|6|2|1"},
        // conversions decide by the type converted to
        {"select DataLength(Cast(N as varchar(10))), DataLength(Convert(nvarchar(10),V)), DataLength(Cast(V as ntext)) from Names",
         "4|6|6"},
        // through a derived table, a sub-select and a table made by SELECT ... INTO
        {"select DataLength(X) from (select N as X, V+N as Y from Names) d", "6"},
        {"select DataLength(Y) from (select N as X, V+N as Y from Names) d", "12"},
        {"select DataLength((select N from Names))", "6"},
        {"select N+'' as X, V as Y into #u from Names select DataLength(X), DataLength(Y) from #u", "6|4"},
        {"select DataLength(Null), DataLength(12), DataLength(1.5)", "NULL|4|8"},
    };
    TsqlFixture fx;
    // N and V hold the same three characters, so a difference in DataLength can come only from the
    // declared types.
    fx.run(QStringLiteral("create table Names (N nvarchar(20), V varchar(20), C nchar(2)) "
                          "insert into Names values (N'ab中', 'ab中', N'中a')"));
    expectAnswers(fx, answers);
}

// A number beside a text wins: the text is converted and the two are added, working from left to
// right, so '1'+1+1 is 3 and not '111'. NULL makes the result NULL, but the other operand still
// decides the type.
TEST(Plus, TextBesideNullOrANumberTakesTheServersType)
{
    const Answer answers[] = {
        {"select 'a'+NULL, NULL+'a', 'a'+NULL+'b', 1+'2', '2'+1, 1.5+'2', '1'+1+1, 1+NULL, NULL+2.5, NULL+NULL",
         "NULL|NULL|NULL|3|3|3.5|3|NULL|NULL|NULL"},
        {"select GoodsName+NULL, SortNo+'1', '1'+Price, GoodsName+'-'+Cast(SortNo as varchar) from JBGoods where GoodsNo='G1'",
         "NULL|3|2.25|Bolt-2"},
    };
    TsqlFixture fx;
    expectAnswers(fx, answers);
    // a dataset reads the columns as the server types them
    using db::tsql::ColumnHint;
    const RunResult r = fx.run(QStringLiteral(
        "select 'a'+NULL as A, NULL+'a' as B, 1+'2' as C, '2'+1 as D, 1.5+'2' as E, 1+NULL as F, SortNo+'1' as G, "
        "Price+'1' as H, GoodsName+NULL as I from JBGoods where GoodsNo='G1'"));
    // In the order of columns A to I. 'a'+NULL is Text and 1+NULL Integer though both are NULL,
    // and a decimal operand, as in 1.5+'2' or Price+'1', makes the result Numeric.
    const std::vector<ColumnHint> hints = {ColumnHint::Text, ColumnHint::Text, ColumnHint::Integer, ColumnHint::Integer,
                                           ColumnHint::Numeric, ColumnHint::Integer, ColumnHint::Integer, ColumnHint::Numeric,
                                           ColumnHint::Text};
    EXPECT_EQ(r.hints, hints);
    EXPECT_EQ(r.rows, QStringLiteral("NULL|NULL|3|3|3.5|NULL|3|2.25|NULL"));
    // and a table made from them declares those types
    fx.run(QStringLiteral("select 'a'+NULL as A, 1+'2' as C into #t"));
    for (const auto& [column, type] : {std::pair{"A", "varchar"}, std::pair{"C", "int"}}) {
        // Reads the catalogue and not the data, because later statements are translated by the
        // types recorded there. SELECT ... INTO must have entered #t in it.
        const auto declared = fx.catalogue().column(QStringLiteral("#t"), QString::fromLatin1(column));
        // Stops the test when the column is not found, since the next line dereferences the
        // result.
        ASSERT_TRUE(declared) << column;
        EXPECT_EQ(declared->type.toLower(), QLatin1String(type)) << column;
    }
    // text that is no number still fails beside one
    expectError(fx, QStringLiteral("select 1+'x'"), "在将 varchar 值 'x' 转换成数据类型 int 时失败。");
}

// SQLite converts by the affinity of a plain column, but an expression such as LTrim(ModuleNo) or
// SortNo+0 has none, and a text then never equals a number. The cases wrap the columns for that
// reason. Converted, UserNo '001' equals 1, and '9'<10 holds.
TEST(Comparisons, TextComparedWithANumberConvertsToTheNumbersType)
{
    // XTReport.ModuleNo (varchar): '1' Sales, '1' #Sales, '2' #Stock, '2' Stock2; JBGoods.SortNo: G1 2, G2 1, G3 3
    const Answer answers[] = {
        {"select ReportName from XTReport where IsNull(ModuleNo,0)=1 order by ReportName", "#Sales;Sales"},
        {"select ReportName from XTReport where 2=IsNull(ModuleNo,'') order by ReportName", "#Stock;Stock2"},
        {"select count(*) from XTReport where Upper(ModuleNo)<>1", "2"},
        {"select count(*) from XTReport where LTrim(ModuleNo)>1.5", "2"},
        {"select UserNo from JBUser where UserNo+''=1", "001"},
        {"select count(*) where '9'<10", "1"},
        {"select Case When '10'>9 Then 'number' Else 'text' End, Case When ' 2 '=2.0 Then 1 Else 0 End", "number|1"},
        {"select GoodsNo from JBGoods where (select Max(ModuleNo) from XTReport)=SortNo+0", "G1"},
        // IN and BETWEEN
        {"select count(*) from XTReport where LTrim(ModuleNo) in (2, 3)", "2"},
        {"select count(*) from XTReport where IsNull(ModuleNo,'') not in (1)", "2"},
        {"select GoodsNo from JBGoods where SortNo+0 in ('1', '3') order by GoodsNo", "G2;G3"},
        {"select count(*) from XTReport where LTrim(ModuleNo) in (select SortNo from JBGoods where SortNo<2)", "2"},
        {"select count(*) from XTReport where LTrim(ModuleNo) between 2 and 5", "2"},
        {"select GoodsNo from JBGoods where SortNo*1 between '2' and '3' order by GoodsNo", "G1;G3"},
        {"select GoodsNo from JBGoods where SortNo*1 not between '2' and '3'", "G2"},
        // a plain column compares as before
        {"select count(*) from XTReport where ModuleNo=1", "2"},
        {"select GoodsNo from JBGoods where SortNo='2'", "G1"},
        {"select GoodsNo from JBGoods where GoodsCode in ('A-01', 'B-01') order by GoodsNo", "G1;G3"},
    };
    TsqlFixture fx;
    expectAnswers(fx, answers);
    // A single value that is no number fails the whole statement; it is not skipped as unequal.
    // The message quotes the value and names the type of the number beside it.
    expectError(fx, QStringLiteral("select count(*) from JBGoods where IsNull(GoodsCode,'')=1"),
                "在将 varchar 值 'A-01' 转换成数据类型 int 时失败。");
    expectError(fx, QStringLiteral("select count(*) from JBGoods where SortNo+0 in (1, 'x')"),
                "在将 varchar 值 'x' 转换成数据类型 int 时失败。");
    // Beside a decimal the text is converted to numeric, and that failure has a message of its
    // own, which does not quote the value.
    expectError(fx, QStringLiteral("select 1 where 'x'=1.5"), "从数据类型 varchar 转换为 numeric 时出错。");
}

TEST(DateTimes, ATimeAloneIsThatTimeOnTheFirstOfJanuary1900)
{
    const Answer answers[] = {
        {"select Cast('13:01:59' as datetime), Convert(datetime,'23:40:29.999'), Cast('13:01' as datetime), "
         "Cast(' 1:01 PM' as datetime), Cast('12:30AM' as datetime), Cast('10:00:00:500' as datetime)",
         "1900-01-01 13:01:59|1900-01-01 23:40:30|1900-01-01 13:01:00|1900-01-01 13:01:00|1900-01-01 00:30:00|"
         "1900-01-01 10:00:00.500"},
        {"select DatePart(hour,'13:01:59'), DateDiff(minute,'13:01','13:31'), DateAdd(day,1,'13:01'), IsDate('13:01'), "
         "IsDate('25:01'), IsDate('1700-01-01')",
         "13|30|1900-01-02 13:01:00|1|0|0"},
        {"select Cast('2024-03-05 1:01 PM' as datetime), Cast('2024/3/5 12:00:00 AM' as datetime)", "2024-03-05 13:01:00|2024-03-05"},
    };
    TsqlFixture fx;
    expectAnswers(fx, answers);
    // One minute too large, one hour too large, a stray letter after the fraction and an unknown
    // half of the day. Each must fail as a whole and not be read up to the point where it goes
    // wrong.
    for (const char* bad : {"13:61", "24:00", "13:01:59.5x", "1:01 XM"})
        expectError(fx, QStringLiteral("select Cast('%1' as datetime)").arg(QLatin1String(bad)),
                    "从字符串转换日期和/或时间时，转换失败。");
}

// A datetime counts 1/300 seconds, rounded to the nearest. .005 is 1.5 ticks, which becomes 2,
// shown as .007; .001 is 0.3 ticks and vanishes; .998 is 299.4, which becomes 299, shown as .997.
// DateAdd rounds its result too, so taking 1 ms from midnight leads back to midnight.
TEST(DateTimes, DatetimeKeepsThreeHundredthsOfASecond)
{
    // the milliseconds round to .000, .003 or .007; .999 is the next second
    const Answer answers[] = {
        {"select Cast('2024-03-05 10:00:00.001' as datetime), Cast('2024-03-05 10:00:00.002' as datetime), "
         "Cast('2024-03-05 10:00:00.005' as datetime), Cast('2024-03-05 10:00:00.998' as datetime), "
         "Cast('2024-03-05 23:59:59.999' as datetime), Cast('2024-03-05 10:00:00.5' as datetime)",
         "2024-03-05 10:00:00|2024-03-05 10:00:00.003|2024-03-05 10:00:00.007|2024-03-05 10:00:00.997|2024-03-06|"
         "2024-03-05 10:00:00.500"},
        {"select DateAdd(millisecond,1,'2024-03-05 23:59:59'), DateAdd(ms,56,'2024-03-05 23:59:59'), "
         "DateAdd(ms,2,'2024-03-05 23:59:59'), DateAdd(ms,-1,'2024-03-05')",
         "2024-03-05 23:59:59|2024-03-05 23:59:59.057|2024-03-05 23:59:59.003|2024-03-05"},
        // the value is rounded before its parts are taken
        {"select DatePart(ms,'2024-03-05 10:00:00.998'), Day('2024-03-05 23:59:59.999'), "
         "DateDiff(second,'2024-03-05 10:00:00','2024-03-05 10:00:01.999'), "
         "Convert(varchar(23),'2024-03-05 10:00:00.005',121), Convert(varchar(23),Cast('2024-03-05 10:00:00.005' as datetime),121)",
         "997|6|2|2024-03-05 10:00:00.005|2024-03-05 10:00:00.007"},
        {"select Cast('1753-01-01' as datetime), Cast('9999-12-31 23:59:59.997' as datetime), Cast(-53690 as datetime)",
         "1753-01-01|9999-12-31 23:59:59.997|1753-01-01"},
        // values written to a datetime column are kept the same way
        {"select D from Stamps order by D", "2024-03-05 10:00:00;2024-03-05 10:00:00.007;2024-03-06"},
        {"select count(*) from Stamps where D='2024-03-05 10:00:00.001'", "1"},
    };
    TsqlFixture fx;
    // The third row comes through INSERT ... SELECT, so both ways of inserting are shown to round
    // before the value is stored.
    fx.run(QStringLiteral("create table Stamps (D datetime) "
                          "insert into Stamps values ('2024-03-05 10:00:00.001') "
                          "insert into Stamps values ('2024-03-05 23:59:59.999') "
                          "insert into Stamps select '2024-03-05 10:00:00.005'"));
    expectAnswers(fx, answers);
    const char* outOfRange = "从 char 数据类型到 datetime 数据类型的转换产生一个超出范围的值。";
    // The last moment of 9999 with .999 fails because rounding would carry it into the year 10000,
    // while .997 is accepted above. Besides casts, the limits hold for the text argument of
    // DateAdd and for values written by INSERT and UPDATE.
    for (const char* tsql : {"select Cast('1752-12-31' as datetime)", "select Convert(datetime,'1700-01-01 10:00')",
                             "select Cast('9999-12-31 23:59:59.999' as datetime)", "select DateAdd(day,1,'1752-12-31')",
                             "insert into Stamps values ('1752-12-31 23:59')", "update Stamps set D='0001-01-01'"})
        expectError(fx, QString::fromUtf8(tsql), outOfRange);
    // Day number -53690 is 1753-01-01, the lowest date, so -53691 is one day too low. As the
    // source is a number and not text, the message is the one for arithmetic overflow.
    expectError(fx, QStringLiteral("select Cast(-53691 as datetime)"), "将 expression 转换为数据类型 datetime 时出现算术溢出错误。");
    // Three rows went in at the start, so the refused insert above left nothing behind.
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Stamps")), QStringLiteral("3"));
}

// The boundary lies at 29.999 and not at 30 because that is where datetime already rounds up:
// 29.998 becomes 29.997, 29.999 becomes 30. The carry can reach the day, so 23:59:29.999 on 5
// March becomes 6 March. DatePart sees the rounded value, hence minute 1 for 10:00:30.
TEST(DateTimes, SmallDateTimeRoundsToTheMinute)
{
    // 29.998 seconds and below round down, 29.999 and above up
    const Answer answers[] = {
        {"select Cast('2024-03-05 10:00:29.998' as smalldatetime), Convert(smalldatetime,'2024-03-05 10:00:29.999'), "
         "Cast('2024-03-05 23:59:29.999' as smalldatetime), Cast('2024-03-05 10:00:59' as smalldatetime), "
         "Cast('13:01:40' as smalldatetime)",
         "2024-03-05 10:00:00|2024-03-05 10:01:00|2024-03-06|2024-03-05 10:01:00|1900-01-01 13:02:00"},
        {"select S from Stamps order by S", "2024-03-05 10:00:00;2024-03-06"},
        {"select DatePart(minute,Cast('2024-03-05 10:00:30' as smalldatetime))", "1"},
    };
    TsqlFixture fx;
    fx.run(QStringLiteral("create table Stamps (S smalldatetime) "
                          "insert into Stamps values ('2024-03-05 23:59:29.999') "
                          "insert into Stamps values ('2024-03-05 10:00:29.998')"));
    expectAnswers(fx, answers);
    // The range runs from 1900-01-01 to 2079-06-06; the two values lie one minute before its start
    // and one day after its end.
    for (const char* tsql : {"select Cast('1899-12-31 23:59' as smalldatetime)", "select Cast('2079-06-07' as smalldatetime)"})
        expectError(fx, QString::fromUtf8(tsql),
                    "从 char 数据类型到 smalldatetime 数据类型的转换产生一个超出范围的值。");
}

// The added ']' makes trailing blanks visible, and DataLength counts them while Len does not: C
// gives 8 and 2, N gives 16 and 2. A varchar is not filled but keeps the blanks it was given, so V
// stays four long. Without a length, char is 1 in a column but 30 in a Cast.
TEST(FixedText, CharKeepsTheBlanksThatFillItsLength)
{
    const Answer answers[] = {
        {"select C+']', N+']', V+']', One+']' from Codes where V='ab'", "ab      ]|ab      ]|ab  ]|x]"},
        {"select DataLength(C), Len(C), DataLength(N), Len(N), DataLength(V), DataLength(One) from Codes where V='ab'",
         "8|2|16|2|4|1"},
        {"select C+']', DataLength(One) from Codes where V='cd'", "cd      ]|1"},
        // comparisons ignore the trailing blanks
        {"select count(*) from Codes where C='ab' and C='AB   ' and N=V and C=V and C in ('x', 'ab')", "1"},
        {"select count(*) from Codes a join Codes b on a.C=b.V", "2"},
        {"select Cast('ab' as char(8))+']', DataLength(Cast('ab' as nchar(8))), Cast('abcdef' as char(3)), "
         "Convert(char(3),'abcdef'), DataLength(Cast('ab' as char)), Cast('ab' as varchar(8))+']'",
         "ab      ]|16|abc|abc|30|ab]"},
        {"select C+']' from #copy where C='ab'", "ab      ]"},
    };
    TsqlFixture fx;
    // Each way of writing gets its turn: INSERT with and without a column list, UPDATE, and SELECT
    // ... INTO, whose new table must take over the char(8) type. The empty text in One is filled
    // to a single blank.
    fx.run(QStringLiteral("create table Codes (C char(8), N nchar(8), V varchar(8), One char) "
                          "insert into Codes values ('ab', N'ab', 'ab  ', 'x') "
                          "insert into Codes (C, V, One) values ('x', 'cd', '') "
                          "update Codes set C='cd' where V='cd' "
                          "select C into #copy from Codes"));
    // A bound value is unknown when the statement is translated, so its filling must happen when
    // it is written. This row comes after #copy was made and matches no V, so the counts in the
    // answers stay as they are.
    fx.run(QStringLiteral("insert into Codes (C, V) values (:c, 'p')"), {{QStringLiteral("c"), db::Value("pq")}});
    expectAnswers(fx, answers);
    EXPECT_EQ(fx.rows(QStringLiteral("select C+']' from Codes where V='p'")), QStringLiteral("pq      ]"));
    // so do the comparisons of a case-sensitive column
    fx.run(QStringLiteral("create table Keys (K char(4) collate Chinese_PRC_CS_AS) insert into Keys values ('ab')"));
    // K holds 'ab' with two blanks. Ignoring blanks must not bring back ignoring case, so 'ab' is
    // found here and 'AB' is not in the next check.
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Keys where K='ab'")), QStringLiteral("1"));
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from Keys where K='AB'")), QStringLiteral("0"));
    // a column made char(n) fills the text it holds
    fx.run(QStringLiteral("create table Loose (V varchar(4)) insert into Loose values ('ab') alter table Loose alter column V char(4)"));
    EXPECT_EQ(fx.rows(QStringLiteral("select V+']' from Loose")), QStringLiteral("ab  ]"));
}

// Amounts.V numeric(18,3) by group: A 0.1, 0.2, -0.3 (zero); B 0.7, 0.1, NULL;
// C -1.5, -2.25; D NULL only; E 0.3, -0.3 (zero in doubles as well).
void addAmounts(TsqlFixture& fx)
{
    // In doubles 0.1+0.2-0.3 leaves about 5.6e-17, so group A tells an exact sum from a floating
    // one. Group E comes to zero either way and serves to show that A ties with it. In B, 0.7+0.1
    // also misses 0.8 in doubles.
    fx.run(QStringLiteral("create table Amounts (G varchar(10), V numeric(18,3)) "
                          "insert into Amounts values ('A', 0.1) insert into Amounts values ('A', 0.2) "
                          "insert into Amounts values ('A', -0.3) insert into Amounts values ('B', 0.7) "
                          "insert into Amounts values ('B', 0.1) insert into Amounts values ('B', NULL) "
                          "insert into Amounts values ('C', -1.5) insert into Amounts values ('C', -2.25) "
                          "insert into Amounts values ('D', NULL) insert into Amounts values ('E', 0.3) "
                          "insert into Amounts values ('E', -0.3)"));
}

// Order By Sum(V), G gives D;C;A;E;B: NULL sorts first, then -3.75, then the two zeros tied and
// parted by G, then 0.8. The plain value drops trailing zeros, so the Cast to varchar is what
// shows the scale: 0.800 for a sum and -1.875000 for an average.
TEST(Decimals, SumsAndAveragesOfDecimalsAreExact)
{
    const Answer answers[] = {
        // a zero balance is zero: Having drops it, Order By ties it
        {"select G, Sum(V) from Amounts group by G having Sum(V)<>0 order by G", "B|0.8;C|-3.75"},
        {"select G from Amounts group by G order by Sum(V), G", "D;C;A;E;B"},
        {"select G from Amounts group by G having Sum(V)=0.8", "B"},
        {"select G from Amounts group by G having Sum(Distinct V)=0 and Sum(V)>=0 order by G", "A;E"},
        // NULLs are skipped; a group of none, or no rows, sums to NULL
        {"select G, Sum(V), Cast(Sum(V) as varchar(20)) from Amounts where G in ('B','D') group by G order by G",
         "B|0.8|0.800;D|NULL|NULL"},
        {"select (select Sum(V) from Amounts where 1=2), Cast(Sum(V) as varchar(20)) from Amounts where G='A'", "NULL|0.000"},
        // averages take at least 6 decimals, cut off there
        {"select G, Avg(V), Cast(Avg(V) as varchar(20)) from Amounts where G in ('A','C','D') group by G order by G",
         "A|0|0.000000;C|-1.875|-1.875000;D|NULL|NULL"},
        {"select Avg(V), Cast(Avg(V) as varchar(20)) from (select Cast(0.1 as numeric(18,1)) as V union all select 0.2 "
         "union all select 0.4) t",
         "0.233333|0.233333"},
        // large amounts add up to the cent
        {"select Sum(V), Cast(Sum(V) as varchar(30)) from (select Cast(123456789012.34 as numeric(18,2)) as V union all "
         "select 0.01 union all select -123456789012.34) t",
         "0.01|0.01"},
        // through a derived table, and sums of expressions
        {"select Sum(X) from (select V as X from Amounts where G='A') t", "0"},
        {"select Sum(V*2), Sum(V+1)-3, Sum(Case When V>0 Then V Else 0 End) from Amounts where G='A'", "0|0|0.3"},
    };
    TsqlFixture fx;
    addAmounts(fx);
    expectAnswers(fx, answers);
}

// The Cast to varchar makes the scale visible. Price*Quantity has 4+3=7 decimals, 12.5000000, and
// Quantity-Price has max(3,4)=4, 8.7500. Quotients are cut, not rounded, so 2.0/3 ends in 6. The
// money product 3.375 shows as 3.38, since money is written with two decimals.
TEST(Decimals, ArithmeticGivesTheServersResultScale)
{
    // JBGoods G1: Price numeric(18,4) 1.25, Quantity numeric(18,3) 10, SortNo int 2
    const Answer answers[] = {
        // compared as the exact decimals they are
        {"select count(*) where 0.1+0.2=0.3", "1"},
        {"select Case When 1.1*1.1=1.21 Then 'eq' Else 'ne' End, Case When 0.3-0.1=0.2 Then 'eq' Else 'ne' End", "eq|eq"},
        // sums and differences: scale max(s1,s2); products s1+s2; quotients at least 6
        {"select Cast(12.50-0.5 as varchar(20)), Cast(1.25+0.75 as varchar(20)), Cast(-1.5-2 as varchar(20))", "12.00|2.00|-3.5"},
        {"select Cast(1.10*2.5 as varchar(20)), Cast(2*0.5 as varchar(20)), Cast(-0.2*0.5 as varchar(20))", "2.750|1.0|-0.10"},
        {"select Cast(1.0/3 as varchar(20)), Cast(2.0/3 as varchar(20)), Cast(0.7/0.1 as varchar(20))",
         "0.333333|0.666666|7.000000"},
        {"select Cast(Price*Quantity as varchar(30)), Cast(SortNo*Price as varchar(20)), Cast(Quantity-Price as varchar(20)) "
         "from JBGoods where GoodsNo='G1'",
         "12.5000000|2.5000|8.7500"},
        // money with money stays money; a float makes a float
        {"select Cast(Cast(1.5 as money)*Cast(2.25 as money) as varchar(20)), Cast(Cast(0.1 as float)+0.2 as varchar(30))",
         "3.38|0.3"},
    };
    TsqlFixture fx;
    expectAnswers(fx, answers);
}

// The scale comes from the type, not the value: 80 in a numeric(18,2) reads 80.00, and
// Amount*Quantity has 2+4=6 decimals even after going through table #s. Round(Amount,0) keeps the
// two decimals. Converting to char(8) adds blanks after the digits.
TEST(Decimals, ConvertedToTextKeepTheirScale)
{
    // Orders: Amount numeric(18,2) 80, Quantity numeric(18,4) 50.5, Price money 80.125, Weight float 2.5
    const Answer answers[] = {
        {"select Cast(Amount As varchar(20)), Convert(varchar(20), Quantity), Cast(12.50 As varchar(10)) from Orders",
         "80.00|50.5000|12.50"},
        {"select Convert(varchar(20), Sum(Amount)), Cast(Sum(Quantity*2) as varchar(20)), Convert(char(8), Amount) from Orders",
         "80.00|101.0000|80.00   "},
        // money shows two decimals (four in style 2); floats as before
        {"select Cast(Price as varchar(20)), Convert(varchar(20), Price, 2), Cast(Weight as varchar(20)) from Orders",
         "80.13|80.1250|2.5"},
        {"select Cast(IsNull(Amount,0) as varchar(20)), Cast(Round(Amount,0) as varchar(20)), Cast(Max(Quantity) as varchar(20)) "
         "from Orders group by Amount",
         "80.00|80.00|50.5000"},
        // all digits of a large decimal; no negative zero
        {"select Cast(Cast(1e20 as numeric(38,2)) as varchar(30)), Cast(Cast(-0.001 as numeric(18,2)) as varchar(10))",
         "100000000000000000000.00|0.00"},
        // a table made from decimals keeps their types
        {"select Sum(Amount) as S, Amount*Quantity as P into #s from Orders group by Amount, Quantity "
         "select Cast(S as varchar(20)), Cast(P as varchar(20)) from #s",
         "80.00|4040.000000"},
    };
    TsqlFixture fx;
    // The values have fewer digits than their columns allow, 80 for two decimals and 50.5 for
    // four, so zeros lost on the way to text would show. 80.125 as money needs rounding at two
    // decimals but not at four.
    fx.run(QStringLiteral("create table Orders (Amount numeric(18,2), Quantity numeric(18,4), Price money, Weight float) "
                          "insert into Orders values (80, 50.5, 80.125, 2.5)"));
    expectAnswers(fx, answers);
}

} // namespace
