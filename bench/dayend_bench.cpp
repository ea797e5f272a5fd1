// The retail day-end over 100,000 open till lines of one day (10 stores, 20
// shop assistants, 2,000 goods, 20,000 till sales, one in ten lines a
// return, one goods in ten kept in lots): the grouping into sales orders
// and returns, their lines with the names of their goods, store, assistant
// and client, a stock-out per document with its lines and each line's stock
// and lot stock (a goods kept in lots sold from its oldest lot holding
// stock, taken back into its newest; its stock-out lines naming the lots
// they moved on), a receipt, the retail account and the closing of the
// sales. The plain side does the same grouping and
// write-offs in C++, the numbering, naming, inserts and stock updates with
// statements prepared once on a connection of its own to the account's
// file, the till sales marked and the orders' numbers each committed before
// the one transaction of the rest. The check of the same till data is
// measured on its own. Between iterations
// the documents are deleted and the stock and sales restored (not timed).

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "common/ProcessValues.h"
#include "platform/db/Connection.h"
#include "retail/dayend/DayEnd.h"
#include "support/AccountFixture.h"

#include <benchmark/benchmark.h>
#include <QDate>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <sqlite3.h>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

using bench::check;

constexpr int Stores = 10;
constexpr int Assistants = 20;
constexpr int GoodsCount = 2000;
constexpr int Sales = 20000;
constexpr int LinesPerSale = 5;

// A goods' cost price, which its till lines carry (the goods' cost when it
// was sold: the day-end moves no cost).
double costPrice(int goods)
{
    return 4 + (goods % 7) * 0.75;
}

struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;

    bool existed = false;

    Account()
    {
        common::AllowNegativeStock = false;
        existed = bench::keptDatabase(account.connection(), QStringLiteral("dayend-100k-5"), [this] { fill(); },
                                      bench::KeptAccount::Copied);
    }

    // Written once, by the first process; every process then starts from a copy of it.
    void fill()
    {
        sqlite3* h = account.connection().handle();
        const auto exec = [h](const char* sql) { check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h); };
        exec("BEGIN");
        bench::Plain p{h};
        sqlite3_stmt* store = p.prepare("INSERT INTO JBStore(StoreNo,StoreCode,StoreName) VALUES(?1,?1,?1)");
        sqlite3_stmt* employee = p.prepare("INSERT INTO JBEmployee(EmployeeNo,EmployeeCode,EmployeeName) VALUES(?1,?1,?1)");
        // one goods in ten kept in lots
        sqlite3_stmt* goods = p.prepare("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,CostPrice,IsLotLotNo) "
                                        "VALUES(?1,?1,?1,'M',?2,?4,?3)");
        sqlite3_stmt* stock = p.prepare("INSERT INTO CKCurrStore(GoodsNo,StoreNo,Quantity) VALUES(?1,?2,100000)");
        // Each goods' default lot as the account keeps it: its in-date stored
        // as the database layer stores that day, at the goods' cost price.
        sqlite3_stmt* lot = p.prepare("INSERT INTO CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity,CostPrice) "
                                      "VALUES(?1,?2,'无','1999-01-01',0,100000,?3)");
        // and a goods kept in lots a later lot, empty, which takes its returns back
        sqlite3_stmt* laterLot = p.prepare("INSERT INTO CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity,CostPrice) "
                                           "VALUES(?1,?2,'L1','2024-01-01',0,0,?3)");
        sqlite3_stmt* sale = p.prepare("INSERT INTO QTSaleORder(OrderNo,OrderDate,StoreNo,EmployeeNo,AdjustAmount,TotalFlag) "
                                       "VALUES(?1,'2024-03-05 10:00:00',?2,?3,0.1,0)");
        // each goods at a cost price of its own, which its lines carry
        sqlite3_stmt* line = p.prepare("INSERT INTO QTSaleORderDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Discount,Amount,CKPrice,CKAmount) "
                                       "VALUES(?1,?2,?3,?4,?5,100,?4*?5,?6,?4*?6)");
        const auto text = [](sqlite3_stmt* s, int i, const QByteArray& v) { sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT); };
        const auto key = [](char kind, int n) { return QByteArray(1, kind) + QByteArray::number(n).rightJustified(4, '0'); };
        for (int s = 0; s < Stores; ++s) {
            text(store, 1, key('S', s));
            bench::stepDone(store, h);
        }
        for (int e = 0; e < Assistants; ++e) {
            text(employee, 1, key('E', e));
            bench::stepDone(employee, h);
        }
        for (int g = 0; g < GoodsCount; ++g) {
            const bool inLots = g % 10 == 3;
            text(goods, 1, key('G', g));
            text(goods, 2, g % 2 ? QByteArray("个") : QByteArray("箱"));
            sqlite3_bind_int(goods, 3, inLots ? 1 : 0);
            sqlite3_bind_double(goods, 4, costPrice(g));
            bench::stepDone(goods, h);
            for (int s = 0; s < Stores; ++s) {
                for (sqlite3_stmt* st : {stock, lot, laterLot}) {
                    if (st == laterLot && !inLots)
                        continue;
                    text(st, 1, key('G', g));
                    text(st, 2, key('S', s));
                    if (st != stock)
                        sqlite3_bind_double(st, 3, costPrice(g));
                    bench::stepDone(st, h);
                }
            }
        }
        for (int n = 0; n < Sales; ++n) {
            const QByteArray no = "T" + QByteArray::number(n).rightJustified(6, '0');
            text(sale, 1, no);
            text(sale, 2, key('S', n % Stores));
            text(sale, 3, key('E', (n / Stores) % Assistants));
            bench::stepDone(sale, h);
            for (int k = 0; k < LinesPerSale; ++k) {
                const int g = (n * 7 + k * 389) % GoodsCount;
                text(line, 1, no);
                sqlite3_bind_int(line, 2, k + 1);
                text(line, 3, key('G', g));
                sqlite3_bind_int(line, 4, (n + k) % 10 == 0 ? -1 : 1);
                sqlite3_bind_double(line, 5, 10 + g % 5);
                sqlite3_bind_double(line, 6, costPrice(g));
                bench::stepDone(line, h);
            }
        }
        exec("COMMIT");
    }

    // The values of a one-row query.
    std::vector<double> values(const char* sql)
    {
        sqlite3* h = account.connection().handle();
        sqlite3_stmt* s = nullptr;
        check(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), h);
        check(sqlite3_step(s), h);
        std::vector<double> row;
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            row.push_back(sqlite3_column_double(s, i));
        sqlite3_finalize(s);
        return row;
    }
    // The figures a day-end leaves, both sides alike, in the order of
    // FigureNames: the retail account, the book stock and the lot stock in
    // all, the lot rows, the sales orders and returns with their lines,
    // quantities and amounts, the stock-outs with their lines and their links
    // to the documents, the receipts with their links to the stock-outs, the
    // till sales closed, and the lot rows whose stock is not what the
    // stock-out lines naming them moved.
    static constexpr const char* FigureNames[] = {
        "retail account", "book stock", "lot stock", "lot rows", "sales orders", "sales returns", "sales order lines",
        "sales return lines", "quantity sold", "quantity returned", "amount sold", "amount returned", "stock-outs",
        "stock-out lines", "quantity out and back", "stock-outs of the documents", "receipts", "receipt lines",
        "receipts of the stock-outs", "till sales closed", "lot rows off what the stock-out lines moved on them",
        "cost of the order and return lines", "their quantities at their cost prices", "cost of the orders and returns",
        "cost of the stock-out lines", "the stock-out lines' quantities at their cost prices", "amount of the stock-out lines",
        "cost of the stock-outs", "amount of the stock-outs", "stock-outs whose cost or amount is not their lines'"};
    std::vector<double> figures()
    {
        return values("SELECT (SELECT IFNULL(SUM(Amount),0) FROM JBAccountDetail WHERE AccSubjectNo='003'),"
                      "(SELECT SUM(Quantity) FROM CKCurrStore),(SELECT SUM(Quantity) FROM CKCurrStoreDetail),"
                      "(SELECT COUNT(*) FROM CKCurrStoreDetail),"
                      "(SELECT COUNT(*) FROM XSOrder),(SELECT COUNT(*) FROM XSReOrder),"
                      "(SELECT COUNT(*) FROM XSOrderDetail),(SELECT COUNT(*) FROM XSReOrderDetail),"
                      "(SELECT IFNULL(SUM(Quantity),0) FROM XSOrderDetail),(SELECT IFNULL(SUM(Quantity),0) FROM XSReOrderDetail),"
                      "(SELECT IFNULL(SUM(Amount),0) FROM XSOrderDetail),(SELECT IFNULL(SUM(Amount),0) FROM XSReOrderDetail),"
                      "(SELECT COUNT(*) FROM CKXSCheck),(SELECT COUNT(*) FROM CKXSCheckDetail),"
                      "(SELECT IFNULL(SUM(ABS(Quantity)),0) FROM CKXSCheckDetail),"
                      "(SELECT COUNT(*) FROM CKXSCheck WHERE BillOrderNo IN (SELECT OrderNo FROM XSOrder UNION ALL "
                      "SELECT OrderNo FROM XSReOrder)),"
                      "(SELECT COUNT(*) FROM XSReceive),(SELECT COUNT(*) FROM XSReceiveDetail),"
                      "(SELECT COUNT(*) FROM XSReceiveDetail WHERE PayOrderNo IN (SELECT OrderNo FROM CKXSCheck)),"
                      "(SELECT COUNT(*) FROM QTSaleORder WHERE TotalFlag=1),"
                      // each lot row against its stock before the run (restore()) and the quantities of the
                      // stock-out lines naming its lot and in-date (none: the row of no lot)
                      "(WITH m AS (SELECT l.GoodsNo,h.StoreNo,IFNULL(l.LotNo,'无') AS LotNo,"
                      "substr(IFNULL(l.InDate,'1999-01-01'),1,10) AS Day,"
                      "SUM(CASE WHEN h.InOutTypeNo=2 THEN l.Quantity ELSE -l.Quantity END) AS Moved "
                      "FROM CKXSCheckDetail l JOIN CKXSCheck h ON h.OrderNo=l.OrderNo GROUP BY 1,2,3,4) "
                      "SELECT COUNT(*) FROM CKCurrStoreDetail d LEFT JOIN m ON m.GoodsNo=d.GoodsNo AND m.StoreNo=d.StoreNo "
                      "AND m.LotNo=d.LotNo AND m.Day=substr(d.InDate,1,10) "
                      "WHERE ABS(d.Quantity-CASE WHEN d.LotNo='无' THEN 100000 ELSE 0 END-IFNULL(m.Moved,0))>1e-6),"
                      // the goods' cost: of the lines, at their cost prices, and the documents' totals
                      "(SELECT IFNULL(SUM(CKAmount),0) FROM XSOrderDetail)+(SELECT IFNULL(SUM(CKAmount),0) FROM XSReOrderDetail),"
                      "(SELECT IFNULL(SUM(CKPrice*Quantity),0) FROM XSOrderDetail)+"
                      "(SELECT IFNULL(SUM(CKPrice*Quantity),0) FROM XSReOrderDetail),"
                      "(SELECT IFNULL(SUM(CKAmount),0) FROM XSOrder)+(SELECT IFNULL(SUM(CKAmount),0) FROM XSReOrder),"
                      "(SELECT IFNULL(SUM(CKAmount),0) FROM CKXSCheckDetail),(SELECT IFNULL(SUM(CKPrice*Quantity),0) FROM CKXSCheckDetail),"
                      "(SELECT IFNULL(SUM(Amount),0) FROM CKXSCheckDetail),"
                      "(SELECT IFNULL(SUM(CKAmount),0) FROM CKXSCheck),(SELECT IFNULL(SUM(Amount),0) FROM CKXSCheck),"
                      "(SELECT COUNT(*) FROM CKXSCheck h WHERE "
                      "ABS(IFNULL(h.CKAmount,0)-(SELECT IFNULL(SUM(CKAmount),0) FROM CKXSCheckDetail d WHERE d.OrderNo=h.OrderNo))>0.005 "
                      "OR ABS(IFNULL(h.Amount,0)-(SELECT IFNULL(SUM(Amount),0) FROM CKXSCheckDetail d WHERE d.OrderNo=h.OrderNo))>0.005)");
    }
    // What the open till data says they must be: the till's amounts less
    // its write-offs in the account, its quantities out of the stock and
    // the default lots, no lot row added; a sales order per day, store and
    // assistant with a sale, a return per one with a return, a line per
    // goods and price in each, a stock-out and a receipt per document,
    // every till sale closed.
    std::vector<double> expected()
    {
        return values("WITH t AS (SELECT substr(b.OrderDate,1,10) AS Day,b.StoreNo,b.EmployeeNo,a.GoodsNo,a.Price,a.Discount,"
                      "a.CKPrice,a.Quantity<0 AS Back,a.Quantity,a.Amount FROM QTSaleORderDetail a "
                      "JOIN QTSaleORder b ON a.OrderNo=b.OrderNo WHERE IFNULL(b.TotalFlag,0)=0),"
                      "d AS (SELECT DISTINCT Day,StoreNo,EmployeeNo,Back FROM t),"
                      "l AS (SELECT DISTINCT Day,StoreNo,EmployeeNo,GoodsNo,Price,Discount,CKPrice,Back FROM t) "
                      "SELECT (SELECT SUM(Amount) FROM t)-(SELECT SUM(AdjustAmount) FROM QTSaleORder),"
                      "(SELECT SUM(Quantity) FROM CKCurrStore)-(SELECT SUM(Quantity) FROM t),"
                      "(SELECT SUM(Quantity) FROM CKCurrStoreDetail)-(SELECT SUM(Quantity) FROM t),"
                      "(SELECT COUNT(*) FROM CKCurrStoreDetail),"
                      "(SELECT COUNT(*) FROM d WHERE NOT Back),(SELECT COUNT(*) FROM d WHERE Back),"
                      "(SELECT COUNT(*) FROM l WHERE NOT Back),(SELECT COUNT(*) FROM l WHERE Back),"
                      "(SELECT SUM(Quantity) FROM t WHERE NOT Back),(SELECT -SUM(Quantity) FROM t WHERE Back),"
                      "(SELECT SUM(Amount) FROM t WHERE NOT Back),(SELECT -SUM(Amount) FROM t WHERE Back),"
                      "(SELECT COUNT(*) FROM d),(SELECT COUNT(*) FROM l),(SELECT SUM(ABS(Quantity)) FROM t),"
                      "(SELECT COUNT(*) FROM d),(SELECT COUNT(*) FROM d),(SELECT COUNT(*) FROM d),(SELECT COUNT(*) FROM d),"
                      "(SELECT COUNT(*) FROM QTSaleORder),0,"
                      // every line's cost its quantity at its goods' cost price, worked out here
                      "(SELECT SUM(ABS(Quantity)*CKPrice) FROM t),(SELECT SUM(ABS(Quantity)*CKPrice) FROM t),"
                      "(SELECT SUM(ABS(Quantity)*CKPrice) FROM t),(SELECT SUM(ABS(Quantity)*CKPrice) FROM t),"
                      "(SELECT SUM(ABS(Quantity)*CKPrice) FROM t),(SELECT SUM(ABS(Amount)) FROM t),"
                      "(SELECT SUM(ABS(Quantity)*CKPrice) FROM t),(SELECT SUM(ABS(Amount)) FROM t),0");
    }
    // The first figure that differs from the wanted one, as a message (null
    // when all are as wanted).
    const char* wrongFigure(const std::vector<double>& want)
    {
        static std::string message;
        const std::vector<double> got = figures();
        for (std::size_t i = 0; i < want.size(); ++i)
            if (got.size() != want.size() || !(std::abs(got[i] - want[i]) <= std::max(1e-6, 1e-11 * std::abs(want[i])))) {
                message = std::string(FigureNames[i]) + ": " + std::to_string(got[i]) + ", wanted " + std::to_string(want[i]);
                return message.c_str();
            }
        return nullptr;
    }

    // Deletes what a run made and opens the sales and the stock again,
    // through the handle of the side that ran (its cache stays its own).
    void restore(sqlite3* h)
    {
        check(sqlite3_exec(h,
                           "BEGIN;"
                           "DELETE FROM XSOrderDetail; DELETE FROM XSOrder; DELETE FROM XSReOrderDetail; DELETE FROM XSReOrder;"
                           "DELETE FROM CKXSCheckDetail; DELETE FROM CKXSCheck; DELETE FROM XSReceiveDetail; DELETE FROM XSReceive;"
                           "UPDATE CKCurrStore SET Quantity=100000;"
                           "UPDATE CKCurrStoreDetail SET Quantity=CASE WHEN LotNo='无' THEN 100000 ELSE 0 END;"
                           "UPDATE JBAccountDetail SET Amount=0; UPDATE QTSaleORder SET TotalFlag=0,Memo=NULL;"
                           "COMMIT",
                           nullptr, nullptr, nullptr),
              h);
    }
};

void dayEnd(benchmark::State& state)
{
    Account& a = Account::instance();
    const std::vector<double> want = a.expected();
    for (auto _ : state) {
        const dayend::DayEndOutcome outcome = dayend::RunDayEnd(a.account.connection());
        state.PauseTiming();
        // a failed check leaves the loop: the timing may not resume after it
        if (outcome.salesOrders != int(want[4]) || outcome.salesReturns != int(want[5])) {
            state.SkipWithError("the day-end reported other documents than the till says");
            break;
        }
        if (const char* wrong = a.wrongFigure(want)) {
            state.SkipWithError(wrong);
            break;
        }
        a.restore(a.account.connection().handle());
        state.ResumeTiming();
    }
}
[[maybe_unused]] const bool dayEndRegistered = bench::firstInProcessAndWarm("BM_DayEnd100000TillLines", dayEnd);

void check100000(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state)
        benchmark::DoNotOptimize(dayend::CheckTillData(a.account.connection()).findings.size());
}
[[maybe_unused]] const bool checkRegistered = bench::firstInProcessAndWarm("BM_CheckOf100000TillLines", check100000);

// The same day-end by hand: the open sales marked, their lines read once and
// summed per direction, day, store, assistant, goods, price, discount and
// cost price in a hash map, the groups sorted into documents; the marked
// sales' write-offs summed per day, store and assistant (on the group's
// order, or on its return where it has none: the receipts and the account
// take the amounts less them), the orders' numbers drawn and committed,
// then in one
// transaction each group's document and lines inserted with the names of
// their client, store, assistant and goods, a stock-out per document with
// its lines, each line's stock and lot stock moved (a goods kept in lots
// drawn from its lots oldest first, taken back into its newest), a receipt,
// the account, the sales closed. Each number is drawn as the day-end draws
// it: the type's JBBill row moved on by the day's serial and read back.
void plainDayEnd(benchmark::State& state)
{
    Account& a = Account::instance();
    // a connection of its own to the account's file, as a plain program has
    const bench::PlainSqlite own(a.account.connection().handle());
    sqlite3* h = own.handle();
    const auto exec = [h](const char* sql) { check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h); };
    const std::vector<double> want = a.expected();
    // prepared once, as a program that runs the day-end every day keeps them
    bench::Plain p{h};
    sqlite3_stmt* writeOffs = p.prepare("SELECT substr(OrderDate,1,10),StoreNo,IFNULL(EmployeeNo,''),IFNULL(AdjustAmount,0) "
                                        "FROM QTSaleORder WHERE IFNULL(TotalFlag,0)=0 AND Memo='1'");
    sqlite3_stmt* take = p.prepare(
        "UPDATE JBBill SET BillLine=CASE WHEN BillDate>=?1 THEN IFNULL(BillLine,0)+1 ELSE 1 END, "
        "BillDate=CASE WHEN BillDate>=?1 THEN BillDate ELSE ?1 END WHERE BillName=?2 RETURNING PreNo,BillLine,BillDate");
    sqlite3_stmt* tillLines = p.prepare(
        "SELECT substr(b.OrderDate,1,10),b.StoreNo,IFNULL(b.EmployeeNo,''),a.GoodsNo,a.Price,a.Discount,a.CKPrice,a.Quantity,"
        "a.Amount,a.CKAmount FROM QTSaleORderDetail a JOIN QTSaleORder b ON a.OrderNo=b.OrderNo "
        "WHERE IFNULL(b.TotalFlag,0)=0 AND b.Memo='1'");
    // the names the documents carry: of the goods sold, the stores, the assistants, the retail client
    sqlite3_stmt* goodsNames = p.prepare(
        "SELECT GoodsNo,GoodsCode,GoodsName,Model,BaseUnit,IFNULL(IsLotLotNo,0) FROM JBGoods WHERE GoodsNo IN "
        "(SELECT a.GoodsNo FROM QTSaleORderDetail a JOIN QTSaleORder b ON a.OrderNo=b.OrderNo WHERE IFNULL(b.TotalFlag,0)=0 AND b.Memo='1')");
    sqlite3_stmt* storeNames = p.prepare("SELECT StoreNo,StoreName FROM JBStore");
    sqlite3_stmt* employeeNames = p.prepare("SELECT EmployeeNo,EmployeeName FROM JBEmployee");
    sqlite3_stmt* clientName = p.prepare("SELECT ClientName FROM JBClient WHERE ClientNo='0'");
    const char* head = "(OrderNo,OrderDate,ClientNo,StoreNo,EmployeeNo,CheckFlag,Amount,ClientName,StoreName,EmployeeName,CKAmount) "
                       "VALUES(?1,?2,'0',?3,?4,1,?5,?6,?7,?8,?10)";
    const char* lineColumns = "(OrderNo,SerialNo,GoodsNo,Price,Quantity,Amount,CKAmount,GoodsCode,GoodsName,Model,BaseUnit,Unit,"
                              "UnitQuantity,UnitPrice,CKPrice) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?11,?5,?4,?17)";
    sqlite3_stmt* order = p.prepare((QByteArray("INSERT INTO XSOrder") + head).constData());
    sqlite3_stmt* reOrder = p.prepare((QByteArray("INSERT INTO XSReOrder") + head).constData());
    sqlite3_stmt* orderLine = p.prepare((QByteArray("INSERT INTO XSOrderDetail") + lineColumns).constData());
    sqlite3_stmt* reOrderLine = p.prepare((QByteArray("INSERT INTO XSReOrderDetail") + lineColumns).constData());
    sqlite3_stmt* out = p.prepare("INSERT INTO CKXSCheck(OrderNo,OrderDate,ClientNo,StoreNo,BillOrderNo,CheckFlag,Amount,ClientName,"
                                  "StoreName,EmployeeName,InOutTypeNo,CKAmount) VALUES(?1,?2,'0',?3,?4,1,?5,?6,?7,?8,?9,?10)");
    // a stock-out line names the lot it moved on (a goods kept in lots: a line for each)
    sqlite3_stmt* outLine = p.prepare("INSERT INTO CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,Price,Quantity,Amount,CKAmount,GoodsCode,"
                                      "GoodsName,Model,BaseUnit,Unit,UnitQuantity,UnitPrice,OrderSerialNo,LotNo,InDate,ValiDay,IsLotLotNo,"
                                      "CKPrice) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?11,?5,?4,?12,?13,?14,?15,?16,?17)");
    sqlite3_stmt* stock = p.prepare("UPDATE CKCurrStore SET Quantity=Quantity+?3 WHERE GoodsNo=?1 AND StoreNo=?2 RETURNING Quantity");
    // a goods kept in lots: its lots in the store, oldest first
    sqlite3_stmt* lotsRead = p.prepare("SELECT rowid,Quantity,LotNo,InDate,IFNULL(ValiDay,0) FROM CKCurrStoreDetail "
                                       "WHERE GoodsNo=?1 AND StoreNo=?2 ORDER BY InDate,LotNo");
    // the line's lot found, as the stock book finds it, then moved by its key
    sqlite3_stmt* lotRead = p.prepare("SELECT rowid FROM CKCurrStoreDetail WHERE GoodsNo=?1 AND StoreNo=?2 AND LotNo='无' "
                                      "AND InDate='1999-01-01'");
    sqlite3_stmt* lot = p.prepare("UPDATE CKCurrStoreDetail SET Quantity=Quantity+?2 WHERE rowid=?1");
    sqlite3_stmt* receipt = p.prepare("INSERT INTO XSReceive(OrderNo,OrderDate,ClientNo,CheckFlag,Amount) VALUES(?1,?2,'0',1,?3)");
    sqlite3_stmt* receiptLine = p.prepare("INSERT INTO XSReceiveDetail(OrderNo,SerialNo,PayOrderNo,NowCollated) VALUES(?1,1,?2,?3)");
    sqlite3_stmt* account = p.prepare("UPDATE JBAccountDetail SET Amount=IFNULL(Amount,0)+?1 WHERE AccSubjectNo='003'");
    for (auto _ : state) {
        exec("UPDATE QTSaleORder SET Memo='1' WHERE IFNULL(TotalFlag,0)=0");
        struct Line {
            QByteArray goods;
            double price, ckPrice, quantity, amount, ckAmount;
        };
        struct Document {
            QByteArray date, store, employee;
            bool isReturn;
            std::tuple<int, int, int> seller;   // the numbers of its day, store and assistant
            std::vector<Line> lines;
            double amount = 0, ckAmount = 0;
            double writeOff = 0;
        };
        std::vector<Document> documents;
        // Each text kept once, by its number.
        struct Texts {
            std::unordered_map<std::string, int> numbers;
            std::vector<QByteArray> texts;
            int of(sqlite3_stmt* s, int column)
            {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
                const auto [at, added] = numbers.try_emplace(std::string(t, std::size_t(sqlite3_column_bytes(s, column))),
                                                             int(texts.size()));
                if (added)
                    texts.emplace_back(t, sqlite3_column_bytes(s, column));
                return at->second;
            }
            // each number's place among the texts in order
            std::vector<int> ranks() const
            {
                std::vector<int> order(texts.size()), rank(texts.size());
                for (std::size_t i = 0; i < order.size(); ++i)
                    order[i] = int(i);
                std::sort(order.begin(), order.end(), [&](int x, int y) { return texts[std::size_t(x)] < texts[std::size_t(y)]; });
                for (std::size_t i = 0; i < order.size(); ++i)
                    rank[std::size_t(order[i])] = int(i);
                return rank;
            }
        } dates, stores, employees, goodsNos;
        struct Key {
            bool isReturn;
            int date, store, employee, goods;
            double price, discount, ckPrice;
            bool operator==(const Key&) const = default;
        };
        struct KeyHash {
            std::size_t operator()(const Key& k) const
            {
                std::size_t v = std::size_t(k.isReturn);
                for (const std::size_t part : {std::size_t(k.date), std::size_t(k.store), std::size_t(k.employee), std::size_t(k.goods),
                                               std::hash<double>()(k.price), std::hash<double>()(k.discount),
                                               std::hash<double>()(k.ckPrice)})
                    v ^= part + 0x9e3779b97f4a7c15ULL + (v << 6) + (v >> 2);
                return v;
            }
        };
        struct Group {
            Key key;
            double quantity = 0, amount = 0, ckAmount = 0;
        };
        const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toLatin1();
        const auto number = [&](const char* bill) {
            sqlite3_bind_text(take, 1, today.constData(), int(today.size()), SQLITE_STATIC);
            sqlite3_bind_text(take, 2, bill, -1, SQLITE_STATIC);
            check(sqlite3_step(take), h);
            const QByteArray taken = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(take, 0)))
                                     + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(take, 2))).left(10).replace("-", "")
                                     + '-' + QByteArray::number(sqlite3_column_int64(take, 1)).rightJustified(4, '0');
            sqlite3_reset(take);
            return taken;
        };
        const auto column = [](sqlite3_stmt* s, int i) { return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, i))); };
        // the till lines summed per group, returns taken back
        std::vector<Group> groups;
        std::unordered_map<Key, std::size_t, KeyHash> groupOf;
        int rc;
        while ((rc = sqlite3_step(tillLines)) == SQLITE_ROW) {
            const double quantity = sqlite3_column_double(tillLines, 7);
            const Key key{quantity < 0, dates.of(tillLines, 0), stores.of(tillLines, 1), employees.of(tillLines, 2),
                          goodsNos.of(tillLines, 3), sqlite3_column_double(tillLines, 4), sqlite3_column_double(tillLines, 5),
                          sqlite3_column_double(tillLines, 6)};
            const auto [at, added] = groupOf.try_emplace(key, groups.size());
            if (added)
                groups.push_back({key});
            Group& g = groups[at->second];
            g.quantity += std::abs(quantity);
            g.amount += std::abs(sqlite3_column_double(tillLines, 8));
            g.ckAmount += std::abs(sqlite3_column_double(tillLines, 9));
        }
        check(rc, h);
        sqlite3_reset(tillLines);
        // sales before returns, then by day, store, assistant, goods and price
        const std::vector<int> dateRank = dates.ranks(), storeRank = stores.ranks(), employeeRank = employees.ranks(),
                               goodsRank = goodsNos.ranks();
        const auto place = [&](const Key& k) {
            return std::tuple(k.isReturn, dateRank[std::size_t(k.date)], storeRank[std::size_t(k.store)],
                              employeeRank[std::size_t(k.employee)], goodsRank[std::size_t(k.goods)], k.price);
        };
        std::sort(groups.begin(), groups.end(), [&](const Group& x, const Group& y) { return place(x.key) < place(y.key); });
        for (const Group& g : groups) {
            const Key& k = g.key;
            const std::tuple seller{k.date, k.store, k.employee};
            if (documents.empty() || documents.back().isReturn != k.isReturn || documents.back().seller != seller)
                documents.push_back({dates.texts[std::size_t(k.date)], stores.texts[std::size_t(k.store)],
                                     employees.texts[std::size_t(k.employee)], k.isReturn, seller, {}});
            documents.back().amount += g.amount;
            documents.back().ckAmount += g.ckAmount;
            documents.back().lines.push_back({goodsNos.texts[std::size_t(k.goods)], k.price, k.ckPrice, g.quantity, g.amount,
                                              g.ckAmount});
        }
        struct GoodsNames {
            QByteArray code, name, model, unit;
            bool inLots = false;
        };
        std::map<QByteArray, GoodsNames> goodsOf;
        while (sqlite3_step(goodsNames) == SQLITE_ROW)
            goodsOf[column(goodsNames, 0)] = {column(goodsNames, 1), column(goodsNames, 2), column(goodsNames, 3),
                                              column(goodsNames, 4), sqlite3_column_int(goodsNames, 5) != 0};
        sqlite3_reset(goodsNames);
        std::map<QByteArray, QByteArray> storeOf, employeeOf;
        for (auto [statement, names] : {std::pair{storeNames, &storeOf}, std::pair{employeeNames, &employeeOf}}) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                (*names)[column(statement, 0)] = column(statement, 1);
            sqlite3_reset(statement);
        }
        QByteArray retailClient;
        if (sqlite3_step(clientName) == SQLITE_ROW)
            retailClient = column(clientName, 0);
        sqlite3_reset(clientName);
        // the write-offs summed per day, store and assistant
        std::map<std::tuple<int, int, int>, double> writeOff;
        while (sqlite3_step(writeOffs) == SQLITE_ROW)
            writeOff[{dates.of(writeOffs, 0), stores.of(writeOffs, 1), employees.of(writeOffs, 2)}] +=
                sqlite3_column_double(writeOffs, 3);
        sqlite3_reset(writeOffs);
        std::map<std::tuple<int, int, int>, bool> hasOrder;
        for (Document& d : documents) {
            const auto group = d.seller;
            d.writeOff = d.isReturn && hasOrder.count(group) ? 0.0 : writeOff[group];
            hasOrder[group] = hasOrder[group] || !d.isReturn;
        }
        std::vector<QByteArray> orderNumbers;
        exec("BEGIN IMMEDIATE");
        for (const Document& d : documents)
            orderNumbers.push_back(number(d.isReturn ? "XSReOrder" : "XSOrder"));
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        // The retail client and the retail account, made when missing, as the day-end makes them.
        exec("INSERT INTO JBClient(ClientNo,ClientCode,ClientName,PriceLevel,AccounType,PreAmount,AdvanceAmount,NeedRecive,StopFlag,NewFlag) "
             "SELECT '0','RetailClient-999','零售顾客',0,0,0,0,0,0,0 WHERE NOT EXISTS (SELECT 1 FROM JBClient WHERE ClientNo='0')");
        exec("INSERT INTO JBAccountDetail(AccSubjectNo,AccSubjectCode,AccSubjectName,TypeNo) "
             "SELECT '003','003','零售帐户','21120015' WHERE NOT EXISTS (SELECT 1 FROM JBAccountDetail WHERE AccSubjectNo='003')");
        const auto text = [](sqlite3_stmt* s, int i, const QByteArray& v) { sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT); };
        std::size_t numbered = 0;
        const char* negative = nullptr;   // what went wrong with the stock, reported once the run ends
        for (const Document& d : documents) {
            const QByteArray no = orderNumbers[numbered++], outNo = number("CKXSCheck"), receiptNo = number("XSReceive");
            const double collected = d.isReturn ? -(d.amount - d.writeOff) : d.amount - d.writeOff;
            sqlite3_stmt* master = d.isReturn ? reOrder : order;
            sqlite3_stmt* lines = d.isReturn ? reOrderLine : orderLine;
            text(master, 1, no); text(master, 2, d.date); text(master, 3, d.store); text(master, 4, d.employee);
            sqlite3_bind_double(master, 5, d.amount);
            text(out, 1, outNo); text(out, 2, d.date); text(out, 3, d.store); text(out, 4, no);
            sqlite3_bind_double(out, 5, d.amount);
            sqlite3_bind_int(out, 9, d.isReturn ? 2 : 1);
            for (sqlite3_stmt* s : {master, out}) {
                text(s, 6, retailClient); text(s, 7, storeOf[d.store]); text(s, 8, employeeOf[d.employee]);
                sqlite3_bind_double(s, 10, d.ckAmount);
                bench::stepDone(s, h);
            }
            int serial = 0, outSerial = 0;
            for (const Line& l : d.lines) {
                ++serial;
                const GoodsNames& g = goodsOf[l.goods];
                const auto bindLine = [&](sqlite3_stmt* s, const QByteArray& key, int at, double quantity, double amount,
                                          double ckAmount) {
                    text(s, 1, key); sqlite3_bind_int(s, 2, at); text(s, 3, l.goods);
                    sqlite3_bind_double(s, 4, l.price); sqlite3_bind_double(s, 5, quantity);
                    sqlite3_bind_double(s, 6, amount); sqlite3_bind_double(s, 7, ckAmount);
                    text(s, 8, g.code); text(s, 9, g.name); text(s, 10, g.model); text(s, 11, g.unit);
                    sqlite3_bind_double(s, 17, l.ckPrice);
                };
                bindLine(lines, no, serial, l.quantity, l.amount, l.ckAmount);
                bench::stepDone(lines, h);
                text(stock, 1, l.goods); text(stock, 2, d.store);
                sqlite3_bind_double(stock, 3, d.isReturn ? l.quantity : -l.quantity);
                if (bench::stepDouble(stock, h) < 0)
                    negative = "negative stock";
                const auto moveLot = [&](sqlite3_int64 row, double delta) {
                    sqlite3_bind_int64(lot, 1, row);
                    sqlite3_bind_double(lot, 2, delta);
                    bench::stepDone(lot, h);
                };
                // a stock-out line: of no lot, or of the lot it moved on
                const auto outLineOf = [&](double quantity, double amount, double ckAmount, const QByteArray* lotNo,
                                           const QByteArray* inDate, int valiDay) {
                    bindLine(outLine, outNo, ++outSerial, quantity, amount, ckAmount);
                    sqlite3_bind_int(outLine, 12, serial);
                    if (lotNo) {
                        text(outLine, 13, *lotNo); text(outLine, 14, *inDate);
                        sqlite3_bind_int(outLine, 15, valiDay);
                        sqlite3_bind_int(outLine, 16, 1);
                    } else {
                        for (int i = 13; i <= 16; ++i)
                            sqlite3_bind_null(outLine, i);
                    }
                    bench::stepDone(outLine, h);
                };
                if (!g.inLots) {
                    outLineOf(l.quantity, l.amount, l.ckAmount, nullptr, nullptr, 0);
                    text(lotRead, 1, l.goods); text(lotRead, 2, d.store);
                    moveLot(sqlite3_int64(bench::stepDouble(lotRead, h)), d.isReturn ? l.quantity : -l.quantity);
                    continue;
                }
                // its lots, oldest first: a sale drawn from those holding stock, a return into the newest
                struct Lot {
                    sqlite3_int64 row;
                    double held;
                    QByteArray lotNo, inDate;
                    int valiDay;
                };
                std::vector<Lot> lots;
                text(lotsRead, 1, l.goods); text(lotsRead, 2, d.store);
                while (sqlite3_step(lotsRead) == SQLITE_ROW)
                    lots.push_back({sqlite3_column_int64(lotsRead, 0), sqlite3_column_double(lotsRead, 1), column(lotsRead, 2),
                                    column(lotsRead, 3), sqlite3_column_int(lotsRead, 4)});
                sqlite3_reset(lotsRead);
                std::vector<std::pair<const Lot*, double>> taken;   // the lots moved, and by how much
                if (lots.empty()) {
                    negative = "a goods kept in lots without its lots";
                } else if (d.isReturn) {
                    taken.emplace_back(&lots.back(), l.quantity);
                } else {
                    double left = l.quantity;
                    for (const Lot& held : lots) {
                        if (left <= 1e-9)
                            break;
                        if (held.held <= 1e-9)
                            continue;
                        taken.emplace_back(&held, std::min(held.held, left));
                        left -= taken.back().second;
                    }
                    if (left > 1e-9)
                        negative = "the lots cannot cover a sale";
                }
                // the line's money shared among its lots by quantity, to the cent
                const auto cents = [](double v) { return std::llround(v * 100); };
                double upTo = 0;
                std::int64_t amountBefore = 0, ckBefore = 0;
                for (std::size_t i = 0; i < taken.size(); ++i) {
                    const auto& [held, quantity] = taken[i];
                    upTo += quantity;
                    const bool last = i + 1 == taken.size();
                    const std::int64_t amountReached = last ? cents(l.amount) : std::llround(cents(l.amount) * upTo / l.quantity);
                    const std::int64_t ckReached = last ? cents(l.ckAmount) : std::llround(cents(l.ckAmount) * upTo / l.quantity);
                    outLineOf(quantity, double(amountReached - amountBefore) / 100, double(ckReached - ckBefore) / 100,
                              &held->lotNo, &held->inDate, held->valiDay);
                    amountBefore = amountReached;
                    ckBefore = ckReached;
                    moveLot(held->row, d.isReturn ? quantity : -quantity);
                }
            }
            text(receipt, 1, receiptNo); text(receipt, 2, d.date);
            sqlite3_bind_double(receipt, 3, d.isReturn ? -d.amount : d.amount);
            bench::stepDone(receipt, h);
            text(receiptLine, 1, receiptNo); text(receiptLine, 2, outNo);
            sqlite3_bind_double(receiptLine, 3, collected);
            bench::stepDone(receiptLine, h);
            sqlite3_bind_double(account, 1, collected);
            bench::stepDone(account, h);
        }
        exec("UPDATE QTSaleORder SET TotalFlag=1,Memo='' WHERE IFNULL(TotalFlag,0)=0 AND Memo='1'");
        exec("COMMIT");
        state.PauseTiming();
        if (negative) {
            state.SkipWithError(negative);
            break;
        }
        if (const char* wrong = a.wrongFigure(want)) {
            state.SkipWithError(wrong);
            break;
        }
        a.restore(h);
        state.ResumeTiming();
    }
}
[[maybe_unused]] const bool plainRegistered = bench::firstInProcessAndWarm("BM_PlainSqliteDayEnd100000TillLines", plainDayEnd);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
