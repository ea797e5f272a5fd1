/*
 * Sets up the shared partner list for clients: the constructor passes one nested description of
 * table, fields, captions and report items to TfrmPartnerInfo, and the behaviour comes from that
 * base.
 */
#include "masterdata/partners/ClientInfo.h"

namespace partners {

// The editor class is given as text, so renaming the class is not caught by the compiler. The
// designated initializers must keep the members' declaration order.
TfrmClientInfo::TfrmClientInfo(QWidget* parent)
    : TfrmPartnerInfo(
          {
              .list = {.formName = "frmClientInfo", .caption = "客户资料", .dataNo = "SQLClient", .mainTable = "JBClient",
                       .editorClass = "TfrmClientEdit", .typeTable = "JBClientType", .typeIdField = "TypeNo",
                       .typeCodeField = "TypeCode", .typeNameField = "TypeName", .typeTreeCaption = "客户类别",
                       .clientFilter = forms::ClientFilter::OnEachQuery,
                       // 销售订单汇总表 … 客户催款统计
                       .reportItems = {"N97", "N98", "N100", "N101", "-", "N119", "N120", "-", "N184", "N185", "N211",
                                       "-", "N208", "N209", "N252"}},
              .codeField = QStringLiteral("ClientCode"),
              .nameField = QStringLiteral("ClientName"),
              .codeCaption = QStringLiteral("客户编号："),
              .nameCaption = QStringLiteral("客户名称："),
              .typeTreeName = QStringLiteral("suitreeClientType"),
          },
          parent)
{
}

} // namespace partners
