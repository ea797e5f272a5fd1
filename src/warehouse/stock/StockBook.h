#pragma once
// The stock book the postings move (posting::StockBook): the calls of
// P_UpdateCostPrice, P_InOutCurrStock and P_InOutCurrStockDetail on the
// caller's connection, the system reset's step on the opening stock and the
// lot lookup (LotLookup.h), registered by this module.

namespace stock {

void registerStockBook();

} // namespace stock
