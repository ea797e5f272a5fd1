#include "warehouse/stock/OpeningStockReset.h"

#include "framework/posting/DeclaredStock.h"
#include "framework/posting/OpeningStockReset.h"
#include "framework/posting/Reservations.h"
#include "framework/posting/StockTable.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <QStringList>

namespace stock {

namespace {

const QString OpeningStock = QStringLiteral("CKInitStore");
const QString OpeningStockModule = QStringLiteral("frmInitStoreGoods");

// The audited opening stock posted to the book again, each document as its
// audit posted it (its stock table's declaration), in the order its stock
// moved, so that the cost prices come out as they were posted; and what
// each unaudited one reserves, as its save posted it, so that its audit
// later releases what is there.
void repostOpeningStock(db::Connection& connection)
{
    QStringList documents;
    db::forEachRow(connection,
                   QStringLiteral("Select h.OrderNo From CKInitStore h Where IsNull(h.CheckFlag,0)=1 Order By ")
                       + posting::stockMovedOrder(QStringLiteral("h")),
                   [&](const db::Row& row) { documents << row.toString(0); });
    for (const QString& orderNo : documents) {
        posting::Posted audit;
        audit.orderNo = orderNo;
        posting::postDeclaredStock(connection, audit, {.document = OpeningStock, .moduleNo = OpeningStockModule});
    }
    QStringList unaudited;
    db::forEachRow(connection, QStringLiteral("Select OrderNo From CKInitStore Where IsNull(CheckFlag,0)<>1 Order By OrderNo"),
                   [&](const db::Row& row) { unaudited << row.toString(0); });
    for (const QString& orderNo : unaudited)
        posting::postReservationOf(connection, OpeningStockModule, OpeningStock, orderNo, 1);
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
