#pragma once
// The check of the stock book against the documents: from the audited lines
// of every declared stock kind (framework/posting/StockKinds.h: the opening
// stock, receipts, issues, transfers, kits, stocktakes, red copies with their
// negated lines) it recomputes each store row's (CKCurrStore) and each lot
// row's (CKCurrStoreDetail) Quantity; each audited line's CKPrice and
// CKAmount and each document's total as the one valuation gives them
// (framework/posting/StockValue.h: the rule its kind declares, a line at
// the cost of its moment at the cost the recalculation's replay met it
// at, posting::replayedCosts; a line the replay did not meet by its amount
// alone); each goods' cost price as the replay leaves it, where the
// documents explain all of its book stock and give it some; and each lot row's cost price,
// its goods'. A transfer's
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
