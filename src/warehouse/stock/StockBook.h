#pragma once
// The stock book the postings move (posting::StockBook): the calls of
// P_UpdateCostPrice, P_InOutCurrStock and P_InOutCurrStockDetail on the
// caller's connection, the system reset's step on the opening stock, the
// lot lookup (LotLookup.h) and the partner's last price on the purchase
// receipts and sales deliveries, registered by this module.

namespace stock {

void registerStockBook();

} // namespace stock
