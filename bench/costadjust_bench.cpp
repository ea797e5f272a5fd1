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
// union of every kind of audited stock line read once through a prepared
// statement, ordered in memory by goods, the moment the stock moved
// (receipts before issues within one), date, number and line, the moving
// average in C++ with each material issue and return line priced at the
// cost of its moment; the cost prices and those lines through a prepared
// UPDATE each (the lines in their table's order), the lots, the sales lines
// and the unmoved issue lines as UPDATE ... FROM joined to the goods by
// their key, the documents' totals by the lines' key. After either side the
// goods' and lots' cost prices, the sales and issue lines' cost amounts and
// their documents' totals are checked against the figures worked out from
// the lines written (`wanted`).

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "Results.h"
#include "platform/db/Connection.h"
#include "forms/RootDialog.h"
#include "forms/registry/FormRegistry.h"
#include "support/AccountFixture.h"
#include "support/ScriptedDialogs.h"

#include <QDate>
#include <QPushButton>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <cmath>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int GoodsCount = 10000;
constexpr int LinesPerDocument = 100;
// The documents of a million lines, or of as many as KORVEX_BENCH_SCALE
// makes them (the goods stay 10,000); the benchmarks' names and the kept
// account carry the lines' count.
const int PurchaseDocuments = bench::scaled(4000);
const int SalesDocuments = bench::scaled(4000);
const int IssueDocuments = bench::scaled(2000);
const std::string LinesName = bench::sizeName(long(PurchaseDocuments + SalesDocuments + IssueDocuments) * LinesPerDocument);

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
         // each purchase line's cost as it was saved, before its price was changed: the recalculation values it again
         "INSERT INTO CKJHCheckDetail(OrderNo,SerialNo,GoodsNo,Quantity,Price,CKPrice,CKAmount) VALUES(?1,?2,?3,?4,?5,?5+1,?4*(?5+1))",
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
    // A copy of the kept account: a run's results never reach the next
    // process's starting figures.
    bool existed = bench::keptDatabase(account.connection(), (LinesName == "1M" ? QStringLiteral("costadjust-1m-2")
                                                           : QStringLiteral("costadjust-%1-2").arg(QString::fromStdString(LinesName))), [this] { fill(account); },
                                       bench::KeptAccount::Copied);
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

bool expectRecalculated(benchmark::State& state, db::Connection& c);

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
    expectRecalculated(state, connection);
}
[[maybe_unused]] const bool registered = bench::firstInProcessAndWarm(("BM_MaterialCostAdj" + LinesName + "Lines").c_str(), recalculate);

// The same recalculation through its window, as the administrator runs it
// (系统管理 › 重算材料成本 › 开始重算, 是, on to "重算完成!"): the window's
// one transaction over a million stock lines, which a statement journal
// spilling from memory made fail as "disk full". Not part of the suite: run
// it by itself (--benchmark_filter=ThroughItsWindow).
void recalculateThroughItsWindow(benchmark::State& state)
{
    static bench::FirstRun first;
    Account& a = Account::instance();
    state.counters["existing_account"] = a.existed;
    testing_support::ScriptedDialogs script;
    for (auto _ : state) {
        std::unique_ptr<QWidget> widget(forms::createForm(QStringLiteral("TfrmAdjCostPrice")));
        auto* window = dynamic_cast<forms::TfrmRootDialog*>(widget.get());
        auto* start = window ? window->findChild<QPushButton*>(QStringLiteral("suiButton1")) : nullptr;
        if (!start) {
            state.SkipWithError("no recalculation window");
            return;
        }
        script.answer(ui::Answer::Yes, QStringLiteral("是否需要重算"));
        script.answer(ui::Answer::Ok);
        first.start();
        start->click();
        first.stop();
        const QStringList said = script.messageTexts();
        if (said.isEmpty() || said.back() != QStringLiteral("重算完成!")) {
            const std::string why = ("the recalculation ended with: " + said.join(QLatin1Char('|'))).toStdString();
            state.SkipWithError(why.c_str());
            return;
        }
    }
    first.report(state);
    state.counters["cost_sum"] = costSum(a.account.connection().handle());
    expectRecalculated(state, a.account.connection());
}
[[maybe_unused]] const bool windowRegistered =
    bench::firstInProcessAndWarm(("BM_MaterialCostAdj" + LinesName + "LinesThroughItsWindow").c_str(), recalculateThroughItsWindow);

// ---- what either side must leave -----------------------------------------------------------

// A stock line as the replay needs it, and the document it belongs to.
struct Move {
    int goods;      // index into the goods not made in-house
    int document;   // index into the documents met
    int serial;
    double quantity;   // negative going out
    double price;
    bool priced;       // moves the cost, else the stock only
};

// The line tables whose lines take the cost of their moment: the material
// issued and returned, and the sales going out (a sales return keeps the
// cost typed on it).
const char* const MomentTables[] = {"SCTakeMaterialDetail", "SCReturnMaterialDetail", "WWTakeMaterialDetail",
                                    "WWReturnMaterialDetail", "CKXSCheckDetail"};
constexpr int SalesMomentTable = 4;

struct Document {
    std::string moved;   // when its stock moved, "YYYY-MM-DD HH:MM:SS"
    std::string date;
    std::string orderNo;
    int momentTable;   // into MomentTables, else -1
};

// A material line's cost at its moment.
struct MomentCost {
    int table;
    int document;
    int serial;
    double costPrice;
};

struct Replayed {
    std::vector<double> costs;   // each goods' cost price after its last line
    std::vector<bool> priced;    // whether it met a priced line (else it keeps its own)
    std::vector<MomentCost> lines;
};

double asStored(double price)
{
    return std::round(price * 10000.0) / 10000.0;
}

// The moving average per goods, in the order the stock moved: by the
// moment, within one moment receipts before issues, then by date, number
// and line. A receipt into a stock of nothing or less, or one that leaves
// it there, takes its own price; a line met before the goods' first priced
// one takes the price that line brings, those of a goods without any its
// own cost price.
Replayed replayMoves(std::vector<Move>& moves, const std::vector<Document>& documents, const std::vector<double>& ownCosts)
{
    std::vector<int> order(documents.size()), rank(documents.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        const Document& a = documents[std::size_t(x)];
        const Document& b = documents[std::size_t(y)];
        if (const int byMoment = a.moved.compare(b.moved))
            return byMoment < 0;
        if (const int byDate = a.date.compare(b.date))
            return byDate < 0;
        return strcasecmp(a.orderNo.c_str(), b.orderNo.c_str()) < 0;
    });
    for (std::size_t place = 0; place < order.size(); ++place)
        rank[std::size_t(order[place])] = int(place);
    std::sort(moves.begin(), moves.end(), [&](const Move& x, const Move& y) {
        if (x.goods != y.goods)
            return x.goods < y.goods;
        if (x.document != y.document && documents[std::size_t(x.document)].moved != documents[std::size_t(y.document)].moved)
            return rank[std::size_t(x.document)] < rank[std::size_t(y.document)];
        if ((x.quantity >= 0) != (y.quantity >= 0))
            return x.quantity >= 0;
        if (x.document != y.document)
            return rank[std::size_t(x.document)] < rank[std::size_t(y.document)];
        return x.serial < y.serial;
    });
    Replayed out{ownCosts, std::vector<bool>(ownCosts.size()), {}};
    for (std::size_t from = 0; from < moves.size();) {
        const int goods = moves[from].goods;
        double stock = 0, cost = 0;
        bool priced = false;
        const std::size_t firstLine = out.lines.size();
        std::size_t next = from;
        for (; next < moves.size() && moves[next].goods == goods; ++next) {
            const Move& m = moves[next];
            if (m.priced) {
                const double newStock = stock + m.quantity;
                if (m.quantity > 0 && (stock <= 1e-9 || newStock <= 1e-9))
                    cost = asStored(m.price);
                else if (const double newValue = stock * cost + m.quantity * m.price; newStock > 1e-9 && newValue >= 0)
                    cost = asStored(newValue / newStock);
                if (!priced)
                    for (std::size_t line = firstLine; line < out.lines.size(); ++line)
                        out.lines[line].costPrice = cost;
                priced = true;
            } else if (const int table = documents[std::size_t(m.document)].momentTable;
                       table >= 0 && (table != SalesMomentTable || m.quantity < 0)) {
                out.lines.push_back({table, m.document, m.serial, cost});
            }
            stock += m.quantity;
        }
        if (priced) {
            out.costs[std::size_t(goods)] = cost;
            out.priced[std::size_t(goods)] = true;
        } else {
            for (std::size_t line = firstLine; line < out.lines.size(); ++line)
                out.lines[line].costPrice = ownCosts[std::size_t(goods)];
        }
        from = next;
    }
    return out;
}

double amount(double quantity, double price)
{
    return std::round(quantity * price * 100.0) / 100.0;
}

// The figures the recalculation must leave, worked out from the lines
// fill() wrote (not read back): the goods' and lots' cost prices, the sales
// and issue lines' cost amounts and their documents' totals.
struct Wanted {
    double costs = 0, lots = 0, salesLines = 0, salesTotals = 0, issueLines = 0, issueTotals = 0;
    double purchasePrices = 0, purchaseLines = 0;   // the stock-in lines' cost prices and amounts (their totals the same)
};

const Wanted& wanted()
{
    static const Wanted figures = [] {
        const auto bought = [](int g) { return g % 10 != 0; };
        std::vector<int> index(GoodsCount + 1, -1);
        std::vector<double> own;
        for (int g = 1; g <= GoodsCount; ++g)
            if (bought(g)) {
                index[std::size_t(g)] = int(own.size());
                own.push_back(1);
            }
        struct Line { int kind, document, serial, goods; double quantity; };
        std::vector<Line> written;
        std::vector<Move> moves;
        std::vector<Document> documents;
        double purchasePrices = 0, purchaseLines = 0;
        const int counts[] = {PurchaseDocuments, SalesDocuments, IssueDocuments};
        const char* prefixes[] = {"JH", "XS", "LL"};
        for (int kind = 0; kind < 3; ++kind)
            for (int d = 1; d <= counts[kind]; ++d) {
                const std::string date = dayOf(d * 7 + kind).toStdString();
                documents.push_back({date + " 00:00:00", date,
                                     prefixes[kind] + QByteArray::number(d).rightJustified(6, '0').toStdString(),
                                     kind == 2 ? 0 : kind == 1 ? SalesMomentTable : -1});
                const bool returned = kind < 2 && d % 20 == 0;
                for (int n = 1; n <= LinesPerDocument; ++n) {
                    const int g = 1 + (d * 37 + n * 101 + kind) % GoodsCount;
                    const double quantity = 1 + (d + n) % 9;
                    written.push_back({kind, int(documents.size()) - 1, n, g, quantity});
                    if (kind == 0) {   // a stock-in line is worth its price
                        purchasePrices += 2.5 + (d * n) % 17;
                        purchaseLines += amount(quantity, 2.5 + (d * n) % 17);
                    }
                    if (!bought(g))
                        continue;
                    const double signedQuantity = kind == 0 ? (returned ? -quantity : quantity)
                                                  : kind == 1 ? (returned ? quantity : -quantity)
                                                              : -quantity;
                    moves.push_back({index[std::size_t(g)], int(documents.size()) - 1, n, signedQuantity,
                                     kind == 0 ? 2.5 + (d * n) % 17 : 0.0, kind == 0});
                }
            }
        const Replayed replayed = replayMoves(moves, documents, own);
        std::map<std::pair<int, int>, double> moment;   // (document, line) -> its cost
        for (const MomentCost& line : replayed.lines)
            moment[{line.document, line.serial}] = line.costPrice;
        Wanted w;
        w.purchasePrices = purchasePrices;
        w.purchaseLines = purchaseLines;
        for (int g = 1; g <= GoodsCount; ++g) {
            const double cost = bought(g) ? replayed.costs[std::size_t(index[std::size_t(g)])] : 1.0;
            w.costs += cost;
            w.lots += cost;
        }
        std::map<int, std::pair<double, bool>> totals;   // document -> its lines' sum, whether it has a bought goods
        for (const Line& l : written) {
            double lineAmount = 0;
            if (l.kind == 1)   // those going out at their moment's cost; returns, and goods made in-house, as written
                lineAmount = bought(l.goods) && moment.count({l.document, l.serial}) ? amount(l.quantity, moment.at({l.document, l.serial}))
                                                                                     : l.quantity;
            else if (l.kind == 2)   // those issue lines keep none
                lineAmount = bought(l.goods) ? amount(l.quantity, moment.at({l.document, l.serial})) : 0.0;
            else
                continue;
            (l.kind == 1 ? w.salesLines : w.issueLines) += lineAmount;
            auto& [sum, anyBought] = totals[l.document];
            sum += lineAmount;
            anyBought = anyBought || bought(l.goods);
        }
        for (const auto& [document, total] : totals)
            if (total.second)
                (documents[std::size_t(document)].orderNo.rfind("XS", 0) == 0 ? w.salesTotals : w.issueTotals) += total.first;
        return w;
    }();
    return figures;
}

// Checks, through the layer, what the side left against the wanted figures.
bool expectRecalculated(benchmark::State& state, db::Connection& c)
{
    const Wanted& w = wanted();
    // The amounts are kept to two places, a line's own rounding may land
    // either way of a half cent on either side.
    constexpr double amounts = 1e-5;
    return bench::expectRow(state, c, QStringLiteral("Select Sum(CostPrice) From JBGoods"), {{"goods' cost prices", w.costs}}) &&
           bench::expectRow(state, c, QStringLiteral("Select Sum(CostPrice) From CKCurrStoreDetail"), {{"lots' cost prices", w.lots}}) &&
           bench::expectRow(state, c, QStringLiteral("Select Sum(CKAmount) From CKXSCheckDetail"),
                            {{"sales lines' cost", w.salesLines}}, amounts) &&
           bench::expectRow(state, c, QStringLiteral("Select Sum(CKAmount) From CKXSCheck"), {{"stock-outs' cost", w.salesTotals}},
                            amounts) &&
           bench::expectRow(state, c, QStringLiteral("Select Sum(CKAmount) From SCTakeMaterialDetail"),
                            {{"issue lines' cost", w.issueLines}}, amounts) &&
           bench::expectRow(state, c, QStringLiteral("Select Sum(CKAmount) From SCTakeMaterial"), {{"issues' cost", w.issueTotals}},
                            amounts) &&
           bench::expectRow(state, c, QStringLiteral("Select Sum(CKPrice),Sum(CKAmount) From CKJHCheckDetail"),
                            {{"stock-in lines' cost prices", w.purchasePrices}, {"stock-in lines' cost", w.purchaseLines}}, amounts) &&
           bench::expectRow(state, c, QStringLiteral("Select Sum(CKAmount) From CKJHCheck"), {{"stock-ins' cost", w.purchaseLines}},
                            amounts);
}

// ---- the plain program ----------------------------------------------------------------------

// Every audited stock line of every kind that moves stock: its kind (the
// place of its SELECT here; 10 to 13 are those of MomentTables), number, goods, line,
// quantity (negative going out), price where it moves the cost, date and the
// moment its stock moved. The other receipt comes in at cost, as its audit
// posts it; the outsourcing documents are never reversed.
#define PLAIN_NOT_REVERSED " AND IFNULL(h.RedFlag,0)=0 AND IFNULL(h.HasRed,0)=0"
#define PLAIN_LINES(kind, goods, serial, quantity, price, from, where)                                            \
    "SELECT " kind ",h.OrderNo," goods "," serial "," quantity "," price ",h.OrderDate,IFNULL(h.CheckDate,h.OrderDate)" \
    " FROM " from " WHERE h.CheckFlag=1" where
constexpr const char* PlainStockLines =
    PLAIN_LINES("0", "d.GoodsNo", "d.SerialNo",
                "CASE WHEN h.InOutTypeNo=2 THEN -IFNULL(d.Quantity,0) ELSE IFNULL(d.Quantity,0) END", "IFNULL(d.Price,0)",
                "CKJHCheckDetail d JOIN CKJHCheck h ON h.OrderNo=d.OrderNo", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("1", "d.GoodsNo", "d.SerialNo", "IFNULL(d.Quantity,0)", "IFNULL(d.CKPrice,0)",
                              "WWInStoreOrderDetail d JOIN WWInStoreOrder h ON h.OrderNo=d.OrderNo", "")
    " UNION ALL " PLAIN_LINES("2", "d.GoodsNo", "d.SerialNo", "IFNULL(d.Quantity,0)", "IFNULL(d.CKPrice,0)",
                              "CKInitStoreDetail d JOIN CKInitStore h ON h.OrderNo=d.OrderNo", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("3", "d.GoodsNo", "d.SerialNo", "IFNULL(d.Quantity,0)", "NULL",
                              "CKOtherInOutDetail d JOIN CKOtherInOut h ON h.OrderNo=d.OrderNo",
                              " AND IFNULL(h.InOutFlag,0)=0" PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("4", "d.GoodsNo", "d.SerialNo", "-IFNULL(d.Quantity,0)", "NULL",
                              "CKOtherInOutDetail d JOIN CKOtherInOut h ON h.OrderNo=d.OrderNo", " AND h.InOutFlag=1" PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("5", "h.GoodsNo", "0", "IFNULL(h.Quantity,0)", "IFNULL(h.CKPrice,0)", "CKCombine h", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("6", "d.GoodsNo", "d.SerialNo", "-IFNULL(d.Quantity,0)", "NULL",
                              "CKCombineDetail d JOIN CKCombine h ON h.OrderNo=d.OrderNo", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("7", "h.GoodsNo", "0", "-IFNULL(h.Quantity,0)", "NULL", "CKDepart h", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("8", "d.GoodsNo", "d.SerialNo", "IFNULL(d.Quantity,0)", "NULL",
                              "CKDepartDetail d JOIN CKDepart h ON h.OrderNo=d.OrderNo", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("9", "d.GoodsNo", "d.SerialNo",
                              "CASE WHEN h.InOutTypeNo=2 THEN IFNULL(d.Quantity,0) ELSE -IFNULL(d.Quantity,0) END", "NULL",
                              "CKXSCheckDetail d JOIN CKXSCheck h ON h.OrderNo=d.OrderNo", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("10", "d.GoodsNo", "d.SerialNo", "-IFNULL(d.Quantity,0)", "NULL",
                              "SCTakeMaterialDetail d JOIN SCTakeMaterial h ON h.OrderNo=d.OrderNo", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("11", "d.GoodsNo", "d.SerialNo", "IFNULL(d.Quantity,0)", "NULL",
                              "SCReturnMaterialDetail d JOIN SCReturnMaterial h ON h.OrderNo=d.OrderNo", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("12", "d.GoodsNo", "d.SerialNo", "-IFNULL(d.Quantity,0)", "NULL",
                              "WWTakeMaterialDetail d JOIN WWTakeMaterial h ON h.OrderNo=d.OrderNo", "")
    " UNION ALL " PLAIN_LINES("13", "d.GoodsNo", "d.SerialNo", "IFNULL(d.Quantity,0)", "NULL",
                              "WWReturnMaterialDetail d JOIN WWReturnMaterial h ON h.OrderNo=d.OrderNo", "")
    " UNION ALL " PLAIN_LINES("14", "d.GoodsNo", "d.SerialNo", "-IFNULL(d.Quantity,0)", "NULL",
                              "CKLoseDetail d JOIN CKLose h ON h.OrderNo=d.OrderNo", PLAIN_NOT_REVERSED)
    " UNION ALL " PLAIN_LINES("15", "d.GoodsNo", "d.SerialNo", "IFNULL(d.Quantity,0)", "NULL",
                              "CKCheckDetail d JOIN CKCheck h ON h.OrderNo=d.OrderNo", "")
    " UNION ALL " PLAIN_LINES("16", "d.GoodsNo", "d.SerialNo", "IFNULL(d.Quantity,0)", "NULL",
                              "CKWholeCheckDetail d JOIN CKWholeCheck h ON h.OrderNo=d.OrderNo", "");
constexpr int FirstMaterialKind = 10;
#undef PLAIN_LINES
#undef PLAIN_NOT_REVERSED

std::string text(sqlite3_stmt* s, int column)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return t ? std::string(t, std::size_t(sqlite3_column_bytes(s, column))) : std::string();
}

// A stored date or moment as "YYYY-MM-DD HH:MM:SS", so both compare alike.
std::string moment(std::string stored)
{
    if (stored.size() > 10 && stored[10] == 'T')
        stored[10] = ' ';
    stored.resize(std::min<std::size_t>(stored.size(), 19));
    if (stored.size() == 10)
        stored += " 00:00:00";
    return stored;
}

void plainRecalculate(benchmark::State& state)
{
    static bench::FirstRun first;
    Account& a = Account::instance();
    bench::PlainSqlite plain(a.account.connection().handle());
    sqlite3* h = plain.handle();
    const auto exec = [h](const char* sql) { check(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), h); };
    bench::Plain p{h, {}};
    sqlite3_stmt* bought = p.prepare("SELECT GoodsNo,IFNULL(CostPrice,0) FROM JBGoods WHERE IFNULL(IsSelfWork,0)=0");
    sqlite3_stmt* lines = p.prepare(PlainStockLines);
    sqlite3_stmt* update = p.prepare("UPDATE JBGoods SET CostPrice=?2 WHERE GoodsNo=?1");
    std::vector<sqlite3_stmt*> atTheirMoment;
    for (const char* table : MomentTables)
        atTheirMoment.push_back(p.prepare((std::string("UPDATE ") + table +
                                           " SET CKPrice=?3,CKAmount=ROUND(IFNULL(Quantity,0)*?3,2) WHERE OrderNo=?1 AND SerialNo=?2")
                                              .c_str()));
    const auto priceAtLatest = [&](const char* table, const char* narrowed) {
        std::string header(table);
        header.erase(header.size() - std::strlen("Detail"));
        const std::string sql = std::string("UPDATE ") + table + " AS d SET CKPrice=IFNULL(g.CostPrice,0),"
                                "CKAmount=ROUND(IFNULL(d.Quantity,0)*IFNULL(g.CostPrice,0),2) FROM JBGoods g"
                                " WHERE g.GoodsNo=d.GoodsNo AND IFNULL(g.IsSelfWork,0)=0" +
                                (narrowed ? " AND d.OrderNo IN (SELECT h.OrderNo FROM " + header + " h WHERE " + narrowed + ")"
                                          : std::string());
        exec(sql.c_str());
    };
    for (auto _ : state) {
        first.start();
        exec("BEGIN IMMEDIATE");
        std::unordered_map<std::string, int> goodsIndex;
        std::vector<std::string> goodsNos;
        std::vector<double> ownCosts;
        while (sqlite3_step(bought) == SQLITE_ROW) {
            goodsNos.push_back(text(bought, 0));
            ownCosts.push_back(sqlite3_column_double(bought, 1));
            goodsIndex.emplace(goodsNos.back(), int(goodsNos.size()) - 1);
        }
        sqlite3_reset(bought);
        std::vector<Move> moves;
        std::vector<Document> documents;
        std::unordered_map<std::string, int> documentIndex;
        std::string lastGoods, lastOrderNo;
        int goods = -1, document = -1, lastKind = -2, rc;
        while ((rc = sqlite3_step(lines)) == SQLITE_ROW) {
            std::string goodsNo = text(lines, 2);
            if (goodsNo != lastGoods) {
                const auto found = goodsIndex.find(goodsNo);
                goods = found == goodsIndex.end() ? -1 : found->second;
                lastGoods = std::move(goodsNo);
            }
            if (goods < 0)
                continue;
            const int kind = sqlite3_column_int(lines, 0);
            std::string orderNo = text(lines, 1);
            // A document is its kind of line and its number; its lines mostly
            // come one after another.
            if (kind != lastKind || orderNo != lastOrderNo) {
                lastKind = kind;
                std::string key = std::to_string(kind) + ' ' + orderNo;
                const auto found = documentIndex.find(key);
                if (found != documentIndex.end()) {
                    document = found->second;
                } else {
                    documents.push_back({moment(text(lines, 7)), moment(text(lines, 6)).substr(0, 10), orderNo,
                                         kind >= FirstMaterialKind && kind < FirstMaterialKind + 4 ? kind - FirstMaterialKind
                                         : kind == 9                                              ? SalesMomentTable
                                                                                                  : -1});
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
        Replayed replayed = replayMoves(moves, documents, ownCosts);
        for (std::size_t g = 0; g < goodsNos.size(); ++g) {
            if (!replayed.priced[g])
                continue;
            sqlite3_bind_text(update, 1, goodsNos[g].data(), int(goodsNos[g].size()), SQLITE_STATIC);
            sqlite3_bind_double(update, 2, replayed.costs[g]);
            bench::stepDone(update, h);
        }
        exec("UPDATE CKCurrStoreDetail AS d SET CostPrice=IFNULL(g.CostPrice,0) FROM JBGoods g"
             " WHERE g.GoodsNo=d.GoodsNo AND (d.CostPrice IS NULL OR d.CostPrice<>IFNULL(g.CostPrice,0))");
        priceAtLatest("QTSaleORderDetail", nullptr);
        const char* notMoved = "NOT (IFNULL(h.CheckFlag,0)=1 AND IFNULL(h.RedFlag,0)=0 AND IFNULL(h.HasRed,0)=0)";
        priceAtLatest("CKXSCheckDetail", notMoved);
        // A purchase line is worth its price, its amount what is owed for
        // it (its quantity at its price where it holds none); a line
        // bringing its own cost, and a sales return, their quantity at it.
        exec("UPDATE CKJHCheckDetail SET CKPrice=IFNULL(Price,0),CKAmount=CASE WHEN IFNULL(BuyAmount,0)<>0 OR"
             " ROUND(IFNULL(Quantity,0)*IFNULL(Price,0),2)=0 THEN IFNULL(BuyAmount,0) ELSE"
             " ROUND(IFNULL(Quantity,0)*IFNULL(Price,0),2) END"
             " WHERE OrderNo IN (SELECT h.OrderNo FROM CKJHCheck h WHERE h.CheckFlag=1)");
        for (const char* own : {"CKInitStore", "SCInStoreOrder", "WWInStoreOrder"})
            exec((std::string("UPDATE ") + own + "Detail SET CKAmount=ROUND(IFNULL(Quantity,0)*IFNULL(CKPrice,0),2)"
                  " WHERE OrderNo IN (SELECT h.OrderNo FROM " + own + " h WHERE h.CheckFlag=1)").c_str());
        exec("UPDATE CKXSCheckDetail SET CKAmount=ROUND(IFNULL(Quantity,0)*IFNULL(CKPrice,0),2)"
             " WHERE OrderNo IN (SELECT h.OrderNo FROM CKXSCheck h WHERE h.CheckFlag=1 AND h.InOutTypeNo=2)");
        priceAtLatest("SCTakeMaterialDetail", notMoved);
        priceAtLatest("SCReturnMaterialDetail", notMoved);
        // Each material and sales line at its moment's cost, in the order its table keeps them.
        std::sort(replayed.lines.begin(), replayed.lines.end(), [&](const MomentCost& x, const MomentCost& y) {
            if (x.table != y.table)
                return x.table < y.table;
            if (x.document != y.document)
                return documents[std::size_t(x.document)].orderNo < documents[std::size_t(y.document)].orderNo;
            return x.serial < y.serial;
        });
        for (const MomentCost& line : replayed.lines) {
            sqlite3_stmt* s = atTheirMoment[std::size_t(line.table)];
            const std::string& orderNo = documents[std::size_t(line.document)].orderNo;
            sqlite3_bind_text(s, 1, orderNo.data(), int(orderNo.size()), SQLITE_STATIC);
            sqlite3_bind_int(s, 2, line.serial);
            sqlite3_bind_double(s, 3, line.costPrice);
            bench::stepDone(s, h);
        }
        for (const char* table : {"CKXSCheck", "CKOtherInOut", "CKLose", "SCTakeMaterial", "SCReturnMaterial", "WWTakeMaterial",
                                  "WWReturnMaterial"}) {
            const std::string t(table);
            const std::string sql = "UPDATE " + t + " SET CKAmount=(SELECT IFNULL(SUM(IFNULL(d.CKAmount,0)),0) FROM " + t +
                                    "Detail d WHERE d.OrderNo=" + t + ".OrderNo) WHERE EXISTS(SELECT 1 FROM " + t +
                                    "Detail d JOIN JBGoods g ON g.GoodsNo=d.GoodsNo WHERE d.OrderNo=" + t +
                                    ".OrderNo AND IFNULL(g.IsSelfWork,0)=0)";
            exec(sql.c_str());
        }
        // The audited documents valued at their price or their own cost total their lines.
        for (const char* table : {"CKJHCheck", "CKXSCheck", "CKInitStore", "CKOtherInOut", "SCInStoreOrder", "WWInStoreOrder"}) {
            const std::string t(table);
            exec(("UPDATE " + t + " SET CKAmount=(SELECT IFNULL(SUM(IFNULL(d.CKAmount,0)),0) FROM " + t + "Detail d WHERE d.OrderNo=" +
                  t + ".OrderNo) WHERE CheckFlag=1 AND EXISTS(SELECT 1 FROM " + t + "Detail d WHERE d.OrderNo=" + t + ".OrderNo)")
                     .c_str());
        }
        exec("COMMIT");
        first.stop();
    }
    first.report(state);
    state.counters["cost_sum"] = costSum(h);
    expectRecalculated(state, a.account.connection());
}
[[maybe_unused]] const bool plainRegistered = bench::firstInProcessAndWarm(("BM_PlainSqliteMaterialCostAdj" + LinesName + "Lines").c_str(),
                                                                              plainRecalculate);

} // namespace

int main(int argc, char** argv)
{
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
