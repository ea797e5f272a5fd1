// The connection against the raw sqlite3 C API doing the same work on the
// same file: 100k parameterised inserts in one transaction.
#include "platform/db/Connection.h"
#include "platform/db/Server.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;

struct Fixture {
    QTemporaryDir dir;
    db::Connection connection;
    Fixture()
    {
        db::Server::setProgramFolder(dir.path());
        db::Connection master;
        master.setConnectionString("Provider=SQLOLEDB.1;Password=;User ID=sa;Data Source=.");
        master.open();
        master.execute("Create Database Bench");
        connection.setConnectionString("Provider=SQLOLEDB.1;Password=;User ID=sa;Initial Catalog=Bench;Data Source=.");
        connection.open();
        connection.execute("Create Table Stock(ID int identity(1,1) primary key, GoodsNo varchar(20), StoreNo varchar(20), "
                           "Quantity numeric(18,3), Price numeric(18,4), Flag bit)");
    }
    void clear() { connection.execute("delete from Stock"); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_InsertConnection(benchmark::State& state)
{
    Fixture& f = fixture();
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
    Fixture& f = fixture();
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

BENCHMARK_MAIN();
