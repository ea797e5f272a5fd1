// Purchase orders of 10 lines settled by 清货: 300 of them saved and audited
// in one program (each save writes the order's rows and its lines'
// inspection marks; each audit reserves, writes and audits the generated
// stock-in, moves stock, lots, cost price, progress, the payable and the
// last purchase price), and the audit of one such order next to
// hand-written SQLite doing the same writes, statements prepared once and
// reused, in one transaction.

#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "framework/documents/DocumentFlags.h"
#include "platform/db/Connection.h"
#include "support/AccountFixture.h"
#include "trade/purchase/SettledOrderPostings.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdexcept>

namespace {

using bench::check;
using bench::Plain;
using bench::stepDone;
using bench::stepDouble;

constexpr int lineCount = 10;

QString goods(int n)
{
    return QStringLiteral("G%1").arg(n, 2, 10, QLatin1Char('0'));
}

struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    purchase::SettledOrderPostings postings{false};
    int next = 0;

    Account()
    {
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
        account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName) Values('SP1','SP1','SP1')");
        for (int n = 1; n <= lineCount; ++n) {
            account.exec(QStringLiteral("Insert Into JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsBuy) Values('%1','%1','%1',10,1)")
                             .arg(goods(n)));
            account.exec(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Values('%1','S1',50)").arg(goods(n)));
            account.exec(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity) "
                                        "Values('%1','S1','无','1999-01-01',50)").arg(goods(n)));
        }
    }

    // The save: the order's rows as the save frame writes them, in one
    // transaction, with the lines' inspection marks.
    QString save()
    {
        db::Connection& c = account.connection();
        const QString orderNo = QStringLiteral("CG%1").arg(++next, 6, 10, QLatin1Char('0'));
        c.beginTrans();
        db::Parameters p;
        p.set("OrderNo", orderNo);
        c.execute("Insert Into JHOrder(OrderNo,OrderDate,Operator,SupplierNo,SupplierName,StoreNo,StoreName,DeliveryDate,"
                  "SettleTypeFlag,BuyAmount,TaxAmount,Amount,CheckFlag) Values(:OrderNo,'2024-03-05','op','SP1','SP1','S1','S1',"
                  "'2024-03-10',1,210,0,210,0)",
                  &p);
        for (int n = 1; n <= lineCount; ++n) {
            p.set("SerialNo", n);
            p.set("GoodsNo", goods(n));
            c.execute("Insert Into JHOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Unit,UnitRate,UnitQuantity,Quantity,"
                      "OrigPrice,DisCount,Price,BuyAmount,TaxRate,TaxAmount,Amount,CGQtyCheck) Values(:OrderNo,:SerialNo,:GoodsNo,"
                      ":GoodsNo,:GoodsNo,'个',1,2,2,10.5,100,10.5,21,0,0,21,'免检')",
                      &p);
        }
        postings.saved(c, orderNo);
        c.commitTrans();
        return orderNo;
    }

    void audit(const QString& orderNo)
    {
        db::Connection& c = account.connection();
        c.beginTrans();
        postings.audit(c, orderNo);
        framework::MarkAudited(c, "JHOrder", orderNo, "op", QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        c.commitTrans();
    }
};

void saveAndAudit300(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state)
        for (int i = 0; i < 300; ++i)
            a.audit(a.save());
}
[[maybe_unused]] const bool manyRegistered = bench::firstInProcessAndWarm("BM_300OrdersSavedAndAudited", saveAndAudit300);

void auditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state) {
        state.PauseTiming();
        const QString orderNo = a.save();
        state.ResumeTiming();
        a.audit(orderNo);
    }
}
[[maybe_unused]] const bool oneRegistered = bench::firstInProcessAndWarm("BM_AuditOrder10Lines", auditOne);

void text(sqlite3_stmt* s, int index, const QByteArray& value)
{
    sqlite3_bind_text(s, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

// The same writes by hand: the reservation, the inspection flag, the number,
// the stock-in's master and lines with its totals and link, stock, lots and
// cost price, the reservation released, the payable, the progress with the
// finish flag, the last purchase price and the audit stamp.
void plainAuditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    Plain p{a.account.connection().handle(), {}};
    sqlite3* h = p.h;
    sqlite3_stmt* lines = p.prepare("SELECT GoodsNo,Quantity,Price,SerialNo FROM JHOrderDetail WHERE OrderNo=?1 ORDER BY SerialNo");
    sqlite3_stmt* store = p.prepare("UPDATE CKCurrStore SET WillInQty=ROUND(IFNULL(WillInQty,0)+?3,4),"
                                    "Quantity=ROUND(IFNULL(Quantity,0)+?4,4) WHERE GoodsNo=?1 AND StoreNo=?2");
    sqlite3_stmt* lot = p.prepare("UPDATE CKCurrStoreDetail SET WillInQty=ROUND(IFNULL(WillInQty,0)+?3,4),"
                                  "Quantity=ROUND(IFNULL(Quantity,0)+?4,4) WHERE GoodsNo=?1 AND StoreNo=?2 AND LotNo='无' "
                                  "AND InDate='1999-01-01'");
    sqlite3_stmt* qtyCheck = p.prepare("UPDATE JHOrder SET QtyCheckFlag=CASE WHEN EXISTS(SELECT 1 FROM JHOrderDetail WHERE "
                                       "OrderNo=?1 AND QtyCheckOK=1) THEN 1 ELSE 0 END WHERE OrderNo=?1");
    sqlite3_stmt* number = p.prepare("UPDATE JBBill SET OrderNo=OrderNo+1 WHERE BillName='CKJHCheck' RETURNING OrderNo");
    sqlite3_stmt* master = p.prepare("INSERT INTO CKJHCheck(OrderNo,OrderDate,SupplierNo,StoreNo,InOutTypeNo,BillOrderNo,Operator,"
                                     "PayAmount,Amount,CKAmount,PatchAmount,CheckFlag,CheckDate,CheckMan,RecordCount,Memo,"
                                     "RedFlag,CollateType) VALUES(?1,'2024-03-05','SP1','S1',1,?2,'op',0,210,210,0,1,"
                                     "'2024-03-05','op',0,?3,0,0)");
    sqlite3_stmt* line = p.prepare("INSERT INTO CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,OrigPrice,Price,DisCount,"
                                   "BuyAmount,TaxRate,TaxAmount,Amount,CKPrice,CKAmount,PatchPrice,PatchAmount,Unit,MixUnit,"
                                   "UnitRate,RelatedOrderNo,OrderSerialNo) VALUES(?1,?2,?3,?4,?5,?5,100,21,0,0,21,?5,21,0,0,"
                                   "'个','',1,?6,?2)");
    sqlite3_stmt* totals = p.prepare("UPDATE CKJHCheck SET CKAmount=(SELECT SUM(IFNULL(CKAmount,0)) FROM CKJHCheckDetail b "
                                     "WHERE b.OrderNo=?1),Amount=(SELECT SUM(Amount) FROM CKJHCheckDetail c WHERE c.OrderNo=?1) "
                                     "WHERE OrderNo=?1");
    sqlite3_stmt* link = p.prepare("UPDATE JHOrder SET CKJHCheckOrderNO=?2 WHERE OrderNo=?1");
    sqlite3_stmt* stockSum = p.prepare("SELECT IFNULL(SUM(Quantity),0) FROM CKCurrStore WHERE GoodsNo=?1");
    sqlite3_stmt* costRead = p.prepare("SELECT IFNULL(CostPrice,0) FROM JBGoods WHERE GoodsNo=?1");
    sqlite3_stmt* costWrite = p.prepare("UPDATE JBGoods SET CostPrice=ROUND(?2,4) WHERE GoodsNo=?1");
    sqlite3_stmt* supplier = p.prepare("UPDATE JBSupplier SET NeedPay=IFNULL(NeedPay,0)+?1 WHERE SupplierNo='SP1'");
    sqlite3_stmt* progress = p.prepare("UPDATE JHOrderDetail SET InStoreQty=ROUND(IFNULL(InStoreQty,0)+?3,4) "
                                       "WHERE OrderNo=?1 AND SerialNo=?2");
    sqlite3_stmt* finish = p.prepare("UPDATE JHOrder SET FinishFlag=CASE WHEN EXISTS(SELECT 1 FROM JHOrderDetail WHERE "
                                     "OrderNo=?1 AND IFNULL(InStoreQty,0)<IFNULL(Quantity,0)) THEN 0 ELSE 1 END "
                                     "WHERE OrderNo=?1");
    sqlite3_stmt* lastPrice = p.prepare("UPDATE JBGoods SET LastBuyDate='2024-03-05',LastBuyPrice=?2 WHERE GoodsNo=?1");
    sqlite3_stmt* audited = p.prepare("UPDATE JHOrder SET CheckMan='op',CheckDate='2024-03-05',CheckFlag=1 WHERE OrderNo=?1");
    struct L {
        QByteArray goods;
        double quantity, price;
        int serial;
    };
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray orderNo = a.save().toUtf8();
        state.ResumeTiming();
        check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
        std::vector<L> ls;
        text(lines, 1, orderNo);
        while (sqlite3_step(lines) == SQLITE_ROW)
            ls.push_back({QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(lines, 0))),
                          sqlite3_column_double(lines, 1), sqlite3_column_double(lines, 2), sqlite3_column_int(lines, 3)});
        sqlite3_reset(lines);
        const auto move = [&](const L& l, double willIn, double quantity) {
            for (sqlite3_stmt* s : {store, lot}) {
                text(s, 1, l.goods);
                sqlite3_bind_text(s, 2, "S1", 2, SQLITE_STATIC);
                sqlite3_bind_double(s, 3, willIn);
                sqlite3_bind_double(s, 4, quantity);
                stepDone(s, h);
            }
        };
        for (const L& l : ls)
            move(l, l.quantity, 0);
        text(qtyCheck, 1, orderNo);
        stepDone(qtyCheck, h);
        check(sqlite3_step(number), h);
        const QByteArray ck = "RK" + QByteArray::number(sqlite3_column_int(number, 0));
        sqlite3_reset(number);
        text(master, 1, ck);
        text(master, 2, orderNo);
        text(master, 3, "由进货订单《" + orderNo + "》的<清货>方式生成");
        stepDone(master, h);
        for (const L& l : ls) {
            text(line, 1, ck);
            sqlite3_bind_int(line, 2, l.serial);
            text(line, 3, l.goods);
            sqlite3_bind_double(line, 4, l.quantity);
            sqlite3_bind_double(line, 5, l.price);
            text(line, 6, orderNo);
            stepDone(line, h);
        }
        text(totals, 1, ck);
        stepDone(totals, h);
        text(link, 1, orderNo);
        text(link, 2, ck);
        stepDone(link, h);
        for (const L& l : ls) {
            text(stockSum, 1, l.goods);
            text(costRead, 1, l.goods);
            const double stock = stepDouble(stockSum, h);
            const double cost = stepDouble(costRead, h);
            text(costWrite, 1, l.goods);
            sqlite3_bind_double(costWrite, 2, (stock * cost + l.quantity * l.price) / (stock + l.quantity));
            stepDone(costWrite, h);
            move(l, -l.quantity, l.quantity);
        }
        sqlite3_bind_double(supplier, 1, 210);
        stepDone(supplier, h);
        for (const L& l : ls) {
            text(progress, 1, orderNo);
            sqlite3_bind_int(progress, 2, l.serial);
            sqlite3_bind_double(progress, 3, l.quantity);
            stepDone(progress, h);
            text(finish, 1, orderNo);
            stepDone(finish, h);
            text(lastPrice, 1, l.goods);
            sqlite3_bind_double(lastPrice, 2, l.price);
            stepDone(lastPrice, h);
        }
        text(audited, 1, orderNo);
        stepDone(audited, h);
        check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }
}
[[maybe_unused]] const bool plainRegistered = bench::firstInProcessAndWarm("BM_PlainSqliteAuditOrder10Lines", plainAuditOne);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
