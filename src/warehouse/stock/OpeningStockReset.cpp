#include "warehouse/stock/OpeningStockReset.h"

#include "framework/posting/OpeningStockReset.h"
#include "framework/posting/Posting.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <utility>
#include <vector>

namespace stock {

namespace {

// The audited opening stock posted to the book again, each document as its
// audit posted it: the cost price moved at the lines' stock value, then the
// store's and the lots' stock (a line without a lot on the default lot), the
// lots holding the goods' cost price.
void repostOpeningStock(db::Connection& connection)
{
    std::vector<std::pair<QString, QString>> documents;   // number, store
    db::forEachRow(connection,
                   QStringLiteral("Select OrderNo,StoreNo From CKInitStore Where IsNull(CheckFlag,0)=1 "
                                  "Order By IsNull(CheckDate,OrderDate),OrderNo"),
                   [&](const db::Row& row) { documents.emplace_back(row.toString(0), row.toString(1)); });
    for (const auto& [orderNo, storeNo] : documents) {
        const posting::StockPosting where{.moduleNo = QStringLiteral("frmInitStoreGoods"),
                                          .storeNo = storeNo,
                                          .allowNegativeStock = true,
                                          .costAtStockValue = true};
        const posting::StoredLines stored{QStringLiteral("CKInitStoreDetail"), orderNo, {}};
        posting::postStockMovement(connection, stored, posting::readLines(connection, stored.table, orderNo), where,
                                   posting::Receipt, true);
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
