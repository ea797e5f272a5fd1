#pragma once
// P_MaterialCostAdj (no parameters): recalculates the cost price of every
// goods not made in-house (JBGoods.IsSelfWork 0) from its audited stock
// documents, then values every stock line with it.
//
// The stock lines of audited documents are those every stock document's
// module declares (posting::stockLines(), the modules' stock tables), a
// transfer left out as it changes no goods' total; a reversed document and
// its red copy both count, each where its stock moved. They are replayed
// per goods in the order their stock moved: by the moment each document's
// stock moved (StockMoved, the server's time and a sequence number); a
// document without one (audited before it was kept) stands at the start of
// its audit's day (CheckDate, else its date), those of one day receipts
// before issues; then by date, number and line; over the stock of all
// stores, with the moving average P_UpdateCostPrice keeps
// (posting::movedCostPrice: a receipt into a stock of nothing or less, or
// one after which the stock is not positive, takes its own price), the
// price rounded to its four places after each step as it is stored. A line
// moves the cost at the price its declaration names (a purchase stock-in's
// Price, its return to the supplier going out at it; the CKPrice of a
// production receipt, the opening stock; the amount of what is worth its
// document's lines or a rule of its own: an assembled product, an
// outsourcing receipt, whose rule also tells the value material returned
// after it takes out of the product's stock at the return's moment), else
// at the cost the goods stands at, moving the stock only.
// A goods none of whose lines has a price keeps its cost price. Then every
// lot row's cost price follows its goods' (a product's too); the till's
// sale lines and the lines of documents not audited yet that go at the
// cost of their moment take the latest cost; the steps other modules add
// (addRecalculationStep: the products an approved cost document costed)
// run; and every audited line and document total is valued by the one
// valuation (posting::valueStock, framework/posting/StockValue.h), each
// line at the cost of its moment at the cost the replay met it at (a line
// met before the goods' first priced line keeps the cost its posting wrote
// on it where its audit recorded when the stock moved, else takes the
// price that first line brings; a line of a goods without a priced line,
// the goods' own cost price, but for those posted so). Where that moves
// the value of a line that itself moves a cost, the replay runs again with
// it. Over documents nobody changed nothing moves.
// Runs inside the caller's transaction.

#include "framework/posting/StockKinds.h"

#include <QString>
#include <functional>
#include <vector>

namespace db { class Connection; }

namespace costadjust {

void registerMaterialCostAdj();

// A step of the recalculation a module that values lines of its own adds
// at its registration (the first under a name stands): it runs after the
// lines at their price are valued, before the lines at their own CKPrice
// take their amounts and the documents their totals, in the caller's
// transaction.
using RecalculationStep = std::function<void(db::Connection&)>;
void addRecalculationStep(const QString& name, RecalculationStep step);

// The recalculation itself, on the connection.
void MaterialCostAdj(db::Connection& connection);

// The replay's costs, changing nothing: the cost of its moment of every
// audited line worth it, of a goods not made in-house, and each goods' cost
// price after its last line; what the stock check compares the lines and
// the goods with (registered as posting::registerCostReplay).
posting::ReplayedCosts replayedCosts(db::Connection& connection);

} // namespace costadjust
