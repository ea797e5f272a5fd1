// The connection against the best plain SQLite for the same job: 100,000
// parameterised inserts in one transaction into a table with numeric
// columns, whose values the layer stores rounded to their scale. The raw
// side inserts into a copy of the table made by the statement SQLite keeps
// for it (the identity key, the columns' types and collations alike: the
// same table a plain program would make for the same data) through one
// prepared statement on a connection of its own to the database's file, its
// values formatted into a stack buffer and rounded to their columns' scales
// as the layer rounds them (the same work on both sides). Ours' values are
// in their columns' stored form, so the layer runs the insert that writes
// them as given, without the stored-form functions: SQLite does the same
// work a row on both sides. Goal: at most 1.3x.
//
// Ours writes as the program's bulk writers do, through executeWrite (the
// inserts' counts are read by no one): on PostgreSQL they go out together,
// some thousands to a message, not one round trip each.
//
// On PostgreSQL (BENCH_BACKEND=postgres) the plain side is libpq's: one
// prepared INSERT whose runs are sent a thousand at a time in one message
// (pipeline mode), the best a plain program does there.
#include "platform/db/Connection.h"
#include "platform/db/Decimals.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>
#include <string>

#include "BenchServer.h"
#include "Results.h"

namespace {

constexpr int kRows = 100000;

struct BenchServer : bench::BenchServer {
    BenchServer() : bench::BenchServer(QStringLiteral("Bench"))
    {
        connection.execute("Create Table Stock(ID int identity(1,1) primary key, GoodsNo varchar(20), StoreNo varchar(20), "
                           "Quantity numeric(18,3), Price numeric(18,4), Flag bit)");
        plainCopy("Stock", "StockPlain", false);
    }
    void clear()
    {
        connection.execute("delete from Stock");
        if (bench::onPostgres())
            plain().exec("DELETE FROM StockPlain");
        else
            sqlite3_exec(connection.handle(), "DELETE FROM StockPlain", nullptr, nullptr, nullptr);
    }
    bench::PlainPg& plain()
    {
        static bench::PlainPg one(connection);
        return one;
    }

    static BenchServer& instance()
    {
        static BenchServer server;
        return server;
    }
};

// Every row a side inserted, with its values as the columns keep them: the
// count, the goods, and the sums of the quantities, prices and flags.
void checkInserted(benchmark::State& state, db::Connection& c, const char* table)
{
    const double n = kRows;
    bench::expectRow(state, c,
                     QStringLiteral("Select Count(*),Count(Distinct GoodsNo),Sum(Quantity),Sum(Price),Sum(Flag),"
                                    "Sum(Case When StoreNo='S1' Then 1 Else 0 End) From %1").arg(QLatin1String(table)),
                     {{"rows", n}, {"goods", 5000}, {"quantity", 0.5 * (n - 1) * n / 2}, {"price", 1.25 * n},
                      {"flags", n / 2}, {"store", n}});
}

void BM_InsertConnection(benchmark::State& state)
{
    BenchServer& f = BenchServer::instance();
    static bench::FirstRun first;
    db::Parameters params;
    // written as the program writes its statements: the text and the names once
    const QString insert = QStringLiteral("Insert Into Stock(GoodsNo,StoreNo,Quantity,Price,Flag) "
                                          "Values(:GoodsNo,:StoreNo,:Quantity,:Price,:Flag)");
    const QString goodsNo = QStringLiteral("GoodsNo"), storeNo = QStringLiteral("StoreNo"),
                  quantity = QStringLiteral("Quantity"), price = QStringLiteral("Price"), flag = QStringLiteral("Flag");
    for (auto _ : state) {
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
        first.start();
        f.connection.beginTrans();
        for (int i = 0; i < kRows; ++i) {
            params.set(goodsNo, QStringLiteral("G%1").arg(i % 5000));
            params.set(storeNo, QStringLiteral("S1"));
            params.set(quantity, i * 0.5);
            params.set(price, 1.25);
            params.set(flag, i & 1);
            f.connection.executeWrite(insert, &params);
        }
        f.connection.commitTrans();
        first.stop();
    }
    checkInserted(state, f.connection, "Stock");
    first.report(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRawSqlitePlainTable(benchmark::State& state)
{
    BenchServer& f = BenchServer::instance();
    static bench::FirstRun first;
    // a connection of its own to the database's file, as a plain program has
    const bench::PlainSqlite own(f.connection.handle());
    sqlite3* h = own.handle();
    sqlite3_stmt* st = nullptr;
    first.start();
    bench::check(sqlite3_prepare_v2(h, "INSERT INTO StockPlain(GoodsNo,StoreNo,Quantity,Price,Flag) VALUES(?,?,?,?,?)", -1,
                                    &st, nullptr), h);
    for (auto _ : state) {
        state.PauseTiming();
        // through this side's own connection, whose cache stays its own
        bench::check(sqlite3_exec(h, "DELETE FROM StockPlain", nullptr, nullptr, nullptr), h);
        state.ResumeTiming();
        first.start();
        bench::check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        char goods[16];
        bool failed = false;
        for (int i = 0; i < kRows && !failed; ++i) {
            const int n = std::snprintf(goods, sizeof goods, "G%d", i % 5000);
            sqlite3_bind_text(st, 1, goods, n, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, "S1", 2, SQLITE_STATIC);
            sqlite3_bind_double(st, 3, db::roundDecimal(i * 0.5, 3));
            sqlite3_bind_double(st, 4, db::roundDecimal(1.25, 4));
            sqlite3_bind_int(st, 5, i & 1);
            if (sqlite3_step(st) != SQLITE_DONE) {
                state.SkipWithError(sqlite3_errmsg(h));
                failed = true;
            }
            sqlite3_reset(st);
        }
        bench::check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        first.stop();
        if (failed)
            break;
    }
    sqlite3_finalize(st);
    checkInserted(state, f.connection, "StockPlain");
    first.report(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertPlainPgPipelined(benchmark::State& state)
{
    BenchServer& f = BenchServer::instance();
    static bench::FirstRun first;
    bench::PlainPg& pg = f.plain();
    pg.prepare("insert", "INSERT INTO StockPlain(GoodsNo,StoreNo,Quantity,Price,Flag) VALUES($1,$2,$3,$4,$5)");
    constexpr int perMessage = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
        first.start();
        pg.sendText("BEGIN");
        char goods[16], quantity[32];
        for (int i = 0; i < kRows; ++i) {
            std::snprintf(goods, sizeof goods, "G%d", i % 5000);
            std::snprintf(quantity, sizeof quantity, "%.1f", i * 0.5);
            pg.send("insert", {goods, "S1", quantity, "1.25", (i & 1) ? "1" : "0"});
            if ((i + 1) % perMessage == 0)
                pg.sync();
        }
        pg.sendText("COMMIT");
        pg.sync();
        first.stop();
    }
    checkInserted(state, f.connection, "StockPlain");
    first.report(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}

const auto millisecondsOver2s = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(2.0); };
BENCHMARK(BM_InsertConnection)->Unit(benchmark::kMillisecond)->MinTime(2.0);
[[maybe_unused]] const bool rawSqliteRegistered = bench::registerOn(
    bench::Backend::Sqlite, "BM_InsertRawSqlitePlainTable", BM_InsertRawSqlitePlainTable, millisecondsOver2s);
[[maybe_unused]] const bool plainPgRegistered = bench::registerOn(
    bench::Backend::Postgres, "BM_InsertPlainPgPipelined", BM_InsertPlainPgPipelined, millisecondsOver2s);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
