#pragma once
// The finders of the sales documents: 选择销售订单 (frmSelectSOrder, whose
// lines a caller may narrow with a condition of its own), 选择销售退回单
// (frmSelectReSOrder) and 选择销售出库单 (frmSelectCKXSOrder).

namespace sales {

void registerSalesFinders();

} // namespace sales
