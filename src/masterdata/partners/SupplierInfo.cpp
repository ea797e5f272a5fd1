/*
 * Describes the supplier list as data for TfrmPartnerInfo, which does all the work.
 */
#include "masterdata/partners/SupplierInfo.h"

namespace partners {

// The editor is named by its class name as text, so it must match the class registered in
// registerModule. Report items the main window lacks are left out, but their "-" separators stay;
// the order here is the menu's order.
TfrmSupplierInfo::TfrmSupplierInfo(QWidget* parent)
    : TfrmPartnerInfo(
          {
              .list = {.formName = "frmSupplierInfo", .caption = "供应商资料", .dataNo = "SQLSupplier",
                       .mainTable = "JBSupplier", .editorClass = "TfrmSupplierEdit", .typeTable = "JBSupplierType",
                       .typeIdField = "SupplierTypeNo", .typeCodeField = "SupplierTypeCode",
                       .typeNameField = "SupplierTypeName", .typeTreeCaption = "供应商类别",
                       // 采购订单汇总表 … 供应商欠款统计
                       .reportItems = {"N90", "N91", "N93", "N94", "-", "N116", "N117", "-", "N172", "N173", "-", "N206",
                                       "N207", "N253"}},
              .codeField = QStringLiteral("SupplierCode"),
              .nameField = QStringLiteral("SupplierName"),
              .codeCaption = QStringLiteral("供应商编号："),
              .nameCaption = QStringLiteral("供应商名称："),
              .typeTreeName = QStringLiteral("treSupplierType"),
          },
          parent)
{
}

} // namespace partners
