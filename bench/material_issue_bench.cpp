// Material issues of 10 lines, each taken from a material row of an audited
// production order whose reservations sit in its own store: 300 issues
// written and saved (nothing reserved for such lines) and audited, one
// transaction per save and per audit as the document frames run them; and
// the audit of one issue (stock and lot stock out of the issuing store, the
// order's reservations released in its store, the material rows' TakeQty
// and the order lines' HasTake raised, the audit mark) against the same
// writes hand-written as prepared SQLite statements on a connection of its
// own to the account's file. Between audits the issue is un-audited (not
// timed).

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "Results.h"
#include "platform/db/Connection.h"
#include "production/materials/MaterialDocument.h"
#include "support/AccountFixture.h"

#include <benchmark/benchmark.h>
#include <iterator>
#include <sqlite3.h>
#include <vector>

namespace {

using bench::check;

// One constant sizes the order, its materials and each issue, and it is also the amount
// expectAudited looks for. This holds because every issue line has quantity 1, so 10 lines move
// each sum by exactly 10.
constexpr int Lines = 10;
constexpr int Issues = 300;

// The benchmarks share this one account through instance(), so stock, issues and the number
// counter carry over from one benchmark to the next. Checks therefore compare differences or lower
// bounds, not absolute totals.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    materials::MaterialPostings postings{materials::takeMaterialSetup().schedule};
    // Raised before use, so the first issue is LL000001; it never goes back, which keeps order
    // numbers unique across benchmarks.
    int next = 0;

    Account()
    {
        sqlite3* h = account.connection().handle();
        const auto exec = [h](const QByteArray& sql) { check(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), h); };
        // One transaction around the whole seed, so SQLite commits to the file once and not after
        // every insert.
        exec("BEGIN");
        exec("INSERT INTO JBStore(StoreNo,StoreCode,StoreName) VALUES('S1','S1','S1'),('S2','S2','S2')");
        exec("INSERT INTO JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) VALUES('D1','D1','D1')");
        exec("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag,CombineFlag,IsSelfWork,CostPrice) VALUES('P1','P1','P1',0,1,1,0)");
        // The order belongs to S1 while the issues go out of S2, so an audit has to change two
        // different CKCurrStore rows for each goods.
        exec("INSERT INTO SCOrder(OrderNo,OrderDate,OrderType,StoreNo,DepartmentNo,CheckFlag) "
             "VALUES('SC1','2024-03-05','普通订单','S1','D1',1)");
        // n is at once the goods number, the order line and the material row, so the 10 lines of
        // an issue each touch rows of their own in every table.
        for (int n = 1; n <= Lines; ++n) {
            const QByteArray g = "M" + QByteArray::number(n);
            const QByteArray s = QByteArray::number(n);
            exec("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag,CombineFlag,IsSelfWork,CostPrice) VALUES('" + g + "','" + g
                 + "','" + g + "',0,0,0,2)");
            exec("INSERT INTO SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity) VALUES('SC1'," + s
                 + ",'P1','P1','P1',1000)");
            // GSerialNo names the order line the material belongs to, and SerialNo the material
            // row itself. For n=3 the AutoOrderNo is SC1-3-3, the same text saveIssue writes on
            // its third line.
            exec("INSERT INTO SCOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,GoodsNo,Quantity,TakeQty) "
                 "VALUES('SC1','SC1-" + s + "-" + s + "'," + s + "," + s + ",'P1','" + g + "',1000000,0)");
            // S2 has the stock and no reservations, S1 the reservations and no stock. With 1000000
            // of each, the 300 issues take only 300 per goods and leave plenty for the other
            // benchmarks.
            exec("INSERT INTO CKCurrStore(GoodsNo,StoreNo,Quantity,WillTakeQty,WillOutQty) VALUES('" + g
                 + "','S2',1000000,0,0),('" + g + "','S1',0,1000000,1000000)");
            // The single lot a goods has in S2. The plain lot statement names this LotNo and
            // InDate literally, so a change here must be made there too, or its update matches no
            // row.
            exec("INSERT INTO CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) VALUES('" + g
                 + "','S2','无','1999-01-01',1000000)");
        }
        exec("COMMIT");
    }

    // One issue of 10 lines of the order's material, stored and saved.
    QString saveIssue()
    {
        const QString number = QStringLiteral("LL%1").arg(++next, 6, 10, QLatin1Char('0'));
        db::Connection& c = account.connection();
        c.beginTrans();
        db::Parameters m;
        m.set(QStringLiteral("OrderNo"), number);
        // CKAmount 20 is the total of the lines written below: 10 lines of quantity 1 at price 2.
        // The issue starts unaudited.
        c.execute(QStringLiteral("Insert Into SCTakeMaterial(OrderNo,OrderDate,SCOrderNo,StoreNo,DepartmentNo,CKAmount,CheckFlag) "
                                 "Values(:OrderNo,'2024-03-05','SC1','S2','D1',20,0)"),
                  &m);
        // Named parameters are used more than once: GoodsNo also fills the code and the name, and
        // SerialNo also fills OrderSerialNo, which ties issue line n to material row n of the
        // order.
        const QString line = QStringLiteral(
            "Insert Into SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,CKPrice,CKAmount,CPrice,"
            "CAmount,AutoOrderNo,RelatedOrderNo,OrderSerialNo) Values(:OrderNo,:SerialNo,:GoodsNo,:GoodsNo,:GoodsNo,1,2,2,2,2,"
            ":AutoOrderNo,'SC1',:SerialNo)");
        for (int n = 1; n <= Lines; ++n) {
            db::Parameters p;
            p.set(QStringLiteral("OrderNo"), number);
            p.set(QStringLiteral("SerialNo"), n);
            p.set(QStringLiteral("GoodsNo"), QStringLiteral("M%1").arg(n));
            // arg() replaces every %1 at once, so n=3 gives SC1-3-3.
            p.set(QStringLiteral("AutoOrderNo"), QStringLiteral("SC1-%1-%1").arg(n));
            c.execute(line, &p);
        }
        // Called when the header and all lines are in the tables, and still inside their
        // transaction, so the document and its postings are committed together.
        postings.saved(c, number);
        c.commitTrans();
        return number;
    }

    // Audits the issue, or with `back` takes the audit back. Postings and audit mark share one
    // transaction, so another connection sees both or neither.
    void audit(const QString& number, bool back = false)
    {
        db::Connection& c = account.connection();
        c.beginTrans();
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), number);
        if (back) {
            postings.unaudit(c, number);
            c.execute(QStringLiteral("Update SCTakeMaterial Set CheckFlag=0,CheckMan=Null,CheckDate=Null Where OrderNo=:OrderNo"), &p);
        } else {
            postings.audit(c, number);
            c.execute(QStringLiteral("Update SCTakeMaterial Set CheckFlag=1,CheckMan='Admin',CheckDate='2024-03-05' "
                                     "Where OrderNo=:OrderNo"),
                      &p);
        }
        c.commitTrans();
    }
};

void saveAndAudit300(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state) {
        for (int i = 0; i < Issues; ++i)
            a.audit(a.saveIssue());
    }
    // At least, not exactly, 300: the account is shared, and issues audited by an earlier run of
    // this function stay in it.
    if (a.account.scalar("Select Count(*) From SCTakeMaterial Where CheckFlag=1").toInt() < Issues)
        state.SkipWithError("the issues were not audited");
}
// Fixed at one iteration, because each one adds another 300 issues to the shared account and the
// next would run on larger tables.
BENCHMARK(saveAndAudit300)->Name("BM_SaveAndAudit300IssuesOf10Lines")->Unit(benchmark::kMillisecond)->Iterations(1);

// What an audit of an issue moves: the issuing store's stock and lot stock,
// the order's reservations in its own store, the material rows taken, the
// order lines' HasTake, the issue's audit mark.
std::vector<double> issueFigures(Account& a, const QString& number)
{
    // The order of these columns is the order of moved[] in expectAudited, which pairs them by
    // index. HasTake is not set by the seed, hence the IsNull.
    return bench::numbers(
        a.account.connection(),
        QStringLiteral("Select (Select Sum(Quantity) From CKCurrStore Where StoreNo='S2'),"
                       "(Select Sum(Quantity) From CKCurrStoreDetail Where StoreNo='S2'),"
                       "(Select Sum(WillTakeQty) From CKCurrStore Where StoreNo='S1'),"
                       "(Select Sum(WillOutQty) From CKCurrStore Where StoreNo='S1'),"
                       "(Select Sum(TakeQty) From SCOrderMaterial),(Select Sum(IsNull(HasTake,0)) From SCOrderDetail),"
                       "(Select Count(*) From SCTakeMaterial Where OrderNo='%1' And CheckFlag=1)")
            .arg(number));
}

// The issue's 10 lines of 1 each, audited: every figure moved by one a line
// from `before`, the issue marked.
bool expectAudited(benchmark::State& state, Account& a, const QString& number, const std::vector<double>& before)
{
    const std::vector<double> after = issueFigures(a, number);
    // Signed changes, not totals: stock and reservations fall by 10, taken quantities rise by 10,
    // and the count of this issue's audit mark goes from 0 to 1.
    const std::pair<const char*, double> moved[] = {{"stock issued", -Lines},       {"lot stock issued", -Lines},
                                                    {"reserved to take", -Lines},   {"reserved to go out", -Lines},
                                                    {"material taken", Lines},      {"order lines taken", Lines},
                                                    {"audited", 1}};
    for (std::size_t i = 0; i < std::size(moved); ++i)
        if (!bench::expect(state, QString::fromUtf8(moved[i].first), after[i] - before[i], moved[i].second))
            return false;
    return true;
}

// The issue is saved and the figures are read before the loop, outside the timing. One `before`
// serves all iterations because each ends by un-auditing.
void auditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    const QString number = a.saveIssue();
    const std::vector<double> before = issueFigures(a, number);
    for (auto _ : state) {
        a.audit(number);
        state.PauseTiming();
        // Leaves with the timer still paused; a run marked as failed must not resume it.
        if (!expectAudited(state, a, number, before))
            break;
        // Puts the figures back to `before`. Without it the second audit would show a change of 20
        // where 10 is expected.
        a.audit(number, true);
        state.ResumeTiming();
    }
}
BENCHMARK(auditOne)->Name("BM_AuditIssueOf10Lines")->Unit(benchmark::kMicrosecond);

// The same writes as the audit, per line, as prepared statements.
void plainAuditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    const QString number = a.saveIssue();
    // a connection of its own to the account's file, as a plain program has
    const bench::PlainSqlite own(a.account.connection().handle());
    sqlite3* h = own.handle();
    bench::Plain plain{h};
    sqlite3_stmt* lines = plain.prepare("SELECT GoodsNo,Quantity,AutoOrderNo,RelatedOrderNo,OrderSerialNo FROM SCTakeMaterialDetail "
                                        "WHERE OrderNo=?1 AND GoodsCode IS NOT NULL ORDER BY SerialNo");
    sqlite3_stmt* stock = plain.prepare("UPDATE CKCurrStore SET Quantity=Quantity-?2 WHERE GoodsNo=?1 AND StoreNo='S2'");
    sqlite3_stmt* lot = plain.prepare("UPDATE CKCurrStoreDetail SET Quantity=Quantity-?2 WHERE GoodsNo=?1 AND StoreNo='S2' "
                                      "AND LotNo='无' AND InDate='1999-01-01'");
    // The store comes from the order, not from the issue: SC1 leads to S1, where the reservations
    // are.
    sqlite3_stmt* release = plain.prepare("UPDATE CKCurrStore SET WillTakeQty=WillTakeQty-?2,WillOutQty=WillOutQty-?2 "
                                          "WHERE GoodsNo=?1 AND StoreNo=(SELECT StoreNo FROM SCOrder WHERE OrderNo=?3)");
    sqlite3_stmt* taken = plain.prepare("UPDATE SCOrderMaterial SET TakeQty=TakeQty+?2 WHERE OrderNo=?1 AND SerialNo=?3");
    // Goes from the issue line's serial to the material row, and by its GSerialNo to the order
    // line. IFNULL is needed because adding to a null HasTake would leave it null.
    sqlite3_stmt* hasTake = plain.prepare("UPDATE SCOrderDetail SET HasTake=IFNULL(HasTake,0)+?2 WHERE OrderNo=?1 AND "
                                          "SerialNo=(SELECT GSerialNo FROM SCOrderMaterial WHERE OrderNo=?1 AND SerialNo=?3)");
    sqlite3_stmt* mark = plain.prepare("UPDATE SCTakeMaterial SET CheckFlag=?2,CheckMan='Admin',CheckDate='2024-03-05' WHERE OrderNo=?1");
    // Lives outside `run` because it is bound with SQLITE_STATIC: SQLite keeps the pointer and
    // makes no copy.
    const QByteArray no = number.toUtf8();
    // Sign 1 audits and -1 reverses with the same statements: a line of 1 then gives q = -1, and
    // Quantity-q adds the 1 back.
    const auto run = [&](double sign) {
        // IMMEDIATE takes the write lock at the start, so the read of the lines does not have to
        // be upgraded to a write midway.
        check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        sqlite3_bind_text(lines, 1, no.constData(), int(no.size()), SQLITE_STATIC);
        // The cursor stays open during the updates, which write to other tables than the one it
        // reads.
        while (sqlite3_step(lines) == SQLITE_ROW) {
            const auto goods = reinterpret_cast<const char*>(sqlite3_column_text(lines, 0));
            const double q = sign * sqlite3_column_double(lines, 1);
            const auto order = reinterpret_cast<const char*>(sqlite3_column_text(lines, 3));
            const int serial = sqlite3_column_int(lines, 4);
            for (sqlite3_stmt* s : {stock, lot, release}) {
                // The text belongs to the current row of `lines` and is gone at its next step, so
                // SQLite is told to copy it.
                sqlite3_bind_text(s, 1, goods, -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(s, 2, q);
                // Only `release` has a third parameter; binding one on the other two would be a
                // range error.
                if (s == release)
                    sqlite3_bind_text(s, 3, order, -1, SQLITE_TRANSIENT);
                bench::stepDone(s, h);
            }
            for (sqlite3_stmt* s : {taken, hasTake}) {
                sqlite3_bind_text(s, 1, order, -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(s, 2, q);
                sqlite3_bind_int(s, 3, serial);
                bench::stepDone(s, h);
            }
        }
        // A stepped statement must be reset before it can be bound again, which the next run does.
        sqlite3_reset(lines);
        sqlite3_bind_text(mark, 1, no.constData(), int(no.size()), SQLITE_STATIC);
        sqlite3_bind_int(mark, 2, sign > 0 ? 1 : 0);
        bench::stepDone(mark, h);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    };
    const std::vector<double> before = issueFigures(a, number);
    for (auto _ : state) {
        run(1);
        state.PauseTiming();
        // The figures are read through the account's own connection, which sees these writes
        // because run() has committed them.
        if (!expectAudited(state, a, number, before))
            break;
        run(-1);
        state.ResumeTiming();
    }
}
BENCHMARK(plainAuditOne)->Name("BM_PlainSqliteAuditIssueOf10Lines")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // No benchmark releases the shared account itself, so its release is handed to the runner.
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
