/*
 * Holds the table of category dialogs and the classes that each pick one row of it by dialog name
 * for TfrmTypeBase. The classes differ in data alone, except the department dialog, which also
 * handles a key of its own.
 */
#include "masterdata/basefamily/CategoryDialogs.h"

#include "masterdata/basefamily/MainMenuItems.h"

#include <QKeyEvent>
#include <stdexcept>

namespace basefamily {

namespace {

// Filled during static initialisation, so CategorySetups and CategorySetupOf must not be called
// from another file's static initialisers. Only frmAccountObj turns editsMemo on.
const std::vector<forms::CategorySetup> categorySetups = {
    {.dialogName = "frmSupplierType", .dialogCaption = "供应商类别", .rootCaption = "供应商类别",
     .editorName = "frmSupplierTypeEdit", .editorCaption = "供应商类别编辑", .table = "JBSupplierType",
     .idField = "SupplierTypeNo", .codeField = "SupplierTypeCode", .nameField = "SupplierTypeName"},
    {.dialogName = "frmClientTpye", .dialogCaption = "客户类别", .rootCaption = "客户类别",
     .editorName = "frmClientTypEdit", .editorCaption = "客户类别编辑", .table = "JBClientType", .idField = "TypeNo",
     .codeField = "TypeCode", .nameField = "TypeName"},
    {.dialogName = "frmDepartMent", .dialogCaption = "部门资料", .rootCaption = "部门资料",
     .editorName = "frmDepartmentEdit", .editorCaption = "部门编辑", .table = "JBDepartMent",
     .idField = "DepartmentNo", .codeField = "DepartmentCode", .nameField = "DepartmentName"},
    {.dialogName = "frmAccountObj", .dialogCaption = "会计科目", .rootCaption = "会计科目",
     .editorName = "frmAccountObjEdit", .editorCaption = "会计科目编辑", .table = "JBAccountObj", .idField = "TypeNo",
     .codeField = "TypeCode", .nameField = "TypeName", .editsMemo = true},
    {.dialogName = "frmExpenseType", .dialogCaption = "费用/收入类别", .rootCaption = "费用/收入类别",
     .editorName = "frmExpenseTypeEdit", .editorCaption = "费用项目类别编辑", .table = "JBExpenseType",
     .idField = "TypeNo", .codeField = "TypeCode", .nameField = "TypeName"},
};

} // namespace

const std::vector<forms::CategorySetup>& CategorySetups()
{
    return categorySetups;
}

// The match is exact and case-sensitive, so the odd spelling "frmClientTpye" has to be the same in
// the row and in the constructor. The returned reference points into the table and stays valid
// while the program runs.
const forms::CategorySetup& CategorySetupOf(const QString& dialogName)
{
    for (const forms::CategorySetup& setup : categorySetups)
        if (dialogName == QLatin1String(setup.dialogName))
            return setup;
    throw std::invalid_argument("no category dialog " + dialogName.toStdString());
}

TfrmSupplierType::TfrmSupplierType(QWidget* owner)
    : TfrmTypeBase(CategorySetupOf(QStringLiteral("frmSupplierType")), owner) {}
TfrmClientTpye::TfrmClientTpye(QWidget* owner) : TfrmTypeBase(CategorySetupOf(QStringLiteral("frmClientTpye")), owner) {}
TfrmDepartMent::TfrmDepartMent(QWidget* owner) : TfrmTypeBase(CategorySetupOf(QStringLiteral("frmDepartMent")), owner) {}
TfrmAccountObj::TfrmAccountObj(QWidget* owner) : TfrmTypeBase(CategorySetupOf(QStringLiteral("frmAccountObj")), owner) {}
TfrmExpenseType::TfrmExpenseType(QWidget* owner)
    : TfrmTypeBase(CategorySetupOf(QStringLiteral("frmExpenseType")), owner) {}

// The base class sees every key first, F2 included, so its own key handling keeps working.
void TfrmDepartMent::keyPressEvent(QKeyEvent* event)
{
    TfrmTypeBase::keyPressEvent(event);
    // F2 counts only without modifiers; Shift+F2 gets no more than the base handling.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        ToggleDevelopmentMenu();
        // Comes after the base call to override an ignore() made there; an ignored key event would
        // go on to the parent widget.
        event->accept();
    }
}

} // namespace basefamily
