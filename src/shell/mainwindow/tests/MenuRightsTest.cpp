// What the menu shows after the login: an administrator sees the menu as
// defined (less the shop-front and OA items the account switches off); any
// other operator sees the leaves he may open and those without a module, the
// submenus holding them, and no separator.

#include "MainWindowFixture.h"

#include "shell/mainwindow/MainMenuTable.h"
#include "shell/mainwindow/MenuRights.h"

#include <gtest/gtest.h>

using namespace mainwindow_tests;

namespace {

// Takes the names from the account's own table, so the expected menu is worked out without the
// functions under test.
QStringList menuNamesWithModules(testing_support::AccountFixture& account)
{
    return account.column("Select MenuName From XTModule");
}

// Checks the rule for a non-administrator over the whole menu bar; returns the
// visible leaves.
QStringList expectOperatorMenu(shell::TfrmMain& window, const QStringList& granted, const QStringList& withModule,
                               const QStringList& alwaysHidden)
{
    // Collects leaves by their own flag. A granted leaf is listed even when the submenu above it
    // is switched off.
    QStringList visibleLeaves;
    // A std::function, because the lambda calls itself for each submenu. It takes a plain widget,
    // so the menu bar and the menus below it go through the same code, and it returns whether
    // anything below may be seen.
    std::function<bool(QWidget*)> check = [&](QWidget* menu) {
        bool anyVisible = false;
        for (QAction* item : menu->actions()) {
            const std::string name = item->objectName().toStdString();
            // Separators are left out of anyVisible, so a menu holding nothing else counts as
            // empty.
            if (item->isSeparator()) {
                EXPECT_FALSE(item->isVisible()) << "separator in " << menu->objectName().toStdString();
            } else if (item->menu()) {
                // Goes down before the submenu itself is judged: the answer from below decides
                // whether it shows, and leaves inside a switched-off submenu are checked too.
                const bool below = check(item->menu());
                if (alwaysHidden.contains(item->objectName()))
                    EXPECT_FALSE(item->isVisible()) << name;
                else
                    EXPECT_EQ(item->isVisible(), below) << name;
                // Uses what lies below, not the submenu's own state, so a switched-off submenu
                // with an allowed leaf still counts for the menu above it.
                anyVisible = anyVisible || below;
            } else {
                // Either reason is enough. With only NJHORder and N214 granted, NJHORder passes by
                // its grant, N62 passes because no module names it, and NXSOrder fails on both
                // counts.
                const bool allowed = granted.contains(item->objectName()) || !withModule.contains(item->objectName());
                EXPECT_EQ(item->isVisible(), allowed) << name;
                if (allowed)
                    visibleLeaves << item->objectName();
                anyVisible = anyVisible || allowed;
            }
        }
        return anyVisible;
    };
    check(window.suiMainMenu1);
    return visibleLeaves;
}

} // namespace

TEST(MenuRights, AnAdministratorSeesTheMenuAsDefinedButTheSwitchedItems)
{
    MainWindowFixture fx;
    shell::TfrmMain& window = fx.open();
    // Walks the real menu and the table that defines it side by side, calling itself for each
    // submenu.
    std::function<void(QWidget*, const std::vector<shell::MenuEntry>&)> check =
        [&](QWidget* menu, const std::vector<shell::MenuEntry>& entries) {
            const QList<QAction*> items = menu->actions();
            // Entries and actions are paired by position alone, so this needs one action for each
            // table entry, in the same order.
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const shell::MenuEntry& entry = entries[i];
                // These three submenus are expected to be hidden whatever the table says; every
                // other item follows its hidden flag, for an administrator too.
                const bool switchedOff = QStringList{"NQT", "NReportQT", "NFZOA"}.contains(entry.name);
                EXPECT_EQ(items[int(i)]->isVisible(), !entry.hidden && !switchedOff) << entry.name.toStdString();
                if (entry.isSubmenu())
                    check(items[int(i)]->menu(), entry.children);
            }
        };
    check(window.suiMainMenu1, shell::mainMenuEntries());
}

// Runs the general rule over the whole menu first, then names a few items outright, so that a
// mistake shared by the rule and the menu would still show.
TEST(MenuRights, AnOperatorSeesHisLeavesThoseWithoutAModuleAndTheSubmenusHoldingThem)
{
    MainWindowFixture fx;
    addOperator(fx.account, "002", "zhang", "张三", {"NJHORder", "N214"});
    // The login has to come before the window opens, because the menu is settled for whoever is
    // logged in at that moment.
    fx.account.login("zhang");
    shell::TfrmMain& window = fx.open();
    const QStringList leaves =
        expectOperatorMenu(window, {"NJHORder", "N214"}, menuNamesWithModules(fx.account), {"NQT", "NReportQT", "NFZOA"});

    EXPECT_TRUE(leaves.contains("NJHORder"));
    EXPECT_TRUE(leaves.contains("N214"));
    EXPECT_TRUE(leaves.contains("N62")) << "the navigation item has no module";
    EXPECT_TRUE(leaves.contains("l1"));
    EXPECT_FALSE(leaves.contains("NXSOrder"));
    for (const char* shown : {"N205", "NJH", "NReport", "NReportCK", "NXT", "NWindow", "NHelp"})
        EXPECT_TRUE(fx.item(shown)->isVisible()) << shown;
    // With just two grants, no leaf below these is open to the operator, so the submenus go as
    // well.
    for (const char* gone : {"NJB", "NSC", "NXS", "NCK", "NJHReport", "NDesign"})
        EXPECT_FALSE(fx.item(gone)->isVisible()) << gone;
}

TEST(MenuRights, SwitchedOffSubmenusStayHiddenEvenHoldingGrantedLeaves)
{
    MainWindowFixture fx;
    // Grants inside the switched-off submenus, to show that the switch outweighs a grant for the
    // submenu, and one leaf that the table hides, to show that a grant outweighs the table.
    const QStringList granted = {"NQTShop", "N33", "OA3", "NJBCompany"};
    addOperator(fx.account, "002", "zhang", "张三", granted);
    fx.account.login("zhang");
    // A value shared by the whole process, set before the window opens because the menu is settled
    // then.
    common::OAEnabled = false;
    shell::TfrmMain& window = fx.open();
    const QStringList leaves = expectOperatorMenu(window, granted, menuNamesWithModules(fx.account),
                                                  {"NQT", "NReportQT", "NFZOA"});
    // An action's own visible flag does not depend on the menu that holds it, so the leaf counts
    // as visible although NQT above it does not show.
    EXPECT_TRUE(leaves.contains("NQTShop"));
    EXPECT_FALSE(fx.item("NQT")->isVisible());
    EXPECT_FALSE(fx.item("NReportQT")->isVisible());
    EXPECT_FALSE(fx.item("NFZOA")->isVisible());
    EXPECT_TRUE(fx.item("NJBCompany")->isVisible()) << "a leaf hidden as defined shows when granted";
}

TEST(MenuRights, TheOAMenuFollowsTheAccountOption)
{
    MainWindowFixture fx;
    common::OAEnabled = true;
    fx.open();
    EXPECT_TRUE(fx.item("NFZOA")->isVisible());
    // The option governs more than the menu: with it on, this timer runs as well.
    EXPECT_TRUE(fx.window->Timer1->isActive());
}

// Asks the rights functions directly, with no main window. MenuItemAllowed is given no operator
// and goes by the login, while DeniedMenuNames is told the operator's number.
TEST(MenuRights, ItemsAreAllowedByModuleGrantOrForEveryoneWithoutAModule)
{
    testing_support::AccountFixture account;
    addOperator(account, "002", "zhang", "张三", {"NJHORder"});
    account.login("zhang");
    EXPECT_TRUE(shell::MenuItemAllowed(account.connection(), "NJHORder"));
    EXPECT_FALSE(shell::MenuItemAllowed(account.connection(), "NXSOrder"));
    EXPECT_TRUE(shell::MenuItemAllowed(account.connection(), "N62"));
    // A name found in no module row counts as an item without a module, so an unknown name is
    // allowed and not refused.
    EXPECT_TRUE(shell::MenuItemAllowed(account.connection(), "NoSuchItem"));
    EXPECT_TRUE(shell::MenuItemAllowed(account.connection(), "O'Brien")) << "a name with a quote is a name, not SQL";
    EXPECT_TRUE(shell::DeniedMenuNames(account.connection(), "002").contains("NXSOrder"));
    EXPECT_FALSE(shell::DeniedMenuNames(account.connection(), "002").contains("NJHORder"));
}
