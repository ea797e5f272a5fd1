/*
 * Sets up the shared category node editor for goods categories, binding its code and name fields.
 */
#include "masterdata/goods/GoodsTypEdit.h"

namespace goods {

TfrmGoodsTypEdit::TfrmGoodsTypEdit(QWidget* owner) : TfrmTypeEdit(QStringLiteral("frmGoodsTypEdit"), owner)
{
    setWindowTitle(QStringLiteral("商品类别编辑"));
    BindFields(QStringLiteral("GoodsTypeCode"), QStringLiteral("GoodsTypeName"));
}

} // namespace goods
