// A finder over 100,000 documents of the last sixteen days, all unaudited
// (the default window holds every one): from the finder's creation to its
// first screen painted (templates read, the documents opened, both grids
// laid out, the first document's lines read), the first time in the process
// and warm. The plain side steps the same documents' first screen straight
// through SQLite.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "framework/finders/FinderRegistry.h"
#include "framework/finders/RootSelectOrder.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"
#include "support/TemplateModule.h"

#include <QApplication>
#include <QDate>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

using bench::check;

// Drives the fill loop. With two lines to a document it also means 200,000 detail rows.
constexpr int documentCount = 100000;

// Registration in Account and creation in openFinder both take the name from here, so the two
// cannot drift apart.
const framework::FinderSetup finderSetup{
    .name = "frmSelectFdOrder",
    .caption = "选择查找样板单",
    .dataNo = "SQLSelectFdOrder",
    .detailDataNo = "SQLSelectFdOrderDetail",
};


struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;

    // The template module, the finder's registration and the one goods row come first; the bulk
    // rows then go in through the raw SQLite handle, and a last update dates them.
    Account()
    {
        testing_support::loadModule(account, QStringLiteral(KORVEX_SOURCE_DIR "/src/framework/finders/tests/fixture"));
        framework::registerFinder(finderSetup);
        account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName) Values('G1','C1','圆钢')"));
        sqlite3* h = account.connection().handle();
        // One transaction holds the 300,000 inserts; without it SQLite would commit after each
        // statement.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* order = nullptr;
        sqlite3_stmt* line = nullptr;
        check(sqlite3_prepare_v2(h, "INSERT INTO FdOrder(OrderNo,SupplierName,Amount,CheckFlag) VALUES(?,?,?,0)", -1,
                                 &order, nullptr),
              h);
        check(sqlite3_prepare_v2(h, "INSERT INTO FdOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) VALUES(?,?,'G1',?)", -1, &line,
                                 nullptr),
              h);
        const QByteArray supplier = QStringLiteral("东风机械厂").toUtf8();
        for (int r = 1; r <= documentCount; ++r) {
            // The last eight digits carry r, which the date update below reads back: FD00000017
            // gives 17 % 16 = 1 day before today, FD00000016 gives today itself. Each of the
            // sixteen dates gets 6,250 documents.
            const QByteArray no = "FD" + QByteArray::number(r).rightJustified(8, '0');
            // The number lives for one pass only, so SQLite copies it; the supplier's bytes
            // outlive the loop and are bound in place.
            sqlite3_bind_text(order, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(order, 2, supplier.constData(), int(supplier.size()), SQLITE_STATIC);
            sqlite3_bind_double(order, 3, 100 + r % 900);
            check(sqlite3_step(order), h);
            // A stepped statement must be reset before it takes new bindings.
            sqlite3_reset(order);
            // Quantities are 5 and 10. Both benchmarks check for two lines, so a change of this
            // count must be made there too.
            for (int serial = 1; serial <= 2; ++serial) {
                sqlite3_bind_text(line, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(line, 2, serial);
                sqlite3_bind_double(line, 3, serial * 5);
                check(sqlite3_step(line), h);
                sqlite3_reset(line);
            }
        }
        sqlite3_finalize(order);
        sqlite3_finalize(line);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        // The dates as the server writes them: the server's today (the finder's) and the fifteen days before.
        account.exec(QStringLiteral("Update FdOrder Set OrderDate=DateAdd(day,-(Convert(int,Right(OrderNo,8))%16),'%1')")
                         .arg(today().toString(QStringLiteral("yyyy-MM-dd"))));
    }

    // The server's date, which the finder's default range ends on.
    QDate today() { return account.connection().serverTime().date(); }
};

void openFinder(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state) {
        std::unique_ptr<framework::TfrmRootSelectOrder> finder
            = framework::createFinder(QString::fromUtf8(finderSetup.name), nullptr);
        finder->WorkOn(a.account.connection());
        finder->show();
        // Runs what show() queued before the picture is taken, so that work counts in the timing.
        QApplication::processEvents();
        // grab() renders the widget into a pixmap at once, so the paint does not wait for the
        // event loop.
        benchmark::DoNotOptimize(finder->grab());
        state.PauseTiming();
        // Keeps a window without documents, or without the first one's two lines, from passing as
        // a fast result. The clock is already stopped here.
        if (finder->dtsMain->isEmpty() || finder->dtsDetail->recordCount() != 2) {
            const std::string why = "documents open " + std::to_string(finder->dtsMain->isOpen()) + " empty "
                                    + std::to_string(finder->dtsMain->isEmpty()) + " lines "
                                    + std::to_string(finder->dtsDetail->isOpen() ? finder->dtsDetail->recordCount() : -1);
            state.SkipWithError(why.c_str());
            break;
        }
        // Teardown and the events it leaves are finished before the clock resumes, so the next
        // iteration does not pay for them.
        finder->close();
        finder.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["documents"] = documentCount;
}

// The initializer registers the benchmark before main runs; the variable exists only for that.
[[maybe_unused]] const bool openFinderRegistered = bench::firstInProcessAndWarm("BM_FinderFirstScreen", openFinder);

// The documents' first screen and the first one's lines, straight through SQLite.
void BM_PlainSqliteFirstScreen(benchmark::State& state)
{
    sqlite3* h = Account::instance().account.connection().handle();
    sqlite3_stmt* documents = nullptr;
    sqlite3_stmt* lines = nullptr;
    // LIMIT 40 stands for one screen of rows. There is no ORDER BY, so the first document is
    // whichever SQLite returns first.
    check(sqlite3_prepare_v2(h, "SELECT OrderNo,OrderDate,SupplierName,Amount,CheckFlag,StopFlag FROM FdOrder "
                                "WHERE IFNULL(CheckFlag,0)=0 AND OrderDate>=? AND OrderDate<? LIMIT 40",
                             -1, &documents, nullptr),
          h);
    check(sqlite3_prepare_v2(h, "SELECT a.OrderNo,a.SerialNo,g.GoodsCode,g.GoodsName,a.Quantity FROM FdOrderDetail a "
                                "LEFT JOIN JBGoods g ON g.GoodsNo=a.GoodsNo WHERE a.OrderNo=?",
                             -1, &lines, nullptr),
          h);
    // The range includes its start and excludes its end: for a today of 2024-03-20 it runs from
    // 2024-03-05 up to, not including, 2024-03-21, the sixteen dates the fill uses.
    const QDate today = Account::instance().today();
    const QByteArray from = today.addDays(-15).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    const QByteArray to = today.addDays(1).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    for (auto _ : state) {
        std::vector<QString> cells;
        sqlite3_bind_text(documents, 1, from.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(documents, 2, to.constData(), -1, SQLITE_STATIC);
        QByteArray first;
        while (sqlite3_step(documents) == SQLITE_ROW) {
            // Only the first row sets the number that the lines query needs. The assignment copies
            // the text, as SQLite's pointer lasts only until the next step.
            if (first.isEmpty())
                first = reinterpret_cast<const char*>(sqlite3_column_text(documents, 0));
            for (int c = 0; c < 6; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(documents, c))));
        }
        sqlite3_reset(documents);
        // Copied by SQLite, because the statement keeps its binding after this iteration's string
        // is gone.
        sqlite3_bind_text(lines, 1, first.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(lines) == SQLITE_ROW)
            for (int c = 0; c < 5; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lines, c))));
        sqlite3_reset(lines);
        benchmark::DoNotOptimize(cells.data());
        // 40 documents of 6 columns and 2 lines of 5 make 250 cells; a NULL column still adds an
        // empty one.
        if (cells.size() != 40 * 6 + 2 * 5) {
            state.SkipWithError("the first screen is not 40 documents and 2 lines");
            break;
        }
    }
    sqlite3_finalize(documents);
    sqlite3_finalize(lines);
}
BENCHMARK(BM_PlainSqliteFirstScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
