// A list of 1,000,000 document lines, 12 columns with a join to the goods,
// ordered by the lines' key: the grid's first screen with its footer sums
// (goal: at most 200 ms, under 50 MB before scrolling), Ctrl+End to the last
// line and the scroll bar dragged to the middle (goals: at most 300 ms and
// 100 MB resident each). The raw side is what a developer would write by
// hand in SQLite for the same screen: the first 60 rows of the same join read
// into structs and one aggregate over the table (the count for the scroll
// bar and the footer's sums, as the list's), shown as the list shows them: a
// QTableView of the list's size over a model of its own (the 12 columns
// under their captions, as many rows as were counted, the rows read a screen
// at a time as the view asks for them), the sums in a line under it, painted
// once; for the jumps, from that first
// screen (read untimed first, as the list's is), the count of the lines and
// the 60 rows at the end read backwards by the key's index, or in the middle
// found by stepping over the key's index alone and read from there on by the
// key; every statement prepared once and reused.
//
// The account is an existing one: the first process writes it to a kept
// folder (bench::keptFolder), and every process opens it with the file out
// of the operating system's cache, so a first run in a fresh process reads
// the file from the disk as a user opening the account after a restart does.

#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "Results.h"
#include "GridColumns.h"

namespace {

// A million lines, or as many as KORVEX_BENCH_SCALE makes them; the
// benchmarks' names and the kept account carry the size.
const int lineCount = bench::scaled(1000000);
std::string listName(const char* rest)
{
    return "BM_List" + bench::sizeName(lineCount) + "_" + rest;
}
QString keptName()
{
    return lineCount == 1000000 ? QStringLiteral("million-lines-1")
                                : QStringLiteral("million-lines-1-%1").arg(QString::fromStdString(bench::sizeName(lineCount)));
}
constexpr int goodsCount = 5000;
constexpr int screenRows = 60;

const QString kListQuery = QStringLiteral(
    "Select a.OrderNo, a.SerialNo, a.OrderDate, a.GoodsNo, b.GoodsName, b.Model, b.Unit, a.Quantity, a.Price,"
    " a.Amount, a.TaxRate, a.Memo From CKLines a Left Join JBGoods b On a.GoodsNo=b.GoodsNo"
    " Order By a.OrderNo, a.SerialNo");

// The goods and a million lines of 100,000 orders, made as an account's
// tables are (T-SQL DDL) and filled in one statement each.
struct ListServer : bench::BenchServer {
    ListServer() : bench::BenchServer(QStringLiteral("ListBench"), bench::keptFolder(keptName()))
    {
        if (bench::onPostgres()) {
            existed = bench::keptDatabase(connection, keptName(), [this] { fillOnServer(); });
            return;
        }
        if (!complete())
            fill();
        reopenCold(QStringLiteral("ListBench"));
    }

    void createTables()
    {
        connection.execute(QStringLiteral("If object_id('CKLines') Is Not Null Drop Table CKLines"));
        connection.execute(QStringLiteral("If object_id('JBGoods') Is Not Null Drop Table JBGoods"));
        connection.execute(QStringLiteral(
            "Create Table JBGoods(GoodsNo varchar(20) Primary Key, GoodsName nvarchar(40), Model varchar(30), Unit nvarchar(10))"));
        connection.execute(QStringLiteral(
            "Create Table CKLines(OrderNo varchar(20) Not Null, SerialNo int Not Null, OrderDate datetime, GoodsNo varchar(20),"
            " Quantity numeric(18,3), Price numeric(18,4), Amount numeric(18,2), TaxRate numeric(18,2), Memo varchar(40),"
            " Primary Key(OrderNo, SerialNo))"));
    }

    // The same rows on PostgreSQL, made by the server from generate_series
    // (a million statements through the layer would take minutes), then
    // vacuumed and analysed as a server keeps a table that has stood a while.
    void fillOnServer()
    {
        createTables();
        bench::PlainPg pg(connection);
        pg.exec("INSERT INTO JBGoods SELECT 'G'||i, '不锈钢六角螺栓'||i, 'M8x'||(i%97), '个' FROM generate_series(1,5000) i");
        pg.exec(("INSERT INTO CKLines SELECT 'R'||lpad((i/10)::text,7,'0'), i%10, '2024-03-15 00:00:00.000', 'G'||(i%5000+1),"
                 " i%50+1, round(0.35+i%7, 4), round((i%50+1)*(0.35+i%7), 2), 0.13, 'line remark'"
                 " FROM generate_series(0," + std::to_string(lineCount - 1) + ") i").c_str());
        pg.exec("VACUUM ANALYZE JBGoods");
        pg.exec("VACUUM ANALYZE CKLines");
    }

    // Whether an earlier process wrote the whole account.
    bool complete()
    {
        sqlite3_stmt* s = nullptr;
        bool whole = false;
        if (sqlite3_prepare_v2(connection.handle(), "SELECT count(*) FROM CKLines", -1, &s, nullptr) == SQLITE_OK)
            whole = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == lineCount;
        sqlite3_finalize(s);
        return whole;
    }

    void fill()
    {
        createTables();
        sqlite3* h = connection.handle();
        const std::string fill =
            "BEGIN;"
            "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM c WHERE i<5000)"
            " INSERT INTO JBGoods SELECT 'G'||i, '不锈钢六角螺栓'||i, 'M8x'||(i%97), '个' FROM c;"
            "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM c WHERE i<" + std::to_string(lineCount - 1) + ")"
            " INSERT INTO CKLines SELECT printf('R%07d', i/10), i%10, '2024-03-15 00:00:00.000', 'G'||(i%5000+1),"
            " i%50+1, round(0.35+i%7, 4), round((i%50+1)*(0.35+i%7), 2), 0.13, 'line remark' FROM c;"
            "COMMIT;";
        bench::check(sqlite3_exec(h, fill.c_str(), nullptr, nullptr, nullptr), h);
    }

    static ListServer& instance()
    {
        static ListServer server;
        return server;
    }
};

std::vector<ui::GridColumn> listColumns()
{
    return bench::gridColumns({"OrderNo", "SerialNo", "OrderDate", "GoodsNo", "GoodsName", "Model", "Unit", "Quantity",
                               "Price", "Amount", "TaxRate", "Memo"},
                              {"Quantity", "Amount"});
}

struct ListUnderTest {
    db::DataSet dataSet{&ListServer::instance().connection};
    ui::DataGrid grid;

    ListUnderTest()
    {
        grid.resize(1200, 700);
        grid.setFrozenColumns(1);
        grid.setFooterVisible(true);
        grid.setRowSelect(true);
        grid.setColumns(listColumns());
        grid.show();
        dataSet.setLockType(db::LockType::ReadOnly);
        dataSet.setFetchOnDemand(true);
        dataSet.setCommandText(kListQuery);
    }

    void openAndPaint()
    {
        dataSet.open();
        grid.setDataSet(&dataSet);
        benchmark::DoNotOptimize(grid.grab());
    }
};

// One row as a hand-written program keeps it.
struct LineRow {
    std::string orderNo, orderDate, goodsNo, goodsName, model, unit, memo;
    int serialNo = 0;
    double quantity = 0, price = 0, amount = 0, taxRate = 0;
};

std::string text(sqlite3_stmt* s, int c)
{
    const unsigned char* t = sqlite3_column_text(s, c);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : std::string();
}

// A plain jump's screen checked: full, and the count the whole; the first
// line it shows kept for the label. False, the run failed, when not: the
// caller leaves its loop (a failed run must not touch the timer again).
bool checkJump(benchmark::State& state, const std::vector<LineRow>& screen, long long lines, std::string& firstShown)
{
    if (screen.size() != screenRows || lines != lineCount) {
        state.SkipWithError("the screen is not full");
        return false;
    }
    firstShown = screen.front().orderNo;
    return true;
}

// The list's join as a hand-written program reads it, in the list's order.
constexpr const char* kRawLines =
    "SELECT a.OrderNo, a.SerialNo, a.OrderDate, a.GoodsNo, b.GoodsName, b.Model, b.Unit,"
    " a.Quantity, a.Price, a.Amount, a.TaxRate, a.Memo FROM CKLines a"
    " LEFT JOIN JBGoods b ON a.GoodsNo=b.GoodsNo ORDER BY a.OrderNo, a.SerialNo";

// The row a statement of kRawLines is at.
LineRow lineRow(sqlite3_stmt* rows)
{
    LineRow r;
    r.orderNo = text(rows, 0);
    r.serialNo = sqlite3_column_int(rows, 1);
    r.orderDate = text(rows, 2);
    r.goodsNo = text(rows, 3);
    r.goodsName = text(rows, 4);
    r.model = text(rows, 5);
    r.unit = text(rows, 6);
    r.quantity = sqlite3_column_double(rows, 7);
    r.price = sqlite3_column_double(rows, 8);
    r.amount = sqlite3_column_double(rows, 9);
    r.taxRate = sqlite3_column_double(rows, 10);
    r.memo = text(rows, 11);
    return r;
}

// The footer's sums the lines were made with, which every side must show.
struct MadeSums {
    double quantity = 0, amount = 0;
};
const MadeSums& madeSums()
{
    static const MadeSums sums = [] {
        MadeSums m;
        for (int i = 0; i < lineCount; ++i) {
            m.quantity += i % 50 + 1;
            m.amount += std::round((i % 50 + 1) * (0.35 + i % 7) * 100) / 100;
        }
        return m;
    }();
    return sums;
}

bool expectSums(benchmark::State& state, double quantity, double amount)
{
    return bench::expect(state, QStringLiteral("quantity sum"), quantity, madeSums().quantity, 1e-9) &&
           bench::expect(state, QStringLiteral("amount sum"), amount, madeSums().amount, 1e-9);
}

double shownNumber(QString text)
{
    return text.remove(QLatin1Char(',')).toDouble();
}

// The order number the fill gives line `row` (0-based) of the list.
QString orderNoOf(int row)
{
    return QStringLiteral("R%1").arg(row / 10, 7, 10, QLatin1Char('0'));
}

// The plain side's grid: the rows a hand-written program read, shown by a
// table model of its own. It holds the pages of 60 rows it was given or read
// (`readPage`, from a row on) and reads a page when the view asks for a row
// it does not hold.
class PlainLinesModel : public QAbstractTableModel {
public:
    using PageReader = std::function<std::vector<LineRow>(int firstRow)>;
    explicit PlainLinesModel(PageReader readPage) : readPage_(std::move(readPage)) {}

    // The lines counted and their first screen, as read.
    void show(long long lines, std::vector<LineRow> firstScreen)
    {
        beginResetModel();
        lines_ = int(lines);
        pages_.clear();
        pages_.emplace(0, std::move(firstScreen));
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : lines_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 12; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char* const captions[] = {"OrderNo", "SerialNo", "OrderDate", "GoodsNo", "GoodsName", "Model",
                                               "Unit",    "Quantity", "Price",     "Amount",  "TaxRate",   "Memo"};
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= 12)
            return {};
        return QString::fromLatin1(captions[section]);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const LineRow* row = rowAt(index.row());
        if (!row)
            return {};
        switch (index.column()) {
        case 0: return QString::fromStdString(row->orderNo);
        case 1: return row->serialNo;
        case 2: return QString::fromStdString(row->orderDate);
        case 3: return QString::fromStdString(row->goodsNo);
        case 4: return QString::fromStdString(row->goodsName);
        case 5: return QString::fromStdString(row->model);
        case 6: return QString::fromStdString(row->unit);
        case 7: return QString::number(row->quantity, 'f', 3);
        case 8: return QString::number(row->price, 'f', 4);
        case 9: return QString::number(row->amount, 'f', 2);
        case 10: return QString::number(row->taxRate, 'f', 2);
        case 11: return QString::fromStdString(row->memo);
        }
        return {};
    }

private:
    const LineRow* rowAt(int row) const
    {
        const int first = row - row % screenRows;
        auto page = pages_.find(first);
        if (page == pages_.end())
            page = pages_.emplace(first, readPage_(first)).first;
        const std::size_t at = std::size_t(row - first);
        return at < page->second.size() ? &page->second[at] : nullptr;
    }

    PageReader readPage_;
    int lines_ = 0;
    mutable std::map<int, std::vector<LineRow>> pages_;
};

// The plain side's window: the table over its model and the sums' line
// under it, of the list's size, its rows as high as the list's.
struct PlainGrid {
    QWidget window;
    QTableView* view = new QTableView;
    QLabel* footer = new QLabel;
    PlainLinesModel model;

    explicit PlainGrid(PlainLinesModel::PageReader readPage) : model(std::move(readPage))
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(view);
        layout->addWidget(footer);
        view->setModel(&model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        window.resize(1200, 700);
        window.show();
        QApplication::processEvents();
    }

    // The lines read, shown and painted.
    void show(long long lines, std::vector<LineRow> firstScreen, double quantity, double amount)
    {
        model.show(lines, std::move(firstScreen));
        footer->setText(QStringLiteral("合计  Quantity %1  Amount %2")
                            .arg(QString::number(quantity, 'f', 3), QString::number(amount, 'f', 2)));
        benchmark::DoNotOptimize(window.grab());
    }

    // What the first screen shows: the order number of its top line, or
    // nothing when the view shows no line.
    QString topLine() const
    {
        const int top = view->rowAt(0);
        return top < 0 ? QString() : model.index(top, 0).data().toString();
    }
};

// A plain side's window checked after its first screen: every line
// counted, its top line the list's first.
bool expectShown(benchmark::State& state, const PlainGrid& grid)
{
    if (grid.model.rowCount() != lineCount || grid.topLine() != orderNoOf(0)) {
        state.SkipWithError("the plain grid does not show the first lines");
        return false;
    }
    return true;
}

void BM_List1M_FirstScreenRawSqlite(benchmark::State& state)
{
    madeSums();
    sqlite3* h = ListServer::instance().connection.handle();
    static bench::FirstRun first;
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* sums = nullptr;
    // a page of the join from a row on, as the view asks for one
    const auto readPage = [h, &rows](int firstRow) {
        std::vector<LineRow> page;
        sqlite3_bind_int(rows, 1, screenRows);
        sqlite3_bind_int(rows, 2, firstRow);
        while (sqlite3_step(rows) == SQLITE_ROW)
            page.push_back(lineRow(rows));
        bench::check(sqlite3_reset(rows), h);
        return page;
    };
    double quantity = 0, amount = 0, lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<PlainGrid>(readPage);
        state.ResumeTiming();
        first.start();
        if (!rows) {
            bench::check(sqlite3_prepare_v2(h, (std::string(kRawLines) + " LIMIT ? OFFSET ?").c_str(), -1, &rows, nullptr), h);
            // the count for the scroll bar and the footer's sums: one aggregate, as the list's
            bench::check(sqlite3_prepare_v2(h, "SELECT total(Quantity), total(Amount), count(*) FROM CKLines", -1, &sums, nullptr), h);
        }
        std::vector<LineRow> screen = readPage(0);
        if (sqlite3_step(sums) == SQLITE_ROW) {
            quantity = sqlite3_column_double(sums, 0);
            amount = sqlite3_column_double(sums, 1);
            lines = sqlite3_column_double(sums, 2);
        }
        sqlite3_reset(sums);
        const bool full = screen.size() == screenRows;
        grid->show(static_cast<long long>(lines), std::move(screen), quantity, amount);
        first.stop();
        state.PauseTiming();
        if (!full || lines != lineCount) {
            state.SkipWithError("the first screen is not full");
            break;
        }
        if (!expectSums(state, quantity, amount) || !expectShown(state, *grid))
            break;
        grid.reset();
        state.ResumeTiming();
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(sums);
    first.report(state);
    state.counters["existing_account"] = ListServer::instance().existed;
    state.counters["quantity_sum"] = quantity;
    state.counters["amount_sum"] = amount;
}
[[maybe_unused]] const bool firstScreenRawSqlite = bench::registerOn(
    bench::Backend::Sqlite, listName("FirstScreenRawSqlite").c_str(), BM_List1M_FirstScreenRawSqlite,
    [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

// Open the list, paint the grid's first screen with its footer sums.
void BM_List1M_FirstScreen(benchmark::State& state)
{
    madeSums();
    ListServer::instance();
    static bench::FirstRun first;
    double dataSetBytes = 0, residentGrowth = 0, resident = 0;
    QString quantity, amount;
    for (auto _ : state) {
        state.PauseTiming();
        auto under = std::make_unique<ListUnderTest>();
        QApplication::processEvents();
        const double before = bench::residentBytes();
        state.ResumeTiming();
        first.start();
        under->openAndPaint();
        first.stop();
        state.PauseTiming();
        dataSetBytes = static_cast<double>(under->dataSet.memoryUsage());
        resident = bench::residentBytes();
        residentGrowth = resident - before;
        quantity = under->grid.footerText(7);
        amount = under->grid.footerText(9);
        if (under->grid.model()->rowCount() < screenRows || !under->dataSet.hasMoreRows()) {
            state.SkipWithError("the list did not open on its first rows");
            break;
        }
        if (!expectSums(state, shownNumber(quantity), shownNumber(amount)))
            break;
        under.reset();
        state.ResumeTiming();
    }
    first.report(state);
    state.counters["existing_account"] = ListServer::instance().existed;
    state.counters["dataset_MB"] = dataSetBytes / 1e6;
    state.counters["rss_growth_MB"] = residentGrowth / 1e6;
    state.counters["rss_MB"] = resident / 1e6;
    state.SetLabel(QStringLiteral("footer %1 / %2").arg(quantity, amount).toStdString());
}
[[maybe_unused]] const bool firstScreenRegistered =
    benchmark::RegisterBenchmark(listName("FirstScreen").c_str(), BM_List1M_FirstScreen)->Unit(benchmark::kMillisecond);

// From the first screen, a jump made by `jump`: the grid painted at the
// rows it then shows, which must be the lines there, with the cursor on line
// `expectedRecNo` (0: anywhere).
template <class Jump>
void measureJump(benchmark::State& state, bench::FirstRun& first, Jump jump, int expectedRecNo)
{
    ListServer::instance();
    double dataSetBytes = 0, resident = 0, held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto under = std::make_unique<ListUnderTest>();
        under->openAndPaint();
        under->grid.setFocus();
        QApplication::processEvents();
        state.ResumeTiming();
        first.start();
        jump(*under);
        benchmark::DoNotOptimize(under->grid.grab());
        first.stop();
        state.PauseTiming();
        dataSetBytes = static_cast<double>(under->dataSet.memoryUsage());
        resident = bench::residentBytes();
        held = under->dataSet.rowsHeld();
        const int top = under->grid.rowAt(0);
        const QModelIndex shown = under->grid.model()->index(top, 0);
        if (under->grid.model()->rowCount() != lineCount || (expectedRecNo > 0 && under->dataSet.recNo() != expectedRecNo)) {
            state.SkipWithError("the cursor did not reach the line");
            break;
        }
        if (top < 0 || shown.data().toString() != orderNoOf(top)) {
            state.SkipWithError("the grid does not show the lines there");
            break;
        }
        under.reset();
        state.ResumeTiming();
    }
    first.report(state);
    state.counters["dataset_MB"] = dataSetBytes / 1e6;
    state.counters["rss_MB"] = resident / 1e6;
    state.counters["rows_held"] = held;
}

// From the first screen, Ctrl+End: the last lines read directly, the
// cursor on the last.
void BM_List1M_CtrlEndToLastLine(benchmark::State& state)
{
    static bench::FirstRun first;
    measureJump(state, first, [](ListUnderTest& under) {
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(&under.grid, &end);
    }, lineCount);
}
[[maybe_unused]] const bool ctrlEndRegistered =
    benchmark::RegisterBenchmark(listName("CtrlEndToLastLine").c_str(), BM_List1M_CtrlEndToLastLine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

// From the first screen, the scroll bar dragged to the middle: the lines
// there read directly and painted.
void BM_List1M_DragToMiddle(benchmark::State& state)
{
    static bench::FirstRun first;
    measureJump(state, first, [](ListUnderTest& under) {
        QScrollBar* bar = under.grid.verticalScrollBar();
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        bar->setSliderDown(false);
    }, 0);
}
[[maybe_unused]] const bool dragToMiddleRegistered =
    benchmark::RegisterBenchmark(listName("DragToMiddle").c_str(), BM_List1M_DragToMiddle)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);

// The plain side of both jumps, from its first screen with the sums (read
// untimed, as the list's before its jump): the lines counted, then a screen
// of the join read at the end backwards by the key's index (turned round to
// show), or in the middle from the key found by stepping over the key's index
// alone (no join, no row read), into structs.
void rawPage(benchmark::State& state, bench::FirstRun& first, bool toEnd)
{
    sqlite3* h = ListServer::instance().connection.handle();
    bench::Plain plain{h, {}};
    sqlite3_stmt* firstScreen = plain.prepare((std::string(kRawLines) + " LIMIT 60").c_str());
    sqlite3_stmt* sums = plain.prepare("SELECT total(Quantity), total(Amount), count(*) FROM CKLines");
    sqlite3_stmt* count = plain.prepare("SELECT count(*) FROM CKLines");
    std::string rawTail = kRawLines;
    rawTail.replace(rawTail.find(" ORDER BY"), std::string::npos,
                    " ORDER BY a.OrderNo DESC, a.SerialNo DESC LIMIT 60");
    sqlite3_stmt* last = plain.prepare(rawTail.c_str());
    sqlite3_stmt* keyAt = plain.prepare("SELECT OrderNo, SerialNo FROM CKLines ORDER BY OrderNo, SerialNo LIMIT 1 OFFSET ?");
    std::string rawFrom = kRawLines;
    rawFrom.insert(rawFrom.find(" ORDER BY"), " WHERE (a.OrderNo, a.SerialNo) >= (?1, ?2)");
    sqlite3_stmt* from = plain.prepare((rawFrom + " LIMIT 60").c_str());
    std::string firstShown;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<LineRow> top;
        while (sqlite3_step(firstScreen) == SQLITE_ROW)
            top.push_back(lineRow(firstScreen));
        sqlite3_reset(firstScreen);
        benchmark::DoNotOptimize(bench::stepDouble(sums, h));
        state.ResumeTiming();
        first.start();
        const std::int64_t lines = static_cast<std::int64_t>(bench::stepDouble(count, h));
        std::vector<LineRow> screen;
        screen.reserve(screenRows);
        if (toEnd) {
            while (sqlite3_step(last) == SQLITE_ROW)
                screen.push_back(lineRow(last));
            sqlite3_reset(last);
            std::reverse(screen.begin(), screen.end());
        } else {
            sqlite3_bind_int64(keyAt, 1, lines / 2);
            if (sqlite3_step(keyAt) == SQLITE_ROW) {
                sqlite3_bind_value(from, 1, sqlite3_column_value(keyAt, 0));
                sqlite3_bind_value(from, 2, sqlite3_column_value(keyAt, 1));
                while (sqlite3_step(from) == SQLITE_ROW)
                    screen.push_back(lineRow(from));
                sqlite3_reset(from);
            }
            sqlite3_reset(keyAt);
        }
        first.stop();
        if (!checkJump(state, screen, lines, firstShown))
            break;
        benchmark::DoNotOptimize(screen.data());
    }
    first.report(state);
    state.SetLabel(firstShown);
}

void threeIterations(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(3);
}

void BM_List1M_CtrlEndRawSqlite(benchmark::State& state)
{
    static bench::FirstRun first;
    rawPage(state, first, true);
}
[[maybe_unused]] const bool ctrlEndRawSqlite = bench::registerOn(
    bench::Backend::Sqlite, listName("CtrlEndRawSqlite").c_str(), BM_List1M_CtrlEndRawSqlite, threeIterations);

void BM_List1M_DragToMiddleRawSqlite(benchmark::State& state)
{
    static bench::FirstRun first;
    rawPage(state, first, false);
}
[[maybe_unused]] const bool dragToMiddleRawSqlite = bench::registerOn(
    bench::Backend::Sqlite, listName("DragToMiddleRawSqlite").c_str(), BM_List1M_DragToMiddleRawSqlite, threeIterations);

// The plain side on PostgreSQL: the same statements through libpq on a
// connection of its own, prepared once, every cell read as text into the
// same structs.
std::vector<LineRow> pgRows(PGresult* r)
{
    std::vector<LineRow> rows;
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(error);
    }
    rows.reserve(static_cast<std::size_t>(PQntuples(r)));
    for (int i = 0; i < PQntuples(r); ++i) {
        LineRow row;
        row.orderNo = PQgetvalue(r, i, 0);
        row.serialNo = std::atoi(PQgetvalue(r, i, 1));
        row.orderDate = PQgetvalue(r, i, 2);
        row.goodsNo = PQgetvalue(r, i, 3);
        row.goodsName = PQgetvalue(r, i, 4);
        row.model = PQgetvalue(r, i, 5);
        row.unit = PQgetvalue(r, i, 6);
        row.quantity = std::atof(PQgetvalue(r, i, 7));
        row.price = std::atof(PQgetvalue(r, i, 8));
        row.amount = std::atof(PQgetvalue(r, i, 9));
        row.taxRate = std::atof(PQgetvalue(r, i, 10));
        row.memo = PQgetvalue(r, i, 11);
        rows.push_back(std::move(row));
    }
    PQclear(r);
    return rows;
}

std::vector<LineRow> pgRun(bench::PlainPg& pg, const char* name, const std::vector<const char*>& values = {})
{
    return pgRows(PQexecPrepared(pg.handle(), name, int(values.size()), values.data(), nullptr, nullptr, 0));
}

// The first screen, and the count with the footer's sums in one aggregate.
struct PlainPgList {
    bench::PlainPg pg{ListServer::instance().connection};

    PlainPgList()
    {
        pg.prepare("firstScreen", (std::string(kRawLines) + " LIMIT 60").c_str());
        pg.prepare("page", (std::string(kRawLines) + " LIMIT 60 OFFSET $1").c_str());
        pg.prepare("sums", "SELECT sum(Quantity), sum(Amount), count(*) FROM CKLines");
        pg.prepare("count", "SELECT count(*) FROM CKLines");
        std::string rawTail = kRawLines;
        rawTail.replace(rawTail.find(" ORDER BY"), std::string::npos, " ORDER BY a.OrderNo DESC, a.SerialNo DESC LIMIT 60");
        pg.prepare("last", rawTail.c_str());
        pg.prepare("keyAt", "SELECT OrderNo, SerialNo FROM CKLines ORDER BY OrderNo, SerialNo LIMIT 1 OFFSET $1");
        std::string rawFrom = kRawLines;
        rawFrom.insert(rawFrom.find(" ORDER BY"), " WHERE (a.OrderNo, a.SerialNo) >= ($1::bpchar, $2::int)");
        pg.prepare("from", (rawFrom + " LIMIT 60").c_str());
    }

    std::vector<std::string> sums() { return pg.firstRow("sums", {}); }
};

void BM_List1M_FirstScreenRawPg(benchmark::State& state)
{
    madeSums();
    static bench::FirstRun first;
    PlainPgList plain;
    const auto readPage = [&plain](int firstRow) {
        const std::string from = std::to_string(firstRow);
        return pgRun(plain.pg, "page", {from.c_str()});
    };
    std::vector<std::string> sums;
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<PlainGrid>(readPage);
        state.ResumeTiming();
        first.start();
        std::vector<LineRow> screen = pgRun(plain.pg, "firstScreen");
        sums = plain.sums();
        const bool full = screen.size() == screenRows && sums.size() == 3;
        if (full)
            grid->show(std::atoll(sums[2].c_str()), std::move(screen), std::atof(sums[0].c_str()), std::atof(sums[1].c_str()));
        first.stop();
        state.PauseTiming();
        if (!full || std::atof(sums[2].c_str()) != lineCount) {
            state.SkipWithError("the first screen is not full");
            break;
        }
        if (!expectSums(state, std::atof(sums[0].c_str()), std::atof(sums[1].c_str())) || !expectShown(state, *grid))
            break;
        grid.reset();
        state.ResumeTiming();
    }
    first.report(state);
    state.counters["existing_account"] = ListServer::instance().existed;
    state.counters["quantity_sum"] = sums.size() == 3 ? std::atof(sums[0].c_str()) : 0;
    state.counters["amount_sum"] = sums.size() == 3 ? std::atof(sums[1].c_str()) : 0;
}
[[maybe_unused]] const bool firstScreenRawPg =
    bench::registerOn(bench::Backend::Postgres, listName("FirstScreenRawPg").c_str(), BM_List1M_FirstScreenRawPg,
                      [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond); });

// As rawPage, on PostgreSQL.
void rawPagePg(benchmark::State& state, bench::FirstRun& first, bool toEnd)
{
    PlainPgList plain;
    std::string firstShown;
    for (auto _ : state) {
        state.PauseTiming();
        benchmark::DoNotOptimize(pgRun(plain.pg, "firstScreen").data());
        benchmark::DoNotOptimize(plain.sums().data());
        state.ResumeTiming();
        first.start();
        const long long lines = std::atoll(plain.pg.firstRow("count", {}).at(0).c_str());
        std::vector<LineRow> screen;
        if (toEnd) {
            screen = pgRun(plain.pg, "last");
            std::reverse(screen.begin(), screen.end());
        } else {
            const std::string middle = std::to_string(lines / 2);
            const std::vector<std::string> key = plain.pg.firstRow("keyAt", {middle.c_str()});
            if (key.size() == 2)
                screen = pgRun(plain.pg, "from", {key[0].c_str(), key[1].c_str()});
        }
        first.stop();
        if (!checkJump(state, screen, lines, firstShown))
            break;
        benchmark::DoNotOptimize(screen.data());
    }
    first.report(state);
    state.SetLabel(firstShown);
}

void BM_List1M_CtrlEndRawPg(benchmark::State& state)
{
    static bench::FirstRun first;
    rawPagePg(state, first, true);
}
[[maybe_unused]] const bool ctrlEndRawPg =
    bench::registerOn(bench::Backend::Postgres, listName("CtrlEndRawPg").c_str(), BM_List1M_CtrlEndRawPg, threeIterations);

void BM_List1M_DragToMiddleRawPg(benchmark::State& state)
{
    static bench::FirstRun first;
    rawPagePg(state, first, false);
}
[[maybe_unused]] const bool dragToMiddleRawPg = bench::registerOn(
    bench::Backend::Postgres, listName("DragToMiddleRawPg").c_str(), BM_List1M_DragToMiddleRawPg, threeIterations);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
