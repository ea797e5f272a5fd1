#pragma once
// The stock book the postings move (posting::StockBook): the calls of
// P_UpdateCostPrice, P_InOutCurrStock and P_InOutCurrStockDetail on the
// caller's connection and the move of a document's lines at once
// (InOutCurrStock.h) or of lines of many stores (AcrossStores.h), registered
// by this module.

namespace stock {

void registerStockBook();

} // namespace stock
