#pragma once
// Requirement balances (SCMrpPlanBala) of the goods of sales orders being
// integrated into a master plan, netted as the MRP run nets, and their sums
// per period for the projected stock.
//
//   P_SrpOneGoods @GoodsNo,@OrderNo,@blnUpPlanBala,@blnUpMrpFac,@SuggestDate,@FinishDate
//   P_GetTSStoreQty :GoodsNo,:BeginDate,:EndDate,:IsZhengHe

#include "production/mrp/MrpRun.h"

#include <QString>

namespace mrp {

// Replaces the goods' fresh balance (IsZhengHe 0) from the server's today
// on: its stock; the open lines of the sales orders being integrated
// (#TempMRPGoods) and of those planned already, the orders in
// SCMrpOrder_Temp left out; the open master plans (registered by the
// module that keeps them); the other demand and receipts of the MRP sources
// switched on; and the production suggested where it falls short.
void BalanceOneGoods(db::Connection& connection, const QString& goodsNo, const Switches& sw);

// A source the balance always nets, in place of the run's source under the
// same switch (`sw`).
void registerBalanceSource(const Source& source);

void registerBalanceProcedures();

} // namespace mrp
