#include "warehouse/stock/AcrossStores.h"

#include "platform/db/Connection.h"
#include "platform/db/NameCompare.h"
#include "platform/db/Rows.h"
#include "warehouse/stock/InOutCurrStock.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <vector>

namespace stock {

namespace {

// A store and goods' key as the server compares the two.
QString rowKey(const QString& storeNo, const QString& goodsNo)
{
    return db::collatedKey(storeNo) + QChar(0x1f) + db::collatedKey(goodsNo);
}

double deltaOf(const posting::StoreLine& line)
{
    return line.inOutFlag == posting::Issue ? -line.quantity : line.quantity;
}

// What the lines move in each store's row of a goods: their sum.
struct NetMove {
    QString storeNo;
    QString goodsNo;
    double delta = 0;
};

std::vector<NetMove> netMoves(const std::vector<posting::StoreLine>& lines)
{
    std::vector<NetMove> moves;
    QHash<QString, std::size_t> at;
    for (const posting::StoreLine& line : lines) {
        const QString key = rowKey(line.storeNo, line.goodsNo);
        auto found = at.constFind(key);
        if (found == at.cend()) {
            found = at.insert(key, moves.size());
            moves.push_back({line.storeNo, line.goodsNo, 0});
        }
        moves[*found].delta += deltaOf(line);
    }
    return moves;
}

// The net moves in a table of the connection's own (#StoreMoves, made on the
// first move and emptied after each), which the stock statements join.
class MovesTable {
public:
    MovesTable(db::Connection& connection, const std::vector<NetMove>& moves) : connection_(connection)
    {
        connection_.execute(QStringLiteral("If Object_Id('tempdb..#StoreMoves') Is Null Create Table #StoreMoves ("
                                           "StoreNo varchar(20) Not Null, GoodsNo varchar(20) Not Null, Delta float Not Null)"));
        db::Parameters params;
        std::size_t next = 0;
        connection_.executeEach(QStringLiteral("Insert Into #StoreMoves(StoreNo,GoodsNo,Delta) Values(:StoreNo,:GoodsNo,:Delta)"),
                                params, [&] {
                                    if (next == moves.size())
                                        return false;
                                    const NetMove& move = moves[next++];
                                    params.set(QStringLiteral("StoreNo"), move.storeNo);
                                    params.set(QStringLiteral("GoodsNo"), move.goodsNo);
                                    params.set(QStringLiteral("Delta"), move.delta);
                                    return true;
                                });
    }
    ~MovesTable()
    {
        try {
            connection_.execute(QStringLiteral("Delete From #StoreMoves"));
        } catch (const db::Error&) {
            // the transaction that failed takes the rows with it
        }
    }
    MovesTable(const MovesTable&) = delete;
    MovesTable& operator=(const MovesTable&) = delete;

private:
    db::Connection& connection_;
};

// A lot row of a goods kept in lots, in one store: what it holds as the
// lines before leave it and what the run moves on it.
struct LotRow {
    QString lotNo;
    db::Value inDate;
    int valiDay = 0;
    double quantity = 0;
    double delta = 0;
    bool made = false;   // the row of no lot, which the run makes
};

// The lot rows of a goods kept in lots in one store, oldest in-date first.
struct LotRows {
    QString storeNo, goodsNo;
    std::vector<LotRow> rows;

    // The row of no lot, made when the goods has none in the store.
    LotRow& noLot()
    {
        const QString none = db::collatedKey(QStringLiteral("无"));
        for (LotRow& row : rows)
            if (db::collatedKey(row.lotNo) == none)
                return row;
        LotRow made;
        made.lotNo = QStringLiteral("无");
        made.inDate = db::Value(lotInDate(QDate(1999, 1, 1)));
        made.made = true;
        rows.insert(rows.begin(), made);
        return rows.front();
    }
    // What the rows can give.
    double available() const
    {
        double sum = 0;
        for (const LotRow& row : rows)
            sum += std::max(0.0, row.quantity);
        return sum;
    }
    // A sold quantity drawn from the rows holding stock, oldest first; what
    // they cannot give comes from the row of no lot. parts (if any) gets
    // what the line `line` took from each row.
    void draw(double quantity, std::size_t line, std::vector<posting::LotPart>* parts)
    {
        for (LotRow& row : rows) {
            if (quantity <= 1e-9)
                return;
            if (row.quantity <= 1e-9)
                continue;
            const double taken = std::min(row.quantity, quantity);
            row.quantity -= taken;
            row.delta -= taken;
            quantity -= taken;
            note(parts, line, row, taken);
        }
        if (quantity > 1e-9) {
            LotRow& row = noLot();
            row.quantity -= quantity;
            row.delta -= quantity;
            note(parts, line, row, quantity);
        }
    }
    // A returned quantity put back into the newest row.
    void putBack(double quantity, std::size_t line, std::vector<posting::LotPart>* parts)
    {
        LotRow& row = rows.empty() ? noLot() : rows.back();
        row.quantity += quantity;
        row.delta += quantity;
        note(parts, line, row, quantity);
    }
    static void note(std::vector<posting::LotPart>* parts, std::size_t line, const LotRow& row, double quantity)
    {
        if (parts)
            parts->push_back({line, row.lotNo, row.inDate.toDateTime().date(), row.valiDay, quantity});
    }
};

// The lot rows of the moved goods kept in lots, by store and goods (a goods
// without a row in the store has none).
QHash<QString, LotRows> lotRowsOfLotGoods(db::Connection& connection)
{
    QHash<QString, LotRows> lots;
    db::forEachRow(connection,
                   QStringLiteral("Select m.StoreNo,m.GoodsNo,d.LotNo,d.InDate,IsNull(d.Quantity,0),IsNull(d.ValiDay,0) From #StoreMoves m "
                                  "Join JBGoods g On g.GoodsNo=m.GoodsNo "
                                  "Left Join CKCurrStoreDetail d On d.GoodsNo=m.GoodsNo And d.StoreNo=m.StoreNo "
                                  "Where IsNull(g.IsLotLotNo,0)=1 Order By m.StoreNo,m.GoodsNo,d.InDate,d.LotNo"),
                   [&](const db::Row& row) {
                       LotRows& of = lots[rowKey(row.toString(0), row.toString(1))];
                       of.storeNo = row.toString(0);
                       of.goodsNo = row.toString(1);
                       if (!row.isNull(2) || !row.isNull(3))
                           of.rows.push_back({row.toString(2), row.value(3), int(row.toInt(5)), row.toDouble(4), 0, false});
                   });
    return lots;
}

// Goes through the lines in their order: each line of a goods kept in lots
// drawn from its lot rows or put back into them. With refuseNegative, the
// first line taking its store's book quantity below zero, or more than its
// goods' lot rows there hold, with the stock the lines before it leave.
// parts (if any) gets what each line moved on each lot row.
std::optional<posting::StockShortage> walkLines(db::Connection& connection, const std::vector<posting::StoreLine>& lines,
                                                QHash<QString, LotRows>& lots, bool refuseNegative,
                                                std::vector<posting::LotPart>* parts)
{
    QHash<QString, double> stock;   // by store and goods, as the lines before leave it
    if (refuseNegative)
        db::forEachRow(connection,
                       QStringLiteral("Select m.StoreNo,m.GoodsNo,IsNull(s.Quantity,0) From #StoreMoves m "
                                      "Join CKCurrStore s On s.GoodsNo=m.GoodsNo And s.StoreNo=m.StoreNo"),
                       [&](const db::Row& row) { stock.insert(rowKey(row.toString(0), row.toString(1)), row.toDouble(2)); });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString key = rowKey(lines[i].storeNo, lines[i].goodsNo);
        const double delta = deltaOf(lines[i]);
        const auto lot = lots.find(key);
        if (refuseNegative && delta < 0) {
            const double before = stock.value(key);
            if (before + delta < -1e-9)
                return posting::StockShortage{i, before};
            if (lot != lots.end() && lot->available() + delta < -1e-9)
                return posting::StockShortage{i, lot->available()};
        }
        stock[key] += delta;
        if (lot == lots.end())
            continue;
        if (delta < 0)
            lot->draw(-delta, i, parts);
        else if (delta > 0)
            lot->putBack(delta, i, parts);
    }
    return std::nullopt;
}

// Every store's row moved, made where missing, and the row of no lot of the
// goods not kept in lots; the lot rows of the goods kept in lots by what the
// lines drew from them or put back; then every lot of the goods holds its
// cost price.
void writeMoves(db::Connection& connection, std::size_t moves, const QHash<QString, LotRows>& lots)
{
    db::Parameters lot;
    lot.set(QStringLiteral("LotNo"), QStringLiteral("无"));
    lot.set(QStringLiteral("InDate"), lotInDate(QDate(1999, 1, 1)));
    const QString notInLots = QStringLiteral("Not Exists (Select 1 From JBGoods g Where g.GoodsNo=m.GoodsNo And IsNull(g.IsLotLotNo,0)=1)");
    std::int64_t inStore = 0, inLot = 0;
    db::Connection::Batch updates(connection);
    updates.add(QStringLiteral("Update CKCurrStore Set Quantity=IsNull(Quantity,0)+m.Delta From #StoreMoves m "
                               "Where CKCurrStore.GoodsNo=m.GoodsNo And CKCurrStore.StoreNo=m.StoreNo"),
                nullptr, &inStore);
    updates.add(QStringLiteral("Update CKCurrStoreDetail Set Quantity=IsNull(Quantity,0)+m.Delta From #StoreMoves m "
                               "Where CKCurrStoreDetail.GoodsNo=m.GoodsNo And CKCurrStoreDetail.StoreNo=m.StoreNo "
                               "And CKCurrStoreDetail.LotNo=:LotNo And CKCurrStoreDetail.InDate=:InDate And ")
                    + notInLots,
                &lot, &inLot);
    updates.run();
    if (!lots.isEmpty()) {
        std::vector<std::pair<const LotRows*, const LotRow*>> moved, made;
        for (const LotRows& of : lots)
            for (const LotRow& row : of.rows)
                if (row.made)
                    made.emplace_back(&of, &row);
                else if (row.delta != 0)
                    moved.emplace_back(&of, &row);
        db::Parameters params;
        const auto each = [&](const QString& sql, const std::vector<std::pair<const LotRows*, const LotRow*>>& rows) {
            if (rows.empty())
                return;
            std::size_t next = 0;
            connection.executeEach(sql, params, [&] {
                if (next == rows.size())
                    return false;
                const auto [of, row] = rows[next++];
                params.set(QStringLiteral("GoodsNo"), of->goodsNo);
                params.set(QStringLiteral("StoreNo"), of->storeNo);
                params.set(QStringLiteral("LotNo"), row->lotNo);
                params.set(QStringLiteral("InDate"), row->inDate);
                params.set(QStringLiteral("Delta"), row->delta);
                return true;
            });
        };
        each(QStringLiteral("Update CKCurrStoreDetail Set Quantity=IsNull(Quantity,0)+:Delta Where GoodsNo=:GoodsNo "
                            "And StoreNo=:StoreNo And LotNo=:LotNo And InDate=:InDate"),
             moved);
        each(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity) "
                            "Values(:GoodsNo,:StoreNo,:LotNo,:InDate,0,:Delta)"),
             made);
    }
    db::Connection::Batch rest(connection);
    if (std::size_t(inStore) < moves)
        rest.add(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Select m.GoodsNo,m.StoreNo,m.Delta From #StoreMoves m "
                                "Where Not Exists (Select 1 From CKCurrStore s Where s.GoodsNo=m.GoodsNo And s.StoreNo=m.StoreNo)"));
    if (std::size_t(inLot) + std::size_t(lots.size()) < moves)
        rest.add(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity) "
                                "Select m.GoodsNo,m.StoreNo,:LotNo,:InDate,0,m.Delta From #StoreMoves m "
                                "Where Not Exists (Select 1 From CKCurrStoreDetail d Where d.GoodsNo=m.GoodsNo "
                                "And d.StoreNo=m.StoreNo And d.LotNo=:LotNo And d.InDate=:InDate) And ")
                     + notInLots,
                 &lot);
    rest.add(QStringLiteral("Update CKCurrStoreDetail Set CostPrice=IsNull(g.CostPrice,0) From JBGoods g "
                            "Where g.GoodsNo=CKCurrStoreDetail.GoodsNo And CKCurrStoreDetail.GoodsNo In (Select GoodsNo From #StoreMoves) "
                            "And (CKCurrStoreDetail.CostPrice Is Null Or CKCurrStoreDetail.CostPrice<>IsNull(g.CostPrice,0))"));
    rest.run();
}

} // namespace

std::optional<posting::StockShortage> moveAcrossStores(db::Connection& connection,
                                                       const std::vector<posting::StoreLine>& lines, bool refuseNegative,
                                                       std::vector<posting::LotPart>* lotParts)
{
    const std::vector<NetMove> moves = netMoves(lines);
    if (moves.empty())
        return std::nullopt;
    const MovesTable table(connection, moves);
    QHash<QString, LotRows> lots = lotRowsOfLotGoods(connection);
    std::vector<posting::LotPart> parts;
    if (std::optional<posting::StockShortage> shortage = walkLines(connection, lines, lots, refuseNegative, lotParts ? &parts : nullptr))
        return shortage;
    writeMoves(connection, moves.size(), lots);
    if (lotParts)
        *lotParts = std::move(parts);
    return std::nullopt;
}

} // namespace stock
