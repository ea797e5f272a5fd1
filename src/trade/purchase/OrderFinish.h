#pragma once
// P_UpdateJXOrderFinishi :OrderNo,:SerialNo,:Quantity,:AddFlag,:JXFlag: the
// progress of a trade order line or master plan line that a follow-up
// document moves, and its order's FinishFlag (every line reached its
// Quantity). AddFlag 0 adds the quantity (audit, red reversal), 1 takes it
// back (un-audit). JXFlag:
//   0 purchase order   JHOrderDetail.InStoreQty
//   1 purchase return  JHReOrderDetail.InStoreQty
//   2 sales order      XSOrderDetail.OutStoreQty
//   3 sales return     XSReOrderDetail.OutStoreQty
//   4 master plan      SCMPlanDetail.ManuQuantity
// An empty or unknown line changes nothing; another JXFlag is an error.

namespace purchase {

void registerOrderFinish();

} // namespace purchase
