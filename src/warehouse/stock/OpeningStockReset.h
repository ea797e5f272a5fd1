#pragma once
// The system reset's step on the opening stock (posting::OpeningStockReset),
// registered by this module: the audited opening stock posted to the stock
// book again, or emptied with the rest.

namespace stock {

void registerOpeningStockReset();

} // namespace stock
