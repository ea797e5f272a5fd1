#pragma once
// P_UpdateManuFinishi :OrderNo,:SerialNo,:Quantity,:AddFlag: the quantity a
// material issue (AddFlag 0) or its un-audit or a return (AddFlag 1) moves on
// the issued quantity (TakeQuantity) of a manufacture order line, and the
// order's FinishFlag (every line issued). A number that is not a
// manufacture order's changes nothing.

namespace manufacture {

void registerModule();

} // namespace manufacture
