/*
 * Builds the program's main frame, with menu bar, MDI area, status panels and the OA poll timer,
 * and carries out what its menu entries name. The constructor turns the menu table into actions; a
 * click goes through runEntry to a form, a window action or a command. Once an operator is logged
 * in, InitForm adapts the menu to account and rights. A switch of operator or account closes the
 * inner windows, restores the menu as defined and adapts it again. These steps find menu items by
 * object name through items_.
 */
#include "shell/mainwindow/MainWindow.h"

#include "admin/maintenance/ProgramControl.h"
#include "common/ConfigFile.h"
#include "common/DataModule.h"
#include "common/OpenForms.h"
#include "common/ProcessValues.h"
#include "common/ProgramPaths.h"
#include "common/Rights.h"
#include "common/ServerAccess.h"
#include "forms/registry/FormRegistry.h"
#include "platform/db/DataSet.h"
#include "platform/db/LockWaitNotice.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormHost.h"
#include "platform/ui/Skin.h"
#include "shell/OAReceiveWindow.h"
#include "shell/mainwindow/ConfigurationWizard.h"
#include "shell/mainwindow/ExceptionHandler.h"
#include "shell/mainwindow/FormOpening.h"
#include "shell/mainwindow/MenuRights.h"
#include "shell/startup/StartUp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

// The calculator of the desktop: the first one installed.
QString calculatorProgram()
{
    for (const char* name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            return program;
    }
    // With none installed a name is still returned, so openExternal gets a program to try and not
    // an empty string.
    return QStringLiteral("gnome-calculator");
}

// Returns the read-only query already opened; the caller owns it. The parameter is set between the
// command text and open, so the statement runs with its value; without a parameter name none is
// set.
std::unique_ptr<db::DataSet> openQuery(db::Connection& connection, const QString& sql, const QString& parameter = {},
                                       const QString& value = {})
{
    auto query = std::make_unique<db::DataSet>(&connection);
    query->setLockType(db::LockType::ReadOnly);
    query->setCommandText(sql);
    if (!parameter.isEmpty())
        query->parameters().set(parameter, value);
    query->open();
    return query;
}

void setVisibleIfFound(QAction* item, bool visible)
{
    // menuItem gives null for a name the table does not have, so an option may refer to an item
    // that is absent from the menu.
    if (item)
        item->setVisible(visible);
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : forms::TfrmRoot(QStringLiteral("frmMain"), parent), mdiArea_(new QMdiArea(this))
{
    setWindowTitle(QStringLiteral("柯沃工厂管理软件"));
    WritesEntryAndLeave = false;   // runs before the login or is the program's frame
    ChecksRights = false;
    setWindowFlag(Qt::Window, true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    suiMainMenu1 = new QMenuBar(this);
    suiMainMenu1->setObjectName(QStringLiteral("suiMainMenu1"));
    suiMainMenu1->setNativeMenuBar(false);
    layout->setMenuBar(suiMainMenu1);

    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(mdiArea_, 1);
    // Registered here because ui::showMdi is given only a form and no area; the destructor
    // withdraws it.
    ui::setMdiArea(mdiArea_);
    ui::applySkin(*mdiArea_);

    suiStatusBar1 = new QStatusBar(this);
    suiStatusBar1->setObjectName(QStringLiteral("suiStatusBar1"));
    suiStatusBar1->setSizeGripEnabled(false);
    // The panel is appended last in the loop, so panels_.size() is its index meanwhile. Panels 0
    // to 2 get the fixed widths 180, 200 and 150; panel 3 is at least 50 wide and, with stretch 1,
    // takes the remaining width.
    for (int width : {180, 200, 150, 50}) {
        auto* panel = new QLabel(suiStatusBar1);
        panel->setObjectName(QStringLiteral("Panel%1").arg(panels_.size()));
        panel->setMinimumWidth(width);
        if (panels_.size() < 3)
            panel->setFixedWidth(width);
        suiStatusBar1->addWidget(panel, panels_.size() < 3 ? 0 : 1);
        panels_ << panel;
    }
    layout->addWidget(suiStatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmMain::PollOA);
    // Lets code outside the window end the program, pause the poll and resume it. The pause
    // reports whether the timer was running, so that a caller can avoid starting a poll that was
    // off before. The callbacks hold this window and are emptied in the destructor.
    maintenance::programControl() = {
        [this] { EndProgram(); },
        [this] {
            const bool running = Timer1->isActive();
            Timer1->stop();
            return running;
        },
        [this] { Timer1->start(); },
    };

    buildWindowActions();
    buildMenu();
    InstallApplicationExceptionHandler();
    db::setLockWaitObserver([this](bool waiting) { ShowLockWait(waiting); });
    resize(1280, 800);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmMain::~TfrmMain()
{
    // The observer and the program control callbacks hold this window, so they are withdrawn
    // before it goes.
    db::setLockWaitObserver({});
    // Override cursors form a stack of the application, so one set during a wait would outlive the
    // window.
    if (lockWaitShown_)
        QApplication::restoreOverrideCursor();
    Timer1->stop();
    maintenance::programControl() = {};
    ui::Application::setExceptionHandler(nullptr);
    common::ReconnectBeforePresses(false);
    // Another area may have been registered in the meantime; only this window's own is withdrawn.
    if (ui::mdiArea() == mdiArea_)
        ui::setMdiArea(nullptr);
}

void TfrmMain::ShowLockWait(bool waiting)
{
    // Another thread's connection (a background duty) waits unseen.
    if (QThread::currentThread() != thread() || waiting == lockWaitShown_)
        return;
    // With the test above, a repeated call for the same state does nothing, so each
    // setOverrideCursor is matched by a single restore. The queued call below is harmless too when
    // the end of the wait was already reported.
    lockWaitShown_ = waiting;
    if (waiting) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        suiStatusBar1->showMessage(QStringLiteral("正在等待其他用户完成对数据的修改……"));
        // Back in the event loop, no statement of this thread waits any more.
        QTimer::singleShot(0, this, [this] { ShowLockWait(false); });
    } else {
        QApplication::restoreOverrideCursor();
        suiStatusBar1->clearMessage();
    }
    // The window thread is held by the wait: drawn now, not by the event loop.
    suiStatusBar1->repaint();
}

bool TfrmMain::StartUp()
{
    // The qualifier is needed: a bare StartUp would name this member and not the function of the
    // namespace.
    return shell::StartUp(this);
}

// ---- Menu ------------------------------------------------------------------------------

void TfrmMain::buildMenu()
{
    for (const MenuEntry& top : mainMenuEntries()) {
        QMenu* menu = suiMainMenu1->addMenu(top.caption);
        menu->setObjectName(top.name);
        // Menu and action carry the same name, but items_ holds the action, since visibility is
        // set on the action; submenu() gets back from it to the menu.
        menu->menuAction()->setObjectName(top.name);
        menu->menuAction()->setVisible(!top.hidden);
        items_.insert(top.name, menu->menuAction());
        addEntries(menu, top.children);
    }
    // The window list is rebuilt each time the menu is about to open, so opening, closing or
    // renaming a window needs no update here.
    if (QMenu* windows = submenu(QStringLiteral("NWindow")))
        connect(windows, &QMenu::aboutToShow, this, [this] { windowListItems(); });
}

void TfrmMain::addEntries(QWidget* parentMenu, const std::vector<MenuEntry>& entries)
{
    // Both callers pass a QMenu, which the unchecked cast relies on. Every entry adds exactly one
    // action, separators included, so action i of a menu belongs to entry i; restoreMenuDefinition
    // depends on that.
    auto* menu = static_cast<QMenu*>(parentMenu);
    for (const MenuEntry& entry : entries) {
        QAction* item = nullptr;
        if (entry.isSeparator()) {
            item = menu->addSeparator();
        } else if (entry.isSubmenu()) {
            QMenu* sub = menu->addMenu(entry.caption);
            sub->setObjectName(entry.name);
            item = sub->menuAction();
            addEntries(sub, entry.children);
        } else {
            item = menu->addAction(entry.caption);
            if (!entry.shortcut.isEmpty())
                item->setShortcut(QKeySequence(entry.shortcut));
            // Holding the entry by reference is sound because the entries come from the static
            // table of mainMenuEntries, which is neither changed nor freed while the window lives.
            connect(item, &QAction::triggered, this, [this, &entry] { runEntry(entry); });
        }
        item->setObjectName(entry.name);
        item->setVisible(!entry.hidden);
        if (!entry.name.isEmpty())
            items_.insert(entry.name, item);
    }
}

void TfrmMain::restoreMenuDefinition()
{
    // A std::function, because the lambda calls itself for submenus. Entries and actions are
    // paired by position, since separators have no name to look them up by.
    std::function<void(const std::vector<MenuEntry>&, QMenu*)> restore = [&](const std::vector<MenuEntry>& entries,
                                                                            QMenu* menu) {
        const QList<QAction*> actions = menu->actions();
        // Actions beyond the table's entries were appended at run time and are left alone. In a
        // menu with five entries and three reports, actions 0 to 4 are reset and 5 to 7 keep their
        // state.
        for (std::size_t i = 0; i < entries.size() && int(i) < actions.size(); ++i) {
            actions[int(i)]->setVisible(!entries[i].hidden);
            if (entries[i].isSubmenu() && actions[int(i)]->menu())
                restore(entries[i].children, actions[int(i)]->menu());
        }
    };
    for (const MenuEntry& top : mainMenuEntries()) {
        QAction* item = menuItem(top.name);
        item->setVisible(!top.hidden);
        restore(top.children, item->menu());
    }
}

QAction* TfrmMain::menuItem(const QString& name) const
{
    // Null for an unknown name; callers have to test for it unless the name comes from the table
    // itself.
    return items_.value(name);
}

QMenu* TfrmMain::submenu(const QString& name) const
{
    QAction* item = menuItem(name);
    return item ? item->menu() : nullptr;
}

QLabel* TfrmMain::statusPanel(int index) const
{
    return panels_.value(index);
}

void TfrmMain::runEntry(const MenuEntry& entry)
{
    switch (entry.targetKind) {
    case TargetKind::Form:
        OpenForm(entry.target, entry.mode, this, entry.keepWindowState);
        break;
    case TargetKind::WindowAction:
        if (QAction* action = windowAction(entry.target))
            action->trigger();
        break;
    case TargetKind::Command:
        runCommand(entry.target);
        break;
    // An entry with neither target nor children is a plain item whose click does nothing.
    case TargetKind::None:
        break;
    }
}

void TfrmMain::runCommand(const QString& command)
{
    // The names are those after "command:" in the menu table, compared with case; an unknown one
    // is ignored without a message.
    if (command == QLatin1String("ChangeOperator")) {
        ChangeOperator();
    } else if (command == QLatin1String("ChangeAccount")) {
        ChangeAccount();
    } else if (command == QLatin1String("AccountOptions")) {
        RunAccountOptions();
    } else if (command == QLatin1String("Exit")) {
        // Goes through closeEvent, so the user is asked before the program is left.
        close();
    } else if (command == QLatin1String("Calculator")) {
        ui::openExternal(calculatorProgram());
    } else if (command == QLatin1String("HelpFile")) {
        ui::openExternal(common::programFile(QStringLiteral("Korva说明书.chm")));
    } else if (command == QLatin1String("OnlineSupport")) {
        ui::openExternal(OnlineSupportAddress());
    } else if (command == QLatin1String("RemoteAssistance")) {
        OfferRemoteAssistance();
    }
}

// ---- Window actions ----------------------------------------------------------------------

void TfrmMain::buildWindowActions()
{
    // The names are what the menu table puts after "action:". runEntry looks them up at the click,
    // so menu and actions do not depend on the order in which they are built.
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"WindowClose1", [this] { mdiArea_->closeActiveSubWindow(); }},
        {"WindowCascade1", [this] { ui::cascadeMdi(*mdiArea_); }},
        {"WindowTileHorizontal1", [this] { ui::tileMdi(*mdiArea_, Qt::Vertical); }},
        {"WindowTileVertical1", [this] { ui::tileMdi(*mdiArea_, Qt::Horizontal); }},
        {"WindowMinimizeAll1",
         [this] {
             for (QMdiSubWindow* sub : mdiArea_->subWindowList())
                 sub->showMinimized();
         }},
        {"WindowArrange1", [this] { arrangeIcons(); }},
    };
    for (const auto& [name, run] : actions) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        // The connection keeps its own copy of the function, so the local array may go when this
        // method returns.
        connect(action, &QAction::triggered, this, run);
        WindsowActionList << action;
    }
}

QAction* TfrmMain::windowAction(const QString& name) const
{
    for (QAction* action : WindsowActionList)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

QList<QAction*> TfrmMain::windowListItems()
{
    QMenu* menu = submenu(QStringLiteral("NWindow"));
    if (!menu)
        return {};
    // windowList_ also holds the separator, which the returned list leaves out, so a rebuild
    // removes everything the last one added and nothing of the table's items.
    for (QAction* item : std::as_const(windowList_)) {
        menu->removeAction(item);
        delete item;
    }
    windowList_.clear();
    // Creation order keeps a window's number the same when another one is activated; closing an
    // earlier window moves the later ones up.
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty())
        return {};
    windowList_ << menu->addSeparator();
    QList<QAction*> items;
    for (QMdiSubWindow* sub : windows) {
        const QWidget* form = sub->widget();
        const QString title = form ? form->windowTitle() : sub->windowTitle();
        const int number = int(items.size()) + 1;
        // The first nine get their digit as access key: a third window titled Orders reads "&3
        // Orders". From the tenth on the title stands alone.
        QAction* item = menu->addAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
        item->setObjectName(QStringLiteral("WindowListItem%1").arg(number));
        item->setCheckable(true);
        item->setChecked(sub == mdiArea_->currentSubWindow());
        // The window may be gone by the time the item is triggered; the guarded pointer is then
        // null and the click does nothing.
        connect(item, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(sub)] {
            if (!window)
                return;
            if (window->isMinimized())
                window->showNormal();
            mdiArea_->setActiveSubWindow(window);
        });
        items << item;
        windowList_ << item;
    }
    return items;
}

// Minimised windows in a row along the bottom of the frame.
void TfrmMain::arrangeIcons()
{
    const QRect area = mdiArea_->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        // Only minimised windows reach this point, so the size is that of the reduced title bar
        // and the window's bottom edge lands on that of the viewport.
        const QSize size = sub->size();
        if (x > 0 && x + size.width() > area.width())
            x = 0;
        sub->move(x, area.height() - size.height());
        x += size.width();
    }
}

// ---- After the login ------------------------------------------------------------------------

void TfrmMain::FormShow()
{
    forms::TfrmRoot::FormShow();
    OpenForm(QStringLiteral("TfrmGuidForm"), OpenMode::NewEachClick, this);
    // The constructor only sets the interval. Polling starts here when OA is enabled, and
    // afterSwitch decides again for a new operator or account.
    if (common::OAEnabled)
        Timer1->start();
}

void TfrmMain::InitForm()
{
    forms::TfrmRoot::InitForm();
    // Shown without a logged-in operator (the start-up check let none in):
    // there is no account to read, the menu stays as defined.
    if (common::CurrentUserNo.isEmpty())
        return;
    loadAccountMenus(true);
    // Read before the panels are filled, as the first panel shows it. A later switch does not read
    // it again and shows the same value.
    common::ServerName = common::IniReadString(common::ConfigFileName, QStringLiteral("服务器配置"), QStringLiteral("服务器名"));
    showLoginPanels();
    panels_[3]->setText(QStringLiteral("版本：") + QStringLiteral(" V") + common::GetDatabaseVersion(connection()));
}

void TfrmMain::ApplyMenuOptions()
{
    setVisibleIfFound(menuItem(QStringLiteral("NFZOA")), common::OAEnabled);
    setVisibleIfFound(menuItem(QStringLiteral("NQT")), false);
    setVisibleIfFound(menuItem(QStringLiteral("NReportQT")), false);
}

void TfrmMain::loadAccountMenus(bool atLogin)
{
    // Options come before rights: showing NFZOA afterwards could bring back an item the rights
    // have just hidden.
    ApplyMenuOptions();
    // A system user skips the rights step and sees the menu as the table and the options leave it.
    if (!common::IsSystemUser(connection(), common::CurrentUserCode)) {
        if (atLogin)
            HideDeniedMenus(suiMainMenu1, DeniedMenuNames(connection(), common::CurrentUserNo));
        else
            FilterMenuByRights(connection(), suiMainMenu1);
    }
    common::LoadProductionSettings(connection());
    BuildCustomReportMenu();
    // Comes after the steps above so that nothing shows the two items again. On a switch
    // restoreMenuDefinition has reset them first, so they do not stay hidden because of the
    // previous account.
    if (common::SkipProcessHandover) {
        setVisibleIfFound(menuItem(QStringLiteral("N57")), false);
        setVisibleIfFound(menuItem(QStringLiteral("N227")), false);
    }
}

void TfrmMain::showLoginPanels()
{
    panels_[0]->setText(QStringLiteral("服务器名：") + common::ServerName);
    panels_[1]->setText(QStringLiteral("帐套名：") + common::CurrentAccountName);
    panels_[2]->setText(QStringLiteral("当前用户：") + common::CurrentUserName);
}

// ---- User-defined reports ---------------------------------------------------------------------

void TfrmMain::BuildCustomReportMenu()
{
    // Run again on each switch, so the reports of the last account go first. The lookup entry is
    // removed only when it points to this very item, because a table item or another report may
    // hold the name.
    for (QAction* item : std::as_const(CustomReportItems)) {
        if (items_.value(item->objectName()) == item)
            items_.remove(item->objectName());
        // Deleting the action also takes it out of the menu.
        delete item;
    }
    CustomReportItems.clear();
    QMenu* reports = submenu(QStringLiteral("N324"));
    // A null StopFlag counts as not stopped. The left join keeps a report without a module row;
    // its name and key then come from null fields.
    auto rows = openQuery(connection(), QStringLiteral(
        "select  a.*,b.ModuleNo,MenuName from XTSqlData a  left join XTModule       b on a.ModuleId=b.ModuleId  where DataType='自定义报表' and isnull(StopFlag,0)=0 "));
    for (rows->first(); !rows->eof(); rows->next()) {
        auto* item = new QAction(rows->fieldByName(QStringLiteral("Name")).asString(), this);
        item->setObjectName(rows->fieldByName(QStringLiteral("MenuName")).asString());
        // The item's hint (its status tip) is the report's module key.
        item->setStatusTip(rows->fieldByName(QStringLiteral("ModuleNo")).asString());
        connect(item, &QAction::triggered, this, [this, item] { CustomReportClick(item); });
        reports->addAction(item);
        CustomReportItems << item;
        // The first holder of a name keeps it: of two reports with the same MenuName both are in
        // the menu, but menuItem finds only the first.
        if (!item->objectName().isEmpty() && !items_.contains(item->objectName()))
            items_.insert(item->objectName(), item);
    }
}

void TfrmMain::CustomReportClick(QAction* item)
{
    const QString hint = item->statusTip();
    forms::FormRequest request;
    // The report works on the connection this window was given. The member call needs this->, as
    // the local request hides the method's name.
    request.connection = this->request().connection;
    QString title = item->text();
    // The row is read again at the click, so a report renamed since the menu was built opens under
    // its present name. If no row is found, the item's text stays the title and the request
    // carries no report keys.
    auto report = openQuery(connection(), QStringLiteral(
        "select  a.*,b.ModuleNo from XTSqlData a  left join XTModule       b on a.ModuleId=b.ModuleId  where ModuleNo=:ModuleNo "),
        QStringLiteral("ModuleNo"), hint);
    if (!report->isEmpty()) {
        request.customReportDataNo = report->fieldByName(QStringLiteral("DataNo")).asString();
        request.customReportModuleNo = report->fieldByName(QStringLiteral("ModuleNo")).asString();
        title = report->fieldByName(QStringLiteral("Name")).asString();
    }
    // One active condition row with DateFlag 1 for this module is enough to choose TfrmText;
    // otherwise TfrmText1 is created.
    const bool hasDateCondition = !openQuery(connection(), QStringLiteral(
        "select dtMemo from XTJDQry a left join XTModule b on a.ModuleId=b.ModuleId where isnull(StopFlag,0)=0 and isnull(DateFlag,0)=1 and ModuleNo=:ModuleNo "),
        QStringLiteral("ModuleNo"), hint)->isEmpty();

    // A window without a module key cannot be told apart from any other.
    if (!request.customReportModuleNo.isEmpty()) {
        if (QWidget* open = common::FormHandleByHint(request.customReportModuleNo)) {
            ui::activateForm(open);
            return;
        }
    }
    QWidget* form =
        forms::createForm(hasDateCondition ? QStringLiteral("TfrmText") : QStringLiteral("TfrmText1"), request);
    ui::setOwner(form, this);
    // The tool tip marks the window with its module key, the value the search by hint above asks
    // for when the same report is clicked again.
    form->setToolTip(request.customReportModuleNo);
    form->setWindowTitle(title);
    ui::showMdi(form);
    if (QMdiSubWindow* sub = ui::subWindowOf(form))
        sub->showNormal();
}

// ---- Switching operator or account -----------------------------------------------------------

bool TfrmMain::closeInnerWindows()
{
    // The list is a copy, so closing windows does not disturb the loop. The first refusal ends it;
    // windows closed before that stay closed.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList()) {
        if (!sub->close())
            return false;
    }
    return true;
}

void TfrmMain::ChangeOperator()
{
    switchTo(WizardPage::Login);
}

void TfrmMain::ChangeAccount()
{
    switchTo(WizardPage::Account);
}

// The open windows close once the switch is confirmed, before it takes
// effect: they would otherwise go on under the new operator or write into the
// new account. A cancelled wizard leaves them open; a window that will not
// close stops the switch.
void TfrmMain::switchTo(WizardPage page)
{
    if (RunConfigurationWizard(page, [this] { return closeInnerWindows(); }))
        afterSwitch();
    // The guide window is closed along with the others, even when a later window refuses and stops
    // the switch, so it is opened again in both cases. After a cancelled wizard it may still be
    // there and is kept.
    if (!common::FormExists(QStringLiteral("frmGuidForm")))
        OpenForm(QStringLiteral("TfrmGuidForm"), OpenMode::NewEachClick, this);
}

// What the windows and menus read from the account or the operator is read
// again: the menu as defined, then rights, options, reports and the OA poll.
// The version panel keeps the first login's version.
void TfrmMain::afterSwitch()
{
    // Has to come first: the rights step hides items, and without the reset those denied to the
    // previous operator would stay hidden for the next one.
    restoreMenuDefinition();
    loadAccountMenus(false);
    if (common::OAEnabled)
        Timer1->start();
    else
        Timer1->stop();
    showLoginPanels();
}

// ---- OA and closing -----------------------------------------------------------------------------

// A failing poll stops polling for the rest of the run and shows nothing;
// the connection is repaired when another action's failure reaches the
// application-wide handler.
void TfrmMain::PollOA()
{
    try {
        ShowIncomingOAMessages(connection());
    } catch (...) {
        Timer1->stop();
    }
}

void TfrmMain::EndProgram()
{
    // Stopped first, so that no further poll starts while the program is ending.
    Timer1->stop();
    try {
        WriteUserLog(common::CurrentUserName, QStringLiteral("退出系统"));
    } catch (...) {
        // The program ends all the same.
    }
    EndProgramWith(0);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The Exit command arrives here through close(). EndProgram does not pass this way: it asks
    // nothing and writes its own log entry.
    if (ui::ask(QStringLiteral("提示"), QStringLiteral("确实要退出系统吗？"), ui::MessageIcon::Information,
                ui::MessageButtons::YesNo, ui::Answer::Yes)
        != ui::Answer::Yes) {
        Timer1->stop();
        event->ignore();
        return;
    }
    WriteUserLog(common::CurrentUserName, QStringLiteral("退出系统"));
    forms::TfrmRoot::closeEvent(event);
}

} // namespace shell
