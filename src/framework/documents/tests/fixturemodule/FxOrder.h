#pragma once
// The template document 样板单: its setup and its postings. Its audit adds
// each line's quantity to the goods' row of its ledger FxLedger, its
// un-audit takes it back, its red reversal posts the red copy's (negated)
// lines as an audit does.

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

} // namespace fixturemodule
