// Changing the scale of the numeric columns of a 100,000-row table, as the
// decimal-places tool does it: list the table's numeric columns from
// SysColumns, ALTER each to numeric(18,4) through the layer, in one
// transaction (the stored values are rounded and the rounding triggers
// rebuilt). Against: the least a plain SQLite table needs for the same data,
// one UPDATE rounding the three columns in one transaction.

#include "BenchServer.h"

#include "platform/db/DataSet.h"

namespace {

constexpr int Rows = 100000;

void bindRow(sqlite3_stmt* s, int r)
{
    sqlite3_bind_int(s, 1, r);
    sqlite3_bind_double(s, 2, r * 1.234567);
    sqlite3_bind_double(s, 3, r * 0.000123);
    sqlite3_bind_double(s, 4, r * 7.654321);
    sqlite3_bind_text(s, 5, "备注", -1, SQLITE_STATIC);
}

void makeTable(bench::BenchServer& server)
{
    server.connection.execute(QStringLiteral("If object_id('TScale') Is Not Null Drop Table TScale"));
    server.connection.execute(QStringLiteral("Create Table TScale (Id int Not Null Primary Key, Qty numeric(18,6) Null, "
                                             "Price numeric(18,6) Null, Amount numeric(18,6) Null, Memo varchar(20) Null)"));
    server.insertRows("INSERT INTO TScale(Id,Qty,Price,Amount,Memo) VALUES(?,?,?,?,?)", Rows, bindRow);
}

void alterScale(db::Connection& connection, int scale)
{
    connection.beginTrans();
    db::DataSet columns(&connection);
    columns.setLockType(db::LockType::ReadOnly);
    columns.setCommandText(QStringLiteral("Select b.name as ColumnName from Sysobjects a  Left Join SysColumns b On a.id=b.id "
                                          "where a.Name=:TableName and b.xusertype='108' "));
    columns.parameters().set(QStringLiteral("TableName"), QStringLiteral("TScale"));
    columns.open();
    for (columns.first(); !columns.eof(); columns.next())
        connection.execute(QStringLiteral("alter table [TScale] alter Column [%1] numeric(18,%2)")
                               .arg(columns.field(0).asString())
                               .arg(scale));
    connection.commitTrans();
}

void BM_AlterNumericScale(benchmark::State& state)
{
    bench::BenchServer server(QStringLiteral("ScaleBench"));
    for (auto _ : state) {
        state.PauseTiming();
        makeTable(server);
        state.ResumeTiming();
        alterScale(server.connection, 4);
    }
    state.counters["rows"] = Rows;
}

void BM_PlainSqliteRoundUpdate(benchmark::State& state)
{
    bench::BenchServer server(QStringLiteral("ScalePlain"));
    sqlite3* h = server.connection.handle();
    for (auto _ : state) {
        state.PauseTiming();
        bench::check(sqlite3_exec(h, "DROP TABLE IF EXISTS plain", nullptr, nullptr, nullptr), h);
        bench::check(sqlite3_exec(h, "CREATE TABLE plain(Id INTEGER PRIMARY KEY, Qty REAL, Price REAL, Amount REAL, Memo TEXT)",
                                  nullptr, nullptr, nullptr),
                     h);
        server.insertRows("INSERT INTO plain(Id,Qty,Price,Amount,Memo) VALUES(?,?,?,?,?)", Rows, bindRow);
        state.ResumeTiming();
        bench::check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        bench::check(sqlite3_exec(h, "UPDATE plain SET Qty=round(Qty,4), Price=round(Price,4), Amount=round(Amount,4)",
                                  nullptr, nullptr, nullptr),
                     h);
        bench::check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }
    state.counters["rows"] = Rows;
}

} // namespace

// "First": one run, the first of a fresh process when run alone
// (--benchmark_filter=First); the others are the warm figures.
BENCHMARK(BM_AlterNumericScale)->Name("First/AlterNumericScale")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainSqliteRoundUpdate)->Name("First/PlainSqliteRoundUpdate")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AlterNumericScale)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainSqliteRoundUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
