/*
 * Keeps the simple-query fields that user-defined reports offer as filters. The list window builds
 * a tree of reports whose nodes carry a ModuleId; a click narrows the list to that module and
 * remembers it, and adding a field hands it to the editor as the module to start in. The editor's
 * combo boxes are not bound to the record, so their values are loaded once the base has set up the
 * form and are written back when the inputs are checked, ahead of the transaction that saves them.
 */
#include "reports/customreports/JDQuery.h"

#include "common/FilterWhere.h"
#include "common/Messages.h"
#include "platform/db/DataSet.h"
#include "platform/db/SqlQuote.h"
#include "platform/ui/DataControls.h"

#include <QComboBox>
#include <QTreeWidget>

namespace customreports {

namespace {

// AddReportNodes stores a report's ModuleId under this role and TypeTreeClick reads it back, so
// both must keep to the same one.
constexpr int ModuleIdRole = Qt::UserRole + 1;

QComboBox* newCombo(QWidget* parent, const char* name, const QStringList& items, bool editable)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(editable);
    combo->addItems(items);
    return combo;
}

} // namespace

TfrmJDQueryEdit::TfrmJDQueryEdit(QWidget* owner) : TfrmRootSet(QStringLiteral("frmJDQueryEdit"), owner)
{
    setWindowTitle(QStringLiteral("自定义报表简单查询编辑"));
    cmbModule = newCombo(pnlBody, "cmbModule", {}, false);
    addInput(QStringLiteral("模块名"), cmbModule);
    // The names are suggestions: the combo is editable, so another column can be typed, which is
    // why CheckInputs tests the text with IsColumnName.
    cmbFileName = newCombo(pnlBody, "cmbFileName",
                           {QStringLiteral("SupplierName"), QStringLiteral("ClientName"), QStringLiteral("StoreName"),
                            QStringLiteral("AccSubjectName"), QStringLiteral("DepartMentName"), QStringLiteral("EmployeeName"),
                            QStringLiteral("GoodsName"), QStringLiteral("SupplierTypeName"), QStringLiteral("TypeName"),
                            QStringLiteral("GoodsTypeName"), QStringLiteral("ExpenseName"), QStringLiteral("SHopName"),
                            QStringLiteral("CashierName"), QStringLiteral("ProcessName"), QStringLiteral("WCenterName")},
                           true);
    addInput(QStringLiteral("查询字段"), cmbFileName);
    edtTag = addEdit(QStringLiteral("tag"), QStringLiteral("tag"), "edtTag");
    edtHelpContext = addEdit(QStringLiteral("HelpContext"), QStringLiteral("HelpContext"), "edtHelpContext");
    edtHelpkeyword = addEdit(QStringLiteral("Helpkeyword"), QStringLiteral("Helpkeyword"), "edtHelpkeyword");
    chkBtFlag = addCheck(QStringLiteral("有按钮选择"), QStringLiteral("btFlag"), "chkBtFlag");
    edtBtHelpContext = addEdit(QStringLiteral("按钮属性"), QStringLiteral("btHelpContext"), "edtBtHelpContext");
    chkDateFlag = addCheck(QStringLiteral("字段为日期"), QStringLiteral("DateFlag"), "chkDateFlag");
    cmbDtMemo = newCombo(pnlBody, "cmbDtMemo",
                         {QStringLiteral("今天"), QStringLiteral("本周"), QStringLiteral("上周"), QStringLiteral("本月"),
                          QStringLiteral("上月"), QStringLiteral("本年"), QStringLiteral("上年")},
                         false);
    addInput(QStringLiteral("时间段"), cmbDtMemo);
    chkStopFlag = addCheck(QStringLiteral("是否停用"), QStringLiteral("StopFlag"), "chkStopFlag");
    FirstInput = edtHelpkeyword;
    connect(chkBtFlag, &QCheckBox::toggled, this, [this](bool on) { edtBtHelpContext->setEnabled(on); });
    connect(chkDateFlag, &QCheckBox::toggled, this, [this](bool on) { cmbDtMemo->setEnabled(on); });
}

// The base goes first, because the lines after it read the record's fields and the state of the
// bound check boxes. The module list is rebuilt here, so reports added since the last opening
// appear in it.
void TfrmJDQueryEdit::InitForm()
{
    TfrmRootSet::InitForm();
    cmbModule->clear();
    // The blank entry at index 0 stands for no module; CheckInputs sees its empty data as a
    // missing module name.
    cmbModule->addItem(QString(), QString());
    db::DataSet modules(&connection());
    modules.setLockType(db::LockType::ReadOnly);
    modules.setCommandText(
        QStringLiteral("select distinct [Name],ModuleId from XTSqlData where DataType='自定义报表' "));
    modules.open();
    for (modules.first(); !modules.eof(); modules.next())
        cmbModule->addItem(modules.fieldByName(QStringLiteral("Name")).asString(),
                           modules.fieldByName(QStringLiteral("ModuleId")).asString());
    const QString moduleId = EditMode == AddMode ? PresetModuleId : fieldText(QStringLiteral("ModuleId"));
    // findData gives -1 for a ModuleId that no report has; qMax turns that into 0, the blank
    // entry.
    cmbModule->setCurrentIndex(qMax(0, cmbModule->findData(moduleId)));
    cmbFileName->setCurrentText(fieldText(QStringLiteral("FileName")));
    // An unknown or empty period gives index -1, no selection, and writeCombos then leaves dtMemo
    // as it is.
    cmbDtMemo->setCurrentIndex(cmbDtMemo->findText(fieldText(QStringLiteral("dtMemo"))));
    // toggled fires only when a box changes, so a record that loads with the box unchecked would
    // otherwise leave the dependent input enabled.
    edtBtHelpContext->setEnabled(chkBtFlag->isChecked());
    cmbDtMemo->setEnabled(chkDateFlag->isChecked());
    // The test of isEnabled keeps the period combo disabled for a field that is no date; view mode
    // disables all three.
    for (QWidget* input : {static_cast<QWidget*>(cmbModule), static_cast<QWidget*>(cmbFileName), static_cast<QWidget*>(cmbDtMemo)})
        input->setEnabled(input->isEnabled() && EditMode != ViewMode);
}

// Copies the three combos into the record, which the bound edits and check boxes do for
// themselves. A blank module is stored as null, not as an empty string, and the period is written
// only for a date field with a period chosen.
void TfrmJDQueryEdit::writeCombos()
{
    ui::beginEditing(*dtsBaseInfo);
    const QString moduleId = cmbModule->currentData().toString();
    if (moduleId.isEmpty())
        dtsBaseInfo->fieldByName(QStringLiteral("ModuleId")).clear();
    else
        dtsBaseInfo->fieldByName(QStringLiteral("ModuleId")).setAsString(moduleId);
    dtsBaseInfo->fieldByName(QStringLiteral("FileName")).setAsString(cmbFileName->currentText().trimmed());
    if (chkDateFlag->isChecked() && cmbDtMemo->currentIndex() >= 0)
        dtsBaseInfo->fieldByName(QStringLiteral("dtMemo")).setAsString(cmbDtMemo->currentText());
}

// Writes the combos to the record first, so a refused save leaves the record with what the user
// chose. Each refusal shows its message, puts the focus on the input concerned and returns false.
bool TfrmJDQueryEdit::CheckInputs()
{
    writeCombos();
    const QString moduleId = cmbModule->currentData().toString();
    // Only a new field raises the number, so an edit skips the count. Seven rows let the eighth
    // in; eight refuse the ninth. Date rows and stopped fields count too.
    if (EditMode == AddMode) {
        db::DataSet count(&connection());
        count.setLockType(db::LockType::ReadOnly);
        count.setCommandText(QStringLiteral("select Count(QryId) as intCount from XTJDQry where ModuleId=:ModuleId"));
        count.parameters().set(QStringLiteral("ModuleId"), moduleId);
        count.open();
        if (count.fieldByName(QStringLiteral("intCount")).asInteger() >= 8) {
            common::ShowInfo(QStringLiteral("每个模块的简单查询不能大于8项！"));
            cmbModule->setFocus();
            return false;
        }
    }
    // A date row is filtered by its period, so it leaves before the checks of column, tag and
    // HelpContext; the limit above still holds for it.
    if (chkDateFlag->isChecked())
        return true;
    const std::pair<const char*, QWidget*> required[] = {
        {"模块名不能为空！", cmbModule},
        {"查询字段不能为空！", cmbFileName},
        {"字段属性tag不能为空！", edtTag},
        {"字段属性HelpContext不能为空！", edtHelpContext},
    };
    // The values stand in the order of the required list, and the loop pairs them by index; a new
    // entry needs a place in both and a higher loop bound.
    const QString values[] = {moduleId, cmbFileName->currentText().trimmed(), edtTag->text().trimmed(),
                              edtHelpContext->text().trimmed()};
    for (int i = 0; i < 4; ++i) {
        if (values[i].isEmpty()) {
            common::ShowInfo(QString::fromUtf8(required[i].first));
            required[i].second->setFocus();
            return false;
        }
        // The field's name goes into the report's condition as it stands.
        if (required[i].second == cmbFileName && !common::IsColumnName(values[i])) {
            common::ShowInfo(QStringLiteral("查询字段“%1”不是列名，只能由字母、数字、_、. 和方括号组成！").arg(values[i]));
            cmbFileName->setFocus();
            return false;
        }
    }
    if (chkBtFlag->isChecked() && edtBtHelpContext->text().trimmed().isEmpty()) {
        common::ShowInfo(QStringLiteral("按钮属性HelpContext不能为空！"));
        edtBtHelpContext->setFocus();
        return false;
    }
    return true;
}

void TfrmJDQueryEdit::SaveRecord()
{
    // The base's whole save runs as one transaction, so an error part way leaves nothing of the
    // record behind.
    RunInTransaction([this] { TfrmRootSet::SaveRecord(); });
}

void TfrmJDQueryEdit::ShowSaveError(const std::exception&)
{
    common::ShowError(QStringLiteral("保存失败，已存在相同编号"));
}

TfrmJDQueryInfo::TfrmJDQueryInfo(QWidget* parent) : TfrmRootBaseInfo(QStringLiteral("frmJDQueryInfo"), parent)
{
    setWindowTitle(QStringLiteral("自定义报表简单查询条件"));
    DataNo = QStringLiteral("SQLJDQuery");
    ListCondition = QStringLiteral("1=1");
    MainTable = QStringLiteral("XTJDQry");
    KeyField = QStringLiteral("QryId");
    // bAddClick casts EditForm back to TfrmJDQueryEdit without a check, so it must be of this
    // type.
    EditForm = new TfrmJDQueryEdit(this);
}

void TfrmJDQueryInfo::InitForm()
{
    TfrmRootBaseInfo::InitForm();
    AddReportNodes();
    pnlLeft->setVisible(true);
}

// The top node carries no ModuleId and stands for the whole list; the reports hang under it in the
// order of DataNo. Clearing first lets the method run again without doubling the tree.
void TfrmJDQueryInfo::AddReportNodes()
{
    tvType->clear();
    auto* top = new QTreeWidgetItem(tvType, {QStringLiteral("模块名")});
    db::DataSet reports(&connection());
    reports.setLockType(db::LockType::ReadOnly);
    reports.setCommandText(QStringLiteral("Select Name,ModuleId From XTSqlData Where DataType='自定义报表' Order By DataNo"));
    reports.open();
    for (reports.first(); !reports.eof(); reports.next()) {
        auto* node = new QTreeWidgetItem(top, {reports.fieldByName(QStringLiteral("Name")).asString()});
        node->setData(0, ModuleIdRole, reports.fieldByName(QStringLiteral("ModuleId")).asString());
    }
    tvType->expandAll();
}

void TfrmJDQueryInfo::TypeTreeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Only the top node has no parent. Clearing SelectedTypeNo also makes a field added next start
    // without a module.
    if (!node->parent()) {
        SelectedTypeNo.clear();
        OpenList(QStringLiteral("1=1"));
        return;
    }
    SelectedTypeNo = node->data(0, ModuleIdRole).toString();
    SelectedTypeName = node->text(0);
    // The id is matched as a prefix: UR0001 gives the condition ModuleId like 'UR0001%'.
    OpenList(QStringLiteral(" ModuleId like ") + db::quoted(SelectedTypeNo + QLatin1Char('%')));
}

void TfrmJDQueryInfo::bAddClick()
{
    // The preset has to be in place before the base opens the editor, whose InitForm reads it in
    // add mode.
    static_cast<TfrmJDQueryEdit*>(EditForm)->PresetModuleId = SelectedTypeNo;
    TfrmRootBaseInfo::bAddClick();
}

} // namespace customreports
