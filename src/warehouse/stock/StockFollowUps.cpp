#include "warehouse/stock/StockFollowUps.h"

#include "framework/posting/GeneratedDocuments.h"

namespace stock {

void registerFollowUps()
{
    // A purchase return's lines go at the goods' cost price, an order's at its price.
    posting::registerGeneratedStockDocument({.table = QStringLiteral("CKJHCheck"),
                                             .lineTable = QStringLiteral("CKJHCheckDetail"),
                                             .partnerColumn = QStringLiteral("SupplierNo"),
                                             .goodsAmountColumn = QStringLiteral("BuyAmount")});
    posting::registerGeneratedStockDocument({.table = QStringLiteral("CKXSCheck"),
                                             .lineTable = QStringLiteral("CKXSCheckDetail"),
                                             .partnerColumn = QStringLiteral("ClientNo"),
                                             .goodsAmountColumn = QStringLiteral("SaleAmount"),
                                             .alwaysAtCost = true,
                                             .namesGoods = true});
    posting::registerSettledDocument(posting::Party::Supplier, posting::StockDocument, QStringLiteral("CKJHCheck"));
    posting::registerSettledDocument(posting::Party::Client, posting::StockDocument, QStringLiteral("CKXSCheck"));
}

} // namespace stock
