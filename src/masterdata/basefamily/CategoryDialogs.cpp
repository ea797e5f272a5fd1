#include "masterdata/basefamily/CategoryDialogs.h"

#include "masterdata/basefamily/MainMenuItems.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>

namespace basefamily {

namespace {

const std::vector<CategorySetup> setups = {
    {"frmSupplierType", "供应商类别", "供应商类别", "frmSupplierTypeEdit", "供应商类别编辑", "JBSupplierType",
     "SupplierTypeNo", "SupplierTypeCode", "SupplierTypeName", false},
    {"frmClientTpye", "客户类别", "客户类别", "frmClientTypEdit", "客户类别编辑", "JBClientType", "TypeNo", "TypeCode",
     "TypeName", false},
    {"frmDepartMent", "部门资料", "部门资料", "frmDepartmentEdit", "部门编辑", "JBDepartMent", "DepartmentNo",
     "DepartmentCode", "DepartmentName", false},
    {"frmAccountObj", "会计科目", "会计科目", "frmAccountObjEdit", "会计科目编辑", "JBAccountObj", "TypeNo", "TypeCode",
     "TypeName", true},
    {"frmExpenseType", "费用/收入类别", "费用/收入类别", "frmExpenseTypeEdit", "费用项目类别编辑", "JBExpenseType",
     "TypeNo", "TypeCode", "TypeName", false},
};

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

const std::vector<CategorySetup>& CategorySetups()
{
    return setups;
}

const CategorySetup& CategorySetupOf(const QString& dialogName)
{
    for (const CategorySetup& setup : setups)
        if (dialogName == QLatin1String(setup.dialogName))
            return setup;
    throw std::invalid_argument("no category dialog " + dialogName.toStdString());
}

TfrmCategoryNodeEdit::TfrmCategoryNodeEdit(const CategorySetup& setup, QWidget* owner)
    : TfrmTypeEdit(utf8(setup.editorName), owner)
{
    setWindowTitle(utf8(setup.editorCaption));
    BindFields(utf8(setup.codeField), utf8(setup.nameField));
    if (!setup.editsMemo)
        return;
    edtMemo = new ui::DBEdit(this);
    edtMemo->setObjectName(QStringLiteral("edtMemo"));
    auto* fields = qobject_cast<QGridLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(0)->layout());
    auto* label = new QLabel(QStringLiteral("备注"), this);
    label->setBuddy(edtMemo);
    fields->addWidget(label, 2, 0);
    fields->addWidget(edtMemo, 2, 1);
}

void TfrmCategoryNodeEdit::InitForm()
{
    TfrmTypeEdit::InitForm();
    if (edtMemo)
        edtMemo->setDataField(dtsDialog, QStringLiteral("Memo"));
}

TfrmCategoryDialog::TfrmCategoryDialog(const CategorySetup& setup, QWidget* owner)
    : TfrmTypeBase(utf8(setup.dialogName), owner), Setup(setup)
{
    setWindowTitle(utf8(setup.dialogCaption));
    TypeTable = utf8(setup.table);
    TypeIdField = utf8(setup.idField);
    TypeNameField = utf8(setup.nameField);
    TypeTreeCaption = utf8(setup.rootCaption);
    EditForm = new TfrmCategoryNodeEdit(setup, this);
}

TfrmSupplierType::TfrmSupplierType(QWidget* owner)
    : TfrmCategoryDialog(CategorySetupOf(QStringLiteral("frmSupplierType")), owner) {}
TfrmClientTpye::TfrmClientTpye(QWidget* owner)
    : TfrmCategoryDialog(CategorySetupOf(QStringLiteral("frmClientTpye")), owner) {}
TfrmDepartMent::TfrmDepartMent(QWidget* owner)
    : TfrmCategoryDialog(CategorySetupOf(QStringLiteral("frmDepartMent")), owner) {}
TfrmAccountObj::TfrmAccountObj(QWidget* owner)
    : TfrmCategoryDialog(CategorySetupOf(QStringLiteral("frmAccountObj")), owner) {}
TfrmExpenseType::TfrmExpenseType(QWidget* owner)
    : TfrmCategoryDialog(CategorySetupOf(QStringLiteral("frmExpenseType")), owner) {}

void TfrmDepartMent::keyPressEvent(QKeyEvent* event)
{
    TfrmCategoryDialog::keyPressEvent(event);
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        ToggleDevelopmentMenu();
        event->accept();
    }
}

} // namespace basefamily
