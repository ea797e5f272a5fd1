#pragma once
// P_InOutCurrStock: books a movement on one column of a goods' stock row
// (CKCurrStore) in a store.
//   @GoodsNo, @StoreNo      the stock row, created when missing
//   @Quantity               the amount moved
//   @NegInFlag              1: the book quantity may not go below zero
//   @InOutFlag              0 adds, 1 subtracts
//   @QTYFieldName           Quantity (default), WillInQty, WillOutQty,
//                           WillTakeQty, MoveInQty or MoveOutQty
//   @ReturnMsg  (out)       1 when the movement was refused, else 0
//   @ReturnQty  (out)       the book quantity before the movement
// A movement of Quantity that would leave it below zero while @NegInFlag is 1
// is refused: nothing changes and @ReturnMsg is 1. Reservation columns never
// refuse. Any other column name is an error.

namespace stock {

void registerInOutCurrStock();

} // namespace stock
