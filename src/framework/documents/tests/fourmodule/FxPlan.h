#pragma once
// The template four-detail document 样板生产单: a production plan with its
// materials (goods lines, tab 1) and its processes (process lines with the
// goods they work on, tab 2), on the four-detail window's settings. Its audit
// adds the materials' quantities to its ledger FxPlanLedger, its un-audit
// takes them back; its red reversal moves nothing, as the four-detail
// window's does.

#include "framework/documents/DocumentPostings.h"
#include "framework/documents/RootOrderBill.h"

namespace fourmodule {

class FxPlanPostings : public framework::DocumentPostings {
public:
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
};

framework::BillSetup fxPlanSetup();

// TfrmFxPlan in the form registry: the document is its setup alone.
inline void registerModule()
{
    framework::registerDocument(QStringLiteral("TfrmFxPlan"), &fxPlanSetup);
}

} // namespace fourmodule
