/*
 * Lists employees beside a department tree, with the base form doing most of the work from the
 * table, field and editor names passed to it. InitForm rebuilds the tree by parent, and
 * TypeTreeClick separates departments from the top node.
 */
#include "masterdata/employees/EmployeeInfo.h"

#include "forms/CategoryTree.h"

#include <QTreeWidget>

namespace employees {

TfrmEmployeeInfo::TfrmEmployeeInfo(QWidget* parent)
    : TfrmRootBaseInfo(
          {.formName = "frmEmployeeInfo", .caption = "员工资料", .dataNo = "SQLEmployee", .mainTable = "JBEmployee",
           .editorClass = "TfrmEmployeeEdit", .typeTable = "JBDepartMent", .typeIdField = "DepartmentNo",
           .typeCodeField = "DepartmentCode", .typeNameField = "DepartmentName", .typeTreeCaption = "部门",
           // 业务员采购汇总表, 业务员采购明细表, 业务员销售汇总表, 业务员销售明细表
           .reportItems = {"N178", "N179", "N190", "N191"}},
          parent)
{
    tvType->setObjectName(QStringLiteral("suitreeDepartMent"));
}

void TfrmEmployeeInfo::InitForm()
{
    TfrmRootBaseInfo::InitForm();
    // Departments are placed under their parents, not by their paths.
    QTreeWidgetItem* top = forms::topNode(tvType, TypeTreeCaption);
    // takeChildren only detaches the nodes, so they must be deleted here.
    qDeleteAll(top->takeChildren());
    AddTypeNodes(tvType, top, QStringLiteral("0"));
    tvType->expandAll();
}

void TfrmEmployeeInfo::TypeTreeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // The top node bypasses the base handler and just opens the list.
    if (node->parent() && forms::hasNodeData(node)) {
        TfrmRootBaseInfo::TypeTreeClick(node);
        return;
    }
    OpenList(forms::CategoryCondition(node));
}

} // namespace employees
