#include "masterdata/basefamily/RecordEditors.h"

#include "common/Messages.h"
#include "common/RecordKeys.h"
#include "masterdata/basefamily/Transaction.h"
#include "masterdata/lookups/Lookups.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

namespace basefamily {

namespace {

using In = EditorInput;

const std::vector<RecordEditorSetup> setups = {
    {"frmClientLevelEdit", "客户等级编辑", "LevelCode", 0,
     {{In::Edit, "级别编号", "LevelCode", "edtCode"},
      {In::Edit, "级别名称", "LevelName", "edtName"},
      {In::Edit, "备注", "Memo", "edtMemo"}},
     {{"edtCode", "级别编号不能为空", false}, {"edtName", "级别名称不能为空", false}},
     {}, false, false, false},
    {"frmStoreEdit", "仓库资料编辑", "StoreCode", 3,
     {{In::Edit, "仓库编号", "StoreCode", "edtCode"},
      {In::Edit, "仓库名称", "StoreName", "edtName"},
      {In::Edit, "位置", "Place", "edtPlace"},
      {In::Edit, "面积", "LAndHeight", "edtLAndHeight"},
      {In::Linked, "仓管员", "EmployeeNo", "edtEmployee", "EmployeeName", masterdata::LookupEmployee},
      {In::Check, "MRP可用", "MrpFlag", "chkMrp"},
      {In::Check, "停用", "StopFlag", "chkStop"},
      {In::Edit, "备注", "Memo", "edtMemo"}},
     {{"edtCode", "仓库编号不能为空", true}, {"edtName", "仓库名称不能为空", true}},
     {{"MrpFlag", "1"}}, true, false, false},
    {"frmBrandEdit", "品牌资料编辑", "BrandCode", 0,
     {{In::Edit, "品牌编号", "BrandCode", "edtCode"},
      {In::Edit, "品牌名称", "BrandName", "edtName"},
      {In::Edit, "产地", "ProduceArea", "edtProduceArea"},
      {In::Edit, "厂家", "ProducerName", "edtProducerName"},
      {In::Edit, "法人", "LegName", "edtLegName"},
      {In::Edit, "Email", "Email", "edtEmail"},
      {In::Edit, "电话", "Telephone", "edtTelephone"},
      {In::Edit, "传真", "Fax", "edtFax"},
      {In::Edit, "网址", "Url", "edtUrl"},
      {In::Check, "停用", "StopFlag", "chkStop"},
      {In::Edit, "备注", "Memo", "edtMemo"}},
     {{"edtCode", "品牌编号不能为空", true}, {"edtName", "品牌名称不能为空", true}},
     {}, false, false, false},
    {"frmWCenterEdit", "工作中心编辑", "WCenterCode", 5,
     {{In::Edit, "编号", "WCenterCode", "edtCode"},
      {In::Edit, "名称", "WCenterName", "edtName"},
      {In::Edit, "人员数", "WorkerNum", "edtWorkerNum"},
      {In::Edit, "设备数", "MachineNum", "edtMachineNum"},
      {In::Edit, "设备能力", "WPowver", "edtWPowver"},
      {In::Check, "停用", "StopFlag", "chkStop"},
      {In::Edit, "备注", "Memo", "edtMemo"}},
     {{"edtCode", "编号不能为空", true}, {"edtName", "名称不能为空", true}},
     {}, false, true, false},
    {"frmProcessEdit", "工序编辑", "ProcessCode", 4,
     {{In::Edit, "工序编号", "ProcessCode", "edtCode"},
      {In::Edit, "工序名称", "ProcessName", "edtName"},
      {In::Edit, "小时人工", "LabourRate", "edtLabourRate"},
      {In::Edit, "标准准备时间", "ReadyTime", "edtReadyTime"},
      {In::Edit, "标准作业时间", "WorkTime", "edtWorkTime"},
      {In::Edit, "标准搬运时间", "MoveTime", "edtMoveTime"},
      {In::Linked, "工作中心", "WCenterNo", "edtWCenter", "WCenterName", masterdata::LookupWorkCenter},
      {In::Linked, "默认执行员工", "EmployeeNo", "edtEmployee", "EmployeeName", masterdata::LookupEmployee,
       "CountermanFlag=1"},
      {In::Check, "停用", "StopFlag", "chkStop"},
      {In::Edit, "备注", "Memo", "edtMemo"}},
     {{"edtName", "工序名称不能为空", true},
      {"edtCode", "工序编号不能为空", true},
      {"edtWCenter", "工作中心不能为空", true},
      {"edtEmployee", "默认执行员工不能为空", true}},
     {}, true, false, true},
    {"frmBalanceTypeEdit", "结算方式编辑", "", 0, {}, {}, {}, false, false, false},
};

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

const std::vector<RecordEditorSetup>& RecordEditorSetups()
{
    return setups;
}

const RecordEditorSetup& RecordEditorSetupOf(const QString& formName)
{
    for (const RecordEditorSetup& setup : setups)
        if (formName == QLatin1String(setup.formName))
            return setup;
    throw std::invalid_argument("no record editor " + formName.toStdString());
}

TfrmBaseRecordEdit::TfrmBaseRecordEdit(const RecordEditorSetup& setup, QWidget* owner)
    : TfrmRootSet(utf8(setup.formName), owner), Setup(setup)
{
    setWindowTitle(utf8(setup.caption));
    for (const EditorInput& in : setup.inputs) {
        switch (in.kind) {
        case EditorInput::Edit:
            addEdit(utf8(in.caption), utf8(in.field), in.objectName);
            break;
        case EditorInput::Check:
            addCheck(utf8(in.caption), utf8(in.field), in.objectName);
            break;
        case EditorInput::Linked: {
            auto* row = new QWidget;
            auto* name = new QLineEdit(row);
            name->setObjectName(utf8(in.objectName));
            name->setReadOnly(true);
            auto* button = new QPushButton(QStringLiteral("......."), row);
            button->setObjectName(QStringLiteral("btn") + utf8(in.objectName).mid(3));
            button->setAutoDefault(false);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->addWidget(name, 1);
            line->addWidget(button);
            addInput(utf8(in.caption), row);
            connect(button, &QPushButton::clicked, this, [this, &in] { PickLinked(in); });
            break;
        }
        }
    }
    resize(380, 120 + 34 * static_cast<int>(setup.inputs.size()));
}

QLineEdit* TfrmBaseRecordEdit::input(const QString& objectName) const
{
    return pnlBody->findChild<QLineEdit*>(objectName);
}

void TfrmBaseRecordEdit::SetLinked(const QString& keyField, const QString& key, const QString& name)
{
    for (const EditorInput& in : Setup.inputs) {
        if (in.kind != EditorInput::Linked || keyField != QLatin1String(in.field))
            continue;
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(keyField).setAsString(key);
        input(utf8(in.objectName))->setText(name);
    }
}

void TfrmBaseRecordEdit::PickLinked(const EditorInput& linked)
{
    if (EditMode == ViewMode || !linked.lookup)
        return;
    db::DataSet chosen;
    linked.lookup(utf8(linked.nameColumn), QString(), utf8(linked.extraWhere), chosen);
    if (!chosen.isOpen() || chosen.isEmpty())
        return;
    SetLinked(utf8(linked.field), chosen.fieldByName(utf8(linked.field)).asString(),
              chosen.fieldByName(utf8(linked.nameColumn)).asString().trimmed());
}

void TfrmBaseRecordEdit::InitForm()
{
    TfrmRootSet::InitForm();
    for (const EditorInput& in : Setup.inputs)
        if (in.kind == EditorInput::Linked)
            input(utf8(in.objectName))->setText(fieldText(utf8(in.nameColumn)));
    if (EditMode == AddMode && !Setup.newRecordValues.empty()) {
        ui::beginEditing(*dtsBaseInfo);
        for (const auto& [column, value] : Setup.newRecordValues)
            dtsBaseInfo->fieldByName(utf8(column)).setAsString(utf8(value));
    }
}

bool TfrmBaseRecordEdit::CheckInputs()
{
    if (Setup.codeWidth > 0 && fieldText(utf8(Setup.codeField)).trimmed().isEmpty()) {
        const QString code = common::NextNumericCode(RecordTable, utf8(Setup.codeField), Setup.codeWidth);
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(utf8(Setup.codeField)).setAsString(code);
    }
    for (const EditorCheck& check : Setup.checks) {
        QLineEdit* box = input(utf8(check.objectName));
        if (!box->text().trimmed().isEmpty())
            continue;
        common::ShowInfo(utf8(check.message));
        if (check.movesFocus)
            box->setFocus();
        return false;
    }
    return true;
}

void TfrmBaseRecordEdit::FillDefaults()
{
    if (!Setup.stopFlagDefault)
        return;
    ui::beginEditing(*dtsBaseInfo);
    db::Field stop = dtsBaseInfo->fieldByName(QStringLiteral("StopFlag"));
    if (stop.isNull())
        stop.setAsString(QStringLiteral("0"));
}

void TfrmBaseRecordEdit::AfterNewRecord()
{
    for (const EditorInput& in : Setup.inputs)
        if (in.kind == EditorInput::Linked)
            input(utf8(in.objectName))->clear();
    if (Setup.emptyCodeOnContinue && dtsBaseInfo->state() == db::DataSetState::Insert)
        dtsBaseInfo->fieldByName(utf8(Setup.codeField)).clear();
}

void TfrmBaseRecordEdit::SaveRecord()
{
    if (!Setup.transactional) {
        TfrmRootSet::SaveRecord();
        return;
    }
    RunInTransaction([this] { TfrmRootSet::SaveRecord(); });
}

TfrmClientLevelEdit::TfrmClientLevelEdit(QWidget* owner)
    : TfrmBaseRecordEdit(RecordEditorSetupOf(QStringLiteral("frmClientLevelEdit")), owner) {}
TfrmStoreEdit::TfrmStoreEdit(QWidget* owner)
    : TfrmBaseRecordEdit(RecordEditorSetupOf(QStringLiteral("frmStoreEdit")), owner) {}
TfrmBrandEdit::TfrmBrandEdit(QWidget* owner)
    : TfrmBaseRecordEdit(RecordEditorSetupOf(QStringLiteral("frmBrandEdit")), owner) {}
TfrmWCenterEdit::TfrmWCenterEdit(QWidget* owner)
    : TfrmBaseRecordEdit(RecordEditorSetupOf(QStringLiteral("frmWCenterEdit")), owner) {}
TfrmProcessEdit::TfrmProcessEdit(QWidget* owner)
    : TfrmBaseRecordEdit(RecordEditorSetupOf(QStringLiteral("frmProcessEdit")), owner) {}
TfrmBalanceTypeEdit::TfrmBalanceTypeEdit(QWidget* owner)
    : TfrmBaseRecordEdit(RecordEditorSetupOf(QStringLiteral("frmBalanceTypeEdit")), owner) {}

} // namespace basefamily
