/*
 * Fills in the table, columns and captions with which the shared category tree and its editor
 * handle supplier categories.
 */
#include "masterdata/partners/SupplierType.h"

namespace partners {

TfrmSupplierTypeEdit::TfrmSupplierTypeEdit(QWidget* owner) : TfrmTypeEdit(QStringLiteral("frmSupplierTypeEdit"), owner)
{
    setWindowTitle(QStringLiteral("供应商类别编辑"));
    BindFields(QStringLiteral("SupplierTypeCode"), QStringLiteral("SupplierTypeName"));
}

TfrmSupplierType::TfrmSupplierType(QWidget* owner) : TfrmTypeBase(QStringLiteral("frmSupplierType"), owner)
{
    setWindowTitle(QStringLiteral("供应商类别"));
    TypeTable = QStringLiteral("JBSupplierType");
    TypeIdField = QStringLiteral("SupplierTypeNo");
    TypeNameField = QStringLiteral("SupplierTypeName");
    TypeTreeCaption = QStringLiteral("供应商类别");
    // The tree's editor is made here with the tree as its owner, bound to the code and name
    // columns of the same table.
    EditForm = new TfrmSupplierTypeEdit(this);
}

} // namespace partners
