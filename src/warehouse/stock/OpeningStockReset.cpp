#include "warehouse/stock/OpeningStockReset.h"

#include "framework/posting/OpeningStockReset.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QDateTime>
#include <QMap>
#include <algorithm>
#include <tuple>

namespace stock {

namespace {

// The audited opening stock posted to the book again: cost prices and book
// stock per goods, store and price; lot stock per lot, a line without a lot
// booked on the default lot, as every stock movement books it.
void repostOpeningStock(db::Connection& connection)
{
    db::forEachRow(connection,
                   QStringLiteral("Select GoodsNo,Sum(ISNull(Quantity,0))AS Quantity,StoreNo,CKPrice  From CKInitStoreDetail a"
                                  "    Left Join CKInitStore b On a.OrderNo=b.OrderNo  Where IsNull(CheckFlag,0)=1"
                                  "   Group By GoodsNo,StoreNo,CKPrice"),
                   [&](const db::Row& row) {
                       const QString goods = row.toString(0);
                       const double quantity = row.toDouble(1);
                       posting::callUpdateCostPrice(connection, goods, 0, quantity, row.toDouble(3));
                       double stock = 0;
                       posting::callInOutCurrStock(connection, goods, row.toString(2), quantity, 0, 0,
                                                   QStringLiteral("Quantity"), stock);
                   });

    struct LotKey {
        QString goods, store, lot;
        QDateTime inDate;
        bool operator<(const LotKey& o) const
        {
            return std::tie(goods, store, lot, inDate) < std::tie(o.goods, o.store, o.lot, o.inDate);
        }
    };
    struct LotStock {
        int valiDay = 0;
        double quantity = 0;
    };
    QMap<LotKey, LotStock> lots;
    db::forEachRow(connection,
                   QStringLiteral("Select a.GoodsNo,b.StoreNo,a.LotNo,a.InDate,a.ValiDay,a.Quantity From CKInitStoreDetail a"
                                  " Left Join CKInitStore b On a.OrderNo=b.OrderNo Where IsNull(b.CheckFlag,0)=1"),
                   [&](const db::Row& row) {
                       const QString lot = row.toString(2).trimmed();
                       const QDateTime inDate = row.isNull(3) ? QDateTime(QDate(1999, 1, 1), QTime(0, 0))
                                                              : row.value(3).toDateTime();
                       LotStock& stock = lots[{row.toString(0), row.toString(1),
                                              lot.isEmpty() ? QStringLiteral("无") : lot, inDate}];
                       stock.valiDay = std::max(stock.valiDay, int(row.toInt(4)));
                       stock.quantity += row.toDouble(5);
                   });
    for (auto lot = lots.cbegin(); lot != lots.cend(); ++lot) {
        db::Parameters params;
        params.set(QStringLiteral("GoodsNo"), lot.key().goods);
        params.set(QStringLiteral("StoreNo"), lot.key().store);
        params.set(QStringLiteral("LotNo"), lot.key().lot);
        params.set(QStringLiteral("InDate"), lot.key().inDate);
        params.set(QStringLiteral("ValiDay"), lot.value().valiDay);
        params.set(QStringLiteral("Quantity"), lot.value().quantity);
        connection.execute(QStringLiteral("Insert Into CKCurrStoreDetail(GoodsNo,StoreNo,LotNo,InDate,ValiDay,Quantity) "
                                          "Values(:GoodsNo,:StoreNo,:LotNo,:InDate,:ValiDay,:Quantity)"),
                           &params);
    }
}

void resetOpeningStock(db::Connection& connection, bool keep)
{
    if (keep) {
        repostOpeningStock(connection);
        return;
    }
    connection.execute(QStringLiteral("Delete From CKInitStoreDetail"));
    connection.execute(QStringLiteral("Delete From CKInitStore"));
}

} // namespace

void registerOpeningStockReset()
{
    posting::registerOpeningStockReset(resetOpeningStock);
}

} // namespace stock
