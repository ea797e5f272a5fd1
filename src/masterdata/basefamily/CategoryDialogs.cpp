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

const std::vector<CategorySpec> specs = {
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

const std::vector<CategorySpec>& CategorySpecs()
{
    return specs;
}

const CategorySpec& CategorySpecOf(const QString& dialogName)
{
    for (const CategorySpec& spec : specs)
        if (dialogName == QLatin1String(spec.dialogName))
            return spec;
    throw std::invalid_argument("no category dialog " + dialogName.toStdString());
}

TfrmCategoryNodeEdit::TfrmCategoryNodeEdit(const CategorySpec& spec, QWidget* owner)
    : TfrmTypeEdit(utf8(spec.editorName), owner)
{
    setWindowTitle(utf8(spec.editorCaption));
    BindFields(utf8(spec.codeField), utf8(spec.nameField));
    if (!spec.editsMemo)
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

TfrmCategoryDialog::TfrmCategoryDialog(const CategorySpec& spec, QWidget* owner)
    : TfrmTypeBase(utf8(spec.dialogName), owner), Spec(spec)
{
    setWindowTitle(utf8(spec.dialogCaption));
    TypeTable = utf8(spec.table);
    TypeIdField = utf8(spec.idField);
    TypeNameField = utf8(spec.nameField);
    TypeTreeCaption = utf8(spec.rootCaption);
    EditForm = new TfrmCategoryNodeEdit(spec, this);
}

TfrmSupplierType::TfrmSupplierType(QWidget* owner)
    : TfrmCategoryDialog(CategorySpecOf(QStringLiteral("frmSupplierType")), owner) {}
TfrmClientTpye::TfrmClientTpye(QWidget* owner)
    : TfrmCategoryDialog(CategorySpecOf(QStringLiteral("frmClientTpye")), owner) {}
TfrmDepartMent::TfrmDepartMent(QWidget* owner)
    : TfrmCategoryDialog(CategorySpecOf(QStringLiteral("frmDepartMent")), owner) {}
TfrmAccountObj::TfrmAccountObj(QWidget* owner)
    : TfrmCategoryDialog(CategorySpecOf(QStringLiteral("frmAccountObj")), owner) {}
TfrmExpenseType::TfrmExpenseType(QWidget* owner)
    : TfrmCategoryDialog(CategorySpecOf(QStringLiteral("frmExpenseType")), owner) {}

void TfrmDepartMent::keyPressEvent(QKeyEvent* event)
{
    TfrmCategoryDialog::keyPressEvent(event);
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        ToggleDevelopmentMenu();
        event->accept();
    }
}

} // namespace basefamily
