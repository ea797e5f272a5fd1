#pragma once
// "用户登陆": confirms an administrator of an account before the account is
// deleted. It works on the connection it is given (a connection of its own to
// the account being deleted), so the shared connection never leaves the
// account in use.

#include "forms/RootDialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace db { class Connection; }

namespace shell {

class TfrmOpertorLogin : public forms::TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOpertorLogin(db::Connection& connection, QWidget* parent = nullptr);

    bool AdminConfirmed = false;   // cleared when shown

    QComboBox* cmbUserName;        // the account's administrators
    QLineEdit* edtPassword;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void btnOkClick();

protected:
    // Runs before any operator is known: no rights check and no user-log lines.
    void FormShow() override;
    void FormClose() override {}
    void InitForm() override;

private:
    db::Connection& connection_;
};

} // namespace shell
