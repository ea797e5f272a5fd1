/*
 * Asks for an administrator's name and password and reports the outcome in AdminConfirmed. Each
 * showing goes through InitForm, which resets the flag and refills the list from JBUser; the OK
 * button then leaves the decision to CheckAdministrator. The dialog closes with result 1 only
 * after that check succeeds. The connection is kept by reference, so it has to stay alive as long
 * as the dialog.
 */
#include "shell/startup/OpertorLogin.h"

#include "platform/ui/ButtonRow.h"
#include "shell/startup/OperatorChecks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

TfrmOpertorLogin::TfrmOpertorLogin(db::Connection& connection, QWidget* parent)
    : TfrmRootDialog(QStringLiteral("frmOpertorLogin"), parent), connection_(connection)
{
    setWindowTitle(QStringLiteral("用户登陆"));
    ChecksRights = false;   // no operator is logged in yet
    cmbUserName = new QComboBox(this);
    cmbUserName->setObjectName(QStringLiteral("cmbUserName"));
    cmbUserName->setEditable(false);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    btnOk = makeButton("btnOk", "确定");
    btnCancel = makeButton("btnCancel", "取消");

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("用户帐号"), this), 0, 0);
    fields->addWidget(cmbUserName, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密   码"), this), 1, 0);
    fields->addWidget(edtPassword, 1, 1);
    fields->setColumnMinimumWidth(1, 180);
    auto* buttons = ui::buttonRow({btnOk, btnCancel});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(fields);
    layout->addSpacing(10);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmOpertorLogin::FormShow()
{
    // Calls InitForm directly in place of the base FormShow, so the reset and the list do not
    // depend on the base class.
    InitForm();
}

void TfrmOpertorLogin::InitForm()
{
    // Reset first, so a confirmation from an earlier showing cannot count for this one.
    AdminConfirmed = false;
    // Without clearing, showing the dialog again would list the names twice.
    cmbUserName->clear();
    cmbUserName->addItems(UserNames(connection_, QStringLiteral("Select* From JBUser  Where SystemFlag=1")));
    if (cmbUserName->count() > 0)
        cmbUserName->setCurrentIndex(0);
    edtPassword->clear();
}

void TfrmOpertorLogin::btnOkClick()
{
    // CheckAdministrator has already shown the reason for a refusal, so the dialog just stays open
    // for another try.
    if (!CheckAdministrator(connection_, cmbUserName->currentText().trimmed(), edtPassword->text().trimmed()))
        return;
    AdminConfirmed = true;
    setModalResult(1);
    Close();
}

} // namespace shell
