#include "production/costadjust/MaterialCostAdj.h"

#include "framework/posting/Posting.h"
#include "framework/posting/StockKinds.h"
#include "platform/db/Connection.h"
#include "platform/db/NameCompare.h"
#include "platform/db/ProcedureRegistry.h"
#include "platform/db/Rows.h"
#include "platform/db/Value.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace costadjust {

namespace {

// The kinds of stock line the replay reads: every registered one that
// changes a goods' total (a transfer only moves it between stores).
std::vector<const posting::StockLines*> replayedLines()
{
    std::vector<const posting::StockLines*> lines;
    for (const posting::StockLines& s : posting::stockLines())
        if (s.changesGoodsTotal())
            lines.push_back(&s);
    return lines;
}

// Every audited stock line: the kind of line (its place in `sources`),
// OrderNo, GoodsNo, SerialNo, Quantity, Price (null: it moves the stock
// only), OrderDate, the audit's date (else the document's) and the moment
// the stock moved (null where none was recorded). The replay orders them
// itself.
QString stockLinesSql(const std::vector<const posting::StockLines*>& sources)
{
    QStringList selects;
    int source = 0;
    for (const posting::StockLines* s : sources)
        selects << s->replayLines(source++);
    return selects.join(QStringLiteral(" Union All "));
}

// The cost price as the goods keeps it: four places.
double asStored(double price)
{
    return std::round(price * 10000.0) / 10000.0;
}

struct Recalculated {
    QString goodsNo;
    double costPrice;
};

// A document that goes either way brings what comes in at the cost typed
// on it (an other receipt, a sales return), moving no cost price: that line
// keeps its value, it is no line at the cost of its moment.
bool typedWhenIn(const posting::StockLines& s)
{
    return s.direction == posting::StockLines::Direction::InUnless || s.direction == posting::StockLines::Direction::OutUnless;
}

// A line's cost at the moment its stock moved: every line the replay met
// that moves at the goods' cost (but those typedWhenIn).
struct MomentCost {
    int source;   // its kind of line, into replayedLines()
    QString orderNo;
    int serial;
    double costPrice;
    bool posted = false;   // met before the goods had a priced line, at the cost its posting recorded
};

struct Replayed {
    std::vector<Recalculated> costs;
    std::vector<MomentCost> lines;
};

// A stock line of a goods not made in-house, as the replay needs it.
struct Move {
    int goods;      // index into the goods read
    int document;   // index into the documents met, ranked later
    int serial;
    double quantity;
    double price;
    bool priced;
    double valueOut = 0;   // a value taken out of the stock at this point (a material return after a receipt)
    double stored = 0;     // the CKPrice the line holds
    bool stamped = false;  // its audit recorded when its stock moved
};

struct Document {
    // When its stock moved (posting::stockMovedKey): the moment its audit
    // recorded, else the day of its audit (a day sorts before every moment
    // in it)
    QString moved;
    QString date;
    QString orderNo;
    int source;   // its kind of line, into replayedLines()
};

// Each document's place when they stand in the order their stock moved,
// then in date and number order (posting::stockMovedOrder, sorted here).
std::vector<int> ranked(const std::vector<Document>& documents)
{
    std::vector<int> order(documents.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (const int byMoment = documents[a].moved.compare(documents[b].moved))
            return byMoment < 0;
        if (const int byDate = documents[a].date.compare(documents[b].date))
            return byDate < 0;
        return documents[a].orderNo.compare(documents[b].orderNo, Qt::CaseInsensitive) < 0;
    });
    std::vector<int> rank(documents.size());
    for (std::size_t place = 0; place < order.size(); ++place)
        rank[order[place]] = int(place);
    return rank;
}

// Material returned to an outsourcing order after a receipt of its order
// line, as the return's audit posts it (production/outsourcing's
// WWStockPostings): the value it brings back comes out of the latest receipt
// of that line before it and out of the product's stock at the return's
// moment. The receipt's stored value is what is left after those returns,
// so it comes in at its value with them added back, and the return takes
// them out where it stands.
void returnsAfterReceipts(db::Connection& connection, const std::vector<const posting::StockLines*>& sources,
                          const QHash<QString, int>& documentIndex, const std::vector<int>& rank,
                          const QHash<QString, int>& goodsIndex, std::vector<Move>& moves)
{
    int receipts = -1, returns = -1;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (sources[i]->lines.compare(QLatin1String("WWInStoreOrderDetail"), Qt::CaseInsensitive) == 0)
            receipts = int(i);
        else if (sources[i]->lines.compare(QLatin1String("WWReturnMaterialDetail"), Qt::CaseInsensitive) == 0)
            returns = int(i);
    }
    if (receipts < 0 || returns < 0)
        return;
    const auto documentOf = [&](int source, const QString& orderNo) {
        return documentIndex.value(QString::number(source) + QLatin1Char(' ') + orderNo, -1);
    };
    // By order line: its receipt lines and the returns of its material.
    struct Event {
        int document;
        int serial = 0;
        bool receipt = false;
        int goods = -1;
        double quantity = 0;
        double amount = 0;
        double returned = 0;   // a receipt line: what the returns after it took out
    };
    QHash<QString, std::vector<Event>> lines;
    const QString returnedLines = QStringLiteral(
        "From WWReturnMaterialDetail rd Join WWReturnMaterial r On r.OrderNo=rd.OrderNo Join WWOrderMaterial m On "
        "m.OrderNo=rd.RelatedOrderNo And m.SerialNo=rd.OrderSerialNo Where r.CheckFlag=1");
    db::forEachRow(connection,
                   QStringLiteral("Select r.OrderNo,m.OrderNo,m.GSerialNo,Sum(IsNull(rd.CKAmount,0)) %1 "
                                  "Group By r.OrderNo,m.OrderNo,m.GSerialNo")
                       .arg(returnedLines),
                   [&](const db::Row& row) {
                       const int document = documentOf(returns, row.toString(0));
                       if (document >= 0 && std::abs(row.toDouble(3)) >= 0.005)
                           lines[db::collatedKey(row.toString(1)) + QLatin1Char('/') + QString::number(row.toInt(2))].push_back(
                               {.document = document, .amount = row.toDouble(3)});
                   });
    if (lines.isEmpty())
        return;
    db::forEachRow(connection,
                   QStringLiteral("Select d.OrderNo,d.SerialNo,d.RelatedOrderNo,d.OrderSerialNo,d.GoodsNo,IsNull(d.Quantity,0),"
                                  "IsNull(d.CKAmount,0) From WWInStoreOrderDetail d Join WWInStoreOrder a On a.OrderNo=d.OrderNo "
                                  "Where a.CheckFlag=1 And IsNull(d.Quantity,0)>0 And Exists(Select * %1 And "
                                  "m.OrderNo=d.RelatedOrderNo And m.GSerialNo=d.OrderSerialNo)")
                       .arg(returnedLines),
                   [&](const db::Row& row) {
                       const int document = documentOf(receipts, row.toString(0));
                       const auto line = lines.find(db::collatedKey(row.toString(2)) + QLatin1Char('/') + QString::number(row.toInt(3)));
                       if (document >= 0 && line != lines.end())
                           line->push_back({.document = document, .serial = int(row.toInt(1)), .receipt = true,
                                            .goods = goodsIndex.value(row.toString(4).toCaseFolded(), -1),
                                            .quantity = row.toDouble(5), .amount = row.toDouble(6)});
                   });
    QHash<QString, double> receiptPrices;   // by receipt document and line
    for (std::vector<Event>& events : lines) {
        std::sort(events.begin(), events.end(), [&](const Event& a, const Event& b) {
            return a.document != b.document ? rank[a.document] < rank[b.document] : a.serial < b.serial;
        });
        Event* latest = nullptr;
        for (Event& e : events) {
            if (e.receipt) {
                latest = &e;
            } else if (latest && latest->goods >= 0) {
                latest->returned += e.amount;
                moves.push_back({latest->goods, e.document, 0, 0, 0, false, e.amount});
            }
        }
        for (const Event& e : events)
            if (e.receipt && e.returned != 0 && e.quantity != 0)
                receiptPrices.insert(QString::number(e.document) + QLatin1Char('/') + QString::number(e.serial),
                                     asStored((e.amount + e.returned) / e.quantity));
    }
    if (receiptPrices.isEmpty())
        return;
    for (Move& m : moves) {
        const auto price = receiptPrices.constFind(QString::number(m.document) + QLatin1Char('/') + QString::number(m.serial));
        if (price != receiptPrices.cend() && m.priced)
            m.price = *price;
    }
}

// One read of every stock line, ordered here by goods, the moment its stock
// moved (a document whose audit recorded none stands at the start of its
// audit's day, and among those of one day what came in is counted before
// what went out), date, number and line (sorting the million keys in memory is much quicker than having
// the server sort them), then one pass per goods: each goods' moving cost
// price after its last line, for the goods with a priced line, and the cost
// each line at cost met (a line before the goods' first priced one keeps
// the cost its posting wrote on it where its audit recorded its moment,
// else takes the price that first one brings; the other lines of a goods
// without a priced line the goods' own cost price).
Replayed replay(db::Connection& connection, const std::vector<const posting::StockLines*>& sources)
{
    QHash<QString, int> goodsIndex;   // by the key case-folded
    std::vector<QString> goodsNos;
    std::vector<double> goodsCosts;   // the cost prices they have now
    db::forEachRow(connection, QStringLiteral("Select GoodsNo,IsNull(CostPrice,0) From JBGoods Where IsNull(IsSelfWork,0)=0"),
                   [&](const db::Row& row) {
        goodsNos.push_back(row.toString(0));
        goodsCosts.push_back(row.toDouble(1));
        goodsIndex.insert(goodsNos.back().toCaseFolded(), int(goodsNos.size()) - 1);
    });

    // A document is its kind of line and its number; its lines mostly come
    // one after another, so its date is read once and its key rarely looked up.
    std::vector<Move> moves;
    std::vector<Document> documents;
    QHash<QString, int> documentIndex;
    qint64 lastSource = -1;
    QString lastOrderNo;
    int document = -1;
    QString lastGoods;
    int goods = -1;
    if (sources.empty())
        return {};
    db::forEachRow(connection, stockLinesSql(sources), [&](const db::Row& row) {
        const QString goodsNo = row.toString(2);
        if (goodsNo != lastGoods) {
            lastGoods = goodsNo;
            goods = goodsIndex.value(goodsNo.toCaseFolded(), -1);   // keys compare as the server's collation does
        }
        const qint64 source = row.toInt(0);
        const QString orderNo = row.toString(1);
        if (source != lastSource || orderNo != lastOrderNo) {
            lastSource = source;
            lastOrderNo = orderNo;
            const QString key = QString::number(source) + QLatin1Char(' ') + orderNo;
            const auto found = documentIndex.constFind(key);
            if (found != documentIndex.constEnd()) {
                document = *found;
            } else {
                documents.push_back({row.toString(7).trimmed(), row.toString(6), orderNo, int(source)});
                document = int(documents.size()) - 1;
                documentIndex.insert(key, document);
            }
        }
        if (goods < 0)   // its document still has its place: a return after a receipt may need it
            return;
        // A moment is longer than the day a document without one stands at.
        moves.push_back({goods, document, int(row.toInt(3)), row.toDouble(4), row.toDouble(5), !row.isNull(5), 0, row.toDouble(8),
                         documents[std::size_t(document)].moved.size() > 10});
    });

    const std::vector<int> rank = ranked(documents);
    returnsAfterReceipts(connection, sources, documentIndex, rank, goodsIndex, moves);
    std::sort(moves.begin(), moves.end(), [&](const Move& a, const Move& b) {
        if (a.goods != b.goods)
            return a.goods < b.goods;
        if (a.document != b.document && documents[a.document].moved != documents[b.document].moved)
            return rank[a.document] < rank[b.document];
        if ((a.quantity >= 0) != (b.quantity >= 0))
            return a.quantity >= 0;
        if (a.document != b.document)
            return rank[a.document] < rank[b.document];
        return a.serial < b.serial;
    });

    Replayed result;
    for (std::size_t first = 0; first < moves.size();) {
        double stock = 0;
        double cost = 0;
        bool priced = false;
        const std::size_t firstLine = result.lines.size();
        std::size_t next = first;
        for (; next < moves.size() && moves[next].goods == moves[first].goods; ++next) {
            const Move& m = moves[next];
            if (m.valueOut != 0) {
                if (stock > 0)
                    cost = asStored((stock * cost - m.valueOut) / stock);
                continue;
            }
            if (m.priced) {
                if (const auto moved = posting::movedCostPrice(stock, cost, m.quantity >= 0, std::abs(m.quantity), m.price))
                    cost = asStored(*moved);
                if (!priced)   // the lines before it had no cost from the documents yet
                    for (std::size_t line = firstLine; line < result.lines.size(); ++line)
                        if (!result.lines[line].posted)
                            result.lines[line].costPrice = cost;
                priced = true;
            } else if (const Document& d = documents[std::size_t(m.document)];
                       m.quantity < 0 || !typedWhenIn(*sources[std::size_t(d.source)])) {
                // Before the goods' first priced line its cost was the one
                // the goods itself held, which no document tells: a line
                // whose audit recorded its moment went at the cost its
                // posting wrote on it, and the stock stood at that cost.
                const bool posted = !priced && m.stamped;
                if (posted)
                    cost = asStored(m.stored);
                result.lines.push_back({d.source, d.orderNo, m.serial, cost, posted});
            }
            stock += m.quantity;
        }
        if (priced)
            result.costs.push_back({goodsNos[std::size_t(moves[first].goods)], cost});
        else   // a goods without a price keeps its own, and its lines take it
            for (std::size_t line = firstLine; line < result.lines.size(); ++line)
                if (!result.lines[line].posted)
                    result.lines[line].costPrice = goodsCosts[std::size_t(moves[first].goods)];
        first = next;
    }
    return result;
}

void writeCostPrices(db::Connection& connection, const std::vector<Recalculated>& costs)
{
    db::Parameters params;
    params.set(QStringLiteral("CostPrice"), 0.0);
    params.set(QStringLiteral("GoodsNo"), QString());
    std::size_t next = 0;
    connection.executeEach(QStringLiteral("Update JBGoods Set CostPrice=:CostPrice Where GoodsNo=:GoodsNo"), params, [&] {
        if (next == costs.size())
            return false;
        params.set(QStringLiteral("CostPrice"), costs[next].costPrice);
        params.set(QStringLiteral("GoodsNo"), costs[next].goodsNo);
        ++next;
        return true;
    });
    // Every lot row holds its goods' cost, a product's too (an approval
    // made before the approvals kept them left them behind).
    connection.executeWrite(QStringLiteral("Update CKCurrStoreDetail Set CostPrice=IsNull(g.CostPrice,0) From CKCurrStoreDetail d"
                                      " Join JBGoods g On g.GoodsNo=d.GoodsNo Where d.CostPrice Is Null Or"
                                      " d.CostPrice<>IsNull(g.CostPrice,0)"));
}

// The lines of a table of stock-out lines priced at their goods' cost
// price; `documents` narrows them to the documents (their headers) it holds.
void priceLines(db::Connection& connection, const QString& table, const QString& documents = {})
{
    connection.executeWrite(QStringLiteral("Update %1 Set CKPrice=IsNull(g.CostPrice,0),CKAmount=IsNull(d.Quantity,0)*IsNull(g.CostPrice,0)"
                                      " From %1 d Join JBGoods g On g.GoodsNo=d.GoodsNo Where IsNull(g.IsSelfWork,0)=0%2")
                           .arg(table, documents.isEmpty() ? QString()
                                                           : QStringLiteral(" And d.OrderNo In (Select h.OrderNo From %1 h Where %2)")
                                                                 .arg(QString(table).remove(QStringLiteral("Detail")), documents)));
}

// Each line at cost the replay met at the cost of its moment: what went out
// (to production, to a client, as a loss) went at the cost the goods stood
// at then, not at the cost later receipts gave them. Each line is written by
// its key, in the order the line tables keep them; a header that is its
// document's line (an assembly's dismantled product) by its number.
void priceAtTheirMoment(db::Connection& connection, const std::vector<const posting::StockLines*>& sources,
                        std::vector<MomentCost> lines)
{
    if (lines.empty())
        return;
    // So the writes go through each table's pages once instead of at random.
    std::sort(lines.begin(), lines.end(), [](const MomentCost& a, const MomentCost& b) {
        if (a.source != b.source)
            return a.source < b.source;
        if (const int byNumber = a.orderNo.compare(b.orderNo))
            return byNumber < 0;
        return a.serial < b.serial;
    });
    std::size_t next = 0;
    for (int source = 0; source < int(sources.size()); ++source) {
        const posting::StockLines& s = *sources[std::size_t(source)];
        db::Parameters params;
        params.set(QStringLiteral("CKPrice"), 0.0);
        params.set(QStringLiteral("OrderNo"), QString());
        params.set(QStringLiteral("SerialNo"), 0);
        connection.executeEach(QStringLiteral("Update %1 Set CKPrice=:CKPrice,CKAmount=IsNull(Quantity,0)*:CKPrice Where OrderNo=:OrderNo%2")
                                   .arg(s.headerIsLine() ? s.document : s.lines,
                                        s.headerIsLine() ? QStringLiteral(" And 0=:SerialNo") : QStringLiteral(" And SerialNo=:SerialNo")),
                               params, [&] {
                                   if (next == lines.size() || lines[next].source != source)
                                       return false;
                                   params.set(QStringLiteral("CKPrice"), lines[next].costPrice);
                                   params.set(QStringLiteral("OrderNo"), lines[next].orderNo);
                                   params.set(QStringLiteral("SerialNo"), lines[next].serial);
                                   ++next;
                                   return true;
                               });
    }
}

// The cost total of each document with a repriced line follows its lines.
void totalLines(db::Connection& connection, const QString& table)
{
    connection.executeWrite(QStringLiteral("Update %1 Set CKAmount=(Select IsNull(Sum(IsNull(d.CKAmount,0)),0) From %1Detail d"
                                      " Where d.OrderNo=%1.OrderNo)"
                                      " Where Exists(Select * From %1Detail d Join JBGoods g On g.GoodsNo=d.GoodsNo"
                                      " Where d.OrderNo=%1.OrderNo And IsNull(g.IsSelfWork,0)=0)")
                           .arg(table));
}

// Whether the table has the column (names compare as the server's do).
bool hasColumn(db::Connection& connection, const QString& table, const QString& column)
{
    if (const std::optional<db::Result> result = db::query(connection, QStringLiteral("Select * From %1 Where 1=0").arg(table)))
        for (const db::ColumnInfo& c : result->columns)
            if (c.name.trimmed().compare(column, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

bool worthTheirPrice(const posting::StockLines& s)
{
    return !s.headerIsLine() && s.receiptPrice.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0
           && s.issuePrice.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0;
}

// Lines that come in at a CKPrice of their own (opening stock, products, an
// assembled product), and what comes in at the cost typed on a document
// that goes either way (typedWhenIn).
bool valuedAtTheirOwnPrice(const posting::StockLines& s)
{
    const bool own = s.receiptPrice.compare(QLatin1String("CKPrice"), Qt::CaseInsensitive) == 0;
    return (own && s.direction == posting::StockLines::Direction::In) || (s.receiptPrice.isEmpty() && typedWhenIn(s));
}

// The audited lines whose kind values them at their own price, either way
// (a purchase stock-in and its return, typed, from an order or written by
// a settlement): CKPrice = Price and CKAmount their amount without tax
// (StockLines::amountAtPrice), what their posting moved and what the
// supplier is owed for them.
void priceAtTheirPrice(db::Connection& connection)
{
    for (const posting::StockLines& s : posting::stockLines())
        if (worthTheirPrice(s))
            connection.executeWrite(QStringLiteral("Update %1 Set CKPrice=IsNull(d.Price,0),CKAmount=%3 From %1 d Join %2 h On "
                                              "h.OrderNo=d.OrderNo Where h.CheckFlag=1")
                                   .arg(s.lines, s.document,
                                        s.amountAtPrice(hasColumn(connection, s.lines, QStringLiteral("BuyAmount")))));
}

// The audited lines valuedAtTheirOwnPrice: CKAmount = Quantity × CKPrice
// to the cent.
void valueAtTheirOwnPrice(db::Connection& connection)
{
    for (const posting::StockLines& s : posting::stockLines()) {
        if (!valuedAtTheirOwnPrice(s))
            continue;
        const QString audited = typedWhenIn(s) ? QStringLiteral("h.CheckFlag=1 And Not (%1)").arg(s.goesOut())
                                               : QStringLiteral("h.CheckFlag=1");
        connection.executeWrite(QStringLiteral("Update %1 Set CKAmount=Round(IsNull(Quantity,0)*IsNull(CKPrice,0),2)"
                                          " Where OrderNo In (Select h.OrderNo From %2 h Where %3)")
                               .arg(s.headerIsLine() ? s.document : s.lines, s.document, audited));
    }
}

// The documents whose lines at cost the recalculation reprices, the audited
// ones and those whose stock has not moved (totalLines).
const char* const RepricedDocuments[] = {"CKXSCheck",      "CKOtherInOut",     "CKLose",          "SCTakeMaterial",
                                         "SCReturnMaterial", "WWTakeMaterial", "WWReturnMaterial"};

// The audited documents whose lines are valued at their price or their own
// CKPrice, each once: their CKAmount follows their lines (those of a
// product alone too, which totalLines leaves). A document whose header is a
// line itself (an assembly's product) keeps its own.
void totalValuedDocuments(db::Connection& connection)
{
    QStringList headerLines, done;
    for (const posting::StockLines& s : posting::stockLines())
        if (s.headerIsLine())
            headerLines << s.document.toLower();
    for (const posting::StockLines& s : posting::stockLines()) {
        if (s.headerIsLine() || !(worthTheirPrice(s) || valuedAtTheirOwnPrice(s)) || headerLines.contains(s.document.toLower())
            || done.contains(s.document.toLower()) || !hasColumn(connection, s.document, QStringLiteral("CKAmount")))
            continue;
        done << s.document.toLower();
        connection.executeWrite(QStringLiteral("Update %1 Set CKAmount=(Select IsNull(Sum(IsNull(d.CKAmount,0)),0) From %2 d"
                                          " Where d.OrderNo=%1.OrderNo) Where CheckFlag=1 And Exists(Select * From %2 d"
                                          " Where d.OrderNo=%1.OrderNo)")
                               .arg(s.document, s.lines));
    }
}

std::vector<std::pair<QString, RecalculationStep>>& recalculationSteps()
{
    static std::vector<std::pair<QString, RecalculationStep>> steps;
    return steps;
}

void materialCostAdj(db::ProcedureCall& call)
{
    MaterialCostAdj(call.connection());
}

} // namespace

std::vector<posting::LineCost> lineCosts(db::Connection& connection)
{
    const std::vector<const posting::StockLines*> sources = replayedLines();
    std::vector<posting::LineCost> costs;
    for (const MomentCost& line : replay(connection, sources).lines) {
        const posting::StockLines& s = *sources[std::size_t(line.source)];
        costs.push_back({s.headerIsLine() ? s.document : s.lines, line.orderNo, line.serial, line.costPrice});
    }
    return costs;
}

void MaterialCostAdj(db::Connection& connection)
{
    const std::vector<const posting::StockLines*> sources = replayedLines();
    Replayed replayed = replay(connection, sources);
    writeCostPrices(connection, replayed.costs);
    // Till sales, and the sales stock-outs and production issues and
    // returns whose stock has not moved (or moved and was reversed), take the
    // latest cost.
    priceLines(connection, QStringLiteral("QTSaleORderDetail"));
    const QString notMoved = QStringLiteral("Not (IsNull(h.CheckFlag,0)=1 And IsNull(h.RedFlag,0)=0 And IsNull(h.HasRed,0)=0)");
    priceLines(connection, QStringLiteral("CKXSCheckDetail"), notMoved);
    priceLines(connection, QStringLiteral("SCTakeMaterialDetail"), notMoved);
    priceLines(connection, QStringLiteral("SCReturnMaterialDetail"), notMoved);
    // Every audited line is worth what its posting moved: a purchase line
    // its price; a line at cost (material issued to production and
    // outsourcing and returned from it, sales, other issues, losses, kit
    // parts, stocktake differences) the cost of its moment, so the product
    // costs and margins built from them follow what the goods cost when they
    // went; a line bringing its own CKPrice keeps it, its amount following.
    priceAtTheirPrice(connection);
    for (const auto& [name, step] : recalculationSteps())
        step(connection);
    valueAtTheirOwnPrice(connection);
    priceAtTheirMoment(connection, sources, std::move(replayed.lines));
    for (const char* table : RepricedDocuments)
        totalLines(connection, QLatin1String(table));
    totalValuedDocuments(connection);
}

void addRecalculationStep(const QString& name, RecalculationStep step)
{
    for (const auto& known : recalculationSteps())
        if (known.first == name)
            return;
    recalculationSteps().emplace_back(name, std::move(step));
}

void registerMaterialCostAdj()
{
    db::ProcedureRegistry::add(QStringLiteral("P_MaterialCostAdj"), {}, materialCostAdj);
    posting::registerLineCostReplay(lineCosts);
}

} // namespace costadjust
