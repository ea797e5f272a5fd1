#pragma once
// P_UpMrpBuy :OrderNo,:SerialNo,:Quantity,:AddFlag,:Kind: the quantity of an
// MRP suggestion line that a document took (AddFlag 0) or gave back
// (AddFlag 1), kept in the line's OrderQty with its FinishFlag, and the run's
// finish flag of that kind (every suggestion line of it taken). Kind:
//   0 purchase suggestion (SCMrpBuy, CGFinishFlag) taken by a purchase order
//   1 outsourcing suggestion (SCMrpWW, WWFinishFlag) taken by an outsourcing order
//   2 production suggestion (SCMrpManufacture, SCFinishFlag) taken by a master plan
// An empty or unknown line changes nothing; another kind is an error.

namespace mrp {

void registerModule();

} // namespace mrp
