// Behaviour both back ends must share: text compares as on the server
// (case and trailing blanks ignored, Chinese by character), and a failed
// statement inside a transaction leaves the transaction usable. The
// embedded server runs the T-SQL; PostgreSQL runs the text the translator
// makes of the same T-SQL for it (text columns bpchar COLLATE tsqlci).
// The PostgreSQL half needs KORVEX_TEST_PGSERVER.

#include "DbFixture.h"
#include "support/PgTestServer.h"

#include "platform/db/StoredProc.h"
#include "platform/db/TypeCatalogue.h"
#include "platform/db/pg/PgTables.h"
#include "platform/db/tsql/Translator.h"

#include <QFile>
#include <algorithm>

namespace {

using dbtest::DbFixture;

// Keeps the rows in the order the statement gave them, with cells joined by '|', so a name and a
// count come out as "g1|2". A caller whose statement has no ORDER BY has to sort the list before
// comparing it.
QStringList joined(const std::vector<std::vector<db::Value>>& rows)
{
    QStringList out;
    for (const auto& row : rows) {
        QStringList cells;
        for (const auto& v : row)
            cells << v.toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Both back ends are filled from this one table, and the expected rows below are worked out from
// it. "Apple" and "APPLE  " differ in case and trailing blanks, so as names they count as one
// value: six rows, five distinct names. Changing a row here means going through every case again.
// The mixed "G2" and "g1" do the same job for the key column.
const char* const goodsRows[][2] = {
    {"g1", "Apple"}, {"G2", "APPLE  "}, {"g3", "apricot"}, {"g4", "苹果"}, {"g5", "Banana"}, {"g6", "苹果汁"},
};

// One T-SQL query and the rows it has to give on either back end. Both TextComparesAsOnTheServer
// tests walk the same list, so a case added here is checked on the embedded server and, through
// the translator, on PostgreSQL.
struct TextCase {
    // Printed with a failed comparison to tell which case it was.
    const char* what;
    const char* tsql;
    QStringList rows;   // in order when the statement orders them, else sorted
    // True only for a statement with its own ORDER BY, where the order is part of what is checked;
    // sorting the result would hide a wrong order.
    bool ordered = false;
};

// Where a case is not ordered, its rows must be written in the order QStringList::sort gives,
// because only the actual rows are sorted. That sort goes by character code, so "G2" stands before
// "g1" ('G' is 71, 'g' is 103), although the back ends themselves order g1 before G2.
const TextCase textCases[] = {
    {"equal, case ignored", "Select GoodsNo From Goods Where Name = 'apple'", {"G2", "g1"}},
    {"equal, trailing blanks ignored", "Select GoodsNo From Goods Where Name = 'APPLE '", {"G2", "g1"}},
    {"equal to a parameter", "Select GoodsNo From Goods Where Name = :Name", {"G2", "g1"}},
    {"a key in another case", "Select Name From Goods Where GoodsNo = 'G1'", {"Apple"}},
    {"Chinese equal", "Select GoodsNo From Goods Where Name = N'苹果'", {"g4"}},
    {"LIKE a prefix, case ignored", "Select GoodsNo From Goods Where Name Like 'AP%'",
     {"G2", "g1", "g3"}},
    {"LIKE Chinese inside", "Select GoodsNo From Goods Where Name Like N'%果%'", {"g4", "g6"}},
    {"LIKE a class", "Select GoodsNo From Goods Where Name Like '[ab]%'", {"G2", "g1", "g3", "g5"}},
    {"NOT LIKE", "Select GoodsNo From Goods Where Name Not Like 'a%'", {"g4", "g5", "g6"}},
    {"NOT LIKE a range", "Select GoodsNo From Goods Where Name Not Like '[a-b]%'", {"g4", "g6"}},
    {"LIKE a parameter with a class", "Select GoodsNo From Goods Where Name Like :Pattern", {"G2", "g1", "g3"}},
    {"an expression of a column equal, case ignored", "Select GoodsNo From Goods Where IsNull(Name, '') = 'APPLE'",
     {"G2", "g1"}},
    {"IN, case ignored", "Select GoodsNo From Goods Where Name In ('APPLE', 'banana')", {"G2", "g1", "g5"}},
    {"ORDER BY, case ignored", "Select GoodsNo From Goods Where GoodsNo <> 'G4' Order By Name, GoodsNo",
     {"g1", "G2", "g3", "g5", "g6"}, true},
    {"GROUP BY, case and trailing blanks ignored",
     "Select Min(GoodsNo), Count(*) From Goods Group By Name",
     {"g1|2", "g3|1", "g4|1", "g5|1", "g6|1"}},
    {"DISTINCT", "Select Count(*) From (Select Distinct Name From Goods) x", {"5"}},
};

// The values of the cases' parameters.
QString parameterValue(const QString& name)
{
    // Differs from the stored "Apple" in both case and trailing blanks, so one parameter checks
    // both rules at once and finds g1 and G2.
    if (name == QLatin1String("Name"))
        return QStringLiteral("aPPle  ");
    // A name other than the two known ones is reported here, and the pattern is still returned. It
    // has to be EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and
    // do not compile in a function that returns one.
    EXPECT_EQ(name, QLatin1String("Pattern"));
    return QStringLiteral("A[p]%");
}

// Holds the same goods table on both back ends. The embedded one is filled before each test, while
// the PostgreSQL one is built when a test calls postgres(), so the embedded half of a test does
// its work without needing a PostgreSQL server.
class BackEnds : public DbFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since connect() on the next line comes from it.
        DbFixture::SetUp();
        embedded = connect();
        embedded->execute(QStringLiteral("Create Table Goods(GoodsNo varchar(20) Not Null Primary Key, Name varchar(40))"));
        for (const auto& row : goodsRows) {
            db::Parameters p;
            p.set(QStringLiteral("No"), QString::fromUtf8(row[0]));
            p.set(QStringLiteral("Name"), QString::fromUtf8(row[1]));
            embedded->execute(QStringLiteral("Insert Into Goods(GoodsNo, Name) Values(:No, :Name)"), &p);
        }
    }

    // The same table on PostgreSQL, in a schema of the test's own.
    std::unique_ptr<db::pg::Session> postgres()
    {
        // Returns a session that the caller owns, with the schema freshly built. Calling it again
        // drops acc1 and everything made in it, so a test calls it once and keeps the session.
        auto s = testsupport::pgTestSession();
        // An earlier run leaves its schema behind, as nothing drops it at the end; without this
        // line the create that follows would fail on the second run.
        s->execute("drop schema if exists acc1 cascade");
        s->execute("create schema acc1");
        // With acc1 first, the plain name goods finds the table of this schema. Keeping public on
        // the path lets the tsql_ functions, which live there, be called without a schema name.
        s->execute("set search_path = acc1, public");
        // The two rules of comparison come from two places: bpchar makes trailing blanks count for
        // nothing, and the collation tsqlci ignores case. The primary key takes over both, which
        // is why KeyInAnotherCaseIsADuplicateOnBoth can expect 'G1' and 'g1  ' to clash with g1.
        // No length is given, so the column itself does not limit the text.
        s->execute(R"(create table goods (goodsno bpchar collate tsqlci not null primary key,
                                              name bpchar collate tsqlci))");
        for (const auto& row : goodsRows)
            s->execute(R"(insert into goods (goodsno, name) values ($1, $2))",
                       {QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        return s;
    }

    // Opened and filled by SetUp; a test may close it early, as the one attaching a data file
    // does.
    std::unique_ptr<db::Connection> embedded;
};

// Applied to the actual rows only. The expected ones are compared as written in textCases, so they
// must already be in sorted order unless the case is ordered.
QStringList arranged(QStringList rows, bool ordered)
{
    if (!ordered)
        rows.sort();
    return rows;
}

// Runs each case as T-SQL on the embedded server, binding parameters by name.
TEST_F(BackEnds, TextComparesAsOnTheServerEmbedded)
{
    for (const auto& c : textCases) {
        db::Parameters p;
        // Both parameters are set for every case, whether its statement uses one of them or
        // neither, so the loop needs no knowledge of the statement.
        for (const char* name : {"Name", "Pattern"})
            p.set(QString::fromLatin1(name), parameterValue(QString::fromLatin1(name)));
        EXPECT_EQ(arranged(joined(query(*embedded, QString::fromUtf8(c.tsql), &p).rows), c.ordered), c.rows) << c.what;
    }
}

// Translates each case for PostgreSQL and runs the resulting text on the session directly, so a
// difference points to the translator, the collation or the tsql_ functions. The expected rows are
// those of the embedded test.
TEST_F(BackEnds, TextComparesAsOnTheServerPostgres)
{
    KORVEX_REQUIRE_PGSERVER();
    auto s = postgres();
    db::tsql::TranslateOptions options;
    options.target = db::tsql::Target::Postgres;
    for (const auto& c : textCases) {
        const auto batch = db::tsql::translate(QString::fromUtf8(c.tsql), nullptr, options);
        // The lines below run steps[0] alone, so a translation into more steps would be checked
        // only in part, and one into none would index an empty list. ASSERT ends the test before
        // either can happen.
        ASSERT_EQ(batch->steps.size(), 1u) << c.what;
        const db::tsql::SqlStep& step = batch->steps[0].sql;
        std::vector<db::Value> parameters;
        // The PostgreSQL text takes its values by position, not by name. The step lists the names
        // in the order its markers expect, and the values have to be pushed in that same order.
        for (const QString& name : step.parameterNames)
            parameters.push_back(parameterValue(name));
        // The translated text is printed as well, because on a mismatch it is the first thing to
        // compare with the T-SQL.
        EXPECT_EQ(arranged(joined(s->execute(step.sql, parameters).rows), c.ordered), c.rows) << c.what << "\n" << step.sql;
    }
}

// A function PostgreSQL lacks is named in the message as the statement
// names it; an operator it has none for between two types is worded as the
// server words types incompatible in an operator.
TEST_F(BackEnds, AFunctionOrOperatorPostgresLacksIsNamedInTheMessage)
{
    KORVEX_REQUIRE_PGSERVER();
    auto s = postgres();
    // The first two calls pass integers where dates belong, and the tsql_ prefix, with or without
    // the schema, must be gone from the message. The operator cases show the types renamed as
    // well: text becomes varchar, integer int, localtimestamp's type datetime and bpchar char,
    // while '-' and '>' become words. The last has a single operand, so there is no pair of types
    // to name and it is worded as an unknown function.
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"select tsql_datediff('day', 1, 2)", "'datediff' 不是可以识别的 内置函数名称。"},
        {"select public.tsql_datediff('day', 1, 2)", "'datediff' 不是可以识别的 内置函数名称。"},
        {"select 'a'::text - 1", "数据类型 varchar 和 int 在 subtract 运算符中不兼容。"},
        {"select localtimestamp > 'a'::bpchar", "数据类型 datetime 和 char 在 greater than 运算符中不兼容。"},
        {"select - 'a'::text", "'- text' 不是可以识别的 内置函数名称。"},
    };
    for (const auto& c : cases) {
        try {
            s->execute(c.sql);
            // Reached only if the statement ran; without it a case that throws nothing would pass
            // unnoticed.
            ADD_FAILURE() << c.sql << " ran";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.sql;
        }
    }
}

// A key in another case, or with trailing blanks, is the same key.
TEST_F(BackEnds, KeyInAnotherCaseIsADuplicateOnBoth)
{
    // The stored key is "g1": the first attempt differs from it in case, the second in trailing
    // blanks.
    for (const char* key : {"G1", "g1  "}) {
        db::Parameters p;
        p.set(QStringLiteral("No"), QString::fromUtf8(key));
        try {
            embedded->execute(QStringLiteral("Insert Into Goods(GoodsNo) Values(:No)"), &p);
            ADD_FAILURE() << "embedded took " << key;
        } catch (const db::Error& e) {
            // The code is checked and not just the throw, so a refusal for another reason does not
            // pass as a duplicate.
            EXPECT_EQ(e.code(), db::ErrorCode::DuplicateKey) << key;
        }
    }
    // Stands after the embedded half, so that half has already been checked when the need for a
    // PostgreSQL server comes up.
    KORVEX_REQUIRE_PGSERVER();
    auto s = postgres();
    for (const char* key : {"G1", "g1  "}) {
        try {
            s->execute(R"(insert into goods (goodsno) values ($1))", {QString::fromUtf8(key)});
            ADD_FAILURE() << "PostgreSQL took " << key;
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), db::ErrorCode::DuplicateKey) << key;
        }
    }
}

// A statement that fails half-way (its second row a duplicate) leaves
// none of its rows, and the transaction goes on to commit the others.
TEST_F(BackEnds, FailedStatementKeepsTheTransactionUsable)
{
    // Passes only if the statement throws and the error carries the code for a duplicate key. The
    // two back ends are called through different types, hence the callable.
    const auto expectDuplicate = [](const std::function<void()>& run, const char* where) {
        try {
            run();
            ADD_FAILURE() << where << ": the duplicate was taken";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), db::ErrorCode::DuplicateKey) << where;
        }
    };
    // n1 and n3 come from the statements around the failed one. n2 is missing although its own row
    // was valid, because it shared a statement with the duplicate 'G1'. The order ignores case, so
    // G2 stands between g1 and g3.
    const QStringList expected = {"g1", "G2", "g3", "g4", "g5", "g6", "n1", "n3"};

    embedded->beginTrans();
    embedded->execute(QStringLiteral("Insert Into Goods(GoodsNo, Name) Values('n1', 'x')"));
    expectDuplicate([&] {
        // The valid row comes first on purpose: when 'G1' clashes with g1, 'n2' has possibly been
        // written already and has to be taken back.
        embedded->execute(QStringLiteral("Insert Into Goods(GoodsNo, Name) Select 'n2', 'y' Union All Select 'G1', 'z'"));
    }, "embedded");
    embedded->execute(QStringLiteral("Insert Into Goods(GoodsNo, Name) Values('n3', 'x')"));
    embedded->commitTrans();
    EXPECT_EQ(joined(query(*embedded, QStringLiteral("Select GoodsNo From Goods Order By GoodsNo")).rows), expected);

    KORVEX_REQUIRE_PGSERVER();
    auto s = postgres();
    // By itself PostgreSQL refuses every further statement of a transaction once one has failed,
    // until it is rolled back. The insert of 'n3' below therefore works only if the session undoes
    // the failed statement alone and keeps 'n1'.
    s->beginTransaction();
    s->execute(R"(insert into goods (goodsno, name) values ('n1', 'x'))");
    expectDuplicate([&] {
        s->execute(R"(insert into goods (goodsno, name) select 'n2', 'y' union all select 'G1', 'z')");
    }, "PostgreSQL");
    s->execute(R"(insert into goods (goodsno, name) values ('n3', 'x'))");
    s->commit();
    EXPECT_EQ(joined(s->execute(R"(select goodsno from goods order by goodsno)").rows), expected);
}

} // namespace

namespace {

// Every column type of the account's DDL holds the same values on both back
// ends: the PostgreSQL table is made from the embedded catalogue's columns,
// values are written as the same parameters and read back.
TEST_F(BackEnds, ColumnTypesHoldTheSameValues)
{
    embedded->execute(QStringLiteral(
        "Create Table Probe(Id int Identity(1,1) Not Null Primary Key, Code varchar(6) Not Null, Note text Null,"
        " Qty numeric(18,4) Null, Price money Null, Rate float Null, Small smallint Null, Big bigint Null,"
        " Flag bit Null, BillDate datetime Null, Picture image Null)"));
    // Id is left out because the identity assigns it. The order here sets the order of the select
    // list, the markers, the casts and the values in rows, so all of them change together.
    const QStringList names = {"Code", "Note", "Qty", "Price", "Rate", "Small", "Big", "Flag", "BillDate", "Picture"};
    // The values sit at the edges of their types: 1.23456 and -0.00005 have more decimals than
    // numeric(18,4) keeps, 1 << 40 does not fit an int, and the code ends in a blank. The picture
    // is given its length of 3 because it holds a zero byte. The second row puts nulls in the
    // columns that take them, and a date without a time.
    const std::vector<std::vector<db::Value>> rows = {
        {QStringLiteral("Ab 中 "), QStringLiteral("长文本"), 1.23456, 12.5, 0.1, 7, std::int64_t(1) << 40, true,
         QStringLiteral("2024-03-15 09:30:00"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("x"), db::Value(), -0.00005, db::Value(), db::Value(), db::Value(), db::Value(), false,
         QStringLiteral("1999-01-01"), db::Value()},
    };
    // Read from the embedded server and used twice: for the casts just below and for creating the
    // PostgreSQL table, so both follow the same column definitions.
    const auto columns = embedded->catalogue().columns(QStringLiteral("Probe"));
    const QString select = QStringLiteral("Select Id, %1 From Probe Order By Id").arg(names.join(QStringLiteral(", ")));
    QStringList markers, casts;
    for (int i = 0; i < names.size(); ++i) {
        markers << QLatin1Char(':') + names[i];
        // The result is dereferenced without a check, so each entry of names must be a column of
        // the table created above.
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const auto& c) {
            return c.name.compare(names[i], Qt::CaseInsensitive) == 0;
        });
        // PostgreSQL numbers its parameters from 1, hence i + 1. The cast states the column's
        // type, so a value is converted as that type on its way in.
        casts << QStringLiteral("$%1::%2").arg(i + 1).arg(db::pg::valueType(*column));
    }
    for (const auto& row : rows) {
        db::Parameters p;
        for (int i = 0; i < names.size(); ++i)
            p.set(names[i], row[static_cast<std::size_t>(i)]);
        embedded->execute(QStringLiteral("Insert Into Probe(%1) Values(%2)").arg(names.join(QLatin1Char(',')), markers.join(QLatin1Char(','))), &p);
    }
    // Sets the identity column by hand, past the 1 and 2 given so far. The next insert then shows
    // which Id the identity goes on with, and PostgreSQL has to give the same.
    embedded->execute(QStringLiteral("Insert Into Probe(Id, Code) Values(10, 'set')"));
    embedded->execute(QStringLiteral("Insert Into Probe(Code) Values('next')"));
    // Two rows from the list, then 'set' and 'next', make the four asserted below. What the
    // embedded server reads back is the expected result for PostgreSQL.
    const QStringList expected = joined(query(*embedded, select).rows);
    ASSERT_EQ(expected.size(), 4);

    KORVEX_REQUIRE_PGSERVER();
    auto s = postgres();
    s->execute(db::pg::createTable(QStringLiteral("acc1"), QStringLiteral("Probe"), columns));
    QStringList quotedNames;
    for (const QString& n : names)
        quotedNames << db::pg::quoted(n);
    for (const auto& row : rows)
        s->execute(QStringLiteral("insert into probe (%1) values (%2)").arg(quotedNames.join(QLatin1Char(',')), casts.join(QLatin1Char(','))).toStdString(), row);
    s->execute(R"(insert into probe (id, code) values (10, 'set'))");
    // An Id written by hand does not move a PostgreSQL sequence. Having given out 1 and 2, it
    // would hand 'next' the Id 3, sorting that row before 'set' with its 10. The catch-up has to
    // come after the insert of 10 and before the one that relies on the identity.
    s->execute(db::pg::identityCatchUp(QStringLiteral("acc1"), QStringLiteral("Probe"), QStringLiteral("Id")));
    s->execute(R"(insert into probe (code) values ('next'))");
    EXPECT_EQ(joined(s->execute(QStringLiteral("select id, %1 from probe order by id").arg(quotedNames.join(QLatin1Char(','))).toStdString()).rows),
              expected);
    // A longer text is refused on both; blanks beyond the length are not.
    EXPECT_THROW(s->execute(R"(insert into probe (code) values ('abcdefg'))"), db::Error);
    // Seven characters for a varchar(6).
    EXPECT_THROW(embedded->execute(QStringLiteral("Insert Into Probe(Code) Values('abcdefg')")), db::Error);
    // Six letters and three blanks. Nothing is compared here or on the next line: an exception
    // from either insert would fail the test.
    s->execute(R"(insert into probe (code) values ('abcdef   '))");
    embedded->execute(QStringLiteral("Insert Into Probe(Code) Values('abcdef   ')"));
}

} // namespace

namespace {

// The server's functions give the same values on both back ends: the same
// call text runs on the embedded handle and on PostgreSQL, where the
// functions are SQL functions of public.
TEST_F(BackEnds, FunctionsGiveTheSameValues)
{
    // The embedded server's answers serve as the expected values. Many calls sit on a boundary,
    // since T-SQL's DATEDIFF counts boundaries crossed and not time elapsed: one second from
    // 2023-12-31 23:59:59 to 2024-01-01 is a whole year, and Saturday 2024-03-16 to Sunday the
    // 17th is one week, while the 17th to the 23rd is none. Others start before the first
    // character, run past the end or pass an empty text.
    const char* const calls[] = {
        "tsql_datediff('day', '2024-01-31', '2024-03-01')",
        "tsql_datediff('day', '2024-03-15 23:00:00', '2024-03-01')",
        "tsql_datediff('month', '2024-01-31', '2024-02-01')",
        "tsql_datediff('year', '2023-12-31 23:59:59', '2024-01-01')",
        "tsql_datediff('quarter', '2024-03-31', '2024-04-01')",
        "tsql_datediff('week', '2024-03-16', '2024-03-17'), tsql_datediff('week', '2024-03-17', '2024-03-23')",
        "tsql_datediff('hour', '2024-03-15 09:59:59', '2024-03-15 10:00:00')",
        "tsql_datediff('minute', '2024-03-14 23:59:00', '2024-03-15 00:01:30')",
        "tsql_datediff('second', '2024-03-15 09:00:00.900', '2024-03-15 09:00:01.100')",
        "tsql_dateadd('month', 1, '2024-01-31'), tsql_dateadd('day', -15, '2024-03-01')",
        "tsql_dateadd('year', 1, '2024-02-29'), tsql_dateadd('hour', 25, '2024-03-15 09:30:00')",
        "tsql_dateadd('day', 1.9, '2024-03-15')",
        "tsql_datepart('weekday', '2024-03-17'), tsql_datepart('week', '2024-03-15')",
        "tsql_datepart('dayofyear', '2024-03-15'), tsql_datepart('quarter', '2024-11-02')",
        "tsql_year('2024-03-15 10:00:00'), tsql_month('2024-03-15'), tsql_day('2024-03-15')",
        "tsql_len('ab  '), tsql_len(''), tsql_len(' 中文 ')",
        "tsql_left('abcdef', 2), tsql_right('abcdef', 2), tsql_right('ab', 5)",
        "tsql_substring('abcdef', 2, 3), tsql_substring('abcdef', 0, 3), tsql_substring('abcdef', 5, 10)",
        "tsql_substring('abc', -3, 2)",
        "tsql_charindex('CD', 'abcdcd'), tsql_charindex('cd', 'abcdcd', 4), tsql_charindex('x', 'abc')",
        "tsql_charindex('', 'abc'), tsql_charindex('果', '苹果汁')",
        "tsql_replace('Apple apple', 'APPLE', 'pear'), tsql_replace('a.b.c', '.', '\\1')",
        "tsql_stuff('abcdef', 2, 3, 'XY'), tsql_stuff('abc', 5, 1, 'x')",
        "tsql_replicate('ab', 3), tsql_space(3) || '|'",
        // no more than non-max text's 8,000 characters is ever made
        "length(tsql_replicate('ab', 900000000)), length(tsql_space(900000000)), length(tsql_str(1.5, 900000000, 99))",
        "length(tsql_replace(tsql_replicate('ab', 40), 'a', tsql_replicate('y', 8000))), length(tsql_replace(tsql_replicate('ab', 4), 'b', ''))",
        "tsql_upper('aBc中'), tsql_lower('AbC')",
        "tsql_isnumeric('1.5e3'), tsql_isnumeric('abc'), tsql_isnumeric(' -12 '), tsql_isnumeric('')",
    };
    // Holds the results of calls first and then those of likes, in that order. The last loop finds
    // a LIKE result at std::size(calls) + i, so nothing else may be added in between.
    std::vector<QStringList> onEmbedded;
    for (const char* call : calls) {
        dbtest::Rows rows;
        embedded->executeSqlite(std::string("select ") + call, nullptr, &rows);
        onEmbedded.push_back(joined(rows.rows));
    }
    // LIKE's patterns: the embedded server's LIKE against PostgreSQL's tsql_like.
    const char* const likes[][2] = {
        {"ABC", "a%"}, {"abc", "%C"}, {"abc", "a_c"}, {"abc", "a_"}, {"b1", "[a-c]1"}, {"d1", "[a-c]1"},
        {"d1", "[^a-c]1"}, {"a]", "a[]]"}, {"[x", "[x"}, {"a%b", "a!%b"}, {"axb", "a!%b"}, {"a.b", "a.b"},
        {"a+b", "a+b"}, {"苹果汁", "%果_"}, {"x", ""}, {"", "%"}, {"a\\b", "a\\b"},
    };
    for (const auto& like : likes) {
        dbtest::Rows rows;
        db::Parameters p;
        p.set(QStringLiteral("S"), QString::fromUtf8(like[0]));
        p.set(QStringLiteral("P"), QString::fromUtf8(like[1]));
        // '!' is the escape character, so "a!%b" matches the text "a%b" but not "axb".
        // PostgreSQL's tsql_like is given the same character below.
        embedded->executeSqlite("select :S like :P escape '!'", &p, &rows);
        onEmbedded.push_back(joined(rows.rows));
    }
    KORVEX_REQUIRE_PGSERVER();
    auto s = postgres();
    for (std::size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(joined(s->execute(std::string("select ") + calls[i]).rows), onEmbedded[i]) << calls[i];
    // The embedded LIKE yields a number and tsql_like a boolean; the cast to integer makes both
    // read as 0 or 1.
    for (std::size_t i = 0; i < std::size(likes); ++i)
        EXPECT_EQ(joined(s->execute("select tsql_like($1, $2, '!')::integer",
                                    {QString::fromUtf8(likes[i][0]), QString::fromUtf8(likes[i][1])}).rows),
                  onEmbedded[std::size(calls) + i])
            << likes[i][0] << " LIKE " << likes[i][1];
}

// sp_attach_db on PostgreSQL: a data file of the embedded server becomes a
// new database holding its tables and rows; no database is replaced, and a
// file that is no data file leaves nothing behind.
TEST_F(BackEnds, AnEmbeddedDataFileAttachesAsANewDatabaseOnPostgres)
{
    KORVEX_REQUIRE_PGSERVER();
    const QString select = QStringLiteral("Select GoodsNo, Name From Goods Order By GoodsNo");
    // Read before the connection is closed; these rows are what the attached database must show.
    const QStringList rows = joined(query(*embedded, select).rows);
    // Closed before its file is copied, so the copy is not taken while this connection still has
    // the file open.
    embedded->close();
    const QString copy = dir.path() + "/Acc3.mdf";
    ASSERT_TRUE(QFile::copy(serverFolder() + "/Data/Acc1.db", copy));
    const QString notData = dir.path() + "/notes.mdf";
    QFile text(notData);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a data file");
    text.close();
    // Attaching refuses a name that exists, so what an earlier run left has to go first. acc4 must
    // be absent too, or the last check would find an old schema.
    testsupport::pgTestSession()->execute("drop schema if exists acc3, acc4 cascade");
    db::Connection pg;
    // An ordinary connection string with the PostgreSQL test database as its Data Source. From
    // here on the statements are T-SQL, sent through the same db::Connection class as for the
    // embedded server.
    pg.setConnectionString("Provider=SQLOLEDB.1;User ID=sa;Password=;Data Source=" + testsupport::pgTestDatabase()->text());
    pg.open();

    dbtest::takeAsAccountTemplate(copy);
    db::StoredProc attach(&pg);   // as the account creation calls it
    attach.setProcedureName("sp_attach_db");
    attach.addParameter("@dbname", db::FieldType::String, false, "Acc3");
    attach.addParameter("@filename1", db::FieldType::String, false, copy);
    // The log file is named in the call, though this test creates no such file; the attach must
    // succeed without it.
    attach.addParameter("@filename2", db::FieldType::String, false, dir.path() + "/Acc3.ldf");
    attach.execute();
    pg.execute(QStringLiteral("Use Acc3"));
    EXPECT_EQ(joined(query(pg, select).rows), rows);
    // Makes the attached database differ from the file it came from. If the second attach replaced
    // it, this row would be gone, and the count of rows.size() + 1 below would show it.
    pg.execute(QStringLiteral("Insert Into Goods(GoodsNo, Name) Values('g7', 'Cherry')"));

    EXPECT_TRUE(dbtest::errorOf([&] { pg.execute("exec sp_attach_db 'Acc3', '" + copy + "', ''"); }).has_value())
        << "exists already";
    EXPECT_EQ(query(pg, select).rows.size(), rows.size() + 1) << "the database attached first stays as it was";
    EXPECT_TRUE(dbtest::errorOf([&] { pg.execute("exec sp_attach_db 'Acc4', '" + notData + "', ''"); }).has_value());
    // On PostgreSQL a database of the server is a schema with its name in lower case, so a failed
    // attach must leave no acc4 there.
    EXPECT_TRUE(testsupport::pgTestSession()->execute("select 1 from pg_namespace where nspname = 'acc4'").rows.empty());
}

} // namespace

namespace {

// Statements the program sends whose result SQL Server gives on both back
// ends: deletes through a join, text compared, grouped and measured with
// trailing blanks and in another case, dates kept as text, text added to a
// number. Each runs on a fresh copy of the same two tables.
struct StatementCase {
    const char* tsql;
    const char* rows;            // rows joined by ';', cells by '|'
    const char* check = nullptr; // for a change: the statement whose rows it leaves
};

// The results follow from the rows in schema below. Client C1 has orders R1 and R3, so deleting
// the lines of 'c1' leaves those of R2 and R9. Memo 'Apple  ' has a DataLength of 7 but a Len of
// 5, and Len(Memo+'x') is 8 because the blanks are no longer at the end. SortNo is char(4), so '3'
// plus 1 has to read the padded text as a number and give 4.
const StatementCase statementCases[] = {
    {"Delete a From Lines a Join Orders b On a.OrderNo=b.OrderNo Where b.ClientNo='c1'", "R2|1;R9|1",
     "Select OrderNo, SerialNo From Lines Order By OrderNo, SerialNo"},
    {"Delete a From Lines a Left Join Orders b On a.OrderNo=b.OrderNo Where b.OrderNo Is Null", "R1|1;R1|2;R2|1;R3|1",
     "Select OrderNo, SerialNo From Lines Order By OrderNo, SerialNo"},
    {"Update a Set GoodsNo='G9' From Orders b Right Join Lines a On a.OrderNo=b.OrderNo Where b.OrderNo Is Null",
     "R1|G1;R1|G2;R2|G1;R3|G3;R9|G9", "Select OrderNo, GoodsNo From Lines Order By OrderNo, SerialNo"},
    {"Select Count(*) From (Select Memo From Orders Union Select 'APPLE' Union Select 'pear') x", "2"},
    {"Select Count(*) From (Select 'a' As K Union Select 'A ' Union Select 'b') x", "2"},
    {"Select DataLength('ab'), DataLength(N'ab'), DataLength('中文'), DataLength(Memo) From Orders Where OrderNo='R1'",
     "2|4|4|7"},
    {"Select Len(Memo), Len(Memo+'x'), Len('  ') From Orders Where OrderNo='R1'", "5|8|0"},
    {"Select OrderNo From Orders Where RTrim(Memo)+'  '='pear' Or Memo+'-'='APPLE  -' Order By OrderNo", "R1;R3"},
    {"Select Case When 'ab  '='AB' Then 1 Else 0 End, Case When LTrim(Memo)<>'apple ' Then 1 Else 0 End From Orders Where OrderNo='R1'",
     "1|0"},
    {"Select OrderNo, DateDiff(day, DateText, '2024-03-10'), DateDiff(day, '2024/2/29', DateText) From Orders Order By OrderNo",
     "R1|9|1;R2|-5|15;R3|0|10"},
    {"Select DateDiff(day, Convert(varchar(10),GetDate(),120), GetDate()), DateDiff(day, Convert(varchar(10),DateText,120), '2024-03-11')"
     " From Orders Where OrderNo='R3'",
     "0|1"},
    {"Select OrderNo, SortNo+1, 1+SortNo, SortNo+2.5 From Orders Order By OrderNo", "R1|4|4|5.5;R2|11|11|12.5;R3|8|8|9.5"},
};

TEST_F(BackEnds, StatementsGiveSqlServersResultsOnBoth)
{
    // Run in full before each case, since some cases delete or update rows. The drops are
    // conditional so that the first round works as well. Line R9 has no order, which gives the
    // outer joins with Is Null a row to find.
    const char* const schema[] = {
        "If Exists (Select * From SysObjects Where Name='Lines') Drop Table Lines",
        "If Exists (Select * From SysObjects Where Name='Orders') Drop Table Orders",
        "Create Table Orders(OrderNo varchar(20) Not Null Primary Key, ClientNo varchar(20) Null, Memo varchar(40) Null,"
        " SortNo char(4) Null, DateText varchar(20) Null)",
        "Create Table Lines(OrderNo varchar(20) Not Null, SerialNo int Not Null, GoodsNo varchar(20) Null,"
        " Primary Key(OrderNo, SerialNo))",
        "Insert Into Orders Values('R1','C1','Apple  ','3','2024/3/1'),('R2','C2','APPLE','10','20240315'),"
        "('R3','C1','Pear ','7','2024-03-10')",
        "Insert Into Lines Values('R1',1,'G1'),('R1',2,'G2'),('R2',1,'G1'),('R3',1,'G3'),('R9',1,'G4')",
    };
    // Takes the connection as a parameter so that both back ends run exactly the same statements;
    // where goes into the trace to tell them apart.
    const auto run = [&](db::Connection& connection, const char* where) {
        for (const StatementCase& c : statementCases) {
            SCOPED_TRACE(std::string(where) + ": " + c.tsql);
            // Inside the loop, so a statement that throws is reported with its message and the
            // remaining cases still run.
            try {
                for (const char* statement : schema)
                    connection.execute(QString::fromUtf8(statement));
                dbtest::Rows rows = query(connection, QString::fromUtf8(c.tsql));
                // A delete or update returns no rows worth comparing; its effect is read with the
                // check statement, which replaces the result of the first.
                if (c.check)
                    rows = query(connection, QString::fromUtf8(c.check));
                EXPECT_EQ(joined(rows.rows).join(QLatin1Char(';')), QString::fromUtf8(c.rows));
            } catch (const db::Error& e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        }
    };
    run(*embedded, "embedded");

    KORVEX_REQUIRE_PGSERVER();
    // The schema behind the database Stmt from an earlier run; Create Database below needs the
    // name free.
    testsupport::pgTestSession()->execute("drop schema if exists stmt cascade");
    db::Connection pg;
    pg.setConnectionString("Provider=SQLOLEDB.1;User ID=sa;Password=;Data Source=" + testsupport::pgTestDatabase()->text());
    pg.open();
    pg.execute(QStringLiteral("Create Database Stmt"));
    pg.execute(QStringLiteral("Use Stmt"));
    run(pg, "PostgreSQL");
}

} // namespace

namespace {

// A backup restores whole on the other back end, either way: the tables'
// rows, their keys, unique indexes, defaults, identities, foreign keys and
// views, told by what the restored database gives and refuses.
TEST_F(BackEnds, ABackupRestoresWholeOnTheOtherBackEnd)
{
    KORVEX_REQUIRE_PGSERVER();
    // The order matters: Items refers to Kinds, the view reads both, and the rows of Kinds must
    // exist before Items can name them.
    for (const char* statement : {
             "Create Table Kinds(KindNo varchar(10) Not Null Primary Key, Name varchar(20) Null Default ('none'))",
             "Create Table Items(Id int Identity(1,1) Not Null Primary Key, KindNo varchar(10) Not Null,"
             " Qty numeric(18,2) Null Default (0), Made datetime Null Default (GetDate()),"
             " Constraint FK_Items_Kinds Foreign Key (KindNo) References Kinds(KindNo))",
             "Create Unique Index IX_Items_KindQty On Items(KindNo, Qty)",
             "Create View V_Items As Select i.Id, k.Name, i.Qty From Items i Join Kinds k On k.KindNo=i.KindNo",
             "Insert Into Kinds(KindNo, Name) Values('K1','Bolt'),('K2','Nut')",
             "Insert Into Items(KindNo, Qty) Values('K1',1.5),('K2',2),('K1',3)"})
        embedded->execute(QString::fromUtf8(statement));
    // Turns a database into a list of texts that can be compared across back ends: three selects,
    // then the row made from defaults, then four refusals. Its changes are rolled back, so the
    // backup taken afterwards holds the three items again. Since each stage must equal the first,
    // the new item has to get Id 4 every time, even though an earlier call already used that Id
    // and rolled it back.
    const auto describe = [&](db::Connection& c) {
        QStringList out;
        for (const char* select : {"Select * From Kinds Order By KindNo", "Select Id, KindNo, Qty From Items Order By Id",
                                   "Select * From V_Items Order By Id"})
            out << joined(query(c, QString::fromUtf8(select)).rows).join(QLatin1Char(';'));
        c.beginTrans();
        c.execute(QStringLiteral("Insert Into Kinds(KindNo) Values('K3')"));
        // Gives neither Qty nor Made, so both must come from defaults that survived the restore.
        // Made holds the current time and differs from run to run, so the select reports only
        // whether it is set.
        c.execute(QStringLiteral("Insert Into Items(KindNo) Values('K3')"));
        out << joined(query(c, QStringLiteral("Select k.Name, i.Id, i.Qty, Case When i.Made Is Null Then 0 Else 1 End "
                                              "From Items i Join Kinds k On k.KindNo=i.KindNo Where i.KindNo='K3'")).rows)
                   .join(QLatin1Char(';'));
        // Gives the error code as a number, or "taken" when the statement went through, so a lost
        // constraint shows up as a difference in the list.
        const auto refused = [&](const char* statement) {
            const auto code = dbtest::errorOf([&] { c.execute(QString::fromUtf8(statement)); });
            return code ? QString::number(static_cast<int>(*code)) : QStringLiteral("taken");
        };
        // One rule each: K9 is no kind, so the foreign key refuses it; K1 with 3 is already in the
        // unique index; 'k1 ' is the key K1 again; and K2 still has an item. All four run in one
        // transaction, which must stay usable after each failure.
        out << refused("Insert Into Items(KindNo, Qty) Values('K9', 1)") << refused("Insert Into Items(KindNo, Qty) Values('K1', 3)")
            << refused("Insert Into Kinds(KindNo) Values('k1 ')") << refused("Delete From Kinds Where KindNo='K2'");
        c.rollbackTrans();
        return out;
    };
    const QStringList original = describe(*embedded);
    // The name 'none' and the quantity 0 come from defaults, 4 follows the three items inserted,
    // and 1 says that Made was filled. Fixing this entry keeps the later comparisons from agreeing
    // on a list that was wrong from the start.
    EXPECT_EQ(original[3], QStringLiteral("none|4|0|1"));

    QTemporaryDir files;
    const QString fromEmbedded = files.filePath(QStringLiteral("embedded.bak")), fromPostgres = files.filePath(QStringLiteral("pg.bak"));
    embedded->execute(QStringLiteral("Backup Database Acc1 To Disk='%1'").arg(fromEmbedded));
    dbtest::takeAsAccountTemplate(fromEmbedded);
    // The restore below is without Replace, so the name must be free.
    testsupport::pgTestSession()->execute("drop schema if exists rtrip cascade");
    db::Connection pg;
    pg.setConnectionString("Provider=SQLOLEDB.1;User ID=sa;Password=;Data Source=" + testsupport::pgTestDatabase()->text());
    pg.open();
    pg.execute(QStringLiteral("Restore Database RTrip From Disk='%1'").arg(fromEmbedded));
    pg.execute(QStringLiteral("Use RTrip"));
    EXPECT_EQ(describe(pg), original) << "embedded -> PostgreSQL";

    pg.execute(QStringLiteral("Backup Database RTrip To Disk='%1'").arg(fromPostgres));
    embedded->execute(QStringLiteral("Restore Database Acc2 From Disk='%1'").arg(fromPostgres));
    auto restored = connect(QStringLiteral("Acc2"));
    EXPECT_EQ(describe(*restored), original) << "PostgreSQL -> embedded";
    // Writes over the first backup. The file now holds the database after it has crossed to
    // PostgreSQL and back, which is what the last restore reads.
    restored->execute(QStringLiteral("Backup Database Acc2 To Disk='%1'").arg(fromEmbedded));
    // Leaves RTrip before it is replaced, as SQL Server does not restore over a database that the
    // connection itself is using. The same step comes before the drop at the end.
    pg.execute(QStringLiteral("Use MSDB"));
    // RTrip still exists from the first restore, hence With Replace.
    pg.execute(QStringLiteral("Restore Database RTrip From Disk='%1' With Replace").arg(fromEmbedded));
    pg.execute(QStringLiteral("Use RTrip"));
    EXPECT_EQ(describe(pg), original) << "PostgreSQL -> embedded -> PostgreSQL";
    pg.execute(QStringLiteral("Use MSDB"));
    pg.execute(QStringLiteral("Drop Database RTrip"));
}

} // namespace
