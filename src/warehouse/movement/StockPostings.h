#pragma once
// What the warehouse's own documents move: one postings part for all of
// them, driven by a table of steps per action. A step moves one stock column
// (Quantity or a reservation) of either the document's lines or the product
// of its header, in one direction, in the store named by a master column,
// optionally after the moving cost price. What an unaudited document
// reserves is its kind's reservation rule: the save posts it, the delete
// gives it back, the audit releases it and the un-audit makes it again
// (framework/posting's Reservations.h). The un-audit and the red reversal
// are derived from the audit's steps (framework/posting's PostingSteps.h):
// the un-audit turns each round, the reversal repeats them over the red
// copy.
//
//   StockSchedule transfer{.mainTable = "CKMove", .detailTable = "CKMoveDetail",
//                          .route = LineRoute::NamedStore,
//                          .actions = reservedThenDeclared(reservations)};
//
// Every step reads the stored rows on the connection it is given, inside
// the frame's transaction; a stock refusal raises posting::StockRefusal and
// the frame rolls back.

#include "framework/documents/DocumentPostings.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"

#include <QString>
#include <optional>
#include <vector>

namespace movement {

// Whose stock a step moves.
enum class StockGoods {
    Lines,     // every line of the document
    Product,   // the goods of the header (assembly, dismantling), with its quantity, cost price and lot
};

struct StockStep {
    StockGoods goods = StockGoods::Lines;
    QString column = posting::Quantity;     // the CKCurrStore column
    int inOutFlag = posting::Receipt;
    QString storeField = QStringLiteral("StoreNo");   // the master column naming the store
    // The moving cost price first: lines at their price (CKPrice where the
    // schedule says so), the product at the header's CKPrice.
    bool updateCost = false;
};
using StockSteps = std::vector<StockStep>;

// What the document reserves while unaudited, and the steps of the audit;
// the un-audit and the red reversal are the audit's, derived.
struct StockActions {
    StockSteps reserve;
    StockSteps audit;
    bool declared = false;   // the audit moves what the stock table declares (reservedThenDeclared)
};

// The actions of a document that reserves while unaudited and moves the
// stock at the audit: the reservations, given as receipts, are its kind's
// rule (registerReservations), held from the save to the audit and again
// from the un-audit; the audit moves the stock (so the red reversal moves
// the stock alone and the un-audit moves it back).
StockActions reservedThenMoved(const StockSteps& reserve, const StockSteps& move);

// The same, the audit moving what the document's stock table declares
// (framework/posting/StockTable.h): each kind of line, the lines or the
// header's product, in its store column and direction, a receipt at a
// declared price moving the cost price first. Read when the audit runs,
// once every module has registered its table; a document none declares
// refuses its audit.
StockActions reservedThenDeclared(const StockSteps& reserve);

// How the lines reach their store.
enum class LineRoute {
    // The store in StoreNo of the master (a line step's storeField); nothing
    // moves without one. The refusal reads "…！该商品当前库存为…".
    HeaderStore,
    // The store in the named master column, posted even when it is empty;
    // the lot row follows only when the store's answer is not 1, and the
    // refusal reads "…！，该商品当前库存为…" (the transfer).
    NamedStore,
};

struct StockSchedule {
    QString moduleNo;      // frmXxx: the window's module, as the cost rule reads it
    QString mainTable;
    QString detailTable;
    LineRoute route = LineRoute::HeaderStore;
    bool costAtStockValue = false;   // line cost updates at CKPrice (the opening stock)
    StockActions actions;            // the document's, or its receipts' (InOutFlag 0)
    // A document with a direction (InOutFlag of the master): its issues' steps.
    std::optional<StockActions> issueActions;
};

// The reservation rules of the schedule's document kind (framework/posting's
// Reservations.h), one per reservation step: a line step reserves every
// line with goods, by lot, in the store of its master column, a product
// step the header's goods; an issue's steps hold for the masters of
// InOutFlag 1, the others for the rest.
void registerReservations(const StockSchedule& schedule);

class StockPostings : public framework::DocumentPostings {
public:
    explicit StockPostings(StockSchedule schedule) : schedule_(std::move(schedule)) {}
    const StockSchedule& schedule() const { return schedule_; }

    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

private:
    enum class Which { Save, Delete, Audit, Reverse, Unaudit };
    void run(db::Connection& connection, const QString& orderNo, Which which);

    StockSchedule schedule_;
};

} // namespace movement
