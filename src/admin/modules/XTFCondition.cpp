/*
 * Edits the fields offered by a module's advanced filter and lists them under the module groups.
 * The module box is a plain line edit, not bound to the record, so InitForm fills it from the
 * record and setModule writes both together. The button resolves the typed text to a ModuleNo, by
 * exact match first and through the picker otherwise. Saving is refused until the four bound
 * inputs are filled and the field name reads as a single expression.
 */
#include "admin/modules/XTFCondition.h"

#include "admin/modules/ModuleGroup.h"
#include "admin/modules/ModuleInfo.h"
#include "common/FilterWhere.h"
#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/db/ReadingExpression.h"
#include "platform/ui/DataControls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace modules {

namespace {

// The ModuleNo of the module whose column has this value; empty when none.
QString moduleBy(db::Connection& connection, const QString& column, const QString& value)
{
    db::DataSet query(&connection);
    query.setLockType(db::LockType::ReadOnly);
    // The column name is put into the text because a parameter cannot stand for a column; callers
    // pass only ModuleNo or the picker's KeyField. The value itself is bound, so quotes in typed
    // text stay part of the value.
    query.setCommandText(QStringLiteral("Select* From XTModule  Where  1=1  and %1=:Value").arg(column));
    query.parameters().set(QStringLiteral("Value"), value);
    query.open();
    return query.isEmpty() ? QString() : query.fieldByName(QStringLiteral("ModuleNo")).asString();
}

} // namespace

TfrmXTFConditionEdit::TfrmXTFConditionEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmXTFConditionEdit"), owner)
{
    setWindowTitle(QStringLiteral("高级查询编辑"));
    auto* moduleRow = new QWidget(this);
    auto* moduleLayout = new QHBoxLayout(moduleRow);
    moduleLayout->setContentsMargins(0, 0, 0, 0);
    edtModule = new QLineEdit(moduleRow);
    edtModule->setObjectName(QStringLiteral("edtModule"));
    btnModule = new QPushButton(QStringLiteral("......."), moduleRow);
    btnModule->setObjectName(QStringLiteral("btnModule"));
    btnModule->setAutoDefault(false);
    moduleLayout->addWidget(edtModule, 1);
    moduleLayout->addWidget(btnModule);
    addInput(QStringLiteral("模块组"), moduleRow);
    edtFieldsName = addEdit(QStringLiteral("字段名"), QStringLiteral("FieldsName"), "edtFieldsName");
    edtCFieldName = addEdit(QStringLiteral("字段中文名"), QStringLiteral("CFieldName"), "edtCFieldName");
    edtDataType = addEdit(QStringLiteral("数据类型"), QStringLiteral("DataType"), "edtDataType");
    edtTypeValue = addEdit(QStringLiteral("数据类型值"), QStringLiteral("TypeValue"), "edtTypeValue");
    FirstInput = edtModule;
    connect(btnModule, &QPushButton::clicked, this, &TfrmXTFConditionEdit::btnModuleClick);
}

void TfrmXTFConditionEdit::InitForm()
{
    TfrmRootSet::InitForm();
    edtModule->setText(fieldText(QStringLiteral("ModuleNo")));
    // The box is not data-bound, so view mode has to be applied to it by hand.
    edtModule->setReadOnly(EditMode == ViewMode);
}

void TfrmXTFConditionEdit::setModule(const QString& moduleNo)
{
    // The record is put into editing before its field is changed. An empty number clears the
    // field, and the box always ends up showing what the record holds.
    ui::beginEditing(*dtsBaseInfo);
    if (moduleNo.isEmpty())
        dtsBaseInfo->fieldByName(QStringLiteral("ModuleNo")).clear();
    else
        dtsBaseInfo->fieldByName(QStringLiteral("ModuleNo")).setAsString(moduleNo);
    edtModule->setText(moduleNo);
}

void TfrmXTFConditionEdit::btnModuleClick()
{
    if (EditMode == ViewMode)
        return;
    const QString typed = edtModule->text();
    // An exact ModuleNo skips the picker. With "frmUserInfo" typed and present the number is taken
    // at once; "frmUser" without an exact match opens the picker with that text.
    QString moduleNo = moduleBy(connection(), QStringLiteral("ModuleNo"), typed);
    if (moduleNo.isEmpty()) {
        TfrmSelectModuleInfo picker(this);
        picker.CodeText = typed;
        picker.NameText = typed;
        picker.ExtraWhere = QStringLiteral(" 1=1 ");
        picker.ShowModal();
        // The picker returns a ModuleId while the record stores a ModuleNo, so the key is looked
        // up once more. If the picker is closed without a choice, moduleNo stays empty and
        // setModule clears the module.
        if (picker.Selected && !picker.SelectedKey.isEmpty())
            moduleNo = moduleBy(connection(), picker.KeyField, picker.SelectedKey);
    }
    setModule(moduleNo);
}

bool TfrmXTFConditionEdit::CheckInputs()
{
    const std::pair<const char*, ui::DBEdit*> required[] = {
        {"字段名称不能为空", edtFieldsName}, {"字段中文名不能为空", edtCFieldName},
        {"数据类型不能为空", edtDataType}, {"数据类型值不能为空", edtTypeValue}};
    // Stops at the first empty input, so one message is shown at a time and the focus lands on the
    // input it speaks of. The order of the table is the order of the messages.
    for (const auto& [message, input] : required)
        if (fieldText(input->dataField()).isEmpty()) {
            common::ShowInfo(QString::fromUtf8(message));
            input->setFocus();
            return false;
        }
    // The name is pasted into the lists' conditions: one expression that reads.
    const QString name = fieldText(edtFieldsName->dataField()).trimmed();
    // Checked after the empty inputs, so the caption quoted in the refusal is already filled in.
    if (!db::isOneReadingExpression(name)) {
        common::ShowInfo(common::FieldNameRefusal(fieldText(edtCFieldName->dataField()).trimmed(), name));
        edtFieldsName->setFocus();
        return false;
    }
    return true;
}

void TfrmXTFConditionEdit::AfterNewRecord()
{
    // A new record does not reset this unbound box, which would otherwise go on showing the
    // previous record's module.
    edtModule->clear();
    edtModule->setFocus();
}

TfrmXTFConditionInfo::TfrmXTFConditionInfo(QWidget* parent) : TfrmRootBaseInfo(QStringLiteral("frmXTFConditionInfo"), parent)
{
    setWindowTitle(QStringLiteral("高级查询"));
    DataNo = QStringLiteral("SQLXTFCondition");
    ListCondition = QStringLiteral("1=1");
    MainTable = QStringLiteral("XTFCondition");
    KeyField = QStringLiteral("FilterID");
    useModuleGroupTree(*this);
    EditForm = new TfrmXTFConditionEdit(this);
}

} // namespace modules
