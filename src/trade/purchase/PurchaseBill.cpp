/*
 * Holds the steps purchase windows share for choosing a source document: the test whether one may
 * be picked, and the preparation of the picker button.
 */
#include "trade/purchase/PurchaseBill.h"

#include "common/Messages.h"
#include "framework/documents/RootOrderBill.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QPushButton>

namespace purchase {

bool mayChooseSource(framework::TfrmRootOrderBill& form)
{
    // A saved document is browsed, whatever mode it was added in.
    if (form.EditMode != framework::NewMode || !form.document->isEnabled(framework::DocumentAction::Save)) {
        common::ShowError(QStringLiteral("单据不是新增单据，不能选单号"));
        return false;
    }
    return true;
}

QPushButton* sourceButton(framework::TfrmRootOrderBill& form, const QString& field, const QString& toolTip)
{
    for (ui::DBEdit* edit : form.headerInputs)
        if (edit->objectName() == QStringLiteral("dbHeader") + field)
            edit->setReadOnly(true);
    // The setup must have given the field a picker, as the button is used directly. It is renamed
    // after the lookup, so a second call for the same field would no longer find it.
    auto* button = form.findChild<QPushButton*>(QStringLiteral("btHeader") + field);
    button->setObjectName(QStringLiteral("bt"));
    button->setToolTip(toolTip);
    return button;
}

} // namespace purchase
