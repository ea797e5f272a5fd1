#pragma once
// P_InOutCurrStock: books a movement on one column of a goods' stock row
// (CKCurrStore) in a store.
//   @GoodsNo, @StoreNo      the stock row, created when missing
//   @Quantity               the amount moved (negative for a red line)
//   @NegInFlag              1: report a column that goes below zero
//   @InOutFlag              0 adds, 1 subtracts
//   @QTYFieldName           Quantity (default), WillInQty, WillOutQty,
//                           WillTakeQty, MoveInQty or MoveOutQty
//   @ReturnMsg  (out)       1 when @NegInFlag is 1 and the movement took the
//                           column below zero, else 0
//   @ReturnQty  (out)       the column's value before the movement
// The movement is always booked; a caller that may not let the book
// quantity go negative raises and rolls back its transaction. Any other
// column name is an error.
//
// P_InOutCurrStockDetail: the same on the lot row (CKCurrStoreDetail), with
// @LotNo ('无' when empty), @InDate (1999-01-01 when empty) and "@ValiDay "
// after @QTYFieldName; the lot row is keyed by goods, store, lot and in-date,
// its ValiDay is written when the row is made. The goods' lot rows then hold
// its cost price (keepLotCostPrice), which the stocktake values them at.

#include "framework/posting/Posting.h"

#include <QDate>
#include <QDateTime>
#include <optional>
#include <utility>

namespace stock {

void registerInOutCurrStock();

// The start of a lot's in-date, as the lot rows key it. Making a local
// date-time asks the C library for the time zone each time; the postings of
// a document book many lines of few dates, so the last one is kept.
QDateTime lotInDate(const QDate& date);

// The stock book's moveStock (see posting::StockBook): a document's lines
// moved at once, ending as P_UpdateCostPrice, P_InOutCurrStock and
// P_InOutCurrStockDetail called for each line in turn would leave them. Rows
// are found as the server compares their keys (case and trailing spaces
// aside); a line's lot and in-date as the procedure takes them. From
// SetBasedLines lines, of goods no two lines share, the rows are read and
// written by a few statements over a table of the lines; on the embedded
// server, where the lines are the stored rows as they stand (move.stored)
// and name no lot, from StoredSetBasedLines.
constexpr qsizetype SetBasedLines = 500;
// From this many lines where the lines are stored rows of no lot.
constexpr qsizetype StoredSetBasedLines = 8;
bool moveStock(db::Connection& connection, const posting::Lines& lines, const posting::StockMove& move,
               std::optional<posting::StockShortage>& shortage);
// The stock book's moveStoredStock: the stored lines of a large move taken
// into that table straight from their rows.
bool moveStoredStock(db::Connection& connection, const posting::StockMove& move,
                     std::optional<posting::StockShortage>& shortage);

} // namespace stock
