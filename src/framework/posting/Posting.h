#pragma once
// What an audit, un-audit or red reversal moves: stock and lot stock, the
// goods' cost price, the progress of the order lines a document came from,
// balances of suppliers, clients and settlement accounts, and the last
// purchase price. A document's postings part reads its stored lines into a
// line set and names these in its table of steps (PostingSteps.h). Nothing
// here opens or ends a transaction: every statement joins the caller's,
// which rolls back on an exception.
//
//   posting::Lines lines = posting::readLines(connection, "CKJHCheckDetail", orderNo);
//   posting::updateOrderFinish(connection, lines, 0, 0, posting::SourceLine);
//
// The stock movements below (postStockMovement and its kin) are what the
// declared stock step (DeclaredStock.h: postDeclaredStock,
// postLinesAsDeclared) calls with the store, direction and prices a
// document's stock table declares; a document's postings call that step,
// never these, so that what moves is what the stock reports, the cost
// recalculation and MRP read.

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace db { class Connection; }

namespace posting {

// One line of a document as the postings read it.
struct Line {
    QString goodsNo;
    QString goodsName;                    // for messages
    double quantity = 0;
    std::optional<double> price;          // Price; none when the lines have no such column
    double ckPrice = 0;                   // stock value per unit
    QString lotNo;                        // empty: the default lot
    QDate inDate;                         // null: the default in-date
    int valiDay = 0;
    QString orderNo;                      // the line's own key
    int serialNo = 0;
    QString relatedOrderNo;               // the source line (RelatedOrderNo, OrderSerialNo)
    int orderSerialNo = 0;
    QString relateOrderNo;                // a return line's order line (RelateOrderNo, OrderSerialNo)
    QString autoOrderNo;                  // a production line key
    // What generated stock lines copy.
    double origPrice = 0;
    std::optional<double> discount;
    double goodsAmount = 0;               // BuyAmount or SaleAmount
    double taxRate = 0;
    double taxAmount = 0;
    double amount = 0;
    QString unit;
    QString mixUnit;
    double unitRate = 1;
    QString memo;
};
using Lines = std::vector<Line>;

// The stored lines of a document (OrderNo) of a line table, in SerialNo
// order, with whichever of the columns above the table has; without a Price
// column no line has a price. `where` narrows them (a condition over the
// table's columns, e.g. "GoodsNo<>''").
Lines readLines(db::Connection& connection, const QString& lineTable, const QString& orderNo,
                const QString& where = {});
// Where a document's lines are stored: the rows readLines reads for them.
struct StoredLines {
    QString table, orderNo, where;
};


// The stock columns the procedures keep.
inline const QString Quantity = QStringLiteral("Quantity");
inline const QString WillInQty = QStringLiteral("WillInQty");
inline const QString WillOutQty = QStringLiteral("WillOutQty");
inline const QString WillTakeQty = QStringLiteral("WillTakeQty");
inline const QString MoveInQty = QStringLiteral("MoveInQty");
inline const QString MoveOutQty = QStringLiteral("MoveOutQty");

enum InOut { Receipt = 0, Issue = 1 };     // InOutFlag: add to, subtract from the column
enum KeyKind { SourceLine = 1, OwnLine = 2 };

// The would-go-negative refusal of a stock movement; its text is shown as the
// frame's failure.
class StockRefusal : public std::runtime_error {
public:
    explicit StockRefusal(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }
private:
    QString text_;
};

// The text of that refusal for the goods and its stock in the store. The
// postings of a store's lines word it plainly; a transfer's, a kit
// document's product and the day-end's put "，" after the mark.
enum class RefusalWording : std::uint8_t { Plain, CommaAfterMark };
QString negativeStockText(const QString& goodsName, double stock, RefusalWording wording = RefusalWording::Plain);

// ---- the stock book: current stock by store and by lot, the moving cost price

// The moving average: the cost price after `quantity` at `price` comes in
// (receipt) or goes out, with `stock` of the goods at `cost` before it. A
// receipt of a positive quantity into a stock of nothing or less, or after
// which the stock is not positive, takes its own price. Otherwise, with
// S' = stock ± quantity and V' = stock·cost ± quantity·price, V'/S' when
// S' > 0 and V' >= 0; anything else leaves the cost price as it was (none).
// The postings and the cost recalculation's replay both follow this rule.
std::optional<double> movedCostPrice(double stock, double cost, bool receipt, double quantity, double price);

// What the lines of one posting move in the stock book.
struct StockMove {
    QString storeNo;                  // empty: only the cost price moves
    int inOutFlag = Receipt;
    QString column = Quantity;        // the stock column moved
    bool lots = true;                 // the lots' rows move with the store's
    bool refuseNegative = false;      // a line taking the book quantity below zero stops all
    std::vector<double> costPrices;   // the price each line moves the cost price at; empty: it stays
    // A second column the lines move in the same rows, after the first (a
    // reservation released as the goods go out); empty: none. It never
    // refuses.
    QString alsoColumn;
    int alsoInOutFlag = Receipt;
    // The lines' rows, when the lines are read from them as they stand: a
    // large move may take its lines from there in one statement.
    std::optional<StoredLines> stored;
};
// A refused line: its index and the stock it would take below zero.
using StockShortage = std::pair<std::size_t, double>;

// A line moved in a store of its own, among lines of many stores (a day's
// till sales in every shop): the book quantity of its store's row of the
// goods and of the goods' row of no lot there, or, for a goods kept in
// lots, of its lot rows there.
struct StoreLine {
    QString storeNo;
    QString goodsNo;
    double quantity = 0;
    int inOutFlag = Receipt;
};
// What a line of a goods kept in lots moved on one of its lot rows: the
// line (its index among the lines moved), the row's lot, in-date and shelf
// life, and the quantity (positive, the line's way). A line drawn from
// several lots has a part for each, oldest first.
struct LotPart {
    std::size_t line = 0;
    QString lotNo;
    QDate inDate;
    int valiDay = 0;
    double quantity = 0;
};

// What the module keeping the stock tables registers: its procedures' calls.
struct StockBook {
    // The goods' moving cost price after qty at price comes in (inOutFlag 0) or goes out.
    std::function<void(db::Connection&, const QString& goodsNo, int inOutFlag, double qty, double price)> updateCostPrice;
    // Moves qtyFieldName of the store's row; returns 1 when the book quantity
    // would go below zero (negInFlag 1 refuses it), returnQty the stock.
    std::function<int(db::Connection&, const QString& goodsNo, const QString& storeNo, double quantity, int negInFlag,
                      int inOutFlag, const QString& qtyFieldName, double& returnQty)>
        inOutCurrStock;
    // The same for the lot (LotNo, InDate, ValiDay).
    std::function<int(db::Connection&, const QString& goodsNo, const QString& storeNo, const QString& lotNo,
                      const QDate& inDate, int valiDay, double quantity, int negInFlag, int inOutFlag,
                      const QString& qtyFieldName, double& returnQty)>
        inOutCurrStockDetail;
    // Moves a document's lines at once, as updateCostPrice, inOutCurrStock and
    // inOutCurrStockDetail move them line by line (see StockMove), reading
    // the rows the lines touch once and writing each statement for all of
    // them. Returns false, moving nothing, where it cannot end as the lines
    // one by one would: a goods whose cost price moves on two lines (the
    // second takes the price the first stored). With move.refuseNegative
    // nothing moves when a line would take its store's or its lot's book
    // quantity below zero: shortage gets the first such line (its index in
    // lines) with that stock, the store's before the lot's.
    std::function<bool(db::Connection&, const Lines& lines, const StockMove& move,
                       std::optional<StockShortage>& shortage)>
        moveStock;
    // Moves the lines stored in move.stored as moveStock would move them once
    // read, without reading them, where they can be told apart in their rows:
    // at least a large move's lines, of goods no two lines share, of no lot,
    // in-date or shelf life, moving no cost price and no second column.
    // Returns false, moving nothing, otherwise. A refused line is named by
    // its SerialNo in shortage's first.
    std::function<bool(db::Connection&, const StockMove& move, std::optional<StockShortage>& shortage)> moveStoredStock;
    // Moves lines of many stores at once, a few statements for all of them,
    // each store's row of a goods by what its lines add up to, and its row
    // of no lot; a goods kept in lots (IsLotLotNo) has each line taken out
    // drawn from its lot rows in the store, oldest in-date first, and each
    // taken back put into the newest. The goods' lot rows then hold its cost
    // price, which does not move. With refuseNegative nothing moves when a
    // line taking stock out would take its store's book quantity below zero,
    // or take more than its lot rows there hold, the lines before it in
    // their order moved: the first such line (its index) with that stock
    // is returned. Where it moves, lotParts (none: not wanted) gets what
    // each line of a goods kept in lots moved on each lot row, in the
    // lines' order.
    std::function<std::optional<StockShortage>(db::Connection&, const std::vector<StoreLine>& lines, bool refuseNegative,
                                               std::vector<LotPart>* lotParts)>
        moveAcrossStores;
    // Every lot row of the goods takes the goods' cost price, as each posting
    // leaves them: for a cost price set outside the book (a cost document's
    // approval, a value taken out of a product's stock).
    std::function<void(db::Connection&, const QStringList& goodsNos)> keepLotCostPrices;
};
// The first registration stands: a module copied from the stock module
// keeps its own tables and procedures without taking over the book.
void registerStockBook(StockBook book);

// The registered book's calls; none registered is refused (db::Error).
void callUpdateCostPrice(db::Connection& connection, const QString& goodsNo, int inOutFlag, double qty, double price);
// Returns the procedure's answer; returnQty gets the stock (0 when none).
// NegInFlag is sent as 1 for every column but "Quantity".
int callInOutCurrStock(db::Connection& connection, const QString& goodsNo, const QString& storeNo, double quantity,
                       int negInFlag, int inOutFlag, const QString& qtyFieldName, double& returnQty);
int callInOutCurrStockDetail(db::Connection& connection, const QString& goodsNo, const QString& storeNo,
                             const QString& lotNo, const QDate& inDate, int valiDay, double quantity, int negInFlag,
                             int inOutFlag, const QString& qtyFieldName, double& returnQty);
// The book's keepLotCostPrices.
void keepLotCostPrices(db::Connection& connection, const QStringList& goodsNos);
// The book's moveAcrossStores.
std::optional<StockShortage> moveStockAcrossStores(db::Connection& connection, const std::vector<StoreLine>& lines,
                                                   bool refuseNegative, std::vector<LotPart>* lotParts = nullptr);

// ---- order progress, through the hooks of the modules that keep it

// The kinds of order whose lines' progress the postings report.
enum class Progress {
    TradeOrder,         // purchase and sales orders and returns, master plans
    ProductionOrder,    // production and outsourcing orders
    ManufactureOrder,   // the material issued for a manufacture order's lines
    PlanSuggestion,     // the planning suggestions a purchase order took its lines from
};
// Reports the lines' quantities to the order lines they name (keyKind: their
// source or their own key); addFlag 0 adds, 1 takes back; flag chooses the
// kind of order the hook keeps.
using ProgressHook = std::function<void(db::Connection&, const Lines&, int addFlag, int flag, KeyKind keyKind)>;
// Registered by the module that keeps that progress (its "register:"
// function); the first registration of a kind stands.
void registerProgressHook(Progress progress, ProgressHook hook);
bool hasProgressHook(Progress progress);
// Calls the registered hook; none registered is refused (db::Error).
void reportProgress(db::Connection& connection, Progress progress, const Lines& lines, int addFlag, int flag,
                    KeyKind keyKind);
// The hook of a progress procedure with the parameters OrderNo, SerialNo,
// Quantity, AddFlag and the flag (OrderProgress.h's registerProgressProcedure):
// one call per line, lines without a source sent too.
ProgressHook progressProcedureHook(const QString& procedure);

// The trade orders' progress: jxFlag 0 purchase order, 1 purchase return, 2
// sales order, 3 sales return, 4 master plan; addFlag 0 adds, 1 takes back.
void updateOrderFinish(db::Connection& connection, const Lines& lines, int addFlag, int jxFlag, KeyKind keyKind);
// The same for an order's own lines (OwnLine), the lines readLines read from
// `stored`, each moved by its Quantity.
void updateOrderFinish(db::Connection& connection, const StoredLines& stored, const Lines& lines, int addFlag, int jxFlag);
// The production orders': scFlag 0 production order, 1 outsourcing order.
void updateSCOrderFinish(db::Connection& connection, const Lines& lines, int addFlag, int scFlag, KeyKind keyKind);
// The manufacture orders' issued material, for every line with a source:
// issue adds, else takes back.
void updateManuFinish(db::Connection& connection, const Lines& lines, bool issue);

// ---- stock

// Which lines a document posts an expected quantity for through the
// document they came from, so that its own expected-quantity posting skips them.
enum class LinkedLines {
    None,             // every line
    FromSourceOrder,  // lines with a RelatedOrderNo (stock-ins and stock-outs of an order)
    FromProduction,   // lines with an AutoOrderNo (material issues of a production line)
};

// Where a document's lines move: its window's module name and its store,
// and the rules its kind of document follows.
struct StockPosting {
    QString moduleNo;
    QString storeNo;                      // empty: no stock moves (the cost price still does)
    bool allowNegativeStock = false;      // the account option; see withAccountOptions()
    LinkedLines linked = LinkedLines::None;
    bool costAtStockValue = false;        // the cost price moves at CKPrice (the opening stock)
    RefusalWording wording = RefusalWording::Plain;   // of its negative-stock refusal
};
// The same with the open account's option.
StockPosting withAccountOptions(QString moduleNo, QString storeNo, LinkedLines linked = LinkedLines::None);

// Every line: the cost price first (when updateCost), then, with a store, the
// store's and the lot's stock. Raises StockRefusal when the book quantity
// would go negative while the account does not allow it.
void postStockMovement(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag,
                       bool updateCost, const QString& qtyFieldName = Quantity);
// The same for the lines readLines read from `stored`, the rows as they stand.
void postStockMovement(db::Connection& connection, const StoredLines& stored, const Lines& lines,
                       const StockPosting& where, int inOutFlag, bool updateCost);
// The same, and then the lines' reservation (a second column, its own
// direction) moved in the same rows: as postStockMovement for each in turn.
void postStockMovementReleasing(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag,
                                bool updateCost, const QString& reservation, int reservationInOutFlag);
// The same without lot stock, skipping, for an expected quantity, the lines
// that where.linked says are posted through their source.
void postStockMovementSkipLinked(db::Connection& connection, const Lines& lines, const StockPosting& where,
                                 int inOutFlag, bool updateCost, const QString& qtyFieldName = Quantity);
// The book quantity moved by a count of the whole store (a stocktake's
// lines), as postStockMovement moves it.
void postCountedStock(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag);
// The same for the lines stored there.
void postCountedStock(db::Connection& connection, const StoredLines& lines, const StockPosting& where, int inOutFlag);
// postStockMovement through the book's procedures, a call of each per line:
// what the book's moveStock stands for, and its way where that declines.
void postStockMovementByLine(db::Connection& connection, const Lines& lines, const StockPosting& where, int inOutFlag,
                             bool updateCost, const QString& qtyFieldName = Quantity);

// JBGoods.LastBuyDate and LastBuyPrice from every line's price.
void updateLastBuyPrice(db::Connection& connection, const Lines& lines, const QDate& date);

// ---- balances (changed by a delta in SQL)

// kind 0 NeedPay, any other AdvanceAmount.
void updateSupplierBalance(db::Connection& connection, const QString& supplierNo, int kind, double amount, bool increase);
// kind 0 NeedRecive, any other AdvanceAmount.
void updateClientBalance(db::Connection& connection, const QString& clientNo, int kind, double amount, bool increase);
void updateAccountBalance(db::Connection& connection, const QString& accSubjectNo, bool increase, double amount);

// kind 0 the net receivable, 1 credit days, 2 credit amount, else 0.
double getClientCredit(db::Connection& connection, const QString& clientNo, int kind);

// The first line sold below its goods' cost price when that is not allowed
// (its message shown), or none.
std::optional<std::size_t> checkBelowCostSale(db::Connection& connection, const Lines& lines, bool allowed);

} // namespace posting
