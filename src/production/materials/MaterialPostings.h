#pragma once
// What the stock documents of production and outsourcing move: the material
// issue, the material return and the stock-in of finished goods, of a
// production order (this module) and of an outsourcing order (its module
// gives the settings). One postings part for the six, driven by a schedule
// each. What an unaudited document reserves is its schedule's rule,
// registered with the postings' reservations (framework/posting/Reservations.h):
// the expected movement of its lines in its store, but for the lines taken
// from an order (its material row for an issue, its line for a stock-in),
// which that order reserves while audited, for what it still lacks. The save
// and the delete post the document's reservation; the audit, the un-audit
// and the red reversal post the change their steps make to the document's
// and its orders' reservations. The audit is a table of steps (the stock,
// the progress of the orders the lines came from, a receipt's settlement);
// the un-audit runs them taken back, the red reversal runs them again over
// the negated copy. Each action checks the cap of the lines taken from an
// order again, inside its transaction under the write lock, and that no
// order row is left issued below nothing (a return beyond what was issued,
// an issue taken back after its material came back).
//
//   MaterialSchedule issue{.mainTable = "SCTakeMaterial", .detailTable = "SCTakeMaterialDetail",
//                          .reservations = {WillTakeQty, WillOutQty}, ...,
//                          .audit = {manufacture(Issue), stock(Issue), taken(Issue)}};

#include "framework/documents/DocumentPostings.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace materials {

// The stored document as the steps post it.
struct StoredStockDocument : posting::Posted {
    const struct MaterialSchedule* schedule = nullptr;
    posting::Lines lines;        // its goods lines
    posting::Source source;      // a settled receipt's supplier, Amount and settlement account
    bool collate = false;        // a settled receipt's 结款
};

struct MaterialStep {
    enum class Kind {
        Stock,           // the stock, as the document's stock table declares it
                         // (framework/posting/DeclaredStock.h)
        Manufacture,     // the issued quantity of the source's manufacture-order line or material row
        MaterialTaken,   // the issued quantity of the source's material row (the schedule's takenProcedure)
        OrderReceived,   // InStoreQty of the source's order line (P_UpdateSCOrderFinishi, the schedule's receivedFlag)
        Custom,          // `custom`, a step of the owning module (a receipt's settlement)
    };
    Kind kind = Kind::Stock;
    // Manufacture and MaterialTaken: Issue for material going out to
    // production (the progress rises), Receipt for material coming back.
    int inOutFlag = posting::Issue;
    posting::Step<StoredStockDocument> custom = {};
};

// The most a line taken from an order may move: what its order row still
// allows, unless the account option allows more.
struct QuantityCap {
    QString table;           // the order's rows
    bool byAutoOrderNo = false;   // keyed by AutoOrderNo, else by (RelatedOrderNo, OrderSerialNo)
    QString done;            // the column of what the row has moved already (TakeQty, InStoreQty)
    const bool* allowedOver = nullptr;   // the account option that lifts the cap
    QString message;         // "…最大可领用数为[" before the figure
    // How the audit moves `done`: 1 raises it (an issue, a receipt), -1
    // lowers it (a return). The cap holds for whichever action raises it:
    // the audit, or the un-audit and red reversal of a return.
    int auditSign = 1;
    // What may never be taken below nothing, whatever the account allows:
    // what an action that lowers `done` (a return's audit) may take at most,
    // "…最大可退料数为[" before the figure; empty: not held.
    QString floorMessage;
    bool applies() const { return !table.isEmpty() && !(allowedOver && *allowedOver); }
    QString text(double maximum) const;
};

// The return of what a schedule's documents issue: an audited one that
// brought material of a row back holds the issue that row came out by, whose
// un-audit or red reversal would leave the row issued below nothing.
struct ReturnedBy {
    QString mainTable;     // the return's tables: mainTable, mainTable + "Detail"
    QString caption;       // the return as the refusal names it (退料单)
    bool holds() const { return !mainTable.isEmpty(); }
};

struct MaterialSchedule {
    QString moduleNo;      // frmXxx: the window's module
    QString mainTable;
    QString detailTable;
    // The order the linked lines came from, whose store their reservation is in.
    QString orderTable = QStringLiteral("SCOrder");
    // The procedure booking a material row's issued quantity (:OrderNo,:SerialNo,:Quantity).
    QString takenProcedure = QStringLiteral("UpdateSCOrder");
    // SCFlag of P_UpdateSCOrderFinishi for the received quantity.
    int receivedFlag = 0;
    // A settled receipt: the master's supplier column and CollateType are read.
    bool settled = false;
    QuantityCap cap;
    ReturnedBy returnedBy;
    std::vector<MaterialStep> audit;
    // Why the stored document may not be un-audited (empty: it may).
    std::function<QString(db::Connection&, const QString& orderNo)> unauditRefusal = {};
};

// What the line's order row still allows (its quantity less what it moved);
// 0 when there is none.
double remainingOnOrder(db::Connection& connection, const QuantityCap& cap, const QString& autoOrderNo,
                        const QString& orderNo, int serialNo);

class MaterialPostings : public framework::DocumentPostings {
public:
    explicit MaterialPostings(MaterialSchedule schedule) : schedule_(std::move(schedule)) {}
    const MaterialSchedule& schedule() const { return schedule_; }

    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    QString unauditRefusal(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

private:
    void reserve(db::Connection& connection, const QString& orderNo, int inOutFlag);
    void run(db::Connection& connection, const QString& orderNo, posting::Action action, const QString& reversedNo = {});

    MaterialSchedule schedule_;
};

} // namespace materials
