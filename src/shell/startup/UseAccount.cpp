/*
 * Leads the user through three stacked pages: the server connection, the list of accounts and the
 * operator's login. Leaving the server page stores the settings, which choosing an account reads
 * back to move the shared connection into that account's database; the login then checks the
 * operator there and fills the program-wide user values. InitForm loads the data of whichever page
 * is active, so the page must be set before it is called. LoggedIn and AccountChosen tell the
 * caller how far the user came. An application-wide event filter adds the key chords and the Enter
 * key.
 */
#include "shell/startup/UseAccount.h"

#include "common/DataModule.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/RecordKeys.h"
#include "common/Rights.h"
#include "common/ServerAccess.h"
#include "common/ServerAdmin.h"
#include "platform/db/DataSet.h"
#include "platform/db/Server.h"
#include "platform/db/pg/PgCertificates.h"
#include "platform/db/pg/PgSession.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "shell/startup/AccountRegistry.h"
#include "shell/startup/CreateAccount.h"
#include "shell/startup/OperatorChecks.h"
#include "shell/startup/OpertorLogin.h"
#include "shell/startup/SavedConnection.h"
#include "shell/startup/ServerSettings.h"
#include "shell/startup/StartUp.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace shell {

namespace {

// The three modifiers that must all be held for a chord; handleChord decides what the letter does.
constexpr Qt::KeyboardModifiers ChordModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;

QLabel* label(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

// Makes a named edit box; masked hides the typed characters, as both password boxes need.
QLineEdit* lineEdit(const char* name, QWidget* parent, bool masked = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Lines the buttons up at the right edge: the stretch put in first takes up the spare width. The
// row has no parent until the caller adds it to a page's layout, which then owns it.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    return row;
}


} // namespace

TfrmUseAccount::TfrmUseAccount(QWidget* owner, Page page)
    : TfrmRootSui(QStringLiteral("frmUseAccount"), owner), pgcMain(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("系统配置"));
    WritesEntryAndLeave = false;   // runs before the login or is the program's frame
    ChecksRights = false;
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    // Made before the pages are built, because buildAccountPage binds the grid to it. It has no
    // connection yet; openAccountList supplies one.
    dtsAccounts = new db::DataSet(nullptr, this);
    dtsAccounts->setObjectName(QStringLiteral("dtsAccounts"));
    dtsAccounts->setLockType(db::LockType::ReadOnly);
    auto* serverPage = new QWidget;
    auto* accountPage = new QWidget;
    auto* loginPage = new QWidget;
    buildServerPage(serverPage);
    buildAccountPage(accountPage);
    buildLoginPage(loginPage);
    // activePage and setActivePage convert between Page and the stack's index, so the pages must
    // be added in the order of the Page values.
    pgcMain->addWidget(serverPage);
    pgcMain->addWidget(accountPage);
    pgcMain->addWidget(loginPage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgcMain);
    setFixedSize(480, 340);
    setActivePage(page);
    // The key chords and Enter in the list and the password box are seen
    // before the form's own keys move the focus on (filters installed later
    // run first).
    qApp->installEventFilter(this);
}

// Undoes the two ties that could outlive this body: the application-wide filter and the grid's
// link to the data set. Grid and data set are children, deleted only after this body, so the link
// is cut while both still exist.
TfrmUseAccount::~TfrmUseAccount()
{
    // qApp is null when the application object has already gone.
    if (qApp)
        qApp->removeEventFilter(this);
    grdAccounts->setDataSet(nullptr);
}

int TfrmUseAccount::ShowModal()
{
    return ui::runFormModal(this);
}

TfrmUseAccount::Page TfrmUseAccount::activePage() const
{
    return Page(pgcMain->currentIndex());
}

// Only turns the page. Callers that need the page's data loaded afresh call InitForm afterwards.
void TfrmUseAccount::setActivePage(Page page)
{
    pgcMain->setCurrentIndex(page);
}

void TfrmUseAccount::buildServerPage(QWidget* page)
{
    // The server and login the settings name, else the local server's.
    const ServerSettings settings = ReadServerSettings();
    edtServer = lineEdit("edtServer", page);
    // A blank name shows as "." and a blank login as "sa"; otherwise the stored text is shown
    // without outer spaces, so " db1 " appears as "db1".
    edtServer->setText(settings.serverName.trimmed().isEmpty() ? QStringLiteral(".") : settings.serverName.trimmed());
    edtAdmin = lineEdit("edtAdmin", page);
    edtAdmin->setText(settings.userId.trimmed().isEmpty() ? QStringLiteral("sa") : settings.userId.trimmed());
    // Left empty even when a password is stored. btnServerNextClick saves what stands in this box,
    // so the password has to be typed again to go on from this page.
    edtAdminPassword = lineEdit("edtAdminPassword", page, true);
    btnTestConnect = makeButton("btnTestConnect", "测试连接");
    btnAcceptCertificate = makeButton("btnAcceptCertificate", "接受证书");
    btnAcceptCertificate->setToolTip(QStringLiteral("核对网络上的服务器出示的证书后，记下它：此后只连接出示该证书的服务器"));
    btnServerNext = makeButton("btnServerNext", "下一步");
    btnServerCancel = makeButton("btnServerCancel", "取消");
    // The "#" leads nowhere: a QLabel does not open links by itself unless told to, it emits
    // linkActivated, which is connected below.
    lblRemoteHelp = label("<a href=\"#\">远程协助解决问题</a>", page);
    lblRemoteHelp->setObjectName(QStringLiteral("lblRemoteHelp"));
    btnOnlineHelp = new QPushButton(page);
    btnOnlineHelp->setObjectName(QStringLiteral("btnOnlineHelp"));
    btnOnlineHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    btnOnlineHelp->setIconSize(QSize(32, 32));
    btnOnlineHelp->setFlat(true);
    btnOnlineHelp->setToolTip(QStringLiteral("在线客服"));

    auto* fields = new QGridLayout;
    fields->addWidget(label("服务器名", page), 0, 0);
    fields->addWidget(edtServer, 0, 1);
    fields->addWidget(label("管理员名", page), 1, 0);
    fields->addWidget(edtAdmin, 1, 1);
    fields->addWidget(label("管理员密码", page), 2, 0);
    fields->addWidget(edtAdminPassword, 2, 1);
    // Spans the three field rows in the third column, so the button stands centred beside them.
    fields->addWidget(btnOnlineHelp, 0, 2, 3, 1, Qt::AlignCenter);
    fields->setColumnStretch(1, 1);
    auto* note = label("请先安装SQL Server 2000数据库服务器或其桌面数据库引擎MSDE，安装完成后请重新启动计算机，"
                       "再进行连接设置。",
                       page);
    note->setObjectName(QStringLiteral("lblServerNote"));
    note->setWordWrap(true);
    auto* help = new QHBoxLayout;
    help->addWidget(lblRemoteHelp);
    help->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 22, 28, 16);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addWidget(note);
    layout->addLayout(help);
    layout->addStretch(1);
    layout->addLayout(buttonRow({btnAcceptCertificate, btnTestConnect, btnServerNext, btnServerCancel}));

    connect(btnTestConnect, &QPushButton::clicked, this, [this] { btnTestConnectClick(); });
    connect(btnAcceptCertificate, &QPushButton::clicked, this, [this] { btnAcceptCertificateClick(); });
    connect(btnServerNext, &QPushButton::clicked, this, [this] { btnServerNextClick(); });
    connect(btnServerCancel, &QPushButton::clicked, this, [this] { Close(); });
    connect(lblRemoteHelp, &QLabel::linkActivated, this, [this] { RemoteHelpClick(); });
    connect(btnOnlineHelp, &QPushButton::clicked, this, [this] { OnlineHelpClick(); });
}

// Builds the account list. The grid is bound to a data set that is still closed, and its columns
// are set in FormShow; rows appear once openAccountList has run. A double click, the Next button
// and Enter in the grid all end in ChooseAccount.
void TfrmUseAccount::buildAccountPage(QWidget* page)
{
    grdAccounts = new ui::DataGrid(page);
    grdAccounts->setObjectName(QStringLiteral("grdAccounts"));
    grdAccounts->setReadOnly(true);
    grdAccounts->setRowSelect(true);
    grdAccounts->setSortOnTitleClick(false);
    grdAccounts->setRowNumbersVisible(false);
    grdAccounts->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grdAccounts->setDataSet(dtsAccounts);
    btnCreateAccount = makeButton("btnCreateAccount", "创建帐套");
    btnDeleteAccount = makeButton("btnDeleteAccount", "删除帐套");
    btnAccountBack = makeButton("btnAccountBack", "上一步");
    btnAccountNext = makeButton("btnAccountNext", "下一步");
    btnAccountCancel = makeButton("btnAccountCancel", "取消");

    auto* manage = new QHBoxLayout;
    manage->addWidget(btnCreateAccount);
    manage->addWidget(btnDeleteAccount);
    manage->addStretch(1);
    manage->addWidget(btnAccountBack);
    manage->addWidget(btnAccountNext);
    manage->addWidget(btnAccountCancel);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(label("请选择要进入的帐套：", page));
    layout->addWidget(grdAccounts, 1);
    layout->addLayout(manage);

    connect(grdAccounts, &QAbstractItemView::doubleClicked, this, [this] { ChooseAccount(); });
    connect(btnAccountNext, &QPushButton::clicked, this, [this] { ChooseAccount(); });
    connect(btnCreateAccount, &QPushButton::clicked, this, [this] { btnCreateAccountClick(); });
    connect(btnDeleteAccount, &QPushButton::clicked, this, [this] { btnDeleteAccountClick(); });
    // The server page loads nothing in InitForm, so turning the page is enough here, unlike in
    // BackClick.
    connect(btnAccountBack, &QPushButton::clicked, this, [this] { setActivePage(ServerPage); });
    connect(btnAccountCancel, &QPushButton::clicked, this, [this] { Close(); });
}

// Builds the login page with an empty user list. The names depend on the chosen account, so
// LoadUserNames fills them in once the connection is in that account's database.
void TfrmUseAccount::buildLoginPage(QWidget* page)
{
    cmbUserName = new QComboBox(page);
    cmbUserName->setObjectName(QStringLiteral("cmbUserName"));
    cmbUserName->setEditable(false);
    edtPassword = lineEdit("edtPassword", page, true);
    btnLoginBack = makeButton("btnLoginBack", "上一步");
    btnLoginOk = makeButton("btnLoginOk", "确定");
    btnLoginCancel = makeButton("btnLoginCancel", "取消");

    auto* fields = new QGridLayout;
    fields->addWidget(label("用户帐号", page), 0, 0);
    fields->addWidget(cmbUserName, 0, 1);
    fields->addWidget(label("密   码", page), 1, 0);
    fields->addWidget(edtPassword, 1, 1);
    fields->setColumnStretch(1, 1);
    fields->setVerticalSpacing(14);
    auto* note = label("提示：系统管理员初始密码默认为空", page);
    note->setObjectName(QStringLiteral("lblLoginNote"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(48, 40, 48, 16);
    layout->addLayout(fields);
    layout->addSpacing(12);
    layout->addWidget(note);
    layout->addStretch(1);
    layout->addLayout(buttonRow({btnLoginBack, btnLoginOk, btnLoginCancel}));

    connect(btnLoginOk, &QPushButton::clicked, this, [this] { btnLoginOkClick(); });
    connect(btnLoginBack, &QPushButton::clicked, this, [this] { BackClick(); });
    connect(btnLoginCancel, &QPushButton::clicked, this, [this] { Close(); });
}

// ---- Show and init hook -----------------------------------------------------------------

void TfrmUseAccount::FormShow()
{
    // Cleared on each showing, so the chords stay without effect until the list has been opened
    // again.
    accountListOpened_ = false;
    TfrmRootSui::FormShow();
    // Both results start afresh, so a wizard shown a second time does not report the outcome of
    // the first.
    LoggedIn = false;
    AccountChosen = false;
    cmbUserName->setEnabled(true);
    grdAccounts->setColumns({ui::GridColumn::fixed(QStringLiteral("AccountNo"), QStringLiteral("序号"), 50, true),
                             ui::GridColumn::fixed(QStringLiteral("AccountName"), QStringLiteral("帐套名称"), 130, true),
                             ui::GridColumn::fixed(QStringLiteral("DBName"), QStringLiteral("数据库名称"), 120, true),
                             [] {
                                 // The column is hidden after it is made, so it has to be built in
                                 // a small function to fit into the list.
                                 auto pos = ui::GridColumn::fixed(QStringLiteral("POSFlag"), QStringLiteral("Pos帐套"), 60, true);
                                 pos.visible = false;
                                 return pos;
                             }()});
}

// Loads the data of the active page. Besides the first showing, btnServerNextClick and BackClick
// call it after turning to the account page, which makes the list read anew each time.
void TfrmUseAccount::InitForm()
{
    TfrmRootSui::InitForm();
    switch (activePage()) {
    case AccountPage:
        openAccountList();
        break;
    case LoginPage:
        LoadUserNames();
        break;
    case ServerPage:
        break;
    }
}

void TfrmUseAccount::openAccountList()
{
    db::Connection& connection = common::SharedConnection();
    // Must come before the query below, which reads the registry table.
    EnsureAccountRegistry();
    const bool hosted = !common::HostedDBName.isEmpty();
    // With a hosted database name set, the list is limited to that one database, and accounts can
    // be neither created nor deleted from here.
    btnCreateAccount->setVisible(!hosted);
    btnDeleteAccount->setVisible(!hosted);
    // Closed first, because the connection, parameters and command text of an earlier opening are
    // about to be replaced.
    dtsAccounts->close();
    dtsAccounts->setConnection(&connection);
    // The table is named with its database, so the query works whichever database the shared
    // connection is in. IsNull makes a row whose HideFlag was never set count as visible.
    QString sql = QStringLiteral("Select* From MSDB.dbo.ACCountInfo Where VersionFlag=%1 And IsNull(HideFlag,0)=0")
                      .arg(ProductVersionFlag);
    // Starts from an empty set, so a DBName parameter left by an earlier opening does not stay
    // behind when the query no longer names it.
    dtsAccounts->parameters() = db::Parameters();
    if (hosted) {
        sql += QStringLiteral(" And DBName=:DBName ");
        dtsAccounts->parameters().set(QStringLiteral("DBName"), common::HostedDBName);
    }
    dtsAccounts->setCommandText(sql);
    dtsAccounts->open();
    // Set only after open() has returned: if a first opening throws, the chords remain off.
    accountListOpened_ = true;
    if (!dtsAccounts->isEmpty())
        grdAccounts->setFocus();
}

// Fills the box from the JBUser table. The query names no database, so it reads the one the
// connection is in; ChooseAccount therefore calls this only after connecting. With no users the
// box stays empty and nothing is selected.
void TfrmUseAccount::LoadUserNames()
{
    cmbUserName->clear();
    cmbUserName->addItems(UserNames(connection(), QStringLiteral("Select* From JBUser")));
    if (cmbUserName->count() > 0)
        cmbUserName->setCurrentIndex(0);
}

// ---- Page 0 -----------------------------------------------------------------------------

void TfrmUseAccount::btnTestConnectClick()
{
    // Stays empty for an ordinary failure. When it is filled, it holds the specific reason and is
    // shown in place of the general message.
    QString refusal;
    if (common::TestConnection(edtServer->text().trimmed(), edtAdmin->text().trimmed(),
                               edtAdminPassword->text().trimmed(), QString(), &refusal))
        common::ShowInfo(QStringLiteral("连接成功，你可以进行下一步操作"));
    else
        common::ShowError(refusal.isEmpty() ? QStringLiteral("连接失败！请确认输入是否正确") : refusal);
}

// The certificate of the server typed, kept as the one this machine
// verifies it against from now on, once the administrator has checked its
// fingerprint (a self-signed one), or the certificate of its issuer, chosen
// as a file.
void TfrmUseAccount::btnAcceptCertificateClick()
{
    const QString typed = edtServer->text().trimmed();
    const std::optional<db::pg::ServerName> server = db::pg::networkedServer(typed);
    // Names that are not networked servers are turned away, and so are loopback hosts unless
    // loopback is set to be treated as remote. The first test must stand first, since server is
    // empty when it holds.
    if (!server || (db::pg::isLoopback(server->host) && !db::pg::loopbackTreatedAsRemote())) {
        common::ShowInfo(QStringLiteral("只有网络上其他计算机的服务器需要接受证书。"));
        return;
    }
    const db::pg::ServerCertificate shown = db::pg::fetchServerCertificate(server->host, server->port, 10);
    if (shown.pem.isEmpty()) {
        common::ShowError(QStringLiteral("无法读取服务器 %1 的证书，请确认服务器名正确、服务器已启动并使用加密连接。").arg(typed));
        return;
    }
    // For a self-signed certificate, the server's own is what gets pinned. Otherwise this value is
    // replaced by the issuer's certificate read from the file, and the question changes with it.
    QByteArray pinned = shown.pem;
    QString question = QStringLiteral("服务器 %1 出示的证书指纹为：\n%2\n请与服务器上显示的证书指纹核对，一致时才接受。是否接受此证书？")
                           .arg(typed, shown.fingerprint);
    if (!shown.selfSigned) {
        const QString file = ui::chooseOpenFile(QStringLiteral("选择签发服务器证书的机构的证书"),
                                                QStringLiteral("证书文件(*.pem *.crt *.cer);;所有文件(*)"));
        // Cancelling the file dialog ends the whole step, with nothing pinned.
        if (file.isEmpty())
            return;
        QFile in(file);
        // 256 * 1024 is 262144 bytes.
        constexpr qint64 LargestCertificateFile = 256 * 1024;
        // The order matters: the file is opened, then measured, then read. An oversized file is
        // refused rather than cut short, and pinned takes the file's bytes inside the condition,
        // so that an empty fingerprint shows they hold no usable certificate.
        if (!in.open(QIODevice::ReadOnly) || in.size() > LargestCertificateFile
            || db::pg::certificateFingerprint(pinned = in.read(LargestCertificateFile)).isEmpty()) {
            common::ShowError(QStringLiteral("文件 %1 中没有可用的证书。").arg(file));
            return;
        }
        question = QStringLiteral("服务器 %1 的证书由其他机构签发。今后将以文件中的证书（指纹 %2）核对该服务器，是否接受？")
                       .arg(typed, db::pg::certificateFingerprint(pinned));
    }
    // No is the preset answer, so a careless Enter does not accept the certificate.
    if (ui::ask(QStringLiteral("提示"), question, ui::MessageIcon::Question, ui::MessageButtons::YesNo, ui::Answer::No)
        != ui::Answer::Yes)
        return;
    try {
        db::pg::pinCertificate(server->host, server->port, pinned);
    } catch (const db::Error& e) {
        common::ShowError(e.message());
        return;
    }
    common::ShowInfo(QStringLiteral("已接受服务器 %1 的证书。").arg(typed));
}

// Goes from the server page to the account page: test, store, connect, make sure of the default
// account, then load the list. Each failure shows a message and stays on the page.
void TfrmUseAccount::btnServerNextClick()
{
    const ServerSettings typed{edtServer->text(), edtAdmin->text(), edtAdminPassword->text()};
    QString refusal;
    // Tested before anything is stored, so settings that do not connect do not replace the working
    // ones in the file.
    if (!common::TestConnection(typed.serverName, typed.userId, typed.password, QString(), &refusal)) {
        common::ShowError(refusal.isEmpty() ? QStringLiteral("连接失败！请确认输入是否正确") : refusal);
        return;
    }
    // Has to be stored before the account page is used, because ChooseAccount takes the server,
    // login and password from the file and not from these boxes.
    WriteServerSettings(typed);
    if (!common::ConnectDatabase(common::SharedConnection(), typed.serverName, typed.userId, QString(),
                                 typed.password.trimmed())) {
        common::ShowError(QStringLiteral("与服务器建立连接失败,请重试"));
        return;
    }
    // Runs before the list is loaded, so a default account made here already appears in it.
    EnsureDefaultAccount();
    setActivePage(AccountPage);
    InitForm();
}

void TfrmUseAccount::RemoteHelpClick()
{
    OfferRemoteAssistance();
}

void TfrmUseAccount::OnlineHelpClick()
{
    ui::openExternal(OnlineSupportAddress());
}

// ---- Page 1 -----------------------------------------------------------------------------

void TfrmUseAccount::ChooseAccount()
{
    if (!dtsAccounts->isOpen() || dtsAccounts->isEmpty())
        return;
    // BeforeSwitch is optional; when it is set and answers false, the choice is dropped before the
    // connection is touched. btnLoginOkClick asks it again before the user values change.
    if (BeforeSwitch && !BeforeSwitch())
        return;
    const ServerSettings settings = ReadServerSettings();
    db::Connection& connection = common::SharedConnection();
    // Taken before ConnectDatabase, which works on the shared connection itself; restore() below
    // needs the state from before the attempt.
    SavedConnection before(connection);
    // Connect first: a failed choice leaves the connection and the account
    // values with the account in use.
    QString refusal;
    if (!common::ConnectDatabase(connection, settings.serverName, settings.userId,
                                 dtsAccounts->fieldByName(QStringLiteral("DBName")).asString(), settings.password,
                                 &refusal)) {
        before.restore();
        if (!refusal.isEmpty())
            common::ShowError(refusal);
        return;
    }
    // Reads the row still current in the list, and only after the connection succeeded, so the
    // account values and the connection change together.
    LoadAccountOptions(*dtsAccounts);
    // Records that the shared connection has moved to the chosen account, whether or not a login
    // follows. LoggedIn is set separately in btnLoginOkClick.
    AccountChosen = true;
    setActivePage(LoginPage);
    common::FollowAccountOrganisationMark(connection);
    common::EnsureOrganisationMark(connection);
    // Called directly because setActivePage does not run InitForm. The shared connection is in the
    // chosen account's database by now.
    LoadUserNames();
    edtPassword->setFocus();
}

void TfrmUseAccount::btnCreateAccountClick()
{
    {
        // The inner block destroys the creation form before the list is read again.
        TfrmCreateAccount create(this, TfrmCreateAccount::CreatePage);
        create.ShowModal();
    }
    // Runs after a cancelled creation too; the list then simply reads the same rows.
    dtsAccounts->requery();
}

// Deletes the current account in stages: the user's consent, an administrator's confirmation on a
// separate connection, the check against the account in use, then the drop and the removal of the
// registry row. The early exits all come before the shared connection is changed, so only the
// later paths have to restore it.
void TfrmUseAccount::btnDeleteAccountClick()
{
    if (!dtsAccounts->isOpen() || dtsAccounts->isEmpty())
        return;
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("警告：删除后该帐套的数据将全部丢失\n\r      确实要删除该帐套吗？"),
                ui::MessageIcon::Information, ui::MessageButtons::YesNo, ui::Answer::No)
        != ui::Answer::Yes)
        return;
    const std::int64_t accountNo = dtsAccounts->fieldByName(QStringLiteral("AccountNo")).asInteger();
    const QString dbName = dtsAccounts->fieldByName(QStringLiteral("DBName")).asString();
    db::Connection& shared = common::SharedConnection();

    // The administrators of the account to delete confirm on a connection of
    // their own: the shared connection stays with the account in use.
    {
        // The name comes from a registry row, so it is checked before it reaches use() here and
        // DropDatabase below.
        db::Server::checkDatabaseName(dbName);
        // Declared before the confirmation form that works on it, so it is destroyed after the
        // form. The block closes it before the drop, which another open connection to that
        // database could hinder.
        db::Connection candidate;
        candidate.setConnectionString(shared.connectionString());
        candidate.open();
        candidate.use(dbName);
        TfrmOpertorLogin confirm(candidate, this);
        confirm.ShowModal();
        if (!confirm.AdminConfirmed)
            return;
    }

    // Remembers the database the shared connection is in. The check below compares with it without
    // regard to case, so "Korv" and "KORV" count as the same account.
    SavedConnection before(shared);
    const QString deleteFailed = QStringLiteral("删除帐套失败！可能有人正在使用该帐套");
    // The account this program works in cannot go.
    if (before.database().compare(dbName, Qt::CaseInsensitive) == 0) {
        common::ShowError(deleteFailed);
        return;
    }
    try {
        // Moves the shared connection to MSDB for the drop; from here on, success and failure both
        // have to call before.restore().
        shared.use(QStringLiteral("MSDB"));
        shared.beginTrans();
        common::DropDatabase(shared, dbName);
        db::Parameters params;
        params.set(QStringLiteral("AccountNo"), accountNo);
        shared.execute(QStringLiteral("Delete Msdb.dbo.AccountInfo Where AccountNo=:AccountNo "), &params);
        shared.commitTrans();
    } catch (const std::exception&) {
        // use() or beginTrans() may have thrown before a transaction began, so there is not always
        // one to roll back.
        if (shared.inTransaction())
            shared.rollbackTrans();
        before.restore();
        common::ShowError(deleteFailed);
        return;
    }
    // Puts the shared connection back before the list is read again.
    before.restore();
    dtsAccounts->requery();
}

// ---- Page 2 -----------------------------------------------------------------------------

void TfrmUseAccount::btnLoginOkClick()
{
    // Checks the selected user and the typed password against the account's database. An empty
    // result leaves the page open for another try, with the user values unchanged.
    const auto identity = LoginOperator(connection(), cmbUserName->currentText().trimmed(),
                                        edtPassword->text().trimmed());
    if (!identity)
        return;
    // Asked only once the login has succeeded and before the first program-wide value changes, so
    // a refusal leaves the current user as it was.
    if (BeforeSwitch && !BeforeSwitch())
        return;
    common::CurrentUserNo = identity->userNo;
    common::CurrentUserCode = identity->userCode;
    common::CurrentUserName = identity->userName;
    // Worked out from the operator just checked, so the filter changes together with the user
    // values above it.
    common::UserClientFilter = common::ClientRightFilter(connection(), identity->userNo, identity->userCode, false);
    LoggedIn = true;
    // The login is logged only when the account has an organisation mark.
    if (!common::OrganisationMark.isEmpty())
        WriteUserLog(common::CurrentUserName, QStringLiteral("登陆系统"));
    // The result is set before the form closes. Callers such as the start-up's runWizard read
    // LoggedIn instead.
    ui::setModalResult(this, 1);
    Close();
}

// Returns to the list and reads it again through InitForm. The connection stays with the account
// chosen before, until another one is chosen.
void TfrmUseAccount::BackClick()
{
    setActivePage(AccountPage);
    InitForm();
}

// ---- Hiding and showing accounts ------------------------------------------------------------

void TfrmUseAccount::HideAccount()
{
    // Hiding works on the list's current row, so it needs an open list with at least one account.
    if (!accountListOpened_ || !dtsAccounts->isOpen() || dtsAccounts->isEmpty())
        return;
    const QString name = dtsAccounts->fieldByName(QStringLiteral("AccountName")).asString();
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("您真的要设置〖") + name + QStringLiteral("〗为隐藏状态吗？"),
                ui::MessageIcon::None, ui::MessageButtons::YesNo, ui::Answer::No)
        != ui::Answer::Yes)
        return;
    db::Parameters params;
    params.set(QStringLiteral("AccountNo"), dtsAccounts->fieldByName(QStringLiteral("AccountNo")).asInteger());
    connection().execute(
        QStringLiteral("Update msdb.dbo.AccountInfo   set HideFlag=1 Where AccountNo=:AccountNo"), &params);
    // The list's query leaves out rows with HideFlag 1, so reading it again makes the account
    // disappear.
    dtsAccounts->requery();
}

void TfrmUseAccount::ShowAllAccounts()
{
    if (!accountListOpened_)
        return;
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("您真的要设置所有帐套为可见状态吗？"), ui::MessageIcon::None,
                ui::MessageButtons::YesNo, ui::Answer::No)
        != ui::Answer::Yes)
        return;
    // There is no Where: the flag is cleared in the whole table, including rows with another
    // VersionFlag, which the list does not show.
    connection().execute(QStringLiteral("Update msdb.dbo.AccountInfo   set HideFlag=0"));
    dtsAccounts->setFiltered(false);
    dtsAccounts->requery();
}

// Y hides the current account and X shows all again. True means the key was used up, even when the
// user then answered No; false lets it travel on. The flag tested here stays set after the page
// turns, so the chords also answer on the other pages.
bool TfrmUseAccount::handleChord(int key)
{
    if (!accountListOpened_)
        return false;
    if (key == Qt::Key_Y) {
        HideAccount();
        return true;
    }
    if (key == Qt::Key_X) {
        ShowAllAccounts();
        return true;
    }
    return false;
}

// Sees the events of the whole application, so it first narrows them down to key presses in this
// form. A key it handles returns true and goes no further; all else is passed to the base class.
bool TfrmUseAccount::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // isAncestorOf holds only within one window, so keys typed in a separate window opened
        // over the wizard are left alone.
        if (widget && (widget == this || isAncestorOf(widget))) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Masking first lets further modifier bits through, as long as Ctrl, Alt and Shift are
            // all held.
            if ((key->modifiers() & ChordModifiers) == ChordModifiers && handleChord(key->key()))
                return true;
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && key->modifiers() == Qt::NoModifier) {
                // The focus may be on a widget inside the grid, such as its viewport, so
                // descendants count as the grid.
                if (widget == grdAccounts || grdAccounts->isAncestorOf(widget)) {
                    ChooseAccount();
                    return true;
                }
                if (widget == edtPassword) {
                    btnLoginOkClick();
                    return true;
                }
            }
        }
    }
    return TfrmRootSui::eventFilter(watched, event);
}

} // namespace shell
