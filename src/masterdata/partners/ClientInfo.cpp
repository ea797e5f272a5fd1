#include "masterdata/partners/ClientInfo.h"

#include "masterdata/partners/ClientEdit.h"

namespace partners {

TfrmClientInfo::TfrmClientInfo(QWidget* parent)
    : TfrmPartnerInfo({
                          .formName = QStringLiteral("frmClientInfo"),
                          .title = QStringLiteral("客户资料"),
                          .dataNo = QStringLiteral("SQLClient"),
                          .mainTable = QStringLiteral("JBClient"),
                          .codeField = QStringLiteral("ClientCode"),
                          .nameField = QStringLiteral("ClientName"),
                          .codeCaption = QStringLiteral("客户编号："),
                          .nameCaption = QStringLiteral("客户名称："),
                          .typeTable = QStringLiteral("JBClientType"),
                          .typeIdField = QStringLiteral("TypeNo"),
                          .typeCodeField = QStringLiteral("TypeCode"),
                          .typeNameField = QStringLiteral("TypeName"),
                          .typeTreeCaption = QStringLiteral("客户类别"),
                          .typeTreeName = QStringLiteral("suitreeClientType"),
                          // 销售订单汇总表 … 客户催款统计
                          .reportItems = QStringLiteral("N97 N98 N100 N101 - N119 N120 - N184 N185 N211 - N208 N209 N252"),
                      },
                      parent)
{
    EditForm = new TfrmClientEdit(this);
}

} // namespace partners
