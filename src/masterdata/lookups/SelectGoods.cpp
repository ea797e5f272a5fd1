/*
 * Joins the frmSelectGoods picker setup to the marked-rows picker, with GoodsPicked as the message
 * sent per row.
 */
#include "masterdata/lookups/SelectGoods.h"

#include "masterdata/lookups/BasePickers.h"
#include "platform/ui/FormMessages.h"

namespace masterdata {

TfrmSelectGoods::TfrmSelectGoods(QWidget* owner)
    : TfrmSelectMarked(PickerSetupOf(QStringLiteral("frmSelectGoods")), owner, ui::GoodsPicked)
{
}

} // namespace masterdata
