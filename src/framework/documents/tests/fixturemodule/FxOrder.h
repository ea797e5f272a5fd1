#pragma once
// The template document 样板单: its setup and its postings, written as the
// table of its audit's steps (framework/posting/PostingSteps.h). Its audit
// adds each line's quantity to the goods' row of its ledger FxLedger and
// writes its follow-up, the audited receipt FxReceipt of its lines, named by
// its ReceiptNo, whose lines come into the document's store as the module's
// stock table declares a receipt's (posting::postLinesAsDeclared); its
// un-audit takes the quantities and the stock back and deletes the receipt;
// its red reversal posts the red copy's (negated) lines as an audit does and
// writes the receipt's red copy.

#include "framework/documents/DocumentPostings.h"
#include "framework/documents/DocumentSetup.h"

namespace fixturemodule {

class FxOrderPostings : public framework::DocumentPostings {
public:
    void audit(db::Connection& connection, const QString& orderNo) override;
    void unaudit(db::Connection& connection, const QString& orderNo) override;
    void reverse(db::Connection& connection, const framework::RedCopy& red) override;
};

framework::DocumentSetup fxOrderSetup();

// Registers the receipt as the generated document the audit writes
// (posting::registerGeneratedStockDocument); registerModule() calls it.
void registerFxFollowUps();

} // namespace fixturemodule
