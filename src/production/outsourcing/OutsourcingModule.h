#pragma once
// The outsourcing module's registration: the finder frmSelectWWOrder
// (选择委外订单) the outsourcing documents pick an order with.

namespace outsourcing {

void registerModule();

} // namespace outsourcing
