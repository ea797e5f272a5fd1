/*
 * Describes the two stock documents to the posting framework by table and column names alone, then
 * names the same two tables as settled documents, so a renamed table has to change in both places.
 */
#include "warehouse/stock/StockFollowUps.h"

#include "framework/posting/GeneratedDocuments.h"

namespace stock {

void registerFollowUps()
{
    // The lines' stock value follows the stock declaration: a purchase
    // stock-in's lines at their price, a sales stock-out's at the goods' cost.
    posting::registerGeneratedStockDocument({.table = QStringLiteral("CKJHCheck"),
                                             .lineTable = QStringLiteral("CKJHCheckDetail"),
                                             .partnerColumn = QStringLiteral("SupplierNo"),
                                             .goodsAmountColumn = QStringLiteral("BuyAmount"),
                                             .writesUnitQuantity = true});
    // Differs from the purchase entry in its partner and amount columns and in setting namesGoods,
    // which the entry above leaves at its default.
    posting::registerGeneratedStockDocument({.table = QStringLiteral("CKXSCheck"),
                                             .lineTable = QStringLiteral("CKXSCheckDetail"),
                                             .partnerColumn = QStringLiteral("ClientNo"),
                                             .goodsAmountColumn = QStringLiteral("SaleAmount"),
                                             .namesGoods = true,
                                             .writesUnitQuantity = true});
    // Both registrations share the StockDocument kind, so the party is what separates them:
    // suppliers lead to CKJHCheck, clients to CKXSCheck.
    posting::registerSettledDocument(posting::Party::Supplier, posting::StockDocument, QStringLiteral("CKJHCheck"));
    posting::registerSettledDocument(posting::Party::Client, posting::StockDocument, QStringLiteral("CKXSCheck"));
}

} // namespace stock
