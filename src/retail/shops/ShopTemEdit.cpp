/*
 * Edits one counter group through inputs bound to the base's data set, with its shop chosen from a
 * drop-down that stores the shop's key. The drop-down is refilled each time the form is set up,
 * and saving depends on three checks that stop at the first empty field.
 */
#include "retail/shops/ShopTemEdit.h"

#include "masterdata/lookups/RecordChoice.h"
#include "platform/ui/DataControls.h"

namespace shops {

TfrmShopTemEdit::TfrmShopTemEdit(QWidget* owner) : TfrmRetailEdit(QStringLiteral("frmShopTemEdit"), owner)
{
    setWindowTitle(QStringLiteral("柜组资料编辑"));
    edtShopTemCode = addEdit(QStringLiteral("柜组代码"), QStringLiteral("ShopTemCode"), "edtShopTemCode");
    edtShopTemName = addEdit(QStringLiteral("柜组名称"), QStringLiteral("ShopTemName"), "edtShopTemName");
    cbxShop = new masterdata::RecordChoice(QStringLiteral("Select ShopNo,ShopNAme From QTShop"));
    cbxShop->setObjectName(QStringLiteral("cbxShop"));
    cbxShop->setDataField(dtsBaseInfo, QStringLiteral("ShopNo"));
    addInput(QStringLiteral("所属零售店"), cbxShop);
}

void TfrmShopTemEdit::InitForm()
{
    // The base sets up the form first; the drop-down is then filled and, when viewing, locked.
    TfrmRetailEdit::InitForm();
    cbxShop->reload();
    cbxShop->setEnabled(EditMode != ViewMode);
}

bool TfrmShopTemEdit::CheckInputs()
{
    // The order of the checks follows the inputs from top to bottom, so the focus lands on the
    // first one still empty. Unlike the shop's code, this one has no length limit here.
    if (fieldText(QStringLiteral("ShopTemCode")).isEmpty())
        return Refuse(QStringLiteral("柜组代码不能为空"), edtShopTemCode);
    if (fieldText(QStringLiteral("ShopTemName")).isEmpty())
        return Refuse(QStringLiteral("柜组名称不能为空"), edtShopTemName);
    if (fieldText(QStringLiteral("ShopNo")).isEmpty())
        return Refuse(QStringLiteral("所属店不能为空"), cbxShop);
    return true;
}

} // namespace shops
