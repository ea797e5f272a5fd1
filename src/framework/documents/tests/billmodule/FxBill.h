#pragma once
// The template goods document 样板进货单: a purchase document on the
// line-editing base, with a supplier, a store and a salesman picked in its
// header, the settlement options in its footer, and lines typed by goods,
// unit, quantity, price, discount and tax.

#include "framework/documents/RootOrderBill.h"

namespace billmodule {

framework::BillSetup fxBillSetup();

class TfrmFxBill : public framework::TfrmRootOrderBill {
public:
    explicit TfrmFxBill(framework::BillSetup setup = fxBillSetup()) : TfrmRootOrderBill(std::move(setup)) {}
};

} // namespace billmodule
