// Work reports of two workers on the first of two steps of a production
// order line, each audited with the hand-over option on, so that every
// audit also writes the transfer of its good pieces to the next step: 1,000
// reports audited, one transaction each as the document frame runs them;
// and the audit of one report (the step's four counters, the order line's
// move flags, the dispatch's four counters, the transfer's number and row,
// the last-step test, the audit mark) against the same writes hand-written
// as prepared SQLite statements on a connection of its own to the account's
// file. Between audits the report is un-audited, which deletes its transfer
// (not timed).

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "Results.h"
#include "common/ProcessValues.h"
#include "platform/db/Connection.h"
#include "production/shopfloor/ShopfloorPostings.h"
#include "support/AccountFixture.h"

#include <benchmark/benchmark.h>
#include <iterator>
#include <sqlite3.h>
#include <vector>

namespace {

using bench::check;

// Times the auditing of work reports through WorkReportPostings and, for comparison, through
// hand-written SQLite statements. The three benchmarks share one held Account, whose single order
// line, step and dispatch take every posting, so counters pile up from one benchmark to the next
// and the checks compare differences, not totals. storeReport writes an unaudited report, audit
// posts it or takes it back, and reportFigures with expectAudited prove what one audit moved. The
// single-report benchmarks un-audit after each timed audit, so the next one starts from the same
// figures.
constexpr int Reports = 1000;

// Holds the seeded account and the report counter for the benchmarks here. The seeding is done in
// the constructor alone, so a benchmark must not count on untouched tables: audit1000 leaves its
// 1,000 reports audited and their transfers in place.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    shopfloor::WorkReportPostings postings;
    // Raised before use and never set back, so report numbers run HB000001, HB000002 and on across
    // the benchmarks and no two of them collide.
    int next = 0;

    // Builds order SC1 with one line of goods P1, made in two steps, and dispatch PG1 on the first
    // step, SC1-1-1. These keys are spelled out again in storeReport, in reportFigures and partly
    // in the plain transfer statement, so a change here has to be made there too.
    Account()
    {
        // Switched on before the first audit, because expectAudited demands one transfer for each
        // audited report and the plain side writes one unconditionally.
        common::AutoHandoverOnReport = true;
        sqlite3* h = account.connection().handle();
        const auto exec = [h](const QByteArray& sql) { check(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), h); };
        exec("BEGIN");
        exec("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,StopFlag,CombineFlag,IsSelfWork,CostPrice) VALUES('P1','P1','P1',0,1,1,0)");
        exec("INSERT INTO JBWCenter(WCenterNo,WCenterCode,WCenterName) VALUES('W1','W1','W1')");
        exec("INSERT INTO JBProcess(ProcessNo,ProcessCode,ProcessName,StopFlag) VALUES('R1','R1','R1',0)");
        exec("INSERT INTO SCOrder(OrderNo,OrderDate,OrderType,CheckFlag) VALUES('SC1','2024-03-05','普通订单',1)");
        // A billion pieces leave room for 100,000,000 reports of 10, so repeated audits do not
        // come near the ordered quantity.
        exec("INSERT INTO SCOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity) VALUES('SC1',1,'P1',1000000000)");
        // Step SC1-1-1 has serial 10 and has received the full quantity; SC1-1-2 has serial 20 and
        // has received nothing. The higher serial is what gives the first step's good pieces a
        // next step to go to.
        exec("INSERT INTO SCOrderProcess(OrderNo,AutoOrderNo,GSerialNo,SerialNo,FGoodsNo,PrcessSerial,ProcessNo,Quantity,ReciveQty,"
             "LabourRate,OnePrice) VALUES('SC1','SC1-1-1',1,1,'P1',10,'R1',1000000000,1000000000,1.5,0.8),"
             "('SC1','SC1-1-2',1,2,'P1',20,'R1',1000000000,0,1.5,0.8)");
        exec("INSERT INTO SCProcess(OrderNo,OrderDate,AutoOrderNo,TQuantity,CheckFlag) VALUES('PG1','2024-03-05','SC1-1-1',10,1)");
        exec("COMMIT");
    }

    // Stores a report ready for auditing and returns its number. The header has to agree with its
    // two lines: 6 + 4 = 10 pieces, 5 + 4 = 9 good, 1 + 0 = 1 bad, no scrap. expectAudited has
    // these same sums written in.
    QString storeReport()
    {
        const QString number = QStringLiteral("HB%1").arg(++next, 6, 10, QLatin1Char('0'));
        db::Connection& c = account.connection();
        c.beginTrans();
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), number);
        c.execute(QStringLiteral("Insert Into SCHB(OrderNo,OrderDate,ProcessOrderNo,AutoOrder,TQuantity,TQualifiedQty,TUnQualifiedQty,"
                                 "TScrapQty,CheckFlag) Values(:OrderNo,'2024-03-06','PG1','SC1-1-1',10,9,1,0,0)"),
                  &p);
        c.execute(QStringLiteral("Insert Into SCHBDetail(OrderNo,SerialNo,EmployeeNo,Quantity,QualifiedQty,UnQualifiedQty,ScrapQty) "
                                 "Values(:OrderNo,1,'E1',6,5,1,0),(:OrderNo,2,'E2',4,4,0,0)"),
                  &p);
        c.commitTrans();
        return number;
    }

    // Audits a report, or with `back` set un-audits it. Posting and mark share one transaction, so
    // other connections see the counters and CheckFlag change at the same commit. The posting runs
    // first and therefore finds CheckFlag as the previous call left it.
    void audit(const QString& number, bool back = false)
    {
        db::Connection& c = account.connection();
        c.beginTrans();
        db::Parameters p;
        p.set(QStringLiteral("OrderNo"), number);
        if (back) {
            postings.unaudit(c, number);
            c.execute(QStringLiteral("Update SCHB Set CheckFlag=0,CheckMan=Null,CheckDate=Null Where OrderNo=:OrderNo"), &p);
        } else {
            postings.audit(c, number);
            c.execute(QStringLiteral("Update SCHB Set CheckFlag=1,CheckMan='Admin',CheckDate='2024-03-06' Where OrderNo=:OrderNo"), &p);
        }
        c.commitTrans();
    }
};

// The reports are stored before the timed loop, which is held to one iteration: it never
// un-audits, so a second pass would audit reports that are already marked.
void audit1000(benchmark::State& state)
{
    Account& a = Account::instance();
    std::vector<QString> numbers;
    for (int i = 0; i < Reports; ++i)
        numbers.push_back(a.storeReport());
    for (auto _ : state) {
        for (const QString& number : numbers)
            a.audit(number);
    }
    // A lower bound, not an exact count, since the account is shared and other transfers may be in
    // the table.
    if (a.account.scalar("Select Count(*) From SCMove Where CreatedBy Is Not Null").toInt() < Reports)
        state.SkipWithError("the transfers were not written");
}
BENCHMARK(audit1000)->Name("BM_Audit1000WorkReportsWritingTheirTransfers")->Unit(benchmark::kMillisecond)->Iterations(1);

// What an audit of a report moves: the step's four counters, the
// dispatch's four, the transfer to the next step (its rows and pieces), the
// report's audit mark.
std::vector<double> reportFigures(Account& a, const QString& number)
{
    // One arg call replaces each %1 with the report number. Nothing joins the two tables to each
    // other, but each is pinned to one seeded row, so a single row of 11 figures comes back. Their
    // order must match the list in expectAudited, which pairs them by position. The last three
    // figures concern this report alone; the eight counters are totals over all reports.
    return bench::numbers(
        a.account.connection(),
        QStringLiteral("Select p.HBQuantity,p.QualifiedQty,p.UnQualifiedQty,p.ScrapQty,d.OpQuantity,d.WorkQualifiedQty,"
                       "d.WorkUnQualifiedQty,d.WorkScrapQty,"
                       "(Select Count(*) From SCMove Where CreatedBy='%1'),(Select IsNull(Sum(Quantity),0) From SCMove Where CreatedBy='%1'),"
                       "(Select Count(*) From SCHB Where OrderNo='%1' And CheckFlag=1) "
                       "From SCOrderProcess p,SCProcess d Where p.AutoOrderNo='SC1-1-1' And d.OrderNo='PG1'")
            .arg(number));
}

// The report's 10 pieces, 9 good and 1 not, audited: each counter moved by
// them from `before`, the 9 good ones handed over in one transfer, the
// report marked.
bool expectAudited(benchmark::State& state, Account& a, const QString& number, const std::vector<double>& before)
{
    const std::vector<double> after = reportFigures(a, number);
    // Entry i is the change expected in column i of reportFigures. After audit1000, for instance,
    // the step's pieces would go from 10,000 to 10,010, while this report's transfers go from 0 to
    // 1.
    const std::pair<const char*, double> moved[] = {
        {"step's pieces", 10},      {"step's good pieces", 9},  {"step's bad pieces", 1},   {"step's scrap", 0},
        {"dispatch's pieces", 10},  {"dispatch's good pieces", 9}, {"dispatch's bad pieces", 1}, {"dispatch's scrap", 0},
        {"transfers", 1},           {"pieces handed over", 9},  {"audited", 1}};
    for (std::size_t i = 0; i < std::size(moved); ++i)
        if (!bench::expect(state, QString::fromUtf8(moved[i].first), after[i] - before[i], moved[i].second))
            return false;
    return true;
}

// Audits one and the same report over and over. `before` is read once, so each un-audit has to
// restore the figures exactly: if one left its 10 pieces on the step, the next audit would show 20
// moved instead of 10 and fail the check.
void auditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    const QString number = a.storeReport();
    const std::vector<double> before = reportFigures(a, number);
    for (auto _ : state) {
        a.audit(number);
        state.PauseTiming();
        if (!expectAudited(state, a, number, before))
            break;
        a.audit(number, true);
        state.ResumeTiming();
    }
}
BENCHMARK(auditOne)->Name("BM_AuditWorkReport")->Unit(benchmark::kMicrosecond);

// The same reads and writes, as prepared statements.
void plainAuditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    const QString number = a.storeReport();
    // a connection of its own to the account's file, as a plain program has
    const bench::PlainSqlite own(a.account.connection().handle());
    sqlite3* h = own.handle();
    // Declared after `own`, so it is destroyed before the connection whose handle it uses.
    bench::Plain plain{h};
    sqlite3_stmt* header = plain.prepare(
        "SELECT h.AutoOrder,h.ProcessOrderNo,p.OrderNo,p.GSerialNo,p.PrcessSerial,h.TQuantity,h.TQualifiedQty,h.TUnQualifiedQty,"
        "h.TScrapQty,d.TQuantity,p.HBQuantity,p.ReciveQty,p.FGoodsNo FROM SCHB h JOIN SCOrderProcess p ON p.AutoOrderNo=h.AutoOrder "
        "JOIN SCProcess d ON d.OrderNo=h.ProcessOrderNo WHERE h.OrderNo=?1");
    // The amounts are added, so negative ones take an audit back with the same statement. IFNULL
    // lets a counter that is still NULL start from 0.
    sqlite3_stmt* step = plain.prepare("UPDATE SCOrderProcess SET HBQuantity=IFNULL(HBQuantity,0)+?2,QualifiedQty=IFNULL(QualifiedQty,0)+?3,"
                                       "UnQualifiedQty=IFNULL(UnQualifiedQty,0)+?4,ScrapQty=IFNULL(ScrapQty,0)+?5 WHERE AutoOrderNo=?1");
    // The first two flags look at the line's first step and the third at its last, hence the
    // opposite sort orders with LIMIT 1. With 1,000,000,000 received of 1,000,000,000 ordered,
    // HasCanMove and HasMoveTake both come out as 1.
    sqlite3_stmt* flags = plain.prepare(
        "UPDATE SCOrderDetail SET HasCanMove=(SELECT IFNULL(ReciveQty,0)>0 FROM SCOrderProcess WHERE OrderNo=?1 AND GSerialNo=?2 "
        "ORDER BY PrcessSerial LIMIT 1),HasMoveTake=(SELECT IFNULL(ReciveQty,0)>=SCOrderDetail.Quantity FROM SCOrderProcess "
        "WHERE OrderNo=?1 AND GSerialNo=?2 ORDER BY PrcessSerial LIMIT 1),HasMoveFinish=(SELECT IFNULL(HasMoveQty,0)>="
        "SCOrderDetail.Quantity FROM SCOrderProcess WHERE OrderNo=?1 AND GSerialNo=?2 ORDER BY PrcessSerial DESC LIMIT 1) "
        "WHERE OrderNo=?1 AND SerialNo=?2");
    sqlite3_stmt* dispatch = plain.prepare(
        "UPDATE SCProcess SET OpQuantity=IFNULL(OpQuantity,0)+?2,WorkQualifiedQty=IFNULL(WorkQualifiedQty,0)+?3,"
        "WorkUnQualifiedQty=IFNULL(WorkUnQualifiedQty,0)+?4,WorkScrapQty=IFNULL(WorkScrapQty,0)+?5 WHERE OrderNo=?1");
    sqlite3_stmt* lastStep = plain.prepare("SELECT 1 FROM SCOrderProcess WHERE OrderNo=?1 AND GSerialNo=?2 AND PrcessSerial>?3");
    sqlite3_stmt* numbering = plain.prepare("UPDATE JBBill SET OrderNo=IFNULL(OrderNo,0)+1 WHERE BillName='SCMove'");
    // Selects the receiving step, serial 20, so that its number and rates go into the transfer.
    // Without that row the statement would insert nothing and raise no error; the transfer count
    // in expectAudited would show it.
    sqlite3_stmt* transfer = plain.prepare(
        "INSERT INTO SCMove(OrderNo,OrderDate,MoveType,OutAutoOrderNo,InAutoOrderNo,LabourRate,OnePrice,SCOrderNo,GoodsNo,Quantity,"
        "Operator,CreatedBy,CheckFlag) SELECT 'YJP'||?6,'2024-03-06',2,?1,AutoOrderNo,LabourRate,OnePrice,?2,?3,?4,'Admin',?5,0 "
        "FROM SCOrderProcess WHERE OrderNo=?2 AND GSerialNo=1 AND PrcessSerial=20");
    sqlite3_stmt* undo = plain.prepare("DELETE FROM SCMove WHERE CreatedBy=?1");
    sqlite3_stmt* mark = plain.prepare("UPDATE SCHB SET CheckFlag=?2,CheckMan='Admin',CheckDate='2024-03-06' WHERE OrderNo=?1");
    // Outlives every call of `run`, so it can be bound as SQLITE_STATIC. The keys read inside
    // `run` end with the call while their bindings remain, so those are bound as SQLITE_TRANSIENT.
    const QByteArray no = number.toUtf8();
    int n = 0;
    // run(1) audits and run(-1) takes the audit back along the same path, except that the transfer
    // is inserted in the one case and deleted in the other.
    const auto run = [&](double sign) {
        // IMMEDIATE takes the write lock before the header is read, so the transaction does not
        // have to turn from reader into writer halfway.
        check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        sqlite3_bind_text(header, 1, no.constData(), int(no.size()), SQLITE_STATIC);
        if (sqlite3_step(header) != SQLITE_ROW)
            check(SQLITE_ERROR, h);
        // Copied, because SQLite's text pointers are no longer valid after the reset below.
        const QByteArray at = reinterpret_cast<const char*>(sqlite3_column_text(header, 0));
        const QByteArray disp = reinterpret_cast<const char*>(sqlite3_column_text(header, 1));
        const QByteArray order = reinterpret_cast<const char*>(sqlite3_column_text(header, 2));
        const QByteArray goods = reinterpret_cast<const char*>(sqlite3_column_text(header, 12));
        const int line = sqlite3_column_int(header, 3);
        const int serial = sqlite3_column_int(header, 4);
        // Pieces, good, bad and scrap: 10, 9, 1, 0 for an audit and the same negated for its
        // undoing.
        const double parts[] = {sign * sqlite3_column_double(header, 5), sign * sqlite3_column_double(header, 6),
                                sign * sqlite3_column_double(header, 7), sign * sqlite3_column_double(header, 8)};
        sqlite3_reset(header);
        // Both updates take their key in ?1 and the four amounts in ?2 to ?5, so one loop serves
        // them; only the key differs.
        for (sqlite3_stmt* s : {step, dispatch}) {
            const QByteArray& key = s == step ? at : disp;
            sqlite3_bind_text(s, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_double(s, 2 + i, parts[i]);
            bench::stepDone(s, h);
        }
        sqlite3_bind_text(flags, 1, order.constData(), int(order.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(flags, 2, line);
        bench::stepDone(flags, h);
        sqlite3_bind_text(lastStep, 1, order.constData(), int(order.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(lastStep, 2, line);
        sqlite3_bind_int(lastStep, 3, serial);
        // Finds serial 20 after serial 10, but the answer is not used: the lookup is run as part
        // of the measured work, and the transfer statement names serial 20 itself.
        sqlite3_step(lastStep);
        sqlite3_reset(lastStep);
        if (sign > 0) {
            bench::stepDone(numbering, h);
            sqlite3_bind_text(transfer, 1, at.constData(), int(at.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(transfer, 2, order.constData(), int(order.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(transfer, 3, goods.constData(), int(goods.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(transfer, 4, parts[1]);
            sqlite3_bind_text(transfer, 5, no.constData(), int(no.size()), SQLITE_STATIC);
            sqlite3_bind_int(transfer, 6, ++n);
            bench::stepDone(transfer, h);
        } else {
            sqlite3_bind_text(undo, 1, no.constData(), int(no.size()), SQLITE_STATIC);
            bench::stepDone(undo, h);
        }
        sqlite3_bind_text(mark, 1, no.constData(), int(no.size()), SQLITE_STATIC);
        sqlite3_bind_int(mark, 2, sign > 0 ? 1 : 0);
        bench::stepDone(mark, h);
        // Has to come before expectAudited, which reads through the account's connection and sees
        // only committed changes.
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    };
    const std::vector<double> before = reportFigures(a, number);
    for (auto _ : state) {
        run(1);
        state.PauseTiming();
        if (!expectAudited(state, a, number, before))
            break;
        run(-1);
        state.ResumeTiming();
    }
}
BENCHMARK(plainAuditOne)->Name("BM_PlainSqliteAuditWorkReport")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The callback gives the runner the means to destroy the shared account.
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
