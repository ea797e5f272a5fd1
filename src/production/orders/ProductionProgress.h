#pragma once
// The production order's procedures, and its finder frmSelectSCOrder
// (选择生产订单), registered with them.
//
// P_UpdateSCOrderFinishi :OrderNo,:SerialNo,:Quantity,:AddFlag,:SCFlag: the
// received quantity (InStoreQty) of a production order line (SCFlag 0) or of
// a line of another order whose module registers its flag
// (posting::registerProgressTarget; the outsourcing orders' is SCFlag 1), the
// line's FinishFlag and the order's IsFinish. AddFlag 0 adds, 1 takes back; an empty or unknown line changes
// nothing.
//
// P_UpdteSCORderDetailMove :MoveType,:AutoOrderNo: the transfer state of the
// production order line a routing step (SCOrderProcess.AutoOrderNo) belongs
// to, recomputed from its steps, so that audit and un-audit call it alike:
//   HasCanMove     the first step has received something
//   HasMoveTake    the first step has received the line's Quantity
//   HasMoveFinish  the last step has passed on the line's Quantity
// MoveType is 1 (a start), 2 (a work report) or 3 (a delivery).
//
// UpdateSCOrder :OrderNo,:SerialNo,:Quantity: adds Quantity to the issued
// quantity (TakeQty) of the material rows (OrderNo, SerialNo); a number that
// is not a production order's changes nothing.

namespace orders {

void registerModule();

} // namespace orders
