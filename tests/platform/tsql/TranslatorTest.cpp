// Batches as steps: temp tables, IF/ELSE, procedure calls, server commands,
// result-column hints, the catalogue views, the cache and strict errors.

#include "TsqlFixture.h"

#include <gtest/gtest.h>
#include <cstring>
#include <sqlite3.h>

using namespace tsqltest;
using namespace db::tsql;
using db::Value;

namespace {

// Translates without a catalogue, so a test built on it sees only what the T-SQL text itself gives
// away: no column types, no lengths. Tests that need those call translate() with the fixture's
// catalogue instead. The batch comes back as a shared pointer, which the cache test compares by
// address.
std::shared_ptr<const Batch> tr(const QString& text, const TranslateOptions& options = {})
{
    return translate(text, nullptr, options);
}

// The second pass meets the table the first one left, with a row in it. Its probe must therefore
// drop the table before the CREATE, and the final count of 1 shows that: each pass inserts one
// row, so a table that survived would hold two.
TEST(TempTables, ExistenceProbeBatchRunsTwiceOnOneConnection)
{
    TsqlFixture fx;
    const QString batch = QStringLiteral(
        "If exists (select * from tempdb.dbo.sysobjects              where id = object_id('tempdb.dbo.#TUnit'))   Drop table #TUnit"
        "   Create Table #TUnit   (       UnitName    varchar(20),    InitPrice   Numeric(18,3)  )  Select * From #TUnit Where 1=2");
    for (int run = 0; run < 2; ++run) {
        // The last select is filtered by 1=2 and gives no rows, yet the run must still report a
        // result with its column names. Here hasRows speaks of a result set, not of how many rows
        // came.
        RunResult r = fx.run(batch);
        EXPECT_TRUE(r.hasRows) << "run " << run;
        EXPECT_EQ(r.columns, (QStringList{QStringLiteral("UnitName"), QStringLiteral("InitPrice")}));
        fx.run(QStringLiteral("Insert Into #TUnit(UnitName,InitPrice) Values('pcs',1.5)"));
    }
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from #TUnit")), QStringLiteral("1"));
    // the generic probe (no drop) sees the temp table as well
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from tempdb..sysobjects where id=object_id('tempdb..#TUnit')")),
              QStringLiteral("1"));
}

// One batch creates the table, reads it and drops it, so the result has to be kept with its hints
// although the table behind it is gone when the run returns.
TEST(TempTables, SelectIntoKeepsTheBooleanTickColumn)
{
    TsqlFixture fx;
    RunResult r = fx.run(QStringLiteral("select cast(0 as bit)as btSelect,a.*  into #T   from JBUser a  select * from #T  drop table #T"));
    ASSERT_TRUE(r.hasRows);
    ASSERT_FALSE(r.hints.empty());
    EXPECT_EQ(r.hints[0], ColumnHint::Boolean);
    // JBUser's own bit column reads as Boolean too
    ASSERT_EQ(r.hints.size(), 5u);
    // Hints are read by column position: 0 is btSelect and the four columns of a.* follow, so the
    // last of them sits at 4. The size is asserted first because a hint list may be shorter than
    // the column list.
    EXPECT_EQ(r.hints[4], ColumnHint::Boolean);
    // the statements after the result still ran
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from tempdb..sysobjects where name='#T'")), QStringLiteral("0"));

    // Made through the server layer's DDL, the table keeps its declared types
    // for later batches, and its text compares as on the server.
    const auto batch = translate(QStringLiteral("select cast(0 as bit) as btSelect, UserName into #U from JBUser"), &fx.catalogue(),
                                 TranslateOptions{});
    // SELECT INTO becomes two steps when the catalogue knows the types: a server step that
    // declares the table, then the statement that fills it. The type of btSelect comes from the
    // cast, while varchar(20) for UserName can only come from the catalogue.
    ASSERT_EQ(batch->steps.size(), 2u);
    EXPECT_EQ(batch->steps[0].server.kind, ServerStep::Kind::CreateTable);
    EXPECT_EQ(batch->steps[0].server.definition, QStringLiteral("Create Table #U ([btSelect] bit, [UserName] varchar(20))"));
    // The filling step names the table it makes and returns no rows, so a caller must not wait for
    // a result from it.
    EXPECT_EQ(batch->steps[1].sql.createsTable, QStringLiteral("#U"));
    EXPECT_FALSE(batch->steps[1].sql.returnsRows);
    fx.run(QStringLiteral("select cast(0 as bit) as btSelect, UserName into #U from JBUser"));
    // The stored value is Admin. It is found by 'ADMIN ' only if the new column ignores both
    // letter case and trailing blanks, as the declared column does.
    EXPECT_EQ(fx.rows(QStringLiteral("select UserName from #U where UserName='ADMIN '")), QStringLiteral("Admin"));
    // A separate translation has nothing but the catalogue to learn from, so the Boolean hint here
    // shows that #U was entered there with its bit column when the batch ran.
    const auto later = translate(QStringLiteral("select * from #U"), &fx.catalogue(), TranslateOptions{});
    ASSERT_FALSE(later->steps[0].sql.hints.empty());
    EXPECT_EQ(later->steps[0].sql.hints[0], ColumnHint::Boolean);
}

// Covers three sources of column types: a derived table, a parameter whose type is known only from
// its bound value, and a permanent target. In each the copied text must still match without regard
// to case.
TEST(TempTables, SelectIntoKeepsServerComparisonsWhereTheTypesComeFromTheQuery)
{
    TsqlFixture fx;
    // through a derived table the columns are still known
    fx.run(QStringLiteral("select * into #Q5 from (select UserName from JBUser) x"));
    EXPECT_EQ(fx.rows(QStringLiteral("select UserName from #Q5 where UserName='admin'")), QStringLiteral("Admin"));
    // a column of a type only the run knows still compares text as the server does
    fx.run(QStringLiteral("select :P as P, UserNo into #Q6 from JBUser"), {{QStringLiteral("P"), Value("Abc")}});
    EXPECT_EQ(fx.rows(QStringLiteral("select P from #Q6 where P='ABC ' and UserNo='001'")), QStringLiteral("Abc"));
    // a permanent target enters the type catalogue
    fx.run(QStringLiteral("select UserNo, UserName, StopFlag into JBUserCopy from JBUser"));
    EXPECT_EQ(fx.rows(QStringLiteral("select UserNo from JBUserCopy where UserName='ZHANG'")), QStringLiteral("002"));
    // The lookup returns an optional, so it is asserted before it is dereferenced. A type of bit
    // shows that the copy took over the source column's declared type and not just its stored
    // number.
    const auto col = fx.catalogue().column(QStringLiteral("JBUserCopy"), QStringLiteral("StopFlag"));
    ASSERT_TRUE(col);
    EXPECT_EQ(col->type, QStringLiteral("bit"));
}

// With no catalogue behind tr(), each hint here follows from the expression alone: the cast or
// convert target, or the function called. Sum reads as Numeric and Count as Integer whatever their
// argument.
TEST(Hints, ResultColumnsReadAsTheServerTypesThem)
{
    const auto b = tr(QStringLiteral("Select GetDate() As ServerTime, cast(0 as bit) as b, Sum(x) as s, Count(*) c, "
                                     "Convert(varchar(10),d,20) v, Convert(numeric(18,2),q) n, UserNo From T"));
    // The step is reached with at(), which throws on an empty batch rather than reading past its
    // end. The seven selected columns give six hints, so code that reads hints must check the size
    // before using a column's index.
    const auto& hints = b->steps.at(0).sql.hints;
    const std::vector<ColumnHint> expected{ColumnHint::DateTime, ColumnHint::Boolean, ColumnHint::Numeric,
                                           ColumnHint::Integer,  ColumnHint::Text,    ColumnHint::Numeric};
    EXPECT_EQ(hints, expected); // the plain column at the end carries none

    // carried out of derived tables, for * and for columns named through them
    TsqlFixture fx;
    const QString derived = QStringLiteral("(select cast(0 as bit) as btSelect, GetDate() as T, UserNo from JBUser) x");
    // The star and the named list must give the same hints. The named list also mixes a qualified
    // column, x.btSelect, with a bare one, T, so both ways of resolving a name into the derived
    // table are used.
    for (const QString& select : {QStringLiteral("select * from "), QStringLiteral("select x.btSelect, T, UserNo from ")}) {
        const auto batch = translate(select + derived, &fx.catalogue(), TranslateOptions{});
        const std::vector<ColumnHint>& h = batch->steps.at(0).sql.hints;
        ASSERT_GE(h.size(), 2u) << select.toStdString();
        EXPECT_EQ(h[0], ColumnHint::Boolean) << select.toStdString();
        EXPECT_EQ(h[1], ColumnHint::DateTime) << select.toStdString();
    }
}

// Running the same text twice takes each branch once: the first run finds no row and inserts 2.5,
// the second finds it and adds 2.5, which gives the expected 5. Taking the insert branch twice, or
// the update branch first, would not end there.
TEST(Branches, IfNotExistsElseUpsertsWithParameters)
{
    TsqlFixture fx;
    const QString upsert = QStringLiteral(
        "If Not EXISTS (Select StoreNo                      From CKCurrStore                      Where StoreNo='S9' and GoodsNo=:GoodsNo1)"
        "   Insert CKCurrStore(StoreNo,GoodsNo,LoseQty)Values('S9',:GoodsNo2,:Quantity1) Else"
        "   Update CKCurrStore Set LoseQty=IsNull(LoseQty,0)+:Quantity2 Where StoreNo='S9' and GoodsNo=:GoodsNo3");
    // The statement uses a separate name for every place a value goes, so GoodsNo1 to GoodsNo3 all
    // carry G1 and both quantities carry 2.5. Each must be supplied, since either branch may run.
    const QMap<QString, Value> p{{QStringLiteral("GoodsNo1"), Value("G1")}, {QStringLiteral("GoodsNo2"), Value("G1")},
                                 {QStringLiteral("GoodsNo3"), Value("G1")}, {QStringLiteral("Quantity1"), Value(2.5)},
                                 {QStringLiteral("Quantity2"), Value(2.5)}};
    fx.run(upsert, p);
    fx.run(upsert, p);
    EXPECT_EQ(fx.rows(QStringLiteral("select LoseQty from CKCurrStore where StoreNo='S9'")), QStringLiteral("5"));

    const auto b = tr(upsert);
    ASSERT_EQ(b->steps.size(), 1u);
    const IfStep& branch = b->steps[0].branch;
    // NOT EXISTS is kept as a plain probe with a negate flag, so whoever runs the step must flip
    // the probe's answer before choosing a branch.
    EXPECT_TRUE(branch.negate);
    // Each statement within the step lists only its own parameters, in the order it uses them. The
    // probe needs GoodsNo1 alone, and the update needs Quantity2 before GoodsNo3, so values are
    // bound per statement and not once for the batch.
    EXPECT_EQ(branch.probe.parameterNames, QStringList{QStringLiteral("GoodsNo1")});
    ASSERT_TRUE(branch.elseSteps);
    EXPECT_EQ(branch.elseSteps->at(0).sql.parameterNames, (QStringList{QStringLiteral("Quantity2"), QStringLiteral("GoodsNo3")}));
}

// The inner IF has no ELSE of its own and stands inside BEGIN and END, so the ELSE after END must
// pair with the outer IF. User 001 exists, so the block runs: 001 is renamed, 009 is added without
// a name, and no row may read 'never'.
TEST(Branches, BeginEndBlocksAndNestedIf)
{
    TsqlFixture fx;
    fx.run(QStringLiteral("if exists(select * from JBUser where UserNo='001') begin update JBUser set UserName='A' where UserNo='001' "
                          "if not exists(select * from JBUser where UserNo='009') insert into JBUser(UserNo) values('009') end "
                          "else update JBUser set UserName='never'"));
    EXPECT_EQ(fx.rows(QStringLiteral("select UserNo, UserName from JBUser order by UserNo")),
              QStringLiteral("001|A;002|Zhang;009|NULL"));
}

TEST(Catalogue, NumericColumnScaleFollowsAlterColumn)
{
    TsqlFixture fx;
    const QString scale = QStringLiteral(
        "Select top 1 b.xscale from sysobjects a Left Join SysColumns b On a.id=b.id where a.Name='JBGoods' and b.xusertype='108' ");
    // The probe asks for one row without an order. It answers for Price, the only column altered
    // below, since its result moves from 4 to 2 with that change; Quantity has scale 3.
    EXPECT_EQ(fx.rows(scale), QStringLiteral("4"));
    // The table is asked for as 'jbgoods' but reported as JBGoods: names are compared without
    // regard to case and returned as they were declared.
    EXPECT_EQ(fx.rows(QStringLiteral("Select a.name,b.name as ColumnName,b.xtype,b.xusertype,b.xscale from Sysobjects a  Left Join SysColumns b "
                                     "On a.id=b.id       where a.Name='jbgoods' and b.name='Quantity'")),
              QStringLiteral("JBGoods|Quantity|108|108|3"));
    // The change must reach both the catalogue views and the table: the probe then gives scale 2,
    // and the price must still be readable from the altered table.
    fx.run(QStringLiteral("alter table JBGoods alter Column Price numeric(18,2)"));
    EXPECT_EQ(fx.rows(scale), QStringLiteral("2"));
    EXPECT_EQ(fx.rows(QStringLiteral("select Price from JBGoods where GoodsNo='G1'")), QStringLiteral("1.25"));
}

// The second run must find S1 and skip the ALTER, as adding a column that already exists is an
// error. The probe spells the table with brackets and a schema inside the literal, which object_id
// has to resolve to the same id as the bare 'TextGX' used at the end.
TEST(Catalogue, ColumnProbeAddsAWageColumnOnce)
{
    TsqlFixture fx;
    const QString add = QStringLiteral(
        "if not exists (select * from dbo.syscolumns  where id = object_id(N'[dbo].[TextGX]') and [name]='S1') begin"
        " alter table TextGX Add S1 numeric(18,5) end");
    fx.run(add);
    fx.run(add);
    // One row of three old values and a single NULL shows that the column was added exactly once
    // and that the existing row was kept.
    EXPECT_EQ(fx.rows(QStringLiteral("select * from TextGX")), QStringLiteral("1|2|3|NULL"));
    EXPECT_EQ(fx.rows(QStringLiteral("select xscale from syscolumns where id=object_id('TextGX') and name='s1'")), QStringLiteral("5"));
}

TEST(Exec, ProcedureCallsBecomeStepsWithTheirArguments)
{
    const auto b = tr(QStringLiteral("Exec P_CheckBom :Parent, 'G 2', -3, Null, @IsOK=@IsOK OUTPUT  exec P_Addtree  'G001' "));
    // The second call begins with no separator after OUTPUT, so the argument list of the first
    // must end by itself when the next statement's keyword comes.
    ASSERT_EQ(b->steps.size(), 2u);
    const ExecStep& call = b->steps[0].exec;
    EXPECT_EQ(b->steps[0].kind, Step::Kind::Exec);
    EXPECT_EQ(call.procedure, QStringLiteral("P_CheckBom"));
    ASSERT_EQ(call.arguments.size(), 5u);
    EXPECT_EQ(call.arguments[0].parameter, QStringLiteral("Parent"));
    EXPECT_EQ(call.arguments[1].literal->toString(), QStringLiteral("G 2"));
    // The minus sign is folded into the literal, so the argument is one value, -3, and not an
    // expression to be worked out later.
    EXPECT_EQ(call.arguments[2].literal->toInt(), -3);
    // A written Null is a literal that is present and holds a null value. It differs from an
    // argument given by a parameter, which fills the parameter field instead.
    EXPECT_TRUE(call.arguments[3].literal->isNull());
    // In @IsOK=@IsOK OUTPUT the left side is the procedure's own argument name and keeps its @.
    // The right side is the caller's variable and becomes a parameter without the @, in the same
    // form as :Parent.
    EXPECT_EQ(call.arguments[4].name, QStringLiteral("@IsOK"));
    EXPECT_EQ(call.arguments[4].parameter, QStringLiteral("IsOK"));
    EXPECT_TRUE(call.arguments[4].output);
    EXPECT_EQ(b->steps[1].exec.procedure, QStringLiteral("P_Addtree"));
}

// One server command with the step kind and the field values it must turn into. The values are
// compared as a single string built by arguments().
struct ServerCase {
    const char* tsql;
    ServerStep::Kind kind;
    const char* args; // joined by '|'
};

class ServerCommands : public ::testing::TestWithParam<ServerCase> {};

// The arguments a command carries, in the order of its fields.
std::string arguments(const ServerStep& step)
{
    // Database and files come first, then the pairs of a restore's moves, then session, table,
    // column and definition. An expected string must follow this order whatever the order in the
    // command's text.
    QStringList parts{step.database, step.file, step.logFile};
    for (const ServerStep::Move& move : step.moves)
        parts << move.logicalName << move.file;
    // A session of 0 stands for none and is turned into an empty string, so that it drops out with
    // the other unused fields; Kill 53 leaves just "53".
    parts << (step.session ? QString::number(step.session) : QString()) << step.table << step.column << step.definition;
    // Leaving out empty fields keeps the expected strings short, but the string then no longer
    // tells which field a value came from. A restore of the file list gives only its path, and
    // sp_who gives an empty string.
    parts.removeAll(QString());
    return parts.join(QLatin1Char('|')).toStdString();
}

// Requires exactly one step before looking into it, so a command whose trailing options were split
// off as a second statement fails here rather than passing on its first half.
TEST_P(ServerCommands, CarryTheirArguments)
{
    const ServerCase& c = GetParam();
    const auto b = tr(QString::fromUtf8(c.tsql));
    ASSERT_EQ(b->steps.size(), 1u) << c.tsql;
    ASSERT_EQ(b->steps[0].kind, Step::Kind::Server);
    EXPECT_EQ(b->steps[0].server.kind, c.kind);
    EXPECT_EQ(arguments(b->steps[0].server), std::string(c.args));
}

// Options that do not appear in the expected strings, such as Init, Skip, Recovery or the NOT NULL
// of an altered column, must be accepted without reaching these fields. MSDB.dbo.AccountInfo loses
// its dbo and keeps its database, while CREATE TABLE carries its whole text as the definition.
INSTANTIATE_TEST_SUITE_P(All, ServerCommands, ::testing::Values(
    ServerCase{"Use Korv002", ServerStep::Kind::Use, "Korv002"},
    ServerCase{"BackUp DataBase Korv001 To Disk='/b/k.bak' With Init,Name='DBBak',Skip,NoFormat", ServerStep::Kind::BackupDatabase, "Korv001|/b/k.bak"},
    ServerCase{"restore filelistonly from disk='/b/k.bak' with file=1", ServerStep::Kind::RestoreFileListOnly, "/b/k.bak"},
    ServerCase{"Restore Database Korv001 From Disk='/b/k.bak' with File=1,Recovery,Replace ,move 'K_Data' to '/d/k.mdf',move 'K_Log' to '/d/k.ldf'",
               ServerStep::Kind::RestoreDatabase, "Korv001|/b/k.bak|K_Data|/d/k.mdf|K_Log|/d/k.ldf"},
    ServerCase{"Drop Database  Korv001", ServerStep::Kind::DropDatabase, "Korv001"},
    ServerCase{"Create Database [Korv003]", ServerStep::Kind::CreateDatabase, "Korv003"},
    ServerCase{"exec sp_attach_db @dbname='Korv001', @filename1='/d/k.mdf', @filename2='/d/k.ldf'", ServerStep::Kind::AttachDatabase, "Korv001|/d/k.mdf|/d/k.ldf"},
    ServerCase{"exec sp_who", ServerStep::Kind::Who, ""},
    ServerCase{"Kill 53", ServerStep::Kind::Kill, "53"},
    ServerCase{"alter table JBGoods alter Column Price numeric(18,4) not null", ServerStep::Kind::AlterColumn, "JBGoods|Price|numeric(18,4)"},
    ServerCase{"alter table MSDB.dbo.AccountInfo Add Memo varchar(40)", ServerStep::Kind::AlterTableAdd, "MSDB.AccountInfo|Memo varchar(40)"},
    ServerCase{"Create Table #Date(dtDate datetime,XQJ varchar(20),btSelect bit,ISWork bit)", ServerStep::Kind::CreateTable,
               "#Date|Create Table #Date(dtDate datetime,XQJ varchar(20),btSelect bit,ISWork bit)"},
    ServerCase{"set nocount on", ServerStep::Kind::NoOp, ""}));

TEST(Splitting, GluedFormsAndStatementsWithoutSeparators)
{
    const auto b = tr(QStringLiteral(" Use Master  exec sp_who  Select*From JBUser Where UserNo='x'and UserName='#'"
                                     "select Max(CurrVersion)As CurrVersion From XTUpgrade;;delete T where a=1 insert T values(1) select 2"));
    // The seven are Use, sp_who, two selects, delete, insert and select. The doubled semicolon
    // must not add an empty step, and a literal that touches the next keyword, as in 'x'and, must
    // end at its quote.
    ASSERT_EQ(b->steps.size(), 7u);
    // The text is rebuilt from tokens, not copied: keywords come out in capitals, names in
    // brackets and blanks in fixed places. The '#' inside quotes stays text and is not taken for a
    // temp table.
    EXPECT_EQ(b->steps[2].sql.sql, "SELECT * FROM [JBUser] WHERE [UserNo] = 'x' AND [UserName] = '#'");
    EXPECT_EQ(b->steps[3].sql.sql, "SELECT max([CurrVersion]) AS [CurrVersion] FROM [XTUpgrade]");
    // T-SQL lets DELETE and INSERT go without FROM and INTO; the translation writes them in, as
    // SQLite's grammar requires them.
    EXPECT_EQ(b->steps[4].sql.sql, "DELETE FROM [T] WHERE [a] = 1");
    EXPECT_EQ(b->steps[5].sql.sql, "INSERT INTO [T] VALUES (1)");
    EXPECT_TRUE(b->steps[6].sql.returnsRows);
}

TEST(Splitting, ParenthesisedSelectsStandAsStatementsAndInsertSources)
{
    TsqlFixture fx;
    // Parentheses around a select must not close the statement, as UNION ALL may follow. The
    // trailing select 3 is a statement of its own, so its row must not appear with the 1 and 2 of
    // the union.
    EXPECT_EQ(fx.rows(QStringLiteral("(select 1) union all (select 2) select 3")), QStringLiteral("1;2"));
    EXPECT_EQ(fx.rows(QStringLiteral("(select top 1 UserNo from JBUser order by UserNo desc)")), QStringLiteral("002"));
    // Two parenthesised parts follow the table name here: the first is the column list, the second
    // the source of the rows. They are told apart by the select inside.
    fx.run(QStringLiteral("insert JBUser (UserNo) (select '009')"));
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from JBUser where UserNo='009'")), QStringLiteral("1"));
}

// The result of + depends on both operands: UserNo is the text 002, so beside 1 it gives 3, beside
// 1.5 it gives 3.5, and beside 'x' it stays text and gives 002x.
TEST(Plus, TextAndNumbersAsTheServerConvertsThem)
{
    TsqlFixture fx;
    // text beside an int converts to int, in either order; beside text it concatenates
    EXPECT_EQ(fx.rows(QStringLiteral("select UserNo+1, 1+UserNo, UserNo+'x', UserNo+1.5 from JBUser where UserNo='002'")),
              QStringLiteral("3|3|002x|3.5"));
    EXPECT_EQ(fx.rows(QStringLiteral("select SortNo+1, 1+SortNo, SortNo+Quantity from JBGoods where GoodsNo='G1'")),
              QStringLiteral("3|3|12"));
    // Text beside an int has to be readable as an int. A code such as A-01 is not, and neither is
    // '1.5', which must raise the conversion error rather than give 2.5.
    for (const char* bad : {"select GoodsCode+1 from JBGoods where GoodsNo='G1'", "select '1.5'+1"}) {
        try {
            fx.rows(QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const db::Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("在将 varchar 值"))) << e.message().toStdString();
        }
    }
}

// Each blank between signs has to survive the translation. The values come out as 5, then 3 * 2 =
// 6, then 2 - 1 = 1, and the WHERE clause holds only if its own pair of signs was kept.
TEST(Plus, SignsInARowStayOperatorsNotAComment)
{
    TsqlFixture fx;
    // "- -5" written without its blank would be "--5", a comment in SQLite
    EXPECT_EQ(fx.rows(QStringLiteral("select - -5, 3 * - -2, 2 - - -1 where 5 = - -5")), QStringLiteral("5|6|1"));
    // Two signs cancel out, so the condition holds for every row and the count must equal that of
    // the whole table. The same rule is tested here on a column instead of a number.
    EXPECT_EQ(fx.rows(QStringLiteral("select count(*) from JBGoods where SortNo = - -SortNo")), fx.rows(QStringLiteral("select count(*) from JBGoods")));
}

TEST(Plus, LongChainsTranslateWhole)
{
    // The fold of a chain is linear in its length (bench: BM_TranslatePlusChain).
    QString text = QStringLiteral("select a0");
    // Adds a1 to a4999 after a0, which makes 5000 operands. Nested calls that deep would also show
    // up a translation that recurses once per operand or drops part of the chain.
    for (int i = 1; i < 5000; ++i)
        text += QStringLiteral(" + a%1").arg(i);
    const auto b = tr(text + QStringLiteral(" from t"));
    const std::string& sql = b->steps[0].sql.sql;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // With the two checks after it, it pins the beginning, the innermost calls and the end of a
    // text too long to compare in full.
    EXPECT_EQ(sql.rfind("SELECT tsql_plus(tsql_plus(", 0), 0u);
    // The chain must fold from the left: a0 and a1 are joined first, then a2 is added to their
    // result. The grouping matters because + may add or concatenate, depending on what stands on
    // each side.
    EXPECT_NE(sql.find("[a0],[a1]),[a2])"), std::string::npos);
    EXPECT_NE(sql.find("),[a4999]) FROM [t]"), std::string::npos);
}

TEST(Splitting, ParametersAreNotSeenInsideLiteralsAndCanBeSwitchedOff)
{
    // Only :B and :b are parameters. They differ in case alone, so they count as one, listed once
    // under its first spelling; ':x' and ':C' lie inside quotes and remain text.
    const auto b = tr(QStringLiteral("select ':x', a from t where b=:B and c=:b and d=':C'"));
    EXPECT_EQ(b->steps[0].sql.parameterNames, QStringList{QStringLiteral("B")});
    // With parameters switched off a colon name has no meaning left, and the statement is refused
    // instead of being passed on with the colon in it.
    TranslateOptions off;
    off.parseParameters = false;
    EXPECT_THROW(tr(QStringLiteral("select a from t where b=:B"), off), db::Error);
}

TEST(Names, DatabasesMapToSchemasAsTheConnectionConfigures)
{
    TranslateOptions o;
    o.currentDatabase = QStringLiteral("Korv001");
    o.currentSchema = QStringLiteral("acct");
    // Five kinds of name in one FROM: the current database and a bare dbo both lead to the
    // configured schema, MSDB and other databases become schemas of their own name, and a # table
    // goes to temp.
    const auto b = tr(QStringLiteral("select * from Korv001.dbo.JBUser a join dbo.JBGoods g on 1=1 join MSDB..AccountInfo m on 1=1 "
                                     "join #T t on 1=1 join Other.dbo.X x on 1=1"), o);
    EXPECT_EQ(b->steps[0].sql.sql,
              "SELECT * FROM [acct].[JBUser] AS [a] JOIN [acct].[JBGoods] AS [g] ON 1 = 1 JOIN [MSDB].[AccountInfo] AS [m] ON 1 = 1 "
              "JOIN temp.[#T] AS [t] ON 1 = 1 JOIN [Other].[X] AS [x] ON 1 = 1");
    EXPECT_EQ(schemaForDatabase(QStringLiteral("tempdb"), o), QStringLiteral("temp"));
    // Database names are matched without regard to case, but the schema comes back in its fixed
    // spelling: msdb gives MSDB, and KORV001 gives acct because it equals the current database.
    EXPECT_EQ(schemaForDatabase(QStringLiteral("msdb"), o), QStringLiteral("MSDB"));
    EXPECT_EQ(schemaForDatabase(QStringLiteral("KORV001"), o), QStringLiteral("acct"));
}

TEST(Facts, StatementsCarryWhatTheyReachAndWhatTheyDrop)
{
    using Ddl = StatementFacts::Ddl;
    const auto join = tr(QStringLiteral("select * from MSDB..AccountInfo a join JBUser b on b.UserNo = 'msdb' "
                                        "where exists (select 1 from Acc2.dbo.Goods)"));
    const StatementFacts& f = join->steps[0].sql.facts;
    // Tables are listed in the order the text names them, those of a subquery included. A name
    // without a database is entered under main, the default schema when the options set none.
    EXPECT_EQ(f.tables, (std::vector<TableName>{{QStringLiteral("MSDB"), QStringLiteral("AccountInfo")},
                                                {QStringLiteral("main"), QStringLiteral("JBUser")},
                                                {QStringLiteral("Acc2"), QStringLiteral("Goods")}}));
    // Asked in another case than the text uses, since schema names must match whatever their case.
    EXPECT_TRUE(f.touches(QStringLiteral("msdb")));
    EXPECT_TRUE(f.touches(QStringLiteral("ACC2")));
    EXPECT_EQ(f.ddl, Ddl::None);
    // a name in a literal or a column reaches nothing
    EXPECT_FALSE(tr(QStringLiteral("select MSDBNo from T where Name = 'msdb'"))->steps[0].sql.facts.touches(QStringLiteral("MSDB")));
    // The counterpart of the case before: a literal normally reaches nothing, but the argument of
    // object_id is itself an object's name, so the database within it counts.
    EXPECT_TRUE(tr(QStringLiteral("select object_id('msdb..X')"))->steps[0].sql.facts.touches(QStringLiteral("MSDB")));

    // A statement and the facts it must carry. An empty column means that the statement concerns
    // the whole object.
    struct D { const char* tsql; Ddl ddl; const char* schema; const char* object; const char* column; };
    const D cases[] = {
        {"drop table #T", Ddl::DropTable, "temp", "#T", ""},
        {"drop table MSDB.dbo.X", Ddl::DropTable, "MSDB", "X", ""},
        {"drop view [V 1]", Ddl::DropView, "main", "V 1", ""},
        {"alter table JBGoods drop column [Memo]", Ddl::DropColumn, "main", "JBGoods", "Memo"},
        {"create view V2 as select UserNo from JBUser", Ddl::CreateView, "main", "V2", ""},
        {"if exists (select * from tempdb..sysobjects where id = object_id('tempdb..#X')) drop table #X",
         Ddl::DropTable, "temp", "#X", ""},
    };
    // The guarded drop, an IF EXISTS probe followed by DROP TABLE, has to come out as a single Sql
    // step with the same facts as a plain drop. Code that looks only at the facts then treats both
    // alike.
    for (const D& c : cases) {
        const auto b = tr(QString::fromUtf8(c.tsql));
        ASSERT_EQ(b->steps.size(), 1u) << c.tsql;
        ASSERT_EQ(b->steps[0].kind, Step::Kind::Sql) << c.tsql;
        const StatementFacts& facts = b->steps[0].sql.facts;
        EXPECT_EQ(facts.ddl, c.ddl) << c.tsql;
        // The name is stored without its brackets and with its schema resolved: [V 1] becomes V 1
        // under main, and #T belongs to temp.
        EXPECT_EQ(facts.object, (TableName{QString::fromUtf8(c.schema), QString::fromUtf8(c.object)})) << c.tsql;
        EXPECT_EQ(facts.column, QString::fromUtf8(c.column)) << c.tsql;
    }
}

TEST(Cache, SameTextSameBatchUntilCleared)
{
    const QString text = QStringLiteral("select 1 as cached_one");
    const auto a = tr(text);
    // Comparing shared pointers compares addresses, so this holds only if the second call returned
    // the very same batch and did not translate the text again.
    EXPECT_EQ(a, tr(text));
    TranslateOptions other;
    other.currentSchema = QStringLiteral("acct");
    // The options are part of what identifies a cached batch. If the text alone did, a statement
    // translated for one schema or target would be handed to a caller using another.
    EXPECT_NE(a, tr(text, other));
    TranslateOptions postgres;
    postgres.target = Target::Postgres;
    EXPECT_EQ(a->steps[0].sql.sql, "SELECT 1 AS [cached_one]");
    EXPECT_EQ(tr(text, postgres)->steps[0].sql.sql, R"(SELECT 1 AS "cached_one")");
    clearTranslationCache();
    // The old batch is still held by a, which survives the clearing. Its address therefore cannot
    // be reused, and a different pointer proves that a new batch was made.
    EXPECT_NE(a, tr(text));
}

TEST(Errors, UnsupportedConstructsAreNamedNeverPassedOn)
{
    // A construct and the piece of text that the error message must contain, so that the reader of
    // the message can tell what was refused.
    struct E { const char* tsql; const char* quoted; };
    const E cases[] = {
        {"select @@identity", "@@identity"},
        {"declare @a int", "declare"},
        {"select Soundex(a) from t", "Soundex"},
        {"select a from t for xml auto", "for xml"},
        {"select * from a, b where a.x *= b.x", "*="},
        {"select top 10 percent a from t", "percent"},
        {"begin tran", "begin tran"},
        {"select 'abc", "abc"},
        {"select (a from t", "("},
        {"select DateDiff(fortnight, a, b) from t", "fortnight"},
        {"select convert(geography, a) from t", "geography"},
        {"select a from t where b in (select c from u", "("},
        {"if exists(select 1)", "IF"},
        {"end", "end"},
        {"update t set a=1 from t a join t b on a.x=b.x", "表 't' 不明确。"},
        {"exec ('select 1')", "exec"},
        {"select a from t where a > any (select b from u)", "ANY (subquery)"},
        {"select a from t where a = Some(select b from u)", "SOME (subquery)"},
        {"select a from t where a >= all (select b from u)", "ALL (subquery)"},
        {"select dbo.Foo(1)", "dbo.Foo"},
        {"select a from t where b = [dbo].[Foo](a, 2)", "[dbo].[Foo]"},
    };
    // Nothing is run here: the refusal has to come from the translation itself. The cases range
    // from unknown functions and types to unclosed quotes and parentheses, an IF without a body
    // and an UPDATE whose target matches two tables.
    for (const E& c : cases) {
        try {
            tr(QString::fromUtf8(c.tsql));
            ADD_FAILURE() << "accepted: " << c.tsql;
        } catch (const db::Error& e) {
            EXPECT_EQ(e.code(), db::ErrorCode::Syntax) << c.tsql;
            // Case is ignored because a message may quote the construct as typed or in its own
            // spelling, as with Some in the text and SOME (subquery) in the message.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.quoted), Qt::CaseInsensitive))
                << c.tsql << " -> " << e.message().toStdString();
        }
    }
}

// Of the four GOs in the text, only the two that begin a line separate batches. They stand with
// just a blank line between them, and that empty batch is left out, so two remain; the GO after --
// is part of a comment.
TEST(Scripts, GoLinesSplitBatches)
{
    const QStringList batches = splitGoBatches(QStringLiteral("create table a(x int)\n  go  \nselect 1\nGO\n\ngo\nselect 2 -- GO\n"));
    ASSERT_EQ(batches.size(), 2);
    EXPECT_TRUE(batches[0].contains(QLatin1String("  go  \nselect 1")));   // a blank before GO: no separator
    EXPECT_TRUE(batches[1].contains(QLatin1String("select 2")));
}

} // namespace

TEST(Catalogue, CreateIndexOnATableAndOnATempTable)
{
    TsqlFixture fx;
    fx.run(QStringLiteral("Create Index IX_JBGoods_GoodsCode On JBGoods (GoodsCode)"));
    fx.run(QStringLiteral("Create Table #Codes (Code varchar(20), Name varchar(40))"));
    // Covers what the plain index above does not: a UNIQUE index, the word NONCLUSTERED, a
    // descending column, more than one column, and a table that lives in the temp schema.
    fx.run(QStringLiteral("Create Unique Nonclustered Index UX_Codes On #Codes (Code Desc, Name)"));
    fx.run(QStringLiteral("Insert Into #Codes Values('a','x')"));
    EXPECT_THROW(fx.run(QStringLiteral("Insert Into #Codes Values('a','x')")), db::Error) << "the unique index holds";

    // A lookup by code is answered from the index, not by reading the table.
    sqlite3_stmt* plan = nullptr;
    // Prepared straight on the connection, past the translator, because the plan is SQLite's own.
    // SQLite uses an index for an equality test only if the index compares text by the same
    // collation as the column, so this also checks how the index was created.
    ASSERT_EQ(sqlite3_prepare_v2(fx.handle(), "EXPLAIN QUERY PLAN SELECT * FROM JBGoods WHERE GoodsCode='A-01'", -1, &plan, nullptr),
              SQLITE_OK);
    QString detail;
    // The fourth column of EXPLAIN QUERY PLAN holds the readable description of a step. All rows
    // are joined, so the index name is found wherever it stands in the plan.
    while (sqlite3_step(plan) == SQLITE_ROW)
        detail += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    sqlite3_finalize(plan);
    EXPECT_TRUE(detail.contains(QStringLiteral("IX_JBGoods_GoodsCode"))) << detail.toStdString();
    // The stored code is found by its lower-case spelling, so using the index must not turn the
    // lookup into a case-sensitive one.
    EXPECT_EQ(fx.rows(QStringLiteral("Select GoodsNo From JBGoods Where GoodsCode=:Code"), {{QStringLiteral("Code"), db::Value("a-01")}}),
              QStringLiteral("G1"));
    // Without a name between Index and On the statement is incomplete and must be refused.
    EXPECT_THROW(fx.run(QStringLiteral("Create Index On JBGoods (GoodsCode)")), db::Error);
}

TEST(Facts, ASelectEndingInAnOrderCarriesItsTextWithoutIt)
{
    struct Case {
        const char* tsql;
        bool unordered;   // whether a text without the closing order comes along
    };
    // An order inside a subquery must stay and only the closing one may go. TOP 3 gets no such
    // text, because there the order decides which rows are returned and not just their sequence; a
    // select without an order has nothing to remove.
    for (const Case& c : {Case{"select Code, Memo from T order by Code desc", true},
                          Case{"select Code from T where Memo in (select Memo from T order by Memo) order by Code", true},
                          Case{"select Code from T union select Memo from T order by 1", true},
                          Case{"select top 3 Code from T order by Code", false},
                          Case{"select Code from T", false}}) {
        const auto batch = tr(QString::fromLatin1(c.tsql));
        const SqlStep& step = batch->steps.front().sql;
        SCOPED_TRACE(c.tsql);
        if (!c.unordered) {
            EXPECT_TRUE(step.sqlWithoutFinalOrder.empty()) << step.sqlWithoutFinalOrder;
            continue;
        }
        ASSERT_FALSE(step.sqlWithoutFinalOrder.empty());
        // The last ORDER BY must start exactly where the shorter text ends. Together with the
        // prefix check below, this shows that the shorter text is the full one cut at that point,
        // with nothing else altered.
        EXPECT_EQ(step.sql.rfind(" ORDER BY "), step.sqlWithoutFinalOrder.size()) << step.sql;
        EXPECT_EQ(step.sql.substr(0, step.sqlWithoutFinalOrder.size()), step.sqlWithoutFinalOrder);
    }
}

// The same T-SQL for PostgreSQL: its quoting (names in lower case), $n parameters in the order
// the step names them, coalesce, pg_temp, and LIKE as lower() or tsql_like.
TEST(Postgres, SelectsTranslateToPostgresText)
{
    TranslateOptions pg;
    pg.target = Target::Postgres;
    struct C { const char* tsql; const char* postgres; QStringList parameters; };
    // A parameter used again, in whatever case, keeps its number: :Second is $1, :first is $2 and
    // :SECOND is $1 once more. LIKE becomes lower() when the pattern is a literal without
    // brackets; a bracket class, or a pattern known only when bound, goes to tsql_like. An
    // expression such as m.a * 2 is put in parentheses, as the ::text cast would otherwise bind to
    // the 2 alone.
    const C cases[] = {
        {"select a, [b c] from T x where x.d = :Second and e = :first or f = :SECOND",
         R"(SELECT "a", "b c" FROM "t" AS "x" WHERE "x"."d" = $1 AND "e" = $2 OR "f" = $1)", {"Second", "first"}},
        {"select IsNull(a, 0) from #T", R"(SELECT coalesce("a",0) FROM pg_temp."#t")", {}},
        {"select a from tempdb..#T", R"(SELECT "a" FROM pg_temp."#t")", {}},
        {"select a from T where b like 'Ab%'",
         R"(SELECT "a" FROM "t" WHERE lower("b"::text COLLATE "default") LIKE lower('Ab%'))", {}},
        {"select a from T where b not like N'%[x-z]'",
         R"(SELECT "a" FROM "t" WHERE NOT tsql_like("b"::text COLLATE "default", '%[x-z]'))", {}},
        {"select a from T where b like :P escape '!' and c = 1",
         R"(SELECT "a" FROM "t" WHERE tsql_like("b"::text COLLATE "default", $1, '!') AND "c" = 1)", {"P"}},
        {"select a from T where b not like '!%%' escape '!'",
         R"(SELECT "a" FROM "t" WHERE lower("b"::text COLLATE "default") NOT LIKE lower('!%%') ESCAPE '!')", {}},
        {"select ':x', '[y]', \"q\"\"r\" from T where a = ':z'",
         R"(SELECT ':x', '[y]', "q""r" FROM "t" WHERE "a" = ':z')", {}},
        {"select a from MSDB..AccountInfo m where m.a * 2 like '4%'",
         R"(SELECT "a" FROM "msdb"."accountinfo" AS "m" WHERE lower(("m"."a" * 2)::text COLLATE "default") LIKE lower('4%'))", {}},
    };
    for (const C& c : cases) {
        const auto b = tr(QString::fromUtf8(c.tsql), pg);
        ASSERT_EQ(b->steps.size(), 1u) << c.tsql;
        EXPECT_EQ(b->steps[0].sql.sql, c.postgres) << c.tsql;
        // The names keep the spelling of their first use although identifiers are lowered, since
        // the caller looks up its values by them. Entry 0 belongs to $1, entry 1 to $2.
        EXPECT_EQ(b->steps[0].sql.parameterNames, c.parameters) << c.tsql;
    }
    // the text without its final ORDER BY is PostgreSQL's too
    const auto ordered = tr(QStringLiteral("select a from T where b = :B order by [c]"), pg);
    // The order is cut off after the WHERE clause, so $1 is still in the shorter text and its
    // parameters are bound just as for the full one.
    EXPECT_EQ(ordered->steps[0].sql.sqlWithoutFinalOrder, R"(SELECT "a" FROM "t" WHERE "b" = $1)");
}

// SQL Server sorts NULLs first, which PostgreSQL is told with NULLS FIRST,
// except for a qualified NOT NULL column of the FROM's first table: no join
// can make it NULL there, and its ascending index serves the order only
// without the clause.
TEST(Postgres, NullsFirstIsLeftOutOnlyWhereNoNullCanBe)
{
    // Describes the same three columns for whatever table is asked about. L and G are therefore
    // alike, and any difference between the cases comes from the form of the query, not from the
    // tables.
    struct Lines : Catalog {
        std::optional<CatalogColumn> column(const QString& table, const QString& name) const override
        {
            for (const CatalogColumn& c : columns(table))
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    return c;
            return std::nullopt;
        }
        std::vector<CatalogColumn> columns(const QString& table) const override
        {
            auto col = [&](const char* name, bool nullable, bool key) {
                CatalogColumn c;
                c.table = table;
                c.name = QString::fromLatin1(name);
                c.type = QStringLiteral("varchar");
                c.length = 20;
                c.nullable = nullable;
                c.primaryKey = key;
                return c;
            };
            // OrderNo and Code cannot be NULL, Memo can. OrderNo is also the key, so the cases
            // below can show that even a key column needs the clause once a join may leave it
            // empty.
            return {col("OrderNo", false, true), col("Code", false, false), col("Memo", true, false)};
        }
    } catalogue;
    TranslateOptions pg;
    pg.target = Target::Postgres;
    struct C { const char* tsql; const char* order; };
    // An unmatched row of the left join leaves b.OrderNo NULL, and the right join does the same to
    // a.OrderNo. In the fifth case OrderNo names the selected expression rather than the column,
    // and in the last the order is by an expression, so neither may rely on the column being NOT
    // NULL.
    const C cases[] = {
        {"select a.Memo from L a left join G b on a.Code = b.Code order by a.OrderNo, a.Code desc",
         R"( ORDER BY "a"."orderno", "a"."code" DESC)"},
        {"select a.Memo from L a order by a.Memo", R"( ORDER BY "a"."memo" NULLS FIRST)"},
        {"select a.Memo from L a left join G b on a.Code = b.Code order by b.OrderNo",
         R"( ORDER BY "b"."orderno" NULLS FIRST)"},
        {"select a.Memo from L a right join G b on a.Code = b.Code order by a.OrderNo",
         R"( ORDER BY "a"."orderno" NULLS FIRST)"},
        {"select IsNull(a.Memo, '') As OrderNo from L a order by OrderNo", R"( ORDER BY "orderno" NULLS FIRST)"},
        {"select a.Memo from L a order by a.OrderNo + 'x'", R"(NULLS FIRST)"},
    };
    for (const C& c : cases) {
        const auto b = translate(QString::fromUtf8(c.tsql), &catalogue, pg);
        const std::string& sql = b->steps.back().sql.sql;
        // Tests that the text ends with the expected order. The length is compared first because
        // the subtraction is unsigned and would wrap round if the text were shorter than the
        // ending.
        EXPECT_TRUE(sql.size() >= std::strlen(c.order) && sql.compare(sql.size() - std::strlen(c.order), std::string::npos, c.order) == 0)
            << c.tsql << "\n" << sql;
    }
}
