// Any text at all: the translator either gives a batch or a db::Error, and
// never crashes or hangs. Token soup and mutated statements, fixed seed.

#include "Corpus.h"
#include "TsqlFixture.h"

#include <gtest/gtest.h>
#include <random>

using namespace tsqltest;

namespace {

// Feeds random text to the translator and to SQLite, where reaching the end of the run is the
// success. The texts are either strings of random tokens or sound statements, from the corpus and
// from this list, damaged by a few random edits. Both kinds go through one helper that accepts a
// db::Error as a proper answer. A last test demands that error for nesting that is far too deep.
// The generators start from constants, so a failing run can be repeated with the same texts.
const char* const kSeeds[] = {
    "select cast(0 as bit)as btSelect,a.*  into #T   from JBUser a  select * from #T  drop table #T",
    "If exists (select * from tempdb.dbo.sysobjects where id = object_id('tempdb.dbo.#TUnit')) Drop table #TUnit "
    "Create Table #TUnit (UnitName varchar(20), InitPrice Numeric(18,3)) Select * From #TUnit Where 1=2",
    "update CKJHCheck set CKAmount=(select sum(IsNull(CKAmount,0)) from CKJHCheckDetail b where b.OrderNo=a.OrderNo) from CKJHCheck a where OrderNo='R1'",
    "delete XTReport from XTReport a where left(a.ReportName,1)<>'#'and exists ( select ModuleNo from XTReport b where b.ModuleNo=a.ModuleNo)",
    "Select Top 1 Price From CKJHCheckDetail a Left Join CKJHCheck b On a.OrderNo=b.OrderNo Where SupplierNo=:S Order By a.OrderNo Desc",
    "If Not EXISTS (Select StoreNo From CKCurrStore Where StoreNo='1') Insert CKCurrStore(StoreNo,GoodsNo)Values('1',:G) Else Update CKCurrStore Set LoseQty=IsNull(LoseQty,0)+:Q",
    "Select*, (Case IsNull(IsDefault,0) When 0 then N'否' Else '是' End ) As SysDefault From XTReport Where ModuleNo='1' union all select *, 'x' from XTReport",
    "select Convert(varchar(10),GetDate(),120), DateDiff(day,OrderDate,'2024-03-01'), DateAdd(month,1,OrderDate) from CKJHCheck",
    "Exec P_CheckBom :Parent, 'G 2', -3, Null, @IsOK=@IsOK OUTPUT",
    "Restore Database Korv001 From Disk='/b/k.bak' with File=1,Recovery,Replace ,move 'K_Data' to '/d/k.mdf'",
    "Select top 1 b.xscale from sysobjects a Left Join SysColumns b On a.id=b.id where a.Name='JBGoods' and b.xusertype='108'",
    "if exists (select * from sysobjects where name='TextGX' ) begin Drop Table TextGX end create table TextGX(ID int )",
};

// Besides whole words the list holds halves, such as a lone quote, an open comment and a call
// without its closing bracket, so that unterminated input is common. Both random tests pick by
// index, so adding or moving an entry changes the texts they produce.
const char* const kTokens[] = {
    "select", "Select*From", "from", "where", "and", "or", "not", "in", "exists", "(", ")", ",", ".", "..", "+", "-", "*",
    "/", "=", "<>", "<=", "'", "''", "'x'", "N'中'", "[a]", "\"b\"", "#T", "tempdb.dbo.#T", "MSDB.dbo.X", ":P", "@v",
    "@@identity", "1", "2.5", "1e3", "case", "when", "then", "else", "end", "begin", "if", "insert", "into", "values",
    "update", "set", "delete", "top", "1", "order", "by", "group", "having", "union", "all", "join", "left", "on", "as",
    "IsNull(", "Convert(", "Cast(", "DateDiff(", "day", "int", "varchar(10)", "numeric(18,2)", "exec", "use", "kill",
    "drop", "table", "create", "alter", "column", "add", "--", "/*", "*/", ";", "go", "like", "'%a%'", "escape",
    "sysobjects", "syscolumns", "object_id(", "GetDate()", "distinct", "null", "is",
};

// P and S are given values so that texts naming them can get as far as execution. Only db::Error
// is caught; an exception of another type leaves the helper and fails the test.
void feed(TsqlFixture& fx, const QString& text)
{
    try {
        fx.run(text, {{QStringLiteral("P"), db::Value(1)}, {QStringLiteral("S"), db::Value("S1")}});
    } catch (const db::Error&) {
        // refused or failed in SQLite: both are fine, a crash is not
    }
}

TEST(Robustness, TokenSoupNeverCrashes)
{
    std::mt19937 rng(20240315);
    // One fixture takes all the texts with no savepoint around them, so what one text changes in
    // the database can still be there for the next.
    TsqlFixture fx;
    constexpr int tokenCount = sizeof(kTokens) / sizeof(kTokens[0]);
    for (int n = 0; n < 3000; ++n) {
        const int len = 1 + static_cast<int>(rng() % 30);
        QString text;
        for (int k = 0; k < len; ++k) {
            text += QString::fromUtf8(kTokens[rng() % tokenCount]);
            // A blank follows in three cases out of four. Otherwise tokens run together and form
            // new ones, as 1 and 2.5 become 12.5.
            if (rng() % 4)
                text += QLatin1Char(' ');
        }
        feed(fx, text);
    }
    SUCCEED();
}

// Everything the corpus holds, and the few seeds above, mutated at random.
QStringList mutationSeeds()
{
    // The corpus comes first and the local seeds after it; the order matters because a seed is
    // picked by its index.
    QStringList seeds = corpusTexts();
    for (const char* seed : kSeeds)
        seeds << QString::fromUtf8(seed);
    return seeds;
}

TEST(Robustness, MutatedStatementsNeverCrash)
{
    const QStringList seeds = mutationSeeds();
    // Fails if the corpus adds nothing, which would otherwise go unnoticed with the test running
    // on the local seeds alone.
    ASSERT_GT(seeds.size(), int(std::size(kSeeds)));
    std::mt19937 rng(42);
    TsqlFixture fx;
    constexpr int tokenCount = sizeof(kTokens) / sizeof(kTokens[0]);
    for (int n = 0; n < 12000; ++n) {
        QString text = seeds[static_cast<int>(rng() % static_cast<unsigned>(seeds.size()))];
        const int edits = 1 + static_cast<int>(rng() % 4);
        // An edit can leave the text empty, and the loop then has to stop, since the position is
        // taken modulo the text's size.
        for (int k = 0; k < edits && !text.isEmpty(); ++k) {
            const int at = static_cast<int>(rng() % static_cast<unsigned>(text.size()));
            switch (rng() % 4) {
            case 0: text.remove(at, 1 + static_cast<int>(rng() % 8)); break;
            case 1: text.insert(at, QString::fromUtf8(kTokens[rng() % tokenCount])); break;
            // Copies up to 12 characters from a random place in the text itself, which repeats
            // pieces of clauses.
            case 2: text.insert(at, text.mid(static_cast<int>(rng() % static_cast<unsigned>(text.size())), 12)); break;
            default: text.truncate(at); break;
            }
        }
        // undone afterwards, so the fixture's tables and rows stay for the next text
        fx.exec(QStringLiteral("SAVEPOINT mutated"));
        feed(fx, text);
        // Rolling back to a savepoint undoes the changes but keeps the savepoint open; without the
        // release after it, one more would stay open for each of the 12000 rounds.
        fx.exec(QStringLiteral("ROLLBACK TO mutated"));
        fx.exec(QStringLiteral("RELEASE mutated"));
    }
}

// Nesting has to be stopped by a limit that raises db::Error, because recursion that follows the
// input down would use up the stack. Brackets and case expressions are tried separately, as each
// nests in its own way.
TEST(Robustness, DeepNestingIsRefusedNotOverflowed)
{
    TsqlFixture fx;
    const QString deep = QStringLiteral("select ") + QString(5000, QLatin1Char('(')) + QStringLiteral("1") + QString(5000, QLatin1Char(')'));
    EXPECT_THROW(fx.run(deep), db::Error);
    const QString cases = QStringLiteral("select ") + QStringLiteral("case when 1=1 then ").repeated(3000) + QStringLiteral("1")
                        + QStringLiteral(" end").repeated(3000);
    EXPECT_THROW(fx.run(cases), db::Error);
    // The other side of the limit: 50 levels must still work, so the limit cannot simply be set
    // very low.
    EXPECT_EQ(fx.rows(QStringLiteral("select ") + QString(50, QLatin1Char('(')) + QStringLiteral("1") + QString(50, QLatin1Char(')'))),
              QStringLiteral("1"));
}

} // namespace
