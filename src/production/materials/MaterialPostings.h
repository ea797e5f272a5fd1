#pragma once
// What the material issue, the material return and the production stock-in
// move: one postings part for the three, driven by a schedule each. The save
// reserves the expected movement in the document's store; the delete gives
// it back over the stored lines, in the stored master's store. The audit is
// a table of steps (the stock, the releases of what was reserved, the
// progress of the orders the lines came from); the un-audit runs them taken
// back, the red reversal runs them again over the negated copy but for the
// releases, so the order progress a reversal undoes is the audit's too.
//
// A line taken from a production order (its material row for the issue, its
// line for the stock-in) had its expected movement reserved by that order's
// audit in the order's store: its release goes there, and only when the
// order holds a store. Every other line releases in the document's store.
//
//   MaterialSchedule issue{.mainTable = "SCTakeMaterial", .detailTable = "SCTakeMaterialDetail",
//                          .reservations = {WillTakeQty, WillOutQty}, ...,
//                          .audit = {manufacture(Adds), stock(Issue), release(WillTakeQty), ...}};

#include "framework/documents/DocumentPostings.h"
#include "framework/posting/Posting.h"
#include "framework/posting/PostingSteps.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace materials {

struct MaterialStep {
    enum class Kind {
        Stock,           // Quantity in the document's store, in direction inOutFlag
        Release,         // the reservation `column` released (not repeated by the reversal)
        Manufacture,     // the issued quantity of the source's manufacture-order line or material row
        MaterialTaken,   // TakeQty of the source's material row
        OrderReceived,   // InStoreQty of the source's production-order line
    };
    Kind kind = Kind::Stock;
    QString column = posting::Quantity;
    // Stock: the direction at the audit. Manufacture and MaterialTaken:
    // Issue for material going out to production (the progress rises),
    // Receipt for material coming back.
    int inOutFlag = posting::Issue;
    bool updateCost = false;
};

struct MaterialSchedule {
    QString moduleNo;      // frmXxx: the window's module
    QString mainTable;
    QString detailTable;
    // The columns the save reserves in the document's store (as receipts).
    QStringList reservations;
    // The save skips the lines whose reservation their production order
    // made, and posts the store's row alone; None: every line, with its lot.
    posting::LinkedLines reservedThroughOrder = posting::LinkedLines::None;
    std::vector<MaterialStep> audit;
};

class MaterialPostings : public framework::DocumentPostings {
public:
    explicit MaterialPostings(MaterialSchedule schedule) : schedule_(std::move(schedule)) {}
    const MaterialSchedule& schedule() const { return schedule_; }

    void saved(db::Connection& connection, const QString& orderNo) override;
    void deleting(db::Connection& connection, const QString& orderNo) override;
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;

private:
    void reserve(db::Connection& connection, const QString& orderNo, int inOutFlag);
    void run(db::Connection& connection, const QString& orderNo, posting::Action action, const QString& reversedNo = {});

    MaterialSchedule schedule_;
};

} // namespace materials
