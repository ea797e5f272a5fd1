/*
 * Sets up the shared category tree dialog for JBGoodsType, whose rows name their parent in
 * ParentNo, with TfrmGoodsTypEdit as the editor of its nodes.
 */
#include "masterdata/goods/GoodsType.h"

#include "masterdata/goods/GoodsTypEdit.h"

namespace goods {

TfrmGoodsType::TfrmGoodsType(QWidget* owner) : TfrmTypeBase(QStringLiteral("frmGoodsType"), owner)
{
    setWindowTitle(QStringLiteral("商品类别"));
    TypeTable = QStringLiteral("JBGoodsType");
    TypeParentField = QStringLiteral("ParentNo");
    TypeIdField = QStringLiteral("GoodsTypeNo");
    TypeNameField = QStringLiteral("GoodsTypeName");
    TypeTreeCaption = QStringLiteral("商品类别");
    EditForm = new TfrmGoodsTypEdit(this);
}

} // namespace goods
