// A whole-store stocktake of 20,000 goods counted on 3 approved count
// sheets: the window's summary of the sheets into the stocktake's lines, its
// save (the lines and the header's total), and its audit (the check
// repeated, every line revalued at the goods' cost now and the header's
// total with them, every line's difference posted into the store's and the
// lot's stock, the lots' cost prices, the stock moment, the end time, the
// audit mark). The plain side sums the sheets and writes the lines and the
// total in one transaction (the save), then revalues and posts the
// differences in another (the audit), as set-based statements straight
// through SQLite on a connection of its own to the account's file, each
// commit as durable as ours.
// Between iterations the stocktake is un-audited, every goods' count on its
// first sheet moves by one and every goods' cost price by one, up and back
// down in turn (not timed), so that each summary changes all 20,000 lines
// and each audit revalues and posts them anew.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "framework/documents/DocumentController.h"
#include "platform/db/Connection.h"
#include "support/AccountFixture.h"
#include "warehouse/stocktake/CKAllCheck.h"
#include "PlainStatements.h"

#include <benchmark/benchmark.h>
#include <QPushButton>
#include <sqlite3.h>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr int GoodsCount = 20000;
const QString Stocktake = QStringLiteral("ZP1");

using bench::check;

// The counts of every goods' first sheet and every goods' cost price moved
// by one, up or back down: the count the next iteration must post for
// G000010 (10 in stock, 11 counted), and the cost its audit values the lines
// at (the lines were saved at 2, and each audit's cost differs from the one
// before).
struct Recount {
    bool up = false;
    double expectedG10() const { return up ? 12 : 11; }
    double cost() const { return up ? 4 : 3; }
    void next(sqlite3* h)
    {
        up = !up;
        check(sqlite3_exec(h, up ? "UPDATE CKSaveCheckDetail SET Quantity=Quantity+1 WHERE SerialNo<100000;"
                                   "UPDATE JBGoods SET CostPrice=CostPrice+1"
                                 : "UPDATE CKSaveCheckDetail SET Quantity=Quantity-1 WHERE SerialNo<100000;"
                                   "UPDATE JBGoods SET CostPrice=CostPrice-1",
                           nullptr, nullptr, nullptr),
              h);
    }
    // A run of either side starts from the counts as they were, which the
    // lines may hold already (the run before it saved them last): they move
    // first then, so that its first iteration too changes every line.
    void startFrom(sqlite3* h)
    {
        if (linesSavedUp == up)
            next(h);
    }
    // Whether the stocktake's lines were last saved with the counts moved up.
    static inline std::optional<bool> linesSavedUp;
};

double stepValue(sqlite3* h, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), h);
    check(sqlite3_step(s), h);
    const double value = sqlite3_column_double(s, 0);
    sqlite3_finalize(s);
    return value;
}

// What an audit must have posted, on either side: every goods' stock in the
// store and in its lot is what its sheets counted (the store holds nothing
// else), G000010's count as the recount makes it.
bool posted(benchmark::State& state, sqlite3* h, const Recount& recount)
{
    const double counted = stepValue(h, "SELECT SUM(d.Quantity) FROM CKSaveCheckDetail d JOIN CKSaveCheck s ON "
                                        "s.OrderNo=d.OrderNo WHERE s.CheckFlag=1 AND s.WholeOrderNo='ZP1'");
    if (stepValue(h, "SELECT Quantity FROM CKCurrStore WHERE GoodsNo='G000010'") != recount.expectedG10()) {
        state.SkipWithError("the counts were not posted");
        return false;
    }
    const auto same = [&](const char* what, const char* sql) {
        const double got = stepValue(h, sql);
        if (got == counted)
            return true;
        static std::string why;
        why = std::string(what) + " " + std::to_string(got) + ", counted " + std::to_string(counted);
        state.SkipWithError(why.c_str());
        return false;
    };
    // Each line's difference and its money at the goods' cost price (a line
    // counted as booked moves nothing and keeps its price), against the 10
    // every goods had in stock, the header's total their sum, the lots that
    // moved at that cost; the stocktake marked audited.
    const auto is = [&](const char* what, const char* sql, double wanted) {
        const double got = stepValue(h, sql);
        if (got == wanted)
            return true;
        static std::string why;
        why = std::string(what) + " " + std::to_string(got) + ", wanted " + std::to_string(wanted);
        state.SkipWithError(why.c_str());
        return false;
    };
    const double difference = counted - 10.0 * GoodsCount;
    const double cost = recount.cost();
    const std::string costText = std::to_string(int(cost));
    const std::string lineCost = "SELECT COUNT(*) FROM CKWholeCheckDetail WHERE OrderNo='ZP1' AND ((Quantity<>0 AND IFNULL(CKPrice,0)<>"
                               + costText + ") OR abs(IFNULL(CKAmount,0)-Quantity*" + costText + ")>0.001)";
    const std::string lotCost = "SELECT COUNT(*) FROM CKCurrStoreDetail l JOIN CKWholeCheckDetail d ON d.OrderNo='ZP1' AND "
                                "d.GoodsNo=l.GoodsNo WHERE l.StoreNo='S1' AND d.Quantity<>0 AND IFNULL(l.CostPrice,0)<>" + costText;
    return same("store stock", "SELECT SUM(Quantity) FROM CKCurrStore WHERE StoreNo='S1'") &&
           same("lot stock", "SELECT SUM(Quantity) FROM CKCurrStoreDetail WHERE StoreNo='S1'") &&
           same("lines counted", "SELECT SUM(RealQuantity) FROM CKWholeCheckDetail WHERE OrderNo='ZP1'") &&
           is("lines' differences", "SELECT SUM(Quantity) FROM CKWholeCheckDetail WHERE OrderNo='ZP1'", difference) &&
           is("lines' money", "SELECT SUM(CKAmount) FROM CKWholeCheckDetail WHERE OrderNo='ZP1'", cost * difference) &&
           is("lines not at the goods' cost or whose money is not their difference at it", lineCost.c_str(), 0) &&
           is("the stocktake's total", "SELECT Amount FROM CKWholeCheck WHERE OrderNo='ZP1'", cost * difference) &&
           is("lots moved not at the goods' cost", lotCost.c_str(), 0) &&
           is("stocktakes audited",
              "SELECT COUNT(*) FROM CKWholeCheck WHERE OrderNo='ZP1' AND CheckFlag=1 AND EndTime IS NOT NULL AND "
              "StockMoved IS NOT NULL AND CheckDate IS NOT NULL AND IFNULL(CheckMan,'')<>''",
              1);
}

// An account with 20,000 goods in store S1 (each 10 in the lot 无, at the
// cost price 3), the stocktake ZP1 started with a line per goods at the
// price 2, and 3 approved count sheets: every goods counted on one sheet,
// every tenth also on a second.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;

    bool existed = false;

    Account()
    {
        existed = bench::keptDatabase(account.connection(), QStringLiteral("stocktake-20000-2"), [this] { fill(); },
                                      bench::KeptAccount::Copied);
    }

    // Written once, by the first process; every process then starts from a copy of it.
    void fill()
    {
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
        sqlite3* h = account.connection().handle();
        check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
        const char* statements[] = {
            "INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,StopFlag) VALUES(?1,?1,?1,'个',3,0)",
            "INSERT INTO CKCurrStore(GoodsNo,StoreNo,Quantity,CostPrice,Amount) VALUES(?1,'S1',10,3,30)",
            "INSERT INTO CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity) VALUES(?1,'S1','无','1999-01-01',0,10)",
            "INSERT INTO CKWholeCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BaseUnit,AccountQuantity,Quantity,CKPrice) "
            "VALUES('ZP1',?2,?1,?1,?1,'个',10,0,2)",
            "INSERT INTO CKSaveCheckDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Quantity) VALUES('PL' || (?2 % 3),?2,?1,?1,?1,"
            "9 + (?2 % 3))",
        };
        std::vector<sqlite3_stmt*> prepared;
        for (const char* sql : statements) {
            sqlite3_stmt* s = nullptr;
            check(sqlite3_prepare_v2(h, sql, -1, &s, nullptr), h);
            prepared.push_back(s);
        }
        for (int n = 1; n <= GoodsCount; ++n) {
            const QByteArray goods = "G" + QByteArray::number(n).rightJustified(6, '0');
            for (sqlite3_stmt* s : prepared) {
                sqlite3_bind_text(s, 1, goods.constData(), int(goods.size()), SQLITE_TRANSIENT);
                if (sqlite3_bind_parameter_count(s) > 1)
                    sqlite3_bind_int(s, 2, n);
                check(sqlite3_step(s), h);
                sqlite3_reset(s);
            }
        }
        for (sqlite3_stmt* s : prepared)
            sqlite3_finalize(s);
        check(sqlite3_exec(h,
                           "INSERT INTO CKSaveCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity) "
                           "SELECT 'PL' || ((SerialNo + 1) % 3),SerialNo + 100000,GoodsNo,1 FROM CKSaveCheckDetail WHERE SerialNo % 10 = 0;"
                           "COMMIT",
                           nullptr, nullptr, nullptr),
              h);
        account.exec("Insert Into CKWholeCheck(OrderNo,OrderDate,StoreNo,StoreName,CheckFlag) Values('ZP1','2024-03-05','S1','S1',0)");
        for (int sheet = 0; sheet < 3; ++sheet)
            account.exec(QStringLiteral("Insert Into CKSaveCheck(OrderNo,OrderDate,WholeOrderNo,StoreNo,CheckFlag) "
                                        "Values('PL%1','2024-03-05','ZP1','S1',1)")
                             .arg(sheet));
    }
};

void summarizeAndAudit(benchmark::State& state)
{
    Account& a = Account::instance();
    stocktake::TfrmCKAllCheck form;
    form.setRequest({.orderNo = Stocktake, .connection = &a.account.connection()});
    form.resize(1000, 600);
    form.Open();
    QApplication::processEvents();
    Recount recount;
    recount.startFrom(a.account.connection().handle());
    for (auto _ : state) {
        form.bEdit->trigger();
        form.suibtDistrCheck->click();
        form.bSave->trigger();
        Recount::linesSavedUp = recount.up;
        if (!form.document->auditAction()) {
            state.SkipWithError("the audit failed");
            break;
        }
        state.PauseTiming();
        if (!posted(state, a.account.connection().handle(), recount))
            break;
        form.document->unauditAction();
        recount.next(a.account.connection().handle());
        state.ResumeTiming();
    }
    // The account's counts as they were for the next benchmark.
    if (recount.up)
        recount.next(a.account.connection().handle());
}
[[maybe_unused]] const bool auditRegistered =
    bench::firstInProcessAndWarm("BM_WholeStocktake20000GoodsSummedAndAudited", summarizeAndAudit);

void plainSummarizeAndAudit(benchmark::State& state)
{
    // a connection of its own to the account's file, as a plain program has
    const bench::PlainSqlite own(Account::instance().account.connection().handle());
    sqlite3* h = own.handle();
    const auto exec = [h](const char* sql) { check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h); };
    Recount recount;
    recount.startFrom(h);
    for (auto _ : state) {
        // the save: the sheets summed into the lines, their differences and
        // the header's total
        exec("BEGIN IMMEDIATE");
        exec("UPDATE CKWholeCheckDetail SET RealQuantity=0 WHERE OrderNo='ZP1'");
        exec("UPDATE CKWholeCheckDetail SET RealQuantity=c.Quantity FROM (SELECT d.GoodsNo,SUM(d.Quantity) AS Quantity "
             "FROM CKSaveCheckDetail d JOIN CKSaveCheck s ON s.OrderNo=d.OrderNo WHERE s.CheckFlag=1 AND s.WholeOrderNo='ZP1' "
             "GROUP BY d.GoodsNo) c WHERE CKWholeCheckDetail.OrderNo='ZP1' AND CKWholeCheckDetail.GoodsNo=c.GoodsNo");
        exec("UPDATE CKWholeCheckDetail SET Quantity=RealQuantity-AccountQuantity,CKAmount=(RealQuantity-AccountQuantity)*CKPrice "
             "WHERE OrderNo='ZP1'");
        exec("UPDATE CKWholeCheck SET Amount=(SELECT ROUND(SUM(CKAmount),2) FROM CKWholeCheckDetail WHERE OrderNo='ZP1') "
             "WHERE OrderNo='ZP1'");
        exec("COMMIT");
        Recount::linesSavedUp = recount.up;
        // the audit: every line valued at its goods' cost now, the header's
        // total with them, every difference posted into the store and its
        // lot (the lot at the goods' cost), the stocktake marked audited
        exec("BEGIN IMMEDIATE");
        exec("UPDATE CKWholeCheckDetail SET CKPrice=g.CostPrice,CKAmount=ROUND(CKWholeCheckDetail.Quantity*g.CostPrice,2) "
             "FROM JBGoods g WHERE CKWholeCheckDetail.OrderNo='ZP1' AND CKWholeCheckDetail.Quantity<>0 AND "
             "g.GoodsNo=CKWholeCheckDetail.GoodsNo AND "
             "(CKWholeCheckDetail.CKPrice IS NOT g.CostPrice OR "
             "CKWholeCheckDetail.CKAmount IS NOT ROUND(CKWholeCheckDetail.Quantity*g.CostPrice,2))");
        exec("UPDATE CKCurrStore SET Quantity=CKCurrStore.Quantity+d.Quantity FROM CKWholeCheckDetail d WHERE "
             "d.OrderNo='ZP1' AND d.Quantity<>0 AND CKCurrStore.StoreNo='S1' AND CKCurrStore.GoodsNo=d.GoodsNo");
        exec("UPDATE CKCurrStoreDetail SET Quantity=CKCurrStoreDetail.Quantity+d.Quantity,CostPrice=g.CostPrice "
             "FROM CKWholeCheckDetail d JOIN JBGoods g ON g.GoodsNo=d.GoodsNo WHERE d.OrderNo='ZP1' AND d.Quantity<>0 AND "
             "CKCurrStoreDetail.StoreNo='S1' AND CKCurrStoreDetail.LotNo='无' AND CKCurrStoreDetail.GoodsNo=d.GoodsNo");
        const bool negative = stepValue(h, "SELECT MIN(Quantity) FROM CKCurrStore WHERE StoreNo='S1'") < 0;
        exec("UPDATE CKWholeCheck SET Amount=(SELECT ROUND(SUM(CKAmount),2) FROM CKWholeCheckDetail WHERE OrderNo='ZP1'),"
             "CheckFlag=1,CheckMan='admin',CheckDate='2024-03-05 10:00:00',EndTime='2024-03-05 10:00:00',"
             "StockMoved='2024-03-05 10:00:00 000001' WHERE OrderNo='ZP1'");
        exec("COMMIT");
        if (negative) {
            state.SkipWithError("negative stock");
            break;
        }
        state.PauseTiming();
        if (!posted(state, h, recount))
            break;
        exec("BEGIN IMMEDIATE");
        exec("UPDATE CKCurrStore SET Quantity=CKCurrStore.Quantity-d.Quantity FROM CKWholeCheckDetail d WHERE "
             "d.OrderNo='ZP1' AND d.Quantity<>0 AND CKCurrStore.StoreNo='S1' AND CKCurrStore.GoodsNo=d.GoodsNo");
        exec("UPDATE CKCurrStoreDetail SET Quantity=CKCurrStoreDetail.Quantity-d.Quantity FROM CKWholeCheckDetail d WHERE "
             "d.OrderNo='ZP1' AND d.Quantity<>0 AND CKCurrStoreDetail.StoreNo='S1' AND CKCurrStoreDetail.LotNo='无' AND "
             "CKCurrStoreDetail.GoodsNo=d.GoodsNo");
        exec("UPDATE CKWholeCheck SET CheckFlag=0,CheckMan=NULL,CheckDate=NULL,EndTime=NULL,StockMoved=NULL WHERE OrderNo='ZP1'");
        exec("COMMIT");
        recount.next(h);
        state.ResumeTiming();
    }
    if (recount.up)
        recount.next(h);
}
[[maybe_unused]] const bool plainRegistered =
    bench::firstInProcessAndWarm("BM_PlainSqliteWholeStocktake20000Goods", plainSummarizeAndAudit);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
