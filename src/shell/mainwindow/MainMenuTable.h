#pragma once
// The main menu as data: the entries of MainMenu.table (its header says how
// a line reads), parsed once.

#include <QString>
#include <vector>

namespace shell {

enum class OpenMode {
    Once,                     // show the open form of that name again, or create one
    Modal,                    // modal, owned by the main window
    ModalOwnedByApplication,  // modal, owned by the application
    NewEachClick,             // a new window on every click
};

enum class TargetKind { None, Form, WindowAction, Command };

struct MenuEntry {
    QString name;             // object name; empty for a separator
    QString caption;          // "-" for a separator
    TargetKind targetKind = TargetKind::None;
    QString target;           // form class, window action or command name
    OpenMode mode = OpenMode::Once;
    bool keepWindowState = false;
    bool hidden = false;
    QString shortcut;         // "F1"
    std::vector<MenuEntry> children;

    bool isSeparator() const { return caption == QLatin1String("-"); }
    bool isSubmenu() const { return !children.empty(); }
};

// The top menus in order. A malformed table throws std::logic_error naming
// the line.
const std::vector<MenuEntry>& mainMenuEntries();
std::vector<MenuEntry> parseMenuTable(const QString& text);

} // namespace shell
