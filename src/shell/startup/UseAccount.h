#pragma once
// The configuration wizard "系统配置": the one window through which the user
// sets the server connection (page 0), chooses the account (page 1) and logs
// in as an operator (page 2). The caller picks the page it opens on, runs it
// modally, reads LoggedIn and AccountChosen and releases it.
//
// The shared connection and the account values move only when a move
// succeeds: a failed account choice or a refused administrator confirmation
// leaves both where they were. An account choice that succeeded stays in
// force even when the login is then cancelled.

#include "forms/RootSui.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace db { class DataSet; }
namespace ui { class DataGrid; }

namespace shell {

class TfrmUseAccount : public forms::TfrmRootSui {
    Q_OBJECT
public:
    enum Page { ServerPage = 0, AccountPage = 1, LoginPage = 2 };

    explicit TfrmUseAccount(QWidget* owner = nullptr, Page page = AccountPage);
    ~TfrmUseAccount() override;

    // Runs the wizard modally; the result is of no interest, the fields are.
    int ShowModal();

    // ---- Fields the caller reads (cleared each time the wizard is shown) ---------
    bool LoggedIn = false;
    bool AccountChosen = false;

    // Set by the caller: asked once the user chose an account (before the
    // connection moves to it) or an operator's login was accepted (before the
    // login values change); false stops that move. None: every move goes on.
    std::function<bool()> BeforeSwitch;

    Page activePage() const;
    void setActivePage(Page page);

    // ---- Controls ----------------------------------------------------------------
    QStackedWidget* pgcMain;
    // page 0
    QLineEdit* edtServer;
    QLineEdit* edtAdmin;
    QLineEdit* edtAdminPassword;
    QPushButton* btnTestConnect;
    QPushButton* btnAcceptCertificate;
    QPushButton* btnServerNext;
    QPushButton* btnServerCancel;
    QLabel* lblRemoteHelp;        // "远程协助解决问题"
    QPushButton* btnOnlineHelp;   // the picture that opens online support
    // page 1
    ui::DataGrid* grdAccounts;
    db::DataSet* dtsAccounts;
    QPushButton* btnCreateAccount;
    QPushButton* btnDeleteAccount;
    QPushButton* btnAccountNext;
    QPushButton* btnAccountCancel;
    QPushButton* btnAccountBack;
    // page 2
    QComboBox* cmbUserName;
    QLineEdit* edtPassword;
    QPushButton* btnLoginBack;
    QPushButton* btnLoginOk;
    QPushButton* btnLoginCancel;

    // ---- Handlers ----------------------------------------------------------------
    void btnTestConnectClick();
    void btnAcceptCertificateClick();
    void btnServerNextClick();
    void RemoteHelpClick();
    void OnlineHelpClick();
    void ChooseAccount();          // "下一步", double click or Enter on page 1
    void btnCreateAccountClick();
    void btnDeleteAccountClick();
    void btnLoginOkClick();        // "确定" or Enter in the password box
    void BackClick();              // "上一步" of pages 1 and 2
    void HideAccount();            // Ctrl+Alt+Shift+Y
    void ShowAllAccounts();        // Ctrl+Alt+Shift+X
    void LoadUserNames();

protected:
    void FormShow() override;
    void InitForm() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openAccountList();
    void buildServerPage(QWidget* page);
    void buildAccountPage(QWidget* page);
    void buildLoginPage(QWidget* page);
    bool handleChord(int key);

    bool accountListOpened_ = false;
};

} // namespace shell
