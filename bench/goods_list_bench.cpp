// The goods list window over 100,000 goods on a real account: opening it to
// its first screen painted (category tree, template, rows, grid, report
// items), and a quick search by part of the name, the first time in the
// process and warm. The plain side runs the same hand-written join and the
// same LIKE search on a connection of SQLite's own (bench::PlainSqlite: its
// built-in LIKE) with a statement prepared once.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "masterdata/goods/GoodsInfo.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

constexpr int rowCount = 100000;

const char* const plainJoin =
    "SELECT a.GoodsNo,a.GoodsCode,a.GoodsName,a.Model,a.BaseUnit,c.GoodsTypeName,b.BrandName,a.BarCode,a.BRefPrice,"
    "a.SRefPrice,a.CostPrice,a.ProduceArea,a.ProduceName,a.StopFlag,a.Memo,c.AutoCode,a.SysFlag "
    "FROM JBGoods a LEFT JOIN JBBrand b ON a.BrandNo=b.BrandNo LEFT JOIN JBGoodsType c ON a.GoodsTypeNo=c.GoodsTypeNo "
    "WHERE a.GoodsName LIKE ?";

using bench::check;

// Goods names: one in a thousand is a "法兰盘", the searched name.
QByteArray nameOf(int r)
{
    return (r % 1000 == 0 ? QStringLiteral("不锈钢法兰盘") : QStringLiteral("不锈钢六角螺栓")).toUtf8();
}

struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    QMdiArea area;

    Account()
    {
        area.resize(1200, 800);
        area.show();
        ui::setMdiArea(&area);
        for (int t = 1; t <= 5; ++t)
            account.exec(QStringLiteral("Insert Into JBGoodsType(GoodsTypeNo,GoodsTypeCode,GoodsTypeName,ParentNo,AutoCode) "
                                        "Values('1111000%1','00%1','类别%1','0','1111000%1')").arg(t));
        sqlite3* h = account.connection().handle();
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,GoodsTypeNo,Model,BaseUnit,BRefPrice,"
                                 "SRefPrice,Memo,StopFlag) VALUES(?,?,?,?,?,?,?,?,?,0)",
                                 -1, &s, nullptr),
              h);
        const QByteArray unit = QStringLiteral("个").toUtf8();
        for (int r = 1; r <= rowCount; ++r) {
            const QByteArray key = "1111" + QByteArray::number(r).rightJustified(6, '0');
            const QByteArray code = QByteArray::number(r).rightJustified(5, '0');
            const QByteArray name = nameOf(r);
            const QByteArray type = "1111000" + QByteArray::number(r % 5 + 1);
            const QByteArray model = "M8x30-" + QByteArray::number(r % 97);
            sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, type.constData(), int(type.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 5, model.constData(), int(model.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 6, unit.constData(), int(unit.size()), SQLITE_STATIC);
            sqlite3_bind_double(s, 7, 0.35 + r % 7);
            sqlite3_bind_double(s, 8, 1.2 + r % 11);
            sqlite3_bind_text(s, 9, "bench goods", -1, SQLITE_STATIC);
            check(sqlite3_step(s), h);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }

    ~Account()
    {
        area.closeAllSubWindows();
        ui::setMdiArea(nullptr);
    }
};

void closeAll(Account& a)
{
    a.area.closeAllSubWindows();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Creation to first screen painted; the window is closed outside the timing.
void openList(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state) {
        auto* list = new goods::TfrmGoodsInfo;
        list->Open();
        benchmark::DoNotOptimize(a.area.grab());
        state.PauseTiming();
        if (list->dtsBaseData->recordCount() != rowCount) {
            state.SkipWithError("the list does not hold every goods");
            break;
        }
        closeAll(a);
        state.ResumeTiming();
    }
    state.counters["rows"] = rowCount;
}

[[maybe_unused]] const bool openListRegistered = bench::firstInProcessAndWarm("BM_GoodsListOpen", openList);

// 查询 of the quick search with part of a name to the first screen painted.
void BM_GoodsListQuickSearch(benchmark::State& state)
{
    Account& a = Account::instance();
    auto* list = new goods::TfrmGoodsInfo;
    list->Open();
    list->bQuickQuery->trigger();
    list->edtQueryName->setText(QStringLiteral("法兰"));
    for (auto _ : state) {
        list->btnQuickQuery->click();
        benchmark::DoNotOptimize(a.area.grab());
        if (list->dtsBaseData->recordCount() != rowCount / 1000) {
            state.SkipWithError("the search does not find the goods");
            break;
        }
    }
    closeAll(a);
}
BENCHMARK(BM_GoodsListQuickSearch)->Unit(benchmark::kMillisecond);

// The same join stepped through SQLite, every column read as the list shows it.
void stepPlain(benchmark::State& state, const char* pattern)
{
    bench::PlainSqlite plain(Account::instance().account.connection().handle());
    sqlite3* h = plain.handle();
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, plainJoin, -1, &s, nullptr), h);
    const QByteArray like = QByteArray(pattern);
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, like.constData(), int(like.size()), SQLITE_STATIC);
        std::vector<QString> cells;
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < 17; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            ++rows;
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(cells.data());
        state.counters["rows"] = rows;
    }
    sqlite3_finalize(s);
}

void BM_PlainSqliteAllGoods(benchmark::State& state)
{
    stepPlain(state, "%");
}
BENCHMARK(BM_PlainSqliteAllGoods)->Unit(benchmark::kMillisecond);

void BM_PlainSqliteNameSearch(benchmark::State& state)
{
    stepPlain(state, "%法兰%");
}
BENCHMARK(BM_PlainSqliteNameSearch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
