#pragma once
// The cost recalculation's registration: P_MaterialCostAdj and the dialog
// TfrmAdjCostPrice.

namespace costadjust {

void registerModule();

} // namespace costadjust
