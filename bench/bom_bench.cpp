// The walks over the bills of materials on a six-level structure of 10,156
// goods (a top goods, five components each on the next four levels, fifteen
// on the last): the explosion P_Addtree of the top goods, every row read,
// and the cycle test P_CheckBom of a bottom goods against a second-level
// goods it is not under (the test walks up to the top). The plain side runs
// one hand-written recursive query for each through SQLite, prepared once,
// returning the same rows in the same order.

#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "platform/db/StoredProc.h"
#include "support/AccountFixture.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

using bench::check;

// Builds one goods tree in the database and times two walks over it, down from the top and up from
// the last leaf, each once through the db layer and once on bare SQLite. The four benchmark
// functions share the tree through Account, whose constructor writes it, and both sides work on
// the same connection. Each iteration checks its result, and a wrong one ends the run with an
// error, so a walk that loses rows cannot pass as a fast one. The namespace-scope constants
// register the functions before main starts.
constexpr int Branching[] = {5, 5, 5, 5, 15};
// The sum of the level sizes, each the one before times its entry in Branching: 625 goods on the
// fifth level times 15 gives 9375 on the sixth. It must be changed together with Branching, or the
// constructor throws.
constexpr int NodeCount = 1 + 5 + 25 + 125 + 625 + 9375;

// Pads to six digits, so 3 becomes "N000003", the form the literals in Account rely on.
QByteArray goodsKey(int n)
{
    return "N" + QByteArray::number(n).rightJustified(6, '0');
}

struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    QString top = QStringLiteral("N000001");
    QString bottom;   // the last goods of the last level
    QString aside = QStringLiteral("N000003");   // a second-level goods

    // Writes the tree breadth first, numbering goods as they are created: 1 is the top, 2 to 6 its
    // components, 7 to 31 the next level. Each goods with components gets one bill, 781 in all,
    // and one line per component.
    Account()
    {
        sqlite3* h = account.connection().handle();
        // One transaction holds all of the roughly 21,000 inserts; without it each would be
        // committed on its own.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        bench::Plain plain{h};
        sqlite3_stmt* goods = plain.prepare(
            "INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,StopFlag,CombineFlag,IsSelfWork) VALUES(?1,?1,?1,'个',0,1,1)");
        sqlite3_stmt* bill = plain.prepare("INSERT INTO JBBOM(OrderNo,OrderDate,GoodsNo,CheckFlag) VALUES('B'||?1,'2024-03-01',?1,1)");
        sqlite3_stmt* line = plain.prepare(
            "INSERT INTO JBBOMGoods(OrderNo,SerialNo,FGoodsNo,GoodsNo,Quantity) VALUES('B'||?1,?2,?1,?3,1)");
        const auto bindText = [](sqlite3_stmt* s, int i, const QByteArray& text) {
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because callers pass a
            // temporary key that is gone before the statement is stepped.
            sqlite3_bind_text(s, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        };
        int next = 1;
        bindText(goods, 1, goodsKey(next));
        bench::stepDone(goods, h);
        std::vector<int> level{next};
        for (int children : Branching) {
            std::vector<int> below;
            for (int parent : level) {
                bindText(bill, 1, goodsKey(parent));
                bench::stepDone(bill, h);
                for (int c = 1; c <= children; ++c) {
                    const int child = ++next;
                    bindText(goods, 1, goodsKey(child));
                    bench::stepDone(goods, h);
                    bindText(line, 1, goodsKey(parent));
                    sqlite3_bind_int(line, 2, c);
                    bindText(line, 3, goodsKey(child));
                    bench::stepDone(line, h);
                    below.push_back(child);
                }
            }
            // The goods just created become the parents of the next round.
            level = std::move(below);
        }
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        if (next != NodeCount)
            throw std::runtime_error("the structure has the wrong size");
        bottom = QString::fromLatin1(goodsKey(next));
    }
};

void explosion(benchmark::State& state)
{
    Account& a = Account::instance();
    db::Connection& c = a.account.connection();
    for (auto _ : state) {
        db::Parameters params;
        params.set(QStringLiteral("GoodsNo"), a.top);
        int rows = 0;
        qint64 levels = 0;
        db::forEachRow(
            c, QStringLiteral("Exec P_Addtree :GoodsNo"),
            [&](const db::Row& row) {
                ++rows;
                // Summing the levels makes the loop read a number from each row as well as a text;
                // the sum itself is not checked.
                levels += row.toInt(3);
                benchmark::DoNotOptimize(row.toString(1));
            },
            &params);
        if (rows != NodeCount) {
            state.SkipWithError("the explosion lost rows");
            break;
        }
        benchmark::DoNotOptimize(levels);
    }
}
[[maybe_unused]] const bool explosionRegistered = bench::firstInProcessAndWarm("BM_Addtree10156Nodes", explosion);

void plainExplosion(benchmark::State& state)
{
    Account& a = Account::instance();
    sqlite3* h = a.account.connection().handle();
    bench::Plain plain{h};
    sqlite3_stmt* s = plain.prepare(
        "WITH RECURSIVE t(L,GoodsNo,FGoodsNo,OrderNo,CVersionNo,SortKey,GoodsPath,Closed) AS ("
        " SELECT 1,g.GoodsNo,'',IFNULL((SELECT MIN(b.OrderNo) FROM JBBOM b WHERE b.GoodsNo=g.GoodsNo),''),"
        " IFNULL((SELECT MIN(b.VersionNo) FROM JBBOM b WHERE b.GoodsNo=g.GoodsNo),''),'','|'||g.GoodsNo||'|',0"
        " FROM JBGoods g WHERE g.GoodsNo=?1"
        " UNION ALL"
        " SELECT t.L+1,a.GoodsNo,a.FGoodsNo,a.OrderNo,IFNULL(a.CVersionNo,''),t.SortKey||substr('0000000000'||a.SerialNo,-10),"
        " t.GoodsPath||a.GoodsNo||'|',instr(t.GoodsPath,'|'||a.GoodsNo||'|')>0"
        " FROM t JOIN JBBOMGoods a ON a.FGoodsNo=t.GoodsNo WHERE t.Closed=0)"
        " SELECT t.GoodsNo,g.GoodsName,g.GoodsCode,t.L,t.FGoodsNo,t.OrderNo,t.CVersionNo"
        " FROM t LEFT JOIN JBGoods g ON t.GoodsNo=g.GoodsNo ORDER BY t.SortKey");
    const QByteArray top = a.top.toLatin1();
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, top.constData(), int(top.size()), SQLITE_TRANSIENT);
        int rows = 0;
        qint64 levels = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++rows;
            levels += sqlite3_column_int(s, 3);
            benchmark::DoNotOptimize(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))));
        }
        // The loop stops on an error as well as on the last row, so the final code is checked.
        check(rc, h);
        // A stepped statement must be reset before the next iteration can bind to it again.
        sqlite3_reset(s);
        if (rows != NodeCount) {
            state.SkipWithError("the explosion lost rows");
            break;
        }
        benchmark::DoNotOptimize(levels);
    }
}
[[maybe_unused]] const bool plainExplosionRegistered =
    bench::firstInProcessAndWarm("BM_PlainSqliteRecursiveExplosion10156Nodes", plainExplosion);

void checkBom(benchmark::State& state)
{
    Account& a = Account::instance();
    db::Connection& c = a.account.connection();
    for (auto _ : state) {
        // This local hides bench::check inside the loop. It is built anew each time, so setting up
        // the parameters is part of the measured time.
        db::StoredProc check(&c);
        check.setProcedureName(QStringLiteral("P_CheckBom"));
        check.addParameter(QStringLiteral("@ParentGoodsNo"), db::FieldType::String, false, a.bottom);
        check.addParameter(QStringLiteral("@ChildGoodsNo"), db::FieldType::String, false, a.aside);
        check.addParameter(QStringLiteral("@IsOK"), db::FieldType::Integer, true, db::Value(0));
        check.execute();
        if (check.value(QStringLiteral("@IsOK")).toInt() != 0) {
            state.SkipWithError("a cycle where there is none");
            break;
        }
    }
}
[[maybe_unused]] const bool checkRegistered = bench::firstInProcessAndWarm("BM_CheckBomBottomGoods", checkBom);

void plainCheckBom(benchmark::State& state)
{
    Account& a = Account::instance();
    sqlite3* h = a.account.connection().handle();
    bench::Plain plain{h};
    // Collects the parent goods and everything above it, then asks whether the child is among
    // them. From N010156 the walk meets N000781, N000156, N000031, N000006 and N000001, not
    // N000003, so the answer is 0. UNION drops goods already met, so the walk ends even on a
    // cycle.
    sqlite3_stmt* s = plain.prepare(
        "WITH RECURSIVE up(GoodsNo) AS (SELECT ?1 UNION SELECT a.FGoodsNo FROM JBBOMGoods a JOIN up ON a.GoodsNo=up.GoodsNo)"
        " SELECT EXISTS(SELECT 1 FROM up WHERE GoodsNo=?2)");
    const QByteArray parent = a.bottom.toLatin1();
    const QByteArray child = a.aside.toLatin1();
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, parent.constData(), int(parent.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, child.constData(), int(child.size()), SQLITE_TRANSIENT);
        if (bench::stepDouble(s, h) != 0) {
            state.SkipWithError("a cycle where there is none");
            break;
        }
    }
}
[[maybe_unused]] const bool plainCheckRegistered =
    bench::firstInProcessAndWarm("BM_PlainSqliteRecursiveCheckBom", plainCheckBom);

} // namespace

int main(int argc, char** argv)
{
    // The benchmarks share one Account, so none of them releases it; the runner is handed this
    // callback instead.
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
