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
    // 采购订单汇总表 … 供应商欠款统计
    ReportItems = QStringLiteral("N90 N91 N93 N94 - N116 N117 - N172 N173 - N206 N207 N253").split(QLatin1Char(' '));
    EditForm = new TfrmSupplierEdit(this);
}

} // namespace partners
