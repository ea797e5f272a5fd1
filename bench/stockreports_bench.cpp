// The stock in/out summary on a real account over 1,000,000 movement lines of
// one month (500,000 received and 500,000 sold, 20 to a document) of 10,000
// goods in 5 stores: from the window's creation through 查 询 with the month's
// dates to its first screen painted, every goods and store's opening,
// receipts, issues and closing summed and the footer's totals shown. The
// first time in the process and warm.
//
// The plain side runs the same grouping by hand through SQLite on the same
// file, the statement prepared once: both documents' lines unioned, grouped
// by goods and store with the same sums, every row read and the footer summed.

#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootReport.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "reports/stockreports/StockReportsModule.h"
#include "support/AccountFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::check;

// Times the stock in/out summary from window creation to painted result, against one grouped
// SQLite query over the same rows. Movements seeds the account, provides the MDI area the report
// opens in and is shared by both sides. The constants fix the shape of the data, and from them
// follows the number of groups that both benchmarks demand before a result counts.
constexpr int lineCount = 1000000;
constexpr int goodsCount = 10000;
constexpr int storeCount = 5;
// Must divide goodsCount: the lines of a document then fall within one block of 10,000 and so in
// one store, which only the header carries.
constexpr int linesPerDocument = 20;
// 50,000 groups, which holds only while the seed puts every goods in every store: 500,000 lines a
// table make 10 for each pair.
constexpr int groupCount = goodsCount * storeCount;

// ?1 is the first day and ?2 the day after the last. Lines before ?1 go into the opening b and ba,
// later ones into receipts p and pa (Kind 1) or issues o and oa (Kind 3); e and ea sum everything
// before ?2, so e = b + p - o. total() gives 0 where SUM would give NULL. Dates compare correctly
// as text because of their fixed year-month-day form. A group with an unknown store is kept, one
// without a goods row is dropped.
const char* const plainSummary =
    "SELECT g.GoodsNo,g.GoodsCode,g.GoodsName,s.StoreName,m.b,m.ba,m.p,m.pa,m.o,m.oa,m.e,m.ea "
    "FROM (SELECT a.GoodsNo,a.StoreNo,"
    "      total(CASE WHEN a.OrderDate<?1 THEN a.InQty-a.OutQty ELSE 0 END) AS b,"
    "      total(CASE WHEN a.OrderDate<?1 THEN a.InAmount-a.OutAmount ELSE 0 END) AS ba,"
    "      total(CASE WHEN a.Kind=1 AND a.OrderDate>=?1 THEN a.InQty-a.OutQty ELSE 0 END) AS p,"
    "      total(CASE WHEN a.Kind=1 AND a.OrderDate>=?1 THEN a.InAmount-a.OutAmount ELSE 0 END) AS pa,"
    "      total(CASE WHEN a.Kind=3 AND a.OrderDate>=?1 THEN a.OutQty-a.InQty ELSE 0 END) AS o,"
    "      total(CASE WHEN a.Kind=3 AND a.OrderDate>=?1 THEN a.OutAmount-a.InAmount ELSE 0 END) AS oa,"
    "      total(a.InQty-a.OutQty) AS e,total(a.InAmount-a.OutAmount) AS ea "
    "      FROM (SELECT h.OrderDate,h.StoreNo,d.GoodsNo,d.Quantity AS InQty,d.CKAmount AS InAmount,0 AS OutQty,0 AS OutAmount,"
    "                   1 AS Kind "
    "            FROM CKJHCheck h JOIN CKJHCheckDetail d ON d.OrderNo=h.OrderNo WHERE h.CheckFlag=1 "
    "            UNION ALL "
    "            SELECT h.OrderDate,h.StoreNo,d.GoodsNo,0,0,d.Quantity,d.CKAmount,3 "
    "            FROM CKXSCheck h JOIN CKXSCheckDetail d ON d.OrderNo=h.OrderNo WHERE h.CheckFlag=1) a "
    "      WHERE a.OrderDate<?2 GROUP BY a.GoodsNo,a.StoreNo) m "
    "JOIN JBGoods g ON g.GoodsNo=m.GoodsNo LEFT JOIN JBStore s ON s.StoreNo=m.StoreNo "
    "ORDER BY g.GoodsCode,s.StoreName";

struct Movements : bench::Held<Movements> {
    testing_support::AccountFixture account;
    QMdiArea area;

    Movements()
    {
        area.resize(1200, 800);
        area.show();
        // The area has to be set before showMdi is called, and the module registered before
        // createForm asks for the report by name.
        ui::setMdiArea(&area);
        stockreports::registerModule();
        sqlite3* h = account.connection().handle();
        // One transaction around more than a million inserts; without it each would commit on its
        // own.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        // Prepares once, then binds, steps and resets for row numbers 0 to count - 1. `bind` has
        // to set every parameter, since a reset keeps the previous row's values.
        auto fill = [h](const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind) {
            sqlite3_stmt* s = nullptr;
            check(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), h);
            for (int r = 0; r < count; ++r) {
                bind(s, r);
                check(sqlite3_step(s), h);
                sqlite3_reset(s);
            }
            sqlite3_finalize(s);
        };
        // The values passed in are mostly temporaries, so SQLite has to take a copy of its own.
        auto text = [](sqlite3_stmt* s, int column, const QByteArray& value) {
            sqlite3_bind_text(s, column, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        };
        const QByteArray goodsName = QStringLiteral("不锈钢六角螺栓").toUtf8();
        fill("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) VALUES(?,?,?,2)", goodsCount, [&](sqlite3_stmt* s, int r) {
            text(s, 1, "G" + QByteArray::number(r));
            // Padded with zeros so that sorting by code follows the number: C000009 comes before
            // C000010.
            text(s, 2, "C" + QByteArray::number(r).rightJustified(6, '0'));
            text(s, 3, goodsName + QByteArray::number(r));
        });
        const QByteArray storeName = QStringLiteral("成品库").toUtf8();
        fill("INSERT INTO JBStore(StoreNo,StoreCode,StoreName) VALUES(?,?,?)", storeCount, [&](sqlite3_stmt* s, int r) {
            text(s, 1, "S" + QByteArray::number(r));
            text(s, 2, "CK" + QByteArray::number(r));
            text(s, 3, storeName + QByteArray::number(r));
        });
        // Line n: goods n mod 10,000, its document n/20 in store (n/10,000) mod 5.
        for (const char* table : {"CKJHCheck", "CKXSCheck"}) {
            // The two letters after CK, JH or XS, begin the order numbers of header and detail
            // alike, so both have to build them the same way.
            const QByteArray prefix = QByteArray(table).mid(2, 2);
            const int half = lineCount / 2;
            fill(QByteArray("INSERT INTO ") + table + "(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) VALUES(?,?,?,1,1)",
                 half / linesPerDocument, [&](sqlite3_stmt* s, int d) {
                     const int first = d * linesPerDocument;
                     text(s, 1, prefix + QByteArray::number(d).rightJustified(7, '0'));
                     // Days run from 01 to 28, so every document falls in March and the opening
                     // sums stay 0.
                     text(s, 2, "2024-03-" + QByteArray::number(d % 28 + 1).rightJustified(2, '0') + " 00:00:00");
                     text(s, 3, "S" + QByteArray::number((first / goodsCount) % storeCount));
                 });
            fill(QByteArray("INSERT INTO ") + table + "Detail(OrderNo,SerialNo,GoodsNo,Quantity,CKPrice,CKAmount) VALUES(?,?,?,?,2,?)",
                 half, [&](sqlite3_stmt* s, int n) {
                     text(s, 1, prefix + QByteArray::number(n / linesPerDocument).rightJustified(7, '0'));
                     sqlite3_bind_int(s, 2, n % linesPerDocument + 1);
                     text(s, 3, "G" + QByteArray::number(n % goodsCount));
                     sqlite3_bind_double(s, 4, 1 + n % 9);
                     sqlite3_bind_double(s, 5, 2.0 * (1 + n % 9));
                 });
        }
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        // Gathers the query planner's statistics, which is why it runs after the data is in.
        check(sqlite3_exec(h, "ANALYZE", nullptr, nullptr, nullptr), h);
    }

    // Closes the report windows while the account still exists, as members are destroyed only
    // after this body, and clears the pointer before the area goes.
    ~Movements()
    {
        area.closeAllSubWindows();
        ui::setMdiArea(nullptr);
    }
    // Lets main have the fixture destroyed early: the area is a widget and must not outlive the
    // QApplication.
    static void release() { held().reset(); }
};

void inOutSummary(benchmark::State& state)
{
    Movements& f = Movements::instance();
    for (auto _ : state) {
        auto* report = qobject_cast<framework::TfrmRootReport*>(forms::createForm(QStringLiteral("TfrmQryCKTotal")));
        ui::showMdi(report);
        qobject_cast<QLineEdit*>(report->filterControl(QStringLiteral("DBBeginDateTime")))->setText(QStringLiteral("2024-03-01"));
        qobject_cast<QLineEdit*>(report->filterControl(QStringLiteral("dtEndDate")))->setText(QStringLiteral("2024-03-31"));
        report->suiBtQuery->click();
        // grab() renders the area at once, so painting is timed without waiting for the event
        // loop.
        benchmark::DoNotOptimize(f.area.grab());
        state.PauseTiming();
        // -1 tells a data set that never opened from one that is empty.
        const int records = report->dtsReport->isOpen() ? report->dtsReport->recordCount() : -1;
        // Asks only that some text is shown; a total of 0 is correct for this data.
        const bool footer = !report->dbgReport->footerText(report->dbgReport->columnOfField(QStringLiteral("EndQuantity"))).isEmpty();
        if (records != groupCount || !footer) {
            // Static, so that the text outlives this block.
            static std::string why;
            why = "records " + std::to_string(records) + (footer ? "" : ", no footer");
            state.SkipWithError(why.c_str());
            break;
        }
        // Each iteration has to create its window anew, so the old one is closed here, outside the
        // measured time.
        f.area.closeAllSubWindows();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = lineCount;
}

// Exists for its initializer, which registers the benchmark before main runs.
[[maybe_unused]] const bool summaryRegistered = bench::firstInProcessAndWarm("BM_InOutSummaryFirstScreenWithSums", inOutSummary);

void BM_PlainSqliteInOutSummaryWithSums(benchmark::State& state)
{
    sqlite3* h = Movements::instance().account.connection().handle();
    sqlite3_stmt* rows = nullptr;
    check(sqlite3_prepare_v2(h, plainSummary, -1, &rows, nullptr), h);
    // The upper bound is exclusive, so the window's end date of 31 March becomes 1 April here.
    // Bindings survive a reset, so they are set once for all iterations.
    sqlite3_bind_text(rows, 1, "2024-03-01 00:00:00", -1, SQLITE_STATIC);
    sqlite3_bind_text(rows, 2, "2024-04-01 00:00:00", -1, SQLITE_STATIC);
    for (auto _ : state) {
        // Built inside the loop, so that storing the result is part of the measured time.
        std::vector<QString> cells;
        cells.reserve(groupCount * 4);
        std::vector<double> sums(8, 0.0);
        // An error ends this loop just as the last row does; the count of 200,000 cells below
        // reveals a short read.
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int c = 0; c < 4; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, c))));
            // Columns 4 to 11 hold the eight sums, b to ea, after the four texts.
            for (int c = 0; c < 8; ++c)
                sums[std::size_t(c)] += sqlite3_column_double(rows, 4 + c);
        }
        sqlite3_reset(rows);
        if (cells.size() != std::size_t(groupCount) * 4) {
            state.SkipWithError("not every goods and store");
            break;
        }
        benchmark::DoNotOptimize(sums.data());
        benchmark::DoNotOptimize(cells.data());
    }
    sqlite3_finalize(rows);
}
BENCHMARK(BM_PlainSqliteInOutSummaryWithSums)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Movements::release(); });
}
