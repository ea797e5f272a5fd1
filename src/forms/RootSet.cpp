#include "forms/RootSet.h"

#include "common/DataModule.h"
#include "common/DataSetRows.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/RecordKeys.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/FormKeys.h"
#include "platform/ui/FormMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace forms {

namespace {

bool isEditing(const db::DataSet& dataSet)
{
    return dataSet.state() == db::DataSetState::Edit || dataSet.state() == db::DataSetState::Insert;
}

} // namespace

TfrmRootSet::TfrmRootSet(const QString& formName, QWidget* owner) : TfrmRootDialog(formName, nullptr)
{
    ui::setOwner(this, owner);

    dtsBaseInfo = new db::DataSet(nullptr, this);
    dtsBaseInfo->setObjectName(QStringLiteral("dtsBaseInfo"));
    dts = new db::DataSet(nullptr, this);
    dts->setObjectName(QStringLiteral("dts"));

    pnlBody = new QWidget(this);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    bodyLayout = new QGridLayout(pnlBody);
    bodyLayout->setHorizontalSpacing(8);
    bodyLayout->setVerticalSpacing(8);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    suichkContinue = new QCheckBox(QStringLiteral("保留当前数据继续录入"), pnlBottom);
    suichkContinue->setObjectName(QStringLiteral("suichkContinue"));
    suibtSave = new QPushButton(QStringLiteral("保存[F5]"), pnlBottom);
    suibtSave->setObjectName(QStringLiteral("suibtSave"));
    suibtCancel = new QPushButton(QStringLiteral("取消[Esc]"), pnlBottom);
    suibtCancel->setObjectName(QStringLiteral("suibtCancel"));
    for (QPushButton* button : {suibtSave, suibtCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->addWidget(suichkContinue);
    bottom->addStretch(1);
    bottom->addWidget(suibtSave);
    bottom->addWidget(suibtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlBody, 1);
    layout->addWidget(pnlBottom);

    connect(suibtSave, &QPushButton::clicked, this, &TfrmRootSet::suibtSaveClick);
    connect(suibtCancel, &QPushButton::clicked, this, &TfrmRootSet::suibtCancelClick);
}

void TfrmRootSet::keyPressEvent(QKeyEvent* event)
{
    // The controls leave F5 alone, so it reaches the editor from any of them.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        if (suibtSave->isEnabled())
            suibtSave->click();
        event->accept();
        return;
    }
    TfrmRootDialog::keyPressEvent(event);
}

TfrmRootSet::~TfrmRootSet() = default;

// ---- Body --------------------------------------------------------------------------

void TfrmRootSet::addInput(const QString& caption, QWidget* input)
{
    input->setParent(pnlBody);
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, pnlBody);
        label->setBuddy(input);
        bodyLayout->addWidget(label, nextBodyRow_, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    bodyLayout->addWidget(input, nextBodyRow_, 1);
    ++nextBodyRow_;
    if (!FirstInput)
        FirstInput = input;
}

ui::DBEdit* TfrmRootSet::addEdit(const QString& caption, const QString& fieldName, const char* objectName)
{
    auto* edit = new ui::DBEdit(pnlBody);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setDataField(dtsBaseInfo, fieldName);
    addInput(caption, edit);
    return edit;
}

ui::DBCheckBox* TfrmRootSet::addCheck(const QString& caption, const QString& fieldName, const char* objectName,
                                      const QString& checkedValue, const QString& uncheckedValue)
{
    auto* box = new ui::DBCheckBox(caption, pnlBody);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setDataField(dtsBaseInfo, fieldName, checkedValue, uncheckedValue);
    addInput(QString(), box);
    return box;
}

QString TfrmRootSet::fieldText(const QString& fieldName) const
{
    if (!dtsBaseInfo->isOpen() || dtsBaseInfo->isEmpty())
        return {};
    const db::Field field = dtsBaseInfo->findField(fieldName);
    return field.isValid() ? field.asString() : QString();
}

// ---- Showing ---------------------------------------------------------------------------

void TfrmRootSet::InitForm()
{
    TfrmRootDialog::InitForm();
    dtsBaseInfo->parameters() = db::Parameters();
    if (EditMode == ChangeMode || EditMode == ViewMode) {
        // The key is bound as text: a key such as '001' is found as it is.
        RecordSql += QStringLiteral(" And %1=:KeyValue").arg(KeyField);
        dtsBaseInfo->parameters().set(QStringLiteral("KeyValue"), KeyValue);
    } else {
        RecordSql += QStringLiteral(" and 1=2");
    }
    if (dtsBaseInfo->isOpen())
        dtsBaseInfo->close();
    dtsBaseInfo->setConnection(&common::SharedConnection());
    dtsBaseInfo->setLockType(EditMode == ViewMode ? db::LockType::ReadOnly : db::LockType::BatchOptimistic);
    dtsBaseInfo->setCommandText(RecordSql);
    dtsBaseInfo->open();
    suibtSave->setEnabled(EditMode != ViewMode);
    EnableEditControls();
}

void TfrmRootSet::EnableEditControls()
{
    const bool enabled = EditMode != ViewMode;
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<ui::DBEdit*>(w) || qobject_cast<QCheckBox*>(w))
            w->setEnabled(enabled);
}

// ---- Saving -----------------------------------------------------------------------------

void TfrmRootSet::SaveRecord()
{
    db::Field downLogNo = dtsBaseInfo->findField(QStringLiteral("DownLogNo"));
    if (downLogNo.isValid()) {
        ui::beginEditing(*dtsBaseInfo);
        downLogNo.setAsInteger(common::MaxOfField(RecordTable, QStringLiteral("DownLogNo")) + 1);
    }
    if (EditMode == AddMode) {
        ui::beginEditing(*dtsBaseInfo);
        dtsBaseInfo->fieldByName(KeyField).setAsString(common::NextCode(RecordTable, KeyField, 6));
    }
    if (isEditing(*dtsBaseInfo)) {
        dtsBaseInfo->post();
        dtsBaseInfo->updateBatch();
        ui::sendFormMessage(ui::ownerOf(this), ui::RecordSaved);
    }
    WriteUserLog(common::CurrentUserName,
                 (EditMode == AddMode ? QStringLiteral("新增完毕") : QStringLiteral("修改完毕")) + ModuleCaption);
}

bool TfrmRootSet::CheckInputs()
{
    return true;
}

void TfrmRootSet::FillDefaults() {}

void TfrmRootSet::AfterNewRecord() {}

void TfrmRootSet::ShowSaveError(const db::Error& error)
{
    if (error.code() == db::ErrorCode::DuplicateKey)
        common::ShowError(QStringLiteral("保存失败，已存在相同编号"));
    else
        common::ShowError(QStringLiteral("保存失败：") + error.message());
}

void TfrmRootSet::suibtSaveClick()
{
    if (!suibtSave->isEnabled() || !CheckInputs())
        return;
    auto failed = [this](const std::function<void()>& show) {
        show();
        if (FirstInput)
            FirstInput->setFocus();
        try {
            if (dtsBaseInfo->isOpen() && !dtsBaseInfo->isEmpty())
                ui::beginEditing(*dtsBaseInfo);
        } catch (const std::exception&) {
        }
    };
    try {
        FillDefaults();
        SaveRecord();
    } catch (const db::Error& error) {
        failed([&] { ShowSaveError(error); });
        return;
    } catch (const std::exception& error) {
        failed([&] { common::ShowError(QStringLiteral("保存失败：") + QString::fromStdString(error.what())); });
        return;
    }
    common::ShowInfo(QStringLiteral("保存成功"));
    if (suichkContinue->isChecked()) {
        NewRecord();
        AfterNewRecord();
        if (FirstInput)
            FirstInput->setFocus();
    } else {
        Close();
    }
}

void TfrmRootSet::NewRecord()
{
    if (common::OrganisationMark.isEmpty()) {
        common::ShowInfo(QStringLiteral("请先设置机构标志号！"));
        return;
    }
    KeyValue.clear();
    if (dts->isOpen())
        dts->close();
    dts->setConnection(&common::SharedConnection());
    dts->setLockType(db::LockType::BatchOptimistic);
    dts->setCommandText(QStringLiteral("Select * from ") + RecordTable + QStringLiteral(" Where 1=2"));
    dts->open();
    dts->append();
    common::CopyFieldValues(*dtsBaseInfo, *dts);
    if (!dtsBaseInfo->isOpen())
        dtsBaseInfo->open();
    if (dtsBaseInfo->state() != db::DataSetState::Insert) {
        dtsBaseInfo->append();
        EditMode = AddMode;
    }
    common::CopyFieldValues(*dts, *dtsBaseInfo);
}

void TfrmRootSet::suibtCancelClick()
{
    Close();
}

// ---- Closing ------------------------------------------------------------------------------

bool TfrmRootSet::FormCloseQuery()
{
    if (!dtsBaseInfo->isOpen() || !isEditing(*dtsBaseInfo) || dtsBaseInfo->isEmpty())
        return true;
    if (ui::ask(QStringLiteral("询问"), QStringLiteral("基本资料未保存,是否要退出吗？"), ui::MessageIcon::Question,
                ui::MessageButtons::YesNo, ui::Answer::No) != ui::Answer::Yes)
        return false;
    ui::FormKeys::moveFocus(this, true);
    dtsBaseInfo->cancelBatch();
    return true;
}

} // namespace forms
