/*
 * Lets the logged-in user replace their own password. The constructor builds the whole form in
 * code, InitForm shows who is logged in, and the confirm button checks the old password, then that
 * the two new entries agree, and only then writes. A failed check leaves the dialog open with the
 * entries as typed.
 */
#include "admin/operators/ChangePasswoed.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "platform/db/Connection.h"
#include "platform/ui/ButtonRow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace operators {

namespace {

QLineEdit* passwordBox(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

TfrmChangePasswoed::TfrmChangePasswoed(QWidget* parent) : TfrmRootDialog(QStringLiteral("frmChangePasswoed"), parent)
{
    setWindowTitle(QStringLiteral("修改密码"));
    lblUser = new QLabel(this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    edtOld = passwordBox(this, "edtOld");
    edtNew = passwordBox(this, "edtNew");
    edtConfirm = passwordBox(this, "edtConfirm");
    btnOk = new QPushButton(QStringLiteral("确    定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取    消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter could trigger
    // whichever one has the focus. Turning that off for both leaves btnOk as the single default.
    for (QPushButton* b : {btnOk, btnCancel})
        b->setAutoDefault(false);
    btnOk->setDefault(true);   // Enter after the last box confirms

    auto* fields = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {
        {"当前用户：", lblUser}, {"旧 密 码", edtOld}, {"新 密 码", edtNew}, {"确认密码", edtConfirm}};
    int row = 0;
    for (const auto& [caption, input] : rows) {
        auto* label = new QLabel(QString::fromUtf8(caption), this);
        label->setBuddy(input);
        fields->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        // row advances here, after both the caption and its input have used it, so the two share a
        // grid line.
        fields->addWidget(input, row++, 1);
    }
    auto* buttons = ui::buttonRow({btnOk, btnCancel});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmChangePasswoed::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmRoot::Close);
}

void TfrmChangePasswoed::InitForm()
{
    TfrmRootDialog::InitForm();
    // The name is only for display; the check and the update both go by CurrentUserCode.
    lblUser->setText(common::CurrentUserName);
}

void TfrmChangePasswoed::btnOkClick()
{
    // The old password is tested first, so a wrong one is reported even when the new entries also
    // differ. Each failure returns before anything is written.
    if (!common::CheckPassword(connection(), common::CurrentUserCode, edtOld->text())) {
        common::ShowError(QStringLiteral("旧密码输入有误！"));
        return;
    }
    if (edtNew->text() != edtConfirm->text()) {
        common::ShowError(QStringLiteral("确认密码和新密码不一致！"));
        return;
    }
    // Both values are bound as parameters, so quotes in a password are stored as typed and cannot
    // alter the statement. The Where clause limits the change to the current user's code.
    db::Parameters params;
    params.set(QStringLiteral("Password"), edtNew->text());
    params.set(QStringLiteral("UserCode"), common::CurrentUserCode);
    connection().execute(QStringLiteral("Update JBUser Set Password=:Password Where UserCode=:UserCode"),
                                       &params);
    common::ShowInfo(QStringLiteral("修改成功！"));
    Close();
}

} // namespace operators
