#pragma once
// A logged-in account with the main window shown on it, and helpers to read
// the built menu. The window is destroyed without the exit question.

#include "common/ProcessValues.h"
#include "shell/mainwindow/MainWindow.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace mainwindow_tests {

// An operator (not an administrator) granted the "open" right on the modules
// of the given menu items.
inline void addOperator(testing_support::AccountFixture& account, const QString& userNo, const QString& userCode,
                        const QString& userName, const QStringList& grantedMenuNames)
{
    account.exec(QStringLiteral("Insert Into JBUser(UserNo,UserCode,UserName,SystemFlag) Values('%1','%2','%3',0)")
                     .arg(userNo, userCode, userName));
    for (const QString& menuName : grantedMenuNames)
        account.exec(QStringLiteral("Insert Into XTOPRight(UserNo,ModuleID,RightTypeNo) "
                                    "Select '%1',ModuleId,'001' From XTModule Where MenuName='%2'")
                         .arg(userNo, menuName));
}

class MainWindowFixture {
public:
    explicit MainWindowFixture(testing_support::AccountOptions options = {}) : account(std::move(options)) {}
    ~MainWindowFixture() { closeWindow(); }

    // Creates and shows the main window (its login work runs in the show).
    shell::TfrmMain& open()
    {
        window = std::make_unique<shell::TfrmMain>();
        shell::frmMain = window.get();
        window->show();
        return *window;
    }
    void closeWindow()
    {
        shell::frmMain = nullptr;
        window.reset();
    }

    QAction* item(const QString& name) const
    {
        QAction* action = window->menuItem(name);
        if (!action)
            ADD_FAILURE() << "no menu item " << name.toStdString();
        return action;
    }
    void click(const QString& name) const
    {
        if (QAction* action = item(name))
            action->trigger();
    }

    testing_support::AccountFixture account;
    std::unique_ptr<shell::TfrmMain> window;
};

// Every item below the menu, depth first, with the submenu holding it.
inline void forEachItem(QWidget* menu, const std::function<void(QAction*, QWidget* holder)>& visit)
{
    for (QAction* item : menu->actions()) {
        visit(item, menu);
        if (item->menu())
            forEachItem(item->menu(), visit);
    }
}

// Another desk on the account takes the write lock and keeps it for
// `heldMs`; meanwhile this desk writes, waiting for it (the lock-wait hooks
// set beforehand run while it waits). Returns how long the write took.
inline qint64 writeWhileAnotherDeskHoldsTheLock(testing_support::AccountFixture& account, int heldMs)
{
    db::Connection other;
    other.setConnectionString(account.connection().connectionString());
    other.open();
    other.beginTrans();
    other.execute(QStringLiteral("Update JBUser Set UserName=UserName Where 1=0"));
    std::thread finishing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
        other.rollbackTrans();
    });
    db::Connection& mine = account.connection();
    QElapsedTimer clock;
    clock.start();
    try {
        mine.beginTrans();
        mine.execute(QStringLiteral("Update JBUser Set UserName=UserName Where 1=0"));
        mine.commitTrans();
    } catch (const db::Error& e) {
        ADD_FAILURE() << e.message().toStdString();
        if (mine.inTransaction())
            mine.rollbackTrans();
    }
    const qint64 took = clock.elapsed();
    finishing.join();
    return took;
}

} // namespace mainwindow_tests
