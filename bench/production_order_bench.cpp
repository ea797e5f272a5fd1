// A production order of 100 lines whose products have 10 components and 5
// routing steps each in their approved bills of materials: the window's
// save of the edited order (its rows written again and exploded into 1,000
// material and 500 process rows) and its audit (the products' expected
// receipt and the components' expected issue reserved in the store, the
// plan progress sent for each line, the audit mark). The plain side does the
// same deletes, inserts, explosion and reservations as hand-written
// statements straight through SQLite, on a connection of its own to the
// account's file, in one transaction each. Between iterations the order is
// un-audited (not timed).

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "Results.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/Connection.h"
#include "production/orders/SCOrder.h"
#include "support/AccountFixture.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <sqlite3.h>

namespace {

using bench::check;

// The products F0001 to F0100, their bills and the order's lines are all numbered from this count,
// so one order line meets exactly one product and one approved bill.
constexpr int LineCount = 100;
constexpr int Components = 10;
constexpr int Steps = 5;
constexpr int Materials = 200;

// Both benchmarks work on this one account and its order SC1. Each must therefore leave the order
// un-audited with its reservations taken back, or the other's totals, and its own next
// iteration's, would no longer match the fixed figures that are checked.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;

    Account()
    {
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
        account.exec("Insert Into JBDepartMent(DepartmentNo,DepartmentCode,DepartmentName) Values('D1','D1','D1')");
        sqlite3* h = account.connection().handle();
        // The 1,905 goods, process and bill rows go in as one transaction instead of one per
        // insert. The COMMIT at the end of the order header's statement closes it, so the two must
        // stay paired.
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        bench::Plain plain{h};
        // The second parameter sets two flags at once: 0 for the bought-in M goods, 1 for the F
        // products that have a bill.
        sqlite3_stmt* goods = plain.prepare("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,StopFlag,CombineFlag,IsSelfWork) "
                                            "VALUES(?1,?1,?1,'个',0,?2,?2)");
        sqlite3_stmt* process = plain.prepare("INSERT INTO JBProcess(ProcessNo,ProcessCode,ProcessName) VALUES(?1,?1,?1)");
        sqlite3_stmt* bill = plain.prepare("INSERT INTO JBBOM(OrderNo,OrderDate,GoodsNo,CheckFlag) VALUES('B'||?1,'2024-03-01',?1,1)");
        // Two per product with a 5 percent loss is what makes each line of 10 need 10 x 2 x 1.05 =
        // 21 of a component. The expected issue is computed from the same figures.
        sqlite3_stmt* part = plain.prepare("INSERT INTO JBBOMGoods(OrderNo,SerialNo,FGoodsNo,GoodsNo,Quantity,LoseRate,CKPrice,CKAmount) "
                                           "VALUES('B'||?1,?2,?1,?3,2,5,1.5,3)");
        sqlite3_stmt* step = plain.prepare("INSERT INTO JBBOMProcess(OrderNo,SerialNo,FGoodsNo,PrcessSerial,ProcessNo,LabourRate,"
                                           "ReadyTime,WorkTime,MoveTime) VALUES('B'||?1,?2,?1,?2*10,?3,3,0.5,2,1)");
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the bind. Several callers pass a
        // temporary that is gone before the statement is stepped.
        const auto text = [](sqlite3_stmt* s, int i, const QByteArray& t) {
            sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        };
        for (int m = 1; m <= Materials; ++m) {
            text(goods, 1, "M" + QByteArray::number(m).rightJustified(4, '0'));
            sqlite3_bind_int(goods, 2, 0);
            bench::stepDone(goods, h);
        }
        for (int p = 1; p <= Steps; ++p) {
            text(process, 1, "P" + QByteArray::number(p));
            bench::stepDone(process, h);
        }
        for (int n = 1; n <= LineCount; ++n) {
            const QByteArray product = "F" + QByteArray::number(n).rightJustified(4, '0');
            text(goods, 1, product);
            sqlite3_bind_int(goods, 2, 1);
            bench::stepDone(goods, h);
            text(bill, 1, product);
            bench::stepDone(bill, h);
            for (int k = 1; k <= Components; ++k) {
                text(part, 1, product);
                sqlite3_bind_int(part, 2, k);
                // The ten components of a product are neighbours in the ring of 200 materials:
                // product 1 starts at (10 + 1) % 200 + 1 = 12, so M0012, and ends at M0021. Over
                // 100 products the 1,000 rows cover every material five times, so each material's
                // reservation gathers five order lines.
                text(part, 3, "M" + QByteArray::number((n * Components + k) % Materials + 1).rightJustified(4, '0'));
                bench::stepDone(part, h);
            }
            for (int k = 1; k <= Steps; ++k) {
                text(step, 1, product);
                sqlite3_bind_int(step, 2, k);
                text(step, 3, "P" + QByteArray::number(k));
                bench::stepDone(step, h);
            }
        }
        check(sqlite3_exec(h,
                           "INSERT INTO SCOrder(OrderNo,OrderDate,OrderType,StoreNo,StoreName,DepartmentNo,DepartmentName,CheckFlag) "
                           "VALUES('SC1','2024-03-05','普通订单','S1','S1','D1','D1',0);"
                           "COMMIT",
                           nullptr, nullptr, nullptr),
              h);
        for (int n = 1; n <= LineCount; ++n)
            account.exec(QStringLiteral("Insert Into SCOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity,BeginDate,EndDate,"
                                        "SCQtyCheck) Values('SC1',%1,'F%2','F%2','F%2',10,'2024-03-06','2024-03-10','免检')")
                             .arg(n)
                             .arg(n, 4, 10, QLatin1Char('0')));
        // The lines were inserted by plain SQL and not through the window, so the postings that
        // belong to a save are called by hand here.
        orders::SCOrderPostings().saved(account.connection(), QStringLiteral("SC1"));
    }
};

// The order saved and audited: its 100 lines of 10 each exploded into 1,000
// material and 500 process rows, each line's 10 expected in the store and
// its components' 10 x 2 with their 5% loss each expected out, the order
// marked.
bool expectSavedAndAudited(benchmark::State& state, Account& a)
{
    // Five scalar subqueries give one row to compare: 1,000 material rows, 500 process rows, 1,000
    // expected in, 21,000 expected out and one audited order. The sums run over the whole stock
    // table, so a reservation left over from an earlier iteration shows up as a doubled total.
    return bench::expectRow(state, a.account.connection(),
                            QStringLiteral("Select (Select Count(*) From SCOrderMaterial Where OrderNo='SC1'),"
                                           "(Select Count(*) From SCOrderProcess Where OrderNo='SC1'),"
                                           "(Select Sum(WillInQty) From CKCurrStore Where GoodsNo Like 'F%'),"
                                           "(Select Sum(WillOutQty) From CKCurrStore Where GoodsNo Like 'M%'),"
                                           "(Select Count(*) From SCOrder Where OrderNo='SC1' And CheckFlag=1)"),
                            {{"material rows", LineCount * Components},
                             {"process rows", LineCount * Steps},
                             {"expected receipt", LineCount * 10.0},
                             {"expected issue", LineCount * Components * 10 * 2 * 1.05},
                             {"audited", 1}});
}

void saveAndAudit(benchmark::State& state)
{
    Account& a = Account::instance();
    orders::TfrmSCOrder form;
    form.setRequest({.orderNo = QStringLiteral("SC1"), .connection = &a.account.connection()});
    form.resize(1000, 600);
    form.Open();
    // Events still pending from opening the window are handled here, so they don't fall into the
    // first timed iteration.
    QApplication::processEvents();
    for (auto _ : state) {
        // Nothing is changed between the two triggers: the save writes back the same lines, which
        // keeps the expected totals the same in every iteration.
        form.bEdit->trigger();
        form.bSave->trigger();
        // SkipWithError only marks the run as failed; the loop has to be left explicitly.
        if (!form.document->auditAction()) {
            state.SkipWithError("the audit failed");
            break;
        }
        state.PauseTiming();
        if (!expectSavedAndAudited(state, a))
            break;
        // Takes the reservations back before the next round. A second audit on top of the first
        // would otherwise reserve 2,000 and 42,000.
        form.document->unauditAction();
        state.ResumeTiming();
    }
}
// The variable is never read. Its initialiser is what registers the benchmark, before main runs.
[[maybe_unused]] const bool registered = bench::firstInProcessAndWarm("BM_SaveAndAuditOrder100Lines", saveAndAudit);

void plainSaveAndAudit(benchmark::State& state)
{
    Account& a = Account::instance();
    // a connection of its own to the account's file, as a plain program has
    const bench::PlainSqlite own(a.account.connection().handle());
    sqlite3* h = own.handle();
    const auto exec = [h](const char* sql) { check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h); };
    for (auto _ : state) {
        // IMMEDIATE takes the write lock at the start, so a conflict with the account's other
        // connection appears here and not halfway through the statements.
        exec("BEGIN IMMEDIATE");
        // The lines are set aside because they are deleted and written again below. The copy has
        // the source table's columns in the same order, which the later SELECT * insert relies on.
        exec("CREATE TEMP TABLE Lines AS SELECT * FROM SCOrderDetail WHERE OrderNo='SC1'");
        exec("DELETE FROM SCOrderMaterial WHERE OrderNo='SC1'");
        exec("DELETE FROM SCOrderProcess WHERE OrderNo='SC1'");
        exec("DELETE FROM SCOrderDetail WHERE OrderNo='SC1'");
        exec("INSERT INTO SCOrderDetail SELECT * FROM Lines");
        exec("UPDATE SCOrderDetail SET QtyCheckOK=CASE WHEN IFNULL(SCQtyCheck,'')='免检' THEN 0 ELSE 1 END WHERE OrderNo='SC1'");
        exec("INSERT INTO SCOrderMaterial(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,GoodsNo,QtyRate,LoseRate,FGoodsQty,Quantity,"
             "CKPrice,CKAmount,TakeQty) SELECT 'SC1','SC1-'||GSerialNo||'-'||n,GSerialNo,n,FGoodsNo,GoodsNo,QtyRate,LoseRate,Q,Q,CKPrice,"
             "CKAmount,0 FROM (SELECT d.SerialNo AS GSerialNo,ROW_NUMBER() OVER (ORDER BY d.SerialNo,g.OrderNo,g.SerialNo) AS n,"
             "d.GoodsNo AS FGoodsNo,g.GoodsNo,g.Quantity AS QtyRate,g.LoseRate,d.Quantity*g.Quantity*(1+g.LoseRate/100.0) AS Q,"
             "g.CKPrice,g.CKAmount FROM SCOrderDetail d JOIN JBBOM b ON b.GoodsNo=d.GoodsNo AND b.CheckFlag=1 "
             "JOIN JBBOMGoods g ON g.OrderNo=b.OrderNo WHERE d.OrderNo='SC1')");
        // The B columns keep the bill's times for one piece, the others hold them for the line's
        // quantity: for 10 pieces the ready time 0.5 becomes 5, the work time 2 becomes 20. The
        // rates are copied unmultiplied.
        exec("INSERT INTO SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,PrcessSerial,ProcessNo,FGoodsQty,Quantity,"
             "BLabourRate,BOnePrice,BReadyTime,BWorkTime,BMoveTime,LabourRate,OnePrice,ReadyTime,WorkTime,MoveTime,BeginDate,EndDate) "
             "SELECT 'SC1','SC1-'||GSerialNo||'-'||n,GSerialNo,n,FGoodsNo,PrcessSerial,ProcessNo,Q,Q,LabourRate,OnePrice,ReadyTime,"
             "WorkTime,MoveTime,LabourRate,OnePrice,ReadyTime*Q,WorkTime*Q,MoveTime*Q,BeginDate,EndDate FROM (SELECT d.SerialNo AS "
             "GSerialNo,ROW_NUMBER() OVER (ORDER BY d.SerialNo,p.OrderNo,p.SerialNo) AS n,d.GoodsNo AS FGoodsNo,p.PrcessSerial,"
             "p.ProcessNo,d.Quantity AS Q,p.LabourRate,p.OnePrice,p.ReadyTime,p.WorkTime,p.MoveTime,d.BeginDate,d.EndDate "
             "FROM SCOrderDetail d JOIN JBBOM b ON b.GoodsNo=d.GoodsNo AND b.CheckFlag=1 JOIN JBBOMProcess p ON p.OrderNo=b.OrderNo "
             "WHERE d.OrderNo='SC1')");
        exec("DROP TABLE Lines");
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        exec("UPDATE SCOrder SET QtyCheckFlag=EXISTS(SELECT 1 FROM SCOrderDetail WHERE OrderNo='SC1' AND QtyCheckOK=1) WHERE OrderNo='SC1'");
        // One row per goods and direction, with 0 in the other column: F0001 gets 10 in, M0012
        // gets 5 x 21 = 105 out. The temporary table outlives the commit on this connection, and
        // the untimed reversal below needs it.
        exec("CREATE TEMP TABLE Reserve AS SELECT GoodsNo,SUM(Quantity) AS InQty,0 AS OutQty FROM SCOrderDetail WHERE OrderNo='SC1' "
             "GROUP BY GoodsNo UNION ALL SELECT GoodsNo,0,SUM(Quantity-IFNULL(TakeQty,0)) FROM SCOrderMaterial WHERE OrderNo='SC1' "
             "GROUP BY GoodsNo");
        // The update that follows only reaches existing stock rows, so goods not yet in store S1
        // need one first.
        exec("INSERT OR IGNORE INTO CKCurrStore(GoodsNo,StoreNo) SELECT GoodsNo,'S1' FROM Reserve");
        // IFNULL is needed because NULL plus a quantity stays NULL. The sum folds a goods' rows of
        // both directions into one value, and the IN condition keeps goods outside the reservation
        // from being set to NULL.
        exec("UPDATE CKCurrStore SET WillInQty=IFNULL(WillInQty,0)+(SELECT SUM(InQty) FROM Reserve r WHERE r.GoodsNo=CKCurrStore.GoodsNo),"
             "WillOutQty=IFNULL(WillOutQty,0)+(SELECT SUM(OutQty) FROM Reserve r WHERE r.GoodsNo=CKCurrStore.GoodsNo),"
             "WillTakeQty=IFNULL(WillTakeQty,0)+(SELECT SUM(OutQty) FROM Reserve r WHERE r.GoodsNo=CKCurrStore.GoodsNo) "
             "WHERE StoreNo='S1' AND GoodsNo IN (SELECT GoodsNo FROM Reserve)");
        exec("UPDATE SCOrder SET CheckFlag=1,CheckMan='Admin',CheckDate='2024-03-05' WHERE OrderNo='SC1'");
        exec("COMMIT");
        state.PauseTiming();
        // The check reads through the account's connection, not this one, so it can only see the
        // audit after the COMMIT above.
        if (!expectSavedAndAudited(state, a))
            break;
        exec("BEGIN IMMEDIATE");
        // Subtracts exactly the sums that were added, read from the same Reserve table, which may
        // only be dropped afterwards. The drop is needed too, since the next iteration creates the
        // table again.
        exec("UPDATE CKCurrStore SET WillInQty=IFNULL(WillInQty,0)-(SELECT SUM(InQty) FROM Reserve r WHERE r.GoodsNo=CKCurrStore.GoodsNo),"
             "WillOutQty=IFNULL(WillOutQty,0)-(SELECT SUM(OutQty) FROM Reserve r WHERE r.GoodsNo=CKCurrStore.GoodsNo),"
             "WillTakeQty=IFNULL(WillTakeQty,0)-(SELECT SUM(OutQty) FROM Reserve r WHERE r.GoodsNo=CKCurrStore.GoodsNo) "
             "WHERE StoreNo='S1' AND GoodsNo IN (SELECT GoodsNo FROM Reserve)");
        exec("UPDATE SCOrder SET CheckFlag=0,CheckMan=NULL,CheckDate=NULL WHERE OrderNo='SC1'");
        exec("DROP TABLE Reserve");
        exec("COMMIT");
        state.ResumeTiming();
    }
}
[[maybe_unused]] const bool plainRegistered = bench::firstInProcessAndWarm("BM_PlainSqliteSaveAndAuditOrder100Lines", plainSaveAndAudit);

} // namespace

int main(int argc, char** argv)
{
    // The runner is handed the account's release as a callback, so it decides when the shared
    // account is given up.
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
