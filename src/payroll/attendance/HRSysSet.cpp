#include "payroll/attendance/HRSysSet.h"

#include "common/Messages.h"
#include "payroll/attendance/ParameterEditors.h"
#include "platform/db/Connection.h"
#include "platform/ui/ButtonRow.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace attendance {

TfrmHRSysSet::TfrmHRSysSet(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmHRSysSet"), parent)
{
    setWindowTitle(QStringLiteral("考勤参数设置"));
    editors = new ParameterEditors(this);
    suibtSave = makeButton("suibtSave", "保存");
    suibtCancel = makeButton("suibtCancel", "取消");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editors);
    layout->addLayout(ui::buttonRow({suibtSave, suibtCancel}));
    connect(suibtSave, &QPushButton::clicked, this, &TfrmHRSysSet::suibtSaveClick);
    connect(suibtCancel, &QPushButton::clicked, this, &TfrmHRSysSet::suibtCancelClick);
}

void TfrmHRSysSet::FormShow()
{
    TfrmRootDialog::FormShow();
    if (const auto values = ReadParameters(connection()))
        editors->setValues(*values);
    editors->dtOnDutyTime->setFocus();
}

void TfrmHRSysSet::suibtSaveClick()
{
    if (TimeBox* wrong = editors->invalidTime()) {
        common::ShowInfo(ParameterEditors::InvalidTimeMessage());
        wrong->setFocus();
        return;
    }
    // The row first, then the calendar's roster rows, each on its own: a
    // failure of the second leaves the row written and reaches the
    // application's handler, the dialog staying open.
    SaveParameters(connection(), editors->values());
    PushParametersIntoRosters(connection());
    Close();
}

void TfrmHRSysSet::suibtCancelClick()
{
    Close();
}

} // namespace attendance
