#pragma once
// The stock book the postings move (posting::StockBook): the calls of
// P_UpdateCostPrice, P_InOutCurrStock and P_InOutCurrStockDetail on the
// caller's connection, and the system reset's step on the opening stock,
// registered by this module.

namespace stock {

void registerStockBook();

} // namespace stock
