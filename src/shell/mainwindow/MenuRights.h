#pragma once
// Menu visibility by the logged-in operator's rights. The walks go through a
// menu bar or menu item by item: a leaf is shown when allowed and hidden
// otherwise (separators always hidden); a submenu is hidden when nothing
// below it is visible and otherwise keeps its own visibility. They return
// whether anything below the walked menu is visible.

#include <QSet>
#include <QString>
#include <QStringList>

class QWidget;

namespace db { class Connection; }

namespace shell {

// The menu names of the modules the operator may not open.
QStringList DeniedMenuNames(db::Connection& connection, const QString& userNo);

// At login: a leaf is allowed unless its name is among the denied names.
bool HideDeniedMenus(QWidget* menu, const QStringList& deniedNames);

// After switching operator or account: a leaf is allowed by MenuItemAllowed.
bool FilterMenuByRights(db::Connection& connection, QWidget* menu);

// An item without a module is open to everyone; otherwise the logged-in
// operator needs a grant on its module.
bool MenuItemAllowed(db::Connection& connection, const QString& menuName);

} // namespace shell
