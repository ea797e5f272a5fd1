#pragma once
// The stock book's moveAcrossStores (posting::StockBook): lines of many
// stores (a day's till sales) netted by store and goods into a table of the
// connection's own, which a few statements join to move every store's rows.

#include "framework/posting/Posting.h"

#include <optional>
#include <vector>

namespace db { class Connection; }

namespace stock {

std::optional<posting::StockShortage> moveAcrossStores(db::Connection& connection,
                                                       const std::vector<posting::StoreLine>& lines, bool refuseNegative,
                                                       std::vector<posting::LotPart>* lotParts);

} // namespace stock
