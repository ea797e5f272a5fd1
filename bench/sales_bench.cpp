// 300 sales orders of 10 lines each saved and audited with the stock-outs
// their settlement (清货) generates: each order's rows inserted in one
// transaction, then its audit in another: the order's inspection flag
// (every fourth order has a line awaiting inspection), a generated audited
// stock-out with its lines at their goods' cost prices and its totals, the
// goods leaving store and lot (refused where they would go short; the lot
// at the goods' cost price), the client's debt, the lines' shipped
// quantity with the order's finish flag, the order marked audited. An
// order settled by 清货 reserves nothing: its goods leave at its audit. The
// plain side makes the same reads and writes straight through SQLite on a
// connection of its own to the account's file, statements prepared once and
// reused, each commit as durable as ours.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "common/ProcessValues.h"
#include "framework/documents/DocumentFlags.h"
#include "platform/db/Connection.h"
#include "support/AccountFixture.h"
#include "trade/sales/SalesPostings.h"
#include "PlainStatements.h"
#include "Results.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace {

constexpr int orderCount = 300;
constexpr int lineCount = 10;

using bench::check;
using bench::Plain;
using bench::stepDone;

QString goods(int n)
{
    return QStringLiteral("G%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Line n's goods: its cost price, and the price it sells at.
double costOf(int n)
{
    return 10 + 0.5 * n;
}
double priceOf(int n)
{
    return 20 + n;
}
// An order's whole amount: its ten lines of 2 at their prices.
double orderAmount()
{
    double amount = 0;
    for (int n = 1; n <= lineCount; ++n)
        amount += 2 * priceOf(n);
    return amount;
}
// Every fourth order's third line awaits inspection (全检).
bool inspectedLine(int order, int n)
{
    return order % 4 == 0 && n == 3;
}

// An account with 10 goods in plenty in store S1 and a client.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    int round = 0;

    bool existed = false;

    Account()
    {
        existed = bench::keptDatabase(account.connection(), QStringLiteral("sales-2"), [this] { fill(); },
                                      bench::KeptAccount::Copied);
    }

    // Written once, by the first process; every process then starts from a copy of it.
    void fill()
    {
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
        account.exec("Insert Into JBClient(ClientNo,ClientCode,ClientName) Values('C1','C1','C1')");
        for (int n = 1; n <= lineCount; ++n) {
            const QString g = goods(n);
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice) Values('%1','%1','%1',%2)")
                             .arg(g).arg(costOf(n)));
            account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('%1','S1',1000000000)").arg(g));
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) "
                                        "Values('%1','S1','无','1999-01-01',1000000000)").arg(g));
        }
    }
};

// What the rounds made so far must have left, whichever side made them:
// 300 audited, finished orders a round, every fourth awaiting inspection,
// each with an audited stock-out of its 10 lines of 2 at their goods' cost
// prices; every goods 600 a round out of store and lot with nothing
// reserved, its lot at its cost price; the client owing every order's
// amount.
void checkRounds(benchmark::State& state, Account& a)
{
    db::Connection& c = a.account.connection();
    const double orders = double(orderCount) * a.round, shipped = 2.0 * orders;
    double cost = 0, costs = 0;
    for (int n = 1; n <= lineCount; ++n) {
        cost += 2 * costOf(n);
        costs += costOf(n);
    }
    double inspected = 0;
    for (int o = 1; o <= orderCount; ++o)
        inspected += inspectedLine(o, 3) ? 1 : 0;
    inspected *= a.round;
    bench::expectRow(state, c, "Select Count(*),Sum(FinishFlag),Sum(IsNull(QtyCheckFlag,0)) From XSOrder Where CheckFlag=1",
                     {{"audited orders", orders}, {"finished orders", orders}, {"orders awaiting inspection", inspected}}) &&
        bench::expectRow(state, c, "Select Count(*),Sum(Quantity),Sum(OutStoreQty) From XSOrderDetail",
                         {{"order lines", orders * lineCount}, {"ordered", shipped * lineCount},
                          {"shipped", shipped * lineCount}}) &&
        bench::expectRow(state, c,
                         "Select Count(*),Sum(CKAmount),Sum(Amount),Count(Distinct BillOrderNo) From CKXSCheck Where CheckFlag=1",
                         {{"stock-outs", orders}, {"stock-out cost", orders * cost}, {"stock-out amount", orders * orderAmount()},
                          {"orders shipped", orders}}) &&
        bench::expectRow(state, c, "Select Count(*),Sum(CKAmount),Sum(CKPrice*Quantity),Sum(Amount) From CKXSCheckDetail",
                         {{"stock-out lines", orders * lineCount}, {"stock-out lines' cost", orders * cost},
                          {"stock-out lines at their cost prices", orders * cost}, {"stock-out lines' amount", orders * orderAmount()}}) &&
        // What left the store, not what is left: a tolerance relative to a
        // stock of 10^9 would let a round's 600 pass unmoved.
        bench::expectRow(state, c,
                         "Select Count(*),Min(1000000000-Quantity),Max(1000000000-Quantity),Sum(IsNull(WillOutQty,0)) "
                         "From CKCurrStore",
                         {{"store rows", lineCount}, {"least shipped from stock", shipped},
                          {"most shipped from stock", shipped}, {"reserved", 0}}) &&
        bench::expectRow(state, c,
                         "Select Count(*),Min(1000000000-Quantity),Max(1000000000-Quantity),Sum(IsNull(WillOutQty,0)),Sum(CostPrice) "
                         "From CKCurrStoreDetail",
                         {{"lot rows", lineCount}, {"least shipped from lots", shipped},
                          {"most shipped from lots", shipped}, {"lots reserved", 0}, {"lots' cost prices", a.round ? costs : 0}}) &&
        // Each order names its own stock-out, which names the order back.
        bench::expectRow(state, c,
                         "Select Count(*) From XSOrder o Where o.CheckFlag=1 And Exists(Select * From CKXSCheck k "
                         "Where k.OrderNo=o.CKXSCheckOrderNO And k.BillOrderNo=o.OrderNo)",
                         {{"orders linked to their stock-outs", orders}}) &&
        bench::expectRow(state, c, "Select NeedRecive From JBClient Where ClientNo='C1'", {{"receivable", orderAmount() * orders}});
}

// oneCommit: every save and audit of a round in one transaction, which
// leaves out the cost of making each commit durable.
void saveAndAuditIn(benchmark::State& state, bool oneCommit)
{
    Account& a = Account::instance();
    db::Connection& c = a.account.connection();
    sales::SettledDocumentPostings postings(sales::saleOrderDocument());
    const QDateTime today(QDate(2024, 3, 5), QTime(0, 0));
    const QString master = QStringLiteral(
        "Insert Into XSOrder(OrderNo,OrderDate,Operator,ClientNo,ClientName,StoreNo,StoreName,SettleTypeFlag,Amount,"
        "SaleAmount,CheckFlag) Values(:OrderNo,:OrderDate,:Operator,'C1','C1','S1','S1',1,:Amount,:Amount,0)");
    const QString line = QStringLiteral(
        "Insert Into XSOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Unit,UnitRate,UnitQuantity,UnitPrice,"
        "Quantity,OrigPrice,Price,SaleAmount,TaxRate,TaxAmount,Amount,XSQtyCheck,QtyCheckOK) Values(:OrderNo,:SerialNo,"
        ":GoodsNo,:GoodsNo,:GoodsNo,'个',1,2,:Price,2,:Price,:Price,:Amount,0,0,:Amount,:QtyCheck,:QtyCheckOK)");
    const auto begin = [&] {
        if (!oneCommit)
            c.beginTrans();
    };
    const auto commit = [&] {
        if (!oneCommit)
            c.commitTrans();
    };
    for (auto _ : state) {
        ++a.round;
        if (oneCommit)
            c.beginTrans();
        for (int o = 1; o <= orderCount; ++o) {
            const QString number = QStringLiteral("XS%1-%2").arg(a.round).arg(o, 4, 10, QLatin1Char('0'));
            db::Parameters p;
            p.set("OrderNo", number);
            p.set("OrderDate", db::Value(today));
            p.set("Operator", common::CurrentUserName);
            p.set("Amount", orderAmount());
            begin();
            c.execute(master, &p);
            for (int n = 1; n <= lineCount; ++n) {
                db::Parameters l;
                l.set("OrderNo", number);
                l.set("SerialNo", n);
                l.set("GoodsNo", goods(n));
                l.set("Price", priceOf(n));
                l.set("Amount", 2 * priceOf(n));
                l.set("QtyCheck", inspectedLine(o, n) ? QStringLiteral("全检") : QStringLiteral("免检"));
                l.set("QtyCheckOK", inspectedLine(o, n) ? 1 : 0);
                c.execute(line, &l);
            }
            commit();
            begin();
            try {
                postings.audit(c, number);
                framework::MarkAudited(c, "XSOrder", number, common::CurrentUserName, today);
            } catch (const std::exception& refused) {
                // the audit refused: a fault of the run, named by what is missing where something is
                static std::string why;
                c.rollbackTrans();
                db::Parameters key;
                key.set("OrderNo", number);
                const bool stored = db::query(c, "Select OrderNo From XSOrder Where OrderNo=:OrderNo", &key)->rows.size() == 1;
                why = stored ? std::string("the audit refused: ") + refused.what() : "the order was not stored";
                state.SkipWithError(why.c_str());
                break;
            }
            commit();
        }
        if (state.error_occurred())
            break;
        if (oneCommit)
            c.commitTrans();
    }
    if (!state.error_occurred())
        checkRounds(state, a);
}
void saveAndAudit(benchmark::State& state)
{
    saveAndAuditIn(state, false);
}
void saveAndAuditOneCommit(benchmark::State& state)
{
    saveAndAuditIn(state, true);
}

void run(sqlite3_stmt* s, sqlite3* h, std::initializer_list<QByteArray> texts = {}, std::initializer_list<double> numbers = {})
{
    int i = 1;
    for (const QByteArray& t : texts)
        sqlite3_bind_text(s, i++, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    for (double d : numbers)
        sqlite3_bind_double(s, i++, d);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_double(s, 0));
    check(rc, h);
    sqlite3_reset(s);
}

void plainSaveAndAuditIn(benchmark::State& state, bool oneCommit)
{
    Account& a = Account::instance();
    // a connection of its own to the account's file, as a plain program has
    const bench::PlainSqlite own(a.account.connection().handle());
    Plain p{own.handle(), {}};
    sqlite3* h = p.h;
    sqlite3_stmt* master = p.prepare("INSERT INTO XSOrder(OrderNo,OrderDate,Operator,ClientNo,ClientName,StoreNo,StoreName,"
                                     "SettleTypeFlag,Amount,SaleAmount,CheckFlag) VALUES(?1,'2024-03-05','a','C1','C1','S1',"
                                     "'S1',1,?2,?2,0)");
    sqlite3_stmt* line = p.prepare("INSERT INTO XSOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Unit,UnitRate,"
                                   "UnitQuantity,UnitPrice,Quantity,OrigPrice,Price,SaleAmount,TaxRate,TaxAmount,Amount,"
                                   "XSQtyCheck,QtyCheckOK) VALUES(?1,?3,?2,?2,?2,'个',1,2,?4,2,?4,?4,?5,0,0,?5,?6,?7)");
    sqlite3_stmt* readLines = p.prepare("SELECT GoodsNo,Quantity,SerialNo FROM XSOrderDetail WHERE OrderNo=?1 ORDER BY SerialNo");
    // the stock a line leaves, read once to refuse a shortage, then moved
    sqlite3_stmt* storeRead = p.prepare("SELECT Quantity FROM CKCurrStore WHERE GoodsNo=?1 AND StoreNo='S1'");
    sqlite3_stmt* storeAdd = p.prepare("UPDATE CKCurrStore SET Quantity=ROUND(IFNULL(Quantity,0)+?2,4) WHERE GoodsNo=?1 AND StoreNo='S1'");
    // the line's lot found, as the stock book finds it, then moved by its key at the goods' cost price
    sqlite3_stmt* lotRead = p.prepare("SELECT rowid,Quantity FROM CKCurrStoreDetail WHERE GoodsNo=?1 AND StoreNo='S1' "
                                      "AND LotNo=?2 AND InDate=?3");
    sqlite3_stmt* lotAdd = p.prepare("UPDATE CKCurrStoreDetail SET Quantity=ROUND(IFNULL(Quantity,0)+?2,4),CostPrice=?3 WHERE rowid=?1");
    sqlite3_stmt* qtyCheck = p.prepare("UPDATE XSOrder SET QtyCheckFlag=CASE WHEN EXISTS(SELECT 1 FROM XSOrderDetail WHERE "
                                       "OrderNo=?1 AND QtyCheckOK=1) THEN 1 ELSE 0 END WHERE OrderNo=?1");
    // the stock-out's number drawn as the program draws it: today's serial moved on, read back
    sqlite3_stmt* numbering = p.prepare("UPDATE JBBill SET BillLine=CASE WHEN BillDate>=?1 THEN IFNULL(BillLine,0)+1 "
                                        "ELSE 1 END,BillDate=CASE WHEN BillDate>=?1 THEN BillDate ELSE ?1 END "
                                        "WHERE BillName='CKXSCheck' RETURNING IFNULL(PreNo,''),BillLine");
    sqlite3_stmt* stockOut = p.prepare("INSERT INTO CKXSCheck(OrderNo,OrderDate,ClientNo,StoreNo,InOutTypeNo,BillOrderNo,"
                                       "Operator,PayAmount,Amount,CKAmount,CheckFlag,CheckDate,CheckMan,Memo,CollateType) "
                                       "VALUES(?1,'2024-03-05','C1','S1',1,?2,'a',0,0,0,1,'2024-03-05','a','m',0)");
    sqlite3_stmt* cost = p.prepare("SELECT CostPrice FROM JBGoods WHERE GoodsNo=?1");
    sqlite3_stmt* stockOutLine = p.prepare("INSERT INTO CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,OrigPrice,Price,"
                                           "SaleAmount,Amount,CKPrice,CKAmount,RelatedOrderNo,OrderSerialNo) "
                                           "VALUES(?1,?4,?2,2,?7,?7,?8,?8,?5,?6,?3,?4)");
    sqlite3_stmt* totals = p.prepare("UPDATE CKXSCheck SET CKAmount=(SELECT SUM(CKAmount) FROM CKXSCheckDetail b WHERE "
                                     "b.OrderNo=?1),Amount=(SELECT SUM(Amount) FROM CKXSCheckDetail c WHERE c.OrderNo=?1) "
                                     "WHERE OrderNo=?1");
    sqlite3_stmt* link = p.prepare("UPDATE XSOrder SET CKXSCheckOrderNO=?2 WHERE OrderNo=?1");
    sqlite3_stmt* client = p.prepare("UPDATE JBClient SET NeedRecive=IFNULL(NeedRecive,0)+?1 WHERE ClientNo='C1'");
    sqlite3_stmt* progress = p.prepare("UPDATE XSOrderDetail SET OutStoreQty=ROUND(IFNULL(OutStoreQty,0)+?3,4) "
                                       "WHERE OrderNo=?1 AND SerialNo=?2");
    sqlite3_stmt* finish = p.prepare("UPDATE XSOrder SET FinishFlag=CASE WHEN EXISTS(SELECT 1 FROM XSOrderDetail WHERE "
                                     "OrderNo=?1 AND IFNULL(OutStoreQty,0)<IFNULL(Quantity,0)) THEN 0 ELSE 1 END "
                                     "WHERE OrderNo=?1");
    sqlite3_stmt* audited = p.prepare("UPDATE XSOrder SET CheckFlag=1,CheckMan='a',CheckDate='2024-03-05' WHERE OrderNo=?1");
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    const QByteArray day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toUtf8();
    const auto begin = [&] {
        if (!oneCommit)
            check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
    };
    const auto commit = [&] {
        if (!oneCommit)
            check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    };
    for (auto _ : state) {
        ++a.round;
        if (oneCommit)
            check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        for (int o = 1; o <= orderCount; ++o) {
            const QByteArray number = QStringLiteral("XP%1-%2").arg(a.round).arg(o, 4, 10, QLatin1Char('0')).toUtf8();
            begin();
            run(master, h, {number}, {orderAmount()});
            for (int n = 1; n <= lineCount; ++n) {
                const QByteArray g = goods(n).toUtf8(), qtyCheck = inspectedLine(o, n) ? "全检" : "免检";
                sqlite3_bind_text(line, 1, number.constData(), int(number.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(line, 2, g.constData(), int(g.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(line, 3, n);
                sqlite3_bind_double(line, 4, priceOf(n));
                sqlite3_bind_double(line, 5, 2 * priceOf(n));
                sqlite3_bind_text(line, 6, qtyCheck.constData(), int(qtyCheck.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(line, 7, inspectedLine(o, n) ? 1 : 0);
                stepDone(line, h);
            }
            commit();

            begin();
            struct Out {
                QByteArray goods;
                double quantity, price, cost;
            };
            std::vector<Out> lines;
            sqlite3_bind_text(readLines, 1, number.constData(), int(number.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(readLines) == SQLITE_ROW)
                lines.push_back({QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(readLines, 0))),
                                 sqlite3_column_double(readLines, 1), priceOf(sqlite3_column_int(readLines, 2)), 0});
            sqlite3_reset(readLines);
            run(qtyCheck, h, {number});
            sqlite3_bind_text(numbering, 1, today.constData(), int(today.size()), SQLITE_STATIC);
            check(sqlite3_step(numbering), h);
            const QByteArray out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(numbering, 0))) + day + '-' +
                                   QByteArray::number(sqlite3_column_int(numbering, 1)).rightJustified(4, '0');
            sqlite3_reset(numbering);
            run(stockOut, h, {out, number});
            int serial = 0;
            for (Out& l : lines) {
                sqlite3_bind_text(cost, 1, l.goods.constData(), int(l.goods.size()), SQLITE_TRANSIENT);
                check(sqlite3_step(cost), h);
                l.cost = sqlite3_column_double(cost, 0);
                sqlite3_reset(cost);
                ++serial;
                sqlite3_bind_double(stockOutLine, 4, serial);
                sqlite3_bind_double(stockOutLine, 5, l.cost);
                sqlite3_bind_double(stockOutLine, 6, l.cost * l.quantity);
                sqlite3_bind_double(stockOutLine, 7, l.price);
                sqlite3_bind_double(stockOutLine, 8, l.price * l.quantity);
                run(stockOutLine, h, {out, l.goods, number});
            }
            run(totals, h, {out});
            run(link, h, {number, out});
            for (const Out& l : lines) {   // shipped from the store and its lot "无" of no date, unless short
                sqlite3_bind_text(storeRead, 1, l.goods.constData(), int(l.goods.size()), SQLITE_TRANSIENT);
                const double held = bench::stepDouble(storeRead, h);
                sqlite3_bind_text(lotRead, 1, l.goods.constData(), int(l.goods.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(lotRead, 2, "无", -1, SQLITE_STATIC);
                sqlite3_bind_text(lotRead, 3, "1999-01-01", -1, SQLITE_STATIC);
                check(sqlite3_step(lotRead), h);
                const sqlite3_int64 lot = sqlite3_column_int64(lotRead, 0);
                const double inLot = sqlite3_column_double(lotRead, 1);
                sqlite3_reset(lotRead);
                if (held < l.quantity || inLot < l.quantity)
                    throw std::runtime_error("negative stock");
                run(storeAdd, h, {l.goods}, {-l.quantity});
                sqlite3_bind_int64(lotAdd, 1, lot);
                sqlite3_bind_double(lotAdd, 2, -l.quantity);
                sqlite3_bind_double(lotAdd, 3, l.cost);
                stepDone(lotAdd, h);
            }
            run(client, h, {}, {orderAmount()});
            serial = 0;
            for (const Out& l : lines) {
                ++serial;
                run(progress, h, {number}, {double(serial), l.quantity});
            }
            run(finish, h, {number});
            run(audited, h, {number});
            commit();
        }
        if (oneCommit)
            check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }
    checkRounds(state, a);
}
void plainSaveAndAudit(benchmark::State& state)
{
    plainSaveAndAuditIn(state, false);
}
void plainSaveAndAuditOneCommit(benchmark::State& state)
{
    plainSaveAndAuditIn(state, true);
}
// The headline pair: the 300 orders in one transaction, the work itself;
// then each save and audit committed, bound by making 600 commits durable
// (its CPU time beside its wall time is the work).
[[maybe_unused]] const bool registered =
    bench::firstInProcessAndWarm("BM_SaveAndAudit300SalesOrdersOneCommit", saveAndAuditOneCommit) &&
    bench::firstInProcessAndWarm("BM_PlainSqliteSaveAndAudit300SalesOrdersOneCommit", plainSaveAndAuditOneCommit) &&
    bench::firstInProcessAndWarm("BM_SaveAndAudit300SalesOrdersCommitEach", saveAndAudit) &&
    bench::firstInProcessAndWarm("BM_PlainSqliteSaveAndAudit300SalesOrdersCommitEach", plainSaveAndAudit);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
