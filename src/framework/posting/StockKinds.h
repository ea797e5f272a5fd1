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

#include <QHash>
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

// What the cost recalculation's replay of the audited lines, in the order
// their stock moved, gives: the cost each line worth the cost of its moment
// (Value "moment") moved at, by posting::momentKey (its line table, or the
// document where the header is the line; number; line, 0 for a header), and
// the cost price of each goods with a priced line after its last line.
struct ReplayedCosts {
    QHash<QString, double> lines;
    std::vector<std::pair<QString, double>> goods;
};
// Registered by the module keeping the recalculation (production/costadjust);
// the first registration stands.
using CostReplay = std::function<ReplayedCosts(db::Connection&)>;
void registerCostReplay(CostReplay replay);
// The registered replay's costs, changing nothing; none registered: nullopt.
std::optional<ReplayedCosts> replayedCosts(db::Connection& connection);

// Whether the lines of the line table are worth their own price: every way
// its rows move a line, its declared value is "price" (the purchase
// stock-in's lines, received and returned; StockValue.h). The window's line
// arithmetic gives such a line the value it will move: CKPrice = Price and
// CKAmount its amount without tax. False for a table no row declares.
bool linesWorthTheirPrice(const QString& lineTable);

} // namespace posting
