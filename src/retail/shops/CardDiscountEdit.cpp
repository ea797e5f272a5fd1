/*
 * Ties three edits to the record's DownAmount, UpAmount and Discount, and refuses the input when
 * one is empty or the rate is not positive, stopping at the first that fails.
 */
#include "retail/shops/CardDiscountEdit.h"

#include "platform/ui/DataControls.h"

namespace shops {

TfrmCardDiscountEdit::TfrmCardDiscountEdit(QWidget* owner) : TfrmRetailEdit(QStringLiteral("frmCardDiscountEdit"), owner)
{
    setWindowTitle(QStringLiteral("累计积分折扣编辑"));
    edtDownAmount = addEdit(QStringLiteral("积分下限"), QStringLiteral("DownAmount"), "edtDownAmount");
    edtUpAmount = addEdit(QStringLiteral("积分上限"), QStringLiteral("UpAmount"), "edtUpAmount");
    edtDiscount = addEdit(QStringLiteral("折扣率(%)"), QStringLiteral("Discount"), "edtDiscount");
}

bool TfrmCardDiscountEdit::CheckInputs()
{
    if (fieldText(QStringLiteral("DownAmount")).isEmpty())
        return RefuseInBox(QStringLiteral("积分下限不能为空！"), edtDownAmount);
    if (fieldText(QStringLiteral("UpAmount")).isEmpty())
        return RefuseInBox(QStringLiteral("积分上限不能为空！"), edtUpAmount);
    const QString rate = fieldText(QStringLiteral("Discount"));
    if (rate.isEmpty())
        return RefuseInBox(QStringLiteral("折扣不能为空！"), edtDiscount);
    // Text that is no number converts to 0 and is refused with 0 and negative rates; the negated
    // comparison also refuses NaN, for which > is false.
    if (!(rate.toDouble() > 0))
        return RefuseInBox(QStringLiteral("折扣率必须大于0！"), edtDiscount);
    return true;
}

} // namespace shops
