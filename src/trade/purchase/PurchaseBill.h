#pragma once
// What the purchase windows share around their headers and their fills
// from a source document.

#include <QString>

namespace framework { class TfrmRootOrderBill; }

class QPushButton;

namespace purchase {

// A source may be chosen only on a new document not saved yet; else the
// refusal is shown and false returned.
bool mayChooseSource(framework::TfrmRootOrderBill& form);
// The picker button the setup put beside the header input of the field
// (picker name "SourceDocument"), renamed bt, its input read-only: the
// source document is chosen, not typed.
QPushButton* sourceButton(framework::TfrmRootOrderBill& form, const QString& field, const QString& toolTip);

} // namespace purchase
