// The dataset against the best plain SQLite for the same job on the same
// file and handle:
//   opening a 100k-row x 20-column result, against a prepared statement
//   reused and its rows read into structs of the columns' C++ types (goal:
//   within 2x; memory reported per cell), and
//   writing back a batch of 10k edited rows, against one prepared UPDATE
//   reused over a plain copy of the table (no triggers).

#include "platform/db/DataSet.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "BenchServer.h"

namespace {

// Times opening a wide result and writing back a batch of edits through db::DataSet, each beside a
// hand-written SQLite loop on the same connection. The four cases share one BenchServer, whose
// tables are filled when the first case asks for it. Reads go to Wide; the raw update writes
// WidePlain and the data set's update writes Wide, so edits stay behind in both tables. Each case
// also keeps a FirstRun, which it reports apart from the loop's own timing.
constexpr int rowCount = 100000;
constexpr int columnCount = 20;

// One server folder with a 100k-row table for all cases.
struct BenchServer : bench::BenchServer {
    BenchServer() : bench::BenchServer(QStringLiteral("Bench"))
    {
        const QByteArray company = QStringLiteral("北京华兴机械有限公司").toUtf8();
        // Declared in T-SQL as the account tables are, so the type catalogue
        // (field types, rounding and date triggers) takes part.
        connection.execute(QStringLiteral(
            "Create Table Wide(ID int primary key, I1 int, I2 int, I3 smallint, I4 int, I5 bit,"
            " R1 numeric(18,2), R2 numeric(18,4), R3 money, R4 float, R5 numeric(18,3), S1 varchar(20), S2 varchar(20),"
            " S3 varchar(20), S4 nvarchar(20), S5 varchar(20), T1 nvarchar(40), T2 varchar(40), T3 varchar(40), D1 datetime)"));
        insertRows("INSERT INTO Wide VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", rowCount, [&](sqlite3_stmt* s, int r) {
            // Runs from 1 to 20 in the column order of the Create Table above; a new column also
            // needs columnCount and the offsets in BM_RawReadIntoRows changed.
            int c = 1;
            sqlite3_bind_int(s, c++, r);
            // I1 to I4 stay below 1000, which fits the smallint, and I5 is a bit: r = 7 gives 21,
            // 28, 35, 42 and 1.
            for (int i = 0; i < 5; ++i)
                sqlite3_bind_int(s, c++, i == 4 ? r & 1 : r * (i + 3) % 1000);
            for (int i = 0; i < 5; ++i)
                sqlite3_bind_double(s, c++, r * 0.25 + i);
            for (int i = 0; i < 5; ++i) {
                const QByteArray code = QByteArray("G") + QByteArray::number((r + i) % 100000);
                // SQLite must copy the text, since code is gone before the row is stepped; the
                // literals below outlive the statement and need no copy.
                sqlite3_bind_text(s, c++, code.constData(), static_cast<int>(code.size()), SQLITE_TRANSIENT);
            }
            sqlite3_bind_text(s, c++, company.constData(), static_cast<int>(company.size()), SQLITE_TRANSIENT);
            const QByteArray size = "M8x30 stainless " + QByteArray::number(r);
            sqlite3_bind_text(s, c++, size.constData(), static_cast<int>(size.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, c++, "remark text for line", -1, SQLITE_STATIC);
            sqlite3_bind_text(s, c++, "2024-03-15", -1, SQLITE_STATIC);
        });
        plainCopy("Wide", "WidePlain", true);
    }

    static BenchServer& instance()
    {
        // Built on the first call, which the cases make ahead of their loops, so filling the
        // tables is not in their timing.
        static BenchServer server;
        return server;
    }
};

// One row of Wide as a hand-written program keeps it.
struct WideRow {
    std::int64_t id = 0;
    int ints[5] = {};
    double reals[5] = {};
    std::string texts[8];
    std::string date;
};

std::string columnText(sqlite3_stmt* s, int c)
{
    // The text is fetched before its byte count, so that the count is that of the UTF-8 form. The
    // pointer lasts only until the next step, hence the copy; a NULL column becomes an empty
    // string.
    const unsigned char* t = sqlite3_column_text(s, c);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : std::string();
}

void BM_RawReadIntoRows(benchmark::State& state)
{
    sqlite3* h = BenchServer::instance().connection.handle();
    static bench::FirstRun first;
    sqlite3_stmt* s = nullptr;
    // Started ahead of the prepare, so the first run includes compiling the statement, which the
    // loop's timing leaves out.
    first.start();
    bench::check(sqlite3_prepare_v2(h, "SELECT * FROM Wide", -1, &s, nullptr), h);
    for (auto _ : state) {
        // Built and freed within the iteration, so allocating and releasing the rows is timed, as
        // it is for the data set below.
        std::vector<WideRow> rows;
        rows.reserve(rowCount);
        while (sqlite3_step(s) == SQLITE_ROW) {
            WideRow& r = rows.emplace_back();
            r.id = sqlite3_column_int64(s, 0);
            for (int i = 0; i < 5; ++i)
                r.ints[i] = sqlite3_column_int(s, 1 + i);
            for (int i = 0; i < 5; ++i)
                r.reals[i] = sqlite3_column_double(s, 6 + i);
            // Columns 11 to 18 are S1 to S5 and then T1 to T3.
            for (int i = 0; i < 8; ++i)
                r.texts[i] = columnText(s, 11 + i);
            r.date = columnText(s, 19);
        }
        sqlite3_reset(s);
        first.stop();
        // The loop above ends on an error as well as at the last row; a short count shows it.
        if (rows.size() != rowCount) {
            state.SkipWithError("unexpected result shape");
            break;
        }
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(s);
    first.report(state);
    state.SetItemsProcessed(state.iterations() * rowCount);
}
BENCHMARK(BM_RawReadIntoRows)->Unit(benchmark::kMillisecond);

void BM_DataSetOpen(benchmark::State& state)
{
    db::Connection& connection = BenchServer::instance().connection;
    static bench::FirstRun first;
    std::size_t bytes = 0;
    for (auto _ : state) {
        first.start();
        db::DataSet set(&connection);
        set.setCommandText(QStringLiteral("Select * From Wide"));
        set.open();
        first.stop();
        bytes = set.memoryUsage();
        if (set.recordCount() != rowCount || set.fieldCount() != columnCount) {
            state.SkipWithError("unexpected result shape");
            break;
        }
        benchmark::DoNotOptimize(set.recordCount());
    }
    first.report(state);
    state.SetItemsProcessed(state.iterations() * rowCount);
    // The last iteration's memory over 2,000,000 cells: 32,000,000 bytes would give 16.
    state.counters["bytes_per_cell"] = static_cast<double>(bytes) / (double(rowCount) * columnCount);
}
BENCHMARK(BM_DataSetOpen)->Unit(benchmark::kMillisecond);

constexpr int editedRows = 10000;

void BM_RawUpdate10kPlainTable(benchmark::State& state)
{
    sqlite3* h = BenchServer::instance().connection.handle();
    static bench::FirstRun first;
    int round = 0;
    sqlite3_stmt* s = nullptr;
    first.start();
    bench::check(sqlite3_prepare_v2(h, "UPDATE WidePlain SET I1=?, S1=? WHERE ID=?", -1, &s, nullptr), h);
    for (auto _ : state) {
        // Moves the values on, so each iteration of a call writes new ones: row 1 gets 2 and "E2"
        // in the first round, 3 and "E3" in the second.
        ++round;
        // One savepoint around the batch keeps each UPDATE from committing by itself.
        bench::check(sqlite3_exec(h, "SAVEPOINT raw", nullptr, nullptr, nullptr), h);
        char code[24];
        for (int r = 1; r <= editedRows; ++r) {
            sqlite3_bind_int(s, 1, r + round);
            const int n = std::snprintf(code, sizeof code, "E%d", r + round);
            // No copy is needed: code stays unchanged until the step has run.
            sqlite3_bind_text(s, 2, code, n, SQLITE_STATIC);
            sqlite3_bind_int(s, 3, r);
            bench::check(sqlite3_step(s), h);
            // SQLite refuses new bindings on a stepped statement until it is reset.
            sqlite3_reset(s);
        }
        bench::check(sqlite3_exec(h, "RELEASE raw", nullptr, nullptr, nullptr), h);
        first.stop();
    }
    sqlite3_finalize(s);
    first.report(state);
    state.SetItemsProcessed(state.iterations() * editedRows);
}
BENCHMARK(BM_RawUpdate10kPlainTable)->Unit(benchmark::kMillisecond);

void BM_DataSetUpdateBatch10k(benchmark::State& state)
{
    db::Connection& connection = BenchServer::instance().connection;
    static bench::FirstRun first;
    int round = 0;
    std::unique_ptr<db::DataSet> set;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        set = std::make_unique<db::DataSet>(&connection);   // the last round's set goes outside the timing
        set->setLockType(db::LockType::BatchOptimistic);
        set->setCommandText(QStringLiteral("Select * From Wide Where ID<=%1").arg(editedRows));
        set->open();
        const db::Field i1 = set->fieldByName(QStringLiteral("I1"));
        const db::Field s1 = set->fieldByName(QStringLiteral("S1"));
        // The edits are made and posted while the timing is paused, leaving updateBatch as the
        // timed work. The values follow the raw case's pattern, with the record number in place of
        // r.
        for (; !set->eof(); set->next()) {
            db::Field(i1).setAsInteger(set->recNo() + round);
            db::Field(s1).setAsString(QStringLiteral("E%1").arg(set->recNo() + round));
            set->post();
        }
        state.ResumeTiming();
        first.start();
        set->updateBatch();
        first.stop();
    }
    set.reset();
    first.report(state);
    state.SetItemsProcessed(state.iterations() * editedRows);
}
BENCHMARK(BM_DataSetUpdateBatch10k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Created before the benchmarks run, and so before the first case builds the server.
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
