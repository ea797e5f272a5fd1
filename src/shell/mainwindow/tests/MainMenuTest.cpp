// The main menu is built from its table: every item by name, caption, kind and
// visibility; every form it opens is known to the form registry; every module
// of the account names an item that opens that module's form.

#include "MainWindowFixture.h"

#include "forms/registry/FormRegistry.h"
#include "shell/mainwindow/MainMenuTable.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace mainwindow_tests;
using shell::MenuEntry;

namespace {

// Compares one menu level with its table entries and calls itself for submenus. The running count
// includes separators and submenu items but not the top menus, which the caller checks itself.
void expectMenuMatches(QWidget* menu, const std::vector<MenuEntry>& entries, const QString& path, int& count)
{
    const QList<QAction*> items = menu->actions();
    // Equal sizes are required first, because the loop indexes the actions by the entry's
    // position. The ASSERT leaves only this level; the caller goes on with its remaining entries.
    ASSERT_EQ(items.size(), int(entries.size())) << path.toStdString();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& entry = entries[i];
        QAction* item = items[int(i)];
        // The path locates a mismatch, as in "NJB/NJBCompany"; an entry without a name appears as
        // "-".
        const std::string where = (path + QLatin1Char('/') + (entry.name.isEmpty() ? QStringLiteral("-") : entry.name)).toStdString();
        ++count;
        EXPECT_EQ(item->objectName(), entry.name) << where;
        EXPECT_EQ(item->isSeparator(), entry.isSeparator()) << where;
        if (!entry.isSeparator())
            EXPECT_EQ(item->text(), entry.caption) << where;
        // Visibility can be compared with the table alone because no operator's rights have been
        // applied to a window that was never opened.
        EXPECT_EQ(item->isVisible(), !entry.hidden) << where;
        EXPECT_EQ(item->menu() != nullptr, entry.isSubmenu()) << where;
        if (entry.isSubmenu())
            expectMenuMatches(item->menu(), entry.children, path + QLatin1Char('/') + entry.name, count);
    }
}

// Flattens the tree into a lookup by name, submenus included. The map points into the given
// entries, so these must outlive it; a repeated name keeps the entry met last.
void collectTargets(const std::vector<MenuEntry>& entries, std::map<QString, const MenuEntry*>& byName)
{
    for (const MenuEntry& entry : entries) {
        if (!entry.name.isEmpty())
            byName[entry.name] = &entry;
        collectTargets(entry.children, byName);
    }
}

} // namespace

TEST(MainMenu, IsBuiltItemByItemFromTheTable)
{
    shell::TfrmMain window;   // not shown: the menu as defined
    const auto& tops = shell::mainMenuEntries();
    // The number is fixed here as well as the names, so adding or removing a top menu means
    // changing this test.
    ASSERT_EQ(tops.size(), 15u);
    QStringList topNames;
    for (const MenuEntry& top : tops)
        topNames << top.name;
    EXPECT_EQ(topNames, (QStringList{"NJB", "NQT", "N205", "NSC", "NWW", "NZL", "NKQ", "NGZ", "NKH", "N210", "NReport",
                                     "NXT", "NFZ", "NWindow", "NHelp"}));

    const QList<QAction*> bar = window.suiMainMenu1->actions();
    ASSERT_EQ(bar.size(), 15);
    int count = 0;
    // The bar was found to have as many items as the table, so one index serves both.
    for (std::size_t i = 0; i < tops.size(); ++i) {
        EXPECT_EQ(bar[int(i)]->objectName(), tops[i].name);
        EXPECT_EQ(bar[int(i)]->text(), tops[i].caption);
        ASSERT_NE(bar[int(i)]->menu(), nullptr);
        expectMenuMatches(bar[int(i)]->menu(), tops[i].children, tops[i].name, count);
    }
    // Menu and table are compared with each other and would also agree if entries were lost from
    // both. The lower bound catches a table that was read only in part.
    EXPECT_GT(count, 500);

    // Spot checks of what the table says, against the built menu.
    EXPECT_EQ(window.menuItem("N181")->text(), QStringLiteral("商品类别采购汇总表 ")) << "trailing blank kept";
    EXPECT_FALSE(window.menuItem("NJBCompany")->isVisible());
    EXPECT_EQ(window.menuItem("NHelpDocunment")->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(window.menuItem("l1")->text(), QStringLiteral("关闭窗口(&l)"));
}

TEST(MainMenu, EveryTargetIsKnownAndEveryModuleNamesItsItem)
{
    std::map<QString, const MenuEntry*> byName;
    collectTargets(shell::mainMenuEntries(), byName);
    // A command or window action newly used in the table must be added to these lists, or its item
    // fails below.
    const QStringList commands = {"ChangeOperator", "ChangeAccount", "AccountOptions", "Exit",
                                  "Calculator",     "HelpFile",      "OnlineSupport",  "RemoteAssistance"};
    const QStringList actions = {"WindowClose1",       "WindowCascade1",     "WindowTileHorizontal1",
                                 "WindowTileVertical1", "WindowMinimizeAll1", "WindowArrange1"};
    shell::TfrmMain window;
    for (const auto& [name, entry] : byName) {
        switch (entry->targetKind) {
        case shell::TargetKind::Form:
            // Looks up the class without creating the form, so a misspelt or unregistered target
            // is found without opening windows.
            EXPECT_NE(forms::findFormClass(entry->target), nullptr) << name.toStdString() << " opens " << entry->target.toStdString();
            break;
        case shell::TargetKind::Command:
            EXPECT_TRUE(commands.contains(entry->target)) << name.toStdString();
            break;
        case shell::TargetKind::WindowAction:
            EXPECT_TRUE(actions.contains(entry->target)) << name.toStdString();
            // Being a listed name is not enough: the window must really own an action of that
            // name.
            EXPECT_NE(window.windowAction(entry->target), nullptr);
            break;
        case shell::TargetKind::None:
            // An entry without a target is acceptable only when it holds other items or separates
            // them; otherwise clicking it would have no effect.
            EXPECT_TRUE(entry->isSubmenu() || entry->isSeparator()) << name.toStdString() << " does nothing";
            break;
        }
    }

    testing_support::AccountFixture account;
    auto modules = testing_support::openReadOnly(account.connection(),
                                                 "Select ModuleNo,MenuName From XTModule Where MenuName<>'~' Order By ModuleId");
    int checked = 0;
    for (modules->first(); !modules->eof(); modules->next()) {
        const QString moduleNo = modules->fieldByName("ModuleNo").asString();
        const QString menuName = modules->fieldByName("MenuName").asString();
        const auto it = byName.find(menuName);
        // This must be an ASSERT, since the iterator is dereferenced right after it.
        ASSERT_NE(it, byName.end()) << moduleNo.toStdString() << " names no item " << menuName.toStdString();
        // Modules may also belong to submenus or commands, which have no form to compare. For the
        // others, the registry's name for the form class must equal the module number.
        if (it->second->targetKind == shell::TargetKind::Form)
            EXPECT_EQ(forms::formNameOf(it->second->target), moduleNo) << menuName.toStdString();
        ++checked;
    }
    // Keeps the loop from passing on an empty or nearly empty module table.
    EXPECT_GT(checked, 300);
}

TEST(MainMenu, AMalformedTableNamesTheLine)
{
    // Pairs a faulty table with the complete message expected for it, including the line where the
    // fault lies.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"NJB \"a\"\n      N1 \"b\" TfrmX\n", "MainMenu.table:2: indent by four blanks"},
        {"NJB \"a\"\n        N1 \"b\" TfrmX\n", "MainMenu.table:2: indented deeper than its menu"},
        {"NJB \"a\"\n    N1 \"b\" TfrmX sometimes\n", "MainMenu.table:2: unknown word sometimes"},
        {"NJB \"a\"\n    N1 \"b\" TfrmX\n        N2 \"c\" TfrmY\n", "MainMenu.table:3: only a submenu holds items"},
        {"-\n", "MainMenu.table:1: a top menu cannot be a separator"},
        {"NJB a\n", "MainMenu.table:1: Name \"caption\" expected"},
    };
    for (const Case& c : cases) {
        try {
            shell::parseMenuTable(QString::fromUtf8(c.text));
            // Reached only when the parser accepts the text; without it, a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The valid counterpart covers three levels and combines an open mode, the hidden flag and a
    // shortcut on one leaf. S becomes a submenu because it names no target, and the separator next
    // to it carries the hidden flag too.
    const auto parsed = shell::parseMenuTable("T \"t\"\n    S \"s\"\n        L \"l\" TfrmX appmodal hidden key=F2\n    -  hidden\n");
    ASSERT_EQ(parsed.size(), 1u);
    ASSERT_EQ(parsed[0].children.size(), 2u);
    // The checked access throws if S came out without items, where plain indexing would read past
    // the end.
    const MenuEntry& leaf = parsed[0].children[0].children.at(0);
    EXPECT_EQ(leaf.target, "TfrmX");
    EXPECT_EQ(leaf.mode, shell::OpenMode::ModalOwnedByApplication);
    EXPECT_TRUE(leaf.hidden);
    EXPECT_EQ(leaf.shortcut, "F2");
    EXPECT_TRUE(parsed[0].children[1].isSeparator());
    EXPECT_TRUE(parsed[0].children[1].hidden);
}
