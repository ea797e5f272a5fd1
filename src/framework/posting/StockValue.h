#pragma once
// What a stock line is worth, decided in one place: each row of a stock
// table declares its lines' value rule and the header column totalling them
// (StockTable.h, Value and Total), and this valuation, given the rule,
// gives every line its CKPrice and CKAmount and every document its total.
// The audit calls it before the stock moves (postDeclaredStock, the lines
// at the cost of their moment at the goods' cost then), the cost
// recalculation after its replay (each line at the cost the replay met it
// at) and the stock check, which compares instead of writing. So what a
// window shows after its audit, what the stock reports read, what the
// recalculation writes and what the check expects is one figure.
//
// The rules:
//   price   CKPrice = Price, CKAmount its amount without tax
//           (StockLines::amountAtPrice);
//   own     the CKPrice it holds, CKAmount = Quantity × CKPrice to the cent;
//   moment  CKPrice = the goods' cost when its stock moved, CKAmount =
//           Quantity × CKPrice to the cent (a stocktake's signed difference
//           too);
//   lines   (a header that is a line) CKAmount = the sum of its document's
//           lines' CKAmount, CKPrice = CKAmount / Quantity;
//   a rule registered by its module (registerValueRule), which gives the
//           lines' values itself: the amount to the cent, CKPrice that
//           amount / Quantity at four places;
//   none    no value (a transfer's lines).
// Lines are valued in that order, the rules that read other lines (lines,
// a module's) after the others; then every document's Total column becomes
// the sum of its lines' CKAmount. A red copy's lines mirror those of the
// document it takes back and are left as they are.

#include "framework/posting/StockTable.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace db { class Connection; }

namespace posting {

// A line's value: its key, and the CKPrice and CKAmount it holds (stored)
// or its rule gives it.
struct LineValue {
    QString orderNo;
    int serialNo = 0;   // 0: the header's goods
    double price = 0;
    double amount = 0;
};

// A figure that differs from what its rule gives it.
struct ValueDifference {
    QString table;    // the table keeping the line, or the document's header
    QString key;      // number,line or number
    QString column;   // CKPrice, CKAmount or the Total column
    double stored = 0;
    double expected = 0;
    bool movesCost = false;   // a line whose value moves its goods' cost when it comes in (movesCostByAmount)
};

// A value a later document takes out of a goods' stock at its own moment
// (material returned after the receipt it went into), for the replay.
struct ValueTakenOut {
    QString document;   // the header table of the document taking it
    QString orderNo;
    QString goodsNo;
    double amount = 0;
};

// A rule of its own for the lines of a kind, registered by the module that
// owns it. `lines` gives the values of the row's audited lines (orderNo: of
// that document alone, whose stock moves now, after every other); the
// other lines it reads are valued already. `moves` gives the replay what it
// cannot read from the lines: the amount each line brought in when its
// stock moved, where a later document changed its value since, and the
// values later documents took out of a goods' stock.
struct ValueRule {
    std::function<std::vector<LineValue>(db::Connection&, const StockLines&, const QString& orderNo)> lines;
    struct Moves {
        std::vector<LineValue> broughtIn;
        std::vector<ValueTakenOut> takenOut;
    };
    std::function<Moves(db::Connection&, const StockLines&)> moves;
};
// The first registration under a name stands.
void registerValueRule(const QString& name, ValueRule rule);
// The rule registered under the name; unknown: std::logic_error.
const ValueRule& valueRule(const QString& name);

// The key of a line's cost in MomentCosts.
QString momentKey(const QString& table, const QString& orderNo, int serialNo);

// What is valued, at which cost of their moment.
struct Valuation {
    // The document kind (its header table) and number: that document alone,
    // whose stock moves now. Both empty: every audited document of every
    // declared kind but red copies.
    QString document, orderNo;
    // The cost each line at the cost of its moment moved at, by momentKey,
    // as the recalculation's replay met it; null: the goods' cost now. A
    // line the replay did not meet keeps its CKPrice.
    const QHash<QString, double>* momentCosts = nullptr;
    // Write what differs (the audit, the recalculation), or only report it
    // (the stock check).
    bool write = true;
    // The documents not audited yet instead (of `document`; the lines by
    // their own figures and the totals), at the goods' cost now: what the
    // recalculation leaves them worth until their stock moves.
    bool open = false;
    // Tell what differed. Without it (an audit, which only needs its lines
    // valued) the lines of one document at the cost of their moment at the
    // goods' cost now are written in one statement, unread.
    bool report = true;
};

// Values the lines and totals, each rule as declared; what differed (and,
// writing, was written), as far as `report` asks.
std::vector<ValueDifference> valueStock(db::Connection& connection, const Valuation& valuation);

} // namespace posting
