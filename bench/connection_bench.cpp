// The connection against the raw sqlite3 C API doing the same work on the
// same file: 100k parameterised inserts in one transaction.
#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BenchServer.h"

namespace {

constexpr int kRows = 100000;

struct BenchServer : bench::BenchServer {
    BenchServer() : bench::BenchServer(QStringLiteral("Bench"))
    {
        connection.execute("Create Table Stock(ID int identity(1,1) primary key, GoodsNo varchar(20), StoreNo varchar(20), "
                           "Quantity numeric(18,3), Price numeric(18,4), Flag bit)");
    }
    void clear() { connection.execute("delete from Stock"); }

    static BenchServer& instance()
    {
        static BenchServer server;
        return server;
    }
};

void BM_InsertConnection(benchmark::State& state)
{
    BenchServer& f = BenchServer::instance();
    db::Parameters params;
    for (auto _ : state) {
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
        f.connection.beginTrans();
        for (int i = 0; i < kRows; ++i) {
            params.set("GoodsNo", QStringLiteral("G%1").arg(i % 5000));
            params.set("StoreNo", QStringLiteral("S1"));
            params.set("Quantity", i * 0.5);
            params.set("Price", 1.25);
            params.set("Flag", i & 1);
            f.connection.execute("Insert Into Stock(GoodsNo,StoreNo,Quantity,Price,Flag) Values(:GoodsNo,:StoreNo,:Quantity,:Price,:Flag)",
                                 &params);
        }
        f.connection.commitTrans();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRawSqlite(benchmark::State& state)
{
    BenchServer& f = BenchServer::instance();
    sqlite3* h = f.connection.handle();
    for (auto _ : state) {
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO Stock(GoodsNo,StoreNo,Quantity,Price,Flag) VALUES(?,?,?,?,?)", -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray goods = QStringLiteral("G%1").arg(i % 5000).toUtf8();
            const QByteArray store = QStringLiteral("S1").toUtf8();
            sqlite3_bind_text(st, 1, goods.constData(), goods.size(), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, store.constData(), store.size(), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 3, i * 0.5);
            sqlite3_bind_double(st, 4, 1.25);
            sqlite3_bind_int(st, 5, i & 1);
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(h));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_InsertConnection)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InsertRawSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
