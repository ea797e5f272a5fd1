/*
 * Decides which items of a menu tree an operator sees, from the module and right tables of the
 * account. Both public filters run the same recursive walk and differ only in the test applied to
 * a leaf. HideDeniedMenus looks names up in a list fetched beforehand by DeniedMenuNames, while
 * FilterMenuByRights asks the database about each leaf through MenuItemAllowed. The walk sets
 * visibility in both directions, so anything hidden for another reason has to be hidden again
 * afterwards.
 */
#include "shell/mainwindow/MenuRights.h"

#include "common/ProcessValues.h"
#include "platform/db/DataSet.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <functional>

namespace shell {

namespace {

// Works depth first, since a submenu's fate depends on what remains visible below it. A submenu
// without items is not descended into but judged by its own name like a leaf. An item captioned
// "-" counts as a separator.
bool walk(QWidget* menu, const std::function<bool(const QString&)>& allowed)
{
    bool anyVisible = false;
    for (QAction* item : menu->actions()) {
        if (QMenu* submenu = item->menu()) {
            if (!submenu->actions().isEmpty()) {
                if (walk(submenu, allowed))
                    anyVisible = true;
                else
                    item->setVisible(false);
                continue;
            }
        }
        if (!item->isSeparator() && item->text() != QLatin1String("-") && allowed(item->objectName())) {
            item->setVisible(true);
            anyVisible = true;
        } else {
            item->setVisible(false);
        }
    }
    return anyVisible;
}

// Returns the query already opened and positioned by the caller; the caller owns it, and a
// temporary result lives until the end of the expression that tests it.
std::unique_ptr<db::DataSet> openQuery(db::Connection& connection, const QString& sql,
                                       std::initializer_list<std::pair<const char*, QString>> params)
{
    auto query = std::make_unique<db::DataSet>(&connection);
    query->setLockType(db::LockType::ReadOnly);
    query->setCommandText(sql);
    for (const auto& [name, value] : params)
        query->parameters().set(QString::fromLatin1(name), value);
    query->open();
    return query;
}

} // namespace

QStringList DeniedMenuNames(db::Connection& connection, const QString& userNo)
{
    // With modules 1, 2 and 3 and a grant with SysFlag 1 on module 2 only, the names of 1 and 3
    // come back. A grant whose right type is unknown or has a null SysFlag counts as 0, so its
    // module stays denied.
    auto query = openQuery(connection, QStringLiteral("select MenuName from XTModule  where ModuleId not in(select ModuleId  from XTOPRight a  left join  XTsysRight b on a.rightTypeNo=b.rightTypeNo  Where a.UserNo=:UserNo  and ISNull(b.SysFlag,0)=1)"),
                           {{"UserNo", userNo}});
    QStringList names;
    for (query->first(); !query->eof(); query->next())
        names << query->fieldByName(QStringLiteral("MenuName")).asString();
    return names;
}

bool HideDeniedMenus(QWidget* menu, const QStringList& deniedNames)
{
    const QSet<QString> denied(deniedNames.begin(), deniedNames.end());
    return walk(menu, [&](const QString& name) { return !denied.contains(name); });
}

bool FilterMenuByRights(db::Connection& connection, QWidget* menu)
{
    return walk(menu, [&](const QString& name) { return MenuItemAllowed(connection, name); });
}

// Reads common::CurrentUserNo, which must already hold the new operator when the menu is filtered
// again. One effective grant on a module of that name is enough.
bool MenuItemAllowed(db::Connection& connection, const QString& menuName)
{
    if (openQuery(connection, QStringLiteral("Select * From XTModule Where MenuName=:MenuName"), {{"MenuName", menuName}})->isEmpty())
        return true;
    return !openQuery(connection, QStringLiteral("Select a.* From XTOPRight  a Left Join XTModule    b On a.ModuleId=b.ModuleId Left Join XTsysRight  c On a.rightTypeNo=c.rightTypeNo Where a.UserNo=:UserNo And MenuName=:MenuName and ISNull(c.SysFlag,0)=1 "),
                      {{"UserNo", common::CurrentUserNo}, {"MenuName", menuName}})
                ->isEmpty();
}

} // namespace shell
