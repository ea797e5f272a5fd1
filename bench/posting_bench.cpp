// The audit of a 100-line purchase stock-in with every posting: cost price,
// store and lot stock, the source order lines' progress with the order's
// finish flag, the supplier's and the settlement account's balances, in one
// committed transaction. The plain side does the same reads and updates as
// hand-written statements straight through SQLite on a connection of its
// own to the account's file, prepared once and reused, in one transaction
// as durable as ours. On PostgreSQL (BENCH_BACKEND=postgres) the plain side
// is libpq's, statements prepared once: what every line needs read by one
// statement, then every write with the commit in one message (pipeline mode).

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "Results.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "support/AccountFixture.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using bench::check;
using bench::Plain;
using bench::stepDone;
using bench::stepDouble;

constexpr int lineCount = 100;

QString goods(int n)
{
    return QStringLiteral("G%1").arg(n, 3, 10, QLatin1Char('0'));
}

// An account with 100 goods in stock in two stores, a purchase order of them,
// a supplier and a settlement account; the stock-in's lines.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    posting::Lines lines;
    int rounds = 0;   // audits made on the account in this process, by either side

    bool existed = false;

    Account()
    {
        existed = bench::keptDatabase(account.connection(), QStringLiteral("posting-100-2"), [this] { fill(); },
                                      bench::KeptAccount::Copied);
        for (int n = 1; n <= lineCount; ++n) {
            posting::Line line;
            line.goodsNo = goods(n);
            line.quantity = 2;
            line.price = 10.5;
            line.lotNo = "L1";
            line.inDate = QDate(2024, 3, 1);
            line.relatedOrderNo = "JH1";
            line.orderSerialNo = n;
            lines.push_back(line);
        }
    }

    // Written once, by the first process; every process then starts from a copy of it.
    void fill()
    {
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S2','S2','S2')");
        account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('SP1','SP1','SP1')");
        account.exec("Insert Into JBAccountDetail(AccSubjectNo,AccSubjectName,Amount) Values('AC1','AC1',0)");
        account.exec("Insert Into JHOrder(OrderNo) Values('JH1')");
        for (int n = 1; n <= lineCount; ++n) {
            const QString g = goods(n);
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('%1','%1','%1',10)").arg(g));
            for (const char* store : {"S1", "S2"})
                account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('%1','%2',50)").arg(g, store));
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) "
                                        "Values('%1','S1','L1','2024-03-01',50)").arg(g));
            // each line ordered 2: the first audit receives the whole order, which is then finished
            account.exec(QStringLiteral("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) Values('JH1',%1,'%2',2)")
                             .arg(n).arg(g));
        }
    }
};

// What the audits made so far must have left, whichever side made them:
// every goods 2 more in S1 and its lot per audit, S2 untouched, each order
// line 2 more received, the balances 2,100 each, and the cost price moved
// from 10 towards 10.5 over the stock of both stores, rounded as stored.
void checkAudits(benchmark::State& state, Account& a)
{
    db::Connection& c = a.account.connection();
    double cost = 10, stock = 100;
    for (int r = 0; r < a.rounds; ++r) {
        cost = std::round((stock * cost + 2 * 10.5) / (stock + 2) * 1e4) / 1e4;
        stock += 2;
    }
    const double received = 2.0 * a.rounds;
    bench::expectRow(state, c,
                     "Select Count(*),Min(Quantity),Max(Quantity) From CKCurrStore Where StoreNo='S1'",
                     {{"S1 rows", lineCount}, {"least S1 stock", 50 + received}, {"most S1 stock", 50 + received}}) &&
        bench::expectRow(state, c, "Select Sum(Quantity) From CKCurrStore Where StoreNo='S2'", {{"S2 stock", 50.0 * lineCount}}) &&
        bench::expectRow(state, c,
                         "Select Count(*),Min(Quantity),Max(Quantity) From CKCurrStoreDetail Where StoreNo='S1' And LotNo='L1'",
                         {{"lot rows", lineCount}, {"least lot stock", 50 + received}, {"most lot stock", 50 + received}}) &&
        bench::expectRow(state, c, "Select Min(InStoreQty),Max(InStoreQty) From JHOrderDetail Where OrderNo='JH1'",
                         {{"least received", received}, {"most received", received}}) &&
        bench::expectRow(state, c, "Select IsNull(FinishFlag,0) From JHOrder Where OrderNo='JH1'",
                         {{"the order finished", a.rounds > 0 ? 1.0 : 0.0}}) &&
        bench::expectRow(state, c, "Select Min(CostPrice),Max(CostPrice) From JBGoods",
                         {{"least cost price", cost}, {"most cost price", cost}}, 1e-4) &&
        bench::expectRow(state, c, "Select NeedPay From JBSupplier Where SupplierNo='SP1'", {{"payable", 2100.0 * a.rounds}}) &&
        bench::expectRow(state, c, "Select Amount From JBAccountDetail Where AccSubjectNo='AC1'",
                         {{"account", -2100.0 * a.rounds}});
}

void audit(benchmark::State& state)
{
    Account& a = Account::instance();
    db::Connection& c = a.account.connection();
    const posting::StockPosting where{"frmCKJHOrder", "S1", false};
    for (auto _ : state) {
        c.beginTrans();
        posting::postStockMovement(c, a.lines, where, posting::Receipt, true);
        posting::updateOrderFinish(c, a.lines, 0, 0, posting::SourceLine);
        posting::updateSupplierBalance(c, "SP1", 0, 2100, true);
        posting::updateAccountBalance(c, "AC1", false, 2100);
        c.commitTrans();
        ++a.rounds;
    }
    checkAudits(state, a);
}
[[maybe_unused]] const bool auditRegistered = bench::firstInProcessAndWarm("BM_AuditStockIn100Lines", audit);

void plainAudit(benchmark::State& state)
{
    Account& a = Account::instance();
    // a connection of its own to the account's file, as a plain program has
    const bench::PlainSqlite own(a.account.connection().handle());
    Plain p{own.handle(), {}};
    sqlite3* h = p.h;
    sqlite3_stmt* stockSum = p.prepare("SELECT IFNULL(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo=?1");
    sqlite3_stmt* costRead = p.prepare("SELECT IFNULL(CostPrice,0) FROM JBGoods WHERE GoodsNo=?1");
    sqlite3_stmt* costWrite = p.prepare("UPDATE JBGoods SET CostPrice=ROUND(?2,4) WHERE GoodsNo=?1");
    sqlite3_stmt* storeRead = p.prepare("SELECT IFNULL(Quantity,0) FROM CKCurrStore WHERE GoodsNo=?1 AND StoreNo='S1'");
    sqlite3_stmt* storeWrite = p.prepare("UPDATE CKCurrStore SET Quantity=ROUND(IFNULL(Quantity,0)+?2,4) WHERE GoodsNo=?1 AND StoreNo='S1'");
    sqlite3_stmt* lotRead = p.prepare("SELECT IFNULL(Quantity,0) FROM CKCurrStoreDetail WHERE GoodsNo=?1 AND StoreNo='S1' "
                                      "AND LotNo='L1' AND InDate='2024-03-01'");
    sqlite3_stmt* lotWrite = p.prepare("UPDATE CKCurrStoreDetail SET Quantity=ROUND(IFNULL(Quantity,0)+?2,4) WHERE GoodsNo=?1 "
                                       "AND StoreNo='S1' AND LotNo='L1' AND InDate='2024-03-01'");
    sqlite3_stmt* progress = p.prepare("UPDATE JHOrderDetail SET InStoreQty=ROUND(IFNULL(InStoreQty,0)+?2,4) "
                                       "WHERE OrderNo='JH1' AND SerialNo=?1");
    sqlite3_stmt* finish = p.prepare("UPDATE JHOrder SET FinishFlag=CASE WHEN EXISTS(SELECT 1 FROM JHOrderDetail WHERE "
                                     "OrderNo='JH1' AND IFNULL(InStoreQty,0)<IFNULL(Quantity,0)) THEN 0 ELSE 1 END "
                                     "WHERE OrderNo='JH1'");
    sqlite3_stmt* supplier = p.prepare("UPDATE JBSupplier SET NeedPay=IFNULL(NeedPay,0)+2100 WHERE SupplierNo='SP1'");
    sqlite3_stmt* accountBalance = p.prepare("UPDATE JBAccountDetail SET Amount=IFNULL(Amount,0)-2100 WHERE AccSubjectNo='AC1'");
    for (auto _ : state) {
        check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        for (int n = 1; n <= lineCount; ++n) {
            const QByteArray g = goods(n).toUtf8();
            const double q = 2, price = 10.5;
            for (sqlite3_stmt* s : {stockSum, costRead, storeRead, lotRead})
                sqlite3_bind_text(s, 1, g.constData(), int(g.size()), SQLITE_TRANSIENT);
            const double stock = stepDouble(stockSum, h);
            const double cost = stepDouble(costRead, h);
            sqlite3_bind_text(costWrite, 1, g.constData(), int(g.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(costWrite, 2, (stock * cost + q * price) / (stock + q));
            stepDone(costWrite, h);
            benchmark::DoNotOptimize(stepDouble(storeRead, h));
            sqlite3_bind_text(storeWrite, 1, g.constData(), int(g.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(storeWrite, 2, q);
            stepDone(storeWrite, h);
            benchmark::DoNotOptimize(stepDouble(lotRead, h));
            sqlite3_bind_text(lotWrite, 1, g.constData(), int(g.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(lotWrite, 2, q);
            stepDone(lotWrite, h);
            sqlite3_bind_int(progress, 1, n);
            sqlite3_bind_double(progress, 2, q);
            stepDone(progress, h);
        }
        stepDone(finish, h);
        stepDone(supplier, h);
        stepDone(accountBalance, h);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
        ++a.rounds;
    }
    checkAudits(state, a);
}

// On PostgreSQL a plain program reads what the audit needs of every line in
// one statement, then sends every write with the commit in one message: three
// round trips an audit.
void plainPgAudit(benchmark::State& state)
{
    Account& a = Account::instance();
    static bench::PlainPg pg(a.account.connection());
    static const bool prepared = [] {
        pg.prepare("read", "SELECT g.GoodsNo,COALESCE(g.CostPrice,0),"
                           "COALESCE((SELECT SUM(s.Quantity) FROM CKCurrStore s WHERE s.GoodsNo=g.GoodsNo),0),"
                           "(SELECT COALESCE(s.Quantity,0) FROM CKCurrStore s WHERE s.GoodsNo=g.GoodsNo AND s.StoreNo='S1'),"
                           "(SELECT COALESCE(d.Quantity,0) FROM CKCurrStoreDetail d WHERE d.GoodsNo=g.GoodsNo AND d.StoreNo='S1' "
                           "AND d.LotNo='L1' AND d.InDate='2024-03-01') "
                           "FROM JBGoods g WHERE g.GoodsNo=ANY($1::text[]) ORDER BY g.GoodsNo");
        pg.prepare("costWrite", "UPDATE JBGoods SET CostPrice=ROUND($2,4) WHERE GoodsNo=$1");
        pg.prepare("storeWrite", "UPDATE CKCurrStore SET Quantity=ROUND(COALESCE(Quantity,0)+$2,4) WHERE GoodsNo=$1 "
                                 "AND StoreNo='S1'");
        pg.prepare("lotWrite", "UPDATE CKCurrStoreDetail SET Quantity=ROUND(COALESCE(Quantity,0)+$2,4) WHERE GoodsNo=$1 "
                               "AND StoreNo='S1' AND LotNo='L1' AND InDate='2024-03-01'");
        pg.prepare("progress", "UPDATE JHOrderDetail SET InStoreQty=ROUND(COALESCE(InStoreQty,0)+$2,4) "
                               "WHERE OrderNo='JH1' AND SerialNo=$1");
        pg.prepare("finish", "UPDATE JHOrder SET FinishFlag=CASE WHEN EXISTS(SELECT 1 FROM JHOrderDetail WHERE "
                             "OrderNo='JH1' AND COALESCE(InStoreQty,0)<COALESCE(Quantity,0)) THEN 0 ELSE 1 END "
                             "WHERE OrderNo='JH1'");
        pg.prepare("supplier", "UPDATE JBSupplier SET NeedPay=COALESCE(NeedPay,0)+2100 WHERE SupplierNo='SP1'");
        pg.prepare("accountBalance", "UPDATE JBAccountDetail SET Amount=COALESCE(Amount,0)-2100 WHERE AccSubjectNo='AC1'");
        return true;
    }();
    (void)prepared;
    QByteArray goodsArray = "{";
    for (int n = 1; n <= lineCount; ++n)
        goodsArray += (n > 1 ? "," : "") + goods(n).toUtf8();
    goodsArray += '}';
    for (auto _ : state) {
        pg.exec("BEGIN");
        const std::vector<std::vector<std::string>> read = pg.rows("read", {goodsArray.constData()});
        if (read.size() != std::size_t(lineCount)) {
            state.SkipWithError("not every goods was read");
            pg.exec("ROLLBACK");
            break;
        }
        int n = 0;
        for (const std::vector<std::string>& row : read) {
            ++n;
            const double q = 2, price = 10.5, cost = std::atof(row[1].c_str()), stock = std::atof(row[2].c_str());
            char newCost[32], serial[16];
            std::snprintf(newCost, sizeof newCost, "%.10g", (stock * cost + q * price) / (stock + q));
            std::snprintf(serial, sizeof serial, "%d", n);
            pg.send("costWrite", {row[0].c_str(), newCost});
            pg.send("storeWrite", {row[0].c_str(), "2"});
            pg.send("lotWrite", {row[0].c_str(), "2"});
            pg.send("progress", {serial, "2"});
        }
        pg.send("finish", {});
        pg.send("supplier", {});
        pg.send("accountBalance", {});
        pg.sendText("COMMIT");
        pg.sync();
        ++a.rounds;
    }
    checkAudits(state, a);
}

[[maybe_unused]] const bool plainRegistered =
    bench::onPostgres() ? bench::firstInProcessAndWarm("BM_PlainPgAudit100Lines", plainPgAudit)
                        : bench::firstInProcessAndWarm("BM_PlainSqliteAudit100Lines", plainAudit);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
