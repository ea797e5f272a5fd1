// Two reports of the report tables on a real account, from the window's
// creation to its first screen painted (template read, condition put in,
// first rows read, grid laid out, lines counted for the scroll bar, footer
// summed), the first time in the process and warm:
//
// - a detail report over 1,000,000 stock-out lines joined to their goods,
//   client and store, with two footer sums;
// - the overview of every document (the all-documents view, a union over
//   every document table) over 200,000 documents of all types in the month.
//
// The plain side runs the same queries by hand through SQLite on the same
// file, statements prepared once: the first screen's rows and one aggregate
// statement for the count and the sums; for the overview the same union
// with the month as a range.

#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "Results.h"
#include "forms/registry/FormRegistry.h"
#include "framework/reports/ReportTable.h"
#include "framework/reports/RootReport.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "reports/documentlist/DocumentListModule.h"
#include "support/AccountFixture.h"

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::check;

// The fill of BenchOutLine and the loop in madeLineSums both run to this figure, so the expected
// sums follow when it changes.
constexpr int lineCount = 1000000;
constexpr int documentCount = 200000;

// ---- The detail report over a million joined lines --------------------------------------

const char* const joinedSql =
    "Select a.LineNo,a.OrderNo,a.OrderDate,g.GoodsCode,g.GoodsName,c.ClientName,s.StoreName,a.Quantity,a.Amount "
    "From BenchOutLine a Inner Join BenchGoods g On a.GoodsNo=g.GoodsNo "
    "Inner Join BenchClient c On a.ClientNo=c.ClientNo Inner Join BenchStore s On a.StoreNo=s.StoreNo Where %s";

// There is no WHERE clause because linesSetup sets no fixed condition. The literal 40 has to agree
// with screenRows, from which the check of the cell count is worked out.
const char* const plainJoinedFirstScreen =
    "SELECT a.LineNo,a.OrderNo,a.OrderDate,g.GoodsCode,g.GoodsName,c.ClientName,s.StoreName,a.Quantity,a.Amount "
    "FROM BenchOutLine a JOIN BenchGoods g ON a.GoodsNo=g.GoodsNo JOIN BenchClient c ON a.ClientNo=c.ClientNo "
    "JOIN BenchStore s ON a.StoreNo=s.StoreNo LIMIT 40";
// The joins stay in the aggregate so that it counts joined lines, as the report does. An aggregate
// without GROUP BY gives exactly one row, so a single step reads all three figures.
const char* const plainJoinedSums =
    "SELECT count(*),total(a.Quantity),total(a.Amount) FROM BenchOutLine a JOIN BenchGoods g ON a.GoodsNo=g.GoodsNo "
    "JOIN BenchClient c ON a.ClientNo=c.ClientNo JOIN BenchStore s ON a.StoreNo=s.StoreNo";

// The figures the lines were made with: their count and the sums of their
// quantities and amounts, which both sides' footers must give.
struct LineSums {
    // Held as doubles to be compared directly with what SQLite and the footer give. The quantities
    // are whole numbers and the amounts multiples of 0.5, so the sums stay exact at this size.
    double count = 0, quantity = 0, amount = 0;
};
// Works the sums out once, on the first call, with the same formulas that fill BenchOutLine;
// change the two together. Quantities run through 1 to 9: 111,111 full rounds of 45 plus a last
// line of 2 give 4,999,997. Amounts run from 2.5 to 32.5: 76,923 rounds of 227.5 plus a last 5
// give 17,499,987.5.
const LineSums& madeLineSums()
{
    static const LineSums sums = [] {
        LineSums made;
        for (int r = 1; r <= lineCount; ++r) {
            made.count += 1;
            made.quantity += 1 + r % 9;
            made.amount += 2.5 * (1 + r % 13);
        }
        return made;
    }();
    return sums;
}

// A full first screen: a row of values for each of the 40 rows shown.
constexpr int screenRows = 40;

// Builds its account in the constructor: tables first, then the report's template and column rows,
// then the data in one transaction. The line keys are computed to hit existing goods, clients and
// stores, so the inner joins lose no line and the count stays at lineCount.
struct Lines : bench::Held<Lines> {
    // Declared before the area so that it is destroyed after it: members go in reverse order, and
    // the windows in the area work on this account.
    testing_support::AccountFixture account;
    QMdiArea area;

    Lines()
    {
        area.resize(1200, 800);
        area.show();
        ui::setMdiArea(&area);
        for (const char* ddl : {
                 "Create Table BenchGoods (GoodsNo varchar(20) Not Null Primary Key, GoodsCode varchar(30) Not Null, "
                 "GoodsName varchar(100) Null)",
                 "Create Table BenchClient (ClientNo varchar(20) Not Null Primary Key, ClientName varchar(100) Null)",
                 "Create Table BenchStore (StoreNo varchar(20) Not Null Primary Key, StoreName varchar(50) Null)",
                 "Create Table BenchOutLine (LineNo int Not Null Primary Key, OrderNo varchar(30) Not Null, "
                 "OrderDate datetime Null, GoodsNo varchar(20) Not Null, ClientNo varchar(20) Not Null, "
                 "StoreNo varchar(20) Not Null, Quantity numeric(18,4) Null, Amount numeric(18,2) Null)"})
            account.exec(QString::fromLatin1(ddl));
        // Only %1 is replaced here; the %s inside the template stays in the stored text as the
        // place for the report's condition. The template sits between single quotes, so it must
        // not contain one itself.
        account.exec(QStringLiteral("Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQLQryBenchOut','销售出库明细','报表','%1')")
                         .arg(QString::fromLatin1(joinedSql)));
        const char* columns[][2] = {{"LineNo", "行号"},       {"OrderNo", "单据编号"},   {"OrderDate", "单据日期"},
                                    {"GoodsCode", "商品编号"}, {"GoodsName", "商品名称"}, {"ClientName", "客户"},
                                    {"StoreName", "仓库"},     {"Quantity", "数量"},      {"Amount", "金额"}};
        // Incremented in the first arg call and read again in the last. The chained calls run left
        // to right, so the test sees the new number and only LineNo, serial 1, gets KeyFlag 1. %3
        // stands twice in the statement, and the one Chinese caption fills both places.
        int serial = 0;
        for (const auto& c : columns)
            account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,KeyFlag,"
                                        "CClientName,ClientWidth,ClientVisibleFlag) Values('SQLQryBenchOut',%1,'%2','%3',90,%4,'%3',100,1)")
                             .arg(++serial)
                             .arg(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]))
                             .arg(serial == 1 ? 1 : 0));

        sqlite3* h = account.connection().handle();
        // One transaction spans all four fills; without it SQLite would commit after each of the
        // million inserts.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        // Prepares one statement and runs it for r = 1 to count, with bind supplying the values. A
        // reset keeps the old bindings, so bind has to set every parameter each time or the
        // previous row's value is stored again.
        auto fill = [h](const char* sql, int count, const std::function<void(sqlite3_stmt*, int)>& bind) {
            sqlite3_stmt* s = nullptr;
            check(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), h);
            for (int r = 1; r <= count; ++r) {
                bind(s, r);
                check(sqlite3_step(s), h);
                sqlite3_reset(s);
            }
            sqlite3_finalize(s);
        };
        // Callers pass temporaries that are gone before the step, so SQLITE_TRANSIENT is needed to
        // make SQLite take its own copy.
        auto text = [](sqlite3_stmt* s, int column, const QByteArray& value) {
            sqlite3_bind_text(s, column, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        };
        const QByteArray goodsName = QStringLiteral("不锈钢六角螺栓").toUtf8();
        fill("INSERT INTO BenchGoods VALUES(?,?,?)", 2000, [&](sqlite3_stmt* s, int r) {
            text(s, 1, "G" + QByteArray::number(r));
            text(s, 2, "C" + QByteArray::number(r).rightJustified(6, '0'));
            text(s, 3, goodsName + QByteArray::number(r));
        });
        const QByteArray clientName = QStringLiteral("华东五金商行").toUtf8();
        fill("INSERT INTO BenchClient VALUES(?,?)", 500, [&](sqlite3_stmt* s, int r) {
            text(s, 1, "K" + QByteArray::number(r));
            text(s, 2, clientName + QByteArray::number(r));
        });
        const QByteArray storeName = QStringLiteral("成品库").toUtf8();
        fill("INSERT INTO BenchStore VALUES(?,?)", 10, [&](sqlite3_stmt* s, int r) {
            text(s, 1, "S" + QByteArray::number(r));
            text(s, 2, storeName + QByteArray::number(r));
        });
        fill("INSERT INTO BenchOutLine VALUES(?,?,?,?,?,?,?,?)", lineCount, [&](sqlite3_stmt* s, int r) {
            sqlite3_bind_int(s, 1, r);
            text(s, 2, "XC" + QByteArray::number(r / 4).rightJustified(8, '0'));
            text(s, 3, "2024-03-" + QByteArray::number(r % 28 + 1).rightJustified(2, '0') + " 00:00:00");
            text(s, 4, "G" + QByteArray::number(r % 2000 + 1));
            text(s, 5, "K" + QByteArray::number(r % 500 + 1));
            text(s, 6, "S" + QByteArray::number(r % 10 + 1));
            sqlite3_bind_double(s, 7, 1 + r % 9);
            sqlite3_bind_double(s, 8, 2.5 * (1 + r % 13));
        });
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }

    // The windows are closed while the area and the account still exist, and the ui layer's
    // pointer is cleared before the area it points to is destroyed.
    ~Lines()
    {
        area.closeAllSubWindows();
        ui::setMdiArea(nullptr);
    }
    static void release() { held().reset(); }
};

// dataNo must equal the DataNo written to XTSqlData and XTSqlField in the constructor of Lines.
// Amount has to stay among the sum fields, because joinedReport checks its footer.
framework::ReportSetup linesSetup()
{
    framework::ReportSetup setup;
    setup.formName = QStringLiteral("frmQryBenchOut");
    setup.caption = QStringLiteral("销售出库明细");
    setup.dataNo = QStringLiteral("SQLQryBenchOut");
    setup.sumFields = {QStringLiteral("OrderNo"), QStringLiteral("Quantity"), QStringLiteral("Amount")};
    return setup;
}

// Shows the report, paints the first screen and checks it counted every row and summed its footer.
template <class Fixture>
bool showFirstScreen(benchmark::State& state, Fixture& f, framework::TfrmRootReport* report, const char* summed, int total,
                     double wantedSum = 0)
{
    // grab() renders the area with its child windows into a pixmap before it returns, so painting
    // falls inside the timing without waiting for the event loop. Everything after PauseTiming is
    // checking and clean-up.
    ui::showMdi(report);
    benchmark::DoNotOptimize(f.area.grab());
    state.PauseTiming();
    const bool open = report->dtsReport->isOpen();
    // A dataset that is not open gives -1, which matches no total, so it ends as an error instead
    // of a fast result.
    const int records = open ? report->dtsReport->recordCount() : -1;
    // With summed null there is no footer to look for, and the test passes; the overview report
    // uses it so.
    const bool footer =
        !summed || !report->dbgReport->footerText(report->dbgReport->columnOfField(QString::fromLatin1(summed))).isEmpty();
    if (records != total || !footer) {
        // Static so that the text behind the pointer given to SkipWithError outlives this call.
        static std::string why;
        why = "records " + std::to_string(records) + (footer ? "" : ", no footer");
        state.SkipWithError(why.c_str());
        return false;
    }
    if (summed) {
        QString shown = report->dbgReport->footerText(report->dbgReport->columnOfField(QString::fromLatin1(summed)));
        shown.remove(QLatin1Char(','));
        if (!bench::expect(state, QStringLiteral("footer sum"), shown.toDouble(), wantedSum, 1e-9))
            return false;
    }
    f.area.closeAllSubWindows();
    QApplication::processEvents();
    // processEvents leaves deleteLater requests pending when called outside an event loop. Sending
    // them here destroys such objects before the clock restarts, so their cost does not fall into
    // the next iteration.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
    return true;
}

// Building the fixture and adding up the expected sums happen before the loop, so neither is
// timed. The report is constructed in the loop because its creation is part of the measurement.
void joinedReport(benchmark::State& state)
{
    Lines& f = Lines::instance();
    madeLineSums();
    for (auto _ : state)
        if (!showFirstScreen(state, f, new framework::TfrmRootReport(linesSetup()), "Amount", lineCount,
                             madeLineSums().amount))
            break;
    state.counters["lines"] = lineCount;
}

// The bool exists for its initializer, which registers the benchmark before main runs.
[[maybe_unused]] const bool joinedRegistered =
    bench::firstInProcessAndWarm("BM_JoinedDetailReportFirstScreenWithSums", joinedReport);

// Steps the two prepared statements in each iteration and checks the results with the clock
// stopped. A mismatch leaves the loop, not the function, so both statements are still finalized.
void BM_PlainSqliteJoinedFirstScreenWithSums(benchmark::State& state)
{
    sqlite3* h = Lines::instance().account.connection().handle();
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* sums = nullptr;
    check(sqlite3_prepare_v2(h, plainJoinedFirstScreen, -1, &rows, nullptr), h);
    check(sqlite3_prepare_v2(h, plainJoinedSums, -1, &sums, nullptr), h);
    for (auto _ : state) {
        std::vector<QString> cells;
        cells.reserve(40 * 9);
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (int c = 0; c < 9; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, c))));
        // Puts the finished statement back to its start, so the next iteration reads the same 40
        // rows again.
        sqlite3_reset(rows);
        check(sqlite3_step(sums), h);
        // Read before the reset below, since column values are only valid while the statement
        // stands on its row.
        const double count = double(sqlite3_column_int64(sums, 0)), quantity = sqlite3_column_double(sums, 1),
                     amount = sqlite3_column_double(sums, 2);
        sqlite3_reset(sums);
        benchmark::DoNotOptimize(cells.data());
        state.PauseTiming();
        const LineSums& made = madeLineSums();
        // The checks stop at the first mismatch. A full screen is 40 rows of 9 columns, 360 cells;
        // a NULL column still adds an empty cell, so this tests the number of rows and not their
        // content.
        const bool right = bench::expect(state, QStringLiteral("cells of the first screen"), double(cells.size()), 9.0 * screenRows) &&
                           bench::expect(state, QStringLiteral("lines"), count, made.count) &&
                           bench::expect(state, QStringLiteral("quantity"), quantity, made.quantity, 1e-9) &&
                           bench::expect(state, QStringLiteral("amount"), amount, made.amount, 1e-9);
        if (!right)
            break;
        state.ResumeTiming();
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(sums);
}
BENCHMARK(BM_PlainSqliteJoinedFirstScreenWithSums)->Unit(benchmark::kMillisecond);

// ---- The overview of every document --------------------------------------------------------

// Document tables of every area, each listed in the all-documents view.
const char* const documentTables[] = {
    "JHOrder", "JHReOrder", "JHExpense", "JHPay", "XSOrder", "XSReOrder", "XSExpense", "XSReceive",
    "CKJHCheck", "CKXSCheck", "CKInitStore", "CKMove", "CKOtherInOut", "CKCombine", "CKDepart", "CKLose",
    "CKCheck", "CKWholeCheck", "CWExpense", "CWInCome", "CWBank", "SCOrder", "WWInStoreOrder", "ZJJHCheck",
    "ZJXSCheck", "ZJSCCheck", "ZJCKCheck", "ZJWWCheck",
};

// A missing CheckFlag counts as 0 and so shows as 未审核. The month is a half-open range, which takes
// in every time on 31 March without naming a last moment.
const char* const plainOverviewFirstScreen =
    "SELECT a.OrderNo,a.OrderType,a.OrderDate,CASE WHEN IFNULL(a.CheckFlag,0)=0 THEN '未审核' ELSE '已审核' END,"
    "a.ModuleName FROM V_JXCAllOrder a WHERE a.OrderDate>='2024-03-01' AND a.OrderDate<'2024-04-01' LIMIT 40";
const char* const plainOverviewCount =
    "SELECT count(*) FROM V_JXCAllOrder a WHERE a.OrderDate>='2024-03-01' AND a.OrderDate<'2024-04-01'";

// Spreads documentCount documents over the document tables, all dated within March 2024, so that
// the month's range in the plain queries covers every one of them.
struct Documents : bench::Held<Documents> {
    testing_support::AccountFixture account;
    QMdiArea area;

    Documents()
    {
        area.resize(1200, 800);
        area.show();
        ui::setMdiArea(&area);
        documentlist::registerModule();
        sqlite3* h = account.connection().handle();
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        const int perTable = documentCount / int(std::size(documentTables));
        int made = 0;
        for (const char* table : documentTables) {
            sqlite3_stmt* s = nullptr;
            // A table name cannot be a bound parameter, so it is put into the text and each table
            // gets its own statement.
            check(sqlite3_prepare_v2(h, QByteArray("INSERT INTO ") + table + "(OrderNo,OrderDate,CheckFlag) VALUES(?,?,?)", -1, &s,
                                     nullptr),
                  h);
            // The last table takes what the division leaves over, so the total is exact: 200,000
            // over 28 tables is 7,142 each, 27 of them hold 192,834, and the last gets 7,166.
            const int count = table == documentTables[std::size(documentTables) - 1] ? documentCount - made : perTable;
            // r starts again at 0 for each table, while made runs on across them to give the last
            // table its remainder.
            for (int r = 0; r < count; ++r, ++made) {
                // Unique within a table only: four letters of the name and seven digits, such as
                // JHOr0000000. XSReOrder and XSReceive share the prefix XSRe and so the same
                // numbers.
                const QByteArray number = QByteArray(table).left(4) + QByteArray::number(r).rightJustified(7, '0');
                // The day runs from 1 to 28, so no row gets a date outside the month.
                const QByteArray date = "2024-03-" + QByteArray::number(r % 28 + 1).rightJustified(2, '0') + " 00:00:00";
                sqlite3_bind_text(s, 1, number.constData(), int(number.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
                // Every third document, beginning with the first, is left unchecked, so both
                // branches of the status CASE occur.
                sqlite3_bind_int(s, 3, r % 3 == 0 ? 0 : 1);
                check(sqlite3_step(s), h);
                sqlite3_reset(s);
            }
            sqlite3_finalize(s);
        }
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }

    ~Documents()
    {
        area.closeAllSubWindows();
        ui::setMdiArea(nullptr);
    }
    static void release() { held().reset(); }
};

// The form is created by name through the registry inside the timed loop, so that lookup is
// measured too. No footer field is passed; the check rests on the record count alone.
void overviewReport(benchmark::State& state)
{
    Documents& f = Documents::instance();
    for (auto _ : state) {
        auto* report = qobject_cast<framework::TfrmRootReport*>(forms::createForm(QStringLiteral("TfrmQryAllOrderMsg")));
        if (!showFirstScreen(state, f, report, nullptr, documentCount))
            break;
    }
    state.counters["documents"] = documentCount;
}

[[maybe_unused]] const bool overviewRegistered = bench::firstInProcessAndWarm("BM_DocumentOverviewFirstScreen", overviewReport);

// Here the second statement gives only a count, as the overview has no sums. The expected screen
// is 40 rows of 5 columns, 200 cells.
void BM_PlainSqliteUnionFirstScreen(benchmark::State& state)
{
    sqlite3* h = Documents::instance().account.connection().handle();
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* count = nullptr;
    check(sqlite3_prepare_v2(h, plainOverviewFirstScreen, -1, &rows, nullptr), h);
    check(sqlite3_prepare_v2(h, plainOverviewCount, -1, &count, nullptr), h);
    for (auto _ : state) {
        std::vector<QString> cells;
        cells.reserve(40 * 5);
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (int c = 0; c < 5; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, c))));
        sqlite3_reset(rows);
        check(sqlite3_step(count), h);
        const double documents = double(sqlite3_column_int64(count, 0));
        sqlite3_reset(count);
        benchmark::DoNotOptimize(cells.data());
        state.PauseTiming();
        const bool right =
            bench::expect(state, QStringLiteral("cells of the first screen"), double(cells.size()), 5.0 * screenRows) &&
            bench::expect(state, QStringLiteral("documents"), documents, documentCount);
        if (!right)
            break;
        state.ResumeTiming();
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(count);
}
BENCHMARK(BM_PlainSqliteUnionFirstScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Each fixture owns a QMdiArea, and a widget must not outlive the QApplication, so the
    // fixtures are released through this callback. A further fixture type needs its own release
    // call here.
    return bench::runGuiBenchmarks(argc, argv, [] {
        Lines::release();
        Documents::release();
    });
}
