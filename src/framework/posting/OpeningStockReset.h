#pragma once
// The system reset's step on the opening stock, registered by the module that
// keeps the stock tables and run by the reset once the account's tables are
// emptied: keep posts the audited opening stock to the stock book again (cost
// prices, stock, lot stock); otherwise the opening stock is emptied with the
// rest.

#include <functional>

namespace db { class Connection; }

namespace posting {

using OpeningStockReset = std::function<void(db::Connection&, bool keep)>;

// The first registration stands.
void registerOpeningStockReset(OpeningStockReset reset);

// The registered step; none registered is refused (db::Error).
void resetOpeningStock(db::Connection& connection, bool keep);

} // namespace posting
