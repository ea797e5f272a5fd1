#pragma once
// P_UpdateJXOrderFinishi :OrderNo,:SerialNo,:Quantity,:AddFlag,:JXFlag: the
// progress of a trade order line or master plan line that a follow-up
// document moves, and its order's FinishFlag (every line reached its
// Quantity). AddFlag 0 adds the quantity (audit, red reversal), 1 takes it
// back (un-audit). JXFlag:
//   0 purchase order   JHOrderDetail.InStoreQty
//   1 purchase return  JHReOrderDetail.InStoreQty
//   2 sales order      XSOrderDetail.OutStoreQty     (registered by sales)
//   3 sales return     XSReOrderDetail.OutStoreQty   (registered by sales)
//   4 master plan      SCMPlanDetail.ManuQuantity    (registered by plans)
// with posting::registerProgressTarget. An empty or unknown line changes
// nothing; a JXFlag nobody registered is an error.

namespace purchase {

void registerOrderFinish();

} // namespace purchase
