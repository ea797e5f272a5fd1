// The MRP run (P_MrpCreatMain) over a six-level structure of 10,156 goods
// (a top product, five components each on the next four levels, fifteen
// bought parts on the last): a sales order of 10 tops, stock of every
// seventh goods and an open purchase order of every fiftieth bought part,
// netted day by day over April, every level's suggestions and the run's log
// written. The account was written by an earlier process and is read from
// the disk on the first run. Each run is rolled back, so every iteration
// plans the same account. The plain side is a hand-written program doing the
// same netting over SQLite, on a connection of its own to the account's
// file: the same reads, the same low-level codes and lot-for-lot netting in
// C++, the same rows written through statements prepared once. Both sides'
// results are checked against the plan the fill's own rules give.

#include "BenchServer.h"
#include "GuiBenchMain.h"
#include "PlainStatements.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"
#include "support/AccountFixture.h"

#include <QDate>
#include <QHash>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using bench::check;

// Components per parent at each depth. The loops in fill() and planned() take the number of levels
// from this array, and the goods created under its last entry are the bought parts.
constexpr int Branching[] = {5, 5, 5, 5, 15};
// Each term is the one before it times the matching Branching entry, for example 625 * 15 = 9375,
// so a change to Branching has to be carried over here or fill() throws.
constexpr int NodeCount = 1 + 5 + 25 + 125 + 625 + 9375;

// Zero-padded to six digits so that text order equals numeric order. The top product is N000001,
// which the sales order line in fill() spells out literally.
QByteArray goodsKey(int n)
{
    return "N" + QByteArray::number(n).rightJustified(6, '0');
}

// Builds the structure breadth first, numbering goods from 1 as they are created. planned()
// repeats this numbering and the stock, purchase and quantity rules without reading the database,
// so a change to any rule here needs the same change there.
void fill(testing_support::AccountFixture& account)
{
    sqlite3* h = account.connection().handle();
    check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    bench::Plain plain{h};
    // ?2 is the made flag and also fills SCLateDate, so a made goods has a lead time of one day
    // and a bought part none.
    sqlite3_stmt* goods = plain.prepare(
        "INSERT INTO JBGoods(GoodsNo,GoodsCode,GoodsName,BaseUnit,StopFlag,CombineFlag,IsSelfWork,IsOutWork,SCLateDate,"
        "LastBuyPrice,CostPrice,SCQtyCheck) VALUES(?1,?1,?1,'个',0,?2,?2,0,?2,1.5,1.2,0)");
    // The bill's number is 'B' plus the parent's key, which gives each parent exactly one bill.
    // CheckFlag 1 marks it approved, which plainRun() requires when it reads bills.
    sqlite3_stmt* bill = plain.prepare("INSERT INTO JBBOM(OrderNo,OrderDate,GoodsNo,CheckFlag) VALUES('B'||?1,'2024-03-01',?1,1)");
    sqlite3_stmt* line =
        plain.prepare("INSERT INTO JBBOMGoods(OrderNo,SerialNo,FGoodsNo,GoodsNo,Quantity,LoseRate) VALUES('B'||?1,?2,?1,?3,?4,0)");
    sqlite3_stmt* stock = plain.prepare("INSERT INTO CKCurrStore(GoodsNo,StoreNo,Quantity) VALUES(?1,'S1',3)");
    sqlite3_stmt* bought = plain.prepare(
        "INSERT INTO JHOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,InStoreQty) VALUES('JH1',?1,?2,20,0)");
    // SQLITE_TRANSIENT makes SQLite copy the text. The keys passed in are temporaries that are
    // gone before the statement is stepped, so a static binding would leave a dangling pointer.
    const auto bindText = [](sqlite3_stmt* s, int i, const QByteArray& text) {
        sqlite3_bind_text(s, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    };
    // Both headers are approved, unfinished and not stopped, so the order queries accept them. The
    // purchase order arrives on 5 April. The top is due on the 20th, and with one day of lead on
    // each of five made levels the bought parts are needed on the 15th, still after that arrival.
    check(sqlite3_exec(h,
                       "INSERT INTO JBStore(StoreNo,StoreCode,StoreName) VALUES('S1','S1','S1');"
                       "INSERT INTO XSOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,StopFlag) "
                       "VALUES('XS1','2024-03-20','2024-04-20',1,0,0);"
                       "INSERT INTO JHOrder(OrderNo,OrderDate,DeliveryDate,CheckFlag,FinishFlag,StopFlag) "
                       "VALUES('JH1','2024-03-20','2024-04-05',1,0,0);",
                       nullptr, nullptr, nullptr),
          h);
    int next = 0;
    int purchaseLines = 0;
    const auto addGoods = [&](int n, bool made) {
        bindText(goods, 1, goodsKey(n));
        sqlite3_bind_int(goods, 2, made ? 1 : 0);
        bench::stepDone(goods, h);
        if (n % 7 == 0) {
            bindText(stock, 1, goodsKey(n));
            bench::stepDone(stock, h);
        }
        // Bought parts are numbered from 782 to 10156, so the first with an open purchase line is
        // 800. The lines all belong to order JH1 and take consecutive serial numbers.
        if (!made && n % 50 == 0) {
            sqlite3_bind_int(bought, 1, ++purchaseLines);
            bindText(bought, 2, goodsKey(n));
            bench::stepDone(bought, h);
        }
    };
    addGoods(++next, true);
    std::vector<int> level{next};
    for (std::size_t depth = 0; depth < std::size(Branching); ++depth) {
        const bool last = depth + 1 == std::size(Branching);
        std::vector<int> below;
        // Parents are visited in the order they were numbered, so siblings get consecutive numbers
        // and planned() can find every goods by counting alone.
        for (int parent : level) {
            bindText(bill, 1, goodsKey(parent));
            bench::stepDone(bill, h);
            for (int c = 1; c <= Branching[depth]; ++c) {
                const int child = ++next;
                addGoods(child, !last);
                bindText(line, 1, goodsKey(parent));
                sqlite3_bind_int(line, 2, c);
                bindText(line, 3, goodsKey(child));
                // Odd components are used once per parent and even ones twice, so five components
                // add up to 1+2+1+2+1 = 7 pieces.
                sqlite3_bind_double(line, 4, c % 2 ? 1 : 2);
                bench::stepDone(line, h);
                below.push_back(child);
            }
        }
        level = std::move(below);
    }
    check(sqlite3_exec(h, "INSERT INTO XSOrderDetail(OrderNo,SerialNo,GoodsNo,Quantity,OutStoreQty) VALUES('XS1',1,'N000001',10,0)",
                       nullptr, nullptr, nullptr),
          h);
    check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    if (next != NodeCount)
        throw std::runtime_error("the structure has the wrong size");
}

struct Account : bench::Held<Account> {
    testing_support::AccountFixture account;
    // Must stay declared after account: members are initialised in declaration order, and this
    // initialiser uses the account's connection.
    bool existed = bench::keptDatabase(account.connection(), QStringLiteral("mrp-10156-1"), [this] { fill(account); });
};

// What a run wrote: its header, the suggestion lines of each kind, their
// quantities, log rows.
struct Written {
    long long runs = 0;
    long long made = 0, bought = 0, outsourced = 0;
    double madeQuantity = 0, boughtQuantity = 0;
    long long log = 0;
    // Lines of all three kinds together, reported as the benchmark's "suggestions" counter.
    long long lines() const { return made + bought + outsourced; }
    // The first figure that differs from `wanted`'s, as a message (empty when none).
    std::string differs(const Written& wanted) const
    {
        // Counts are widened to double so that one loop can compare counts and quantities alike.
        const std::pair<const char*, std::pair<double, double>> figures[] = {
            {"runs", {double(runs), double(wanted.runs)}},
            {"suggested production lines", {double(made), double(wanted.made)}},
            {"suggested purchase lines", {double(bought), double(wanted.bought)}},
            {"suggested outsourcing lines", {double(outsourced), double(wanted.outsourced)}},
            {"quantity to make", {madeQuantity, wanted.madeQuantity}},
            {"quantity to buy", {boughtQuantity, wanted.boughtQuantity}},
            {"log rows", {double(log), double(wanted.log)}}};
        // The test is written as a negated "less than" so that a NaN also counts as a difference.
        // The tolerance absorbs rounding in the summed quantities.
        for (const auto& [name, pair] : figures)
            if (!(std::abs(pair.first - pair.second) < 1e-6))
                return std::string(name) + ": " + std::to_string(pair.first) + ", wanted " + std::to_string(pair.second);
        return {};
    }
};

// Has to be called on the connection that did the run and before its rollback, because the rows
// are never committed. Only the header count is filtered by order number; the other figures cover
// whole tables and so assume that no other run's rows are there.
Written written(sqlite3* h)
{
    bench::Plain plain{h};
    // SUM over an empty table is NULL, hence the IFNULL on the quantities.
    sqlite3_stmt* s = plain.prepare(
        "SELECT (SELECT COUNT(*) FROM SCMrp WHERE OrderNo='MRP-BENCH'),"
        "(SELECT COUNT(*) FROM SCMrpManufacture),(SELECT COUNT(*) FROM SCMrpBuy),(SELECT COUNT(*) FROM SCMrpWW),"
        "(SELECT IFNULL(SUM(Quantity),0) FROM SCMrpManufacture),(SELECT IFNULL(SUM(Quantity),0) FROM SCMrpBuy),"
        "(SELECT COUNT(*) FROM SCMrpAccount)");
    check(sqlite3_step(s), h);
    // The values initialise Written by position, so the columns of the query must keep the order
    // of its fields.
    return {sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2), sqlite3_column_int64(s, 3),
            sqlite3_column_double(s, 4), sqlite3_column_double(s, 5), sqlite3_column_int64(s, 6)};
}

// What the structure as filled must plan, worked out from the fill's own
// rules: every goods has one parent, so its one requirement is its parent's
// suggestion times the component quantity (the top's the sales order's 10),
// due by the day its parent starts; the purchase orders arrive before any
// requirement is due, so a goods' suggestion is its requirement less its
// stock and its open purchase order, none where they cover it. Each goods
// logs its requirement, its stock, its purchase order and its suggestion.
Written planned()
{
    Written w;
    w.runs = 1;
    // the goods of each level in the fill's numbering, with their requirements
    std::vector<double> level{10};
    int n = 1;
    // Runs one step past the end of Branching, for the bought level. There made is false, so
    // Branching[depth] is not read.
    for (std::size_t depth = 0; depth <= std::size(Branching); ++depth) {
        const bool made = depth < std::size(Branching);
        std::vector<double> below;
        for (double required : level) {
            const int goods = n++;
            const double stock = goods % 7 == 0 ? 3 : 0;
            const double ordered = !made && goods % 50 == 0 ? 20 : 0;
            // Goods 7, for example, is the first component of goods 2, which plans 10. It needs 10
            // * 1 = 10, has 3 in stock and so plans 7. Its own components then need 7 or 14.
            const double suggested = std::max(0.0, required - stock - ordered);
            // Each comparison adds one log row when true. Goods 7 gives three: requirement, stock
            // and suggestion. Stock and purchase orders are logged even where nothing is required.
            w.log += (required > 0) + (stock > 0) + (ordered > 0) + (suggested > 0);
            if (suggested > 0) {
                (made ? w.made : w.bought) += 1;
                (made ? w.madeQuantity : w.boughtQuantity) += suggested;
            }
            // Components are pushed even when the suggestion is zero. Skipping them would shift
            // the numbering of all later goods away from the one in fill().
            if (made)
                for (int c = 1; c <= Branching[depth]; ++c)
                    below.push_back(suggested * (c % 2 ? 1 : 2));
        }
        level = std::move(below);
    }
    return w;
}

// Overwritten by each iteration, so engine() compares the last run with the plan.
Written engineResult;

// Runs the procedure through the connection and counts what it wrote inside the same transaction.
// The counting falls within the timed loop, as it does in plainRun(), so both sides carry its
// cost.
void engineRun(db::Connection& c, Written* result)
{
    c.beginTrans();
    db::Parameters p;
    // written() looks for this order number literally, and plainRun() uses the same one.
    p.set(QStringLiteral("OrderNo"), QStringLiteral("MRP-BENCH"));
    // The first and last day must equal begin and end in plainRun(), otherwise the two sides plan
    // different periods.
    p.set(QStringLiteral("BeginDAte"), QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    p.set(QStringLiteral("EndDate"), QDateTime(QDate(2024, 4, 30), QTime(0, 0)));
    p.set(QStringLiteral("Operator"), QStringLiteral("Admin"));
    c.execute(QStringLiteral("Exec P_MrpCreatMain :OrderNo,:BeginDAte,:EndDate,:Operator"), &p);
    if (result)
        *result = written(c.handle());
    c.rollbackTrans();
}

void engine(benchmark::State& state)
{
    Account& a = Account::instance();
    state.counters["existing_account"] = a.existed;
    for (auto _ : state)
        engineRun(a.account.connection(), &engineResult);
    // Static so that the pointer from c_str() stays valid after the function returns.
    static std::string wrong;
    wrong = engineResult.differs(planned());
    if (!wrong.empty())
        state.SkipWithError(wrong.c_str());
    state.counters["suggestions"] = double(engineResult.lines());
    state.counters["log_rows"] = double(engineResult.log);
}
// Initialising this constant registers the benchmark before main() starts; the value itself is not
// read.
[[maybe_unused]] const bool engineRegistered = bench::firstInProcessAndWarm("BM_MrpRun10156Goods", engine);

// ---- the plain program

struct PlainGoods {
    QByteArray no, code, name, barCode, model, unit;
    bool selfWork = false, outWork = false;
    // Lead time in days, subtracted from the due day to get the start day of goods that are not
    // bought.
    int lead = 0;
    // The last buying price if it is positive, otherwise the cost price.
    double price = 0;
    int scCheck = 0;
    // Low-level code: the greatest depth at which the goods occurs below a starting parent. -1
    // means not reached yet.
    int level = -1;
};
struct PlainComponent {
    // Position in the goods vector, not a goods number.
    int goods;
    double quantity;
    // A percentage added to the demand: 5 turns 100 pieces into 105.
    double loseRate;
};
struct PlainEvent {
    // Julian day number, so days can be compared and lead times subtracted as plain integers.
    qint64 day;
    double in = 0, out = 0;
    int kind;   // index into the kinds below
    // The sales or purchase order's number, the run's own number for parent demand and
    // suggestions, or empty for stock.
    QByteArray source;
};
// The order is fixed by the code: 0 to 2 are passed to read(), 3 is demand from a parent, and
// suggestions use 4 plus their kind (make, buy, outsource).
const char* const Kinds[] = {"销售订单", "当前库存", "采购订单", "上级需求", "建议生产", "建议采购", "建议委外"};

// Copies the value, because SQLite's pointer is only good until the statement is next stepped. A
// NULL column gives an empty array.
QByteArray text(sqlite3_stmt* s, int column)
{
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, column)), sqlite3_column_bytes(s, column));
}

// Loads goods and bills, assigns low-level codes, gathers supply and demand per goods, nets the
// goods from the top level down, then writes header, suggestions and log before rolling back.
// Netting works purely in memory; the database is touched only by the reads before it and the
// inserts after it.
void plainRun(sqlite3* h, Written* result)
{
    const qint64 begin = QDate(2024, 4, 1).toJulianDay();
    const qint64 end = QDate(2024, 4, 30).toJulianDay();
    static const QByteArray orderNo = "MRP-BENCH";
    // IMMEDIATE takes the write lock at the start instead of at the first insert.
    check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
    bench::Plain plain{h};
    std::vector<PlainGoods> goods;
    QHash<QByteArray, int> index;
    sqlite3_stmt* s = plain.prepare("SELECT GoodsNo,IFNULL(GoodsCode,''),IFNULL(GoodsName,''),IFNULL(BarCode,''),IFNULL(Model,''),"
                                    "IFNULL(BaseUnit,''),IFNULL(IsSelfWork,0),IFNULL(IsOutWork,0),IFNULL(SCLateDate,0),"
                                    "IFNULL(LastBuyPrice,0),IFNULL(CostPrice,0),IFNULL(SCQtyCheck,0) FROM JBGoods");
    while (sqlite3_step(s) == SQLITE_ROW) {
        // Initialised by position, so the columns must follow the fields of PlainGoods. level is
        // left at its default of -1.
        PlainGoods g{text(s, 0), text(s, 1), text(s, 2), text(s, 3), text(s, 4), text(s, 5), sqlite3_column_int(s, 6) != 0,
                     sqlite3_column_int(s, 7) != 0, sqlite3_column_int(s, 8),
                     sqlite3_column_double(s, 9) > 0 ? sqlite3_column_double(s, 9) : sqlite3_column_double(s, 10),
                     sqlite3_column_int(s, 11)};
        // Done before the move below, which empties g.no; the current size is the position the
        // goods is about to take.
        index.insert(g.no, int(goods.size()));
        goods.push_back(std::move(g));
    }
    // Approved bills: a parent's components from its own bill.
    std::vector<std::vector<PlainComponent>> bills(goods.size());
    s = plain.prepare("SELECT d.FGoodsNo,d.GoodsNo,IFNULL(d.Quantity,0),IFNULL(d.LoseRate,0) FROM JBBOMGoods d "
                      "JOIN JBBOM b ON b.OrderNo=d.OrderNo WHERE b.CheckFlag=1 AND b.GoodsNo=d.FGoodsNo "
                      "ORDER BY b.OrderNo,d.SerialNo");
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int parent = index.value(text(s, 0), -1);
        const int child = index.value(text(s, 1), -1);
        // A bill line naming a goods that was not loaded is left out.
        if (parent >= 0 && child >= 0)
            bills[size_t(parent)].push_back({child, sqlite3_column_double(s, 2), sqlite3_column_double(s, 3)});
    }
    // Low-level codes.
    std::function<void(int, int)> walk = [&](int g, int depth) {
        // Stops where the goods already has this depth or a greater one, so a branch is walked
        // again only when a longer path reaches it. A part found at depth 1 and later at depth 3
        // ends at 3, and its components move down with it.
        if (goods[size_t(g)].level >= depth)
            return;
        goods[size_t(g)].level = depth;
        for (const PlainComponent& c : bills[size_t(g)])
            walk(c.goods, depth + 1);
    };
    // Row order does not matter. If a subassembly is met first it starts at 0, and a later walk
    // from its parent reaches it at depth 1 or more and raises the whole branch.
    for (std::size_t g = 0; g < goods.size(); ++g)
        if (!bills[g].empty() && goods[g].level < 0)
            walk(int(g), 0);
    // What is still at -1 has neither components nor a parent and goes to the top level.
    for (PlainGoods& g : goods)
        g.level = std::max(g.level, 0);
    std::vector<std::vector<PlainEvent>> events(goods.size());
    // A missing date counts as the first day, and a date before the period is moved up to it, so
    // overdue orders still take part. Only the first ten characters, the date part, are parsed.
    const auto day = [&](sqlite3_stmt* st, int column) {
        const qint64 d = sqlite3_column_type(st, column) == SQLITE_NULL
                             ? begin
                             : QDate::fromString(QString::fromLatin1(text(st, column).left(10)), Qt::ISODate).toJulianDay();
        return std::max(d, begin);
    };
    // Each query must return goods, date, quantity and source in that order. in chooses whether
    // the quantity is supply or demand, and atBegin ignores the date column and books it on the
    // first day.
    const auto read = [&](const char* sql, int kind, bool in, bool atBegin) {
        sqlite3_stmt* st = plain.prepare(sql);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int g = index.value(text(st, 0), -1);
            const double qty = sqlite3_column_double(st, 2);
            if (g < 0 || qty == 0)
                continue;
            const qint64 d = atBegin ? begin : day(st, 1);
            // Anything due after the last day stays out of the plan.
            if (d > end)
                continue;
            events[size_t(g)].push_back({d, in ? qty : 0, in ? 0 : qty, kind, text(st, 3)});
        }
    };
    read("SELECT d.GoodsNo,IFNULL(o.DeliveryDate,o.OrderDate),IFNULL(d.Quantity,0)-IFNULL(d.OutStoreQty,0),o.OrderNo "
         "FROM XSOrderDetail d JOIN XSOrder o ON o.OrderNo=d.OrderNo WHERE o.CheckFlag=1 AND IFNULL(o.FinishFlag,0)=0 "
         "AND IFNULL(o.StopFlag,0)=0 AND IFNULL(d.Quantity,0)-IFNULL(d.OutStoreQty,0)>0",
         0, false, false);
    // Stock is summed over all stores into one receipt. A total of zero is dropped by read().
    read("SELECT GoodsNo,NULL,SUM(IFNULL(Quantity,0)),'' FROM CKCurrStore GROUP BY GoodsNo", 1, true, true);
    read("SELECT d.GoodsNo,IFNULL(o.DeliveryDate,o.OrderDate),IFNULL(d.Quantity,0)-IFNULL(d.InStoreQty,0),o.OrderNo "
         "FROM JHOrderDetail d JOIN JHOrder o ON o.OrderNo=d.OrderNo WHERE o.CheckFlag=1 AND IFNULL(o.FinishFlag,0)=0 "
         "AND IFNULL(o.StopFlag,0)=0 AND IFNULL(d.Quantity,0)-IFNULL(d.InStoreQty,0)>0",
         2, true, false);

    std::vector<int> order(goods.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Parents must come before their components: netting a parent adds demand to its components,
    // and that demand has to be complete when their turn comes. The goods number makes the order
    // within a level definite.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return goods[size_t(a)].level != goods[size_t(b)].level ? goods[size_t(a)].level < goods[size_t(b)].level
                                                                : goods[size_t(a)].no < goods[size_t(b)].no;
    });
    struct Line {
        int goods;
        double quantity;
        qint64 start, due;
    };
    // Indexed by kind: 0 to make, 1 to buy, 2 to outsource. The table names further down use the
    // same order.
    std::vector<Line> lines[3];
    for (int g : order) {
        std::vector<PlainEvent>& list = events[size_t(g)];
        if (list.empty())
            continue;
        // Receipts go before issues of the same day. The shortfall is taken at the end of the day,
        // so this affects the order of the log rows and not the quantities.
        std::stable_sort(list.begin(), list.end(), [](const PlainEvent& a, const PlainEvent& b) {
            return a.day != b.day ? a.day < b.day : (a.in > 0 && b.in <= 0);
        });
        const PlainGoods& pg = goods[size_t(g)];
        // A goods flagged both for own production and for outsourcing is made; one with neither
        // flag is bought.
        const int kind = pg.selfWork ? 0 : pg.outWork ? 2 : 1;
        double projected = 0;
        std::vector<PlainEvent> planned;
        for (std::size_t i = 0; i < list.size(); ++i) {
            projected += list[i].in - list[i].out;
            // Acts only on the last event of a day, so receipts and demands of one day offset each
            // other first. The small tolerance keeps rounding residue from producing a suggestion.
            if ((i + 1 < list.size() && list[i + 1].day == list[i].day) || projected >= -1e-9)
                continue;
            const double qty = -projected;
            const qint64 due = list[i].day;
            // The top is due on 20 April with a lead of one day and starts on the 19th, which is
            // the day its components are needed. Bought goods get no offset.
            const qint64 start = kind == 1 ? due : due - pg.lead;
            lines[kind].push_back({g, qty, start, due});
            // Collected separately, because adding to list here would feed the suggestions back
            // into the loop that is walking it.
            planned.push_back({due, qty, 0, 4 + kind, orderNo});
            // Passes the demand down for the start day, raised to the first day if it falls
            // earlier; the suggestion line itself keeps the unraised day. A suggestion of 7 with
            // quantity 2 and no loss asks for 14.
            if (kind != 1)
                for (const PlainComponent& c : bills[size_t(g)])
                    if (c.quantity != 0)
                        events[size_t(c.goods)].push_back({std::max(start, begin), 0, qty * c.quantity * (1 + c.loseRate / 100), 3, orderNo});
            // Lot for lot: the suggestion covers the shortfall exactly, so the balance carries on
            // from zero.
            projected = 0;
        }
        list.insert(list.end(), planned.begin(), planned.end());
    }

    // SQLITE_STATIC saves the copy, but every bound buffer must live until the statement has been
    // stepped. That is why the date strings below are held in named variables instead of being
    // passed as temporaries.
    const auto bindText = [](sqlite3_stmt* st, int i, const QByteArray& t) { sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_STATIC); };
    const auto isoDay = [](qint64 d) { return QDate::fromJulianDay(d).toString(Qt::ISODate).toLatin1(); };
    // The period is written out literally here and must agree with begin and end above.
    s = plain.prepare("INSERT INTO SCMrp(OrderNo,OrderDate,Operator,BeginDate,EndDate,MrpSCCheckFlag,MrpCGCheckFlag,MrpWWCheckFlag,"
                      "SCFinishFlag,CGFinishFlag,WWFinishFlag) VALUES(?1,datetime('now'),'Admin','2024-04-01','2024-04-30',0,0,0,0,0,0)");
    bindText(s, 1, orderNo);
    bench::stepDone(s, h);
    const char* tables[] = {"SCMrpManufacture", "SCMrpBuy", "SCMrpWW"};
    for (int kind = 0; kind < 3; ++kind) {
        // Sets the order in which serial numbers are given: level, then goods code, then due day.
        std::stable_sort(lines[kind].begin(), lines[kind].end(), [&](const Line& a, const Line& b) {
            const PlainGoods& ga = goods[size_t(a.goods)];
            const PlainGoods& gb = goods[size_t(b.goods)];
            if (ga.level != gb.level)
                return ga.level < gb.level;
            return ga.code != gb.code ? ga.code < gb.code : a.due < b.due;
        });
        // ?8 fills both unit columns at a rate of 1 and ?9 both quantity columns. Only the
        // production table has the two inspection columns, so parameters 14 and 15 exist, and are
        // bound, for kind 0 alone.
        const QByteArray sql = "INSERT INTO " + QByteArray(tables[kind])
                               + "(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,Unit,UnitRate,UnitQuantity,"
                                 "Quantity,Price,BuyAmount,SuggestDate,FinishDate,OrderQty,FinishFlag"
                               + (kind == 0 ? ",SCQtyCheck,QtyCheckOK" : "")
                               + ") VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?8,1,round(?9,4),round(?9,4),?10,?11,?12,?13,0,0"
                               + (kind == 0 ? ",?14,?15" : "") + ")";
        sqlite3_stmt* insert = plain.prepare(sql.constData());
        int serial = 0;
        for (const Line& l : lines[kind]) {
            const PlainGoods& g = goods[size_t(l.goods)];
            bindText(insert, 1, orderNo);
            sqlite3_bind_int(insert, 2, ++serial);
            bindText(insert, 3, g.no);
            bindText(insert, 4, g.code);
            bindText(insert, 5, g.name);
            bindText(insert, 6, g.barCode);
            bindText(insert, 7, g.model);
            bindText(insert, 8, g.unit);
            sqlite3_bind_double(insert, 9, l.quantity);
            sqlite3_bind_double(insert, 10, g.price);
            // Rounds the amount to two decimals.
            sqlite3_bind_double(insert, 11, std::round(l.quantity * g.price * 100) / 100);
            const QByteArray start = isoDay(l.start), due = isoDay(l.due);
            bindText(insert, 12, start);
            bindText(insert, 13, due);
            if (kind == 0) {
                static const QByteArray checks[] = {"免检", "全检", "抽检"};
                // The clamp keeps an out-of-range setting inside the three-entry array.
                bindText(insert, 14, checks[std::clamp(g.scCheck, 0, 2)]);
                sqlite3_bind_int(insert, 15, g.scCheck == 0 ? 0 : 1);
            }
            bench::stepDone(insert, h);
        }
    }
    sqlite3_stmt* log = plain.prepare("INSERT INTO SCMrpAccount(OrderNo,SerialNo,GoodsNo,LogDate,Kind,SourceNo,InQty,OutQty) "
                                      "VALUES(?1,?2,?3,?4,?5,?6,round(?7,4),round(?8,4))");
    // Runs on across all goods, unlike the suggestion serials, which restart for each table.
    int serial = 0;
    for (int g : order) {
        std::vector<PlainEvent>& list = events[size_t(g)];
        // The sort is stable and compares days only, so suggestions, which were appended last,
        // land after the other events of their day. Goods 7 logs its stock on 1 April, then its
        // requirement and its suggestion on the 18th.
        std::stable_sort(list.begin(), list.end(), [](const PlainEvent& a, const PlainEvent& b) { return a.day < b.day; });
        for (const PlainEvent& e : list) {
            bindText(log, 1, orderNo);
            sqlite3_bind_int(log, 2, ++serial);
            bindText(log, 3, goods[size_t(g)].no);
            const QByteArray d = isoDay(e.day);
            bindText(log, 4, d);
            sqlite3_bind_text(log, 5, Kinds[e.kind], -1, SQLITE_STATIC);
            bindText(log, 6, e.source);
            sqlite3_bind_double(log, 7, e.in);
            sqlite3_bind_double(log, 8, e.out);
            bench::stepDone(log, h);
        }
    }
    if (result)
        *result = written(h);
    // Leaves the account as it was for the next iteration and gives up the write lock.
    check(sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr), h);
}

// Mirrors engine(): the same account, the same check of the last iteration against planned(), but
// on the separate connection.
void plainSqlite(benchmark::State& state)
{
    Account& a = Account::instance();
    // a connection of its own to the account's file, as a plain program has
    const bench::PlainSqlite own(a.account.connection().handle());
    sqlite3* h = own.handle();
    state.counters["existing_account"] = a.existed;
    Written mine;
    for (auto _ : state)
        plainRun(h, &mine);
    static std::string wrong;
    wrong = mine.differs(planned());
    if (!wrong.empty())
        state.SkipWithError(wrong.c_str());
    state.counters["suggestions"] = double(mine.lines());
}
[[maybe_unused]] const bool plainRegistered = bench::firstInProcessAndWarm("BM_PlainSqliteMrpRun10156Goods", plainSqlite);

} // namespace

int main(int argc, char** argv)
{
    // Account is released through the callback handed to the runner, not by a statement in main().
    return bench::runGuiBenchmarks(argc, argv, [] { Account::release(); });
}
