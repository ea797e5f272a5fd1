#pragma once
// The registry of the stock lines every stock document moves: each module
// registers the rows of its stock table (its manifest's "stock:" file,
// compiled into the program as QString <name>StockTable()) in its
// registration function, as it registers its documents and reservation
// rules:
//
//   QString stocktakeStockTable();
//   void registerModule() { posting::registerStockTable(stocktakeStockTable()); ... }
//
// The consumers that must know every kind read them here and never name a
// module's tables: the cost recalculation replays their lines, MRP nets the
// open documents' lines, and the build makes the stock in/out view of the
// same rows (framework/posting/StockTable.h).

#include "framework/posting/StockTable.h"

#include <functional>
#include <optional>
#include <vector>

namespace db { class Connection; }

namespace posting {

// Adds the rows of a stock table; the first registration of a document's
// line kind (document, lines and store) stands. A table it cannot read
// throws StockTableError.
void registerStockTable(const QString& text);

// Every registered stock line, in the order the modules registered them.
const std::vector<StockLines>& stockLines();

// The documents that move stock, each once, in the same order.
QStringList stockDocuments();

// The cost an audited stock line valued at the cost of its moment (a line
// whose declared price is "cost") moved at, as the cost recalculation's
// replay of the lines in the order their stock moved gives it.
struct LineCost {
    QString table;      // where the line is kept: its line table, or the document where the header is the line
    QString orderNo;
    int serialNo = 0;   // 0 for a header
    double costPrice = 0;
};
// Registered by the module keeping the recalculation (production/costadjust);
// the first registration stands.
using LineCostReplay = std::function<std::vector<LineCost>(db::Connection&)>;
void registerLineCostReplay(LineCostReplay replay);
// The registered replay's costs; none registered: nullopt.
std::optional<std::vector<LineCost>> replayedLineCosts(db::Connection& connection);

} // namespace posting
