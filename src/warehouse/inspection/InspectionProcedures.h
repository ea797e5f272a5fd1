#pragma once
// The inspection procedures.
//
// UpZJCheck :SerialNo,:OrderNo,:Quantity,:TableName,:DeTableName: a loss
// document writes Quantity off (negative: takes it back) on the inspection
// line (OrderNo, SerialNo) of DeTableName; the inspection's LoseFlag (in
// TableName) is set once no line has unqualified quantity left to write off.
// UpZJCheckOrder :TableName,:OrderNo,:DeTableName: called at an inspection's
// audit before its lines are written back; it records on every line of the
// inspection the goods' cost price (JBGoods.CostPrice) at the audit, the
// price at which a loss document later writes the unqualified goods off.
// The names must be one of the five inspections (ZJJHCheck, ZJXSCheck,
// ZJSCCheck, ZJCKCheck, ZJWWCheck) with its own line table; anything else is
// an error naming it.
//
// UpZJJHOrderFinish, UpZJSCOrderFinish, UpZJWWOrderFinish
// :OrderNo,:SerialNo,:Quantity,:HGQty: an inspection's audit (positive) or
// un-audit (negative) adds the inspected quantity to HasChQty and the passed
// quantity to HGQty (ZJHGQty on production order lines) of the purchase,
// production or outsourcing order line, and sets the order's ChFinishFlag
// when every line to be inspected (全检 or 抽检) has been inspected in full.
// An empty or unknown line changes nothing.

namespace inspection {

// Adds the procedures to the procedure registry (once).
void registerProcedures();

} // namespace inspection
