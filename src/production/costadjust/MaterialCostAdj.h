#pragma once
// P_MaterialCostAdj (no parameters): recalculates the cost price of every
// goods not made in-house (JBGoods.IsSelfWork 0) from its audited stock
// documents, then prices their sales lines with it.
//
// The stock lines of audited documents that were not reversed (neither the
// reversed document nor its red copy counts) are those every stock
// document's module declares (posting::stockLines(), the modules' stock
// tables), a transfer left out as it changes no goods' total. They are
// replayed per goods in the order their stock moved: by the moment each
// document's stock moved (StockMoved, the server's time and a sequence
// number); a document without one (audited before it was kept) stands at
// the start of its audit's day (CheckDate, else its date), those of one day
// receipts before issues; then by date, number and line; over the stock of
// all stores, with the moving average P_UpdateCostPrice keeps
// (posting::movedCostPrice: a receipt into a stock of nothing or less, or
// one after which the stock is not positive, takes its own price), the
// price rounded to its four places after each step as it is stored. A line
// moves the cost at the price its declaration names (a purchase stock-in's
// Price, its return to the supplier going out at it; the CKPrice of an
// outsourcing or production receipt, the opening stock, an other receipt
// and an assembled product), else at the cost the goods stands at, moving
// the stock only (sales stock-outs and their returns, material issued to
// production and outsourcing and returned from it, other issues, assembly
// parts, dismantled products and their parts, losses and stocktake
// differences).
// A goods none of whose lines has a price keeps its cost price. Then every
// lot row's cost price follows its goods' (a product's too); every audited
// stock line is given the value its posting moved: a line moving the cost
// at its Price either way (a purchase stock-in and its return, typed, from
// an order or written by a settlement) CKPrice = Price and CKAmount its
// amount without tax (posting::StockLines::amountAtPrice); the steps other
// modules add (addRecalculationStep: the products an approved cost document
// costed); each line at cost the replay met (sales,
// material issued to production and outsourcing and returned from it,
// other issues, losses, kit parts, dismantled products and parts, stocktake
// differences) the cost of its
// moment in the replay (a line met before the goods' first priced line
// keeps the cost its posting wrote on it where its audit recorded when the
// stock moved, else takes the price that first line brings; a line of a
// goods without a priced line, the goods' own cost price, but for those
// posted so); a line bringing its own CKPrice (opening stock,
// products, an assembled product) keeps it, and so do an other receipt and
// a sales return the cost typed on them; CKAmount = Quantity × CKPrice
// (to the cent). The till sale lines and the sales, production issue and
// return lines the replay did not meet (unaudited or reversed) take the
// latest cost; the CKAmount of the stock-outs, other stock documents,
// losses, issues and returns, and of the audited stock-ins, opening stock
// and receipts valued at their price or their own CKPrice, is the sum of
// their lines, so the margins and product costs read from them follow.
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

// The cost of its moment of every audited, unreversed line at cost of a
// goods not made in-house, as the replay gives it, changing nothing: what
// the stock check compares each such line's value with (registered as
// posting::registerLineCostReplay).
std::vector<posting::LineCost> lineCosts(db::Connection& connection);

} // namespace costadjust
