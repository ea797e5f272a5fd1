/*
 * Sets up the department tree window and its edit dialog by naming their table, columns and
 * captions to the shared type classes.
 */
#include "masterdata/lookups/DepartMent.h"

namespace masterdata {

TfrmDepartMentEdit::TfrmDepartMentEdit(QWidget* owner) : TfrmTypeEdit(QStringLiteral("frmDepartMentEdit"), owner)
{
    setWindowTitle(QStringLiteral("部门编辑"));
    // The code column is bound here alone; the tree window below names just the id and name
    // columns.
    BindFields(QStringLiteral("DepartmentCode"), QStringLiteral("DepartmentName"));
}

TfrmDepartMent::TfrmDepartMent(QWidget* owner) : TfrmTypeBase(QStringLiteral("frmDepartMent"), owner)
{
    setWindowTitle(QStringLiteral("部门资料"));
    TypeTable = QStringLiteral("JBDepartMent");
    TypeIdField = QStringLiteral("DepartmentNo");
    TypeNameField = QStringLiteral("DepartmentName");
    TypeTreeCaption = QStringLiteral("部门");
    EditForm = new TfrmDepartMentEdit(this);
}

} // namespace masterdata
