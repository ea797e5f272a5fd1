#pragma once
// What the outsourcing stock documents move: the material issue 委外领料
// (WWTakeMaterial), the material return 委外退料 (WWReturnMaterial) and the
// receipt of outsourced goods 委外入库单 (WWInStoreOrder). Their settings for
// the production stock documents' postings part (materials/MaterialPostings.h):
// each a table of the audit's steps from which the un-audit is derived; none
// has a red reversal.
//
// The save reserves in the document's store: the issue WillTakeQty and
// WillOutQty of its typed lines (a line of the order's material list was
// reserved by the order's audit), the return WillInQty of every line, the
// receipt WillInQty of its typed lines; the delete gives it back. The audit
// moves the stock, releases the reservations (a line taken from an order in
// the order's store, and only when the order holds one; a typed line in the
// document's store) and books the order's progress: the issue and the return
// TakeQty of the material rows (P_UpdateWWOrder), the receipt InStoreQty of
// the order lines (P_UpdateSCOrderFinishi, SCFlag 1). The receipt's audit
// pays it at once when 结款 is ticked (CollateType 1: a generated, audited
// payment with one line settling it) and raises the supplier's payable
// otherwise. A return's audit of material whose order line has had a
// receipt takes the value it brings back out of the latest such receipt and
// out of the product's stock value; its un-audit puts it back.

#include "production/materials/MaterialPostings.h"

#include <QString>

namespace outsourcing {

enum class WWStockKind { Issue, Return, Receipt };

// The settings of each kind for the production stock documents' postings.
materials::MaterialSchedule wwStockSchedule(WWStockKind kind);

class WWStockPostings : public materials::MaterialPostings {
public:
    explicit WWStockPostings(WWStockKind kind) : MaterialPostings(wwStockSchedule(kind)), kind_(kind) {}
    WWStockKind kind() const { return kind_; }

private:
    WWStockKind kind_;
};

// Registers the receipt's value rule, "outsourcing receipt" in the stock
// table (posting::registerValueRule): its processing and the material
// issued for it less returned, at the material's own values, less what came
// back after it; the audit, the cost recalculation and the stock check value
// its lines by it.
void registerReceiptValue();

// The tables and window module of each kind.
QString mainTableOf(WWStockKind kind);
QString detailTableOf(WWStockKind kind);
QString moduleOf(WWStockKind kind);

} // namespace outsourcing
