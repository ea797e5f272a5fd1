// Purchase orders of 10 lines settled by 清货, through the program's real
// path: the purchase order window opened by its name from the form registry
// as the menus open it, each order added, its supplier and store set, its
// lines typed by goods code (each through the goods lookup) with quantity
// and price, saved (the order's rows and its lines' inspection marks) and
// audited (the generated audited stock-in, stock, lots, cost price,
// progress, the payable and the last purchase price) by the window's
// buttons, on an account of 1,000 goods; the orders dated over several days
// at prices that move from day to day. 300 such orders in one
// window; and the audit of one. The plain side is hand-written SQLite doing
// the same writes (the goods read by code, the number drawn, the rows and
// the marks written; then every write of the audit), statements prepared
// once and reused, on a connection of its own to the account's file, each
// save and each audit committed as ours are.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainPostgres.h"
#include "PlainStatements.h"
#include "Results.h"
#include "forms/registry/FormRegistry.h"
#include "framework/documents/FieldHandlers.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Rows.h"
#include "platform/ui/FormHost.h"
#include "support/AccountFixture.h"

#include <QApplication>
#include <QMdiArea>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

using bench::check;
using bench::Plain;
using bench::stepDone;
using bench::stepDouble;

constexpr int goodsCount = 1000;
constexpr int lineCount = 10;
constexpr int orderCount = 300;

QString goods(int n)
{
    return QStringLiteral("G%1").arg(n, 4, 10, QLatin1Char('0'));
}

// The goods of line `line` (1-based) of the `order`th order: every order
// takes ten goods further on, round the 1,000.
int goodsOf(int order, int line)
{
    return (order * lineCount + line - 1) % goodsCount + 1;
}

// The day an order is dated: 150 orders a day from 1 March 2024.
QDate dayOf(int order)
{
    return QDate(2024, 3, 1).addDays(order / 150);
}

// The price line `line` of the `order`th order is bought at: a goods' price
// holds all day and moves by half every other day; odd lines cost a quarter
// more. Each goods comes back every 100 orders, so half of them are bought
// again the same day at the same price, and half on another day.
double priceOf(int order, int line)
{
    return 10 + 0.5 * ((order / 150) % 2) + 0.25 * (line % 2);
}

// Whether a goods is inspected when bought (全检): one in 25, the first
// order's fifth among them, so that some orders have a line awaiting
// inspection and others none.
bool inspected(int goods)
{
    return goods % 25 == 5;
}

// An account with 1,000 purchasable goods in store S1 and a supplier, and
// the host the windows open in.
struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    QMdiArea area;
    int orders = 0;   // the orders typed so far: the next one's goods

    Account()
    {
        area.resize(1200, 800);
        area.show();
        ui::setMdiArea(&area);
        account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName,StopFlag) Values('S1','S1','一号仓',0)");
        account.exec("Insert Into JBSupplier(SupplierNo,SupplierCode,SupplierName,StopFlag) Values('SP1','SP1','华东钢材',0)");
        if (bench::onPostgres()) {
            // the same rows made by the server in one statement each
            bench::PlainPg pg(account.connection());
            pg.exec("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,BRefPrice,IsBuy,CGQtyCheck,StopFlag)"
                    " SELECT 'G'||lpad(n::text,4,'0'),'G'||lpad(n::text,4,'0'),'螺钉'||n,'个',10,10,1,"
                    "CASE WHEN n%25=5 THEN 1 ELSE 0 END,0"
                    " FROM generate_series(1,1000) n");
            pg.exec("INSERT INTO CKCurrStore(GoodsNo,StoreNo,Quantity) SELECT GoodsNo,'S1',50 FROM JBGoods");
            pg.exec("INSERT INTO CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity)"
                    " SELECT GoodsNo,'S1','无','1999-01-01',50 FROM JBGoods");
            pg.exec("ANALYZE");
            return;
        }
        sqlite3* h = account.connection().handle();
        check(sqlite3_exec(h,
                           "WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM c WHERE n<1000)"
                           " INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,CostPrice,BRefPrice,IsBuy,CGQtyCheck,StopFlag)"
                           " SELECT printf('G%04d',n),printf('G%04d',n),'螺钉'||n,'个',10,10,1,CASE WHEN n%25=5 THEN 1 ELSE 0 END,0"
                           " FROM c;"
                           "INSERT INTO CKCurrStore(GoodsNo,StoreNo,Quantity) SELECT GoodsNo,'S1',50 FROM JBGoods;"
                           "INSERT INTO CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,Quantity)"
                           " SELECT GoodsNo,'S1','无','1999-01-01',50 FROM JBGoods;",
                           nullptr, nullptr, nullptr),
              h);
    }
    ~Account()
    {
        area.closeAllSubWindows();
        QApplication::processEvents();
        ui::setMdiArea(nullptr);
    }
};

// The purchase order window, opened by its name as the menus open it.
struct Window {
    framework::TfrmRootOrderBill* form = nullptr;

    Window()
    {
        QWidget* made = forms::createForm(QStringLiteral("TfrmBuyOrder"));
        form = qobject_cast<framework::TfrmRootOrderBill*>(made);
        if (!form) {
            delete made;
            throw std::runtime_error("TfrmBuyOrder is not a document window");
        }
        form->Open();
        QApplication::processEvents();
    }
    ~Window()
    {
        delete form;
        QApplication::processEvents();
    }

    // A new order of SP1 into S1 settled by 清货, its lines typed by goods
    // code, quantity and price as the grid's editor writes them, then saved.
    // Returns the order's number.
    QString addAndSave(int order)
    {
        form->bAdd->trigger();
        db::DataSet& master = *form->dtsMain;
        const std::vector<std::pair<QString, db::Value>> values = {
            {QStringLiteral("SupplierNo"), QStringLiteral("SP1")}, {QStringLiteral("SupplierName"), QStringLiteral("华东钢材")},
            {QStringLiteral("SettleTypeFlag"), 1}, {QStringLiteral("StoreNo"), QStringLiteral("S1")},
            {QStringLiteral("OrderDate"), db::Value(QDateTime(dayOf(order), QTime(0, 0)))},
            {QStringLiteral("StoreName"), QStringLiteral("一号仓")},
            {QStringLiteral("DeliveryDate"), db::Value(QDateTime(QDate(2024, 3, 10), QTime(0, 0)))}};
        {
            QStringList names;
            for (const auto& [name, value] : values)
                names << name;
            framework::FieldHandlers::Detached quiet(*form->masterHandlers, names);
            for (const auto& [name, value] : values)
                master.fieldByName(name).setValue(value);
        }
        db::DataSet& detail = *form->dtsDetail;
        for (int line = 1; line <= lineCount; ++line) {
            detail.setRecNo(line);
            detail.fieldByName(QStringLiteral("GoodsCode")).setAsString(goods(goodsOf(order, line)));
            detail.fieldByName(QStringLiteral("Quantity")).setAsString(QStringLiteral("2"));
            detail.fieldByName(QStringLiteral("Price")).setAsString(QString::number(priceOf(order, line)));
            detail.post();
        }
        form->bSave->trigger();
        return form->CurrentOrderNo;
    }

    void audit() { form->bCheck->trigger(); }
};

// Whether the order was stored audited with its lines and its stock-in.
bool auditedWithStockIn(Account& a, const QString& orderNo)
{
    return !orderNo.isEmpty()
           && a.account.scalar("Select Count(*) From JHOrder Where CheckFlag=1 And IsNull(CKJHCheckOrderNO,'')<>'' "
                               "And OrderNo='" + orderNo + "'").toInt() == 1
           && a.account.scalar("Select Count(*) From JHOrderDetail Where OrderNo='" + orderNo + "'").toInt() == lineCount;
}

// What the orders typed so far must have left, whichever side typed them:
// each order audited and finished with an audited stock-in of its ten
// lines of 2 (2 in their unit too) at their prices, every line received,
// the stock of S1 and its lots 2 up a line with nothing left reserved, the
// payable the orders' amounts, each goods' cost price moved from 10 by
// every receipt of it in turn (over its stock before, rounded as stored),
// and each goods bought holding the price and the day of the last order
// that bought it.
void checkOrders(benchmark::State& state, Account& a)
{
    db::Connection& c = a.account.connection();
    const double orders = a.orders, lines = orders * lineCount;
    struct Bought {
        double stock = 50, cost = 10, lastPrice = 0;
        QString lastDay;
    };
    std::map<QString, Bought> goodsBought;
    double amount = 0, inspectedLines = 0, inspectedOrders = 0;
    for (int o = 0; o < a.orders; ++o) {
        bool any = false;
        for (int l = 1; l <= lineCount; ++l)
            any = any || inspected(goodsOf(o, l));
        inspectedOrders += any ? 1 : 0;
        for (int l = 1; l <= lineCount; ++l) {
            inspectedLines += inspected(goodsOf(o, l)) ? 1 : 0;
            Bought& b = goodsBought[goods(goodsOf(o, l))];
            const double price = priceOf(o, l);
            b.cost = std::round((b.stock * b.cost + 2 * price) / (b.stock + 2) * 1e4) / 1e4;
            b.stock += 2;
            b.lastPrice = price;
            b.lastDay = dayOf(o).toString(Qt::ISODate);
            amount += 2 * price;
        }
    }
    double costs = goodsCount * 10.0;
    for (const auto& [g, b] : goodsBought)
        costs += b.cost - 10.0;
    const bool totals =
        bench::expectRow(state, c,
                         "Select Count(*),Sum(FinishFlag),Sum(Case When IsNull(CKJHCheckOrderNO,'')<>'' Then 1 Else 0 End) "
                         "From JHOrder Where CheckFlag=1",
                         {{"audited orders", orders}, {"finished orders", orders}, {"orders with a stock-in", orders}}) &&
        bench::expectRow(state, c, "Select Count(*),Sum(InStoreQty),Sum(IsNull(QtyCheckOK,0)) From JHOrderDetail",
                         {{"order lines", lines}, {"received", 2 * lines}, {"lines awaiting inspection", inspectedLines}}) &&
        bench::expectRow(state, c, "Select Sum(IsNull(QtyCheckFlag,0)) From JHOrder", {{"orders awaiting inspection", inspectedOrders}}) &&
        bench::expectRow(state, c, "Select Count(*),Sum(Amount),Sum(CKAmount) From CKJHCheck Where CheckFlag=1",
                         {{"stock-ins", orders}, {"stock-in amount", amount}, {"stock-in cost", amount}}) &&
        bench::expectRow(state, c,
                         "Select Count(*),Sum(Quantity),Sum(CKPrice*Quantity),Sum(CKAmount),Sum(UnitQuantity) From CKJHCheckDetail",
                         {{"stock-in lines", lines}, {"stock-in quantity", 2 * lines}, {"stock-in lines at their cost prices", amount},
                          {"stock-in lines' cost", amount}, {"stock-in quantity in the lines' unit", 2 * lines}}) &&
        bench::expectRow(state, c, "Select Sum(Quantity),Sum(IsNull(WillInQty,0)) From CKCurrStore Where StoreNo='S1'",
                         {{"stock", 50.0 * goodsCount + 2 * lines}, {"reserved", 0}}) &&
        bench::expectRow(state, c, "Select Sum(Quantity),Sum(IsNull(WillInQty,0)) From CKCurrStoreDetail Where StoreNo='S1'",
                         {{"lot stock", 50.0 * goodsCount + 2 * lines}, {"lots reserved", 0}}) &&
        bench::expectRow(state, c, "Select NeedPay From JBSupplier Where SupplierNo='SP1'", {{"payable", amount}}) &&
        bench::expectRow(state, c, "Select Sum(CostPrice) From JBGoods", {{"cost prices", costs}}, 1e-6);
    if (!totals)
        return;
    // every goods' last purchase price and day, one by one
    static std::string wrong;
    wrong.clear();
    int read = 0;
    db::forEachRow(c, QStringLiteral("Select GoodsNo,IsNull(LastBuyPrice,0),IsNull(Convert(varchar(10),LastBuyDate,20),'') From JBGoods"),
                   [&](const db::Row& row) {
                       ++read;
                       const auto found = goodsBought.find(row.toString(0));
                       const double price = found == goodsBought.end() ? 0 : found->second.lastPrice;
                       const QString day = found == goodsBought.end() ? QString() : found->second.lastDay;
                       if (wrong.empty() && (std::fabs(row.toDouble(1) - price) > 1e-9 || row.toString(2) != day))
                           wrong = QStringLiteral("last purchase of %1: %2 on '%3', wanted %4 on '%5'")
                                       .arg(row.toString(0)).arg(row.toDouble(1)).arg(row.toString(2)).arg(price).arg(day)
                                       .toStdString();
                   });
    if (read != goodsCount && wrong.empty())
        wrong = "goods read: " + std::to_string(read);
    if (!wrong.empty())
        state.SkipWithError(wrong.c_str());
}

void saveAndAudit300(benchmark::State& state)
{
    Account& a = Account::instance();
    for (auto _ : state) {
        Window window;
        QString last;
        for (int i = 0; i < orderCount; ++i) {
            last = window.addAndSave(a.orders++);
            window.audit();
        }
        state.PauseTiming();
        if (!auditedWithStockIn(a, last)) {
            state.SkipWithError("the order was not saved and audited with its stock-in");
            break;
        }
        state.ResumeTiming();
    }
    checkOrders(state, a);
}
[[maybe_unused]] const bool manyRegistered = bench::firstInProcessAndWarm("BM_300OrdersSavedAndAudited", saveAndAudit300);

void auditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    Window window;
    for (auto _ : state) {
        state.PauseTiming();
        const QString orderNo = window.addAndSave(a.orders++);
        state.ResumeTiming();
        window.audit();
        state.PauseTiming();
        if (!auditedWithStockIn(a, orderNo)) {
            state.SkipWithError("the order was not audited with its stock-in");
            break;
        }
        state.ResumeTiming();
    }
    checkOrders(state, a);
}
[[maybe_unused]] const bool oneRegistered = bench::firstInProcessAndWarm("BM_AuditOrder10Lines", auditOne);

void text(sqlite3_stmt* s, int index, const QByteArray& value)
{
    sqlite3_bind_text(s, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
}

// The same work by hand, on a connection of its own to the account's file,
// each commit as durable as ours. The save, one transaction: the number
// drawn, the lines' goods read by code, the order and its lines written and
// their inspection marks set. The audit: the inspection flag, the
// stock-in's number, master and lines with its totals and link, stock, lots
// and cost price, the payable, the progress, the finish flag once the lines
// are in, the last purchase price and day where either changed, and the
// audit stamp. (An order settled by 清货 reserves nothing: its goods come in
// at its audit.)
struct PlainOrders {
    bench::PlainSqlite own;
    Plain p;
    sqlite3* h;
    sqlite3_stmt* orderNumber = p.prepare("UPDATE JBBill SET OrderNo=IFNULL(OrderNo,0)+1 WHERE BillName='JHOrder' RETURNING OrderNo");
    sqlite3_stmt* goodsByCode = p.prepare("SELECT GoodsNo,GoodsName,BaseUnit,CASE IFNULL(CGQtyCheck,0) WHEN 1 THEN '全检' "
                                          "WHEN 2 THEN '抽检' ELSE '免检' END FROM JBGoods WHERE GoodsCode=?1 AND StopFlag=0");
    sqlite3_stmt* orderMaster = p.prepare(
        "INSERT INTO JHOrder(OrderNo,OrderDate,Operator,SupplierNo,SupplierName,StoreNo,StoreName,DeliveryDate,SettleTypeFlag,"
        "BuyAmount,TaxAmount,Amount,CheckFlag) VALUES(?1,?3,'op','SP1','华东钢材','S1','一号仓','2024-03-10',1,?2,0,?2,0)");
    sqlite3_stmt* orderLine = p.prepare(
        "INSERT INTO JHOrderDetail(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,Unit,UnitRate,UnitQuantity,Quantity,OrigPrice,"
        "DisCount,Price,BuyAmount,TaxRate,TaxAmount,Amount,CGQtyCheck) VALUES(?1,?2,?3,?4,?5,?6,1,?7,?7,?8,100,?8,?9,0,0,?9,?10)");
    sqlite3_stmt* marks = p.prepare("UPDATE JHOrderDetail SET QtyCheckOK=(CASE WHEN CGQtyCheck='免检' THEN 0 ELSE 1 END) "
                                    "WHERE OrderNo=?1");
    sqlite3_stmt* lines = p.prepare("SELECT GoodsNo,Quantity,Price,SerialNo,Amount,(SELECT OrderDate FROM JHOrder WHERE OrderNo=?1) "
                                    "FROM JHOrderDetail WHERE OrderNo=?1 ORDER BY SerialNo");
    sqlite3_stmt* store = p.prepare("UPDATE CKCurrStore SET Quantity=ROUND(IFNULL(Quantity,0)+?3,4) WHERE GoodsNo=?1 AND StoreNo=?2");
    // the line's lot found, as the stock book finds it, then moved by its key
    sqlite3_stmt* lotRead = p.prepare("SELECT rowid,Quantity FROM CKCurrStoreDetail WHERE GoodsNo=?1 AND StoreNo=?2 "
                                      "AND LotNo='无' AND InDate='1999-01-01'");
    sqlite3_stmt* lot = p.prepare("UPDATE CKCurrStoreDetail SET Quantity=ROUND(IFNULL(Quantity,0)+?2,4) WHERE rowid=?1");
    sqlite3_stmt* qtyCheck = p.prepare("UPDATE JHOrder SET QtyCheckFlag=CASE WHEN EXISTS(SELECT 1 FROM JHOrderDetail WHERE "
                                       "OrderNo=?1 AND QtyCheckOK=1) THEN 1 ELSE 0 END WHERE OrderNo=?1");
    sqlite3_stmt* number = p.prepare("UPDATE JBBill SET OrderNo=OrderNo+1 WHERE BillName='CKJHCheck' RETURNING OrderNo");
    sqlite3_stmt* master = p.prepare("INSERT INTO CKJHCheck(OrderNo,OrderDate,SupplierNo,StoreNo,InOutTypeNo,BillOrderNo,Operator,"
                                     "PayAmount,Amount,CKAmount,PatchAmount,CheckFlag,CheckDate,CheckMan,RecordCount,Memo,"
                                     "RedFlag,CollateType) VALUES(?1,'2024-03-05','SP1','S1',1,?2,'op',0,?4,?4,0,1,"
                                     "'2024-03-05','op',0,?3,0,0)");
    sqlite3_stmt* line = p.prepare("INSERT INTO CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,OrigPrice,Price,DisCount,"
                                   "BuyAmount,TaxRate,TaxAmount,Amount,CKPrice,CKAmount,PatchPrice,PatchAmount,Unit,MixUnit,"
                                   "UnitRate,UnitQuantity,RelatedOrderNo,OrderSerialNo) VALUES(?1,?2,?3,?4,?5,?5,100,?7,0,0,?7,"
                                   "?5,?7,0,0,'个','',1,?4,?6,?2)");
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
    // the last purchase price and day written where either changed
    sqlite3_stmt* lastPrice = p.prepare("UPDATE JBGoods SET LastBuyDate=?3,LastBuyPrice=?2 WHERE GoodsNo=?1 AND "
                                        "(LastBuyDate IS NULL OR LastBuyDate<>?3 OR LastBuyPrice IS NULL OR LastBuyPrice<>?2)");
    sqlite3_stmt* audited = p.prepare("UPDATE JHOrder SET CheckMan='op',CheckDate='2024-03-05',CheckFlag=1 WHERE OrderNo=?1");

    explicit PlainOrders(sqlite3* layerHandle) : own(layerHandle), p{own.handle(), {}}, h(own.handle()) {}

    void begin() { check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h); }
    void commit() { check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h); }

    QByteArray save(int order)
    {
        begin();
        check(sqlite3_step(orderNumber), h);
        const QByteArray orderNo = "CP" + QByteArray::number(sqlite3_column_int(orderNumber, 0)).rightJustified(6, '0');
        sqlite3_reset(orderNumber);
        const double quantity = 2;
        double amount = 0;
        for (int n = 1; n <= lineCount; ++n)
            amount += quantity * priceOf(order, n);
        text(orderMaster, 1, orderNo);
        sqlite3_bind_double(orderMaster, 2, amount);
        text(orderMaster, 3, dayOf(order).toString(Qt::ISODate).toUtf8());
        stepDone(orderMaster, h);
        for (int n = 1; n <= lineCount; ++n) {
            const QByteArray code = goods(goodsOf(order, n)).toUtf8();
            text(goodsByCode, 1, code);
            check(sqlite3_step(goodsByCode), h);
            text(orderLine, 1, orderNo);
            sqlite3_bind_int(orderLine, 2, n);
            sqlite3_bind_value(orderLine, 3, sqlite3_column_value(goodsByCode, 0));
            text(orderLine, 4, code);
            sqlite3_bind_value(orderLine, 5, sqlite3_column_value(goodsByCode, 1));
            sqlite3_bind_value(orderLine, 6, sqlite3_column_value(goodsByCode, 2));
            sqlite3_bind_value(orderLine, 10, sqlite3_column_value(goodsByCode, 3));
            sqlite3_reset(goodsByCode);
            sqlite3_bind_double(orderLine, 7, quantity);
            sqlite3_bind_double(orderLine, 8, priceOf(order, n));
            sqlite3_bind_double(orderLine, 9, quantity * priceOf(order, n));
            stepDone(orderLine, h);
        }
        text(marks, 1, orderNo);
        stepDone(marks, h);
        commit();
        return orderNo;
    }

    void audit(const QByteArray& orderNo)
    {
        struct L {
            QByteArray goods;
            double quantity, price, amount;
            int serial;
        };
        begin();
        std::vector<L> ls;
        QByteArray orderDate;
        text(lines, 1, orderNo);
        while (sqlite3_step(lines) == SQLITE_ROW) {
            ls.push_back({QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(lines, 0))),
                          sqlite3_column_double(lines, 1), sqlite3_column_double(lines, 2), sqlite3_column_double(lines, 4),
                          sqlite3_column_int(lines, 3)});
            orderDate = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(lines, 5)));
        }
        sqlite3_reset(lines);
        double total = 0;
        for (const L& l : ls)
            total += l.amount;
        const auto move = [&](const L& l, double quantity) {
            text(store, 1, l.goods);
            sqlite3_bind_text(store, 2, "S1", 2, SQLITE_STATIC);
            sqlite3_bind_double(store, 3, quantity);
            stepDone(store, h);
            text(lotRead, 1, l.goods);
            sqlite3_bind_text(lotRead, 2, "S1", 2, SQLITE_STATIC);
            check(sqlite3_step(lotRead), h);
            sqlite3_bind_int64(lot, 1, sqlite3_column_int64(lotRead, 0));
            sqlite3_reset(lotRead);
            sqlite3_bind_double(lot, 2, quantity);
            stepDone(lot, h);
        };
        text(qtyCheck, 1, orderNo);
        stepDone(qtyCheck, h);
        check(sqlite3_step(number), h);
        const QByteArray ck = "RK" + QByteArray::number(sqlite3_column_int(number, 0));
        sqlite3_reset(number);
        text(master, 1, ck);
        text(master, 2, orderNo);
        text(master, 3, "由进货订单《" + orderNo + "》的<清货>方式生成");
        sqlite3_bind_double(master, 4, total);
        stepDone(master, h);
        for (const L& l : ls) {
            text(line, 1, ck);
            sqlite3_bind_int(line, 2, l.serial);
            text(line, 3, l.goods);
            sqlite3_bind_double(line, 4, l.quantity);
            sqlite3_bind_double(line, 5, l.price);
            text(line, 6, orderNo);
            sqlite3_bind_double(line, 7, l.amount);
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
            move(l, l.quantity);
        }
        sqlite3_bind_double(supplier, 1, total);
        stepDone(supplier, h);
        for (const L& l : ls) {
            text(progress, 1, orderNo);
            sqlite3_bind_int(progress, 2, l.serial);
            sqlite3_bind_double(progress, 3, l.quantity);
            stepDone(progress, h);
            text(lastPrice, 1, l.goods);
            sqlite3_bind_double(lastPrice, 2, l.price);
            text(lastPrice, 3, orderDate);
            stepDone(lastPrice, h);
        }
        text(finish, 1, orderNo);
        stepDone(finish, h);
        text(audited, 1, orderNo);
        stepDone(audited, h);
        commit();
    }
};

void plainSaveAndAudit300(benchmark::State& state)
{
    Account& a = Account::instance();
    PlainOrders plain(a.account.connection().handle());
    for (auto _ : state)
        for (int i = 0; i < orderCount; ++i)
            plain.audit(plain.save(a.orders++));
    checkOrders(state, a);
}
// SQLite's only: no libpq plain side of the orders is written.
[[maybe_unused]] const bool plainManyRegistered =
    !bench::onPostgres() && bench::firstInProcessAndWarm("BM_PlainSqlite300OrdersSavedAndAudited", plainSaveAndAudit300);

void plainAuditOne(benchmark::State& state)
{
    Account& a = Account::instance();
    PlainOrders plain(a.account.connection().handle());
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray orderNo = plain.save(a.orders++);
        state.ResumeTiming();
        plain.audit(orderNo);
    }
    checkOrders(state, a);
}
[[maybe_unused]] const bool plainRegistered =
    !bench::onPostgres() && bench::firstInProcessAndWarm("BM_PlainSqliteAuditOrder10Lines", plainAuditOne);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
