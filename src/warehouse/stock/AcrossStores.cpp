#include "warehouse/stock/AcrossStores.h"

#include "platform/db/Connection.h"
#include "platform/db/NameCompare.h"
#include "platform/db/Rows.h"
#include "warehouse/stock/InOutCurrStock.h"

#include <QDate>
#include <QHash>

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

// The first line, in the lines' order, taking its store's book quantity
// below zero, with the stock the lines before it leave.
std::optional<posting::StockShortage> firstShortage(db::Connection& connection,
                                                    const std::vector<posting::StoreLine>& lines)
{
    QHash<QString, double> stock;   // by store and goods, as the lines before leave it
    db::forEachRow(connection,
                   QStringLiteral("Select m.StoreNo,m.GoodsNo,IsNull(s.Quantity,0) From #StoreMoves m "
                                  "Join CKCurrStore s On s.GoodsNo=m.GoodsNo And s.StoreNo=m.StoreNo"),
                   [&](const db::Row& row) { stock.insert(rowKey(row.toString(0), row.toString(1)), row.toDouble(2)); });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double& before = stock[rowKey(lines[i].storeNo, lines[i].goodsNo)];
        const double delta = deltaOf(lines[i]);
        if (delta < 0 && before + delta < -1e-9)
            return posting::StockShortage{i, before};
        before += delta;
    }
    return std::nullopt;
}

// Every store's row and its row of no lot moved, made where missing; then
// every lot of the goods holds its cost price.
void writeMoves(db::Connection& connection, std::size_t moves)
{
    db::Parameters lot;
    lot.set(QStringLiteral("LotNo"), QStringLiteral("无"));
    lot.set(QStringLiteral("InDate"), lotInDate(QDate(1999, 1, 1)));
    std::int64_t inStore = 0, inLot = 0;
    db::Connection::Batch updates(connection);
    updates.add(QStringLiteral("Update CKCurrStore Set Quantity=IsNull(Quantity,0)+m.Delta From #StoreMoves m "
                               "Where CKCurrStore.GoodsNo=m.GoodsNo And CKCurrStore.StoreNo=m.StoreNo"),
                nullptr, &inStore);
    updates.add(QStringLiteral("Update CKCurrStoreDetail Set Quantity=IsNull(Quantity,0)+m.Delta From #StoreMoves m "
                               "Where CKCurrStoreDetail.GoodsNo=m.GoodsNo And CKCurrStoreDetail.StoreNo=m.StoreNo "
                               "And CKCurrStoreDetail.LotNo=:LotNo And CKCurrStoreDetail.InDate=:InDate"),
                &lot, &inLot);
    updates.run();
    db::Connection::Batch rest(connection);
    if (std::size_t(inStore) < moves)
        rest.add(QStringLiteral("Insert Into CKCurrStore(GoodsNo,StoreNo,Quantity) Select m.GoodsNo,m.StoreNo,m.Delta From #StoreMoves m "
                                "Where Not Exists (Select 1 From CKCurrStore s Where s.GoodsNo=m.GoodsNo And s.StoreNo=m.StoreNo)"));
    if (std::size_t(inLot) < moves)
        rest.add(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity) "
                                "Select m.GoodsNo,m.StoreNo,:LotNo,:InDate,0,m.Delta From #StoreMoves m "
                                "Where Not Exists (Select 1 From CKCurrStoreDetail d Where d.GoodsNo=m.GoodsNo "
                                "And d.StoreNo=m.StoreNo And d.LotNo=:LotNo And d.InDate=:InDate)"),
                 &lot);
    rest.add(QStringLiteral("Update CKCurrStoreDetail Set CostPrice=IsNull(g.CostPrice,0) From JBGoods g "
                            "Where g.GoodsNo=CKCurrStoreDetail.GoodsNo And CKCurrStoreDetail.GoodsNo In (Select GoodsNo From #StoreMoves) "
                            "And (CKCurrStoreDetail.CostPrice Is Null Or CKCurrStoreDetail.CostPrice<>IsNull(g.CostPrice,0))"));
    rest.run();
}

} // namespace

std::optional<posting::StockShortage> moveAcrossStores(db::Connection& connection,
                                                       const std::vector<posting::StoreLine>& lines, bool refuseNegative)
{
    const std::vector<NetMove> moves = netMoves(lines);
    if (moves.empty())
        return std::nullopt;
    const MovesTable table(connection, moves);
    if (refuseNegative)
        if (std::optional<posting::StockShortage> shortage = firstShortage(connection, lines))
            return shortage;
    writeMoves(connection, moves.size());
    return std::nullopt;
}

} // namespace stock
