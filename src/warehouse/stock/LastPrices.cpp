#include "warehouse/stock/LastPrices.h"

#include "framework/documents/lines/LinePrices.h"
#include "platform/db/Connection.h"
#include "platform/db/Rows.h"

#include <optional>

namespace stock {

namespace {

// The price of the goods on the partner's document of the latest date that
// holds them, the highest number among those of that date: the supplier's
// purchase receipt, or with sale the client's sales delivery.
double lastPrice(db::Connection& connection, bool sale, const QString& partnerNo, const QString& goodsNo)
{
    const QString table = sale ? QStringLiteral("CKXSCheck") : QStringLiteral("CKJHCheck");
    const QString partnerColumn = sale ? QStringLiteral("ClientNo") : QStringLiteral("SupplierNo");
    const QString sql =
        QStringLiteral("Select Top 1 Price From %1Detail a  Left Join %1 b On a.OrderNo=b.OrderNo"
                       " Where %2=:PartnerNo And GoodsNo=:GoodsNo"
                       " And OrderDate=(Select Max(OrderDate) From %1 a "
                       " Left Join %1Detail b On a.OrderNo=b.OrderNo Where %2=:PartnerNo And GoodsNo=:GoodsNo )"
                       " Order By a.OrderNo Desc")
            .arg(table, partnerColumn);
    db::Parameters params;
    params.set(QStringLiteral("PartnerNo"), partnerNo);
    params.set(QStringLiteral("GoodsNo"), goodsNo);
    const std::optional<db::Result> result = db::query(connection, sql, &params);
    return result && !result->rows.empty() ? result->rows.front().front().toDouble() : 0;
}

} // namespace

void registerLastPrices()
{
    framework::registerLastPriceLookup(lastPrice);
}

} // namespace stock
