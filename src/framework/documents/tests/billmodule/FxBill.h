#pragma once
// The template goods document 样板进货单: a purchase document on the
// line-editing base, with a supplier, a store and a salesman picked in its
// header, the settlement options in its footer, and lines typed by goods,
// unit, quantity, price, discount and tax. It is its setup alone, opened
// as TfrmFxBill through the form registry (registerModule).

#include "framework/documents/RootOrderBill.h"

namespace billmodule {

framework::BillSetup fxBillSetup();

// TfrmFxBill in the form registry.
inline void registerModule()
{
    framework::registerDocument(QStringLiteral("TfrmFxBill"), &fxBillSetup);
}

} // namespace billmodule
