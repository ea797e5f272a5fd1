#pragma once
// TfrmMain: the program's main window, a maximised MDI frame titled
// "柯沃工厂管理软件". Its menu bar is built from MainMenu.table; after the
// login it hides what the operator may not open, loads the production
// options, lists the user-defined reports under "其他报表", fills the status
// bar (server, account, operator, version) and shows the navigation form.
// Its timer polls the OA messages once a second while the account uses OA;
// the maintenance windows end the program and pause the poll through the
// hooks it sets in maintenance::programControl().

#include "forms/RootForm.h"
#include "shell/mainwindow/ConfigurationWizard.h"
#include "shell/mainwindow/MainMenuTable.h"

#include <QHash>
#include <QList>

class QCloseEvent;
class QLabel;
class QMdiArea;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;

namespace shell {

class TfrmMain : public forms::TfrmRoot {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QMdiArea* mdiArea() const { return mdiArea_; }

    // The start-up check: connects to the server, lets the user choose an
    // account and log in. False ends the program before the window shows.
    virtual bool StartUp();

    // ---- Components ----------------------------------------------------------------
    QMenuBar* suiMainMenu1;
    QStatusBar* suiStatusBar1;
    QTimer* Timer1;                     // OA poll, 1000 ms, off at start
    QList<QAction*> WindsowActionList;  // the six window actions of "窗口(&L)"
    QList<QAction*> CustomReportItems;  // the user-defined report items under N324

    // Status bar panels: 0 server, 1 account, 2 operator, 3 version.
    QLabel* statusPanel(int index) const;
    // The menu item of that name (a submenu's own item included); null when none.
    QAction* menuItem(const QString& name) const;
    QMenu* submenu(const QString& name) const;
    // The window action of that name (WindowClose1 ...); null when none.
    QAction* windowAction(const QString& name) const;
    // The items at the foot of "窗口(&L)" that list the open windows, in the
    // order they were opened, the active one ticked; made again each time
    // the menu opens. Choosing one brings its window to the front.
    QList<QAction*> windowListItems();

    // ---- Behaviour ------------------------------------------------------------------
    void InitForm() override;
    // NFZOA follows the OA option; NQT and NReportQT stay hidden.
    void ApplyMenuOptions();
    void BuildCustomReportMenu();
    void CustomReportClick(QAction* item);
    // "切换操作员" and "切换帐套".
    void ChangeOperator();
    void ChangeAccount();
    // One pass of the OA poll; a failure switches the timer off for good.
    void PollOA();
    // Ends the program without the exit question (after a restore or a
    // rebuild): the OA poll stops, "退出系统" goes to the user log and the
    // event loop ends. The maintenance windows reach it through
    // maintenance::programControl(), which the window fills while it lives.
    void EndProgram();
    // While a statement waits for another desk's write lock: a busy cursor
    // and a line in the status bar that it waits for another user, until the
    // lock is had or the time-out passes (db::setLockWaitObserver).
    void ShowLockWait(bool waiting);

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool lockWaitShown_ = false;
    void buildMenu();
    void addEntries(QWidget* menu, const std::vector<MenuEntry>& entries);
    void buildWindowActions();
    void runEntry(const MenuEntry& entry);
    void runCommand(const QString& command);
    // Hides what the operator may not open (login: one query for the whole menu).
    void applyRightsAtLogin();
    // Every item back to its visibility as defined.
    void restoreMenuDefinition();
    // The state read from the account: menu options and rights, production
    // options, user-defined reports, handover items.
    void loadAccountMenus(bool atLogin);
    void showLoginPanels();
    // Closes every window inside the frame; false when one refused.
    bool closeInnerWindows();
    // Runs the wizard on the page; windows close once the switch is confirmed.
    void switchTo(WizardPage page);
    void afterSwitch();
    void arrangeIcons();

    QMdiArea* mdiArea_;
    QList<QAction*> windowList_;
    QList<QLabel*> panels_;
    QHash<QString, QAction*> items_;
};

// The main window of the process; null until the program creates it.
inline TfrmMain* frmMain = nullptr;

} // namespace shell
