// A query report over 1,000,000 lines on a real account: from the window's
// creation to its first screen painted with the footer sums (template read,
// the condition put into it, the first rows read, the grid laid out from the
// column rows, the lines counted for the scroll bar and two columns summed
// for the footer), the first time in the process and warm. The plain side
// runs the same query by hand through SQLite: a first screen's rows and one
// aggregate statement for the same count and sums.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "framework/reports/RootReport.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"
#include "PlainStatements.h"

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

constexpr int lineCount = 1000000;
constexpr int firstScreen = 40;

const char* const plainFirstScreen =
    "SELECT a.LineNo,a.OrderNo,a.OrderDate,a.GoodsName,a.ClientName,a.Quantity,a.Amount FROM BenchSale a "
    "WHERE (a.Hidden=0) AND (1=1) LIMIT 40";
// The grid's scroll bar needs the count of the lines, its footer the sums:
// one aggregate gives the three, as ours does.
const char* const plainSums =
    "SELECT count(*),total(a.Quantity),total(a.Amount) FROM BenchSale a WHERE (a.Hidden=0) AND (1=1)";

using bench::check;

// An account with a million sales lines and the report's template and columns.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    QMdiArea area;

    bool existed = false;

    Account()
    {
        area.resize(1200, 800);
        area.show();
        ui::setMdiArea(&area);
        existed = bench::keptDatabase(account.connection(), QStringLiteral("report-1m-1"), [this] { fill(); });
    }

    // Written once, by the first process; every process then opens it.
    void fill()
    {
        account.exec(QStringLiteral(
            "Create Table BenchSale (LineNo int Not Null Primary Key, OrderNo varchar(30) Not Null, OrderDate datetime Null, "
            "GoodsName varchar(100) Null, ClientName varchar(100) Null, Quantity numeric(18,4) Null, "
            "Amount numeric(18,2) Null, Hidden bit Null)"));
        account.exec(QStringLiteral(
            "Insert Into XTSqlData(DataNo,Name,DataType,DataSql) Values('SQLQryBenchSale','销售明细','报表',"
            "'Select a.LineNo,a.OrderNo,a.OrderDate,a.GoodsName,a.ClientName,a.Quantity,a.Amount From BenchSale a "
            "Where %s')"));
        const char* columns[][2] = {{"LineNo", "行号"},     {"OrderNo", "单据编号"}, {"OrderDate", "单据日期"},
                                    {"GoodsName", "商品"}, {"ClientName", "客户"},   {"Quantity", "数量"},
                                    {"Amount", "金额"}};
        int serial = 0;
        for (const auto& c : columns)
            account.exec(QStringLiteral("Insert Into XTSqlField(DataNo,SerialNo,SqFieldName,SqCFieldName,FieldWidth,ReadFlag,"
                                        "VisibleFlag,FixFlag,KeyFlag,CClientName,ClientWidth,ClientVisibleFlag) "
                                        "Values('SQLQryBenchSale',%1,'%2','%3',90,1,1,0,%4,'%3',100,1)")
                             .arg(++serial)
                             .arg(QString::fromLatin1(c[0]), QString::fromUtf8(c[1]))
                             .arg(serial == 1 ? 1 : 0));

        sqlite3* h = account.connection().handle();
        const QByteArray goods = QStringLiteral("不锈钢六角螺栓").toUtf8();
        const QByteArray client = QStringLiteral("华东五金商行").toUtf8();
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h,
                                 "INSERT INTO BenchSale(LineNo,OrderNo,OrderDate,GoodsName,ClientName,Quantity,Amount,Hidden) "
                                 "VALUES(?,?,?,?,?,?,?,?)",
                                 -1, &s, nullptr),
              h);
        for (int r = 1; r <= lineCount; ++r) {
            const QByteArray order = "XS" + QByteArray::number(r / 4).rightJustified(8, '0');
            const QByteArray date = "2024-03-" + QByteArray::number(r % 28 + 1).rightJustified(2, '0') + " 00:00:00";
            sqlite3_bind_int(s, 1, r);
            sqlite3_bind_text(s, 2, order.constData(), int(order.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 3, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 4, goods.constData(), int(goods.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 5, client.constData(), int(client.size()), SQLITE_STATIC);
            sqlite3_bind_double(s, 6, 1 + r % 9);
            sqlite3_bind_double(s, 7, 2.5 * (1 + r % 13));
            sqlite3_bind_int(s, 8, r % 100 == 0 ? 1 : 0);
            check(sqlite3_step(s), h);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }

    ~Account()
    {
        area.closeAllSubWindows();
        ui::setMdiArea(nullptr);
    }
    static void release() { held().reset(); }
};

framework::ReportSetup benchSetup()
{
    return {.formName = QStringLiteral("frmQryBenchSale"),
            .caption = QStringLiteral("销售明细"),
            .dataNo = QStringLiteral("SQLQryBenchSale"),
            .sumFields = {QStringLiteral("OrderNo"), QStringLiteral("Quantity"), QStringLiteral("Amount")},
            .fixedCondition = QStringLiteral(" a.Hidden=0 ")};
}

// Creation to first screen painted with the sums; closed outside the timing.
void openReport(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state) {
        auto* report = new framework::TfrmRootReport(benchSetup());
        ui::showMdi(report);
        benchmark::DoNotOptimize(a.area.grab());
        state.PauseTiming();
        const int amount = report->dbgReport->columnOfField(QStringLiteral("Amount"));
        if (report->dbgReport->footerText(amount).isEmpty() || report->dtsReport->rowsHeld() >= lineCount) {
            state.SkipWithError("no footer sums, or every line was read for the first screen");
            break;
        }
        state.counters["rows_read"] = report->dtsReport->rowsHeld();
        a.area.closeAllSubWindows();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = lineCount;
}

[[maybe_unused]] const bool openReportRegistered = bench::firstInProcessAndWarm("BM_ReportFirstScreenWithSums", openReport);

// The same first screen and sums by hand, statements prepared once.
void BM_PlainSqliteFirstScreenWithSums(benchmark::State& state)
{
    sqlite3* h = Account::instance().account.connection().handle();
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* sums = nullptr;
    check(sqlite3_prepare_v2(h, plainFirstScreen, -1, &rows, nullptr), h);
    check(sqlite3_prepare_v2(h, plainSums, -1, &sums, nullptr), h);
    for (auto _ : state) {
        std::vector<QString> cells;
        cells.reserve(firstScreen * 7);
        while (sqlite3_step(rows) == SQLITE_ROW)
            for (int c = 0; c < 7; ++c)
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, c))));
        sqlite3_reset(rows);
        check(sqlite3_step(sums), h);
        const std::int64_t lines = sqlite3_column_int64(sums, 0);
        const double quantity = sqlite3_column_double(sums, 1);
        const double amount = sqlite3_column_double(sums, 2);
        sqlite3_reset(sums);
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(quantity + amount + double(lines));
    }
    sqlite3_finalize(rows);
    sqlite3_finalize(sums);
}
BENCHMARK(BM_PlainSqliteFirstScreenWithSums)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
