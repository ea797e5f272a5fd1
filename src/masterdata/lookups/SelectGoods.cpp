#include "masterdata/lookups/SelectGoods.h"

#include "masterdata/lookups/BasePickers.h"
#include "platform/ui/FormMessages.h"

namespace masterdata {

TfrmSelectGoods::TfrmSelectGoods(QWidget* owner)
    : TfrmSelectMarked(QStringLiteral("frmSelectGoods"), owner, ui::GoodsPicked)
{
    ApplyPickerSettings(*this, GoodsPickerSettings);
}

} // namespace masterdata
