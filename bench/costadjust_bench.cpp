// The material cost recalculation P_MaterialCostAdj over 1,000,000 audited
// stock lines of 10,000 goods (every tenth made in-house): 400,000 purchase
// stock-in lines (one in twenty a return), 400,000 sales stock-out lines and
// 200,000 lines of material issued to production, over a year; every
// bought goods' cost price replayed, its lots, the 400,000 sales lines and
// the 4,000 stock-outs' cost totals written, in one committed transaction.
//
// The account is one an earlier process wrote (bench::keptDatabase), opened
// with its file out of the operating system's cache: a first run in a fresh
// process reads it from the disk.
//
// The plain side does the same on a connection of SQLite's own: the same
// union of the three documents' audited lines read once through a prepared
// statement, ordered in memory by goods, date, number and line, the moving
// average in C++, the cost prices through one prepared UPDATE each, then
// the lots and sales lines as UPDATE ... FROM joined to the goods by their
// key and the stock-outs' totals by the lines' key. `cost_sum`, the sum of
// the goods' cost prices afterwards, is the same on both sides.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "platform/db/Connection.h"
#include "support/AccountFixture.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int GoodsCount = 10000;
constexpr int LinesPerDocument = 100;
constexpr int PurchaseDocuments = 4000;
constexpr int SalesDocuments = 4000;
constexpr int IssueDocuments = 2000;

using bench::check;

QByteArray goodsNo(int n)
{
    return "G" + QByteArray::number(n).rightJustified(6, '0');
}

QByteArray dayOf(int document)
{
    return QDate(2024, 1, 1).addDays(document % 360).toString(Qt::ISODate).toLatin1();
}

void fill(testing_support::AccountFixture& account)
{
    account.exec("Insert Into JBStore(StoreNo,StoreCode,StoreName) Values('S1','S1','S1')");
    sqlite3* h = account.connection().handle();
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    bench::Plain p{h, {}};
    sqlite3_stmt* goods = p.prepare("INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,CostPrice,IsSelfWork,StopFlag) VALUES(?1,?1,?1,1,?2,0)");
    sqlite3_stmt* lot = p.prepare("INSERT INTO CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity,CostPrice) "
                                  "VALUES(?1,'S1','无','1999-01-01',0,10,1)");
    for (int g = 1; g <= GoodsCount; ++g) {
        const QByteArray no = goodsNo(g);
        for (sqlite3_stmt* s : {goods, lot}) {
            sqlite3_bind_text(s, 1, no.constData(), int(no.size()), SQLITE_TRANSIENT);
            if (s == goods)
                sqlite3_bind_int(s, 2, g % 10 == 0 ? 1 : 0);
            bench::stepDone(s, h);
        }
    }
    struct Kind { const char* header; const char* line; int documents; const char* prefix; };
    const Kind kinds[] = {
        {"INSERT INTO CKJHCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) VALUES(?1,?2,'S1',?3,1)",
         "INSERT INTO CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice) VALUES(?1,?2,?3,?4,?5,?5)",
         PurchaseDocuments, "JH"},
        {"INSERT INTO CKXSCheck(OrderNo,OrderDate,StoreNo,InOutTypeNo,CheckFlag) VALUES(?1,?2,'S1',?3,1)",
         "INSERT INTO CKXSCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,Amount,SaleAmount,CKPrice,CKAmount) "
         "VALUES(?1,?2,?3,?4,?5,?4*?5,?4*?5,1,?4)",
         SalesDocuments, "XS"},
        {"INSERT INTO SCTakeMaterial(OrderNo,OrderDate,StoreNo,CheckFlag) VALUES(?1,?2,'S1',1)",
         "INSERT INTO SCTakeMaterialDetail(OrderNo,SerialNo,GoodsNo,Quantity) VALUES(?1,?2,?3,?4)", IssueDocuments, "LL"},
    };
    int mix = 0;
    for (const Kind& k : kinds) {
        sqlite3_stmt* header = p.prepare(k.header);
        sqlite3_stmt* line = p.prepare(k.line);
        for (int d = 1; d <= k.documents; ++d) {
            const QByteArray orderNo = k.prefix + QByteArray::number(d).rightJustified(6, '0');
            const QByteArray date = dayOf(d * 7 + mix);
            sqlite3_bind_text(header, 1, orderNo.constData(), int(orderNo.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(header, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            if (sqlite3_bind_parameter_count(header) > 2)
                sqlite3_bind_int(header, 3, d % 20 == 0 ? 2 : 1);
            bench::stepDone(header, h);
            for (int n = 1; n <= LinesPerDocument; ++n) {
                const QByteArray goodsKey = goodsNo(1 + (d * 37 + n * 101 + mix) % GoodsCount);
                sqlite3_bind_text(line, 1, orderNo.constData(), int(orderNo.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int(line, 2, n);
                sqlite3_bind_text(line, 3, goodsKey.constData(), int(goodsKey.size()), SQLITE_TRANSIENT);
                sqlite3_bind_double(line, 4, 1 + (d + n) % 9);
                if (sqlite3_bind_parameter_count(line) > 4)
                    sqlite3_bind_double(line, 5, 2.5 + (d * n) % 17);
                bench::stepDone(line, h);
            }
        }
        ++mix;
    }
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
}

struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    bool existed = bench::keptDatabase(account.connection(), QStringLiteral("costadjust-1m-1"), [this] { fill(account); });
};

// The sum of the goods' cost prices: the same after either side.
double costSum(sqlite3* h)
{
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(h, "SELECT SUM(CostPrice) FROM JBGoods", -1, &s, nullptr), h);
    const double sum = bench::stepDouble(s, h);
    sqlite3_finalize(s);
    return sum;
}

void recalculate(benchmark::State& state)
{
    static bench::FirstRun first;
    db::Connection& connection = Account::instance().account.connection();
    state.counters["existing_account"] = Account::instance().existed;
    for (auto _ : state) {
        first.start();
        connection.beginTrans();
        connection.execute(QStringLiteral("  Exec P_MaterialCostAdj"));
        connection.commitTrans();
        first.stop();
    }
    first.report(state);
    state.counters["cost_sum"] = costSum(connection.handle());
}
[[maybe_unused]] const bool registered = bench::firstInProcessAndWarm("BM_MaterialCostAdj1MLines", recalculate);

// ---- the plain program ----------------------------------------------------------------------

constexpr const char* PlainStockLines =
    "SELECT 0,h.OrderNo,d.GoodsNo,d.SerialNo,"
    "  CASE WHEN h.InOutTypeNo=2 THEN -IFNULL(d.Quantity,0) ELSE IFNULL(d.Quantity,0) END,IFNULL(d.Price,0),h.OrderDate"
    " FROM CKJHCheckDetail d JOIN CKJHCheck h ON h.OrderNo=d.OrderNo"
    " WHERE h.CheckFlag=1 AND IFNULL(h.RedFlag,0)=0 AND IFNULL(h.HasRed,0)=0"
    " UNION ALL SELECT 1,h.OrderNo,d.GoodsNo,d.SerialNo,"
    "  CASE WHEN h.InOutTypeNo=2 THEN IFNULL(d.Quantity,0) ELSE -IFNULL(d.Quantity,0) END,NULL,h.OrderDate"
    " FROM CKXSCheckDetail d JOIN CKXSCheck h ON h.OrderNo=d.OrderNo"
    " WHERE h.CheckFlag=1 AND IFNULL(h.RedFlag,0)=0 AND IFNULL(h.HasRed,0)=0"
    " UNION ALL SELECT 2,h.OrderNo,d.GoodsNo,d.SerialNo,-IFNULL(d.Quantity,0),NULL,h.OrderDate"
    " FROM SCTakeMaterialDetail d JOIN SCTakeMaterial h ON h.OrderNo=d.OrderNo"
    " WHERE h.CheckFlag=1 AND IFNULL(h.RedFlag,0)=0 AND IFNULL(h.HasRed,0)=0";

std::string text(sqlite3_stmt* s, int column)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return t ? std::string(t, std::size_t(sqlite3_column_bytes(s, column))) : std::string();
}

void plainRecalculate(benchmark::State& state)
{
    static bench::FirstRun first;
    Account& a = Account::instance();
    bench::PlainSqlite plain(a.account.connection().handle());
    sqlite3* h = plain.handle();
    const auto exec = [h](const char* sql) { check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h); };
    // Commits as durable as the layer's own: the same syncs on both sides.
    exec("PRAGMA synchronous=EXTRA");
    bench::Plain p{h, {}};
    sqlite3_stmt* bought = p.prepare("SELECT GoodsNo FROM JBGoods WHERE IFNULL(IsSelfWork,0)=0");
    sqlite3_stmt* lines = p.prepare(PlainStockLines);
    sqlite3_stmt* update = p.prepare("UPDATE JBGoods SET CostPrice=?2 WHERE GoodsNo=?1");
    struct Move { int goods, document, serial; double quantity, price; bool priced; };
    for (auto _ : state) {
        first.start();
        exec("BEGIN IMMEDIATE");
        std::unordered_map<std::string, int> goodsIndex;
        std::vector<std::string> goodsNos;
        while (sqlite3_step(bought) == SQLITE_ROW) {
            goodsNos.push_back(text(bought, 0));
            goodsIndex.emplace(goodsNos.back(), int(goodsNos.size()) - 1);
        }
        sqlite3_reset(bought);
        std::vector<Move> moves;
        std::vector<std::pair<std::string, std::string>> documents;   // date, number
        std::unordered_map<std::string, int> documentIndex;
        std::string lastGoods, lastOrderNo;
        int goods = -1, document = -1, lastSource = -1, rc;
        while ((rc = sqlite3_step(lines)) == SQLITE_ROW) {
            std::string goodsNo = text(lines, 2);
            if (goodsNo != lastGoods) {
                const auto found = goodsIndex.find(goodsNo);
                goods = found == goodsIndex.end() ? -1 : found->second;
                lastGoods = std::move(goodsNo);
            }
            if (goods < 0)
                continue;
            const int source = sqlite3_column_int(lines, 0);
            std::string orderNo = text(lines, 1);
            if (source != lastSource || orderNo != lastOrderNo) {
                lastSource = source;
                std::string key = std::to_string(source) + ' ' + orderNo;
                const auto found = documentIndex.find(key);
                if (found != documentIndex.end()) {
                    document = found->second;
                } else {
                    documents.emplace_back(text(lines, 6), orderNo);
                    document = int(documents.size()) - 1;
                    documentIndex.emplace(std::move(key), document);
                }
                lastOrderNo = std::move(orderNo);
            }
            moves.push_back({goods, document, sqlite3_column_int(lines, 3), sqlite3_column_double(lines, 4),
                             sqlite3_column_double(lines, 5), sqlite3_column_type(lines, 5) != SQLITE_NULL});
        }
        check(rc, h);
        sqlite3_reset(lines);
        std::vector<int> order(documents.size()), rank(documents.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int x, int y) {
            if (const int byDate = documents[x].first.compare(documents[y].first))
                return byDate < 0;
            return strcasecmp(documents[x].second.c_str(), documents[y].second.c_str()) < 0;
        });
        for (std::size_t place = 0; place < order.size(); ++place)
            rank[order[place]] = int(place);
        std::sort(moves.begin(), moves.end(), [&](const Move& x, const Move& y) {
            if (x.goods != y.goods)
                return x.goods < y.goods;
            if (x.document != y.document)
                return rank[x.document] < rank[y.document];
            return x.serial < y.serial;
        });
        for (std::size_t from = 0; from < moves.size();) {
            double stock = 0, cost = 0;
            bool priced = false;
            std::size_t next = from;
            for (; next < moves.size() && moves[next].goods == moves[from].goods; ++next) {
                const Move& m = moves[next];
                if (m.priced) {
                    priced = true;
                    const double newStock = stock + m.quantity;
                    const double newValue = stock * cost + m.quantity * m.price;
                    if (newStock > 1e-9 && newValue >= 0)
                        cost = std::round(newValue / newStock * 10000.0) / 10000.0;
                    else if (m.quantity > 0)
                        cost = std::round(m.price * 10000.0) / 10000.0;
                }
                stock += m.quantity;
            }
            if (priced) {
                const std::string& no = goodsNos[std::size_t(moves[from].goods)];
                sqlite3_bind_text(update, 1, no.data(), int(no.size()), SQLITE_STATIC);
                sqlite3_bind_double(update, 2, cost);
                bench::stepDone(update, h);
            }
            from = next;
        }
        exec("UPDATE CKCurrStoreDetail AS d SET CostPrice=IFNULL(g.CostPrice,0) FROM JBGoods g"
             " WHERE g.GoodsNo=d.GoodsNo AND IFNULL(g.IsSelfWork,0)=0");
        for (const char* table : {"CKXSCheckDetail", "QTSaleORderDetail", "SCTakeMaterialDetail", "SCReturnMaterialDetail"}) {
            const std::string sql = std::string("UPDATE ") + table + " AS d SET CKPrice=IFNULL(g.CostPrice,0),"
                                    "CKAmount=ROUND(IFNULL(d.Quantity,0)*IFNULL(g.CostPrice,0),2) FROM JBGoods g"
                                    " WHERE g.GoodsNo=d.GoodsNo AND IFNULL(g.IsSelfWork,0)=0";
            exec(sql.c_str());
        }
        exec("UPDATE CKXSCheck SET CKAmount=(SELECT IFNULL(SUM(IFNULL(d.CKAmount,0)),0) FROM CKXSCheckDetail d WHERE d.OrderNo=CKXSCheck.OrderNo)"
             " WHERE EXISTS(SELECT 1 FROM CKXSCheckDetail d JOIN JBGoods g ON g.GoodsNo=d.GoodsNo"
             " WHERE d.OrderNo=CKXSCheck.OrderNo AND IFNULL(g.IsSelfWork,0)=0)");
        exec("COMMIT");
        first.stop();
    }
    first.report(state);
    state.counters["cost_sum"] = costSum(h);
}
[[maybe_unused]] const bool plainRegistered = bench::firstInProcessAndWarm("BM_PlainSqliteMaterialCostAdj1MLines", plainRecalculate);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
