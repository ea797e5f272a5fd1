#include "masterdata/partners/SupplierInfo.h"

#include "masterdata/partners/SupplierEdit.h"

namespace partners {

TfrmSupplierInfo::TfrmSupplierInfo(QWidget* parent)
    : TfrmPartnerInfo({
                          .formName = QStringLiteral("frmSupplierInfo"),
                          .title = QStringLiteral("供应商资料"),
                          .dataNo = QStringLiteral("SQLSupplier"),
                          .mainTable = QStringLiteral("JBSupplier"),
                          .codeField = QStringLiteral("SupplierCode"),
                          .nameField = QStringLiteral("SupplierName"),
                          .codeCaption = QStringLiteral("供应商编号："),
                          .nameCaption = QStringLiteral("供应商名称："),
                          .typeTable = QStringLiteral("JBSupplierType"),
                          .typeIdField = QStringLiteral("SupplierTypeNo"),
                          .typeCodeField = QStringLiteral("SupplierTypeCode"),
                          .typeNameField = QStringLiteral("SupplierTypeName"),
                          .typeTreeCaption = QStringLiteral("供应商类别"),
                          .typeTreeName = QStringLiteral("treSupplierType"),
                          // 采购订单汇总表 … 供应商欠款统计
                          .reportItems = QStringLiteral("N90 N91 N93 N94 - N116 N117 - N172 N173 - N206 N207 N253"),
                      },
                      parent)
{
    EditForm = new TfrmSupplierEdit(this);
}

} // namespace partners
