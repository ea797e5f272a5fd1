// The data grid over a 100k-row result: time from opening the query to the
// grid's first paint, and from there to showing the last row (Ctrl+End, the
// dataset's cursor following, the footer sum and the row numbers painted).

#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "BenchServer.h"
#include "GridColumns.h"

namespace {

// Sizes the table and is also what the checks expect, both as the grid's row count and as the
// record number of the last row.
constexpr int rowCount = 100000;

// One server folder with a 100k-row goods-line table for all cases.
struct BenchServer : bench::BenchServer {
    BenchServer() : bench::BenchServer(QStringLiteral("GridBench"))
    {
        const QByteArray name = QStringLiteral("不锈钢六角螺栓").toUtf8();
        const QByteArray unit = QStringLiteral("个").toUtf8();
        // The callback only binds the ten values; stepping the statement is left to fillTable. The
        // INSERT names no columns, so the parameter numbers must follow the order of the CREATE
        // TABLE.
        fillTable("CREATE TABLE Lines(ID INTEGER PRIMARY KEY, GoodsNo TEXT, GoodsName TEXT, Model TEXT,"
                  " Unit TEXT, Quantity REAL, Price REAL, Amount REAL, BillDate TEXT, Memo TEXT)",
                  "INSERT INTO Lines VALUES(?,?,?,?,?,?,?,?,?,?)", rowCount, [&](sqlite3_stmt* s, int r) {
            const QByteArray code = "G" + QByteArray::number(r);
            const QByteArray model = "M8x30-" + QByteArray::number(r % 97);
            sqlite3_bind_int(s, 1, r);
            sqlite3_bind_text(s, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, model.constData(), int(model.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 5, unit.constData(), int(unit.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(s, 6, r % 50 + 1);
            sqlite3_bind_double(s, 7, 0.35 + r % 7);
            // Repeats the quantity and price expressions above so that the amount agrees with
            // them: r = 10 gives 11 * 3.35 = 36.85.
            sqlite3_bind_double(s, 8, (r % 50 + 1) * (0.35 + r % 7));
            sqlite3_bind_text(s, 9, "2024-03-15", -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 10, "line remark", -1, SQLITE_STATIC);
        });
    }

    // The table is filled on the first call, and later calls return the same server, so the cases
    // share one copy of the rows.
    static BenchServer& instance()
    {
        static BenchServer server;
        return server;
    }
};

// ID comes back with Select * but gets no grid column.
std::vector<ui::GridColumn> lineColumns()
{
    return bench::gridColumns({"GoodsNo", "GoodsName", "Model", "Unit", "Quantity", "Price", "Amount", "BillDate", "Memo"},
                              {"Amount", "Quantity"});
}

struct GridUnderTest {
    // Declared before the grid so that it is destroyed after it: the grid holds a pointer to this
    // dataset.
    db::DataSet dataSet{&BenchServer::instance().connection};
    ui::DataGrid grid;

    GridUnderTest()
    {
        // A fixed size keeps the painted area the same from run to run.
        grid.resize(1000, 600);
        grid.setFrozenColumns(1);
        grid.setFooterVisible(true);
        grid.setRowSelect(true);
        grid.setColumns(lineColumns());
        grid.show();
        // Only sets the query; it is opened in openAndPaint, which lets the callers choose whether
        // opening is timed.
        dataSet.setCommandText(QStringLiteral("Select * From Lines"));
    }

    void openAndPaint()
    {
        dataSet.open();
        grid.setDataSet(&dataSet);
        benchmark::DoNotOptimize(grid.grab());
    }
};

void BM_GridOpenToFirstPaint(benchmark::State& state)
{
    // Fills the table ahead of the loop.
    BenchServer::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto under = std::make_unique<GridUnderTest>();
        // Handles the events left by show() while the clock is stopped, so that the timing starts
        // with opening the query.
        QApplication::processEvents();
        state.ResumeTiming();
        under->openAndPaint();
        state.PauseTiming();
        if (under->grid.model()->rowCount() != rowCount) {
            state.SkipWithError("the grid does not show every row");
            break;
        }
        // Destroys the grid and its 100,000-row dataset before the clock resumes.
        under.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rowCount;
}
BENCHMARK(BM_GridOpenToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_GridFirstPaintToLastRow(benchmark::State& state)
{
    BenchServer::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto under = std::make_unique<GridUnderTest>();
        // Opening and the first paint are set-up here, so the timing covers only the key press and
        // the paint after it.
        under->openAndPaint();
        under->grid.setFocus();
        state.ResumeTiming();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        // sendEvent delivers the key before it returns, so the event can live on the stack and the
        // grab already shows the result.
        QApplication::sendEvent(&under->grid, &end);
        benchmark::DoNotOptimize(under->grid.grab());
        state.PauseTiming();
        // Records count from 1, so the last one's number equals the row count.
        if (under->dataSet.recNo() != rowCount) {
            state.SkipWithError("the cursor did not reach the last row");
            break;
        }
        under.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridFirstPaintToLastRow)->Unit(benchmark::kMillisecond);

// Paging down through the first 200 screens, one paint each.
void BM_GridPageDown200(benchmark::State& state)
{
    BenchServer::instance();
    GridUnderTest under;
    under.openAndPaint();
    for (auto _ : state) {
        // Each iteration starts again from the top, so it pages through the same 200 screens; this
        // rewind is part of the time.
        under.dataSet.first();
        for (int i = 0; i < 200; ++i) {
            QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&under.grid, &page);
            benchmark::DoNotOptimize(under.grid.grab());
        }
    }
    // Counts pages rather than iterations, so the reported rate is page downs per second.
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_GridPageDown200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
