/*
 * Edits one shop record through inputs bound to the base's data set. The store drop-down is
 * refilled whenever the form is set up or a new record begins, so that it offers the current
 * stores. The checks read the record's fields, not the inputs, and stop at the first failure.
 */
#include "retail/shops/ShopInfoEdit.h"

#include "common/Messages.h"
#include "masterdata/lookups/RecordChoice.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

namespace shops {

TfrmShopInfoEdit::TfrmShopInfoEdit(QWidget* owner) : TfrmRetailEdit(QStringLiteral("frmShopInfoEdit"), owner)
{
    setWindowTitle(QStringLiteral("零售店资料编辑"));
    edtShopCode = addEdit(QStringLiteral("店代码"), QStringLiteral("ShopCode"), "edtShopCode");
    edtShopName = addEdit(QStringLiteral("店名称"), QStringLiteral("ShopNAme"), "edtShopName");
    // The key column comes first and the name second: the list shows StoreName while the record
    // receives StoreNo.
    cbxStore = new masterdata::RecordChoice(QStringLiteral("Select StoreNo,StoreName From JBStore"));
    cbxStore->setObjectName(QStringLiteral("cbxStore"));
    cbxStore->setDataField(dtsBaseInfo, QStringLiteral("StoreNo"));
    addInput(QStringLiteral("店仓库"), withAddButton(cbxStore, btStoreName, "btStoreName", {"TfrmStoreEdit", "JBStore", "StoreNo", "SQLStore"}));
    edtMemo = addEdit(QStringLiteral("备  注"), QStringLiteral("Memo"), "edtMemo");
    chkIsRegist = addCheck(QStringLiteral("已使用"), QStringLiteral("IsRegist"), "chkIsRegist");
}

void TfrmShopInfoEdit::InitForm()
{
    TfrmRootSet::InitForm();
    cbxStore->reload();
    // Viewing locks the drop-down here; its add button needs no such line because AddLinked
    // returns at once in view mode.
    cbxStore->setEnabled(EditMode != ViewMode);
}

void TfrmShopInfoEdit::AfterNewRecord()
{
    cbxStore->reload();
}

bool TfrmShopInfoEdit::CheckInputs()
{
    const QString code = fieldText(QStringLiteral("ShopCode"));
    if (code.isEmpty())
        return Refuse(QStringLiteral("店代码不能为空"), edtShopCode);
    // Eight characters pass and nine are refused. The empty code was dealt with above, so the
    // lengths accepted are 1 to 8.
    if (code.size() > 8)
        return Refuse(QStringLiteral("店代码长度不能大于8"), edtShopCode);
    if (fieldText(QStringLiteral("ShopNAme")).isEmpty())
        return Refuse(QStringLiteral("店名称不能为空"), edtShopName);
    if (fieldText(QStringLiteral("StoreNo")).isEmpty())
        return Refuse(QStringLiteral("店仓库不能为空"), cbxStore);
    return true;
}

} // namespace shops
