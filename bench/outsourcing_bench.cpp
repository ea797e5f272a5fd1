// 200 outsourcing orders of 10 lines whose products have 5 components each in
// their approved bills of materials: every order saved (its material list
// exploded, the inspection marks set) and audited (the products' expected
// receipt and the materials' expected issue reserved in the order's store,
// the audit mark), each action in its own transaction as the window's frames
// run them (and all in one transaction). Besides, one order's audit against
// hand-written statements straight through SQLite, on a connection of its
// own to the account's file, doing the same writes. Between iterations the
// orders are un-audited (not timed).

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "Results.h"
#include "framework/documents/DocumentFlags.h"
#include "platform/db/Connection.h"
#include "production/outsourcing/WWOrder.h"
#include "support/AccountFixture.h"

#include <benchmark/benchmark.h>
#include <iterator>
#include <sqlite3.h>
#include <vector>

namespace {

using bench::check;

// Orders, lines and components multiply to the 200 x 10 x 5 = 10,000 material rows that
// saveAndAudit200 checks for; expectAudited derives its figures from the same constants.
constexpr int Orders = 200;
constexpr int LineCount = 10;
constexpr int Components = 5;
constexpr int Products = 50;
constexpr int Materials = 100;

// Pads to four digits, so orderNo(1) is WW0001, the number orderFigures has written out in its
// SQL.
QString orderNo(int n)
{
    return QStringLiteral("WW%1").arg(n, 4, 10, QLatin1Char('0'));
}

// One account is shared by the benchmarks of the process through instance(), so each of them has
// to leave the orders un-audited for the next.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    outsourcing::WWOrderPostings postings;

    Account()
    {
        sqlite3* h = account.connection().handle();
        // One transaction spans the whole fill; without it SQLite would commit each inserted row
        // by itself.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        bench::Plain plain{h};
        check(sqlite3_exec(h, "INSERT INTO JBStore(StoreNo,StoreCode,StoreName) VALUES('S1','S1','S1');"
                              "INSERT INTO JBSupplier(SupplierNo,SupplierCode,SupplierName) VALUES('SP1','SP1','SP1')",
                           nullptr, nullptr, nullptr),
              h);
        // ?1 serves as number, code and name alike; ?2 is 0 for a material and 1 for a product
        // made outside.
        sqlite3_stmt* goods = plain.prepare("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,StopFlag,IsOutWork) "
                                            "VALUES(?1,?1,?1,'个',0,?2)");
        // The bill's number is 'B' before the product's number, BF0001 for F0001. The part
        // statement builds the same key, and that is what ties components to their bill.
        sqlite3_stmt* bill = plain.prepare("INSERT INTO JBBOM(OrderNo,OrderDate,GoodsNo,CheckFlag) VALUES('B'||?1,'2024-03-01',?1,1)");
        // Quantity 2 and LoseRate 5 are what expectAudited counts on as 2 x 1.05 per unit of
        // product; change them together.
        sqlite3_stmt* part = plain.prepare("INSERT INTO JBBOMGoods(OrderNo,SerialNo,FGoodsNo,GoodsNo,Quantity,LoseRate,CKPrice,CKAmount) "
                                           "VALUES('B'||?1,?2,?1,?3,2,5,1.5,3)");
        sqlite3_stmt* order = plain.prepare("INSERT INTO WWOrder(OrderNo,OrderDate,SupplierNo,StoreNo,CheckFlag) "
                                            "VALUES(?1,'2024-03-05','SP1','S1',0)");
        // Each line orders 10 of its product, the factor 10 in expectAudited.
        sqlite3_stmt* line = plain.prepare("INSERT INTO WWOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,Price,"
                                           "BeginDate,EndDate,WWQtyCheck) VALUES(?1,?2,?3,?3,?3,10,12,'2024-03-06','2024-03-10','全检')");
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because callers pass
        // temporaries that are gone before the statement is stepped.
        const auto text = [](sqlite3_stmt* s, int i, const QByteArray& t) {
            sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        };
        const auto product = [](int n) { return "F" + QByteArray::number(n).rightJustified(4, '0'); };
        for (int m = 1; m <= Materials; ++m) {
            text(goods, 1, "M" + QByteArray::number(m).rightJustified(4, '0'));
            sqlite3_bind_int(goods, 2, 0);
            bench::stepDone(goods, h);
        }
        for (int n = 1; n <= Products; ++n) {
            text(goods, 1, product(n));
            sqlite3_bind_int(goods, 2, 1);
            bench::stepDone(goods, h);
            text(bill, 1, product(n));
            bench::stepDone(bill, h);
            for (int k = 1; k <= Components; ++k) {
                text(part, 1, product(n));
                sqlite3_bind_int(part, 2, k);
                // Gives a product five consecutive materials, wrapping after M0100: product 1
                // takes M0007 to M0011, and product 19 with k = 5 gives 100 % 100 + 1, so M0001.
                // Products 20 apart share the same five.
                text(part, 3, "M" + QByteArray::number((n * Components + k) % Materials + 1).rightJustified(4, '0'));
                bench::stepDone(part, h);
            }
        }
        for (int o = 1; o <= Orders; ++o) {
            text(order, 1, orderNo(o).toUtf8());
            bench::stepDone(order, h);
            for (int l = 1; l <= LineCount; ++l) {
                text(line, 1, orderNo(o).toUtf8());
                sqlite3_bind_int(line, 2, l);
                // Ten consecutive products per order, wrapping after F0050, so no product occurs
                // twice in an order: order 1 has F0012 to F0021, and the last line of order 4 is
                // back at F0001.
                text(line, 3, product((o * LineCount + l) % Products + 1));
                bench::stepDone(line, h);
            }
        }
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }

    // The work runs on the account's one connection between begin and commit, so it must not begin
    // a transaction itself.
    void inTransaction(const std::function<void()>& work)
    {
        db::Connection& c = account.connection();
        c.beginTrans();
        work();
        c.commitTrans();
    }
};

// Each order saved and audited; commitEach: every action in its own
// transaction, else all in one.
void saveAndAudit200(benchmark::State& state, bool commitEach)
{
    Account& a = Account::instance();
    db::Connection& c = a.account.connection();
    // Either the frame or the loop around it opens the transaction, never both. With commitEach an
    // iteration makes 400 commits, two per order, otherwise one.
    const auto frame = [&](const std::function<void()>& work) {
        if (commitEach)
            a.inTransaction(work);
        else
            work();
    };
    for (auto _ : state) {
        if (!commitEach)
            c.beginTrans();
        for (int o = 1; o <= Orders; ++o) {
            const QString number = orderNo(o);
            // Saving has to come first: it writes the material rows from which the audit takes the
            // expected issue.
            frame([&] { a.postings.saved(c, number); });
            frame([&] {
                // The reservations and the audit mark share a frame, so with commitEach they are
                // still committed together.
                a.postings.audit(c, number);
                framework::MarkAudited(c, QStringLiteral("WWOrder"), number, QStringLiteral("Admin"),
                                       QDateTime(QDate(2024, 3, 5), QTime()));
            });
        }
        if (!commitEach)
            c.commitTrans();
        state.PauseTiming();
        // The count covers the whole table. As every iteration saves the same orders again, it
        // also shows that a repeated save replaces the material rows instead of adding to them.
        if (a.account.scalar("Select Count(*) From WWOrderMaterial").toInt() != Orders * LineCount * Components) {
            state.SkipWithError("the orders were not exploded");
            // SkipWithError only records the error; a range-for loop over the state has to be left
            // explicitly.
            break;
        }
        // Takes the reservations and marks back, so that the next iteration audits un-audited
        // orders again.
        for (int o = 1; o <= Orders; ++o)
            a.inTransaction([&] {
                a.postings.unaudit(c, orderNo(o));
                framework::MarkUnaudited(c, QStringLiteral("WWOrder"), orderNo(o));
            });
        state.ResumeTiming();
    }
}
// A registered benchmark function receives only the state, so the choice of commits is fixed in
// these two wrappers.
void saveAndAudit200OneCommit(benchmark::State& state)
{
    saveAndAudit200(state, false);
}
void saveAndAudit200CommitEach(benchmark::State& state)
{
    saveAndAudit200(state, true);
}
// The variable exists for its initializer, which registers the benchmark before main runs.
[[maybe_unused]] const bool registered = bench::firstInProcessAndWarm("BM_SaveAndAudit200OrdersOneCommit", saveAndAudit200OneCommit);
[[maybe_unused]] const bool eachRegistered =
    bench::firstInProcessAndWarm("BM_SaveAndAudit200OrdersCommitEach", saveAndAudit200CommitEach);

// What an audit of order WW0001 moves in its store: the products' expected
// receipt, the materials' expected issue; and its audit mark.
std::vector<double> orderFigures(Account& a)
{
    // The sums cover all of store S1, not one order, so a caller has to compare two readings. The
    // column order is the one expectAudited goes by.
    return bench::numbers(a.account.connection(),
                          QStringLiteral("Select (Select Sum(IsNull(WillInQty,0)) From CKCurrStore Where StoreNo='S1'),"
                                         "(Select Sum(IsNull(WillOutQty,0)) From CKCurrStore Where StoreNo='S1'),"
                                         "(Select Sum(IsNull(WillTakeQty,0)) From CKCurrStore Where StoreNo='S1'),"
                                         "(Select Count(*) From WWOrder Where OrderNo='WW0001' And CheckFlag=1)"));
}

// The order's 10 lines of 10 products, each product of 5 components of 2
// with 5% loss, audited: 100 expected in, 10 x 10 x 5 x 2 x 1.05 = 1,050
// expected out and to be taken, the order marked.
bool expectAudited(benchmark::State& state, Account& a, const std::vector<double>& before)
{
    const std::vector<double> after = orderFigures(a);
    const double material = double(LineCount) * 10 * Components * 2 * 1.05;
    // Entry i belongs to column i of orderFigures; a figure added or moved in one place must
    // follow in the other.
    const std::pair<const char*, double> moved[] = {
        {"expected receipt", LineCount * 10.0}, {"expected issue", material}, {"expected to take", material}, {"audited", 1}};
    for (std::size_t i = 0; i < std::size(moved); ++i)
        if (!bench::expect(state, QString::fromUtf8(moved[i].first), after[i] - before[i], moved[i].second))
            return false;
    return true;
}

void auditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    db::Connection& c = a.account.connection();
    const QString number = orderNo(1);
    // Saved once, outside the timing, and before the first reading, so that the differences
    // measured later come from the audit alone.
    a.inTransaction([&] { a.postings.saved(c, number); });
    const std::vector<double> before = orderFigures(a);
    for (auto _ : state) {
        a.inTransaction([&] {
            a.postings.audit(c, number);
            framework::MarkAudited(c, QStringLiteral("WWOrder"), number, QStringLiteral("Admin"), QDateTime(QDate(2024, 3, 5), QTime()));
        });
        state.PauseTiming();
        // Each iteration is compared with the same first reading, so anything the previous
        // un-audit left reserved would show up here as well.
        if (!expectAudited(state, a, before))
            break;
        a.inTransaction([&] {
            a.postings.unaudit(c, number);
            framework::MarkUnaudited(c, QStringLiteral("WWOrder"), number);
        });
        state.ResumeTiming();
    }
}
[[maybe_unused]] const bool oneRegistered = bench::firstInProcessAndWarm("BM_AuditOneOrder", auditOne);

// The same writes: the inspection mark, the reservations of the products
// and of what the material rows still lack, the audit mark; statements
// prepared once on a connection of its own to the account's file.
void plainAuditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    // The material rows come from the application's own save, so both sides audit the same data.
    a.inTransaction([&] { a.postings.saved(a.account.connection(), orderNo(1)); });
    const bench::PlainSqlite own(a.account.connection().handle());
    sqlite3* h = own.handle();
    const auto exec = [h](const char* sql) { check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h); };
    // what the order reserves, goods by goods, gathered in a table of the connection's own
    exec("CREATE TEMP TABLE Reserve(GoodsNo TEXT,InQty REAL,OutQty REAL)");
    // Reserve has to exist by now, since SQLite resolves table names when a statement is prepared.
    bench::Plain p{h};
    sqlite3_stmt* inspected = p.prepare("UPDATE WWOrder SET QtyCheckFlag=EXISTS(SELECT 1 FROM WWOrderDetail WHERE OrderNo=?1 "
                                        "AND QtyCheckOK=1) WHERE OrderNo=?1");
    // Reserve outlives the transaction, so without emptying it a second iteration would reserve
    // the order twice over.
    sqlite3_stmt* cleared = p.prepare("DELETE FROM Reserve");
    // Products fill InQty and materials OutQty, with 0 in the other column. For WW0001 that is 10
    // rows of 10 in and 50 rows of 10 x 2 x 1.05 = 21 out.
    sqlite3_stmt* gathered = p.prepare(
        "INSERT INTO Reserve SELECT GoodsNo,SUM(Quantity),0 FROM WWOrderDetail WHERE OrderNo=?1 GROUP BY GoodsNo "
        "UNION ALL SELECT GoodsNo,0,SUM(Quantity-IFNULL(TakeQty,0)) FROM WWOrderMaterial WHERE OrderNo=?1 GROUP BY GoodsNo");
    // The UPDATE that follows reaches only existing rows, so goods new to the store get theirs
    // here; OR IGNORE passes over those already present.
    sqlite3_stmt* stockRows = p.prepare("INSERT OR IGNORE INTO CKCurrStore(GoodsNo,StoreNo) SELECT GoodsNo,'S1' FROM Reserve");
    // ?1: 1 to reserve, -1 to release
    sqlite3_stmt* reserved = p.prepare(
        "UPDATE CKCurrStore SET WillInQty=IFNULL(WillInQty,0)+?1*(SELECT SUM(InQty) FROM Reserve r WHERE r.GoodsNo=CKCurrStore.GoodsNo),"
        "WillOutQty=IFNULL(WillOutQty,0)+?1*(SELECT SUM(OutQty) FROM Reserve r WHERE r.GoodsNo=CKCurrStore.GoodsNo),"
        "WillTakeQty=IFNULL(WillTakeQty,0)+?1*(SELECT SUM(OutQty) FROM Reserve r WHERE r.GoodsNo=CKCurrStore.GoodsNo) "
        "WHERE StoreNo='S1' AND GoodsNo IN (SELECT GoodsNo FROM Reserve)");
    sqlite3_stmt* audited = p.prepare("UPDATE WWOrder SET CheckFlag=1,CheckMan='Admin',CheckDate='2024-03-05' WHERE OrderNo=?1");
    sqlite3_stmt* unaudited = p.prepare("UPDATE WWOrder SET CheckFlag=0,CheckMan=NULL,CheckDate=NULL WHERE OrderNo=?1");
    const QByteArray number = orderNo(1).toUtf8();
    // ?1 is the sign when one is given, otherwise the order number; statements without parameters
    // are stepped as they are. SQLITE_STATIC suffices because number stays unchanged for the whole
    // function.
    const auto run = [&](sqlite3_stmt* s, int sign = 0) {
        if (sign)
            sqlite3_bind_int(s, 1, sign);
        else if (sqlite3_bind_parameter_count(s) > 0)
            sqlite3_bind_text(s, 1, number.constData(), int(number.size()), SQLITE_STATIC);
        bench::stepDone(s, h);
    };
    const std::vector<double> before = orderFigures(a);
    for (auto _ : state) {
        // IMMEDIATE takes the write lock at once, so a conflict with the account's other
        // connection would show here and not halfway through the writes.
        exec("BEGIN IMMEDIATE");
        run(inspected);
        run(cleared);
        run(gathered);
        run(stockRows);
        // Only goods in Reserve are touched: for others the subquery's SUM would be NULL and would
        // wipe out their quantities.
        run(reserved, 1);
        run(audited);
        // Must precede the check, which reads through the account's connection and sees only what
        // this one has committed.
        exec("COMMIT");
        state.PauseTiming();
        if (!expectAudited(state, a, before))
            break;
        exec("BEGIN IMMEDIATE");
        // Relies on Reserve still holding this iteration's rows. The stock rows added by the audit
        // stay, so later iterations find them in place.
        run(reserved, -1);
        run(unaudited);
        exec("COMMIT");
        state.ResumeTiming();
    }
}
[[maybe_unused]] const bool plainRegistered = bench::firstInProcessAndWarm("BM_PlainSqliteAuditOneOrder", plainAuditOne);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
