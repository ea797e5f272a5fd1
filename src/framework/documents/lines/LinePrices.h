#pragma once
// The prices a goods line is proposed when it is filled, and what the line
// arithmetic reads of the goods (units, unit reference prices, the discount
// flag, the highest purchase price).
//
// The purchase side proposes a purchase price and the sales side a sales
// price, each by the account's rule (PurchasePriceSource, SalePriceSource):
//   0  the goods' reference price (BRefPrice / SRefPrice)
//   1  the partner's last price: the price on the supplier's purchase
//      receipt or the client's sales delivery of the latest date, the highest
//      number among those of that date; documents of any status count (the
//      stock module registers it, registerLastPriceLookup below)
//   2  the partner's level price (BPriceLevelN / SPriceLevelN for the
//      partner's PriceLevel N); when it is 0 the reference price; when that
//      is 0 too the last price
//   3 and any other value: the cost price x the registry's CPriceX / CPriceY
//      of the current account (null counts as 1)
// A price that cannot be found (no goods, no partner, no earlier document,
// no level) is 0. A document without a partner side proposes what its
// cost-price source names: the sales reference price or the cost price. No
// price is rounded.
//
// Every function runs its statements on the connection given, with the
// numbers bound; database errors reach the caller.

#include "framework/documents/lines/LineArithmetic.h"

#include <QString>
#include <functional>
#include <optional>

namespace db {
class Connection;
struct Result;
}

namespace framework {

// The partner's last price of the goods, registered by the module that keeps
// the purchase receipts and sales deliveries: the supplier's (sale false) or
// the client's (sale true); 0 when there is none. The first registration
// stands; none registered is refused (db::Error).
using LastPriceLookup =
    std::function<double(db::Connection&, bool sale, const QString& partnerNo, const QString& goodsNo)>;
void registerLastPriceLookup(LastPriceLookup lookup);

// The purchase rule's parts.
double GetBuyRefPrice(db::Connection& connection, const QString& goodsNo);
double GetLastBuyPrice(db::Connection& connection, const QString& supplierNo, const QString& goodsNo);
double GetSupplierLevelPrice(db::Connection& connection, const QString& supplierNo, const QString& goodsNo);
double GetCostPriceX(db::Connection& connection, const QString& goodsNo);
// The sales rule's parts.
double GetSaleRefPrice(db::Connection& connection, const QString& goodsNo);
double GetLastSalePrice(db::Connection& connection, const QString& clientNo, const QString& goodsNo);
double GetClientLevelPrice(db::Connection& connection, const QString& clientNo, const QString& goodsNo);
double GetCostPriceY(db::Connection& connection, const QString& goodsNo);

// The price by the rule `source` (the account's PurchasePriceSource or
// SalePriceSource when not given).
double GetDefaultBuyPrice(db::Connection& connection, const QString& supplierNo, const QString& goodsNo,
                          std::optional<int> source = std::nullopt);
double GetDefaultSalePrice(db::Connection& connection, const QString& clientNo, const QString& goodsNo,
                           std::optional<int> source = std::nullopt);

// The goods' columns the line arithmetic's rules and the proposed prices
// take (the units, their reference prices, the discount flag, the highest
// purchase price, the reference and cost prices): a line's fill reads them
// with the goods, and needs no read of its own for them.
extern const QString GoodsRuleColumns;

// The rules of the arithmetic for a goods read with GoodsRuleColumns (the
// first row of the result; none: unknown goods).
LineRules LineRulesOf(const LineDocumentRules& document, const db::Result& goods);

// The goods' own prices the proposals start from, as a goods row holds them
// (null reads 0).
struct GoodsPrices {
    double BRefPrice = 0;
    double SRefPrice = 0;
    double CostPrice = 0;
};
// The prices of a goods read with GoodsRuleColumns; nothing for unknown goods.
std::optional<GoodsPrices> GoodsPricesOf(const db::Result& goods);

// What a goods line being filled gets, by its document's rules; a column
// left empty is not written.
struct DefaultPrices {
    ProposedPrices line;               // OrigPrice and Price (a price side), Price (the sales reference source)
    std::optional<double> LastPrice;   // purchase side: the supplier's last purchase price; sales side: the client's last sale
    std::optional<double> CPrice;      // the goods-cost source: the cost price
    std::optional<double> CKPrice;     // the goods-cost source: the cost price
};
// partnerNo is the master's SupplierNo on the purchase side and ClientNo on
// the sales side (empty while none is chosen). `known`: the goods' prices
// as the fill read them with the goods, so not read again. Without
// `withLastPrice` (a line that shows no LastPrice) the last price is read
// only where the rule proposes it.
struct DefaultPriceReads {
    const GoodsPrices* known = nullptr;
    bool withLastPrice = true;
};
DefaultPrices GetDefaultPrices(db::Connection& connection, const LineDocumentRules& document, const QString& partnerNo,
                               const QString& goodsNo, DefaultPriceReads reads = {});

// The goods' units and unit reference prices; nothing for unknown goods.
std::optional<GoodsUnits> ReadGoodsUnits(db::Connection& connection, const QString& goodsNo);

// The rules of the arithmetic for a line of the goods on the form: the units,
// the discount flag, and where the document warns above it the highest
// purchase price.
LineRules ReadLineRules(db::Connection& connection, const LineDocumentRules& document, const QString& goodsNo);

} // namespace framework
