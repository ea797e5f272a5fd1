#pragma once
// A logged-in account with the main window shown on it, and helpers to read
// the built menu. The window is destroyed without the exit question.

#include "common/ProcessValues.h"
#include "shell/mainwindow/MainWindow.h"
#include "platform/db/DataSet.h"
#include "support/AccountFixture.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <memory>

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

} // namespace mainwindow_tests
