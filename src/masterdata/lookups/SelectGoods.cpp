#include "masterdata/lookups/SelectGoods.h"

#include "masterdata/goods/GoodsEdit.h"
#include "masterdata/lookups/BasePickers.h"
#include "platform/ui/FormMessages.h"

namespace masterdata {

TfrmSelectGoods::TfrmSelectGoods(QWidget* owner)
    : TfrmSelectMarked(QStringLiteral("frmSelectGoods"), owner, ui::GoodsPicked)
{
    ApplyPickerSettings(*this, GoodsPickerSettings);
    EditForm = new goods::TfrmGoodsEdit(this);
}

} // namespace masterdata
