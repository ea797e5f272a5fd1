#include "masterdata/employees/EmployeeInfo.h"

#include "forms/CategoryTree.h"
#include "masterdata/basefamily/MainMenuItems.h"
#include "masterdata/employees/EmployeeEdit.h"

#include <QTreeWidget>

namespace employees {

TfrmEmployeeInfo::TfrmEmployeeInfo(QWidget* parent) : TfrmRootBaseInfo(QStringLiteral("frmEmployeeInfo"), parent)
{
    setWindowTitle(QStringLiteral("员工资料"));
    DataNo = QStringLiteral("SQLEmployee");
    ListCondition = QStringLiteral("1=1");
    MainTable = QStringLiteral("JBEmployee");
    TypeTable = QStringLiteral("JBDepartMent");
    TypeIdField = QStringLiteral("DepartmentNo");
    TypeCodeField = QStringLiteral("DepartmentCode");
    TypeNameField = QStringLiteral("DepartmentName");
    TypeParentField = QStringLiteral("ParentNo");
    TypeTreeCaption = QStringLiteral("部门");
    tvType->setObjectName(QStringLiteral("suitreeDepartMent"));
    EditForm = new TfrmEmployeeEdit(this);
}

void TfrmEmployeeInfo::InitForm()
{
    TfrmRootBaseInfo::InitForm();
    // Departments are placed under their parents, not by their paths.
    QTreeWidgetItem* top = forms::topNode(tvType, TypeTreeCaption);
    qDeleteAll(top->takeChildren());
    AddTypeNodes(tvType, top, QStringLiteral("0"));
    tvType->expandAll();
}

void TfrmEmployeeInfo::FormShow()
{
    TfrmRootBaseInfo::FormShow();
    basefamily::AddReportItems(*this, {QStringLiteral("N178"), QStringLiteral("N179"), QStringLiteral("N190"),
                                       QStringLiteral("N191")});
}

void TfrmEmployeeInfo::TypeTreeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    if (node->parent() && forms::hasNodeData(node)) {
        TfrmRootBaseInfo::TypeTreeClick(node);
        return;
    }
    OpenList(forms::CategoryCondition(node));
}

} // namespace employees
