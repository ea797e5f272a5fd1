#include "masterdata/partners/SupplierInfo.h"

#include "masterdata/partners/SupplierEdit.h"

#include <QTreeWidget>

namespace partners {

TfrmSupplierInfo::TfrmSupplierInfo(QWidget* parent)
    : TfrmPartnerInfo(QStringLiteral("frmSupplierInfo"), QStringLiteral("SupplierCode"), QStringLiteral("SupplierName"),
                      QStringLiteral("供应商编号："), QStringLiteral("供应商名称："), parent)
{
    setWindowTitle(QStringLiteral("供应商资料"));
    DataNo = QStringLiteral("SQLSupplier");
    ListCondition = QStringLiteral("1=1");
    MainTable = QStringLiteral("JBSupplier");
    TypeTable = QStringLiteral("JBSupplierType");
    TypeIdField = QStringLiteral("SupplierTypeNo");
    TypeCodeField = QStringLiteral("SupplierTypeCode");
    TypeNameField = QStringLiteral("SupplierTypeName");
    TypeParentField = QStringLiteral("ParentNo");
    TypeTreeCaption = QStringLiteral("供应商类别");
    tvType->setObjectName(QStringLiteral("treSupplierType"));
    EditForm = new TfrmSupplierEdit(this);
}

} // namespace partners
