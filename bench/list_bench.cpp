// The list window over 100,000 goods-like rows on a real account: from the
// window's creation to its first screen painted (template and key read, the
// rows opened, the grid laid out from the column rows, the entry line of the
// user log written), the first time in the process and warm. The plain side
// steps the same hand-written join straight through SQLite, all rows and
// only a first screen's worth; on PostgreSQL (BENCH_BACKEND=postgres) the
// same join through libpq, prepared once, all rows and a screen's worth
// (LIMIT 40), every cell read as text.

#include "GuiBenchMain.h"
#include "forms/RootBaseInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"
#include "PlainStatements.h"
#include "PlainPostgres.h"

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

// Times opening a list window over one filled account against the same join stepped by hand. The
// benchmarks get at their data through Account::instance(), so they read the same goods, and main
// hands Account::release to the runner for the end. The window side builds a TfrmBenchGoodsInfo,
// opens it and grabs the area; the plain side goes through stepPlain or runPlainPg, according to
// the backend. Each benchmark is registered by the initialiser of a namespace-scope bool, before
// main's body runs.
constexpr int rowCount = 100000;

// Ten columns: the cell loops and reserves below count on that number, so change them together.
// The text ends without a semicolon or a LIMIT because the PostgreSQL first-screen benchmark
// appends one.
const char* const plainJoin =
    "SELECT a.GoodsNo,a.GoodsCode,a.GoodsName,a.Model,a.BaseUnit,a.BRefPrice,a.SRefPrice,a.Memo,b.GoodsTypeName,"
    "b.AutoCode FROM JBGoods a LEFT JOIN JBGoodsType b ON a.GoodsTypeNo=b.GoodsTypeNo WHERE 1=1";

using bench::check;

// An account with 100k goods in five categories and a goods list template.
struct Account : bench::Held<Account> {
    // Declared before the area, so destroyed after it: the account outlasts the widgets that show
    // its rows.
    testing_support::AccountFixture account;
    QMdiArea area;

    Account()
    {
        // The size decides how much of a list the grab in openList has to paint, so changing it
        // changes what is measured.
        area.resize(1200, 800);
        area.show();
        ui::setMdiArea(&area);
        // Gives type numbers 11110001 to 11110005, the values the goods below get from r%5+1; a
        // type outside them would leave the joined category columns null.
        for (int t = 1; t <= 5; ++t)
            account.exec(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) "
                                        "Values('1111000%1','00%1','类别%1','0','1111000%1')").arg(t));
        // Keep the columns and the join the same as in plainJoin, or the window and the plain side
        // no longer do the same work.
        account.exec(QStringLiteral(
            "Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQLBenchGoods','商品资料','基本资料',"
            "'Select a.GoodsNo,a.GoodsCode,a.GoodsName,a.Model,a.BaseUnit,a.BRefPrice,a.SRefPrice,a.Memo,"
            "b.GoodsTypeName,b.AutoCode From JBGoods a Left Join JBGoodsType b On a.GoodsTypeNo=b.GoodsTypeNo Where %s')"));
        // Field name, caption, key flag. The flag also decides visibility: GoodsNo gets KeyFlag 1
        // and both visible flags 0, GoodsCode gets KeyFlag 0 and both visible flags 1.
        const char* columns[][3] = {{"GoodsNo", "商品序号", "1"},   {"GoodsCode", "商品编号", "0"}, {"GoodsName", "商品名称", "0"},
                                    {"Model", "规格型号", "0"},     {"BaseUnit", "单位", "0"},      {"BRefPrice", "参考进价", "0"},
                                    {"SRefPrice", "参考售价", "0"}, {"GoodsTypeName", "类别", "0"}, {"Memo", "备注", "0"}};
        int serial = 0;
        for (const auto& c : columns)
            account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,ReadFlag,"
                                        "VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) "
                                        "Values('SQLBenchGoods',%1,'%2','%3',90,1,%4,0,%5,'%3',100,%4)")
                             .arg(++serial)
                             .arg(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]))
                             .arg(c[2][0] == '1' ? 0 : 1)
                             .arg(QString::fromLatin1(c[2])));

        // The server makes all rows in one statement. Its expressions must give the same values as
        // the SQLite loop below, or the backends hold different goods.
        if (bench::onPostgres()) {
            bench::PlainPg(account.connection())
                .exec("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo,Model,BaseUnit,BRefPrice,SRefPrice,Memo) "
                      "SELECT '1111'||lpad(r::text,6,'0'), 'G'||lpad(r::text,6,'0'), '不锈钢六角螺栓', '1111000'||(r%5+1), "
                      "'M8x30-'||(r%97), '个', 0.35+r%7, 1.2+r%11, 'bench goods' FROM generate_series(1,"
                      + std::to_string(rowCount) + ") r");
            return;
        }
        sqlite3* h = account.connection().handle();
        // Bound as SQLITE_STATIC, so SQLite keeps only the pointers: both arrays must live until
        // the statement is finalized.
        const QByteArray name = QStringLiteral("不锈钢六角螺栓").toUtf8();
        const QByteArray unit = QStringLiteral("个").toUtf8();
        // One transaction around all the inserts; without it SQLite would commit each of the
        // 100,000 rows separately.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo,Model,BaseUnit,BRefPrice,"
                                 "SRefPrice,Memo) VALUES(?,?,?,?,?,?,?,?,?)",
                                 -1, &s, nullptr),
              h);
        // For r = 7: key 1111000007, code G000007, type 11110003 (7%5+1), model M8x30-7, prices
        // 0.35 and 8.2.
        for (int r = 1; r <= rowCount; ++r) {
            const QByteArray key = "1111" + QByteArray::number(r).rightJustified(6, '0');
            const QByteArray code = "G" + QByteArray::number(r).rightJustified(6, '0');
            const QByteArray type = "1111000" + QByteArray::number(r % 5 + 1);
            const QByteArray model = "M8x30-" + QByteArray::number(r % 97);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since these arrays die at the end of
            // each pass.
            sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, name.constData(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 4, type.constData(), int(type.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 5, model.constData(), int(model.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 6, unit.constData(), int(unit.size()), SQLITE_STATIC);
            sqlite3_bind_double(s, 7, 0.35 + r % 7);
            sqlite3_bind_double(s, 8, 1.2 + r % 11);
            sqlite3_bind_text(s, 9, "bench goods", -1, SQLITE_STATIC);
            check(sqlite3_step(s), h);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }

    // Runs before the members are destroyed, so the windows close while the account is still
    // there, and ui is not left with a pointer to a dead area.
    ~Account()
    {
        area.closeAllSubWindows();
        ui::setMdiArea(nullptr);
    }
    // Before the application goes: the windows and the account folder with it.
    static void release() { held().reset(); }
};

// The list under test. DataNo must match the template row Account inserts, and the condition 1=1
// lets every goods through, which the row check in openList relies on.
class TfrmBenchGoodsInfo : public forms::TfrmRootBaseInfo {
public:
    TfrmBenchGoodsInfo() : TfrmRootBaseInfo(QStringLiteral("frmGoodsInfo"))
    {
        setWindowTitle(QStringLiteral("商品资料"));
        DataNo = QStringLiteral("SQLBenchGoods");
        MainTable = QStringLiteral("JBGoods");
        ListCondition = QStringLiteral("1=1");
    }
};

// Creation to first screen painted; the window is closed outside the timing.
void openList(benchmark::State& state)
{
    // Fetched before the loop, so filling the account on first use is not timed.
    Account& a = Account::instance();
    for (auto _ : state) {
        auto* list = new TfrmBenchGoodsInfo;
        list->Open();
        // grab() renders the area at once into a pixmap, so painting falls inside the timing
        // without waiting for the event loop.
        benchmark::DoNotOptimize(a.area.grab());
        state.PauseTiming();
        // Checks both the data set and the grid's model, so a window that is quick because it
        // holds fewer rows fails instead of giving a time. A window left open by the break is
        // closed by ~Account.
        if (list->dtsBaseData->recordCount() != rowCount || list->dbgBaseInfo->model()->rowCount() != rowCount) {
            state.SkipWithError("the list does not hold every row");
            break;
        }
        a.area.closeAllSubWindows();
        // Handles the events closing has posted while the timer is still paused, so they do not
        // count towards the next window.
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = rowCount;
}

[[maybe_unused]] const bool openListRegistered = bench::firstInProcessAndWarm("BM_ListFirstScreen", openList);

// Steps the hand-written join through SQLite, reading every column as the
// list would show it, for all rows or only the first screen's.
void stepPlain(benchmark::State& state, int limit)
{
    sqlite3* h = Account::instance().account.connection().handle();
    sqlite3_stmt* s = nullptr;
    // Prepared once outside the loop: parsing and planning are not part of the time.
    check(sqlite3_prepare_v2(h, plainJoin, -1, &s, nullptr), h);
    for (auto _ : state) {
        std::vector<QString> cells;
        cells.reserve(std::size_t(std::min(limit, rowCount)) * 10);
        int rows = 0;
        // The limit is tested first, so with 40 the 41st row is never stepped.
        while (rows < limit && sqlite3_step(s) == SQLITE_ROW) {
            // The text pointer holds only until the next step, so each cell is copied into a
            // QString; a NULL column becomes a null QString.
            for (int c = 0; c < 10; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            ++rows;
        }
        // Ends a read stopped early and rewinds it; otherwise the next pass would go on from row
        // 41.
        sqlite3_reset(s);
        benchmark::DoNotOptimize(cells.data());
    }
    sqlite3_finalize(s);
}

void BM_PlainSqliteAllRows(benchmark::State& state)
{
    stepPlain(state, rowCount);
}
[[maybe_unused]] const bool plainAllRegistered = bench::registerOn(
    bench::Backend::Sqlite, "BM_PlainSqliteAllRows", BM_PlainSqliteAllRows,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

void BM_PlainSqliteFirstScreen(benchmark::State& state)
{
    stepPlain(state, 40);
}
[[maybe_unused]] const bool plainFirstRegistered = bench::registerOn(
    bench::Backend::Sqlite, "BM_PlainSqliteFirstScreen", BM_PlainSqliteFirstScreen,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

// The same join through libpq, prepared once, every cell read as text.
void runPlainPg(benchmark::State& state, const char* name, const std::string& sql)
{
    // Made on the first call and kept for later ones, so connecting stays outside the timed loop.
    static bench::PlainPg pg(Account::instance().account.connection());
    pg.prepare(name, sql.c_str());
    for (auto _ : state) {
        // The last 0 asks for results as text. The call returns only when the whole result has
        // arrived, unlike SQLite's row-by-row stepping.
        PGresult* r = PQexecPrepared(pg.handle(), name, 0, nullptr, nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            // The message belongs to the result, so it is used before PQclear.
            state.SkipWithError(PQresultErrorMessage(r));
            PQclear(r);
            break;
        }
        const int rows = PQntuples(r);
        std::vector<QString> cells;
        cells.reserve(std::size_t(rows) * 10);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < 10; ++c)
                cells.push_back(QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c)));
        // The cells hold their own copies by now, so the result can go.
        PQclear(r);
        benchmark::DoNotOptimize(cells.data());
    }
}

void BM_PlainPgAllRows(benchmark::State& state)
{
    runPlainPg(state, "allRows", plainJoin);
}
[[maybe_unused]] const bool plainPgAllRegistered = bench::registerOn(
    bench::Backend::Postgres, "BM_PlainPgAllRows", BM_PlainPgAllRows,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

void BM_PlainPgFirstScreen(benchmark::State& state)
{
    // The limit has to be in the SQL here: stopping the reading loop early would still fetch all
    // 100,000 rows.
    runPlainPg(state, "firstScreen", std::string(plainJoin) + " LIMIT 40");
}
[[maybe_unused]] const bool plainPgFirstRegistered = bench::registerOn(
    bench::Backend::Postgres, "BM_PlainPgFirstScreen", BM_PlainPgFirstScreen,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

} // namespace

int main(int argc, char** argv)
{
    // Account holds a QMdiArea, and a widget must not outlive the QApplication, hence the explicit
    // release.
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
