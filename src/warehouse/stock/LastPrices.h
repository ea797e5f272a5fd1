#pragma once
// The partner's last price of the goods that the document lines propose
// (framework::LastPriceLookup), over the purchase receipts and sales
// deliveries of this module, registered by it.

namespace stock {

void registerLastPrices();

} // namespace stock
