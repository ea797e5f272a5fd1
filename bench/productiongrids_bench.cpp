// The production grids that build their own columns, on one account an
// earlier process wrote (bench::keptDatabase), opened with its file out of
// the operating system's cache:
//
// - the dispatch progress grid (工序派工进度表) over 1,000 process lines with
//   5 employees each over the 31 days of March: each employee dispatched
//   twice on a line (audited and not) and reported once, planned to start on
//   a day of the month; in the open window, 查 询 on the month to its grid
//   painted: 5,000 employee and 1,000 line blocks, 36,000 rows
//   with 31 day columns and the footer;
// - the process progress pivot (工序进度明细表) over 100,000 routing rows of
//   2,000 audited orders with 50 processes: the window opened on the month
//   to its grid painted, 2,000 rows of 6 + 450 columns;
// - the forward explosion of the top of a six-level structure of 10,156 goods
//   (five components each on four levels, fifteen on the last): the walk and
//   the template's rows read (…Rows), and the window's 查 询 with its grid
//   and its tree of 10,155 nodes (…Window).
//
// The plain sides run through SQLite on the same file, statements prepared
// once: the same sums grouped by employee block, day and audit flag, every
// row read; the same routing rows read once, summed and pivoted into the grid
// in C++ through hash maps (…LinesPivotInCpp; …GroupedPivotInCpp with the
// sums grouped by SQLite), and the pivot written as one query of 450
// conditional sums (…ProcessPivot); one recursive query
// (WITH RECURSIVE) returning the same rows in the same order.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormHost.h"
#include "reports/productiongrids/BomExpend.h"
#include "reports/productiongrids/ProductionGridsModule.h"
#include "reports/productiongrids/QryJDProcess.h"
#include "reports/productiongrids/QryMateriel.h"
#include "reports/productiongrids/QryProOPDetail.h"
#include "common/SqlTemplates.h"
#include "support/AccountFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using bench::check;

constexpr int ProcessCount = 50;
constexpr int OrderCount = 2000;            // one line each, a step per process
constexpr int DispatchedLines = 1000;       // the steps of the first 20 orders
constexpr int Employees = 5;
// Children per parent, from the top downwards. The product of the entries so far is the size of a
// level: 5, 25, 125, 625, then 625 x 15 = 9,375.
constexpr int Branching[] = {5, 5, 5, 5, 15};
// Has to be changed together with Branching, since the explosion checks compare with it. They use
// one less, 10,155, because the top goods itself is not a row of its own explosion.
constexpr int BomNodes = 1 + 5 + 25 + 125 + 625 + 9375;

// Leading zeros make the keys sort as text in the order of their numbers: 7 in width 5 gives
// 00007. A number longer than the width is not cut.
QByteArray number(int n, int width)
{
    return QByteArray::number(n).rightJustified(width, '0');
}
QByteArray orderNo(int order)
{
    return "SC" + number(order, 5);
}
// The middle 1 is the order's only line. The process number is not padded, so SC00001-1-10 sorts
// before SC00001-1-2 as text. Dispatches and work reports point to a routing row by this key, so
// it must be built the same way for all three.
QByteArray stepNo(int order, int process)
{
    return orderNo(order) + "-1-" + QByteArray::number(process);
}
QByteArray goodsKey(int n)
{
    return "N" + number(n, 6);
}
// The plain pivot builds its column heads from this same function, so they agree with the names
// stored in JBProcess.
QByteArray processName(int p)
{
    return QStringLiteral("工序").toUtf8() + number(p, 2);
}

// Writes the whole data set in one transaction. The employees must be in before the dispatches and
// reports, whose lines are selected from JBEmployee. The row counts the benchmarks check follow
// from the loops here, so a change to one of them has to be carried into those checks.
void fill(testing_support::AccountFixture& account)
{
    sqlite3* h = account.connection().handle();
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    bench::Plain plain{h};
    const auto text = [](sqlite3_stmt* s, int i, const QByteArray& t) {
        sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    };
    // The bill: goods N000001 on top.
    sqlite3_stmt* goods = plain.prepare("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,StopFlag,CombineFlag,IsSelfWork) "
                                        "VALUES(?1,?1,?1,'个',0,1,1)");
    // Only goods with children get a bill, named after them: N000001 has BN000001. That makes 1 +
    // 5 + 25 + 125 + 625 = 781 bills.
    sqlite3_stmt* bill = plain.prepare("INSERT INTO JBBOM(OrderNo,OrderDate,GoodsNo,CheckFlag) VALUES('B'||?1,'2024-03-01',?1,1)");
    sqlite3_stmt* line = plain.prepare("INSERT INTO JBBOMGoods(OrderNo,SerialNo,FGoodsNo,GoodsNo,Quantity) VALUES('B'||?1,?2,?1,?3,1)");
    int next = 1;
    text(goods, 1, goodsKey(next));
    bench::stepDone(goods, h);
    // The structure is built level by level: this holds the goods whose children are written next,
    // starting with the top alone.
    std::vector<int> level{next};
    for (int children : Branching) {
        std::vector<int> below;
        for (int parent : level) {
            text(bill, 1, goodsKey(parent));
            bench::stepDone(bill, h);
            for (int c = 1; c <= children; ++c) {
                // Counted up before use, so the top keeps 1, its children are 2 to 6 and the next
                // level 7 to 31. No number is given twice, so every goods below the top has
                // exactly one parent and the structure is a tree without cycles.
                const int child = ++next;
                text(goods, 1, goodsKey(child));
                bench::stepDone(goods, h);
                text(line, 1, goodsKey(parent));
                sqlite3_bind_int(line, 2, c);
                text(line, 3, goodsKey(child));
                bench::stepDone(line, h);
                below.push_back(child);
            }
        }
        // Replaced only once all parents are done, because the loop above is still walking it.
        // After the last branching the loop ends, so the 9,375 lowest goods never become parents.
        level = std::move(below);
    }
    // Processes, employees, orders with their routing.
    sqlite3_stmt* process = plain.prepare("INSERT INTO JBProcess(ProcessNo,ProcessCode,ProcessName,StopFlag) VALUES(?1,?1,?2,0)");
    for (int p = 1; p <= ProcessCount; ++p) {
        text(process, 1, "P" + number(p, 2));
        text(process, 2, processName(p));
        bench::stepDone(process, h);
    }
    sqlite3_stmt* order = plain.prepare("INSERT INTO SCOrder(OrderNo,OrderDate,CheckFlag) VALUES(?1,?2,1)");
    sqlite3_stmt* orderLine = plain.prepare(
        "INSERT INTO SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,FinishFlag) VALUES(?1,1,?2,?2,?2,100,0)");
    // The received, dispatched, moved, reported and qualified quantities are parameters 7 to 11;
    // scrap 1 and unqualified 2 are fixed. None of the nine measures is therefore NULL for any of
    // the 100,000 rows.
    sqlite3_stmt* step = plain.prepare(
        "INSERT INTO SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,PrcessSerial,ProcessNo,FGoodsQty,Quantity,"
        "ReciveQty,HasWorkQty,HasMoveQty,HBQuantity,QualifiedQty,ScrapQty,UnQualifiedQty,BeginDate,EndDate) "
        "VALUES(?1,?2,1,?3,?4,?5,?6,100,100,?7,?8,?9,?10,?11,1,2,'2024-03-01','2024-03-31')");
    for (int o = 1; o <= OrderCount; ++o) {
        text(order, 1, orderNo(o));
        // Day 1 to 28, so all 2,000 orders fall into March and pass the month's filter: order 1 is
        // on the 2nd, order 28 on the 1st.
        text(order, 2, "2024-03-" + number(o % 28 + 1, 2));
        bench::stepDone(order, h);
        text(orderLine, 1, orderNo(o));
        // The orders share the first 100 goods of the structure, 20 orders each. They exist
        // already because the bill was written before.
        text(orderLine, 2, goodsKey(1 + o % 100));
        bench::stepDone(orderLine, h);
        for (int p = 1; p <= ProcessCount; ++p) {
            text(step, 1, orderNo(o));
            text(step, 2, stepNo(o, p));
            sqlite3_bind_int(step, 3, p);
            text(step, 4, goodsKey(1 + o % 100));
            sqlite3_bind_int(step, 5, p * 10);
            text(step, 6, "P" + number(p, 2));
            sqlite3_bind_double(step, 7, 100);
            // Varies with the process so that the difference of received and dispatched is not the
            // same everywhere: process 6 has 84 and leaves 16, process 7 has 90 and leaves 10.
            sqlite3_bind_double(step, 8, 90 - p % 7);
            sqlite3_bind_double(step, 9, 50 + p % 5);
            sqlite3_bind_double(step, 10, 80);
            sqlite3_bind_double(step, 11, 75 + o % 3);
            bench::stepDone(step, h);
        }
    }
    for (int e = 1; e <= Employees; ++e) {
        const QByteArray no = "E" + QByteArray::number(e);
        check(sqlite3_exec(h, ("INSERT INTO JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) VALUES('" + no + "','" + no + "','"
                               + QStringLiteral("员工").toUtf8() + no + "')").constData(),
                           nullptr, nullptr, nullptr),
              h);
    }
    // The dispatches and work reports of the first 1,000 steps.
    sqlite3_stmt* dispatch = plain.prepare("INSERT INTO SCProcess(OrderNo,OrderDate,AutoOrderNo,CheckFlag) VALUES(?1,'2024-03-01',?2,?3)");
    // The employee's code and name are copied from JBEmployee by the select. An unknown employee
    // number would insert no line and raise no error.
    sqlite3_stmt* dispatchLine = plain.prepare(
        "INSERT INTO SCProcessDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,Quantity,BeginDate,EndDate) "
        "SELECT ?1,?2,EmployeeNo,EmployeeCode,EmployeeName,?3,?4,'2024-03-31' FROM JBEmployee WHERE EmployeeNo=?5");
    sqlite3_stmt* report = plain.prepare("INSERT INTO SCHB(OrderNo,OrderDate,AutoOrder,CheckFlag) VALUES(?1,'2024-03-02',?2,1)");
    // One piece of each report counts as unqualified and the rest as qualified: employee 1 reports
    // 9, of which 8 are qualified.
    sqlite3_stmt* reportLine = plain.prepare(
        "INSERT INTO SCHBDetail(OrderNo,SerialNo,EmployeeNo,EmployeeCode,EmployeeName,Quantity,QualifiedQty,UnQualifiedQty,"
        "ScrapQty,BeginDate,EndDate) SELECT ?1,?2,EmployeeNo,EmployeeCode,EmployeeName,?3,?3-1,1,0,?4,'2024-03-31' "
        "FROM JBEmployee WHERE EmployeeNo=?5");
    for (int l = 0; l < DispatchedLines; ++l) {
        // Runs through the 50 steps of an order before going to the next: 0 is step 1 of order 1,
        // 49 its step 50, 50 is step 1 of order 2 and 999 is step 50 of order 20.
        const QByteArray autoOrderNo = stepNo(1 + l / ProcessCount, 1 + l % ProcessCount);
        for (int audited = 0; audited < 2; ++audited) {
            // The suffix keeps the two dispatches of a line apart: PG00000U is the one not
            // audited, PG00000A the audited one.
            const QByteArray no = "PG" + number(l, 5) + (audited ? "A" : "U");
            text(dispatch, 1, no);
            text(dispatch, 2, autoOrderNo);
            sqlite3_bind_int(dispatch, 3, audited);
            bench::stepDone(dispatch, h);
            for (int e = 1; e <= Employees; ++e) {
                text(dispatchLine, 1, no);
                sqlite3_bind_int(dispatchLine, 2, e);
                sqlite3_bind_double(dispatchLine, 3, 10 + e);
                text(dispatchLine, 4, "2024-03-" + number(1 + (l * Employees + e) % 31, 2));
                text(dispatchLine, 5, "E" + QByteArray::number(e));
                bench::stepDone(dispatchLine, h);
            }
        }
        const QByteArray no = "HB" + number(l, 5);
        text(report, 1, no);
        text(report, 2, autoOrderNo);
        bench::stepDone(report, h);
        for (int e = 1; e <= Employees; ++e) {
            text(reportLine, 1, no);
            sqlite3_bind_int(reportLine, 2, e);
            sqlite3_bind_double(reportLine, 3, 8 + e);
            // The same formula as for the dispatch lines. A report thus shares start day, end day
            // and audit flag with the audited dispatch and falls into its group, which leaves two
            // groups per employee and line, not three.
            text(reportLine, 4, "2024-03-" + number(1 + (l * Employees + e) % 31, 2));
            text(reportLine, 5, "E" + QByteArray::number(e));
            bench::stepDone(reportLine, h);
        }
    }
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    // Gathers the statistics that SQLite's planner uses to choose indexes and join order. It has
    // to come after the rows, since it describes the tables as they are when it runs.
    check(sqlite3_exec(h, "ANALYZE", nullptr, nullptr, nullptr), h);
}

struct Account : bench::Held<Account> {
    // Must stay declared before the next two members: the initialiser below it already uses its
    // connection, and as members are destroyed in reverse, the window area goes before the account
    // does.
    testing_support::AccountFixture account;
    bool existed = bench::keptDatabase(account.connection(), QStringLiteral("productiongrids-1"), [this] { fill(account); });
    QMdiArea area;

    Account()
    {
        // The area is shown and made the place where showMdi puts windows, and the module is
        // registered so that createForm can find its windows by name. The window benchmarks need
        // all three.
        area.resize(1200, 800);
        area.show();
        ui::setMdiArea(&area);
        productiongrids::registerModule();
    }
    ~Account()
    {
        // Runs before the members are destroyed: the windows close while the account still exists,
        // and the registered pointer is cleared before the area it points to is gone.
        area.closeAllSubWindows();
        ui::setMdiArea(nullptr);
    }
};

void skip(benchmark::State& state, const std::string& why)
{
    // Keeps the text alive after the caller's temporary string is gone; the next call overwrites
    // it. Callers still have to break out of their loop themselves.
    static std::string held;
    held = why;
    state.SkipWithError(held.c_str());
}

// ---- The dispatch progress grid --------------------------------------------------------------

void dispatchGrid(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state) {
        // The window is open (its first grid shows the month's documents to today).
        state.PauseTiming();
        // A new window for each iteration, opened with the timer stopped. The timed part starts
        // with setting the two dates.
        auto* grid = qobject_cast<productiongrids::TfrmQryJDProcess*>(forms::createForm(QStringLiteral("TfrmQryJDProcess")));
        ui::showMdi(grid);
        QApplication::processEvents();
        state.ResumeTiming();
        grid->dtBeginDate->setText(QStringLiteral("2024-03-01"));
        grid->dtEndDate->setText(QStringLiteral("2024-03-31"));
        grid->suiBtQuery->click();
        // Grabbing the area renders it into a pixmap at once, so the painting is finished inside
        // the timed part instead of waiting for the event loop.
        benchmark::DoNotOptimize(a.area.grab());
        state.PauseTiming();
        const int rows = grid->dtsReport->recordCount();
        // Six rows for each of the 5,000 employee blocks and 1,000 line blocks: 6,000 x 6 =
        // 36,000.
        const int expected = (DispatchedLines * Employees + DispatchedLines) * 6;
        if (rows != expected || grid->dtsReport->fieldCount() != 11 + 31 + 1) {
            skip(state, "rows " + std::to_string(rows));
            break;
        }
        a.area.closeAllSubWindows();
        QApplication::processEvents();
        // The next iteration begins by pausing, which needs a running timer, so the timer is
        // started again even though nothing timed follows here.
        state.ResumeTiming();
    }
    state.counters["existing_account"] = a.existed;
}
[[maybe_unused]] const bool dispatchRegistered = bench::firstInProcessAndWarm("BM_DispatchGrid1000Lines5Employees31Days", dispatchGrid);

void plainDispatchSums(benchmark::State& state)
{
    Account& a = Account::instance();
    sqlite3* h = a.account.connection().handle();
    bench::Plain plain{h};
    sqlite3_stmt* s = plain.prepare(
        "SELECT p.AutoOrderNo,x.EmployeeCode,x.EmployeeName,g.GoodsCode,g.GoodsName,CAST(p.PrcessSerial AS TEXT),c.ProcessName,"
        "p.FGoodsQty,x.BeginDate,x.EndDate,IFNULL(x.CheckFlag,0) AS Flag,"
        "sum(x.Q),sum(x.HB),sum(x.HG),sum(x.UN),sum(x.BF) "
        "FROM (SELECT h.AutoOrderNo AS Line,h.CheckFlag,d.EmployeeCode,d.EmployeeName,d.BeginDate,d.EndDate,d.Quantity AS Q,"
        "      NULL AS HB,NULL AS HG,NULL AS UN,NULL AS BF FROM SCProcess h JOIN SCProcessDetail d ON d.OrderNo=h.OrderNo "
        "      UNION ALL SELECT h.AutoOrder,h.CheckFlag,d.EmployeeCode,d.EmployeeName,d.BeginDate,d.EndDate,NULL,"
        "      d.Quantity,d.QualifiedQty,d.UnQualifiedQty,d.ScrapQty FROM SCHB h JOIN SCHBDetail d ON d.OrderNo=h.OrderNo) x "
        "JOIN SCOrderProcess p ON p.AutoOrderNo=x.Line LEFT JOIN JBProcess c ON c.ProcessNo=p.ProcessNo "
        "LEFT JOIN JBGoods g ON g.GoodsNo=p.FGoodsNo "
        "WHERE x.BeginDate>='2024-03-01' AND x.BeginDate<'2024-04-01' "
        "GROUP BY p.AutoOrderNo,x.EmployeeCode,x.EmployeeName,g.GoodsCode,g.GoodsName,p.PrcessSerial,c.ProcessName,p.FGoodsQty,"
        "x.BeginDate,x.EndDate,Flag "
        "ORDER BY p.AutoOrderNo,x.EmployeeCode,g.GoodsCode,x.EmployeeName,g.GoodsName,p.PrcessSerial,c.ProcessName,p.FGoodsQty,"
        "x.BeginDate,x.EndDate,Flag");
    for (auto _ : state) {
        std::vector<QString> keys;
        std::vector<double> sums;
        // Ten texts for each of the expected 10,000 groups, so the vector doesn't grow while rows
        // are read.
        keys.reserve(DispatchedLines * Employees * 2 * 10);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            for (int c = 0; c < 10; ++c)
                keys.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            // Starts at 11 because column 10 is the audit flag, which is not read. A sum that is
            // NULL arrives as 0 here.
            for (int c = 11; c < 16; ++c)
                sums.push_back(sqlite3_column_double(s, c));
        }
        // The loop ends on the first result that is not a row, be it the normal end or an error,
        // and this call tells them apart.
        check(rc, h);
        // Puts the statement back to its start, so that the next iteration can run it again
        // without preparing it.
        sqlite3_reset(s);
        if (keys.size() != std::size_t(DispatchedLines * Employees * 2 * 10)) {
            skip(state, "groups " + std::to_string(keys.size() / 10));
            break;
        }
        benchmark::DoNotOptimize(sums.data());
    }
}
[[maybe_unused]] const bool plainDispatchRegistered =
    bench::firstInProcessAndWarm("BM_PlainSqliteGroupedDispatchSums", plainDispatchSums);

// ---- The process progress pivot ------------------------------------------------------------------

void processPivot(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state) {
        // Creating and showing the window is timed here, unlike in the dispatch grid. No query
        // button is pressed: the window fills its grid on opening, which the row check below
        // confirms.
        auto* pivot = qobject_cast<productiongrids::TfrmQryProOPDetail*>(forms::createForm(QStringLiteral("TfrmQryProOPDetail")));
        ui::showMdi(pivot);
        benchmark::DoNotOptimize(a.area.grab());
        state.PauseTiming();
        // A report that was never opened counts as -1 and so fails the check, without its record
        // count being asked for.
        const int rows = pivot->dtsReport->isOpen() ? pivot->dtsReport->recordCount() : -1;
        if (rows != OrderCount || pivot->dtsReport->fieldCount() != 6 + 9 * ProcessCount) {
            skip(state, "rows " + std::to_string(rows));
            break;
        }
        a.area.closeAllSubWindows();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["existing_account"] = a.existed;
}
[[maybe_unused]] const bool pivotRegistered = bench::firstInProcessAndWarm("BM_ProcessPivot100000Steps50Processes", processPivot);

void plainPivot(benchmark::State& state)
{
    Account& a = Account::instance();
    sqlite3* h = a.account.connection().handle();
    // Each pair is the SQL of a measure and the second part of its column head. The last two are
    // differences, with IFNULL so that one missing quantity counts as 0 and doesn't make the whole
    // difference NULL: 100 received less 84 dispatched leaves 16.
    const char* measures[][2] = {{"a.ReciveQty", "接收数量"},
                                 {"a.HasWorkQty", "派工数量"},
                                 {"a.HasMoveQty", "移交数"},
                                 {"a.HBQuantity", "汇报数"},
                                 {"a.QualifiedQty", "合格数"},
                                 {"a.ScrapQty", "报废数"},
                                 {"a.UnQualifiedQty", "不合格数"},
                                 {"IFNULL(a.QualifiedQty,0)-IFNULL(a.HasMoveQty,0)", "待交数"},
                                 {"IFNULL(a.ReciveQty,0)-IFNULL(a.HasWorkQty,0)", "待派数"}};
    QByteArray sql = "SELECT d.GoodsCode,d.GoodsName,a.OrderNo,CASE WHEN IFNULL(e.FinishFlag,0)=1 THEN '已完成' ELSE '未完成' END,"
                     "a.FGoodsQty,a.Quantity";
    // Adds 50 x 9 = 450 columns. Each sums only the rows of its own process, since the others give
    // NULL, which sum ignores. The first head reads 工序01|接收数量.
    for (int p = 1; p <= ProcessCount; ++p)
        for (const auto& m : measures)
            sql += ",sum(CASE WHEN a.ProcessNo='P" + number(p, 2) + "' THEN " + m[0] + " ELSE NULL END) AS \"" + processName(p)
                + "|" + m[1] + "\"";
    // The upper date bound is exclusive, so a value with a time on 31 March would still be in. The
    // grouping brings the 50 routing rows of an order down to one.
    sql += " FROM SCOrderProcess a LEFT JOIN SCOrder b ON a.OrderNo=b.OrderNo LEFT JOIN JBProcess c ON a.ProcessNo=c.ProcessNo"
           " LEFT JOIN JBGoods d ON a.FGoodsNo=d.GoodsNo LEFT JOIN SCOrderDetail e ON a.OrderNo=e.OrderNo AND a.GSerialNo=e.SerialNo"
           " WHERE IFNULL(b.CheckFlag,0)=1 AND b.OrderDate>='2024-03-01' AND b.OrderDate<'2024-04-01'"
           " GROUP BY d.GoodsCode,d.GoodsName,a.OrderNo,IFNULL(e.FinishFlag,0),a.FGoodsQty,a.Quantity ORDER BY a.OrderNo,d.GoodsCode";
    bench::Plain plain{h};
    sqlite3_stmt* s = plain.prepare(sql.constData());
    const int columns = sqlite3_column_count(s);
    for (auto _ : state) {
        std::vector<QString> texts;
        std::vector<double> values;
        int rows = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            ++rows;
            // The first four columns are texts; all from the fifth on, the two quantities and the
            // 450 sums, are read as numbers.
            for (int c = 0; c < 4; ++c)
                texts.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            for (int c = 4; c < columns; ++c)
                values.push_back(sqlite3_column_double(s, c));
        }
        check(rc, h);
        sqlite3_reset(s);
        if (rows != OrderCount) {
            skip(state, "rows " + std::to_string(rows));
            break;
        }
        benchmark::DoNotOptimize(values.data());
    }
}
[[maybe_unused]] const bool plainPivotRegistered = bench::firstInProcessAndWarm("BM_PlainSqliteProcessPivot", plainPivot);

// The plain ways to the same grid in C++: the routing rows of the orders
// read once (…Lines), or their nine sums per order row and process grouped by
// SQLite (…Grouped); the rows summed into their order row and process
// through hash maps, the processes ordered by their first step and each
// row's sums put into its process's group.
void plainPivotInCpp(benchmark::State& state, bool groupedBySqlite)
{
    // Both variants share all the code after the query. When SQLite has grouped already, each
    // order row and process arrives once and the adding below has nothing left to add up.
    Account& a = Account::instance();
    sqlite3* h = a.account.connection().handle();
    bench::Plain plain{h};
    const std::string joins =
        " FROM SCOrderProcess a LEFT JOIN SCOrder b ON a.OrderNo=b.OrderNo LEFT JOIN JBProcess c ON a.ProcessNo=c.ProcessNo"
        " LEFT JOIN JBGoods d ON a.FGoodsNo=d.GoodsNo LEFT JOIN SCOrderDetail e ON a.OrderNo=e.OrderNo AND a.GSerialNo=e.SerialNo"
        " WHERE IFNULL(b.CheckFlag,0)=1 AND b.OrderDate>='2024-03-01' AND b.OrderDate<'2024-04-01'";
    // Both queries must keep the same column positions for the one reading loop: 0 to 5 the order
    // row, 6 to 8 the process number, name and step, 9 to 17 the nine measures.
    const std::string sql = groupedBySqlite
        ? "SELECT d.GoodsCode,d.GoodsName,a.OrderNo,IFNULL(e.FinishFlag,0),a.FGoodsQty,a.Quantity,a.ProcessNo,max(c.ProcessName),"
          "min(a.PrcessSerial),sum(a.ReciveQty),sum(a.HasWorkQty),sum(a.HasMoveQty),sum(a.HBQuantity),sum(a.QualifiedQty),"
          "sum(a.ScrapQty),sum(a.UnQualifiedQty),sum(IFNULL(a.QualifiedQty,0)-IFNULL(a.HasMoveQty,0)),"
          "sum(IFNULL(a.ReciveQty,0)-IFNULL(a.HasWorkQty,0))"
            + joins + " GROUP BY d.GoodsCode,d.GoodsName,a.OrderNo,IFNULL(e.FinishFlag,0),a.FGoodsQty,a.Quantity,a.ProcessNo"
        : "SELECT d.GoodsCode,d.GoodsName,a.OrderNo,IFNULL(e.FinishFlag,0),a.FGoodsQty,a.Quantity,a.ProcessNo,c.ProcessName,"
          "a.PrcessSerial,a.ReciveQty,a.HasWorkQty,a.HasMoveQty,a.HBQuantity,a.QualifiedQty,a.ScrapQty,a.UnQualifiedQty,"
          "IFNULL(a.QualifiedQty,0)-IFNULL(a.HasMoveQty,0),IFNULL(a.ReciveQty,0)-IFNULL(a.HasWorkQty,0)"
            + joins;
    sqlite3_stmt* s = plain.prepare(sql.c_str());
    constexpr int Measures = 9;
    // Marks a cell without a value, to keep it apart from a true 0. NaN never equals itself, so it
    // has to be tested with isnan.
    constexpr double None = std::numeric_limits<double>::quiet_NaN();
    struct Process {
        QString name;
        double firstStep;
    };
    // The sums are laid out by the order in which processes were first met, not by their final
    // order. Process index 2 occupies places 18 to 26.
    struct OrderRow {
        QString goodsCode, goodsName, orderNo;
        int finished;
        double planned, executed;
        std::vector<double> sums;   // nine a process, NaN for none
    };
    const auto text = [s](int c) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))); };
    // Takes the UTF-8 bytes as they are for the hash keys, without the conversion to UTF-16 that a
    // QString would need on every row.
    const auto bytes = [s](int c) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), std::size_t(sqlite3_column_bytes(s, c)));
    };
    // Hides the key-padding function of the same name for the rest of this function. NULL becomes
    // None, where sqlite3_column_double alone would give 0.
    const auto number = [s](int c) { return sqlite3_column_type(s, c) == SQLITE_NULL ? None : sqlite3_column_double(s, c); };
    for (auto _ : state) {
        std::vector<Process> processes;
        std::unordered_map<std::string, int> processOf;
        std::vector<OrderRow> orders;
        std::unordered_map<std::string, int> orderOf;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const double planned = number(4), executed = number(5);
            const int finished = sqlite3_column_int(s, 3);
            // The parts are joined with a separator character, so that different splits of the
            // same letters, such as AB and C against A and BC, can't give the same key.
            std::string key = bytes(2) + '\x1f' + bytes(0) + '\x1f' + bytes(1) + '\x1f' + std::to_string(finished) + '\x1f'
                + std::to_string(planned) + '\x1f' + std::to_string(executed);
            // The value offered is the index the new row will get. For a known key the map stays
            // as it is and returns the index stored earlier, so one lookup serves both cases.
            auto [order, newOrder] = orderOf.try_emplace(std::move(key), int(orders.size()));
            if (newOrder)
                orders.push_back({text(0), text(1), text(2), finished, planned, executed, {}});
            auto [process, newProcess] = processOf.try_emplace(bytes(6), int(processes.size()));
            const double step = number(8);
            // Keeps the smallest step number seen for the process, which later decides its place
            // among the column groups.
            if (newProcess)
                processes.push_back({text(7), step});
            else if (step < processes[std::size_t(process->second)].firstStep)
                processes[std::size_t(process->second)].firstStep = step;
            // Taken only after the possible push_back above, which may move the rows in memory and
            // would leave an earlier reference dangling.
            std::vector<double>& sums = orders[std::size_t(order->second)].sums;
            const std::size_t at = std::size_t(process->second) * Measures;
            // Grows only as far as the process at hand. Groups skipped on the way are filled with
            // None, so a row that lacks a process shows no value for it.
            if (sums.size() < at + Measures)
                sums.resize(at + Measures, None);
            for (int m = 0; m < Measures; ++m) {
                const double v = number(9 + m);
                // The first value replaces None, since adding to NaN would stay NaN; later ones
                // are added. A measure with only NULLs stays None, the way SQL's sum gives NULL.
                if (!std::isnan(v))
                    sums[at + std::size_t(m)] = std::isnan(sums[at + std::size_t(m)]) ? v : sums[at + std::size_t(m)] + v;
            }
        }
        check(rc, h);
        sqlite3_reset(s);
        std::vector<int> processOrder(processes.size());
        for (std::size_t i = 0; i < processOrder.size(); ++i)
            processOrder[i] = int(i);
        // Only the indexes are sorted. The processes stay where they are, because the sums of each
        // row are addressed by their original index.
        std::sort(processOrder.begin(), processOrder.end(), [&](int x, int y) {
            return processes[std::size_t(x)].firstStep < processes[std::size_t(y)].firstStep;
        });
        // Pointers are sorted instead of the rows with their vectors. They stay valid because
        // orders is not changed after this point.
        std::vector<const OrderRow*> rows;
        for (const OrderRow& o : orders)
            rows.push_back(&o);
        std::sort(rows.begin(), rows.end(), [](const OrderRow* x, const OrderRow* y) {
            return x->orderNo != y->orderNo ? x->orderNo < y->orderNo : x->goodsCode < y->goodsCode;
        });
        // The grid: the fixed figures and a group of nine per process, NaN for none.
        const std::size_t width = 2 + Measures * processes.size();
        std::vector<double> grid(rows.size() * width, None);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            double* row = grid.data() + r * width;
            row[0] = rows[r]->planned;
            row[1] = rows[r]->executed;
            // k is the place of the group in the grid and processOrder[k] the place of its sums in
            // the row, so this copy is where the columns get their final order.
            for (std::size_t k = 0; k < processOrder.size(); ++k) {
                const std::size_t at = std::size_t(processOrder[k]) * Measures;
                // A row's sums may end before this process if the row never had it; its cells then
                // keep the None the grid was filled with.
                if (at < rows[r]->sums.size())
                    std::copy(rows[r]->sums.begin() + std::ptrdiff_t(at), rows[r]->sums.begin() + std::ptrdiff_t(at + Measures),
                              row + 2 + Measures * k);
            }
        }
        if (orders.size() != std::size_t(OrderCount) || processes.size() != std::size_t(ProcessCount)) {
            skip(state, "rows " + std::to_string(orders.size()));
            break;
        }
        benchmark::DoNotOptimize(grid.data());
    }
}
[[maybe_unused]] const bool plainLinesPivotRegistered = bench::firstInProcessAndWarm(
    "BM_PlainSqliteLinesPivotInCpp", [](benchmark::State& state) { plainPivotInCpp(state, false); });
[[maybe_unused]] const bool plainGroupedPivotRegistered = bench::firstInProcessAndWarm(
    "BM_PlainSqliteGroupedPivotInCpp", [](benchmark::State& state) { plainPivotInCpp(state, true); });

// ---- The explosion -----------------------------------------------------------------------------

void explosionRows(benchmark::State& state)
{
    Account& a = Account::instance();
    db::Connection& c = a.account.connection();
    // The query text is looked up once, outside the loop, so its reading is not part of the
    // measured time.
    const QString sql = common::GetModuleSql(c, QStringLiteral("SQLQryBOMZExpend")).value_or(QString());
    for (auto _ : state) {
        // The walk has to come first: it prepares the explosion for this goods, and the template's
        // query then reads the rows.
        productiongrids::FillBomExpend(c, QStringLiteral("N000001"), false);
        db::DataSet rows(&c);
        rows.setFetchOnDemand(false);
        rows.setCommandText(sql);
        rows.parameters().set(QStringLiteral("GoodsNo"), QStringLiteral("N000001"));
        rows.open();
        if (rows.recordCount() != BomNodes - 1) {
            skip(state, "rows " + std::to_string(rows.recordCount()));
            break;
        }
    }
    state.counters["existing_account"] = a.existed;
}
[[maybe_unused]] const bool explosionRowsRegistered = bench::firstInProcessAndWarm("BM_BomExpend10155RowsRows", explosionRows);

void explosionWindow(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state) {
        auto* report = qobject_cast<productiongrids::TfrmQryMateriel*>(forms::createForm(QStringLiteral("TfrmQryMateriel")));
        ui::showMdi(report);
        report->suiEdtGoodsCode->setText(QStringLiteral("N000001"));
        report->suiBtQuery->click();
        benchmark::DoNotOptimize(a.area.grab());
        state.PauseTiming();
        int nodes = 0;
        // The iterator visits the nodes of all levels, not just the top ones, so the count can be
        // held against the whole structure.
        for (QTreeWidgetItemIterator it(report->suitreeBase); *it; ++it)
            ++nodes;
        // The grid and the tree are filled separately, so both are checked. Each has 10,155
        // entries, without the top goods.
        if (report->dtsReport->recordCount() != BomNodes - 1 || nodes != BomNodes - 1) {
            skip(state, "nodes " + std::to_string(nodes));
            break;
        }
        a.area.closeAllSubWindows();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["existing_account"] = a.existed;
}
[[maybe_unused]] const bool explosionWindowRegistered = bench::firstInProcessAndWarm("BM_BomExpend10155RowsWindow", explosionWindow);

void plainExplosion(benchmark::State& state)
{
    Account& a = Account::instance();
    sqlite3* h = a.account.connection().handle();
    bench::Plain plain{h};
    sqlite3_stmt* s = plain.prepare(
        "WITH RECURSIVE t(L,GoodsNo,LinkNo,OrderNo,CVersionNo,Quantity,LoseRate,SortKey,GoodsPath,Closed) AS ("
        " SELECT 1,a.GoodsNo,a.FGoodsNo,a.OrderNo,IFNULL(a.CVersionNo,''),a.Quantity,a.LoseRate,"
        " substr('000000000000000000000000000000'||a.OrderNo,-30)||substr('0000000000'||a.SerialNo,-10),"
        " '|'||?1||'|'||a.GoodsNo||'|',instr('|'||?1||'|','|'||a.GoodsNo||'|')>0"
        " FROM JBBOMGoods a WHERE a.FGoodsNo=?1"
        " UNION ALL"
        " SELECT t.L+1,a.GoodsNo,a.FGoodsNo,a.OrderNo,IFNULL(a.CVersionNo,''),a.Quantity,a.LoseRate,"
        " t.SortKey||substr('000000000000000000000000000000'||a.OrderNo,-30)||substr('0000000000'||a.SerialNo,-10),"
        " t.GoodsPath||a.GoodsNo||'|',instr(t.GoodsPath,'|'||a.GoodsNo||'|')>0"
        " FROM t JOIN JBBOMGoods a ON a.FGoodsNo=t.GoodsNo WHERE t.Closed=0)"
        " SELECT t.GoodsNo,t.L,g.GoodsCode,g.GoodsName,g.Model,g.BaseUnit,t.Quantity,t.LoseRate,f.GoodsCode,f.GoodsName,"
        " t.OrderNo,t.CVersionNo FROM t LEFT JOIN JBGoods g ON g.GoodsNo=t.GoodsNo LEFT JOIN JBGoods f ON f.GoodsNo=t.LinkNo"
        " ORDER BY t.SortKey");
    for (auto _ : state) {
        // SQLITE_STATIC lets SQLite use the literal without copying it, which is right because it
        // exists for the whole run.
        sqlite3_bind_text(s, 1, "N000001", -1, SQLITE_STATIC);
        std::vector<QString> names;
        qint64 levels = 0;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            // Column 1 is the level and column 3 the goods name. For this structure the levels add
            // up to 5 + 50 + 375 + 2,500 + 46,875 = 49,805.
            levels += sqlite3_column_int(s, 1);
            names.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3))));
        }
        check(rc, h);
        sqlite3_reset(s);
        if (names.size() != std::size_t(BomNodes - 1)) {
            skip(state, "rows " + std::to_string(names.size()));
            break;
        }
        benchmark::DoNotOptimize(levels);
    }
}
[[maybe_unused]] const bool plainExplosionRegistered =
    bench::firstInProcessAndWarm("BM_PlainSqliteRecursiveBomExpend", plainExplosion);

} // namespace

int main(int argc, char** argv)
{
    // The release closes the windows and detaches the area through the account's destructor, so
    // the runner gets it as a callback to run at the end of its work.
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
