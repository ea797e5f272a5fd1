/*
 * Asks for the number and date of a new version and hands them back in NewVersion and
 * NewVersionDate. FormShow prepares the fields at each showing; btnOKClick checks the number,
 * stores both values and sets VersionAccepted before closing. Cancel just closes, so the two
 * values count only while VersionAccepted is true.
 */
#include "admin/upgrade/VesionInput.h"

#include "common/Messages.h"
#include "common/ServerAccess.h"
#include "platform/ui/DateEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace upgrade {

TfrmVesionInput::TfrmVesionInput(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmVesionInput"), parent)
{
    setWindowTitle(QStringLiteral("版本号输入"));
    resize(330, 170);
    lblLastVersion = new QLabel(this);
    lblLastVersion->setObjectName(QStringLiteral("lblLastVersion"));
    edtVersion = new QLineEdit(this);
    edtVersion->setObjectName(QStringLiteral("edtVersion"));
    dtpDate = new ui::DateEdit(this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    btnOK = makeButton("btnOK", "确定");
    btnCancel = makeButton("btnCancel", "取消");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("最近版本："), this), 0, 0);
    grid->addWidget(lblLastVersion, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("本次版本号："), this), 1, 0);
    grid->addWidget(edtVersion, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("日期："), this), 2, 0);
    grid->addWidget(dtpDate, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("(注意：版本号最多只能用2位小数表示)"), this), 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmVesionInput::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmVesionInput::FormShow()
{
    TfrmRootDialog::FormShow();
    // Cancel does not touch this flag, so a form shown again would otherwise still report the
    // earlier acceptance.
    VersionAccepted = false;
    // The label is also the value btnOKClick compares the new number with.
    lblLastVersion->setText(common::GetDatabaseVersion(connection()));
    dtpDate->setDateOrNull(QDate::currentDate());
}

void TfrmVesionInput::btnOKClick()
{
    if (edtVersion->text().isEmpty()) {
        common::ShowInfo(QStringLiteral("版本号不能为空！"));
        return;
    }
    bool isNumber = false;
    const double version = edtVersion->text().trimmed().toDouble(&isNumber);
    if (!isNumber) {
        common::ShowInfo(QStringLiteral("版本号请输入数字！"));
        return;
    }
    // Compared as numbers: after 2.10, an input of 2.1 is refused and 2.11 is taken. A label
    // without a number counts as 0, so a first version must be above 0.
    if (lblLastVersion->text().toDouble() >= version) {
        common::ShowInfo(QStringLiteral("本次版本号必须大于上一次版本号！"));
        return;
    }
    NewVersion = version;
    NewVersionDate = dtpDate->dateOrNull();
    VersionAccepted = true;
    Close();
}

} // namespace upgrade
