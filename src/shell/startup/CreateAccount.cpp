/*
 * Runs the account dialog in two stages. Creating checks the typed names, picks the template files
 * and passes them to CreateRegisteredAccount. Editing loads one AccountInfo row into dtsAccount,
 * either from InitForm for the account in use or from btnCreateClick for the one just made. Check
 * boxes and number edits are bound to that row, while drop-downs and radio groups are copied in by
 * loadChoices and back by writeChoices, so a new option of the second kind needs a line in both.
 * Saving depends on the order edit, writeChoices, post, ReloadAccountOptions.
 */
#include "shell/startup/CreateAccount.h"

#include "common/DataModule.h"
#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/Rights.h"
#include "common/ServerAdmin.h"
#include "forms/ProgressForm.h"
#include "platform/db/DataSet.h"
#include "platform/db/Server.h"
#include "platform/ui/Application.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormMessages.h"
#include "shell/startup/AccountRegistry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace shell {

namespace {

// Gives the path of the first match in the Data folder, or an empty string when there is none,
// which btnCreateClick tests before going on.
QString firstDataFile(const QString& pattern)
{
    // Sorting by name makes the choice repeatable. QDir ignores case in name filters by default,
    // so with B.mdf and A.mdf in the folder "*.MDF" gives Data/A.mdf.
    const QStringList found =
        QDir(common::programFile(QStringLiteral("Data"))).entryList({pattern}, QDir::Files, QDir::Name);
    return found.isEmpty() ? QString() : common::programFile(QStringLiteral("Data/") + found.first());
}

// A check box bound to a column of the account's row.
ui::DBCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, db::DataSet* row, const char* column)
{
    auto* box = new ui::DBCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDataField(row, QString::fromLatin1(column));
    return box;
}

// An edit bound to a numeric column of the account's row.
ui::DBEdit* numberEdit(QWidget* parent, const char* name, QValidator* validator, db::DataSet* row, const char* column)
{
    auto* line = new ui::DBEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    // The edit does not take ownership of the validator, so callers give it the page as parent.
    line->setValidator(validator);
    line->setFixedWidth(70);
    line->setDataField(row, QString::fromLatin1(column));
    return line;
}

// A radio group of the captions; the button of caption i has id i.
QGroupBox* radioGroup(QWidget* parent, const char* title, const QStringList& captions, QButtonGroup*& group,
                      QLineEdit* factor)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    // The box owns the group, so the pointer handed back through the reference is valid only as
    // long as the box lives.
    group = new QButtonGroup(box);
    auto* layout = new QGridLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions[i], box);
        // writeChoices stores checkedId(), so the order of the captions fixes the meaning of the
        // numbers in the registry. Reordering them would reinterpret saved rows.
        group->addButton(button, i);
        layout->addWidget(button, i, 0);
    }
    // The factor edit stands beside the last caption: four captions put it in row 3, next to 成本价乘,
    // so that caption has to stay last. Adding it to this layout also moves the edit from the page
    // into the box.
    layout->addWidget(factor, captions.size() - 1, 1);
    layout->setColumnStretch(2, 1);
    return box;
}

// Checks the button with the given id and falls back to id 0 when no button has it. In a group of
// four, 2 checks the third button and 7 the first, so loading a row replaces the choice left by an
// earlier one.
void setGroupIndex(QButtonGroup* group, int index)
{
    if (QAbstractButton* button = group->button(index))
        button->setChecked(true);
    else if (QAbstractButton* first = group->button(0))
        first->setChecked(true);
}

} // namespace

// dtsAccount has to exist before buildOptionsPage, which binds controls to it, but it gets its
// connection and query only in openAccountRow. Choosing the page here loads no row; InitForm does
// that.
TfrmCreateAccount::TfrmCreateAccount(QWidget* parent, Page page)
    : TfrmRootDialog(QStringLiteral("frmCreateAccount"), parent), pages_(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("帐套选项"));
    WritesEntryAndLeave = false;   // runs before the login or is the program's frame
    ChecksRights = false;
    dtsAccount = new db::DataSet(nullptr, this);
    dtsAccount->setObjectName(QStringLiteral("dtsAccount"));
    auto* createPage = new QWidget;
    auto* optionsPage = new QWidget;
    buildCreatePage(createPage);
    buildOptionsPage(optionsPage);
    // The order of these two calls gives the stack indexes and must match the values of Page,
    // because activePage and setActivePage convert between them directly.
    pages_->addWidget(createPage);
    pages_->addWidget(optionsPage);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);
    setActivePage(page);
}

TfrmCreateAccount::~TfrmCreateAccount() = default;

TfrmCreateAccount::Page TfrmCreateAccount::activePage() const
{
    return Page(pages_->currentIndex());
}

void TfrmCreateAccount::setActivePage(Page page)
{
    pages_->setCurrentIndex(page);
}

void TfrmCreateAccount::buildCreatePage(QWidget* page)
{
    edtAccountName = new QLineEdit(page);
    edtAccountName->setObjectName(QStringLiteral("edtAccountName"));
    edtDBName = new QLineEdit(page);
    edtDBName->setObjectName(QStringLiteral("edtDBName"));
    rbRealData = new QRadioButton(QStringLiteral("正式数据"), page);
    rbRealData->setObjectName(QStringLiteral("rbRealData"));
    // Radio buttons with the same parent exclude each other in Qt, so this pair needs no
    // QButtonGroup. Real data is the default.
    rbRealData->setChecked(true);
    rbDemoData = new QRadioButton(QStringLiteral("演示数据"), page);
    rbDemoData->setObjectName(QStringLiteral("rbDemoData"));
    chkVista = new QCheckBox(QStringLiteral("Vista 操作系统"), page);
    chkVista->setObjectName(QStringLiteral("chkVista"));
    btnCreate = makeButton("btnCreate", "下一步");
    btnCreateCancel = makeButton("btnCreateCancel", "取消");

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("帐套名称"), page), 0, 0);
    fields->addWidget(edtAccountName, 0, 1, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("数据库名"), page), 1, 0);
    fields->addWidget(edtDBName, 1, 1, 1, 2);
    fields->addWidget(rbRealData, 2, 1);
    fields->addWidget(rbDemoData, 2, 2);
    fields->addWidget(chkVista, 3, 1, 1, 2);
    fields->setColumnMinimumWidth(1, 120);
    fields->setColumnStretch(2, 1);

    auto* notes = new QLabel(QStringLiteral("注意：\n"
                                            "1 创建帐套时必须在服务器上进行，请确认。\n"
                                            "2 帐套名和数据库名首字母不允许是数字。\n"
                                            "3 数据库名请尽量使用英文名称。\n"
                                            "4 演示数据用于对本版本的演示，正式数据用于正式使用"),
                             page);
    notes->setObjectName(QStringLiteral("lblNotes"));
    notes->setWordWrap(true);

    auto* buttons = ui::buttonRow({btnCreate, btnCreateCancel});
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addWidget(notes);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The buttons are connected through lambdas, so the handlers stay plain methods that can also
    // be called directly.
    connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
    connect(btnCreateCancel, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmCreateAccount::buildOptionsPage(QWidget* page)
{
    db::DataSet* row = dtsAccount;
    chkMinusStorage = checkBox(page, "chkMinusStorage", "允许负库存", row, "MinusStorage");
    chkUnderCostSale = checkBox(page, "chkUnderCostSale", "允许低于成本销售", row, "UnderCostSale");
    chkPrintPreview = checkBox(page, "chkPrintPreview", "打印单前需预览", row, "PrintPrivew");
    chkUseOA = checkBox(page, "chkUseOA", "启用OA信息管理", row, "USeOA");
    chkPos = checkBox(page, "chkPos", "Pos帐套", row, "PosFlag");
    // The box is in no layout, so unless hidden it would appear in the corner of the page. It
    // stays bound to PosFlag all the same.
    chkPos->hide();
    cmbGetBillType = new QComboBox(page);
    cmbGetBillType->setObjectName(QStringLiteral("cmbGetBillType"));
    // The item index is the number stored in GetBillType, 0 or 1. GetBillTypeChange compares the
    // text of the second item, so a new wording has to be changed there too.
    cmbGetBillType->addItems({QStringLiteral("日期+流水型"), QStringLiteral("流水线型")});
    lblOrderNoLength = new QLabel(QStringLiteral("流水号长度"), page);
    edtOrderNoLength = numberEdit(page, "edtOrderNoLength", new QIntValidator(0, 20, page), row, "OrderNoLength");
    edtCPriceY = numberEdit(page, "edtCPriceY", new QDoubleValidator(0, 1e6, 4, page), row, "CPriceY");
    edtCPriceX = numberEdit(page, "edtCPriceX", new QDoubleValidator(0, 1e6, 4, page), row, "CPriceX");
    cmbStorageCountType = new QComboBox(page);
    cmbStorageCountType->setObjectName(QStringLiteral("cmbStorageCountType"));
    // The index is stored as StorageCountType, 0 to 3. Although the list is hidden, loadChoices
    // and writeChoices still carry the value, so a stored 2 is written back as 2.
    cmbStorageCountType->addItems({QStringLiteral("加权平均"), QStringLiteral("先进先出"), QStringLiteral("后进先出"),
                                   QStringLiteral("最后进价")});
    cmbStorageCountType->hide();
    chkBirthAlarm = checkBox(page, "chkBirthAlarm", "客户生日提醒", row, "BirthAlarm");
    chkBirthAlarm->hide();
    edtAlarmBeforeDay = numberEdit(page, "edtAlarmBeforeDay", new QIntValidator(0, 366, page), row, "AlarmBeforeDay");
    edtAlarmBeforeDay->hide();
    btnSave = makeButton("btnSave", "确定");
    btnOptionsCancel = makeButton("btnOptionsCancel", "取消");

    // radioGroup both sets rgSalePrice and places edtCPriceY, so the edit has to be created before
    // this call. The same holds for the purchase group and edtCPriceX.
    auto* salePrice = radioGroup(page, "销售取价方式",
                                 {QStringLiteral("销售参考价"), QStringLiteral("客户最近销售价"),
                                  QStringLiteral("客户级别价格"), QStringLiteral("成本价乘")},
                                 rgSalePrice, edtCPriceY);
    auto* buyPrice = radioGroup(page, "进货取价方式",
                                {QStringLiteral("进货参考价"), QStringLiteral("供应商最近进价"),
                                 QStringLiteral("供应商级别价格"), QStringLiteral("成本价乘")},
                                rgBuyPrice, edtCPriceX);

    auto* checks = new QGridLayout;
    checks->addWidget(chkMinusStorage, 0, 0);
    checks->addWidget(chkUnderCostSale, 0, 1);
    checks->addWidget(chkPrintPreview, 1, 0);
    checks->addWidget(chkUseOA, 1, 1);
    auto* numbering = new QHBoxLayout;
    numbering->addWidget(new QLabel(QStringLiteral("取单号方式"), page));
    numbering->addWidget(cmbGetBillType);
    numbering->addSpacing(12);
    numbering->addWidget(lblOrderNoLength);
    numbering->addWidget(edtOrderNoLength);
    numbering->addStretch(1);
    auto* prices = new QHBoxLayout;
    prices->addWidget(salePrice);
    prices->addWidget(buyPrice);
    auto* buttons = ui::buttonRow({btnSave, btnOptionsCancel});
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 14);
    layout->addLayout(checks);
    layout->addLayout(numbering);
    layout->addLayout(prices);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(cmbGetBillType, &QComboBox::currentIndexChanged, this, [this] { GetBillTypeChange(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnOptionsCancel, &QPushButton::clicked, this, [this] { Close(); });
    // The list was filled before its signal was connected, so the first state has to be set by
    // hand: item 0 is selected and the number length is hidden.
    GetBillTypeChange();
}

void TfrmCreateAccount::FormShow()
{
    TfrmRootDialog::FormShow();
    NewAccountName.clear();
    NewDBName.clear();
    chkPos->hide();
    // With no account in use CurrentDBName is empty and the administrator test is skipped
    // altogether, so a first account can be made before there is any user to ask about.
    if (!common::CurrentDBName.isEmpty() && !common::IsSystemUser(connection(), common::CurrentUserCode)) {
        common::ShowInfo(QStringLiteral("对不起，只有系统管理员才有该权限！"));
        CloseAfterShow();
    }
}

// Only the options page needs a row at this point, that of the account in use. A new account's row
// is opened later by btnCreateClick, which knows its database name but not its number.
void TfrmCreateAccount::InitForm()
{
    TfrmRootDialog::InitForm();
    if (activePage() == OptionsPage)
        openAccountRow(QStringLiteral("AccountNo"), common::CurrentAccountNo);
}

// keyField becomes part of the statement text, so it must be a column name fixed in the code, as
// in both callers, while the key itself is bound. "AccountNo" gives "Where AccountNo=:Key".
void TfrmCreateAccount::openAccountRow(const QString& keyField, const QVariant& key)
{
    // The same data set serves repeated loads, so an earlier result is closed before the
    // connection and query are set.
    dtsAccount->close();
    dtsAccount->setConnection(&common::SharedConnection());
    // The full MSDB.dbo prefix finds the registry whichever database the shared connection is in.
    dtsAccount->setCommandText(QStringLiteral("Select* From MSDB.dbo.AccountInfo Where %1=:Key").arg(keyField));
    dtsAccount->parameters().set(QStringLiteral("Key"), db::Value::fromVariant(key));
    dtsAccount->open();
    // The lists and radio groups are not bound to the row, so they have to be filled after each
    // opening.
    loadChoices();
}

void TfrmCreateAccount::loadChoices()
{
    auto number = [this](const char* name) { return int(dtsAccount->fieldByName(QString::fromLatin1(name)).asInteger()); };
    // A number outside the list selects nothing: GetBillType 5 gives index -1, which writeChoices
    // later stores as 0.
    cmbGetBillType->setCurrentIndex(number("GetBillType"));
    cmbStorageCountType->setCurrentIndex(number("StorageCountType"));
    setGroupIndex(rgSalePrice, number("SGetPriceType"));
    setGroupIndex(rgBuyPrice, number("BuyPriceType"));
    // setCurrentIndex sends no signal when the index stays the same, so the visibility is
    // refreshed explicitly.
    GetBillTypeChange();
}

// Copies the unbound choices into the row. The row must already be in edit mode, so btnSaveClick
// calls this between beginEditing and post. qMax turns the -1 of an empty selection into 0.
void TfrmCreateAccount::writeChoices()
{
    auto field = [this](const char* name) { return dtsAccount->fieldByName(QString::fromLatin1(name)); };
    field("StorageCountType").setAsInteger(qMax(0, cmbStorageCountType->currentIndex()));
    field("GetBillType").setAsInteger(qMax(0, cmbGetBillType->currentIndex()));
    field("SGetPriceType").setAsInteger(qMax(0, rgSalePrice->checkedId()));
    field("BuyPriceType").setAsInteger(qMax(0, rgBuyPrice->checkedId()));
    // A number left empty counts as 0: the columns hold no empty value.
    for (const char* name : {"OrderNoLength", "CPriceY", "CPriceX", "AlarmBeforeDay"})
        if (field(name).isNull())
            field(name).setAsInteger(0);
}

// Shows the number length only for the running-number type. Hiding the edit does not clear its
// column, so an earlier length stays in the row.
void TfrmCreateAccount::GetBillTypeChange()
{
    const bool running = cmbGetBillType->currentText() == QStringLiteral("流水线型");
    lblOrderNoLength->setVisible(running);
    edtOrderNoLength->setVisible(running);
}

// Stops at the first rule that fails, after showing its message. The empty tests come first
// because at(0) further down needs at least one character, and the registry lookups come last so
// that they run only for names that passed the text rules.
bool TfrmCreateAccount::ValidateNewAccount(const QString& accountName, const QString& dbName)
{
    const QString name = accountName.trimmed();
    const QString database = dbName.trimmed();
    if (name.isEmpty()) {
        common::ShowInfo(QStringLiteral("帐套名能为空"));
        edtAccountName->setFocus();
        return false;
    }
    if (database.isEmpty()) {
        common::ShowInfo(QStringLiteral("数据名能为空"));
        edtDBName->setFocus();
        return false;
    }
    // The prefix test respects case: Demo1 is refused here, while demo1 goes on to the next rules.
    if (database.startsWith(QLatin1String("Demo"), Qt::CaseSensitive)) {
        common::ShowInfo(QStringLiteral("数据库名前四位不能为Demo"));
        return false;
    }
    if (database.at(0).isDigit()) {
        ui::dialogs().message({QStringLiteral("提示"), QStringLiteral("数据库名的第一个字符不能为数字!  "),
                               ui::MessageIcon::Information, ui::MessageButtons::Ok, ui::Answer::Ok});
        edtDBName->selectAll();
        edtDBName->setFocus();
        return false;
    }
    // The name becomes a file of the server and a word of its statements.
    if (!db::Server::isValidDatabaseName(database) || db::Server::isMsdb(database)) {
        common::ShowInfo(QStringLiteral("数据库名只能由英文字母、数字和下划线组成！"));
        edtDBName->selectAll();
        edtDBName->setFocus();
        return false;
    }
    // Account name and database name must each be new to the registry; a fresh name with a used
    // database, or the reverse, is refused.
    if (AccountRegistryHas(QStringLiteral("AccountName"), name)) {
        common::ShowInfo(QStringLiteral("已存在相同的帐套名"));
        return false;
    }
    if (AccountRegistryHas(QStringLiteral("DBName"), database)) {
        common::ShowInfo(QStringLiteral("已存在相同的数据名"));
        return false;
    }
    return true;
}

// Validates the names, gathers the source files, creates the account under a progress form and
// then offers the options page. Each early return leaves the dialog open on the create page with
// the typed names, so the user can correct them and try again.
void TfrmCreateAccount::btnCreateClick()
{
    const QString accountName = edtAccountName->text().trimmed();
    const QString dbName = edtDBName->text().trimmed();
    if (!ValidateNewAccount(accountName, dbName))
        return;
    AccountSource source;
    source.backupFile = common::programFile(rbDemoData->isChecked() ? QStringLiteral("Data/yszt.dat")
                                                                    : QStringLiteral("Data/Korv.dat"));
    if (chkVista->isChecked()) {
        source.dataFile = firstDataFile(QStringLiteral("*.MDF"));
        source.logFile = firstDataFile(QStringLiteral("*.LDF"));
        if (source.dataFile.isEmpty() || source.logFile.isEmpty()) {
            common::ShowError(QStringLiteral("数据库MDF或LDF文件不存在"));
            return;
        }
        // The new database may not bear the template's own file name: with Data/Base.MDF as the
        // template, the name Base is refused.
        if (dbName == QFileInfo(source.dataFile).completeBaseName()) {
            common::ShowError(QStringLiteral("数据库名不能为") + QDir::toNativeSeparators(source.dataFile));
            return;
        }
    }
    // The backup file must exist in both modes, since ticking chkVista adds the data and log files
    // without replacing it.
    if (!QFileInfo::exists(source.backupFile)) {
        common::ShowError(QStringLiteral("KORV.dat文件不存在"));
        return;
    }

    // The unique_ptr removes the progress form on every way out, including the failure returns
    // below.
    auto progress = std::make_unique<forms::TfrmProgressForm>(this);
    progress->ShowCentred();
    // The lambda holds progress by reference and reads it at each call, so it must not be called
    // after progress.reset().
    auto step = [&](int amount) { ui::sendFormMessage(progress.get(), ui::ProgressStep, amount); };
    step(20);
    bool created = false;
    try {
        created = CreateRegisteredAccount(source, accountName, dbName, common::GetSqlDataRoot(), step);
    } catch (...) {
        // The text has to be built inside the handler, because std::current_exception() refers to
        // the failure only while it is being handled. Catching everything also keeps exceptions
        // out of Qt's event loop.
        ui::dialogs().message({QString(),
                               QStringLiteral("创建帐套失败！原因：")
                                   + ui::Application::exceptionText(std::current_exception()),
                               ui::MessageIcon::Error, ui::MessageButtons::Ok, ui::Answer::Ok});
        return;
    }
    if (!created)
        return;

    // The names are set before the question because the account exists whatever the answer.
    // Cancelling the options page afterwards closes without setting result 1 here, so the names,
    // not the result, tell that an account was made.
    NewAccountName = accountName;
    NewDBName = dbName;
    const ui::Answer answer = ui::ask(QStringLiteral("提示"), QStringLiteral("创建帐套成功！\n\r是否设置该帐套参数选项目？"),
                                      ui::MessageIcon::Information, ui::MessageButtons::YesNo, ui::Answer::Yes);
    progress.reset();
    if (answer != ui::Answer::Yes) {
        setModalResult(1);
        Close();
        return;
    }
    // The dialog is already showing, so the new row is loaded directly, found by its database
    // name.
    setActivePage(OptionsPage);
    openAccountRow(QStringLiteral("DBName"), dbName);
}

void TfrmCreateAccount::btnSaveClick()
{
    // Without a loaded row there is nothing to save, and the dialog stays open.
    if (!dtsAccount->isOpen() || dtsAccount->isEmpty())
        return;
    ui::beginEditing(*dtsAccount);
    writeChoices();
    dtsAccount->post();
    // Comes after the post so that the program takes over the values just saved.
    ReloadAccountOptions();
    setModalResult(1);
    Close();
}

// Number and database name must both match, the name without regard to case. With account 3 in
// Shop in use, row 3 with shop is loaded and row 4 with Shop2 is passed over.
void TfrmCreateAccount::ReloadAccountOptions()
{
    // The options of another account (one just made) must not take over the
    // identity of the account the program works in.
    const bool current = dtsAccount->fieldByName(QStringLiteral("AccountNo")).asInteger() == common::CurrentAccountNo
        && dtsAccount->fieldByName(QStringLiteral("DBName")).asString().compare(common::CurrentDBName, Qt::CaseInsensitive) == 0;
    if (current)
        LoadAccountOptions(*dtsAccount, true);
}

} // namespace shell
