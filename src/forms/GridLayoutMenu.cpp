/*
 * Builds the context menu of a grid and runs the column settings dialog behind its second item.
 * Both items call dataNo at the click, so a window may set its template after the menu is made.
 */
#include "forms/GridLayoutMenu.h"

#include "common/Messages.h"
#include "common/ProcessValues.h"
#include "common/Rights.h"
#include "forms/RootForm.h"
#include "forms/SetColumns.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QMenu>

namespace forms {

QMenu* AddGridLayoutMenu(TfrmRoot& form, ui::DataGrid* grid, const QString& saveCaption,
                         std::function<QString()> dataNo)
{
    auto* menu = new QMenu(grid);
    menu->setObjectName(QStringLiteral("popGrid"));
    QAction* save = menu->addAction(saveCaption);
    save->setObjectName(QStringLiteral("pmSaveColumns"));
    QAction* columns = menu->addAction(QStringLiteral("修改模块列"));
    columns->setObjectName(QStringLiteral("pmModuleColumns"));
    TfrmRoot* owner = &form;
    // The form is the context object of the connection, so its destruction ends the connection and
    // the captured owner is not used afterwards.
    QObject::connect(save, &QAction::triggered, owner,
                     [owner, grid, dataNo] { owner->SaveGridLayout(grid, dataNo()); });
    QObject::connect(columns, &QAction::triggered, owner, [owner, dataNo] { ChangeModuleColumns(*owner, dataNo()); });
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, so the viewport maps it to the
    // screen.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [menu, grid](const QPoint& at) { menu->popup(grid->viewport()->mapToGlobal(at)); });
    return menu;
}

void ChangeModuleColumns(TfrmRoot& form, const QString& dataNo)
{
    // Tested before the rights, so without a template there is no refusal message either.
    if (dataNo.isEmpty())
        return;
    if (!common::IsSystemUser(form.connection(), common::CurrentUserCode)) {
        common::ShowInfo(QStringLiteral("对不起，只有系统管理才有该权限！"));
        return;
    }
    Q_UNUSED(form);
    TfrmSetColumns dialog;
    dialog.GivenDataNo = dataNo;
    dialog.ShowModal();
    if (dialog.Saved)
        common::ShowInfo(QStringLiteral("模块列已保存，重新打开此窗体可改变列设置！"));
}

} // namespace forms
