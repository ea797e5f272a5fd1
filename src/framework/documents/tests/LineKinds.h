/*
 * Gives the line tests named constant rule sets, each written as its differences from a default
 * LineDocumentRules. A member left out of the braces keeps its default, so changing a default in
 * LineDocumentRules also changes the sets here that do not name that member.
 */
#pragma once
// The line rules of the documents the line tests stand for.

#include "framework/documents/lines/LineArithmetic.h"

namespace kind {
using framework::CostPriceSource;
using framework::LineDocumentRules;
using framework::PriceSide;
inline const LineDocumentRules Other{};
inline const LineDocumentRules PurchaseOrder{.priceSide = PriceSide::Purchase, .warnsAboveHighestPrice = true};
inline const LineDocumentRules Purchase{.priceSide = PriceSide::Purchase};
inline const LineDocumentRules StockIn{.priceSide = PriceSide::Purchase, .worthTheirPrice = true};
inline const LineDocumentRules Sale{.priceSide = PriceSide::Sale};
inline const LineDocumentRules Stocktake{.keepsZeroQuantities = true, .countsUnitQuantity = true};
inline const LineDocumentRules Transfer{.costPriceSource = CostPriceSource::SalesReference};
inline const LineDocumentRules MaterialIssue{.costPriceSource = CostPriceSource::GoodsCost};
} // namespace kind
