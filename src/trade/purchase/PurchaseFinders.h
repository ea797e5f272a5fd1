#pragma once
// The finders of purchasing, their setups alone: the purchase-order finder
// (with a condition on the lines it shows, set by the stock-in to the lines
// still open), the return and the stock-in finders.

namespace purchase {

void registerPurchaseFinders();

} // namespace purchase
