#pragma once
// The check of the stock book against the documents: from the audited lines
// of every declared stock kind (framework/posting/StockKinds.h: the opening
// stock, receipts, issues, transfers, kits, stocktakes, red copies with their
// negated lines) it recomputes each store row's (CKCurrStore) and each lot
// row's (CKCurrStoreDetail) Quantity, and each audited line's value where
// its kind's rule fixes it:
//   - a line moving the cost at its Price either way (a purchase stock-in
//     and its return): CKPrice = Price, CKAmount its amount without tax
//     (StockLines::amountAtPrice);
//   - a line bringing its own CKPrice (opening stock, products, an
//     assembled product), and what comes in at cost on a document that goes
//     either way (an other receipt, a sales return): CKAmount = Quantity ×
//     CKPrice;
//   - a line at the cost of its moment: CKPrice = that cost as the cost
//     recalculation's replay gives it (posting::replayedLineCosts: the lines
//     it met), CKAmount = Quantity × CKPrice;
// amounts to the cent (a stocktake's difference by its size). A transfer's
// lines carry no value of their own to check. Like the reservation check
// (ReservationCheck.h) it reports, it repairs nothing; maintenance calls it
// as P_CheckStock.

#include <QString>
#include <vector>

namespace db { class Connection; }

namespace stock {

struct StockDifference {
    QString table;    // CKCurrStore, CKCurrStoreDetail, or the table keeping the line
    QString key;      // goods,store[,lot,in-date] or number,line
    QString column;   // Quantity, CKPrice or CKAmount
    double stored = 0;
    double expected = 0;
};

// What the check compares: the book and the lines' values, or the book
// (store and lot quantities) alone.
enum class StockChecked { BookAndValues, Book };
// Every row of the stock book and (BookAndValues) every audited line value
// of the account that differs from what the stored documents give it.
std::vector<StockDifference> stockDifferences(db::Connection& connection,
                                              StockChecked checked = StockChecked::BookAndValues);
// The differences as lines of text ("" when none), "table|key|column:
// stored, documents expected".
QString describe(const std::vector<StockDifference>& differences);

void registerStockCheck();

} // namespace stock
