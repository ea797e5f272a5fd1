/*
 * Works out what to make, buy or have made outside over a period, and stores the result. Demand
 * and supply come from SQL queries in a static table, joined at load time by the open stock
 * documents; their rows become dated events per goods. createRun nets the goods from the top level
 * down, so a parent's suggestion adds demand to its components before their turn. It writes a
 * header, three suggestion tables and a log, and leaves the transaction to its caller.
 * registerRunProcedure has to run first: it fills the table and makes the run callable as
 * P_MrpCreatMain.
 */
#include "production/mrp/MrpRun.h"
#include "production/mrp/MrpNetting.h"

#include "common/ProcessValues.h"
#include "framework/posting/StockKinds.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Registrations.h"
#include "platform/db/Rows.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace mrp {

namespace {

std::vector<Source>& sources()
{
    static std::vector<Source> table;
    return table;
}

// The demand and supply of the documents this module reaches, each under its
// switch. Open lines are those of audited documents neither finished nor
// stopped; each gives what is left of it.
void registerOwnSources()
{
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    // appendEvents reads the columns by position: goods, due date, quantity, document. A line of
    // 100 with 30 delivered gives 70. The query serves two entries below, as dated demand and as
    // an allocation on the first day.
    const QString openSales =
        QStringLiteral("Select d.GoodsNo, IsNull(o.DeliveryDate,o.OrderDate) As DueDate, "
                       "IsNull(d.Quantity,0)-IsNull(d.OutStoreQty,0) As Qty, o.OrderNo "
                       "From XSOrderDetail d Join XSOrder o On o.OrderNo=d.OrderNo "
                       "Where o.CheckFlag=1 And IsNull(o.FinishFlag,0)=0 And IsNull(o.StopFlag,0)=0 "
                       "And IsNull(d.Quantity,0)-IsNull(d.OutStoreQty,0)>0");
    // The last field of 销售订单占用 turns that entry off while RefSaleOrder is on, so the same sales
    // lines are not taken twice. ChkSCOrder governs a production order's output and its remaining
    // materials together: the materials are due when the line begins, the output when it ends.
    const Source own[] = {
        {u("销售订单"), SourceRole::Demand, QStringLiteral("RefSaleOrder"), openSales},
        {u("销售订单占用"), SourceRole::Allocation, QStringLiteral("ChkSaleORder"), openSales, QStringLiteral("RefSaleOrder")},
        {u("当前库存"), SourceRole::Stock, QStringLiteral("ChkCurrStock"),
         QStringLiteral("Select GoodsNo, Null As DueDate, Sum(IsNull(Quantity,0)) As Qty, '' As OrderNo "
                        "From CKCurrStore Group By GoodsNo")},
        {u("安全库存"), SourceRole::Allocation, QStringLiteral("ChkSafeStock"),
         QStringLiteral("Select GoodsNo, Null As DueDate, MinStorage As Qty, '' As OrderNo "
                        "From JBGoods Where IsNull(MinStorage,0)>0")},
        {u("采购订单"), SourceRole::Receipt, QStringLiteral("ChkBuyOrder"),
         QStringLiteral("Select d.GoodsNo, IsNull(o.DeliveryDate,o.OrderDate) As DueDate, "
                        "IsNull(d.Quantity,0)-IsNull(d.InStoreQty,0) As Qty, o.OrderNo "
                        "From JHOrderDetail d Join JHOrder o On o.OrderNo=d.OrderNo "
                        "Where o.CheckFlag=1 And IsNull(o.FinishFlag,0)=0 And IsNull(o.StopFlag,0)=0 "
                        "And IsNull(d.Quantity,0)-IsNull(d.InStoreQty,0)>0")},
        {u("生产订单"), SourceRole::Receipt, QStringLiteral("ChkSCOrder"),
         QStringLiteral("Select d.GoodsNo, IsNull(d.EndDate,o.OrderDate) As DueDate, "
                        "IsNull(d.Quantity,0)-IsNull(d.InStoreQty,0) As Qty, o.OrderNo "
                        "From SCOrderDetail d Join SCOrder o On o.OrderNo=d.OrderNo "
                        "Where o.CheckFlag=1 And IsNull(o.IsFinish,0)=0 And IsNull(o.StopFlag,0)=0 "
                        "And IsNull(d.Quantity,0)-IsNull(d.InStoreQty,0)>0")},
        {u("生产订单用料"), SourceRole::Demand, QStringLiteral("ChkSCOrder"),
         QStringLiteral("Select m.GoodsNo, IsNull(d.BeginDate,o.OrderDate) As DueDate, "
                        "IsNull(m.Quantity,0)-IsNull(m.TakeQty,0) As Qty, o.OrderNo "
                        "From SCOrderMaterial m Join SCOrder o On o.OrderNo=m.OrderNo "
                        "Left Join SCOrderDetail d On d.OrderNo=m.OrderNo And d.SerialNo=m.GSerialNo "
                        "Where o.CheckFlag=1 And IsNull(o.IsFinish,0)=0 And IsNull(o.StopFlag,0)=0 "
                        "And IsNull(m.Quantity,0)-IsNull(m.TakeQty,0)>0")},
    };
    for (const Source& s : own)
        registerSource(s);
}

// The stock documents not yet audited whose stock lines MRP nets (as their
// modules declare them): what their lines are still to move, a receipt's
// return the other way.
std::vector<Source> openStockDocuments()
{
    // Built anew for each load and kept out of the registered table. A declaration naming both
    // directions gives two sources under one switch.
    std::vector<Source> open;
    for (const posting::StockLines& s : posting::stockLines()) {
        if (!s.mrpIn.isEmpty())
            open.push_back({s.mrpIn, SourceRole::Receipt, s.mrpSwitch, s.openLines(!s.mrpOut.isEmpty(), false)});
        if (!s.mrpOut.isEmpty())
            open.push_back({s.mrpOut, SourceRole::Demand, s.mrpSwitch, s.openLines(!s.mrpIn.isEmpty(), true)});
    }
    return open;
}

// One row of JBGoods as the run needs it. The level stays 0 until assignLevels fills it, and goods
// found in no bill keep 0. The price is the last buying price if above zero, else the cost price.
struct Goods {
    QString no, code, name, barCode, model, unit;
    bool selfWork = false, outWork = false;
    int lead = 0;
    double price = 0;
    int scCheck = 0;
    int level = 0;
};

// The quantity is for one piece of the parent; loseRate is a percentage added on top when the run
// counts loss.
struct Component {
    QString goodsNo;
    double quantity = 0;
    double loseRate = 0;
};

struct Suggestion {
    const Goods* goods = nullptr;
    double quantity = 0;
    QDate start, due;
};

// The values index suggestions and tables in createRun, so the order here and there must agree.
enum Kind { Production, Purchase, Outsourcing };

// Reads the first ten characters as yyyy-MM-dd, so a time behind the date is dropped. Empty text
// gives an invalid date, which appendEvents moves to the period's first day.
QDate dateOf(const db::Value& value)
{
    const QString text = value.toString();
    return text.isEmpty() ? QDate() : QDate::fromString(text.left(10), Qt::ISODate);
}

// The components of each parent from the approved bills: the rows a bill
// keeps for the parent it is the bill of, else those of the lowest-numbered
// approved bill holding the parent's level.
QHash<QString, std::vector<Component>> loadBills(db::Connection& connection)
{
    struct Rows { bool own = false; QString bill; std::vector<Component> components; };
    QHash<QString, Rows> byParent;
    db::forEachRow(connection,
                   QStringLiteral("Select d.FGoodsNo, d.GoodsNo, d.Quantity, d.LoseRate, b.OrderNo, b.GoodsNo "
                                  "From JBBOMGoods d Join JBBOM b On b.OrderNo=d.OrderNo "
                                  "Where b.CheckFlag=1 And IsNull(d.GoodsNo,'')<>'' "
                                  "Order By b.OrderNo, d.SerialNo"),
                   [&](const db::Row& row) {
                       const QString parent = row.toString(0);
                       const QString bill = row.toString(4);
                       const bool own = row.toString(5) == parent;
                       Rows& rows = byParent[parent];
                       // Rows come by bill number, so the first bill met is the lowest; it gives
                       // way once to the parent's own bill, and the rows gathered so far are
                       // dropped. Say BM1 lists parts under B and BM2 is the bill of B: BM2
                       // replaces BM1's rows, and those of a BM3 are ignored.
                       if (rows.bill.isEmpty() || (own && !rows.own)) {
                           rows = Rows{own, bill, {}};
                       }
                       if (rows.bill == bill)
                           rows.components.push_back({row.toString(1), row.toDouble(2), row.toDouble(3)});
                   });
    QHash<QString, std::vector<Component>> bills;
    for (auto it = byParent.begin(); it != byParent.end(); ++it)
        bills.insert(it.key(), std::move(it->components));
    return bills;
}

// Low-level codes: a goods sits one level below its lowest parent, so it is
// netted once every parent has passed its demand down. A cycle in the bills
// stops at the goods met twice.
void assignLevels(QHash<QString, Goods>& goods, const QHash<QString, std::vector<Component>>& bills)
{
    // Walks depth first and keeps the greatest depth found. With A made of B and C, and B made of
    // C, C may be put at 1 first but ends at 2, below both its parents.
    QHash<QString, int> level;
    std::function<void(const QString&, int, QSet<QString>&)> walk = [&](const QString& no, int depth, QSet<QString>& path) {
        // The path holds the goods between the start and here; meeting one again is a cycle, and
        // going on would recurse without end.
        if (path.contains(no))
            return;
        // Arriving no deeper than before can't lower the parts beneath, so they are not walked
        // again.
        if (level.contains(no) && level.value(no) >= depth)
            return;
        level[no] = depth;
        const auto found = bills.constFind(no);
        if (found == bills.constEnd())
            return;
        path.insert(no);
        for (const Component& c : *found)
            walk(c.goodsNo, depth + 1, path);
        path.remove(no);
    };
    // The hash gives no useful order, so a part may be started at 0 before its parent. The
    // parent's walk then pushes it down, since 0 is less than 1.
    for (auto it = bills.constBegin(); it != bills.constEnd(); ++it) {
        QSet<QString> path;
        if (!level.contains(it.key()))
            walk(it.key(), 0, path);
    }
    for (auto it = goods.begin(); it != goods.end(); ++it)
        it->level = level.value(it.key(), 0);
}

} // namespace

void appendEvents(db::Connection& connection, const Source& source, const QDate& begin, const QDate& end,
                  const std::function<bool(const QString&)>& known, QHash<QString, std::vector<Event>>& events)
{
    const auto clamp = [&](QDate d) { return !d.isValid() || d < begin ? begin : d; };
    db::forEachRow(connection, source.sql, [&](const db::Row& row) {
        const QString no = row.toString(0);
        const double qty = row.toDouble(2);
        if (!known(no) || qty == 0)
            return;
        const QDate own = dateOf(row.value(1));
        Event e{clamp(own), 0, 0, source.kind, row.toString(3), {}, source.role, own};
        switch (source.role) {
        case SourceRole::Demand: e.out = qty; break;
        case SourceRole::Allocation: e.date = begin; e.out = qty; break;
        case SourceRole::Stock: e.date = begin; e.in = qty; break;
        case SourceRole::Receipt: e.in = qty; break;
        case SourceRole::PlannedReceipt:
            e.in = qty;
            // A source may leave out the fifth column; the start then falls on the receipt's date.
            // A valid start is what makes createRun pass demand on to the components.
            e.start = row.size() > 4 && !row.isNull(4) ? clamp(dateOf(row.value(4))) : e.date;
            break;
        }
        if (e.date > end)
            return;
        events[no].push_back(e);
    });
}

QHash<QString, std::vector<Event>> loadEvents(db::Connection& connection, const QDate& begin, const QDate& end,
                                              const Switches& sw, const std::function<bool(const QString&)>& known,
                                              const std::function<bool(const Source&)>& use)
{
    QHash<QString, std::vector<Event>> events;
    // A copy, since the open stock documents belong to this call and must not pile up in the
    // static table.
    std::vector<Source> all = sources();
    for (Source& source : openStockDocuments())
        all.push_back(std::move(source));
    for (const Source& source : all)
        if (sw(source.sw) && (source.off.isEmpty() || !sw(source.off)) && (!use || use(source)))
            appendEvents(connection, source, begin, end, known, events);
    return events;
}

std::vector<Shortfall> net(std::vector<Event>& events)
{
    // Receipts of a day come before its issues.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        // The sort brings a day's events together, which the end-of-day test below relies on.
        // Receipts first does not change a shortfall, as the test looks at the day's closing
        // balance; it sets the order the log shows.
        return a.date != b.date ? a.date < b.date : (a.in > 0 && b.in <= 0);
    });
    std::vector<Shortfall> shortfalls;
    double projected = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        projected += events[i].in - events[i].out;
        const bool lastOfDay = i + 1 == events.size() || events[i + 1].date != events[i].date;
        // The small tolerance keeps rounding in the sums from making a suggestion. With 10 in
        // stock, 15 out on the first day leaves -5: a shortfall of 5, then on from 0. Next day 3
        // in and 8 out give another 5, not 10.
        if (!lastOfDay || projected >= -1e-9)
            continue;
        shortfalls.push_back({events[i].date, -projected});
        projected = 0;
    }
    return shortfalls;
}

// The kind is the key: a second source of the same kind goes to duplicateRegistration and is not
// added.
void registerSource(const Source& source)
{
    for (const Source& s : sources())
        if (s.kind == source.kind)
            return registry::duplicateRegistration("MRP source", source.kind);
    sources().push_back(source);
}

// Opens no transaction, so an error midway leaves rows behind unless the caller rolls back. The
// sources must be registered before the call.
void createRun(db::Connection& connection, const QString& orderNo, const QDate& begin, const QDate& end,
               const QString& operatorName, const Switches& sw)
{
    const bool loseRate = sw(QStringLiteral("ChkLoseRate"));

    QHash<QString, Goods> goods;
    db::forEachRow(connection,
                   QStringLiteral("Select GoodsNo, GoodsCode, GoodsName, BarCode, Model, BaseUnit, IsSelfWork, IsOutWork, "
                                  "SCLateDate, LastBuyPrice, CostPrice, SCQtyCheck From JBGoods"),
                   [&](const db::Row& row) {
                       Goods g{row.toString(0), row.toString(1), row.toString(2), row.toString(3), row.toString(4),
                               row.toString(5), row.toInt(6) != 0, row.toInt(7) != 0, static_cast<int>(row.toInt(8)),
                               row.toDouble(9) > 0 ? row.toDouble(9) : row.toDouble(10), static_cast<int>(row.toInt(11))};
                       goods.insert(g.no, g);
                   });
    const QHash<QString, std::vector<Component>> bills = loadBills(connection);
    assignLevels(goods, bills);

    QHash<QString, std::vector<Event>> events =
        loadEvents(connection, begin, end, sw, [&](const QString& no) { return goods.contains(no); });
    const auto clamp = [&](QDate d) { return !d.isValid() || d < begin ? begin : d; };

    // Goods by level, then number; a planned receipt or a suggestion of a
    // parent passes its demand to its components before they are netted.
    std::vector<const Goods*> order;
    // These pointers, and those in the suggestions, point into goods: adding or removing an entry
    // from here on could leave them dangling.
    for (const Goods& g : goods)
        order.push_back(&g);
    // Going by level is what makes one pass enough. The number settles ties, so the order of the
    // log does not depend on the hash.
    std::sort(order.begin(), order.end(), [](const Goods* a, const Goods* b) {
        return a->level != b->level ? a->level < b->level : a->no < b->no;
    });
    const auto explode = [&](const QString& parent, double qty, const QDate& start, const QString& sourceNo) {
        const auto found = bills.constFind(parent);
        if (found == bills.constEnd())
            return;
        for (const Component& c : *found) {
            // 10 parents at 2 each with 5 % loss need 10 * 2 * 1.05 = 21, or 20 when ChkLoseRate
            // is off.
            const double need = qty * c.quantity * (loseRate ? 1 + c.loseRate / 100 : 1);
            // A component missing from JBGoods has no turn in the netting order, so no event is
            // made for it.
            if (need != 0 && goods.contains(c.goodsNo))
                events[c.goodsNo].push_back({clamp(start), 0, need, QString::fromUtf8("上级需求"), sourceNo, {}});
        }
    };
    std::vector<Suggestion> suggestions[3];
    for (const Goods* g : order) {
        auto found = events.find(g->no);
        if (found == events.end())
            continue;
        // Taken out while its parents' demand is passed on: the hash may grow.
        std::vector<Event> list = std::move(*found);
        const std::vector<Shortfall> shortfalls = net(list);
        // Planned receipts are the events that carry a start. They pass on their whole quantity,
        // whether or not the netting needed it.
        for (const Event& e : list)
            if (e.start.isValid())
                explode(g->no, e.in, e.start, e.sourceNo);
        // Made in house wins when both flags are set; with neither, the goods is bought.
        const Kind kind = g->selfWork ? Production : g->outWork ? Outsourcing : Purchase;
        std::vector<Event> planned;
        for (const Shortfall& shortfall : shortfalls) {
            const double qty = shortfall.quantity;
            const QDate due = shortfall.due;
            // Due on 20 March with a lead of 5 days gives a start on 15 March; a purchase starts
            // on its due date. A start before the period is kept in the suggestion, while explode
            // moves the components' demand to the first day.
            const QDate start = kind == Purchase ? due : due.addDays(-g->lead);
            suggestions[kind].push_back({g, qty, start, due});
            planned.push_back({due, qty, 0, QString::fromUtf8(kind == Production ? "建议生产" : kind == Purchase ? "建议采购" : "建议委外"),
                               orderNo, {}});
            if (kind != Purchase)
                explode(g->no, qty, start, orderNo);
        }
        // Added after the netting, so that the log also shows the receipt that covers each
        // shortfall.
        list.insert(list.end(), planned.begin(), planned.end());
        // Looked up again by number, as explode may have added goods to the hash and made found
        // invalid.
        events[g->no] = std::move(list);
    }

    db::Parameters p;
    p.set(QStringLiteral("OrderNo"), orderNo);
    p.set(QStringLiteral("Operator"), operatorName);
    p.set(QStringLiteral("BeginDate"), begin);
    p.set(QStringLiteral("EndDate"), end);
    connection.execute(QStringLiteral("Insert Into SCMrp(OrderNo,OrderDate,Operator,BeginDate,EndDate,MrpSCCheckFlag,"
                                      "MrpCGCheckFlag,MrpWWCheckFlag,SCFinishFlag,CGFinishFlag,WWFinishFlag) "
                                      "Values(:OrderNo,GetDate(),:Operator,:BeginDate,:EndDate,0,0,0,0,0,0)"),
                       &p);

    // The few dates of a run, each made a value once.
    QHash<qint64, db::Value> days;
    // The reference points into the hash and is good until another day is added.
    const auto dayValue = [&days](const QDate& d) -> const db::Value& {
        auto found = days.find(d.toJulianDay());
        if (found == days.end())
            found = days.insert(d.toJulianDay(), db::Value(d));
        return *found;
    };
    const char* tables[] = {"SCMrpManufacture", "SCMrpBuy", "SCMrpWW"};
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    for (int kind = 0; kind < 3; ++kind) {
        auto& list = suggestions[kind];
        // Top levels first, then by code and due date.
        std::stable_sort(list.begin(), list.end(), [](const Suggestion& a, const Suggestion& b) {
            const Goods& ga = *a.goods;
            const Goods& gb = *b.goods;
            if (ga.level != gb.level)
                return ga.level < gb.level;
            return ga.code != gb.code ? ga.code < gb.code : a.due < b.due;
        });
        const bool checked = kind == Production;
        // The unit rate is fixed at 1, so one marker fills both UnitQuantity and Quantity, and one
        // marker both units.
        const QString insert =
            QStringLiteral("Insert Into %1(OrderNo,SerialNo,GoodsNo,GoodsCode,GoodsName,BarCode,Model,BaseUnit,Unit,UnitRate,"
                           "UnitQuantity,Quantity,Price,BuyAmount,SuggestDate,FinishDate,OrderQty,FinishFlag%2) "
                           "Values(:OrderNo,:SerialNo,:GoodsNo,:GoodsCode,:GoodsName,:BarCode,:Model,:Unit,:Unit,1,"
                           ":Quantity,:Quantity,:Price,:BuyAmount,:SuggestDate,:FinishDate,0,0%3)")
                .arg(QLatin1String(tables[kind]), checked ? QStringLiteral(",SCQtyCheck,QtyCheckOK") : QString(),
                     checked ? QStringLiteral(",:SCQtyCheck,:QtyCheckOK") : QString());
        int serial = 0;
        db::Parameters line;
        for (const Suggestion& s : list) {
            const Goods& g = *s.goods;
            line.set(QStringLiteral("OrderNo"), orderNo);
            line.set(QStringLiteral("SerialNo"), ++serial);
            line.set(QStringLiteral("GoodsNo"), g.no);
            line.set(QStringLiteral("GoodsCode"), g.code);
            line.set(QStringLiteral("GoodsName"), g.name);
            line.set(QStringLiteral("BarCode"), g.barCode);
            line.set(QStringLiteral("Model"), g.model);
            line.set(QStringLiteral("Unit"), g.unit);
            line.set(QStringLiteral("Quantity"), s.quantity);
            line.set(QStringLiteral("Price"), g.price);
            // Rounded to two decimals: 3.3 * 1.17 = 3.861 becomes 3.86.
            line.set(QStringLiteral("BuyAmount"), std::round(s.quantity * g.price * 100) / 100);
            line.set(QStringLiteral("SuggestDate"), dayValue(s.start));
            line.set(QStringLiteral("FinishDate"), dayValue(s.due));
            if (checked) {
                // 1 gives 全检 and 2 gives 抽检, both with QtyCheckOK 1; 0 gives 免检 with QtyCheckOK 0.
                line.set(QStringLiteral("SCQtyCheck"), g.scCheck == 1 ? u("全检") : g.scCheck == 2 ? u("抽检") : u("免检"));
                line.set(QStringLiteral("QtyCheckOK"), g.scCheck == 0 ? 0 : 1);
            }
            connection.execute(insert, &line);
        }
    }

    // The run's log: every dated quantity in or out of each goods.
    int serial = 0;
    const QString log = QStringLiteral("Insert Into SCMrpAccount(OrderNo,SerialNo,GoodsNo,LogDate,Kind,SourceNo,InQty,OutQty) "
                                       "Values(:OrderNo,:SerialNo,:GoodsNo,:LogDate,:Kind,:SourceNo,:InQty,:OutQty)");
    // The parameters in the order of their markers, each row's values
    // written in place.
    db::Parameters row;
    // The indices below rest on this order: 3 is LogDate, 6 is InQty. A name added in the middle
    // would shift them.
    for (const char* name : {"OrderNo", "SerialNo", "GoodsNo", "LogDate", "Kind", "SourceNo", "InQty", "OutQty"})
        row.set(QString::fromLatin1(name), db::Value());
    std::vector<db::Parameter>& values = row.items();
    values[0].value = orderNo;
    for (const Goods* g : order) {
        const auto found = events.find(g->no);
        if (found == events.end())
            continue;
        std::vector<Event>& list = *found;
        // The suggested receipts were appended at the end. A stable sort puts them behind the
        // other events of their day, so the log shows the issue before the suggestion that covers
        // it.
        std::stable_sort(list.begin(), list.end(), [](const Event& a, const Event& b) { return a.date < b.date; });
        values[2].value = g->no;
        for (const Event& e : list) {
            values[1].value = ++serial;
            values[3].value = dayValue(e.date);
            values[4].value = e.kind;
            values[5].value = e.sourceNo;
            values[6].value = e.in;
            values[7].value = e.out;
            connection.execute(log, &row);
        }
    }
}

void registerRunProcedure()
{
    // A second call would register the same source kinds again; the flag makes it do nothing.
    static std::once_flag once;
    std::call_once(once, [] {
        registerOwnSources();
        db::ProcedureRegistry::add(
            QStringLiteral("P_MrpCreatMain"),
            {{QStringLiteral("OrderNo")}, {QStringLiteral("BeginDAte")}, {QStringLiteral("EndDate")}, {QStringLiteral("Operator")}},
            [](db::ProcedureCall& call) {
                // The switches are read at each call, so a changed setting applies from the next
                // run. Times are cut off both dates, which makes the end day count in full.
                createRun(call.connection(), call.in("OrderNo").toString(), call.in("BeginDAte").toDateTime().date(),
                          call.in("EndDate").toDateTime().date(), call.in("Operator").toString(), common::ReadMrpSwitches(call.connection()));
            });
    });
}

} // namespace mrp
