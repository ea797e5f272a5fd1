#include "production/costadjust/MaterialCostAdj.h"

#include "framework/posting/Posting.h"
#include "framework/posting/StockKinds.h"
#include "framework/posting/StockValue.h"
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

// A line's cost at the moment its stock moved: every line the replay met
// whose value is the cost of its moment (a red copy's mirror the line it
// takes back).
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
    bool red = false;      // a red copy's line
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

// What the kinds valued by a rule of their own tell the replay beyond their
// lines (posting::ValueRule::moves): a line whose value a later document
// changed came in at the amount it had when its stock moved, and the value
// that later document took out of the goods' stock goes at its own moment.
void ruleMoves(db::Connection& connection, const std::vector<const posting::StockLines*>& sources,
               const QHash<QString, int>& documentIndex, const QHash<QString, int>& goodsIndex, std::vector<Move>& moves)
{
    const auto sourceOf = [&](const QString& document) {
        for (std::size_t i = 0; i < sources.size(); ++i)
            if (sources[i]->document.compare(document, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    };
    for (std::size_t source = 0; source < sources.size(); ++source) {
        const posting::StockLines& s = *sources[source];
        if (s.valueIn != posting::StockLines::Value::Rule)
            continue;
        const posting::ValueRule& rule = posting::valueRule(s.valueRuleIn);
        if (!rule.moves)
            continue;
        const posting::ValueRule::Moves found = rule.moves(connection, s);
        QHash<QString, double> broughtIn;   // by document and line
        for (const posting::LineValue& line : found.broughtIn) {
            const int document = documentIndex.value(QString::number(source) + QLatin1Char(' ') + line.orderNo, -1);
            if (document >= 0)
                broughtIn.insert(QString::number(document) + QLatin1Char('/') + QString::number(line.serialNo), line.price);
        }
        if (!broughtIn.isEmpty())
            for (Move& m : moves)
                if (const auto price = broughtIn.constFind(QString::number(m.document) + QLatin1Char('/') + QString::number(m.serial));
                    price != broughtIn.cend() && m.priced)
                    m.price = *price;
        for (const posting::ValueTakenOut& out : found.takenOut) {
            const int goods = goodsIndex.value(out.goodsNo.trimmed().toCaseFolded(), -1);
            const int document =
                documentIndex.value(QString::number(sourceOf(out.document)) + QLatin1Char(' ') + out.orderNo, -1);
            if (goods >= 0 && document >= 0)
                moves.push_back({goods, document, 0, 0, 0, false, out.amount});
        }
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
                         documents[std::size_t(document)].moved.size() > 10, row.toInt(9) != 0});
    });

    const std::vector<int> rank = ranked(documents);
    ruleMoves(connection, sources, documentIndex, goodsIndex, moves);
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
                       !m.red && sources[std::size_t(d.source)]->value(m.quantity >= 0) == posting::StockLines::Value::AtMoment) {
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

// The till's sale lines, which move no stock of their own (the day-end's
// stock-outs do), take the latest cost.
void priceTillSales(db::Connection& connection)
{
    connection.executeWrite(QStringLiteral("Update QTSaleORderDetail Set CKPrice=IsNull(g.CostPrice,0),"
                                           "CKAmount=IsNull(d.Quantity,0)*IsNull(g.CostPrice,0) From QTSaleORderDetail d Join JBGoods g "
                                           "On g.GoodsNo=d.GoodsNo Where IsNull(g.IsSelfWork,0)=0"));
}

// The lines of the documents not audited yet that will go at the cost of
// their moment take the latest cost, their totals following: what they are
// worth if their stock moved now.
void valueOpenDocuments(db::Connection& connection)
{
    for (const QString& document : posting::stockDocuments())
        posting::valueStock(connection, {.document = document, .open = true});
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

posting::ReplayedCosts replayedCosts(db::Connection& connection)
{
    const std::vector<const posting::StockLines*> sources = replayedLines();
    posting::ReplayedCosts costs;
    Replayed replayed = replay(connection, sources);
    for (const MomentCost& line : replayed.lines) {
        const posting::StockLines& s = *sources[std::size_t(line.source)];
        costs.lines.insert(posting::momentKey(s.headerIsLine() ? s.document : s.lines, line.orderNo, line.serial), line.costPrice);
    }
    for (const Recalculated& goods : replayed.costs)
        costs.goods.emplace_back(goods.goodsNo, goods.costPrice);
    return costs;
}

void MaterialCostAdj(db::Connection& connection)
{
    // The lines are valued at what the replay gives them; where that moves
    // the value of a line that itself moves a cost (an outsourcing receipt
    // worth the material issued for it, an assembled product worth its
    // parts), the replay runs again with it. Over documents nobody changed
    // the first replay reproduces every figure and nothing moves.
    for (int pass = 0; pass < 4; ++pass) {
        const posting::ReplayedCosts replayed = replayedCosts(connection);
        std::vector<Recalculated> costs;
        for (const auto& [goodsNo, cost] : replayed.goods)
            costs.push_back({goodsNo, cost});
        writeCostPrices(connection, costs);
        if (pass == 0)   // a module valuing lines of its own (the products an approved cost document costed)
            for (const auto& [name, step] : recalculationSteps())
                step(connection);
        const std::vector<posting::ValueDifference> written = posting::valueStock(connection, {.momentCosts = &replayed.lines});
        if (std::none_of(written.begin(), written.end(), [](const posting::ValueDifference& d) { return d.movesCost; }))
            break;
    }
    priceTillSales(connection);
    valueOpenDocuments(connection);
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
    posting::registerCostReplay(replayedCosts);
}

} // namespace costadjust
