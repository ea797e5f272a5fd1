#pragma once
// What the purchase order and the purchase return move: the settled-order
// postings of the purchase side (posting::SettlementPostings). The order
// also reports the planning suggestions it took lines from (OrderBill,
// SerialBill) at audit and un-audit, through the progress hook planning
// registers (posting::Progress::PlanSuggestion; without one nothing is reported),
// records the last purchase price of goods it received at once, and is not
// un-audited when a guard registered for it refuses
// (framework/posting/UnauditGuards.h: the inspection's).

#include "framework/posting/SettlementPostings.h"

namespace purchase {

class SettledOrderPostings : public posting::SettlementPostings {
public:
    // true: the purchase return (JHReOrder), else the purchase order (JHOrder).
    explicit SettledOrderPostings(bool isReturn);

protected:
    void orderAudited(db::Connection& connection, const QString& orderNo, bool audited) override;
    void orderGoodsMoved(db::Connection& connection, const posting::Source& source, const posting::Lines& lines) override;
    QString orderUnauditRefusal(db::Connection& connection, const QString& orderNo) override;
};

// Registers the purchase side's payment, its expense as a document payments
// settle, the orders and returns that write advances, and the lines a
// purchase return gives back.
void registerPostings();

} // namespace purchase
