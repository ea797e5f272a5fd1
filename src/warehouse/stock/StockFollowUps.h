#pragma once
// The purchase stock-in and the sales stock-out as the documents a purchase
// or sales order's settlement generates, and as the documents payments and
// receipts settle (TableType 1).

namespace stock {

void registerFollowUps();

} // namespace stock
