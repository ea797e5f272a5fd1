#pragma once
// P_UpdateManuFinishi :OrderNo,:SerialNo,:Quantity,:AddFlag: the quantity a
// material issue (AddFlag 0) or its un-audit or a return (AddFlag 1) moves on
// the issued quantity (TakeQuantity) of a manufacture order line, and the
// order's FinishFlag (every line issued); for a production order's material
// row (OrderNo, its SerialNo), the same quantity on HasTake of the order line
// the row belongs to. A number that is neither changes nothing.

namespace manufacture {

void registerModule();

} // namespace manufacture
