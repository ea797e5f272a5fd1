// Two trade reports of the report tables on a real account, from the
// window's creation to its rows shown:
//
// - the goods sales summary over 1,000,000 stock-out lines of the month
//   (250,000 stock-outs, 2,000 goods), to its first screen with the footer
//   sums, the first time in the process and warm;
// - the payables ledger over 200,000 ledger rows of 1,000 suppliers (stock-ins
//   and payments of the month), its dates typed and queried: every row read
//   with each supplier's opening row, and the running balance filled in.
//
// The plain side runs the same work by hand through SQLite on the same file,
// statements prepared once: the same grouping of the month's lines, the
// first screen's rows and the sums over the groups; the ledger's rows with the
// columns it shows read in ledger order and the balance summed in C++.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "Results.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/RootReport.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "reports/financereports/FinanceReportsModule.h"
#include "reports/salesreports/SalesReportsModule.h"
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

// Must stay a multiple of 4, because fill() writes lineCount / 4 stock-outs and gives each one
// four lines.
constexpr int lineCount = 1000000;
// At least 40 goods are needed to fill the first screen that the plain side checks, and the
// six-digit padding of the codes keeps their text order equal to their number order.
constexpr int goodsCount = 2000;
constexpr int supplierCount = 1000;
// Movements only, split three quarters stock-ins and one quarter payments, so it must divide by 4.
// The ledger adds one opening row per supplier: 200,000 + 1,000 = 201,000 rows.
constexpr int ledgerCount = 200000;

// The account and the window area shared by all four benchmarks. Each takes it through instance()
// before its timing loop, so building or opening the database is not part of the measured time.
struct Trade : bench::Held<Trade> {
    // Declared before the area, so it is destroyed after it: the connection outlives the windows
    // that read from it.
    testing_support::AccountFixture account;
    QMdiArea area;

    bool existed = false;

    Trade()
    {
        // A fixed size keeps the painted area, and so the work of grab(), the same from run to
        // run.
        area.resize(1200, 800);
        area.show();
        ui::setMdiArea(&area);
        salesreports::registerModule();
        financereports::registerModule();
        // The rows are kept under this name and reused by later processes. After a change to what
        // fill() writes, a database kept under the old name would still hold the old rows and
        // disagree with made().
        existed = bench::keptDatabase(account.connection(), QStringLiteral("trade-reports-2"), [this] { fill(); });
    }

    // Written once, by the first process; every process then opens it.
    void fill()
    {
        sqlite3* h = account.connection().handle();
        // One transaction around all 1,453,500 inserts. Without it SQLite would commit, and by
        // default sync to disk, after each row.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        // Hides the member function of the same name inside this body. The row number r it passes
        // on has to run from 1 to count, as made() repeats the formulas over that range.
        auto fill = [h](const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind) {
            bench::fillRows(h, sql, count, bind);
        };
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Most values passed here are
        // temporaries that are gone when the call's statement ends.
        auto text = [](sqlite3_stmt* s, int column, const QByteArray& value) {
            sqlite3_bind_text(s, column, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        };
        // Days run from 1 to 28, so every row falls inside March 2024: r = 27 gives 2024-03-28 and
        // r = 28 gives 2024-03-01 again.
        auto day = [](int r) { return "2024-03-" + QByteArray::number(r % 28 + 1).rightJustified(2, '0') + " 00:00:00"; };
        const QByteArray goodsName = QStringLiteral("不锈钢六角螺栓").toUtf8();
        // The number at the end makes each name different. Both sides expect goodsCount groups,
        // and the plain query groups by name, so two goods sharing a name would merge into one
        // row.
        fill("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName) VALUES(?,?,?)", goodsCount, [&](sqlite3_stmt* s, int r) {
            text(s, 1, "G" + QByteArray::number(r));
            text(s, 2, "C" + QByteArray::number(r).rightJustified(6, '0'));
            text(s, 3, goodsName + QByteArray::number(r));
        });
        const QByteArray clientName = QStringLiteral("华东五金商行").toUtf8();
        fill("INSERT INTO JBClient(ClientNo,ClientCode,ClientName) VALUES(?,?,?)", 500, [&](sqlite3_stmt* s, int r) {
            text(s, 1, "K" + QByteArray::number(r));
            text(s, 2, "KH" + QByteArray::number(r));
            text(s, 3, clientName + QByteArray::number(r));
        });
        // CheckFlag 1 is what the plain query filters on; rows without it would drop out of the
        // sums. Stock-out 1 is CK00000001, dated 2024-03-02, for client K2.
        fill("INSERT INTO CKXSCheck(OrderNo,OrderDate,ClientNo,ClientName,InOutTypeNo,CheckFlag) VALUES(?,?,?,?,1,1)",
             lineCount / 4, [&](sqlite3_stmt* s, int r) {
                 text(s, 1, "CK" + QByteArray::number(r).rightJustified(8, '0'));
                 text(s, 2, day(r));
                 text(s, 3, "K" + QByteArray::number(r % 500 + 1));
                 text(s, 4, clientName + QByteArray::number(r % 500 + 1));
             });
        // Price 12, tax 0 and cost price 8 are fixed in the SQL, so the amounts bound below are
        // plain multiples of the quantity.
        fill("INSERT INTO CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,SaleAmount,TaxAmount,Amount,"
             "CKPrice,CKAmount) VALUES(?,?,?,?,?,?,12,?,0,?,8,?)",
             lineCount, [&](sqlite3_stmt* s, int r) {
                 // Cycles through all goods, giving each 500 lines. r = 1 is goods 2, and r = 2000
                 // is goods 1.
                 const int goods = r % goodsCount + 1;
                 // Rounds up to the stock-out that holds the line: r = 1 to 4 give CK00000001, r =
                 // 5 gives CK00000002. The serial numbers within one stock-out run 2, 3, 4, 1, so
                 // they stay distinct.
                 text(s, 1, "CK" + QByteArray::number((r + 3) / 4).rightJustified(8, '0'));
                 sqlite3_bind_int(s, 2, r % 4 + 1);
                 text(s, 3, "G" + QByteArray::number(goods));
                 text(s, 4, "C" + QByteArray::number(goods).rightJustified(6, '0'));
                 text(s, 5, goodsName + QByteArray::number(goods));
                 // From 1 to 9. Being whole numbers, the quantities and amounts add up in a double
                 // without rounding, whatever order the lines are summed in.
                 const int quantity = 1 + r % 9;
                 sqlite3_bind_double(s, 6, quantity);
                 sqlite3_bind_double(s, 7, 12.0 * quantity);
                 sqlite3_bind_double(s, 8, 12.0 * quantity);
                 sqlite3_bind_double(s, 9, 8.0 * quantity);
             });
        // The ledger: 1,000 suppliers with an opening payable, 150,000 stock-ins and 50,000 payments.
        const QByteArray supplierName = QStringLiteral("苏州精密五金厂").toUtf8();
        // Every supplier starts with an opening of 1000, the same figure made() begins from. The
        // padded codes sort as text in number order, which makes supplier 1000 (GYS01000) the last
        // in the ledger.
        fill("INSERT INTO JBSupplier(SupplierNo,SupplierCode,SupplierName,PreAmount) VALUES(?,?,?,1000)", supplierCount,
             [&](sqlite3_stmt* s, int r) {
                 text(s, 1, "S" + QByteArray::number(r));
                 text(s, 2, "GYS" + QByteArray::number(r).rightJustified(5, '0'));
                 text(s, 3, supplierName + QByteArray::number(r));
             });
        // InOutTypeNo 1 makes the plain query count the amount as positive; 2 would turn it into a
        // return with the sign reversed. Each supplier gets 150 of these, at 10 to 130 each.
        fill("INSERT INTO CKJHCheck(OrderNo,OrderDate,SupplierNo,InOutTypeNo,Amount,CheckFlag) VALUES(?,?,?,1,?,1)",
             ledgerCount * 3 / 4, [&](sqlite3_stmt* s, int r) {
                 text(s, 1, "RK" + QByteArray::number(r).rightJustified(8, '0'));
                 text(s, 2, day(r));
                 text(s, 3, "S" + QByteArray::number(r % supplierCount + 1));
                 sqlite3_bind_double(s, 4, 10.0 * (1 + r % 13));
             });
        // PayType 1 with a zero adjustment puts the whole amount in the payment column, which
        // lowers the balance. Each supplier gets 50 payments, at 5 to 35 each.
        fill("INSERT INTO JHPay(OrderNo,OrderDate,SupplierNo,PayType,Amount,TAdjustAmount,CheckFlag) VALUES(?,?,?,1,?,0,1)",
             ledgerCount / 4, [&](sqlite3_stmt* s, int r) {
                 text(s, 1, "FK" + QByteArray::number(r).rightJustified(8, '0'));
                 text(s, 2, day(r));
                 text(s, 3, "S" + QByteArray::number(r % supplierCount + 1));
                 sqlite3_bind_double(s, 4, 5.0 * (1 + r % 7));
             });
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }

    // Closes the reports while the area and the connection still exist, then clears the global
    // pointer so that it does not outlive the area.
    ~Trade()
    {
        area.closeAllSubWindows();
        ui::setMdiArea(nullptr);
    }
    // Gives the fixture an explicit end. It owns a widget, and Qt widgets must be destroyed while
    // the application object is still alive.
    static void release() { held().reset(); }
};

// The figures the rows were made with, which both sides must give: the
// month's sales quantity and amount over every goods, and what the
// suppliers owe at the month's end altogether (their openings, plus the
// stock-ins, less the payments) and the last supplier in ledger order alone.
struct MadeFigures {
    double quantity = 0, amount = 0, owed = 0, lastOwed = 0;
};
// Replays the formulas of fill() without touching the database, so the two must be changed
// together. The result is kept after the first call, which the benchmarks make before their loops
// so that the 1,200,000 steps stay out of the timing.
const MadeFigures& made()
{
    static const MadeFigures figures = [] {
        MadeFigures m;
        // Gives a quantity of 4,999,997: the first 999,999 lines are 111,111 full cycles adding 45
        // each, and the last line adds 2. The amount is 12 times that, 59,999,964.
        for (int r = 1; r <= lineCount; ++r) {
            m.quantity += 1 + r % 9;
            m.amount += 12.0 * (1 + r % 9);
        }
        // Ends at 10,499,835: openings of 1,000,000, plus 10,499,850 of stock-ins, less 1,000,015
        // of payments.
        m.owed = 1000.0 * supplierCount;
        m.lastOwed = 1000;
        for (int r = 1; r <= ledgerCount * 3 / 4; ++r) {
            m.owed += 10.0 * (1 + r % 13);
            // True for r = 999, 1999 and so on, the rows fill() gives to supplier 1000. That
            // supplier ends at 1000 + 10,640 - 1,010 = 10,630.
            if (r % supplierCount + 1 == supplierCount)
                m.lastOwed += 10.0 * (1 + r % 13);
        }
        for (int r = 1; r <= ledgerCount / 4; ++r) {
            m.owed -= 5.0 * (1 + r % 7);
            if (r % supplierCount + 1 == supplierCount)
                m.lastOwed -= 5.0 * (1 + r % 7);
        }
        return m;
    }();
    return figures;
}

// A full first screen: a row of values for each of the 40 rows shown.
constexpr int screenRows = 40;

// Marks the benchmark as failed; the caller still has to leave its loop. The text sits in a static
// string so that the pointer handed over stays valid after the return, until the next call
// replaces it.
void failWith(benchmark::State& state, const std::string& why)
{
    static std::string kept;
    kept = why;
    state.SkipWithError(kept.c_str());
}

// ---- The goods sales summary over a million lines ----------------------------------------

void goodsSummary(benchmark::State& state)
{
    Trade& f = Trade::instance();
    made();
    for (auto _ : state) {
        auto* report = qobject_cast<framework::TfrmRootReport*>(forms::createForm(QStringLiteral("TfrmQryCKXSGoodsTotal")));
        ui::showMdi(report);
        // grab() lays out and paints the area into a pixmap before it returns, so the time
        // includes showing the rows without waiting for a paint event.
        benchmark::DoNotOptimize(f.area.grab());
        state.PauseTiming();
        // -1 stands for a data set that did not open and can never equal the expected count. All
        // figures are copied out here, because the report may be gone once the windows are closed.
        const int records = report->dtsReport->isOpen() ? report->dtsReport->recordCount() : -1;
        QString footerText = report->dbgReport->footerText(report->dbgReport->columnOfField(QStringLiteral("Amount")));
        const bool footer = !footerText.isEmpty();
        const double footerAmount = footerText.remove(QLatin1Char(',')).toDouble();
        f.area.closeAllSubWindows();
        QApplication::processEvents();
        // processEvents() called outside an event loop leaves deferred deletions pending, so they
        // are sent by name. Otherwise closed reports could pile up and burden the next iteration.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (records != goodsCount || !footer) {
            failWith(state, "goods " + std::to_string(records) + (footer ? "" : ", no footer"));
            break;
        }
        if (!bench::expect(state, QStringLiteral("footer amount"), footerAmount, made().amount, 1e-9))
            break;
        state.ResumeTiming();
    }
    state.counters["lines"] = lineCount;
}

// The initializer registers the benchmark during static initialization, before main() runs; the
// value itself is not needed.
[[maybe_unused]] const bool goodsRegistered = bench::firstInProcessAndWarm("BM_GoodsSalesSummaryFirstScreen", goodsSummary);

// The dates are compared as text. '2024-03-01 00:00:00' sorts after its own prefix '2024-03-01',
// and the open upper bound takes in the last day at any time of day.
const char* const plainGoodsGroups =
    "SELECT ifnull(d.GoodsName,'') AS GoodsName,max(d.GoodsCode) AS GoodsCode,max(d.Model),max(d.Unit),"
    "sum(d.Quantity),sum(d.SaleAmount),sum(d.TaxAmount),sum(d.Amount) "
    "FROM CKXSCheck h JOIN CKXSCheckDetail d ON d.OrderNo=h.OrderNo "
    "WHERE h.CheckFlag=1 AND h.OrderDate>='2024-03-01' AND h.OrderDate<'2024-04-01' GROUP BY ifnull(d.GoodsName,'')";

void BM_PlainSqliteGoodsGroupsFirstScreenWithSums(benchmark::State& state)
{
    sqlite3* h = Trade::instance().account.connection().handle();
    made();
    const std::string firstScreen = std::string(plainGoodsGroups) + " ORDER BY max(d.GoodsCode) LIMIT 40";
    // The inner query makes one row per goods, so count(*) counts goods rather than lines. total()
    // gives 0.0 instead of NULL when there are no rows.
    const std::string sums = std::string("SELECT count(*),total(q),total(a) FROM (SELECT sum(d.Quantity) AS q,sum(d.Amount) AS a "
                                         "FROM CKXSCheck h JOIN CKXSCheckDetail d ON d.OrderNo=h.OrderNo WHERE h.CheckFlag=1 "
                                         "AND h.OrderDate>='2024-03-01' AND h.OrderDate<'2024-04-01' GROUP BY ifnull(d.GoodsName,''))");
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* total = nullptr;
    check(sqlite3_prepare_v2(h, firstScreen.c_str(), -1, &rows, nullptr), h);
    check(sqlite3_prepare_v2(h, sums.c_str(), -1, &total, nullptr), h);
    for (auto _ : state) {
        std::vector<QString> cells;
        cells.reserve(40 * 8);
        // An error ends this loop just as the last row does; the check for 320 cells (40 rows of
        // 8) then shows the shortfall. A NULL column becomes a null QString and still counts as a
        // cell.
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (int c = 0; c < 8; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, c))));
        sqlite3_reset(rows);
        check(sqlite3_step(total), h);
        // Read before the reset below, after which the statement no longer has a current row.
        const double groups = double(sqlite3_column_int64(total, 0)), quantity = sqlite3_column_double(total, 1),
                     amount = sqlite3_column_double(total, 2);
        sqlite3_reset(total);
        benchmark::DoNotOptimize(cells.data());
        state.PauseTiming();
        const bool right =
            bench::expect(state, QStringLiteral("cells of the first screen"), double(cells.size()), 8.0 * screenRows) &&
            bench::expect(state, QStringLiteral("goods"), groups, goodsCount) &&
            bench::expect(state, QStringLiteral("quantity"), quantity, made().quantity, 1e-9) &&
            bench::expect(state, QStringLiteral("amount"), amount, made().amount, 1e-9);
        // Leaves the loop rather than the function, so both statements are still finalized.
        if (!right)
            break;
        state.ResumeTiming();
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(total);
}
BENCHMARK(BM_PlainSqliteGoodsGroupsFirstScreenWithSums)->Unit(benchmark::kMillisecond);

// ---- The payables ledger with its running balance ------------------------------------------

void payablesLedger(benchmark::State& state)
{
    Trade& f = Trade::instance();
    made();
    for (auto _ : state) {
        auto* report = qobject_cast<framework::TfrmRootReport*>(forms::createForm(QStringLiteral("TfrmQryPayDetail")));
        ui::showMdi(report);
        qobject_cast<QLineEdit*>(report->filterControl(QStringLiteral("edtBeginDate")))->setText(QStringLiteral("2024-03-01"));
        qobject_cast<QLineEdit*>(report->filterControl(QStringLiteral("edtEndDate")))->setText(QStringLiteral("2024-03-31"));
        // click() emits its signal at once, so directly connected slots have run before the grab
        // that follows.
        report->suiBtQuery->click();
        benchmark::DoNotOptimize(f.area.grab());
        state.PauseTiming();
        db::DataSet& rows = *report->dtsReport;
        const int records = rows.isOpen() ? rows.recordCount() : -1;
        // each supplier's balance on its last row, summed
        double owed = 0, last = 0;
        QString supplier;
        // Relies on a supplier's rows standing together. When the code changes, the balance held
        // from the row before is that supplier's final one and is added; rows of A at 1000 and
        // 1020 followed by B add 1020.
        for (rows.first(); rows.isOpen() && !rows.eof(); rows.next()) {
            const QString code = rows.fieldByName(QStringLiteral("SupplierCode")).asString();
            if (code != supplier && !supplier.isEmpty())
                owed += last;
            supplier = code;
            last = rows.fieldByName(QStringLiteral("EnAmount")).asFloat();
        }
        // No change of code follows the last supplier, so its balance is added here. The same
        // value is then checked alone against lastOwed.
        owed += last;
        f.area.closeAllSubWindows();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (records != ledgerCount + supplierCount) {
            failWith(state, "rows " + std::to_string(records));
            break;
        }
        if (!bench::expect(state, QStringLiteral("owed at the end"), owed, made().owed, 1e-9) ||
            !bench::expect(state, QStringLiteral("the last supplier's balance"), last, made().lastOwed, 1e-9))
            break;
        state.ResumeTiming();
    }
    // Counts the movements only, not the 1,000 opening rows.
    state.counters["rows"] = ledgerCount;
}

[[maybe_unused]] const bool ledgerRegistered = bench::firstInProcessAndWarm("BM_PayablesLedgerWithBalances", payablesLedger);

// The same rows in ledger order, with the columns the ledger shows: each
// supplier's opening (its opening payable and what moved before the first
// day), then its stock-ins, outsourcing receipts, expenses and payments, each
// with its type and its amounts in the ledger's five columns.
const char* const plainLedger =
    "WITH m AS ("
    " SELECT SupplierNo,OrderNo,OrderDate,CASE WHEN InOutTypeNo=2 THEN '进货退回' ELSE '进货收货' END AS Type,"
    "  CASE WHEN InOutTypeNo=2 THEN -ifnull(Amount,0) ELSE ifnull(Amount,0) END AS HK,0 AS FY,0 AS YF,0 AS FK,0 AS Adj,Memo"
    "  FROM CKJHCheck WHERE CheckFlag=1"
    " UNION ALL SELECT SupplierNo,OrderNo,OrderDate,'委外入库',ifnull(Amount,0),0,0,0,0,Memo FROM WWInStoreOrder WHERE CheckFlag=1"
    " UNION ALL SELECT SupplierNo,OrderNo,OrderDate,ExpenseType,0,"
    "  CASE WHEN ExpenseType='对方垫付' THEN ifnull(Amount,0) ELSE -ifnull(Amount,0) END,0,0,0,Memo"
    "  FROM JHExpense WHERE CheckFlag=1 AND ExpenseType IN ('对方垫付','我方垫付')"
    " UNION ALL SELECT SupplierNo,OrderNo,OrderDate,"
    "  CASE PayType WHEN 1 THEN '应付款' WHEN 2 THEN '预付款' WHEN 3 THEN '预付冲应付' WHEN 4 THEN '应付转预付' ELSE '直接付款' END,0,0,"
    "  CASE PayType WHEN 2 THEN ifnull(Amount,0) WHEN 3 THEN -ifnull(Amount,0) WHEN 4 THEN ifnull(Amount,0) ELSE 0 END,"
    "  CASE PayType WHEN 1 THEN ifnull(Amount,0)-ifnull(TAdjustAmount,0) WHEN 3 THEN ifnull(Amount,0)"
    "   WHEN 4 THEN -ifnull(Amount,0) WHEN 5 THEN ifnull(Amount,0) ELSE 0 END,"
    "  CASE PayType WHEN 1 THEN ifnull(TAdjustAmount,0) ELSE 0 END,Memo FROM JHPay WHERE CheckFlag=1) "
    "SELECT x.SupplierNo,s.SupplierCode,s.SupplierName,x.OrderNo,x.OrderDate,x.Type,x.HK,x.FY,x.YF,x.FK,x.Adj,x.Opening,x.Memo"
    " FROM ("
    " SELECT s.SupplierNo,0 AS Kind,'' AS OrderNo,'2024-03-01' AS OrderDate,'期初应付' AS Type,0 AS HK,0 AS FY,0 AS YF,0 AS FK,"
    "  0 AS Adj,ifnull(s.PreAmount,0)+ifnull((SELECT sum(HK+FY-YF-FK-Adj) FROM m WHERE m.SupplierNo=s.SupplierNo"
    "  AND m.OrderDate<'2024-03-01'),0) AS Opening,'' AS Memo FROM JBSupplier s"
    " UNION ALL SELECT SupplierNo,1,OrderNo,OrderDate,Type,HK,FY,YF,FK,Adj,0,Memo FROM m"
    "  WHERE OrderDate>='2024-03-01' AND OrderDate<'2024-04-01'"
    ") x JOIN JBSupplier s ON s.SupplierNo=x.SupplierNo ORDER BY s.SupplierCode,x.SupplierNo,x.Kind,x.OrderDate,x.OrderNo";

// SQL delivers the rows sorted, with each supplier's opening first, and a single pass in C++ turns
// the amounts into running balances. That pass depends on the ORDER BY of plainLedger: Kind 0 puts
// the opening ahead of the movements of Kind 1.
void BM_PlainSqliteLedgerRowsSummedInCpp(benchmark::State& state)
{
    sqlite3* h = Trade::instance().account.connection().handle();
    made();
    sqlite3_stmt* rows = nullptr;
    check(sqlite3_prepare_v2(h, plainLedger, -1, &rows, nullptr), h);
    // The texts kept as read, one after another in one buffer.
    struct Text {
        // An offset, not a pointer: the buffer may move as it grows, which would leave pointers
        // dangling.
        std::size_t at;
        int bytes;
    };
    // balance first takes the query's Opening column, which is 0 on movement rows, and is
    // overwritten by the running balance afterwards.
    struct Row {
        Text supplier, code, name, orderNo, orderDate, type;
        double hk, fy, yf, fk, adjust, balance;
        Text memo;
    };
    // Both kept from run to run, as the data set's memory is.
    std::vector<Row> ledger;
    std::string texts;
    // Copies the statement pointer, so it has to be created after the prepare. The start is taken
    // from the buffer's size before the bytes are appended.
    const auto text = [rows, &texts](int column) {
        const int bytes = sqlite3_column_bytes(rows, column);
        const Text kept{texts.size(), bytes};
        texts.append(reinterpret_cast<const char*>(sqlite3_column_text(rows, column)), std::size_t(bytes));
        return kept;
    };
    for (auto _ : state) {
        // clear() keeps the capacity, so only the first iteration pays for allocating the rows and
        // growing the text buffer.
        ledger.clear();
        ledger.reserve(ledgerCount + supplierCount);
        texts.clear();
        // The braces guarantee evaluation from left to right, so a row's texts enter the buffer in
        // column order.
        while (sqlite3_step(rows) == SQLITE_ROW)
            ledger.push_back({text(0), text(1), text(2), text(3), text(4), text(5), sqlite3_column_double(rows, 6),
                              sqlite3_column_double(rows, 7), sqlite3_column_double(rows, 8), sqlite3_column_double(rows, 9),
                              sqlite3_column_double(rows, 10), sqlite3_column_double(rows, 11), text(12)});
        sqlite3_reset(rows);
        double balance = 0;
        // An empty order number marks an opening row, which restarts the balance. With an opening
        // of 1000, a stock-in of 20 gives 1020 and a payment of 10 then gives 1010.
        for (Row& r : ledger)   // an opening row keeps its own
            r.balance = balance = r.orderNo.bytes == 0 ? r.balance : balance + r.hk + r.fy - r.yf - r.fk - r.adjust;
        if (ledger.size() != std::size_t(ledgerCount + supplierCount)) {
            failWith(state, "rows " + std::to_string(ledger.size()));
            break;
        }
        state.PauseTiming();
        double owed = 0;
        for (std::size_t i = 0; i < ledger.size(); ++i) {
            // A supplier ends where the next row is an opening or where the ledger ends. The size
            // test comes first, so the row past the end is not read.
            const bool lastOfSupplier = i + 1 == ledger.size() || ledger[i + 1].orderNo.bytes == 0;
            if (lastOfSupplier)
                owed += ledger[i].balance;
        }
        const bool right = bench::expect(state, QStringLiteral("owed at the end"), owed, made().owed, 1e-9) &&
                           bench::expect(state, QStringLiteral("the last supplier's balance"), ledger.back().balance,
                                         made().lastOwed, 1e-9);
        if (!right)
            break;
        state.ResumeTiming();
        benchmark::DoNotOptimize(ledger.data());
        benchmark::DoNotOptimize(texts.data());
    }
    sqlite3_finalize(rows);
}
BENCHMARK(BM_PlainSqliteLedgerRowsSummedInCpp)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Passes the fixture's release along as a callback, since Trade is private to this file and
    // the runner cannot name it.
    return bench::runGuiBenchmarks(argc, argv, [] { Trade::release(); });
}
