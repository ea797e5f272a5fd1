/*
 * Gathers the T-SQL texts that the translator's tests run from four places: a table compiled in,
 * statement files in the source folder, templates stored in the built account files, and
 * statements recorded during other test runs. Tests take one source at a time, with expected rows
 * where there are any, or all of them joined into a flat list of texts. Apart from the constant
 * table nothing is kept between calls, so each call reads its files again. A statement or account
 * file that cannot be opened adds nothing and raises no error, so callers have to check for an
 * empty result.
 */
#include "Corpus.h"

#include "platform/db/tsql/Translator.h"
#include "support/ProgramFolder.h"

#include <QFile>
#include <QStringList>
#include <sqlite3.h>

namespace tsqltest {

namespace {

// Rows are joined with ';' and columns with '|'; a null is written NULL. With a third value, that
// query's rows are compared instead of the statement's own; an entry with parameters but no query
// puts nullptr there. Digits bind as integers, so :a+:b gives xy for a=x;b=y but 3 for a=1;b=2.
// Each entry runs on a fixture of its own, so one entry's changes are not seen by the next.
const Case kCorpus[] = {
    // reads
    {"Select GetDate() As ServerTime", "2024-03-15 10:30:05"},
    {"Select*From MSDB.dbo.ACCountInfo Where VersionFlag=1", "1|Main|Korv001|1"},
    {"select top 1 * from XTSqlField", "D1|2|B|NULL"},
    {"Select Top 1 Price From CKJHCheckDetail a  Left Join CKJHCheck b On a.OrderNo=b.OrderNo Where SupplierNo='S1' Order By a.OrderNo Desc", "3.3"},
    {"Select*, (Case IsNull(IsDefault,0) When 0 then '否' Else '是' End ) As SysDefault From XTReport Where ModuleNo='1'",
     "Sales|1|1|是;#Sales|1|0|否"},
    {"select OrderNo from (  Select OrderNo from CKJHCheck  union all  select OrderNo from CKJHCheckDetail  )a where OrderNo='R2'", "R2;R2"},
    {"Select SupplierNo,Count(SupplierNo) As OrderCount From CKJHCheck Group By SupplierNo Order By OrderCount Desc", "S1|2;S2|1"},
    {"select  sum(isnull(a.CKAmount,0))as TotalAmount  from CKJHCheckDetail a left join CKJHCheck b on a.OrderNo=b.OrderNo where b.SupplierNo='S1'", "16"},
    {"Select Convert(numeric(18,2),IsNull(NeedRecive,0)-IsNull(AdvanceAmount,0)) As NeedRecive,Convert(Numeric(18,2),SDayMax)As SDayMax From JBClient Order By ClientNo",
     "80.35|3.33;-5|0"},
    {"select cast (Convert(varchar(10),GetDate()) as datetime) as BeginDate", "2024-03-15"},
    {"Select Convert(Char(10),WorkDate,20)As WorkDate from JBPBSet Order By EmployeeNo", "2024-03-15;2024-03-15;2024-03-14"},
    {"Select Max(Cast(SortNo As Int))As MField From JBGoods", "3"},
    {"select Max(GoodsCode) from JBGoods where len(GoodsCode)=4 and IsNumeric(GoodsCode)=1", "NULL"},
    {"Select top 1 S1=IsNull(A,0)*2+B from TextGX", "7"},
    {"Select 'L1' AS LotNo,:inDate As InDate,30 As ValiDay  ", "L1|2024-03-15|30", nullptr, "inDate=2024-03-15"},
    {"select GoodsNo from JBGoods where GoodsCode like 'a-%' order by GoodsNo", "G1;G2"},
    {"select GoodsNo from JBGoods where GoodsName like '[bn]%' order by GoodsNo", "G1;G2"},
    {"select GoodsNo from JBGoods where GoodsName not like '%O%' order by GoodsNo", "G2;G3"},
    {"select GoodsNo from JBGoods where StopFlag=1 union all select OrderNo from CKJHCheck where OrderNo='R3' order by 1", "G3;R3"},
    {"select GoodsNo,(select count(*) from CKJHCheckDetail d where d.GoodsNo=g.GoodsNo) as N from JBGoods g order by GoodsNo", "G1|2;G2|1;G3|0"},
    {"select UserNo from JBUser where UserName='ADMIN  '", "001"},
    {"Select* From JBUser Where UserNAme='admin' and Password=''", "001|Admin||0"},
    {"Select Min(OrderNo) As OrderNo From CKJHCheck Where OrderNo>'r1'", "R2"},
    {"select max(OrderNo)As OrderNo from (select * from CKJHCheck where SupplierNo='S1') as a", "R2"},
    {"select MenuName=GoodsNo from JBGoods  where GoodsNo not in(select GoodsNo  from CKJHCheckDetail)", "G3"},
    {"select OrderNo from CKJHCheck where DateDiff(day,OrderDate,'2024-03-01')<=0 and DateDiff(day,OrderDate,'2024-03-10')>=0 order by OrderNo", "R1;R2"},
    {"Select GoodsNo, Sum(IsNull(CKAmount,0)) From CKJHCheckDetail Group By GoodsNo Having Sum(IsNull(CKAmount,0))>5 order by GoodsNo", "G1|11"},
    {"select IsNull(Price,0)+:Qty from JBGoods where GoodsNo='G1'", "3.25", nullptr, "Qty=2"},
    {"select SortNo+'1' from JBGoods where GoodsNo='G1'", "3"},
    {"select GoodsCode+'/'+GoodsName from JBGoods where GoodsNo='G1'", "A-01/Bolt"},
    {"select :a+:b", "xy", nullptr, "a=x;b=y"},
    {"select :a+:b", "3", nullptr, "a=1;b=2"},
    {"select Year(OrderDate), Month(OrderDate), Day(OrderDate) from CKJHCheck where OrderNo='R2'", "2024|3|10"},
    {"select DateAdd(day, 1, OrderDate), DateAdd(month,1,'2024-01-31') from CKJHCheck where OrderNo='R1'", "2024-03-02|2024-02-29"},
    {"select CharIndex('b', 'aBc'), Replicate('ab',3), SubString('abcdef',0,3), Replace('aXa','x','y')", "2|ababab|ab|aya"},
    {"select [合计]=Sum(Amount) from CKJHCheckDetail", "19"},
    {"select datediff(dd,OrderDate,Getdate()) from CKJHCheck where OrderNo='R3'", "3"},
    {"select OrderDate+1, OrderDate-1 from CKJHCheck where OrderNo='R1'", "2024-03-02|2024-02-29"},
    {"Select * From V_Goods Where Code='a-02'", "G2|A-02"},
    // text compares without case and trailing blanks also where no column sets the collation
    {"select case when 'ABC ' = 'abc' then 1 else 0 end, case when 'a' < 'B' then 1 else 0 end", "1|1"},
    {"select GoodsNo from JBGoods where IsNull(GoodsName,'')='BOLT ' or Upper(GoodsName)='nut' order by GoodsNo", "G1;G2"},
    {"select GoodsNo from JBGoods where GoodsCode+'/'+GoodsName='a-01/bolt'", "G1"},
    {"select count(*) from JBGoods where :p=GoodsName or :p='BOLT'", "3", nullptr, "p=bolt"},
    {"select GoodsNo from JBGoods where IsNull(GoodsName,'') in ('BOLT ','nut') order by GoodsNo", "G1;G2"},
    {"select GoodsNo from JBGoods where IsNull(GoodsName,'') not in ('bolt') and :p between 'a' and 'c' order by GoodsNo", "G2;G3",
     nullptr, "p=B"},
    {"select GoodsNo, Case GoodsNo When 'G1' Then 'b' When 'G2' Then 'A' Else 'C' End As K from JBGoods order by K", "G2|A;G1|b;G3|C"},
    {"select GoodsNo from JBGoods order by Case GoodsNo When 'G1' Then 'b' When 'G2' Then 'A' Else 'C' End desc", "G3;G1;G2"},
    {"select N, count(*) from (select 'a' as N union all select 'A ' union all select 'b') t group by N order by N", "a|2;b|1"},
    // batches: the first result is the batch's, the statements after it still run
    {"select cast(0 as bit)as btSelect,a.*  into #T   from JBUser a  select * from #T  drop table #T",
     "0|001|Admin||0;0|002|Zhang|abc|1"},
    {"If exists (select * from tempdb.dbo.sysobjects where id = object_id('tempdb.dbo.#TDataSQL')) Drop table #TDataSQL "
     "select *  InTo #TDataSQL from XTSqlField where DataNo='D1' order by SerialNo Select* From #TDataSQL",
     "D1|1|A|80;D1|2|B|NULL"},
    {"select GoodsCode,GoodsName,1 as num,1 as i  into #tmpBarCodeListA from JBGoods where 1=2 select * from #tmpBarCodeListA drop table #tmpBarCodeListA", ""},
    // changes
    {"update CKJHCheck set    CKAmount=(       select sum(IsNull(CKAmount,0)) from CKJHCheckDetail b       where b.OrderNo=a.OrderNo),"
     "    Amount=(       select sum(Amount) from CKJHCheckDetail c       where c.OrderNo=a.OrderNo) from CKJHCheck a where OrderNo='R1'",
     "R1|15|17;R2|0|0;R3|7|7", "select OrderNo,CKAmount,Amount from CKJHCheck order by OrderNo"},
    {"delete XTReport from XTReport a where left(a.ReportName,1)<>'#'and exists ( select ModuleNo from XTReport b where b.ModuleNo=a.ModuleNo "
     "and right(b.ReportName,len(b.ReportName)-1)=a.ReportName)",
     "#Sales;#Stock;Stock2", "select ReportName from XTReport order by ReportName"},
    {"update XTReport set ReportName=right(ReportName,len(ReportName)-1) where left(ReportName,1)='#'",
     "Sales;Sales;Stock;Stock2", "select ReportName from XTReport order by ReportName"},
    {"update XTReport set ReportName='#'+ReportName where ModuleNo='2'",
     "##Stock;#Sales;#Stock2;Sales", "select ReportName from XTReport order by ReportName"},
    {"Update  JBClient  Set OperatorRight=Isnull(OperatorRight,'')+'P5P'", "C1|P1PP5P;C2|P5P",
     "select ClientNo, OperatorRight from JBClient order by ClientNo"},
    {"Delete From JBPBSet Where DateDiff(Day,WorkDate,:WorkDate)=0 And IsNull(IsPbSet,0)=0", "E2;E3",
     "select EmployeeNo from JBPBSet order by EmployeeNo", "WorkDate=2024-03-15 17:00:00"},
    {"Update TextGX set A=IsNull(A,0)*2+B", "7", "select A from TextGX"},
    {"Insert CKCurrStore(StoreNo,GoodsNo,LoseQty)Values('S2','G2',1.5)", "S1|G1|0;S2|G2|1.5",
     "select StoreNo,GoodsNo,LoseQty from CKCurrStore order by StoreNo"},
    {"Delete CKJHCheckDetail Where OrderNo='R1'", "1", "select count(*) from CKJHCheckDetail"},
    {"Delete Msdb.dbo.AccountInfo Where AccountNo=2 ", "1", "select count(*) from MSDB..AccountInfo"},
    {"Insert InTo JBPBSet (WorkDate,EmployeeNo,IsPbSet)Select Convert(DateTime,'2024/3/16'),UserNo,0 From JBUser", "2",
     "select count(*) from JBPBSet where WorkDate='2024-03-16'"},
    {"update CKJHCheck set Amount=b.Amount from CKJHCheck a join CKJHCheckDetail b on a.OrderNo=b.OrderNo where b.SerialNo=1",
     "R1|11;R2|2;R3|7", "select OrderNo,Amount from CKJHCheck order by OrderNo"},
    {"delete a from CKJHCheckDetail a inner join CKJHCheck b on a.OrderNo=b.OrderNo where b.CheckFlag=1", "R2",
     "select OrderNo from CKJHCheckDetail"},
    // UPDATE ... FROM changes the rows of the copy of the target the server binds: the one without an alias when
    // the table is there twice, wherever it stands in the join, outer joins too
    {"update CKJHCheck set Amount=a.Amount+1 from CKJHCheck a join CKJHCheck on CKJHCheck.OrderNo='R3' where a.OrderNo='R1'",
     "R1|0;R2|0;R3|1", "select OrderNo,Amount from CKJHCheck order by OrderNo"},
    {"update CKJHCheckDetail set Price=d.Price from CKJHCheckDetail d join CKJHCheckDetail on CKJHCheckDetail.GoodsNo=d.GoodsNo "
     "and CKJHCheckDetail.OrderNo<>d.OrderNo where d.OrderNo='R1'",
     "R1|1|1.1;R1|2|2.2;R2|1|1.1", "select OrderNo,SerialNo,Price from CKJHCheckDetail order by OrderNo,SerialNo"},
    {"update a set Amount=d.Amount from CKJHCheckDetail d join CKJHCheck a on a.OrderNo=d.OrderNo where d.SerialNo=1",
     "R1|11;R2|2;R3|7", "select OrderNo,Amount from CKJHCheck order by OrderNo"},
    {"update CKJHCheck set CKAmount=d.CKAmount from CKJHCheckDetail d, CKJHCheck where CKJHCheck.OrderNo=d.OrderNo and d.GoodsNo='G2'",
     "R1|5;R2|0;R3|7", "select OrderNo,CKAmount from CKJHCheck order by OrderNo"},
    {"update a set Amount=IsNull(d.Amount,-1) from CKJHCheck a left join CKJHCheckDetail d on d.OrderNo=a.OrderNo and d.SerialNo=1",
     "R1|11;R2|2;R3|-1", "select OrderNo,Amount from CKJHCheck order by OrderNo"},
    {"update d set Price=g.Price from JBGoods g left join CKJHCheckDetail d on d.GoodsNo=g.GoodsNo where g.GoodsNo<>'G2'",
     "R1|1|1.25;R1|2|2.2;R2|1|1.25", "select OrderNo,SerialNo,Price from CKJHCheckDetail order by OrderNo,SerialNo"},
    {"update g set SortNo=0 from CKJHCheckDetail d right join JBGoods g on g.GoodsNo=d.GoodsNo where d.OrderNo is null",
     "G1|2;G2|1;G3|0", "select GoodsNo,SortNo from JBGoods order by GoodsNo"},
    {"update a set Amount=g.Price, CKAmount=:Qty from CKJHCheckDetail a join CKJHCheck c on c.OrderNo=a.OrderNo "
     "join JBGoods g on g.GoodsNo=a.GoodsNo where c.CheckFlag=1",
     "R1|1|1.25|4;R1|2|0.5|4;R2|1|2|1", "select OrderNo,SerialNo,Amount,CKAmount from CKJHCheckDetail order by OrderNo,SerialNo", "Qty=4"},
    {"delete CKJHCheckDetail from CKJHCheckDetail d join CKJHCheckDetail on CKJHCheckDetail.GoodsNo=d.GoodsNo "
     "and CKJHCheckDetail.OrderNo<>d.OrderNo where d.OrderNo='R1'",
     "R1|1;R1|2", "select OrderNo,SerialNo from CKJHCheckDetail order by OrderNo,SerialNo"},
    {"if exists (select * from sysobjects where name='TextGX' ) begin   Drop Table TextGX  end create table TextGX(ID int )", "0",
     "select count(*) from TextGX"},
    {" set nocount on insert into JBUser(UserNo,UserName) values('003','Li') set nocount off ", "3", "select count(*) from JBUser"},
};

} // namespace

// The span looks at a static array, so it stays valid for the whole run. The parameterised test
// takes begin and end from two separate calls, which works because both spans cover the same
// array.
std::span<const Case> corpusCases()
{
    return kCorpus;
}

// Walks the lines once and starts a group at each statement that does not begin with "+ ". The
// lines A, "+ B", C give the groups {A, B} and {C}. Blank and '#' lines in between are skipped
// without closing the group.
std::vector<std::vector<Sent>> readStatementGroups(const char* file)
{
    QFile f(QStringLiteral(KORVEX_SOURCE_DIR "/") + QString::fromLatin1(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    std::vector<std::vector<Sent>> groups;
    // Empty lines are kept in the split, so that i + 1 below is the real line number a failure
    // reports.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i];
        if (text.trimmed().isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const bool continues = text.startsWith(QLatin1String("+ "));
        if (continues)
            text = text.mid(2);
        // nullopt means that no rows are stated: the statement only has to run. That differs from
        // an empty text, which demands a result without rows.
        Sent sent{text, std::nullopt, i + 1};
        // The last arrow counts, so an earlier one stays part of the statement. In "select 1 ==>
        // 1" it is found at 8: left(8) is the statement, and mid(13), past the arrow's five
        // characters, is the expected 1.
        const qsizetype arrow = text.lastIndexOf(QLatin1String(" ==> "));
        if (arrow >= 0) {
            sent.tsql = text.left(arrow);
            sent.expected = text.mid(arrow + 5).trimmed();
        } else if (text.endsWith(QLatin1String(" ==>"))) {
            // An arrow that ends the line has no blank after it, so the search above misses it.
            // Its four characters are cut off here.
            sent.tsql = text.left(text.size() - 4);
            sent.expected = QString();
        }
        // A continuation with no group before it opens one itself, since back() on an empty vector
        // is undefined.
        if (continues && !groups.empty())
            groups.back().push_back(sent);
        else
            groups.push_back({sent});
    }
    return groups;
}

// Templates come out file by file. The template test relies on that: it restores an account
// whenever the file differs from the previous template's, so mixed files would cost many more
// restores.
std::vector<Template> builtTemplates()
{
    std::vector<Template> out;
    for (const char* file : kAccountFiles) {
        const QString path = testing_support::ProgramFolder::builtProgramFolder() + QLatin1Char('/') + QString::fromLatin1(file);
        sqlite3* h = nullptr;
        // Read-only and without the create flag: a missing account file fails to open instead of
        // coming into being empty, and the built file is left unchanged.
        if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            // Must come before the statement is prepared: SQLite cannot sort by a column whose
            // collation is unknown. The clock returns a null date-time, as this query never asks
            // for the time.
            db::tsql::registerFunctions(h, [] { return QDateTime(); }); // the text columns' collation
            sqlite3_stmt* st = nullptr;
            // ifnull turns a null DataSql into an empty text, so one condition drops both kinds of
            // template without a statement. If the table is missing, prepare fails and the file
            // adds nothing.
            if (sqlite3_prepare_v2(h, "SELECT DataNo, DataSql, DataType FROM XTSqlData WHERE ifnull(DataSql,'')<>'' ORDER BY DataNo",
                                   -1, &st, nullptr) == SQLITE_OK) {
                const auto text = [&st](int column) {
                    // fromUtf8 copies the bytes, which is needed because SQLite's pointer only
                    // holds until the next step; a null column gives a null pointer and so an
                    // empty QString.
                    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
                };
                while (sqlite3_step(st) == SQLITE_ROW)
                    out.push_back({QString::fromLatin1(file), text(0), text(1), text(2)});
            }
            // Also reached when prepare failed, where st is null and finalize does nothing. It
            // comes before the close, which can then release the connection at once.
            sqlite3_finalize(st);
        }
        // Runs after a failed open too, because SQLite usually hands out a handle even then and it
        // must be released.
        sqlite3_close_v2(h);
    }
    return out;
}

QString withNeutralCondition(QString sql)
{
    // Each mark becomes a condition that is always true, with blanks so that it cannot run into
    // its neighbours: "where A=1 and%sorder by A" becomes "where A=1 and 1=1 order by A". Text
    // without a mark comes back unchanged.
    return sql.replace(QLatin1String("%s"), QLatin1String(" 1=1 "));
}

// The folder is fixed at compile time. With nothing recorded, the recorded-statement test skips,
// or fails if its environment variable demands statements.
std::vector<db::RecordedStatement> recordedStatements()
{
    return db::StatementLog::readRecordings(QStringLiteral(KORVEX_STATEMENT_LOG_DIR));
}

// The order matters to the fuzzer's seeds, whose file names carry the index in this list: the
// first case becomes corpus-0000.sql. The recordings, which depend on what has run, come last, so
// a change in them leaves the earlier numbers as they are.
QStringList corpusTexts()
{
    QStringList texts;
    for (const Case& c : corpusCases())
        texts << QString::fromUtf8(c.tsql);
    // Groups are taken apart here: a continued line stands alone, without the line before it that
    // may make its temporary table. The list therefore suits translating single texts, not running
    // them in turn.
    for (const char* file : kStatementFiles)
        for (const auto& group : readStatementGroups(file))
            for (const Sent& sent : group)
                texts << sent.tsql;
    for (const Template& t : builtTemplates())
        texts << withNeutralCondition(t.sql);
    for (const db::RecordedStatement& statement : recordedStatements())
        texts << statement.tsql;
    return texts;
}

} // namespace tsqltest
